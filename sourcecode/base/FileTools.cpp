// Whole-file loading and saving, time stamps, attributes, paths and folder operations.
#include "base/FileTools.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/File.h"
#include "base/data/Binary.h"
#include "base/system.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Path.h"

namespace base {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Scans from the end and returns the index of the last '/' or '\', or -1 when there is none; for
// "a/b\c" it returns 3.
int LastSeparator(const tString<BaseString>& s) {
  for (int i = s.size() - 1; i >= 0; --i) {
    if (IsSeparator(s[i])) return i;
  }
  return -1;
}

// Size of an open stream; -1 when it cannot be measured.
long StreamSize(std::FILE* f) {
  // The stream is rewound after ftell so a following fread starts at byte 0. A failed seek gives
  // -1, which every caller treats as a file it cannot read.
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(f);
  if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
  return size;
}

void DebugLine(const char* fmt, const char* a, const char* b = nullptr) {
  tString<BaseString> line;
  line.print(fmt, a, b);
  sys::DebuggerOutput(line.c_str());
}

// Turns "data" into "data/" and leaves "data/" or "data\" as it is. An empty folder would become
// "/", but the callers' length guards stop short names before they get here.
std::string WithSeparator(const std::string& folder) {
  return !folder.empty() && IsSeparator(folder.back()) ? folder : folder + "/";
}

// Calls file(path) for every file below root (which ends with a separator) and, when folder is
// given, folder(path) for every sub-folder once its content has been walked.
void WalkBelow(const std::string& root, void (*file)(const char*), void (*folder)(const char*)) {
  // Entries are visited depth first. The folder callback runs after its sub-folder has been
  // walked, so RemoveFolder only sees folders whose files have already been deleted. A folder that
  // cannot be listed is skipped without a report.
  std::vector<platform::os::FolderEntry> entries;
  if (!platform::os::ListFolder(root, entries)) return;
  for (const platform::os::FolderEntry& entry : entries) {
    // Skipping "." and ".." keeps the recursion from climbing to the parent or looping on itself.
    if (entry.name == "." || entry.name == "..") continue;
    const std::string path = root + entry.name;
    if (entry.directory) {
      WalkBelow(path + "/", file, folder);
      if (folder) folder(path.c_str());
    } else {
      file(path.c_str());
    }
  }
}

void MakeWritable(const char* path) { platform::os::SetReadOnly(path, false); }

// The read-only attribute is cleared before the delete is attempted. The result of the delete is
// not checked.
void DeleteWritable(const char* path) {
  MakeWritable(path);
  platform::os::DeleteFile(path);
}

void RemoveFolder(const char* path) { platform::os::RemoveFolder(path); }

}  // namespace

// ---- loading and saving

namespace {

struct st_DataKind {
  const char* words;
  int64_t mib;
};
// Built from the same X-macro list as en_DataKind, so kDataKinds[kind] is the row of that kind.
// Both expansions must stay in the list's order.
constexpr st_DataKind kDataKinds[] = {
#define BASE_DATA_KIND_ROW(kind, words, mib) {words, mib},
    BASE_DATA_KINDS(BASE_DATA_KIND_ROW)
#undef BASE_DATA_KIND_ROW
};

}  // namespace

// Shifting by 20 turns MiB into bytes, for example 64 -> 67,108,864. The largest row, 2047, gives
// 2,146,435,072, which is still below 2^31.
int64_t MaxDataBytes(en_DataKind kind) { return kDataKinds[kind].mib << 20; }

const char* DataKindWords(en_DataKind kind) { return kDataKinds[kind].words; }

bool LoadFile(const FileName& name, Binary& out, en_DataKind kind) {
  out.clear();
  std::FILE* f = OpenFileStream(name);
  if (!f) return false;
  const long size = StreamSize(f);
  // The size is checked before any byte is read. A size of -1 (unmeasurable) passes this test and
  // is rejected by the next line instead.
  if (size > MaxDataBytes(kind)) {
    std::fclose(f);
    SayNotOpened(name, TooLarge(static_cast<size_t>(MaxDataBytes(kind)), DataKindWords(kind)));
    return false;
  }
  // The upper bound exists because Binary::set_size takes an int. An empty file succeeds and
  // leaves out empty.
  bool ok = size >= 0 && size <= 0x7FFFFFFF;
  if (ok && size > 0) {
    out.set_size(static_cast<int>(size));
    ok = std::fread(out.get_buffer(), 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
  }
  std::fclose(f);
  if (!ok) out.clear();
  return ok;
}

bool LoadFile(const FileName& name, int offset, int length, Binary& out) {
  out.clear();
  std::FILE* f = OpenFileStream(name);
  if (!f) return false;
  const long size = StreamSize(f);
  // The sum is taken in long long so a large offset plus length cannot overflow int. For example,
  // 2,000,000,000 + 500,000,000 is compared correctly against size. A zero length inside the file
  // succeeds with out empty.
  bool ok = offset >= 0 && length >= 0 && size >= 0 && static_cast<long long>(offset) + length <= size;
  if (ok && length > 0) {
    out.set_size(length);
    ok = std::fseek(f, offset, SEEK_SET) == 0 &&
         std::fread(out.get_buffer(), 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
  }
  std::fclose(f);
  if (!ok) out.clear();
  return ok;
}

unsigned char* LoadFile(const FileName& name, int& size) {
  size = 0;
  std::FILE* f = OpenFileStream(name);
  if (!f) return nullptr;
  const long n = StreamSize(f);
  unsigned char* data = nullptr;
  // The bound is strict because one extra byte for the terminating 0 must still fit. A 0-byte file
  // gives a 1-byte block holding 0, with size 0.
  if (n >= 0 && n < 0x7FFFFFFF) {
    data = new unsigned char[static_cast<size_t>(n) + 1];
    if (std::fread(data, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n)) {
      data[n] = 0;
      size = static_cast<int>(n);
    } else {
      delete[] data;
      data = nullptr;
    }
  }
  std::fclose(f);
  return data;
}

// Same block as the sized overload; the caller still releases it with delete[] and has no way to
// learn the length.
unsigned char* LoadFile(const FileName& name) {
  int size;
  return LoadFile(name, size);
}

bool SaveFile(const FileName& name, const unsigned char* data, int size) {
  // A size of 0 with null data is allowed and writes an empty file.
  if (size < 0 || (size > 0 && !data)) return false;
  File f;
  if (!f.open(name, File::STATUS_WRITE)) return false;
  // A failed write is reported by close, which keeps the old file.
  if (size > 0) f.write(data, size);
  return f.close();
}

bool FileExists(const FileName& name) {
  // Only a regular file is opened; a folder or device is never opened. The open then tests whether
  // the file can be read.
  if (name.refused() || !platform::os::IsRegularFile(name.c_str())) return false;
  std::FILE* f = OpenFileStream(name);
  if (!f) return false;
  std::fclose(f);
  return true;
}

st_FileOpen LookAtFile(const FileName& name) {
  st_FileOpen met;
  if (name.refused()) {
    met.kind = FILE_REFUSED;
    met.cause = name.problem();
    return met;
  }
  platform::os::st_OpenFailure found;
  // Anything other than a file is reported from the inspection alone, without opening it. For a
  // file, OpenToRead fills met with either the opened kind or the cause of failure, and the stream
  // is closed at once.
  if (platform::os::InspectEntry(name.c_str(), found) != platform::os::ENTRY_FILE) return FileOpenOf(found);
  if (std::FILE* f = OpenToRead(name, &met)) std::fclose(f);
  return met;
}

std::string FileProblem(const FileName& name) { return LookAtFile(name).words(); }

bool IsFolder(const FileName& name) { return !name.refused() && platform::os::IsFolder(name.c_str()); }

bool IsRegularFile(const FileName& name) { return !name.refused() && platform::os::IsRegularFile(name.c_str()); }

en_Entry InspectEntry(const FileName& name, std::string& what) {
  what.clear();
  if (name.refused()) return ENTRY_MISSING;
  switch (platform::os::InspectEntry(name.c_str(), what)) {
    case platform::os::ENTRY_MISSING: return ENTRY_MISSING;
    case platform::os::ENTRY_FILE: return ENTRY_FILE;
    // ENTRY_OTHER breaks out so the function's final return covers it.
    case platform::os::ENTRY_OTHER: break;
  }
  return ENTRY_OTHER;
}

int64_t GetFileSize(const FileName& name) { return name.refused() ? -1 : platform::os::GetFileSize(name.c_str()); }

std::string DanglingLinkTarget(const FileName& name) {
  if (name.refused() || name.empty()) return std::string();
  std::string resolved;
  // The name is resolved to its on-disk spelling before the link is examined. The boolean result
  // of the resolve is not used.
  platform::os::ResolvePath(name.c_str(), resolved);
  return platform::os::DanglingLinkTarget(resolved);
}

bool DeleteFile(const FileName& name) { return !name.refused() && platform::os::DeleteFile(name.c_str()); }

bool ResolvedPath(const FileName& name, std::string& out) {
  out.clear();
  return !name.refused() && platform::os::ResolvePath(name.c_str(), out);
}

bool GetWriteTime(const FileName& name, int64_t& out) {
  return !name.refused() && platform::os::GetWriteTime(name.c_str(), out);
}

const char* PlainNameProblem(const char* name) {
  if (!name || !*name) return NameCheckWords(NAME_EMPTY);
  if (std::strchr(name, '/') || std::strchr(name, '\\')) return NameCheckWords(NAME_SEPARATOR);
  // A line break or an escape in a file name splits the log line that names it, and a listing
  // shows it as another name.
  for (const char* c = name; *c; ++c) {
    // Bytes below 0x20 and DEL (0x7F) are refused. Because of the unsigned cast, bytes from 0x80
    // upward, such as UTF-8 letters, pass.
    if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return NameCheckWords(NAME_CONTROL);
  }
  // "." and ".." are the folder itself and its parent; "a..b" is an ordinary name.
  if (name[std::strspn(name, ".")] == '\0') return NameCheckWords(NAME_DOTS);
  return nullptr;
}

en_NameCheck OutsideDataFolder(const char* path) {
  // Absolute forms are a leading separator or a drive letter followed by ':', as in "C:".
  if (!path || !*path) return NAME_OK;
  if (path[0] == '/' || path[0] == '\\' || (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':'))
    return NAME_ABSOLUTE;
  // depth counts the folder levels entered so far. Empty parts, which come from doubled
  // separators, and "." do not change it. For "a/../../b": a makes depth 1, .. makes 0, and the
  // second .. makes -1, giving NAME_CLIMBS_OUT. "a/b/../c" stays at depth 1 or more and is OK.
  int depth = 0;
  for (const char* part = path; *part;) {
    const size_t length = std::strcspn(part, "/\\");
    if (length == 2 && part[0] == '.' && part[1] == '.') {
      if (--depth < 0) return NAME_CLIMBS_OUT;
    } else if (length > 0 && !(length == 1 && part[0] == '.')) {
      ++depth;
    }
    part += length;
    // Steps over the separator that ended the part; at the end of the string the loop stops.
    if (*part) ++part;
  }
  return NAME_OK;
}

// ---- time stamps and attributes

int FileTimeCompare(const FileName& a, const FileName& b) {
  int64_t ta, tb;
  // -2 covers a refused name, an entry that is not a regular file (a folder included) and a write
  // time that cannot be read.
  if (a.refused() || b.refused()) return -2;
  if (!platform::os::IsRegularFile(a.c_str()) || !platform::os::IsRegularFile(b.c_str())) return -2;
  if (!platform::os::GetWriteTime(a.c_str(), ta) || !platform::os::GetWriteTime(b.c_str(), tb)) return -2;
  return ta < tb ? -1 : (ta > tb ? 1 : 0);
}

bool FileTimeCopy(const FileName& target, const FileName& source) {
  int64_t t;
  if (target.refused() || source.refused()) return false;
  // The target is left untouched when the source's time cannot be read.
  return platform::os::GetWriteTime(source.c_str(), t) && platform::os::SetWriteTime(target.c_str(), t);
}

void SetFileWriteProtection(const FileName& name, bool protect) {
  if (!name.refused()) platform::os::SetReadOnly(name.c_str(), protect);
}

void SetFilesNormalRecursive(const FileName& folder) {
  // The length guard refuses names such as "", "/" or "C:" before anything is walked. Only files
  // are made writable, since no folder callback is passed.
  if (folder.str().size() < 3 || folder.refused()) return;
  WalkBelow(WithSeparator(folder.str()), MakeWritable, nullptr);
}

// ---- paths and extensions

tString<BaseString> GetFileExtension(const tString<BaseString>& name) {
  // The first '.' of the file name itself, so "./x.xml" and "data.v2/m.lwo" keep their extensions.
  const int start = LastSeparator(name) + 1;
  // The search starts after the last separator. "./x.xml" starts at 2 and gives "xml", and
  // "data.v2/m.lwo" starts at 8 and gives "lwo". "a.tar.gz" gives "tar.gz".
  const int dot = name.find('.', start);
  return (dot < 0 ? name : name.mid(dot + 1)).lower();
}

void ReplaceFileExtension(tString<BaseString>& name, const tString<BaseString>& ext) {
  // The last '.' is used, so replacing with "png" turns "m.lwo" into "m.png" and "a.tar.gz" into
  // "a.tar.png".
  const int dot = name.find_last('.');
  if (dot < 0) {
    name = ext;
    return;
  }
  tString<BaseString> out = name.left(dot + 1);
  out += ext;
  name = out;
}

tString<BaseString> StripExtension(const tString<BaseString>& name) {
  const int dot = name.find_last('.');
  return dot < 0 ? name : name.left(dot);
}

tString<BaseString> StripPath(const tString<BaseString>& name) {
  const int sep = LastSeparator(name);
  return sep < 0 ? name : name.mid(sep + 1);
}

tString<BaseString> ExtractLastFolder(const tString<BaseString>& name) { return StripPath(name); }

tString<BaseString> ExtractPath(const tString<BaseString>& name) {
  // For "a/b/c.txt" this returns "a/b". For "/x" the separator is at 0, so the result is empty.
  const int sep = LastSeparator(name);
  return sep < 0 ? tString<BaseString>() : name.left(sep);
}

// ---- folder operations

namespace {

void MakeFolders(const tString<BaseString>& path) {
  if (path.empty()) return;
  // The folder itself is tried first, and parents are only created on MKDIR_NO_PARENT. Existing
  // parents are therefore never touched, and the recursion ends at a path with no separator. With
  // only "out" present, "out/a/b" fails, creates "out/a" (logged), then retries and creates
  // "out/a/b" (logged).
  platform::os::en_MakeDir r = platform::os::MakeFolder(path.c_str());
  if (r == platform::os::MKDIR_NO_PARENT) {
    const tString<BaseString> parent = ExtractPath(path);
    if (!parent.empty()) MakeFolders(parent);
    r = platform::os::MakeFolder(path.c_str());
  }
  if (r == platform::os::MKDIR_CREATED) DebugLine("EagerMkdir: %s\n", path.c_str());
}

void CopyMatching(const std::string& source, const std::string& target, const char* pattern) {
  std::string t = target;
  // MakeFolder is given the name without a trailing separator. Its result is ignored, so a folder
  // that already exists is fine.
  if (!t.empty() && IsSeparator(t.back())) t.pop_back();
  platform::os::MakeFolder(t.c_str());
  std::vector<platform::os::FolderEntry> entries;
  if (!platform::os::ListFolder(source.empty() ? std::string() : source, entries)) return;
  for (const platform::os::FolderEntry& entry : entries) {
    // The pattern is tested on folder names as well, so a sub-folder that does not match is not
    // copied.
    if (entry.name == "." || entry.name == ".." || !str::wildcard_match(entry.name.c_str(), pattern)) continue;
    if (entry.directory) {
      CopyMatching(source + entry.name + "/", target + entry.name + "/", pattern);
    } else {
      // failIfExists is false, so existing target files are overwritten.
      platform::os::CopyFile((source + entry.name).c_str(), (target + entry.name).c_str(), false);
    }
  }
}

}  // namespace

void EagerMkdir(const FileName& path) {
  if (!path.refused()) MakeFolders(path.c_str());
}

bool ThoroughFileCopy(const FileName& source, const FileName& target, bool failIfExists) {
  if (source.refused() || target.refused()) return false;
  DebugLine("ThoroughFileCopy: %s => %s\n", source.c_str(), target.c_str());
  // The target's folders are created first. A target with no separator gives an empty path, which
  // MakeFolders ignores.
  MakeFolders(ExtractPath(target.c_str()));
  return platform::os::CopyFile(source.c_str(), target.c_str(), failIfExists);
}

bool MyMoveFile(const FileName& from, const FileName& to) {
  if (from.refused() || to.refused()) return false;
  DebugLine("MoveFile: %s => %s\n", from.c_str(), to.c_str());
  return platform::os::MoveFile(from.c_str(), to.c_str());
}

void CopyFolderContent(const FileName& source, const FileName& target, const tString<BaseString>& pattern) {
  if (source.refused() || target.refused()) return;
  // An empty pattern falls back to "*.*".
  CopyMatching(source.str(), target.str(), pattern.empty() ? "*.*" : pattern.c_str());
}

void DeleteContent(const FileName& folder) {
  if (folder.str().size() < 3 || folder.refused()) return;
  // Read-only files are made writable and deleted, and sub-folders are removed after their
  // contents. The folder itself stays.
  WalkBelow(WithSeparator(folder.str()), DeleteWritable, RemoveFolder);
}

void DeleteFileContent(const FileName& folder) {
  if (folder.str().size() < 2 || folder.refused()) return;
  WalkBelow(WithSeparator(folder.str()), DeleteWritable, nullptr);
}

void Eradicate(const tString<BaseString>& guard, const FileName& folder) {
  // Only the length of guard is checked, never its content.
  if (guard.size() < 3) return;
  DeleteContent(folder);
  std::string f = folder.str();
  // The trailing separator is dropped so RemoveFolder is given the folder's own name.
  if (!f.empty() && IsSeparator(f.back())) f.pop_back();
  if (!folder.refused()) platform::os::RemoveFolder(f.c_str());
}

// ---- lookup tables

bool WriteLookup(File* file, const std::map<tString<BaseString>, int>& table) {
  if (!file) return false;
  bool ok = file->write_int(static_cast<int>(table.size()));
  for (const auto& [key, value] : table) {
    // The write comes before "&& ok", so later entries are still written after an earlier failure;
    // the result only records that something failed.
    ok = key.Write(file) && ok;
    ok = file->write_int(value) && ok;
  }
  return ok;
}

bool ReadLookup(File* file, std::map<tString<BaseString>, int>& table) {
  table.clear();
  if (!file) return false;
  int count = 0;
  // Each entry takes at least 8 bytes: an empty key's length word and the value.
  if (!file->read_length(count, 8, "lookup table")) return false;
  for (int i = 0; i < count; ++i) {
    tString<BaseString> key;
    int value = 0;
    if (!key.Read(file) || !file->read(&value, 4)) {
      table.clear();  // the entries before the damage are no more to be trusted than the rest
      return false;
    }
    // emplace does nothing for a key already present, so a repeated key keeps its first value.
    table.emplace(key, value);
  }
  return true;
}

}  // namespace base
