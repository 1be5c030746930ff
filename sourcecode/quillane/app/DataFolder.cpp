// The data folder's choice.
#include "quillane/app/DataFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/os/CrashHandler.h"
#include "platform/os/Path.h"

namespace {

namespace fs = std::filesystem;

// The data's marker: the first file the start reads from it, the one nothing runs without.
constexpr const char* kResourceTable = "resources.xml";

}  // namespace

std::string ResourceTableProblem(const std::string& folder) {
  if (folder.empty()) return std::string("no ") + kResourceTable;
  const std::string name = (fs::path(folder) / kResourceTable).string();
  std::string resolved;  // the data may spell its names in another case
  if (!platform::os::ResolvePath(name.c_str(), resolved)) resolved = name;
  const std::string table = kResourceTable;
  struct stat link, target;
  if (lstat(resolved.c_str(), &link) != 0) return "no " + table;
  if (stat(resolved.c_str(), &target) != 0) {
    if (errno == ELOOP) return table + " is a loop of links";
    if (errno == ENOENT) return table + " is a link to nothing";
    return table + " cannot be reached (" + std::strerror(errno) + ")";
  }
  if (S_ISDIR(target.st_mode)) return table + " is a folder";
  if (S_ISFIFO(target.st_mode)) return table + " is a FIFO";
  if (!S_ISREG(target.st_mode)) return table + " is no regular file";
  if (target.st_size == 0) return table + " is empty";
  // Opened as the start reads it: the rights are the system's to judge, not the mode bits'.
  const int fd = open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return table + " cannot be read (" + std::strerror(errno) + ")";
  close(fd);
  return std::string();
}

bool HoldsGameData(const std::string& folder) { return ResourceTableProblem(folder).empty(); }

st_DataFolder FindDataFolder(const std::string& workingFolder, const std::string& programFile) {
  st_DataFolder found;
  found.working = workingFolder.empty() ? std::string() : fs::path(workingFolder).lexically_normal().string();
  if (!programFile.empty()) {
    const fs::path programFolder = fs::path(programFile).parent_path();
    for (const fs::path& beside : {programFolder.parent_path() / "data",                  // an installed copy
                                   programFolder.parent_path().parent_path() / "data"})  // the build's tree
      found.besides.push_back(beside.lexically_normal().string());
  }
  found.problems.push_back(ResourceTableProblem(found.working));
  if (found.problems.back().empty()) {
    found.folder = found.working;
    return found;
  }
  for (const std::string& beside : found.besides) {
    found.problems.push_back(ResourceTableProblem(beside));
    if (found.problems.back().empty()) {
      found.folder = beside;
      break;
    }
  }
  return found;
}

bool EnterDataFolder(std::string* problem) {
  std::error_code ec;
  const fs::path working = fs::current_path(ec);
  const st_DataFolder data = FindDataFolder(ec ? std::string() : working.string(), platform::os::ProgramFilePath());
  if (data.folder.empty()) {
    // Each place with what stood there: a copy broken half-way shows which file to mend.
    *problem = std::string("no game data (a readable ") + kResourceTable + ") in the working folder " +
               (data.working.empty() ? "(unreadable)" : data.working + " (" + data.problems[0] + ")");
    for (size_t i = 0; i < data.besides.size(); ++i)
      *problem += (i == 0 ? " nor beside the program in " : " or ") + data.besides[i] + " (" + data.problems[i + 1] + ")";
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
