// A savegame's scene against the scenes of the game.
#include "quillane/scene/SavegameScene.h"

#include <string>

#include "base/file/DataPath.h"
#include "base/system.h"
#include "quillane/scene/Scene.h"

namespace quillane {

bool CheckSavegameScene(const base::FileName& savegame, const base::String& scene, const char* outcome) {
  const std::string source = "savegame " + base::QuotedPath(savegame.str());
  // The plain-name check comes first, so a name holding a folder separator is refused with its own
  // line before Exists looks for any file under it.
  if (!base::CheckPlainName(source.c_str(), "scene", scene.c_str(), outcome)) return false;
  if (cl_Scene::Exists(scene.c_str())) return true;
  // MissingReason names the file looked for and what is wrong with it; outcome ends the line.
  base::sys::Output("ERROR: savegame '%s': scene '%s' does not exist: %s; %s\n", savegame.c_str(), scene.c_str(),
                    cl_Scene::MissingReason(scene.c_str()).c_str(), outcome);
  return false;
}

}  // namespace quillane
