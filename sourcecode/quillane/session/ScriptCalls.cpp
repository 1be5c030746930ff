// Script calls by composed name, and the scene trigger.
#include "quillane/session/ScriptCalls.h"

#include "KRX/ScriptLoader.h"
#include "base/FileTools.h"
#include "base/file/DataPath.h"
#include "base/system.h"
#include "quillane/savegame/SaveSlots.h"
#include "quillane/scene/Scene.h"
#include "quillane/script/GameThread.h"
#include "quillane/session/Session.h"
#include "quillane/settings/TweakSettings.h"

namespace quillane {
namespace {

// "module::function" split at its first "::"; false when there is none or it opens the path.
bool SplitFunctionPath(const base::String& path, base::String& module, base::String& function) {
  // The split is at the first "::", so "Dialogs/Ann.lua::Start::x" gives module "Dialogs/Ann.lua"
  // and function "Start::x"; a pos below 1 covers both no "::" and a path that begins with it.
  const int pos = path.find("::");
  if (pos < 1) return false;
  module = path.left(pos);
  function = path.mid(pos + 2);
  return true;
}

}  // namespace

bool GetDialogScriptPath(const base::String& name, base::String& path) {
  // Cleared first, so every false return leaves path empty for the caller.
  path.clear();
  // An empty name is the nameless script "Dialogs/.lua", still inside the folder.
  if (!name.empty() && base::PlainNameProblem(name.c_str())) return false;
  path = "Dialogs/";
  path += name.c_str();
  path += ".lua";
  return true;
}

// Unlike GetDialogScriptPath, an empty scene name gets no exception and goes to PlainNameProblem
// like any other.
bool GetSceneScriptPath(const base::String& scene, base::String& path) {
  path.clear();
  if (base::PlainNameProblem(scene.c_str())) return false;
  path = "Scenes/";
  path += scene.c_str();
  path += ".lua";
  return true;
}

bool CheckSceneName(const char* source, const base::String& scene, const char* outcome) {
  return base::CheckPlainName(source, "scene", scene.c_str(), outcome);
}

bool CheckDialogName(const char* source, const base::String& name, const char* outcome) {
  // An empty name passes without a log, matching the nameless script that GetDialogScriptPath
  // accepts.
  return name.empty() || base::CheckPlainName(source, "dialogue partner", name.c_str(), outcome);
}

bool HasDialogScriptFunction(const base::String& dialog, const base::String& function) {
  base::String path;
  if (!GetDialogScriptPath(dialog, path)) return false;
  const base::DataName script = KRX::DataScript(path.c_str());
  // Passes false to Require, where CallDialogScriptFunction passes true, so a missing script here
  // only yields false.
  return KRX::Require(script, false) && KRX::HasFunction(script, function.c_str());
}

base::Variant CallDialogScriptFunction(const base::String& dialog, const base::String& function) {
  base::String path;
  // A missing script is reported here, once; starting it would only report it again.
  if (!GetDialogScriptPath(dialog, path) || !KRX::Require(KRX::DataScript(path.c_str()), true)) return {};
  // The game thread's result is returned unchanged, so a function that waits or returns nothing
  // yields whatever Start gives back.
  return GameThread::Start(path.c_str(), function.c_str(), base::Variant());
}

base::Variant CallSceneScriptFunction(const base::String& scene, const base::String& function) {
  base::String path;
  if (!GetSceneScriptPath(scene, path) || !KRX::Require(KRX::DataScript(path.c_str()), true)) return {};
  return GameThread::Start(path.c_str(), function.c_str(), base::Variant());
}

bool HasScriptFunction(const base::String& path) {
  base::String module, function;
  if (!SplitFunctionPath(path, module, function)) return false;
  const base::DataName script = KRX::DataScript(module.c_str());
  return KRX::Require(script, false) && KRX::HasFunction(script, function.c_str());
}

base::Variant CallScriptFunctionByPath(const base::String& path) {
  base::String module, function;
  // A path without a module part or with an unloadable module yields an empty Variant before any
  // thread starts.
  if (!SplitFunctionPath(path, module, function) || !KRX::Require(KRX::DataScript(module.c_str()), false)) return {};
  return GameThread::Start(module.c_str(), function.c_str(), base::Variant());
}

void ReadChangedScripts() {
  // Nothing is logged when no file changed; 1 gives "file", 3 gives "files".
  if (const int count = KRX::ReloadChangedModules(); count > 0)
    base::sys::Output("Scripts: %d changed script file%s read anew\n", count, count == 1 ? "" : "s");
}

bool RunTrigger(const base::String& name) {
  cl_Session* session = GetSession();
  cl_Scene* scene = session ? session->GetScene() : nullptr;
  if (!scene) return false;
  // Before the look-up: a click on an object without a trigger saves too.
  if (AutoSave_OnUserAction) WriteAutoSave(session);
  base::String function("OnTrigger_");
  function += name.c_str();
  // Only the function's presence in the scene script is checked here; the session runs it through
  // CallSceneScript.
  if (KRX::HasFunction(KRX::DataScript(scene->GetScriptPath().c_str()), function.c_str())) {
    session->CallSceneScript(scene->GetName(), function, base::Variant());
    // True means the call was handed to the session, not that the trigger's script accepted or
    // finished.
    return true;
  }
  base::sys::Output("No trigger for %s in scene %s.\n", name.c_str(), scene->GetName().c_str());
  return false;
}

}  // namespace quillane
