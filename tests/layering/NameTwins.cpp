// The name-twin check: a small C++ tokenizer, the namespace-scope statements of a file, and the
// libraries and test programs as the build lists them.
#include "NameTwins.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace layering {

namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifier(const std::string& t) { return !t.empty() && IsIdentStart(t[0]); }

// The tokens of a source text without comments and preprocessor lines; a string or character
// literal is one token "\"\"", a number one "0", "::" one token, every other punctuator one char.
std::vector<std::string> Tokens(const std::string& s) {
  std::vector<std::string> out;
  const size_t n = s.size();
  bool lineStart = true;
  size_t i = 0;
  while (i < n) {
    const char c = s[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
    } else if (c == '#' && lineStart) {
      // A directive, continued lines and all.
      while (i < n && s[i] != '\n') i += (s[i] == '\\' && i + 1 < n) ? 2 : 1;
    } else if (c == '"' || c == '\'') {
      for (++i; i < n && s[i] != c; ++i)
        if (s[i] == '\\') ++i;
      ++i;
      out.push_back("\"\"");
    } else if (IsIdentStart(c)) {
      size_t end = i;
      while (end < n && IsIdentChar(s[end])) ++end;
      const std::string word = s.substr(i, end - i);
      if (end < n && s[end] == '"' && !word.empty() && word.back() == 'R') {
        // A raw string: R"delim( ... )delim".
        const size_t open = s.find('(', end);
        const std::string close = ")" + s.substr(end + 1, open - end - 1) + "\"";
        const size_t stop = open == std::string::npos ? std::string::npos : s.find(close, open);
        i = stop == std::string::npos ? n : stop + close.size();
        out.push_back("\"\"");
      } else {
        i = end;
        out.push_back(word);
      }
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // Digits, suffixes, exponents and digit separators.
      for (++i; i < n; ++i) {
        const char d = s[i];
        const bool sign = (d == '+' || d == '-') && std::strchr("eEpP", s[i - 1]) != nullptr;
        if (!IsIdentChar(d) && d != '.' && d != '\'' && !sign) break;
      }
      out.push_back("0");
    } else if (c == ':' && i + 1 < n && s[i + 1] == ':') {
      out.push_back("::");
      i += 2;
    } else {
      out.push_back(std::string(1, c));
      ++i;
    }
    if (c != '\n' && !std::isspace(static_cast<unsigned char>(c))) lineStart = false;
  }
  return out;
}

bool Has(const std::vector<std::string>& head, const char* word) {
  return std::find(head.begin(), head.end(), word) != head.end();
}

// The names a namespace-scope statement defines that no other file of a unity batch may define:
// those with internal linkage, and classes and enums (a second definition elsewhere breaks the one
// definition rule anyway). head holds its tokens (a skipped body as one "{}"); body says it ended
// with a function's body.
std::vector<std::string> DefinedNames(std::vector<std::string> head, bool anonymous, bool body) {
  // template <...> and [[attributes]] in front.
  size_t i = 0;
  while (i < head.size() && (head[i] == "template" || head[i] == "[")) {
    const std::string open = head[i] == "template" ? "<" : "[";
    const std::string close = open == "<" ? ">" : "]";
    if (head[i] == "template") ++i;
    int depth = 0;
    for (; i < head.size(); ++i) {
      depth += head[i] == open ? 1 : head[i] == close ? -1 : 0;
      if (depth == 0) break;
    }
    ++i;
  }
  head.erase(head.begin(), head.begin() + std::min(i, head.size()));
  if (head.empty()) return {};
  const std::string& first = head[0];
  if (first == "namespace" || first == "static_assert" || first == "friend") return {};
  if (first == "using") {
    if (head.size() >= 3 && IsIdentifier(head[1]) && head[2] == "=" && anonymous) return {head[1]};
    return {};
  }
  if (first == "typedef") {
    if (!anonymous) return {};
    for (size_t k = head.size(); k-- > 0;)
      if (IsIdentifier(head[k]) && head[k] != "const") return {head[k]};
    return {};
  }
  const bool isStatic = Has(head, "static");
  const bool isExtern = Has(head, "extern");
  // A class, union or enum defined here.
  for (size_t k = 0; k < head.size(); ++k) {
    const std::string& t = head[k];
    if (t != "struct" && t != "class" && t != "union" && t != "enum") {
      if (t == "static" || t == "inline" || t == "const" || t == "constexpr" || t == "typedef") continue;
      break;
    }
    size_t at = k + 1;
    if (t == "enum" && at < head.size() && (head[at] == "class" || head[at] == "struct")) ++at;
    if (at >= head.size() || !IsIdentifier(head[at])) return {};
    const std::string name = head[at];
    const std::string next = at + 1 < head.size() ? head[at + 1] : "";
    const bool defined = next == "{}" || next == ":" || next == "final";
    if (!defined && next != "" && IsIdentifier(next)) break;  // a variable of an elaborated type
    if (!defined) return {};
    return {name};
  }
  // The first declarator's name: the identifier before the first '=', '(', '[', '{}' or the end
  // outside template brackets.
  int angles = 0;
  size_t end = head.size();
  for (size_t k = 0; k < head.size(); ++k) {
    const std::string& t = head[k];
    if (t == "<") ++angles;
    if (t == ">" && angles > 0) --angles;
    if (angles == 0 && (t == "=" || t == "(" || t == "[" || t == "{}")) {
      end = k;
      break;
    }
  }
  if (end == 0) return {};
  std::string name = head[end - 1];
  size_t nameAt = end - 1;
  for (size_t k = 0; k < end; ++k) {
    if (head[k] == "operator") {
      nameAt = k;
      name.clear();
      for (size_t m = k; m < end; ++m) name += head[m];
      break;
    }
  }
  // A macro's call (nothing in front of the name) or a qualified name (an out-of-line member).
  if (nameAt == 0 || head[nameAt - 1] == "::" || !IsIdentifier(name)) return {};
  const bool function = end < head.size() && head[end] == "(";
  if (function) {
    if (body && (anonymous || isStatic)) return {name};
    return {};
  }
  if (isExtern && !Has(head, "=")) return {};
  bool internal = anonymous || isStatic || (!Has(head, "inline") && !isExtern && Has(head, "constexpr"));
  if (!internal && !Has(head, "inline") && !isExtern) {
    // const at namespace scope is internal unless it applies to what a pointer points at.
    size_t lastPointer = 0;
    for (size_t k = 0; k < nameAt; ++k)
      if (head[k] == "*" || head[k] == "&") lastPointer = k + 1;
    for (size_t k = lastPointer; k < nameAt; ++k) internal = internal || head[k] == "const";
  }
  if (!internal) return {};
  // The further declarators: the last identifier before each one's '=', '[', '(', '{}' or end.
  std::vector<std::string> names{name};
  int depth = 0;
  bool inName = false;
  std::string last;
  for (size_t k = end; k <= head.size(); ++k) {
    const std::string t = k < head.size() ? head[k] : ",";
    if (t == "(" || t == "[") ++depth;
    if ((t == ")" || t == "]") && depth > 0) --depth;
    if (depth > 0 && t != "(" && t != "[") continue;
    if (t == ",") {
      if (inName && !last.empty()) names.push_back(last);
      inName = true;
      last.clear();
    } else if (inName && (t == "=" || t == "[" || t == "(" || t == "{}")) {
      if (!last.empty()) names.push_back(last);
      inName = false;
      last.clear();
    } else if (inName && IsIdentifier(t) && t != "const") {
      last = t;
    }
  }
  return names;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// path as the lists and the messages name it: relative to root when it stands below it.
std::string Named(const fs::path& path, const fs::path& root) {
  const fs::path relative = path.lexically_normal().lexically_relative(root);
  const bool below = !relative.empty() && *relative.begin() != "..";
  return (below ? relative : path.lexically_normal()).generic_string();
}

}  // namespace

std::set<std::string> FileScopeNames(const std::string& text) {
  const std::vector<std::string> tokens = Tokens(text);
  std::set<std::string> names;
  std::vector<bool> anonymous{false};  // the namespaces the scan is in, innermost last
  std::vector<std::string> head;
  int parens = 0;
  auto finish = [&](bool body) {
    for (const std::string& name : DefinedNames(head, anonymous.back(), body)) names.insert(name);
    head.clear();
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t == "(" || t == "[") ++parens;
    if ((t == ")" || t == "]") && parens > 0) --parens;
    if (parens > 0 && t != "{") {
      head.push_back(t);
      continue;
    }
    if (t == ";") {
      finish(false);
    } else if (t == "}") {
      if (anonymous.size() > 1) anonymous.pop_back();
      head.clear();
    } else if (t == "{") {
      const bool space = (!head.empty() && head[0] == "namespace") ||
                         (head.size() >= 2 && head[head.size() - 2] == "inline" && head.back() == "namespace") ||
                         (head.size() == 2 && head[0] == "extern" && head[1] == "\"\"");
      if (space && parens == 0) {
        const bool unnamed = head.back() == "namespace";
        anonymous.push_back(anonymous.back() || unnamed);
        head.clear();
        continue;
      }
      // A body or an initializer: skipped whole.
      int depth = 0;
      for (; i < tokens.size(); ++i) {
        depth += tokens[i] == "{" ? 1 : tokens[i] == "}" ? -1 : 0;
        if (depth == 0) break;
      }
      if (parens > 0) continue;
      int level = 0;
      bool call = false;
      bool assigned = false;
      bool classKey = false;
      int angles = 0;  // template <class T> names no class
      for (const std::string& h : head) {
        if (h == "<") ++angles;
        if (h == ">" && angles > 0) --angles;
        if (h == "(") {
          if (level == 0) call = true;
          ++level;
        }
        if (h == ")") --level;
        if (level == 0 && h == "=" && !Has(head, "operator")) assigned = true;  // not operator==, operator=
        if (level == 0 && angles == 0 && (h == "struct" || h == "class" || h == "union" || h == "enum")) classKey = true;
      }
      head.push_back("{}");
      // A function's body ends its statement; a class's or an initializer's runs on to its ';'.
      if (call && !assigned && !classKey) finish(true);
    } else {
      head.push_back(t);
    }
  }
  return names;
}

std::vector<st_SourceGroup> ReadSourceLists(const std::string& listsFolder, const std::string& rootPath) {
  const fs::path root = fs::path(rootPath).lexically_normal();
  std::vector<st_SourceGroup> groups;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(listsFolder, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
    std::ifstream in(entry.path());
    std::string line;
    if (!std::getline(in, line) || line.rfind(' ') == std::string::npos) continue;
    st_SourceGroup group;
    group.kind = line.substr(0, line.rfind(' '));
    group.folder = line.substr(line.rfind(' ') + 1);
    while (std::getline(in, line)) {
      const fs::path file(line);
      const std::string named = Named(file.is_absolute() ? file : root / group.folder / file, root);
      if (file.extension() == ".h") group.headers.push_back(named);
      else if (file.extension() == ".cpp" || file.extension() == ".c") group.files.push_back(named);
    }
    std::sort(group.files.begin(), group.files.end());
    std::sort(group.headers.begin(), group.headers.end());
    groups.push_back(std::move(group));
  }
  std::sort(groups.begin(), groups.end(),
            [](const st_SourceGroup& a, const st_SourceGroup& b) { return a.folder < b.folder; });
  return groups;
}

std::vector<st_Twin> CheckNameTwins(const std::vector<st_SourceGroup>& groups, const std::string& rootPath) {
  const fs::path root(rootPath);
  std::vector<st_Twin> out;
  for (const st_SourceGroup& group : groups) {
    // A name a header defines (a class, a constant) is taken in every file that may include it: a
    // file's own type of that name makes the name ambiguous in a batch with one that does.
    std::map<std::string, std::string> firstDefiner;  // name -> file
    for (const std::string& file : group.headers)
      for (const std::string& name : FileScopeNames(ReadText(root / file))) firstDefiner.emplace(name, file);
    for (const std::string& file : group.files) {
      for (const std::string& name : FileScopeNames(ReadText(root / file))) {
        const auto [it, added] = firstDefiner.emplace(name, file);
        if (added) continue;
        st_Twin twin{name, it->second, file, group.folder, ""};
        twin.text = "twin name '" + name + "': " + it->second + " and " + file + " (both in " + group.kind + " " +
                    group.folder + ")";
        out.push_back(twin);
      }
    }
  }
  return out;
}

}  // namespace layering
