// The data folder's choice.
#include "quillane/app/DataFolder.h"

#include <filesystem>
#include <system_error>

#include "platform/os/CrashHandler.h"
#include "platform/os/Path.h"

namespace {

namespace fs = std::filesystem;

// The data's marker: the first file the start reads from it, the one nothing runs without.
constexpr const char* kResourceTable = "resources.xml";

}  // namespace

bool HoldsGameData(const std::string& folder) {
  std::string resolved;  // the data may spell its names in another case
  return !folder.empty() && platform::os::ResolvePath((fs::path(folder) / kResourceTable).c_str(), resolved);
}

st_DataFolder FindDataFolder(const std::string& workingFolder, const std::string& programFile) {
  st_DataFolder found;
  found.working = workingFolder.empty() ? std::string() : fs::path(workingFolder).lexically_normal().string();
  if (!programFile.empty()) {
    const fs::path programFolder = fs::path(programFile).parent_path();
    for (const fs::path& beside : {programFolder.parent_path() / "data",                  // an installed copy
                                   programFolder.parent_path().parent_path() / "data"})  // the build's tree
      found.besides.push_back(beside.lexically_normal().string());
  }
  if (HoldsGameData(found.working)) {
    found.folder = found.working;
    return found;
  }
  for (const std::string& beside : found.besides)
    if (HoldsGameData(beside)) {
      found.folder = beside;
      break;
    }
  return found;
}

bool EnterDataFolder(std::string* problem) {
  std::error_code ec;
  const fs::path working = fs::current_path(ec);
  const st_DataFolder data = FindDataFolder(ec ? std::string() : working.string(), platform::os::ProgramFilePath());
  if (data.folder.empty()) {
    *problem = std::string("no game data (") + kResourceTable + ") in the working folder " +
               (data.working.empty() ? "(unreadable)" : data.working);
    for (size_t i = 0; i < data.besides.size(); ++i)
      *problem += (i == 0 ? " nor beside the program in " : " or ") + data.besides[i];
    *problem += ": start Quillane in its data folder";
    return false;
  }
  if (data.folder == data.working) return true;
  fs::current_path(data.folder, ec);
  if (ec) {
    *problem = "the data folder " + data.folder + " cannot be entered: " + ec.message();
    return false;
  }
  return true;
}
