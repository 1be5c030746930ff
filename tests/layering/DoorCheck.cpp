// The door check: openings of files around the file layer, found by reading the sources.
#include "DoorCheck.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace layering {

namespace {

// How an opening is spelled in code.
enum en_Form {
  FORM_C,          // a C or system call: bare, "::" or "std::", never a member; its name is the opening
  FORM_QUALIFIED,  // a call after one of the qualifiers given
  FORM_MEMBER,     // a member call (after "." or "->") of a library that opens by path
  FORM_TYPE,       // a type: any use, qualified by "std::" or not
  FORM_FACTORY,    // a path factory of the file layer: any use, qualified by "base::" or not
};

struct st_Opening {
  const char* opening;  // as reports and opens.txt name it
  const char* name;     // the identifier in code
  en_Form form;
  const char* qualifiers;  // FORM_QUALIFIED: the qualifiers that end before the name, space-separated
  int arguments = 0;       // FORM_C: the argument count it must have (0: any)
};

// ORDER: what opens a file, by name, around the file layer.
const st_Opening kOpenings[] = {
    {"fopen", "fopen", FORM_C, ""},
    {"freopen", "freopen", FORM_C, ""},
    {"fdopen", "fdopen", FORM_C, ""},
    {"open", "open", FORM_C, ""},
    {"openat", "openat", FORM_C, ""},
    {"creat", "creat", FORM_C, ""},
    {"opendir", "opendir", FORM_C, ""},
    {"mkstemp", "mkstemp", FORM_C, ""},
    {"mkostemp", "mkostemp", FORM_C, ""},
    {"rename", "rename", FORM_C, "", 2},
    {"renameat", "renameat", FORM_C, ""},
    {"unlink", "unlink", FORM_C, ""},
    {"unlinkat", "unlinkat", FORM_C, ""},
    {"remove", "remove", FORM_C, "", 1},
    {"rmdir", "rmdir", FORM_C, ""},
    {"mkdir", "mkdir", FORM_C, ""},
    {"truncate", "truncate", FORM_C, ""},
    {"symlink", "symlink", FORM_C, ""},
    {"std::ifstream", "ifstream", FORM_TYPE, ""},
    {"std::ofstream", "ofstream", FORM_TYPE, ""},
    {"std::fstream", "fstream", FORM_TYPE, ""},
    {"fs::remove", "remove", FORM_QUALIFIED, "fs:: filesystem::"},
    {"fs::remove_all", "remove_all", FORM_QUALIFIED, "fs:: filesystem::"},
    {"fs::rename", "rename", FORM_QUALIFIED, "fs:: filesystem::"},
    {"fs::copy", "copy", FORM_QUALIFIED, "fs:: filesystem::"},
    {"fs::copy_file", "copy_file", FORM_QUALIFIED, "fs:: filesystem::"},
    {"fs::create_directory", "create_directory", FORM_QUALIFIED, "fs:: filesystem::"},
    {"fs::create_directories", "create_directories", FORM_QUALIFIED, "fs:: filesystem::"},
    {"fs::create_symlink", "create_symlink", FORM_QUALIFIED, "fs:: filesystem::"},
    {"fs::resize_file", "resize_file", FORM_QUALIFIED, "fs:: filesystem::"},
    {"avformat_open_input", "avformat_open_input", FORM_C, ""},
    {"ov_fopen", "ov_fopen", FORM_C, ""},
    {"ov_open", "ov_open", FORM_C, ""},
    {"SDL_RWFromFile", "SDL_RWFromFile", FORM_C, ""},
    {"SDL_LoadBMP", "SDL_LoadBMP", FORM_C, ""},
    {"stbi_load", "stbi_load", FORM_C, ""},
    {"FT_New_Face", "FT_New_Face", FORM_C, ""},
    {"gpux::ReadWholeFile", "ReadWholeFile", FORM_QUALIFIED, "gpux::"},
    {"gpux::CreateTextureFromFileEx", "CreateTextureFromFileEx", FORM_QUALIFIED, "gpux::"},
    {"gpux::AddFontResource", "AddFontResource", FORM_QUALIFIED, "gpux::"},
    {"gpux::Effect::CreateFromFile", "CreateFromFile", FORM_QUALIFIED, "Effect::"},
    {"platform::video::Open", "Open", FORM_QUALIFIED, "pv:: video::"},
    {"SplashWindow::Open", "Open", FORM_QUALIFIED, "SplashWindow::"},
    {"SoundLibrary::OpenStream", "OpenStream", FORM_MEMBER, ""},
    {"SoundLibrary::LoadSample", "LoadSample", FORM_MEMBER, ""},
    {"platform::os::OpenResolved", "OpenResolved", FORM_QUALIFIED, "os::"},
    {"platform::os::ListFolder", "ListFolder", FORM_QUALIFIED, "os::"},
    {"platform::os::CreateTempBeside", "CreateTempBeside", FORM_QUALIFIED, "os::"},
    {"platform::os::OpenWriteThrough", "OpenWriteThrough", FORM_QUALIFIED, "os::"},
    {"platform::os::ReplaceFile", "ReplaceFile", FORM_QUALIFIED, "os::"},
    {"platform::os::RemoveFile", "RemoveFile", FORM_QUALIFIED, "os::"},
    {"platform::os::DeleteFile", "DeleteFile", FORM_QUALIFIED, "os::"},
    {"platform::os::CopyFile", "CopyFile", FORM_QUALIFIED, "os::"},
    {"platform::os::MoveFile", "MoveFile", FORM_QUALIFIED, "os::"},
    {"platform::os::MakeFolder", "MakeFolder", FORM_QUALIFIED, "os::"},
    {"platform::os::RemoveFolder", "RemoveFolder", FORM_QUALIFIED, "os::"},
    {"platform::os::SetReadOnly", "SetReadOnly", FORM_QUALIFIED, "os::"},
    {"platform::os::SetWriteTime", "SetWriteTime", FORM_QUALIFIED, "os::"},
    {"platform::os::ResolvePath", "ResolvePath", FORM_QUALIFIED, "os::"},
    {"platform::os::IsRegularFile", "IsRegularFile", FORM_QUALIFIED, "os::"},
    {"platform::os::IsFolder", "IsFolder", FORM_QUALIFIED, "os::"},
    {"platform::os::InspectEntry", "InspectEntry", FORM_QUALIFIED, "os::"},
    {"platform::os::GetFileSize", "GetFileSize", FORM_QUALIFIED, "os::"},
    {"platform::os::GetWriteTime", "GetWriteTime", FORM_QUALIFIED, "os::"},
    {"platform::os::DanglingLinkTarget", "DanglingLinkTarget", FORM_QUALIFIED, "os::"},
    {"platform::os::InspectWriteTarget", "InspectWriteTarget", FORM_QUALIFIED, "os::"},
    {"platform::os::WhereWriteLands", "WhereWriteLands", FORM_QUALIFIED, "os::"},
    {"base::UserPath", "UserPath", FORM_FACTORY, ""},
    {"base::ToolPath", "ToolPath", FORM_FACTORY, ""},
};

bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The qualifier chain that ends right before position at (after whitespace): "platform::os::",
// "::" alone for the global one, "" for none; member is set for a "." or "->" before it.
std::string QualifierBefore(const std::string& code, size_t at, bool& member) {
  member = false;
  std::string chain;
  size_t i = at;
  while (true) {
    while (i > 0 && (code[i - 1] == ' ' || code[i - 1] == '\t')) --i;
    if (i >= 1 && code[i - 1] == '.') {
      member = chain.empty();
      return chain;
    }
    if (i >= 2 && code[i - 2] == '-' && code[i - 1] == '>') {
      member = chain.empty();
      return chain;
    }
    if (i < 2 || code[i - 2] != ':' || code[i - 1] != ':') return chain;
    i -= 2;
    size_t start = i;
    while (start > 0 && IsNameCharacter(code[start - 1])) --start;
    chain = code.substr(start, i - start) + "::" + chain;
    if (start == i) return chain;  // the global "::"
    i = start;
  }
}

// The top-level arguments of the call whose "(" is at open; -1 when it does not close.
int ArgumentCount(const std::string& code, size_t open) {
  int depth = 0, commas = 0;
  bool any = false;
  for (size_t i = open; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) return any ? commas + 1 : 0;
    } else if (depth == 1 && c == ',') {
      ++commas;
    } else if (depth == 1 && !std::isspace(static_cast<unsigned char>(c))) {
      any = true;
    }
  }
  return -1;
}

bool EndsWithOneOf(const std::string& chain, const std::string& qualifiers) {
  std::istringstream words(qualifiers);
  for (std::string q; words >> q;)
    if (chain.size() >= q.size() && chain.compare(chain.size() - q.size(), q.size(), q) == 0) return true;
  return false;
}

// The word right before position at (after whitespace), "" when another character stands there.
std::string WordBefore(const std::string& code, size_t at) {
  size_t i = at;
  while (i > 0 && std::isspace(static_cast<unsigned char>(code[i - 1]))) --i;
  size_t start = i;
  while (start > 0 && IsNameCharacter(code[start - 1])) --start;
  return code.substr(start, i - start);
}

bool Matches(const st_Opening& o, const std::string& code, size_t at, size_t end) {
  bool member = false;
  const std::string chain = QualifierBefore(code, at, member);
  // A declaration of a function of that name ("bool open(...)") is no call.
  if (chain.empty() && o.form == FORM_C) {
    const std::string before = WordBefore(code, at);
    if (!before.empty() && before != "return" && before != "else") return false;
  }
  const size_t next = code.find_first_not_of(" \t\r\n", end);
  const bool call = next != std::string::npos && code[next] == '(';
  switch (o.form) {
    case FORM_C:
      if (!call || member || !(chain.empty() || chain == "::" || chain == "std::")) return false;
      return o.arguments == 0 || ArgumentCount(code, next) == o.arguments;
    case FORM_QUALIFIED: return call && EndsWithOneOf(chain, o.qualifiers);
    case FORM_MEMBER: return call && member;
    case FORM_TYPE: return !member && (chain.empty() || chain == "std::");
    case FORM_FACTORY: return !member && (chain.empty() || chain == "base::");
  }
  return false;
}

}  // namespace

bool cl_OpenRules::Load(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    m_error = path + ": cannot be read";
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string file, opening, why;
    words >> file >> opening;
    std::getline(words, why);
    const bool said = !opening.empty() && opening.back() == ':' && why.find_first_not_of(' ') != std::string::npos;
    if (said) opening.pop_back();
    const bool known = std::any_of(std::begin(kOpenings), std::end(kOpenings),
                                   [&](const st_Opening& o) { return opening == o.opening; });
    if (!said || !known) {
      m_error = path + ":" + std::to_string(number) +
                ": expected \"<file> <opening>: <why>\" with an opening the check knows";
      return false;
    }
    m_allowed[file].insert(opening);
  }
  return true;
}

bool cl_OpenRules::Allows(const std::string& file, const std::string& opening) const {
  const auto it = m_allowed.find(file);
  return it != m_allowed.end() && it->second.count(opening) != 0;
}

bool IsFileLayer(const std::string& file) {
  // The platform layer stands below the door: it opens what its callers hand it, and they are read.
  return file.rfind("base/file/", 0) == 0 || file.rfind("platform/", 0) == 0 || file == "base/File.h" ||
         file == "base/File.cpp" || file == "base/FileTools.h" || file == "base/FileTools.cpp";
}

std::vector<st_Violation> CheckOpens(const std::string& file, const std::string& text, const cl_OpenRules& rules,
                                     std::set<std::string>* met) {
  std::vector<st_Violation> out;
  // A tool runs on the paths its command line gives: a tool's path is its own.
  const bool tool = file.rfind("tools/", 0) == 0;
  std::string code = CodeOnly(text);
  // Preprocessor lines name headers ("#include <fstream>"), not openings.
  for (size_t at = 0; at < code.size(); at = code.find('\n', at) + 1) {
    const size_t start = code.find_first_not_of(" \t", at);
    const size_t end = std::min(code.find('\n', at), code.size());
    if (start < end && code[start] == '#')
      std::fill(code.begin() + std::ptrdiff_t(start), code.begin() + std::ptrdiff_t(end), ' ');
    if (end == code.size()) break;
  }
  ForEachName(code, [&](const std::string& name, size_t i, size_t end, int line) {
    for (const st_Opening& o : kOpenings) {
      if (name != o.name || !Matches(o, code, i, end)) continue;
      if (tool && std::string(o.opening) == "base::ToolPath") continue;
      if (met) met->insert(file + " " + o.opening);
      if (rules.Allows(file, o.opening)) continue;
      const bool factory = o.form == FORM_FACTORY;
      out.push_back({file, line, o.opening,
                     file + ":" + std::to_string(line) + (factory ? ": makes a path with " : ": opens a file with ") +
                         o.opening + (factory ? ", not through the door" : ", not through the file layer") +
                         " (base/file/DataPath.h; opens.txt lists the files that must, with why)"});
    }
  });
  return out;
}

std::vector<st_Violation> CheckTreeOpens(const std::string& tree, const cl_OpenRules& rules) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string file = fs::relative(entry.path(), tree).generic_string();
    if (!IsFileLayer(file)) files.push_back(file);
  }
  std::sort(files.begin(), files.end());
  std::vector<st_Violation> out;
  std::set<std::string> met;
  for (const std::string& file : files) {
    std::ifstream in(fs::path(tree) / file);
    std::stringstream text;
    text << in.rdbuf();
    for (st_Violation& v : CheckOpens(file, text.str(), rules, &met)) out.push_back(std::move(v));
  }
  for (const auto& [file, openings] : rules.Listed())
    for (const std::string& opening : openings)
      if (!met.count(file + " " + opening))
        out.push_back({file, 0, opening, file + " " + opening + ": listed in opens.txt but not met"});
  return out;
}

}  // namespace layering
