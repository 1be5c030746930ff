// Names handed in by data files checked against the data folder; built files kept off others' files.
#include "base/file/DataPath.h"
#include "base/file/DataDoorOpen.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/File.h"
#include "base/FileTools.h"
#include "base/system.h"
#include "platform/os/Beneath.h"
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

st_NameCheck CheckDataPath(std::string_view path, en_DataPathUse use) {
  st_NameCheck check;
  const auto refuse = [&check](en_NameCheck kind) {
    check.kind = kind;
    return check;
  };
  if (path.empty()) return refuse(NAME_EMPTY);
  // A C string would end at the NUL and name another file than the one written.
  if (path.find('\0') != std::string_view::npos) return refuse(NAME_NUL);
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return refuse(NAME_CONTROL);
  }
  const std::string name(path);
  if (const en_NameCheck outside = OutsideDataFolder(name.c_str()); outside != NAME_OK) return refuse(outside);
  if (use != DATA_BUILD) return check;
  std::string folder, lands;
  if (!DataFolder(folder) || !platform::os::WhereWriteLands(name.c_str(), lands)) return refuse(NAME_LOST);
  if (lands == folder) return refuse(NAME_DATA_FOLDER);
  if (!Below(lands, folder)) {
    check.to = QuotedPath(lands);
    return refuse(NAME_LINKS_OUT);
  }
  return check;
}

std::string DataPathProblem(std::string_view path, en_DataPathUse use) { return CheckDataPath(path, use).words(); }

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

bool CheckPlainName(const char* source, const char* entry, std::string_view name, const char* outcome) {
  // A C string would end at the NUL and name another entry than the one shown.
  const std::string text(name);
  const char* found = name.find('\0') != std::string_view::npos ? NameCheckWords(NAME_NUL) : PlainNameProblem(text.c_str());
  if (!found) return true;
  sys::Output("ERROR: %s: %s %s %s; %s\n", source ? source : "?", entry ? entry : "name", QuotedPath(name).c_str(), found,
              outcome ? outcome : "skipped");
  return false;
}

namespace {

// What stands at a built file's name that is no file, or why it cannot be looked at, as the door
// says it: a build reads the file's head, so a look that fails is a read that fails.
std::string StandingProblem(const platform::os::st_OpenFailure& found) {
  st_FileOpen met = FileOpenOf(found);
  if (met.kind == FILE_NOT_OPENED) met.kind = FILE_NOT_READ;
  return met.words();
}

// What stands at a user's or a tool's path, looked at by name.
std::string BuiltFileProblem(const char* path, const char* kind, OwnHeadCheck ownHead) {
  platform::os::st_OpenFailure found;
  switch (platform::os::InspectEntry(path, found)) {
    case platform::os::ENTRY_MISSING: return std::string();
    case platform::os::ENTRY_OTHER: return StandingProblem(found);
    case platform::os::ENTRY_FILE: break;
  }
  const int64_t size = platform::os::GetFileSize(path);
  errno = 0;
  std::FILE* f = platform::os::OpenResolved(path, "rb");
  if (!f) return st_FileOpen{FILE_NOT_READ, std::strerror(errno ? errno : EACCES)}.words();
  std::vector<unsigned char> head(kOwnHeadBytes);
  const size_t n = std::fread(head.data(), 1, head.size(), f);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return st_FileOpen{FILE_NOT_READ, ""}.words();
  if (ownHead && ownHead(head.data(), static_cast<int>(n), size)) return std::string();
  return std::string("is no ") + kind + " of this program's (a file of another kind)";
}

}  // namespace

// ---- the door

// The one maker of data names, and of the fields a name carries past the door.
class cl_DataDoor {
 public:
  static DataName Make(std::string_view source, std::string_view entry, std::string_view path, en_DataPathUse use,
                       const char* outcome, std::string* problem, bool quiet = false) {
    DataName name{std::string(path)};
    name.m_use = use;
    name.m_source.assign(source);
    name.m_entry.assign(entry);
    name.m_outcome = outcome ? outcome : "skipped";
    // The name's own words here; where its links lead is the walk's to tell (LinksStayInside, the open).
    const std::string found = DataPathProblem(path, DATA_READ);
    if (found.empty()) return name;
    if (quiet) {
      name.m_problem = found;
    } else {
      Refuse(name, found, problem);
    }
    return name;
  }

  static void Refuse(FileName& name, const std::string& found, std::string* problem) {
    name.m_problem = found + "; " + name.m_outcome;
    sys::Output("ERROR: %s: %s %s %s\n", name.m_source.empty() ? "?" : name.m_source.c_str(),
                name.m_entry.empty() ? "name" : name.m_entry.c_str(), QuotedPath(name.m_path).c_str(),
                name.m_problem.c_str());
    if (problem) *problem = name.m_problem;
  }

  static void Builds(FileName& name, const char* kind, OwnHeadCheck ownHead) {
    name.m_use = DATA_BUILD;
    name.m_kind = kind ? kind : "file";
    name.m_ownHead = ownHead;
  }

  // A user's or a tool's name beside of: the same side, taken as it stands.
  static FileName Beside(const FileName& of, std::string_view path, std::string_view entry, const char* outcome) {
    FileName name(std::string(path), of.side());
    name.m_source = of.m_path;
    name.m_entry.assign(entry);
    name.m_outcome = outcome ? outcome : "skipped";
    return name;
  }

  // The file a name beside of is derived from gives it.
  static const std::string& GiverOf(const FileName& of) { return of.m_path; }
};

void st_OwnLiteral::OwnLiteralLeadsOut() {}

DataName ReadName(std::string_view source, std::string_view entry, std::string_view path, const char* outcome,
                  std::string* problem) {
  return cl_DataDoor::Make(source, entry, path, DATA_READ, outcome, problem);
}

DataName BuildName(std::string_view source, std::string_view entry, std::string_view path, const char* kind,
                   OwnHeadCheck ownHead, const char* outcome, std::string* problem) {
  DataName name = cl_DataDoor::Make(source, entry, path, DATA_BUILD, outcome, problem);
  cl_DataDoor::Builds(name, kind, ownHead);
  return name;
}

DataName EditName(std::string_view source, std::string_view entry, std::string_view path, const char* outcome,
                  std::string* problem) {
  return cl_DataDoor::Make(source, entry, path, DATA_EDIT, outcome, problem);
}

DataName ReadNameQuietly(std::string_view path, std::string* problem) {
  DataName name = cl_DataDoor::Make("", "", path, DATA_READ, nullptr, nullptr, true);
  if (problem) *problem = name.refused() ? DataPathProblem(path, DATA_READ) : std::string();
  return name;
}

DataName OwnName(st_OwnLiteral name, en_DataPathUse use) {
  return cl_DataDoor::Make("the program", "file", name.text, use, nullptr, nullptr);
}

FileName ReadBeside(const FileName& of, std::string_view path, std::string_view entry, const char* outcome) {
  if (of.side() == FileName::SIDE_DATA) return ReadName(cl_DataDoor::GiverOf(of), entry, path, outcome);
  return cl_DataDoor::Beside(of, path, entry, outcome);
}

FileName BuildBeside(const FileName& of, std::string_view path, std::string_view entry, const char* kind,
                     OwnHeadCheck ownHead, const char* outcome) {
  if (of.side() == FileName::SIDE_DATA) return BuildName(cl_DataDoor::GiverOf(of), entry, path, kind, ownHead, outcome);
  FileName name = cl_DataDoor::Beside(of, path, entry, outcome);
  cl_DataDoor::Builds(name, kind, ownHead);
  return name;
}

namespace {

// BuiltFileProblem for a data name, on descriptors: the walk to its folder again, then what stands
// at the name, looked at without following a link.
std::string BuiltTargetProblem(const FileName& name, const platform::os::cl_BuiltTarget& target) {
  platform::os::st_OpenFailure found;
  long long size = 0;
  const int fd = target.OpenStanding(found, size);
  if (fd < 0) return found.error == platform::os::OPEN_MISSING ? std::string() : StandingProblem(found);
  std::vector<unsigned char> head(kOwnHeadBytes);
  size_t got = 0;
  bool failed = false;
  while (got < head.size()) {
    const ssize_t n = read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    failed = n < 0;
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  if (failed) return st_FileOpen{FILE_NOT_READ, ""}.words();
  if (name.own_head() && name.own_head()(head.data(), static_cast<int>(got), size)) return std::string();
  return "is no " + name.kind() + " of this program's (a file of another kind)";
}

}  // namespace

std::string WalkProblem(platform::os::en_Beneath walked, const std::string& path) {
  st_NameCheck check;
  switch (walked) {
    case platform::os::BENEATH_OK:
    case platform::os::BENEATH_NO_FOLDER: return std::string();
    case platform::os::BENEATH_FOLDER: check.kind = NAME_DATA_FOLDER; return check.words();
    case platform::os::BENEATH_LOST: break;
    case platform::os::BENEATH_OUT: {
      std::string lands;
      if (!platform::os::WhereWriteLands(path.c_str(), lands)) break;
      check.kind = NAME_LINKS_OUT;
      check.to = QuotedPath(lands);
      return check.words();
    }
  }
  check.kind = NAME_LOST;
  return check.words();
}

void RefuseBuild(const FileName& name, const std::string& found, bool replaced, std::string* problem) {
  const std::string cause = found + (replaced ? ": not replaced; " : "; ") + name.outcome();
  sys::Output("ERROR: %s: %s %s %s\n", name.source().empty() ? "?" : name.source().c_str(),
              name.entry().empty() ? "file" : name.entry().c_str(), QuotedPath(name.str()).c_str(), cause.c_str());
  if (problem) *problem = cause;
}

namespace {

// BuiltFileProblem of name: what leads out (replaced false) or what stands there (replaced true).
std::string BuildProblem(const FileName& name, bool& replaced) {
  replaced = true;
  if (name.side() != FileName::SIDE_DATA) return BuiltFileProblem(name.c_str(), name.kind().c_str(), name.own_head());
  platform::os::cl_BuiltTarget target;
  const platform::os::en_Beneath walked = target.Walk(name.str());
  if (std::string found = WalkProblem(walked, name.str()); !found.empty()) {
    replaced = false;
    return found;
  }
  if (walked != platform::os::BENEATH_OK) return std::string();  // a folder still to be made: nothing stands there
  return BuiltTargetProblem(name, target);
}

}  // namespace

std::string BuiltFileProblem(const FileName& name) {
  if (name.refused()) return name.problem();
  bool replaced = true;
  return BuildProblem(name, replaced);
}

bool LinksStayInside(FileName& built, std::string* problem) {
  if (built.refused()) {
    if (problem) *problem = built.problem();
    return false;
  }
  if (built.side() != FileName::SIDE_DATA) return true;
  const std::string found = DataPathProblem(built.str(), DATA_BUILD);
  if (found.empty()) return true;
  cl_DataDoor::Refuse(built, found, problem);
  return false;
}

bool MayBuildAt(const FileName& name, std::string* problem) {
  if (name.refused()) {
    if (problem) *problem = name.problem();
    return false;
  }
  bool replaced = true;
  const std::string found = BuildProblem(name, replaced);
  if (found.empty()) return true;
  RefuseBuild(name, found, replaced, problem);
  return false;
}

std::string BuiltProblemAt(const FileName& name, const platform::os::cl_BuiltTarget& target) {
  return BuiltTargetProblem(name, target);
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
