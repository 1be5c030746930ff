// Script calls by composed name: a scene's script ("Scenes/<scene>.lua"), a dialogue partner's
// ("Dialogs/<name>.lua") and function paths ("module::function"), and the scene trigger a click on
// a scene object runs. A call that cannot be made yields nil. Main thread only.
#pragma once

#include "base/String.h"
#include "base/data/Variant.h"

namespace quillane {

// "Dialogs/" + name + ".lua" into path. False (path empty) for a name that would lead out of that
// folder (a folder separator, "..", dots only: a damaged savegame's or scene's), which has no
// dialogue script.
bool GetDialogScriptPath(const base::String& name, base::String& path);
// "Scenes/" + scene + ".lua" into path. False (path empty) for a name that is no plain name (a
// folder separator, "..", a control character: a hostile script's or savegame's), which names no
// scene of the game; quiet, the caller that took the name from data has said so.
bool GetSceneScriptPath(const base::String& scene, base::String& path);
// Whether scene can name a scene of the game: a plain name. Logs "ERROR: <source>: scene '<name>'
// <problem>; <outcome>" when it cannot.
bool CheckSceneName(const char* source, const base::String& scene, const char* outcome);
// Whether name can name a dialogue partner's script (GetDialogScriptPath); logs "ERROR: <source>:
// dialogue partner '<name>' <problem>; <outcome>" when it cannot.
bool CheckDialogName(const char* source, const base::String& name, const char* outcome);

bool HasDialogScriptFunction(const base::String& dialog, const base::String& function);
base::Variant CallDialogScriptFunction(const base::String& dialog, const base::String& function);
base::Variant CallSceneScriptFunction(const base::String& scene, const base::String& function);
bool HasScriptFunction(const base::String& path);
base::Variant CallScriptFunctionByPath(const base::String& path);
// Compiles anew the scripts written since they were compiled, so that a game started or loaded
// runs what the files say now (a modder edits them while the program runs); logs how many.
void ReadChangedScripts();
// Runs "OnTrigger_" + name of the current scene's script as the scene-script sequence; false
// (logged) when the script has none.
bool RunTrigger(const base::String& name);

}  // namespace quillane
