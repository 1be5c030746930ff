// Compiling a scene from the editor (the panel's "Compile", "Export all scenes"): the scene is
// written only when the game could show and walk it, so nothing is reported as compiled that the
// game would show empty. The scene itself goes on past a file it cannot read; the editor names it.
#pragma once

#include <string>

namespace quillane {

class cl_Scene;
struct st_UnreadSceneFile;

struct st_CompileOutcome {
  bool written = false;
  bool warning = false;  // written, but without a picture the project names
  std::string text;      // for the window: what was written and left out, or why nothing was
};

// Rebuilds the scene and writes "Scenes/<name>.dat" (cl_Scene::Save). Refused, with the old file
// left as it was and an "ERROR:" line, when a background picture or a nav mesh cannot be read or
// the scene has neither ("Scenes/<name>: not compiled: <file> cannot be read (<cause>)", a name
// refused as written as DescribeRefusedNames words it; every such file, joined by "; "), and when
// nothing stands where its project file was ("... ProjectFile.xml was deleted by another program
// ..."). Another picture that cannot be read is left out with a "Warning:" line, and the text
// names it (DescribeUntakenFiles).
st_CompileOutcome CompileScene(cl_Scene& scene);

// The files the scene's last build could not read, "<file> (<cause>)" joined by ", "; empty when
// it read them all. Names refused as written are not among them (DescribeRefusedNames).
std::string DescribeUnreadFiles(const cl_Scene& scene);
// The names the description gives that the last build refused as written, each as
// "<project file>: <what> '<name as written>' <cause>" ("Scenes/Cellar/ProjectFile.xml: picture
// '/home/m/room.tga' is an absolute path, which lies outside the data folder: copy the file into
// Scenes/Cellar/"), joined by "; "; empty when none.
std::string DescribeRefusedNames(const cl_Scene& scene);
// Both for one line: lead + DescribeUnreadFiles where there are such files, then
// DescribeRefusedNames, joined by "; "; empty when the build took every file.
std::string DescribeUntakenFiles(const cl_Scene& scene, const std::string& lead);
// One of them: "<file> cannot be read (<cause>)", a refused name as DescribeRefusedNames words it.
std::string DescribeUnreadFile(const cl_Scene& scene, const st_UnreadSceneFile& unread);
// The first nav-mesh file it could not read, as DescribeUnreadFile words it; empty when none.
std::string DescribeUnreadFloor(const cl_Scene& scene);

}  // namespace quillane
