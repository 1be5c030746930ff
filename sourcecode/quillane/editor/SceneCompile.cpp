// The editor's compile of a scene and its word on the files the scene could not read.
#include "quillane/editor/SceneCompile.h"

#include <cstring>
#include <initializer_list>

#include "base/FileTools.h"
#include "base/file/DataPath.h"
#include "base/file/WriteResult.h"
#include "base/system.h"
#include "quillane/scene/Scene.h"

namespace quillane {

namespace {

// What names the file in the description: the project's word for it.
const char* WordFor(const char* group) {
  if (std::strcmp(group, "NavMeshes") == 0) return "nav mesh";
  if (std::strcmp(group, "Lights") == 0) return "light picture";
  return "picture";
}

// A name refused as written, said with the file that gave it: glued to the scene's folder it
// would read as a file there that is missing.
std::string RefusedName(const cl_Scene& scene, const st_UnreadSceneFile& unread) {
  return std::string(scene.GetScenePath().c_str()) + "ProjectFile.xml: " + WordFor(unread.group) + " " +
         base::QuotedPath(unread.file) + " " + unread.cause;
}

// The files of the groups that the scene could not read, each as DescribeUnreadFile words it,
// joined by "; " (only the first with first); empty when none.
std::string Unread(const cl_Scene& scene, std::initializer_list<const char*> groups, bool first = false) {
  std::string text;
  for (const st_UnreadSceneFile& unread : scene.GetUnreadFiles())
    for (const char* group : groups)
      if (std::strcmp(unread.group, group) == 0) {
        if (first) return DescribeUnreadFile(scene, unread);
        text += (text.empty() ? "" : "; ") + DescribeUnreadFile(scene, unread);
      }
  return text;
}

// Why the rebuilt scene must not be written: without these the game shows an empty room or has
// nowhere to stand anyone; without its project file on disk (deleted by another program and left
// so, or its folder moved away) the compiled file would bring back from memory, in the game, a
// scene that is no longer there to edit. Empty when it may.
std::string Refusal(const cl_Scene& scene) {
  // Every such file, so that one mend is not met by the next refusal.
  const std::string unread = Unread(scene, {"BackgroundElements", "NavMeshes"});
  if (!unread.empty()) return unread;
  if (scene.BackgroundElements.empty() && scene.NavMeshes.empty())
    return "it has neither a background picture nor a nav mesh";
  const std::string project = std::string(scene.GetScenePath().c_str()) + "ProjectFile.xml";
  std::string standing;
  if (base::InspectEntry(scene.ProjectFileName(), standing) == base::ENTRY_MISSING)
    return project + (scene.IsProjectFileDeleted() ? " was deleted by another program (a change asks to write it anew)"
                                                   : " is missing");
  return std::string();
}

}  // namespace

std::string DescribeUnreadFile(const cl_Scene& scene, const st_UnreadSceneFile& unread) {
  if (unread.refused) return RefusedName(scene, unread);
  return unread.file + " cannot be read (" + unread.cause + ")";
}

std::string DescribeUnreadFiles(const cl_Scene& scene) {
  std::string text;
  for (const st_UnreadSceneFile& unread : scene.GetUnreadFiles())
    if (!unread.refused) text += (text.empty() ? "" : ", ") + unread.file + " (" + unread.cause + ")";
  return text;
}

std::string DescribeRefusedNames(const cl_Scene& scene) {
  std::string text;
  for (const st_UnreadSceneFile& unread : scene.GetUnreadFiles())
    if (unread.refused) text += (text.empty() ? "" : "; ") + RefusedName(scene, unread);
  return text;
}

std::string DescribeUntakenFiles(const cl_Scene& scene, const std::string& lead) {
  const std::string unread = DescribeUnreadFiles(scene), refused = DescribeRefusedNames(scene);
  std::string text = unread.empty() ? std::string() : lead + unread;
  if (!refused.empty()) text += (text.empty() ? "" : "; ") + refused;
  return text;
}

std::string DescribeUnreadFloor(const cl_Scene& scene) { return Unread(scene, {"NavMeshes"}, true); }

st_CompileOutcome CompileScene(cl_Scene& scene) {
  st_CompileOutcome outcome;
  const std::string name = scene.GetName().c_str();
  const std::string path = cl_Scene::GetDataPath(name.c_str()).c_str();
  std::string refusal;
  const base::st_WriteResult saved = scene.Save([&refusal](const cl_Scene& built) {
    refusal = Refusal(built);
    return refusal.empty();
  });
  outcome.written = static_cast<bool>(saved);
  if (!refusal.empty()) {
    outcome.text = "Scenes/" + name + ": not compiled: " + refusal;
    base::sys::Output("ERROR: %s; %s is left as it was\n", outcome.text.c_str(), path.c_str());
    return outcome;
  }
  if (!outcome.written) {
    outcome.text = base::RefusalLine(saved, "the scene could not be compiled");
    base::sys::Output("ERROR: %s: the scene could not be compiled; the old file stays\n", path.c_str());
    return outcome;
  }
  outcome.text = "Compiled " + path;
  const std::string left = DescribeUnreadFiles(scene);
  if (!left.empty()) {
    outcome.warning = true;
    outcome.text += " without " + left;
    base::sys::Output("Warning: %s was compiled without %s\n", path.c_str(), left.c_str());
  }
  if (const std::string refused = DescribeRefusedNames(scene); !refused.empty()) {
    outcome.warning = true;
    outcome.text += "; " + refused;
    base::sys::Output("Warning: %s was compiled; left out: %s\n", path.c_str(), refused.c_str());
  }
  return outcome;
}

}  // namespace quillane
