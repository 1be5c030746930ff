// A file name the data gives under a folder of its own (a scene's picture under the scene's
// folder, a dance's song under the music folder, a character's mesh under the data folder): looked
// at as written, before it is joined to that folder, so that a name from the root is refused as
// the absolute path it is, and not looked for, glued to the folder, as a missing file. The words
// tell a modder why and where the file belongs, the same in the game's log and in the editors'
// windows.
#pragma once

#include <string>
#include <string_view>

#include "base/file/FileOpen.h"

namespace quillane {

// Why written, a name under folder ("Scenes/Cellar/", "" for the data folder itself), cannot be
// read: NAME_ABSOLUTE for a name from the root or a drive, else why the door refuses folder +
// written (NAME_CLIMBS_OUT, NAME_CONTROL, ...); NAME_OK when it can.
base::st_NameCheck NameInFolderProblem(std::string_view folder, std::string_view written);
// problem in a modder's words: a name that leads out of the data folder gets where its file
// belongs ("is an absolute path, which lies outside the data folder: copy the file into
// Scenes/Cellar/"); any other problem is said as it is.
std::string RefusedNameCause(const base::st_NameCheck& problem, std::string_view home);
// NameInFolderProblem in a modder's words (RefusedNameCause, home the folder); empty when it can
// be read.
std::string RefusedNameInFolder(std::string_view folder, std::string_view written);

}  // namespace quillane
