// Names handed in by data files checked against the data folder; built files kept off others' files.
#include "base/file/DataPath.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/File.h"
#include "base/FileTools.h"
#include "base/system.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Path.h"

namespace base {

namespace {

// Where the data folder itself lies, links resolved: what every built file must lie below.
bool DataFolder(std::string& out) { return platform::os::WhereWriteLands(".", out); }

bool Below(const std::string& path, const std::string& folder) {
  if (folder == "/") return path.size() > 1;
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

std::string DataPathProblem(std::string_view path, en_DataPathUse use) {
  if (path.empty()) return "is empty";
  // A C string would end at the NUL and name another file than the one written.
  if (path.find('\0') != std::string_view::npos) return "holds a NUL byte";
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "holds a control character";
  }
  const std::string name(path);
  if (const char* outside = OutsideDataFolderProblem(name.c_str())) return outside;
  if (use == DATA_READ) return std::string();
  std::string folder, lands;
  if (!DataFolder(folder) || !platform::os::WhereWriteLands(name.c_str(), lands)) {
    return "cannot be followed to where it leads (a link loop, or a folder that cannot be looked at)";
  }
  if (lands == folder) return "names the data folder itself";
  if (!Below(lands, folder)) return "leads out of the data folder through a symbolic link (to " + QuotedPath(lands) + ")";
  return std::string();
}

std::string QuotedPath(std::string_view path) { return "'" + EscapedText(path) + "'"; }

std::string EscapedText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

bool CheckDataPath(const char* source, const char* entry, std::string_view path, en_DataPathUse use,
                   const char* outcome, std::string* problem) {
  const std::string found = DataPathProblem(path, use);
  if (found.empty()) return true;
  const std::string cause = found + "; " + (outcome ? outcome : "skipped");
  sys::Output("ERROR: %s: %s %s %s\n", source ? source : "?", entry ? entry : "name", QuotedPath(path).c_str(),
              cause.c_str());
  if (problem) *problem = cause;
  return false;
}

bool CheckPlainName(const char* source, const char* entry, std::string_view name, const char* outcome) {
  // A C string would end at the NUL and name another entry than the one shown.
  const std::string text(name);
  const char* found = name.find('\0') != std::string_view::npos ? "holds a NUL byte" : PlainNameProblem(text.c_str());
  if (!found) return true;
  sys::Output("ERROR: %s: %s %s %s; %s\n", source ? source : "?", entry ? entry : "name", QuotedPath(name).c_str(), found,
              outcome ? outcome : "skipped");
  return false;
}

bool CheckBuiltBeside(const char* source, const char* entry, std::string_view path, const char* outcome) {
  if (!path.empty() && path[0] == '/') return true;
  return CheckDataPath(source, entry, path, DATA_BUILD, outcome);
}

std::string BuiltFileProblem(const char* path, const char* kind, OwnHeadCheck ownHead) {
  std::string what;
  switch (platform::os::InspectEntry(path, what)) {
    case platform::os::ENTRY_MISSING: return std::string();
    case platform::os::ENTRY_OTHER: return "is " + what + ", not a file";
    case platform::os::ENTRY_FILE: break;
  }
  const int64_t size = platform::os::GetFileSize(path);
  errno = 0;
  std::FILE* f = OpenFileStream(path, "rb");
  if (!f) return std::string("cannot be read (") + std::strerror(errno ? errno : EACCES) + ")";
  std::vector<unsigned char> head(kOwnHeadBytes);
  const size_t n = std::fread(head.data(), 1, head.size(), f);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return "cannot be read";
  if (ownHead && ownHead(head.data(), static_cast<int>(n), size)) return std::string();
  return std::string("is no ") + kind + " of this program's (a file of another kind)";
}

bool MayBuildAt(const char* source, const char* entry, const char* path, const char* kind, OwnHeadCheck ownHead,
                const char* outcome, std::string* problem) {
  const std::string found = BuiltFileProblem(path, kind, ownHead);
  if (found.empty()) return true;
  const std::string cause = found + ": not replaced; " + (outcome ? outcome : "skipped");
  sys::Output("ERROR: %s: %s %s %s\n", source ? source : "?", entry ? entry : "file",
              QuotedPath(path ? path : "").c_str(), cause.c_str());
  if (problem) *problem = cause;
  return false;
}

// ---- a built file's head

cl_OwnHead::cl_OwnHead(const unsigned char* head, int headSize, int64_t fileSize)
    : m_head(head), m_size(head ? static_cast<int>(fileSize < headSize ? (fileSize < 0 ? 0 : fileSize) : headSize) : 0) {}

bool cl_OwnHead::Byte(int least, int most) {
  if (m_at >= m_size) return true;
  const int v = m_head[m_at++];
  return v >= least && v <= most;
}

bool cl_OwnHead::Skip(int bytes) {
  m_at += bytes;
  return true;
}

bool cl_OwnHead::Word(int least, int most, int* value) {
  if (m_at >= m_size) return true;
  uint32_t v = 0;
  const int n = m_size - m_at < 4 ? m_size - m_at : 4;
  for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(m_head[m_at + i]) << (8 * i);
  m_at += 4;
  // Cut inside the word: its high bytes may still make it one in range, unless the low ones
  // already pass the top.
  if (n < 4) return v <= static_cast<uint32_t>(most);
  if (value) *value = static_cast<int32_t>(v);
  return static_cast<int32_t>(v) >= least && static_cast<int32_t>(v) <= most;
}

bool cl_OwnHead::Name(int least, int most) {
  const int at = m_at;
  if (!Word(least, most)) return false;
  // Ended before the length or inside it: nothing more can be told.
  if (at + 4 > m_size) return true;
  int length = 0;
  std::memcpy(&length, m_head + at, 4);
  for (int i = 0; i < length && m_at < m_size; ++i, ++m_at) {
    const unsigned char c = m_head[m_at];
    if (c < 0x20 || c == 0x7F) return false;
  }
  m_at = at + 4 + length;
  return true;
}

bool cl_OwnHead::Text(const char* text) {
  for (; text && *text && m_at < m_size; ++text, ++m_at) {
    if (m_head[m_at] != static_cast<unsigned char>(*text)) return false;
  }
  if (text) m_at += static_cast<int>(std::strlen(text));
  return true;
}

}  // namespace base
