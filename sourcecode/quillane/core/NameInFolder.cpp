// The look at a name as written, and the words of its refusal.
#include "quillane/core/NameInFolder.h"

#include "base/FileTools.h"
#include "base/file/DataPath.h"

namespace quillane {

base::st_NameCheck NameInFolderProblem(std::string_view folder, std::string_view written) {
  const std::string name(written);
  // Joined to the folder it would read as one more folder below it ("Scenes/Cellar//home/...").
  if (base::OutsideDataFolder(name.c_str()) == base::NAME_ABSOLUTE) return {base::NAME_ABSOLUTE, ""};
  return base::CheckDataPath(std::string(folder) + name, base::DATA_READ);
}

std::string RefusedNameCause(const base::st_NameCheck& problem, std::string_view home) {
  if (!problem.leads_out()) return problem.words();
  const std::string copy = ": copy the file into " + std::string(home.empty() ? "the data folder" : home);
  if (problem.kind == base::NAME_ABSOLUTE) return problem.words() + ", which lies outside the data folder" + copy;
  return problem.words() + copy;
}

std::string RefusedNameInFolder(std::string_view folder, std::string_view written) {
  const base::st_NameCheck problem = NameInFolderProblem(folder, written);
  return problem.refused() ? RefusedNameCause(problem, folder) : std::string();
}

}  // namespace quillane
