// The scene a savegame holds, checked before a load gives way to it: the session's load and the
// root menu's load panel, which reads a savegame whole before the menu leaves, refuse alike.
#pragma once

#include "base/String.h"
#include "base/file/FileName.h"

namespace quillane {

// Whether the savegame's scene is one this game can load: a plain name (anyone can write one
// into a savegame, and a folder in it would lead the scene's files and script out of "Scenes/") of
// a scene that Exists. When not, logs "ERROR: savegame '<path>': scene '<name>' holds a folder
// separator; <outcome>" (or "... does not exist: <why>; <outcome>") and returns false.
bool CheckSavegameScene(const base::FileName& savegame, const base::String& scene, const char* outcome);

}  // namespace quillane
