// The look at a name as written, and the words of its refusal.
#include "quillane/core/NameInFolder.h"

#include "base/FileTools.h"
#include "base/file/DataPath.h"

namespace quillane {

std::string NameInFolderProblem(std::string_view folder, std::string_view written) {
  const std::string name(written);
  // Joined to the folder it would read as one more folder below it ("Scenes/Cellar//home/...").
  if (const char* outside = base::OutsideDataFolderProblem(name.c_str());
      outside && std::string_view(outside) == "is an absolute path")
    return outside;
  return base::DataPathProblem(std::string(folder) + name, base::DATA_READ);
}

std::string RefusedNameCause(const std::string& problem, std::string_view home) {
  const std::string copy = ": copy the file into " + std::string(home.empty() ? "the data folder" : home);
  if (problem == "is an absolute path") return problem + ", which lies outside the data folder" + copy;
  if (problem.starts_with("climbs out of the data folder") || problem.starts_with("leads out of the data folder"))
    return problem + copy;
  return problem;
}

std::string RefusedNameInFolder(std::string_view folder, std::string_view written) {
  const std::string problem = NameInFolderProblem(folder, written);
  return problem.empty() ? problem : RefusedNameCause(problem, folder);
}

}  // namespace quillane
