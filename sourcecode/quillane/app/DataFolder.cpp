// The data folder's choice.
#include "quillane/app/DataFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/data/StaticVariant.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "base/file/DataPath.h"
#include "base/file/FileFinder.h"
#include "base/system.h"
#include "platform/os/CrashHandler.h"
#include "platform/os/Path.h"

namespace {

namespace fs = std::filesystem;

// The data's marker: the first file the start reads from it, the one nothing runs without.
constexpr const char* kResourceTable = "resources.xml";
// Its root element, as the game's lists spell it (the loader itself does not look).
constexpr const char* kTableRoot = "Resources";

// What is wrong with the table's entry at index (from 0), or empty when it is one of the
// game's kinds: a resource group with its cache file, an archive with its label and file, or a
// typed resource with the label it is filed under.
std::string EntryProblem(const base::StaticVariantIterator& entry, int index) {
  const char* tag = reinterpret_cast<const char*>(entry.get_label());
  std::vector<const char*> needed = {"label"};
  if (std::strcmp(tag, "ResourceGroup") == 0) needed = {"file"};
  if (std::strcmp(tag, "Archive") == 0) needed = {"label", "file"};
  for (const char* attribute : needed)
    if (!entry.get_attribute(attribute))
      return "its entry " + std::to_string(index + 1) + ", <" + tag + ">, has no " + attribute;
  return std::string();
}

// Empty when the text of a resource table reads as the game's: well-formed, its root
// <Resources>, and at least one entry, each of the game's kinds. A file of that name that another
// program wrote, or one cut short or damaged, would otherwise be taken for the game's data and
// start a game without any.
std::string TableTextProblem(const std::string& text) {
  const std::string table = kResourceTable;
  base::StaticVariant list;
  std::string why;
  if (!base::xml::read_text_quietly(list, text.data(), text.size(), why))
    return table + " is no well-formed XML: " + why;
  const char* root = reinterpret_cast<const char*>(list.get_label());
  const std::string kind = table + " is not the game's resource table: ";
  if (std::strcmp(root, kTableRoot) != 0) return kind + "its root is <" + root + ">, not <" + kTableRoot + ">";
  int entries = 0;
  for (int i = 0; i < list.get_element_cnt(); ++i) {
    const base::StaticVariantIterator entry = list.get_element(i);
    if (!entry.is_element()) continue;  // a text between entries: the loader passes over it too
    if (std::string problem = EntryProblem(entry, entries); !problem.empty()) return kind + problem;
    ++entries;
  }
  if (entries == 0) return kind + "it names no resources";
  return std::string();
}

// The text of the regular file open at fd, size bytes long as it was looked at; false (errno
// saying why) when a read fails.
bool ReadWhole(int fd, off_t size, std::string& text) {
  text.resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = read(fd, text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  text.resize(done);  // a file cut short meanwhile is judged as it now is
  return true;
}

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
  if (target.st_size > base::xml::kMaxFileSize)
    return table + " is too large (" + std::to_string(target.st_size) + " bytes)";
  // Opened as the start reads it: the rights are the system's to judge, not the mode bits'.
  const int fd = open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return table + " cannot be read (" + std::strerror(errno) + ")";
  std::string text;
  const bool whole = ReadWhole(fd, target.st_size, text);
  const int readError = errno;
  close(fd);
  if (!whole) return table + " cannot be read (" + std::strerror(readError) + ")";
  return TableTextProblem(text);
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
    *problem = std::string("no game data (the game's ") + kResourceTable + ") in the working folder " +
               (data.working.empty() ? "(unreadable)" : data.working + " (" + data.problems[0] + ")");
    for (size_t i = 0; i < data.besides.size(); ++i)
      *problem += (i == 0 ? " nor beside the program in " : " or ") + data.besides[i] + " (" + data.problems[i + 1] + ")";
    *problem += ": start Quillane in its data folder";
    return false;
  }
  // A table passed over on the way is told of: a modder who started in his own folder learns why
  // the game he plays is the one beside the program. A place without one is no news.
  const std::string absent = std::string("no ") + kResourceTable;
  for (size_t i = 0; i + 1 < data.problems.size(); ++i)
    if (data.problems[i] != absent)
      base::sys::Output(
          "Warning: %s%s is no data folder: %s; the data is read from %s\n", i == 0 ? "the working folder " : "",
          i == 0 ? data.working.c_str() : data.besides[i - 1].c_str(), data.problems[i].c_str(), data.folder.c_str());
  if (data.folder == data.working) return true;
  fs::current_path(data.folder, ec);
  if (ec) {
    *problem = "the data folder " + data.folder + " cannot be entered: " + ec.message();
    return false;
  }
  return true;
}

std::string MissingGame(bool textsRead, bool tableRead) {
  std::vector<std::string> missing;
  if (!textsRead) {
    // Texts that did not read for the language asked for leave a game with its keys for captions;
    // a folder without a table in any language holds no game to play. Listed as the text system
    // lists it, through the door.
    base::Variant listing;
    base::ListDirectory(listing, base::OwnName("loca/"), base::tString<base::BaseString>("*.xml"), false);
    bool table = false;
    for (int i = 0; i < listing.size() && !table; ++i) table = base::str::equals(listing[i].get_label(), "File");
    if (!table) missing.push_back("no text table (loca/*.xml)");
  }
  if (!tableRead) missing.push_back(std::string(kResourceTable) + " could not be read");
  std::string line;
  for (const std::string& part : missing) line += (line.empty() ? "" : " and ") + part;
  return line;
}
