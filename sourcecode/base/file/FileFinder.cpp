// Folder enumeration over the platform's folder listing.
#include "base/file/FileFinder.h"

#include <cerrno>
#include <string>
#include <vector>

#include "base/data/Variant.h"
#include "platform/os/FileSystem.h"

namespace base {

// The open search: the folder's matching entries, read at FindFile, and the next one to hand out.
struct cl_FileFinder::Search {
  // Only the listed entries that match the mask, moved out of the folder listing in listing order.
  std::vector<platform::os::FolderEntry> entries;
  // Index of the entry Fetch hands out next; equal to entries.size() once all are handed out.
  size_t next = 0;
};

cl_FileFinder::cl_FileFinder() = default;

// Deletes both records and the search, so a finder destroyed mid-search leaks nothing.
cl_FileFinder::~cl_FileFinder() { Close(); }

bool cl_FileFinder::FindFile(const FileName& pattern) {
  // A refused pattern never reaches the file system: any open search is closed and errno says
  // EPERM.
  if (pattern.refused()) {
    Close();
    errno = EPERM;
    return false;
  }
  return Find(pattern.c_str());
}

bool cl_FileFinder::Find(const char* pattern) {
  Close();
  m_next = new st_FindData;
  const std::string full = pattern && *pattern ? pattern : "*.*";
  const size_t cut = full.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? std::string() : full.substr(0, cut);
  const std::string mask = cut == std::string::npos ? full : full.substr(cut + 1);

  std::vector<platform::os::FolderEntry> all;
  if (!platform::os::ListFolder(cut == std::string::npos ? std::string() : (folder.empty() ? "/" : folder), all)) {
    // errno is saved across Close, whose deletes and virtual CloseContext could change it, so the
    // caller sees why the listing failed.
    const int error = errno;
    Close();
    errno = error;
    return false;
  }
  m_handle = new Search;
  for (auto& e : all) {
    if (str::wildcard_match(e.name.c_str(), mask.c_str())) m_handle->entries.push_back(std::move(e));
  }
  // A folder with entries, none of which match, fails with ENOENT, just like a missing file.
  if (m_handle->entries.empty()) {
    Close();
    errno = ENOENT;
    return false;
  }
  std::string absolute;
  if (!platform::os::AbsolutePath(full.c_str(), absolute)) {
    Close();
    return false;
  }
  // The root is the absolute pattern with its last part cut off, so GetFilePath gives absolute
  // paths.
  const size_t rootCut = absolute.find_last_of("/\\");
  absolute = rootCut == std::string::npos ? std::string() : absolute.substr(0, rootCut);
  m_root = absolute.c_str();
  // Fetches one entry ahead into m_next; m_found stays null until the first FindNextFileA.
  Fetch(m_next);
  return true;
}

bool cl_FileFinder::Fetch(st_FindData* into) {
  if (!m_handle || m_handle->next >= m_handle->entries.size()) return false;
  const platform::os::FolderEntry& e = m_handle->entries[m_handle->next++];
  into->attributes =
      (e.directory ? ATTRIB_DIRECTORY : 0) | (e.readOnly ? ATTRIB_READONLY : 0) | (e.symlink ? ATTRIB_LINK : 0);
  if (into->attributes == 0) into->attributes = ATTRIB_NORMAL;
  into->writeTime = e.writeTime;
  // Example: a size of 0x100000005 splits into sizeHigh 1 and sizeLow 5.
  into->sizeHigh = static_cast<unsigned long>(e.size >> 32);
  into->sizeLow = static_cast<unsigned long>(e.size & 0xFFFFFFFFu);
  into->name = e.name.c_str();
  return true;
}

bool cl_FileFinder::FindNextFileA() {
  // The two records swap: the entry fetched ahead becomes the found one, and the old found record,
  // allocated on the first step, is reused for the next fetch.
  if (!m_handle) return false;
  if (!m_found) m_found = new st_FindData;
  st_FindData* t = m_found;
  m_found = m_next;
  m_next = t;
  return Fetch(m_next);
}

void cl_FileFinder::Close() {
  delete m_found;
  delete m_next;
  m_found = m_next = nullptr;
  if (m_handle) CloseContext();
  m_handle = nullptr;
}

// Close calls this only while a search is open.
void cl_FileFinder::CloseContext() {
  delete m_handle;
  m_handle = nullptr;
}

bool cl_FileFinder::IsDirectory() const { return m_found && (m_found->attributes & ATTRIB_DIRECTORY); }

bool cl_FileFinder::IsLink() const { return m_found && (m_found->attributes & ATTRIB_LINK); }

bool cl_FileFinder::IsDots() const {
  return IsDirectory() && (m_found->name == "." || m_found->name == "..");
}

bool cl_FileFinder::MatchesMask(unsigned long mask) const { return m_found && (m_found->attributes & mask); }

const char* cl_FileFinder::GetFileName() const { return m_found ? m_found->name.c_str() : nullptr; }

// Only the low 32 bits, so a file of 4 GiB or more reports a wrapped length.
unsigned long cl_FileFinder::GetLength() const { return m_found ? m_found->sizeLow : 0; }

long long cl_FileFinder::GetWriteTime() const { return m_found ? m_found->writeTime : 0; }

tString<BaseString> cl_FileFinder::GetFilePath() const {
  tString<BaseString> out = m_root;
  out += m_separator;
  if (m_found) out += m_found->name;
  return out;
}

void cl_FileFinder::AddToFileList(list<tString<BaseString>>& out, const FileName& pattern, bool fullPath) {
  if (!FindFile(pattern)) return;
  bool more;
  // A do-while, because the step onto the last entry returns false yet leaves that entry found:
  // for entries a and b, the first step finds a (true), the second finds b (false), and both are
  // appended.
  do {
    more = FindNextFileA();
    if (!IsDirectory()) out.push_back(fullPath ? GetFilePath() : tString<BaseString>(GetFileName()));
  } while (more);
}

namespace {

void ListFolderInto(Variant& out, tString<BaseString> path, const tString<BaseString>& pattern, bool recursive,
                    bool refused) {
  const char last = path.back();
  if (last != '/' && last != '\\') path += "/";
  out.set_element("Folder");
  out.attribute("name")->set_string(path.c_str());
  out.attribute("path")->set_string(path.c_str());
  // A folder the door refused lists as one that cannot be read: the element alone.
  std::vector<platform::os::FolderEntry> entries;
  // The listed folder drops the trailing separator unless the path is a single character:
  // "data/sfx/" lists "data/sfx", and "/" stays "/".
  const std::string folder(path.c_str(), static_cast<size_t>(path.size() > 1 ? path.size() - 1 : path.size()));
  if (refused || !platform::os::ListFolder(folder, entries)) return;
  for (const platform::os::FolderEntry& entry : entries) {
    const char* name = entry.name.c_str();
    // The pattern filters folders too, so a folder whose name does not match is neither listed nor
    // entered.
    if (!str::wildcard_match(name, pattern.c_str())) continue;
    Variant& child = out.add_element(entry.directory ? "Folder" : "File");
    const tString<BaseString> childPath = path + name;
    // A linked folder is listed but not entered: a link to a folder above would never end.
    if (entry.directory && recursive && !entry.symlink && str::compare(name, ".") != 0 &&
        str::compare(name, "..") != 0 && str::compare(name, ".svn") != 0) {
      // Sub-folders are listed with refused false; the door is asked only about the top folder.
      ListFolderInto(child, childPath, pattern, true, false);
    }
    // Set after the recursion so they replace what it wrote.
    child.attribute("name")->set_string(name);
    child.attribute("path")->set_string(childPath.c_str());
  }
}

}  // namespace

void ListDirectory(Variant& out, const FileName& path, const tString<BaseString>& pattern, bool recursive) {
  ListFolderInto(out, path.c_str(), pattern, recursive, path.refused());
}

}  // namespace base
