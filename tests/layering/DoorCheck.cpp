// The door check: openings of files around the file layer, found by reading the sources.
#include "DoorCheck.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "DoorOpenings.h"

namespace fs = std::filesystem;

namespace layering {

namespace {

bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// What a file's code says of the namespaces whose functions reach files, which changes how their
// calls are spelled: after a using-directive their names go bare, a using-declaration lets one
// name go bare, and an alias of another name qualifies them with it.
struct st_FileSpelling {
  std::set<std::string> bare;                  // qualifiers ("os::") whose names may go unqualified
  std::set<std::string> bareNames;             // "os::OpenResolved": one name let go bare
  std::map<std::string, std::string> aliases;  // "q::" -> "os::"
  std::vector<std::pair<size_t, size_t>> macroBodies;  // where #define's replacements lie in code
};

// The qualifier the check's table spells a namespace's names with ("platform::os" -> "os::").
std::string TableQualifier(std::string space) {
  space.erase(std::remove_if(space.begin(), space.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
              space.end());
  if (space.rfind("::", 0) == 0) space.erase(0, 2);
  if (space == "platform::os") return "os::";
  if (space == "std::filesystem") return "filesystem::";
  return std::string();
}

// The qualifier chain that ends right before position at (after whitespace): "platform::os::",
// "::" alone for the global one, "" for none; member is set for a "." or "->" before it, begin (when
// given) to where the chain starts.
std::string QualifierBefore(const std::string& code, size_t at, bool& member, size_t* begin = nullptr) {
  member = false;
  std::string chain;
  size_t i = at;
  while (true) {
    while (i > 0 && (code[i - 1] == ' ' || code[i - 1] == '\t')) --i;
    if (begin) *begin = i;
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
    if (start == i) {  // the global "::"
      if (begin) *begin = i;
      return chain;
    }
    i = start;
  }
}

// The text between from and to without the blanks around it.
std::string Trimmed(const std::string& text, size_t from, size_t to) {
  const size_t first = text.find_first_not_of(" \t\r\n", from);
  if (first >= to) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n", to - 1) + 1 - first);
}

// The top-level arguments of the call whose "(" or "{" is at open in code, each without the blanks
// around it; a literal, blank in code, as text (the same text with its literals) spells it. False
// when the call does not close.
bool Arguments(const std::string& code, const std::string& text, size_t open, std::vector<std::string>& out) {
  out.clear();
  int depth = 0;
  size_t from = open + 1;
  auto take = [&](size_t to) {
    std::string argument = Trimmed(code, from, to);
    out.push_back(argument.empty() ? Trimmed(text, from, to) : argument);
    from = to + 1;
  };
  for (size_t i = open; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth != 0) continue;
      take(i);
      if (out.size() == 1 && out[0].empty()) out.clear();
      return true;
    } else if (depth == 1 && c == ',') {
      take(i);
    }
  }
  return false;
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

// Whether the name at position at (its qualifiers' start) is declared or defined there, after a
// type ("bool open(", "std::unique_ptr<T> system(", "Result Effect::CreateFromFile(") rather than
// called.
bool IsDeclared(const std::string& code, size_t at) {
  const std::string before = WordBefore(code, at);
  static const std::set<std::string> kBeforeExpressions = {"return",    "else",     "throw",    "case", "do",
                                                           "co_return", "co_await", "co_yield", "not"};
  if (!before.empty()) return kBeforeExpressions.count(before) == 0;
  size_t i = at;
  while (i > 0 && std::isspace(static_cast<unsigned char>(code[i - 1]))) --i;
  if (i < 2 || code[i - 1] != '>' || code[i - 2] == '-') return false;
  // A template's closing ">" after a type's name ("unique_ptr<"); a comparison has no "<" before it.
  int depth = 0;
  for (size_t k = i; k-- > 0;) {
    const char c = code[k];
    if (c == '>') ++depth;
    if (c == '<' && --depth == 0) return k > 0 && IsNameCharacter(code[k - 1]);
    if (c == ';' || c == '{' || c == '}' || c == '(' || c == ')') return false;
  }
  return false;
}

// Where word stands in code as a whole name, from position from on; npos when nowhere.
size_t FindWord(const std::string& code, const std::string& word, size_t from = 0) {
  for (size_t at = code.find(word, from); at != std::string::npos; at = code.find(word, at + 1)) {
    const size_t end = at + word.size();
    if ((at == 0 || !IsNameCharacter(code[at - 1])) && (end == code.size() || !IsNameCharacter(code[end]))) return at;
  }
  return std::string::npos;
}

// Whether name is declared in code as a variable of type ("std::error_code ec", "file_status s").
bool DeclaredAs(const std::string& code, const std::string& name, const std::string& type) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameCharacter)) return false;
  for (size_t at = FindWord(code, type); at != std::string::npos; at = FindWord(code, type, at + 1)) {
    size_t i = at + type.size();
    while (i < code.size() && (code[i] == '&' || std::isspace(static_cast<unsigned char>(code[i])))) ++i;
    if (FindWord(code, name, i) == i) return true;
  }
  return false;
}

// Whether the call's arguments reach the file system as o takes them.
bool TakesWhatReaches(const st_Opening& o, const std::string& code, const std::vector<std::string>& args) {
  if (o.arguments != 0 && static_cast<int>(args.size()) != o.arguments) return false;
  switch (o.takes) {
    case TAKES_ANY: return true;
    case TAKES_PATH:
      return !args.empty() && args[0].find("status(") == std::string::npos && !DeclaredAs(code, args[0], "file_status");
    case TAKES_SETTER: return args.size() == 2 || (args.size() == 1 && !DeclaredAs(code, args[0], "error_code"));
    case TAKES_DESCRIPTOR: return args.size() >= 5 && args[4] != "-1";
  }
  return false;
}

// Whether the name at position at is a base class in a class head ("class X : public base::FileName").
bool IsBaseClass(const std::string& code, size_t at) {
  bool member = false;
  const std::string chain = QualifierBefore(code, at, member);
  if (member || !(chain.empty() || chain == "base::")) return false;
  size_t i = at - chain.size();
  for (std::string word = WordBefore(code, i);
       word == "public" || word == "protected" || word == "private" || word == "virtual"; word = WordBefore(code, i)) {
    while (i > 0 && std::isspace(static_cast<unsigned char>(code[i - 1]))) --i;
    i -= word.size();
  }
  while (i > 0 && std::isspace(static_cast<unsigned char>(code[i - 1]))) --i;
  if (i == 0 || (code[i - 1] != ':' && code[i - 1] != ',') || (i >= 2 && code[i - 2] == ':')) return false;
  // The head runs from "class" or "struct" to here with no body, statement or call between.
  size_t k = i - 1;
  while (k > 0 && code[k - 1] != '{' && code[k - 1] != '}' && code[k - 1] != ';' && code[k - 1] != '(' &&
         code[k - 1] != ')')
    --k;
  const std::string head = code.substr(k, i - k);
  return FindWord(head, "class") != std::string::npos || FindWord(head, "struct") != std::string::npos;
}

// Whether chain, before name, qualifies it as one of qualifiers, as the file spells them.
bool QualifiedAs(const std::string& chain, const std::string& name, const std::string& qualifiers,
                 const st_FileSpelling& spelling) {
  if (EndsWithOneOf(chain, qualifiers)) return true;
  std::istringstream words(qualifiers);
  for (std::string q; words >> q;) {
    if (chain.empty() && (spelling.bare.count(q) || spelling.bareNames.count(q + name))) return true;
    for (const auto& [alias, to] : spelling.aliases)
      if (to == q && EndsWithOneOf(chain, alias)) return true;
  }
  return false;
}

// Whether a C function's name is taken without a call, so that a call elsewhere reaches it: the
// function itself named as the C library's ("&std::fopen", "::fopen"), or a macro that stands
// for it ("#define OPEN fopen"). Bare and unqualified, a name is as often a variable's ("&link").
bool TakenWithoutACall(size_t at, const std::string& chain, const st_FileSpelling& spelling) {
  if (chain == "::" || chain == "std::") return true;
  return std::any_of(spelling.macroBodies.begin(), spelling.macroBodies.end(),
                     [at](const std::pair<size_t, size_t>& body) { return at >= body.first && at < body.second; });
}

// Whether the using-directive at at names o's namespace ("using namespace platform::os;").
bool IsUsingDirective(const st_Opening& o, const std::string& code, size_t end) {
  const size_t space = code.find_first_not_of(" \t\r\n", end);
  if (space == std::string::npos || code.compare(space, 9, "namespace") != 0) return false;
  const size_t to = code.find(';', space);
  return to != std::string::npos && TableQualifier(code.substr(space + 9, to - space - 9)) == TableQualifier(o.qualifiers);
}

// Whether the name at [at, end) of code is o; text is the same with its literals.
bool Matches(const st_Opening& o, const std::string& code, const std::string& text, size_t at, size_t end,
             const st_FileSpelling& spelling) {
  if (o.form == FORM_BASE) return IsBaseClass(code, at);
  if (o.form == FORM_USING) return IsUsingDirective(o, code, end);
  bool member = false;
  size_t begin = at;
  const std::string chain = QualifierBefore(code, at, member, &begin);
  // A declaration or definition of a function of that name ("bool open(...)") is no call; a
  // macro's name before its replacement is no type.
  const bool replaces = chain.empty() && std::any_of(spelling.macroBodies.begin(), spelling.macroBodies.end(),
                                                     [&](const auto& body) { return code.find_first_not_of(" \t", body.first) == at; });
  if ((o.form == FORM_C || o.form == FORM_QUALIFIED) && !replaces && IsDeclared(code, begin)) return false;
  size_t next = code.find_first_not_of(" \t\r\n", end);
  const bool call = next != std::string::npos && code[next] == '(';
  const std::string name = code.substr(at, end - at);
  std::vector<std::string> args;
  switch (o.form) {
    case FORM_C:
      if (member || !(chain.empty() || chain == "::" || chain == "std::")) return false;
      if (!call) return TakenWithoutACall(at, chain, spelling);
      return Arguments(code, text, next, args) && TakesWhatReaches(o, code, args);
    case FORM_QUALIFIED:
      return call && !member && QualifiedAs(chain, name, o.qualifiers, spelling) && Arguments(code, text, next, args) &&
             TakesWhatReaches(o, code, args);
    case FORM_CONSTRUCTED: {
      if (member || !QualifiedAs(chain, name, o.qualifiers, spelling) || next == std::string::npos) return false;
      // "T(p)", "T{p}", or a variable "T it(p)"; the end iterator "T()" reaches nothing.
      if (IsNameCharacter(code[next])) {
        size_t after = next;
        while (after < code.size() && IsNameCharacter(code[after])) ++after;
        next = code.find_first_not_of(" \t\r\n", after);
        if (next == std::string::npos) return false;
      }
      return (code[next] == '(' || code[next] == '{') && Arguments(code, text, next, args) && !args.empty();
    }
    case FORM_MEMBER_OF: return call && member && FindWord(code, o.qualifiers) != std::string::npos;
    case FORM_TYPE: return !member && (chain.empty() || chain == "std::");
    // In a class head it names a derived class, which FORM_BASE reports.
    case FORM_FACTORY: return !member && (chain.empty() || chain == "base::") && !IsBaseClass(code, at);
    case FORM_BASE:
    case FORM_USING: break;
  }
  return false;
}

// How code (CodeOnly's, directives other than #define blanked) spells the file-reaching namespaces,
// and where its macros' replacements lie.
st_FileSpelling SpellingOf(const std::string& code) {
  st_FileSpelling spelling;
  static const std::regex kUsing(R"(\busing\s+namespace\s+((?:::\s*)?\w+(?:\s*::\s*\w+)*)\s*;)");
  static const std::regex kDeclared(R"(\busing\s+((?:::\s*)?\w+(?:\s*::\s*\w+)*)\s*::\s*(\w+)\s*;)");
  static const std::regex kAlias(R"(\bnamespace\s+(\w+)\s*=\s*((?:::\s*)?\w+(?:\s*::\s*\w+)*)\s*;)");
  static const std::regex kDefine(R"((^|\n)[ \t]*#[ \t]*define[ \t]+\w+(\([^)\n]*\))?)");
  for (auto m = std::sregex_iterator(code.begin(), code.end(), kUsing); m != std::sregex_iterator(); ++m)
    if (const std::string q = TableQualifier((*m)[1]); !q.empty()) spelling.bare.insert(q);
  for (auto m = std::sregex_iterator(code.begin(), code.end(), kDeclared); m != std::sregex_iterator(); ++m)
    if (const std::string q = TableQualifier((*m)[1]); !q.empty()) spelling.bareNames.insert(q + (*m)[2].str());
  for (auto m = std::sregex_iterator(code.begin(), code.end(), kAlias); m != std::sregex_iterator(); ++m)
    if (const std::string q = TableQualifier((*m)[2]); !q.empty()) spelling.aliases[(*m)[1].str() + "::"] = q;
  for (auto m = std::sregex_iterator(code.begin(), code.end(), kDefine); m != std::sregex_iterator(); ++m) {
    const size_t from = size_t(m->position() + m->length());
    spelling.macroBodies.emplace_back(from, std::min(code.find('\n', from), code.size()));
  }
  return spelling;
}

// Whether name is a raw system call's number ("SYS_unlink", "__NR_openat2") of a call that
// reaches a file by a name.
bool IsFileSystemCallNumber(const std::string& name) {
  std::string call;
  if (name.rfind("SYS_", 0) == 0) call = name.substr(4);
  else if (name.rfind("__NR_", 0) == 0) call = name.substr(5);
  else return false;
  for (const st_Opening& o : Openings())
    if (o.form == FORM_C && call == o.name) return true;
  const auto only = SystemCallsOnly();
  return std::find(only.begin(), only.end(), call) != only.end();
}

// The openings by the name they are spelled with, each name's in the table's order.
const std::map<std::string, std::vector<st_Opening>>& OpeningsNamed() {
  static const std::map<std::string, std::vector<st_Opening>> named = [] {
    std::map<std::string, std::vector<st_Opening>> out;
    for (const st_Opening& o : Openings()) out[o.name].push_back(o);
    return out;
  }();
  return named;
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
    // The opening runs to the first ": " (it may hold blanks: "using namespace platform::os").
    const size_t space = line.find(' ');
    const size_t colon = space == std::string::npos ? space : line.find(": ", space + 1);
    const std::string file = line.substr(0, space);
    const std::string opening = colon == std::string::npos ? std::string() : line.substr(space + 1, colon - space - 1);
    const bool said = !opening.empty() && line.find_first_not_of(' ', colon + 1) != std::string::npos;
    const auto openings = Openings();
    const bool known = opening == kSystemCallOpening || std::any_of(openings.begin(), openings.end(), [&](const st_Opening& o) {
                         return opening == o.opening;
                       });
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
  static const std::set<std::string> kFiles = {"base/File.h",
                                               "base/File.cpp",
                                               "base/FileTools.h",
                                               "base/FileTools.cpp",
                                               "platform/os/Path.h",
                                               "platform/os/Path.cpp",
                                               "platform/os/Beneath.h",
                                               "platform/os/Beneath.cpp",
                                               "platform/os/FileSystem.h",
                                               "platform/os/FileSystem.cpp"};
  return file.rfind("base/file/", 0) == 0 || kFiles.count(file) != 0;
}

std::vector<st_Violation> CheckOpens(const std::string& file, const std::string& text, const cl_OpenRules& rules,
                                     std::set<std::string>* met) {
  std::vector<st_Violation> out;
  // A tool runs on the paths its command line gives: a tool's path is its own.
  const bool tool = file.rfind("tools/", 0) == 0;
  std::string code = CodeOnly(text);
  // Preprocessor lines name headers ("#include <fstream>") and conditions, not openings; a macro's
  // body is code.
  for (size_t at = 0; at < code.size(); at = code.find('\n', at) + 1) {
    const size_t start = code.find_first_not_of(" \t", at);
    const size_t end = std::min(code.find('\n', at), code.size());
    const size_t directive = start < end && code[start] == '#' ? code.find_first_not_of(" \t", start + 1) : end;
    if (start < end && code[start] == '#' && code.compare(directive, 6, "define") != 0)
      std::fill(code.begin() + std::ptrdiff_t(start), code.begin() + std::ptrdiff_t(end), ' ');
    if (end == code.size()) break;
  }
  const st_FileSpelling spelling = SpellingOf(code);
  const auto report = [&](const std::string& opening, const std::string& what, int line) {
    if (met) met->insert(file + " " + opening);
    if (rules.Allows(file, opening)) return;
    out.push_back({file, line, opening,
                   file + ":" + std::to_string(line) + ": " + what +
                       " (base/file/DataPath.h; opens.txt lists the files that must, with why)"});
  };
  ForEachName(code, [&](const std::string& name, size_t i, size_t end, int line) {
    if (IsFileSystemCallNumber(name)) {
      report(kSystemCallOpening, "opens a file with the system call " + name + ", not through the file layer", line);
      return;
    }
    const auto named = OpeningsNamed().find(name);
    if (named == OpeningsNamed().end()) return;
    bool found = false;  // one name is one opening: a bare fs::remove(p) is the C remove already
    for (const st_Opening& o : named->second) {
      if (found || !Matches(o, code, text, i, end, spelling)) continue;
      if (tool && std::string(o.opening) == "base::ToolPath") continue;
      found = true;
      std::string what;
      if (o.form == FORM_FACTORY)
        what = std::string("makes a path with ") + o.opening + ", not through the door";
      else if (o.form == FORM_BASE)
        what = "makes a path by deriving from base::" + name + ", not through the door";
      else if (o.form == FORM_USING)
        what = std::string("names the file system's calls bare with ") + o.opening + ", around the door's check";
      else
        what = std::string("opens a file with ") + o.opening + ", not through the file layer";
      report(o.opening, what, line);
    }
  });
  return out;
}

std::vector<st_Violation> CheckTreeOpens(const std::string& tree, const cl_OpenRules& rules) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    static const std::set<std::string> kCode = {".h", ".hpp", ".inl", ".c", ".cpp"};
    if (!entry.is_regular_file() || !kCode.count(entry.path().extension().string())) continue;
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
