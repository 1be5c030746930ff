// The layering check's rule table and tree scan.
#include "LayerCheck.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

namespace fs = std::filesystem;

namespace layering {

namespace {

// Returns the text between the first and last character that is not a space, tab or CR, so "  a b
// \r" gives "a b" and a line of blanks gives "".
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

bool IsCodeFile(const fs::path& p) {
  // Extensions are compared exactly, so ".H", ".cc" or ".cxx" files are not scanned.
  static const std::set<std::string> kExtensions = {".h", ".hpp", ".inl", ".c", ".cpp"};
  return kExtensions.count(p.extension().string()) != 0;
}

// The path of a line's `#include "path"`, or "" when the line is none (spaces allowed around '#').
std::string QuotedInclude(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return "";
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || line[at] != '"') return "";
  const size_t end = line.find('"', at + 1);
  // A missing closing quote or empty quotes (`#include ""`) give "", the same as a line that is no
  // include.
  return end == std::string::npos || end == at + 1 ? "" : line.substr(at + 1, end - at - 1);
}

}  // namespace

// The text with its comments and string and character literals blanked (line breaks kept, so
// that lines keep their numbers).
std::string CodeOnly(const std::string& text) {
  std::string out = text;
  size_t i = 0;
  auto blank = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < out.size(); ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  // Positions are read from the untouched text and written to the copy, so a literal's quotes seen
  // in the text are never confused with blanks already written.
  while (i < text.size()) {
    if (text.compare(i, 2, "//") == 0) {
      const size_t end = std::min(text.find('\n', i), text.size());
      blank(i, end);
      i = end;
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = std::min(text.find("*/", i + 2), text.size() - 2) + 2;
      blank(i, end);
      i = end;
    } else if (text.compare(i, 2, "R\"") == 0 &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
      const size_t open = text.find('(', i);
      // The closing sequence is ')' plus the delimiter plus '"': R"ab( ... )ab" closes at )ab".
      // With no '(' the rest of the text is blanked.
      const std::string close = ")" + text.substr(i + 2, open == std::string::npos ? 0 : open - i - 2) + "\"";
      const size_t end = open == std::string::npos ? text.size() : std::min(text.find(close, open), text.size());
      blank(i, end + close.size());
      i = end + close.size();
    } else if (text[i] == '"' || text[i] == '\'') {
      size_t end = i + 1;
      while (end < text.size() && text[end] != text[i] && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
      blank(i, end + 1);
      i = end + 1;
    } else {
      ++i;
    }
  }
  return out;
}

// ---- rules

bool cl_LayerRules::Load(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    m_error = "cannot open " + path;
    return false;
  }
  std::string line;
  // Everything after a '#' is a comment, wherever it stands, and lines count from 1 for the error
  // messages.
  for (int number = 1; std::getline(in, line); ++number) {
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
      m_error = path + ":" + std::to_string(number) + ": no ':' in \"" + line + "\"";
      return false;
    }
    const std::string key = Trim(line.substr(0, colon));
    std::istringstream words(line.substr(colon + 1));
    std::vector<std::string> values;
    for (std::string w; words >> w;) values.push_back(w);
    if (key == "root") {
      m_roots.insert(m_roots.end(), values.begin(), values.end());
    } else if (key == "areas") {
      m_areaLibraries.insert(values.begin(), values.end());
    } else if (key == "under") {
      if (values.size() < 2) {
        m_error = path + ":" + std::to_string(number) + ": \"under:\" wants a file and the files above it";
        return false;
      }
      // Several "under:" lines for the same file add up to one set.
      m_filesAbove[values[0]].insert(values.begin() + 1, values.end());
    } else if (key == "calls") {
      const auto equals = std::find(values.begin(), values.end(), "=");
      // "calls: a.cpp b.cpp = glX glY" is accepted; a line without '=', with '=' first, or with
      // '=' last is refused, so each door has at least one file and one function.
      if (equals == values.begin() || equals == values.end() || equals + 1 == values.end()) {
        m_error = path + ":" + std::to_string(number) + ": \"calls:\" wants files, '=' and the functions only they call";
        return false;
      }
      m_callDoors.push_back({{values.begin(), equals}, {equals + 1, values.end()}});
    } else {
      // Any other key names a library folder and the folders directly below it; a second line for
      // the same folder replaces the first.
      m_below[key] = values;
    }
  }
  return true;
}

std::string cl_LayerRules::LibraryOf(const std::string& file) const {
  std::string best;
  for (const auto& [folder, below] : m_below)
    if (file.compare(0, folder.size() + 1, folder + "/") == 0 && folder.size() > best.size()) best = folder;
  return best;
}

bool cl_LayerRules::IsUnlistedArea(const std::string& file) const {
  const std::string library = LibraryOf(file);
  // With "base" on the "areas:" line and no line for "base/data", "base/data/Xml.cpp" falls back
  // to "base" and has a '/' after "base/", so it is reported; "base/File.cpp" is not.
  return m_areaLibraries.count(library) != 0 && file.find('/', library.size() + 1) != std::string::npos;
}

const std::set<std::string>& cl_LayerRules::FilesAbove(const std::string& file) const {
  // A static empty set, so the returned reference stays valid for files without an "under:" line.
  static const std::set<std::string> none;
  const auto it = m_filesAbove.find(file);
  return it == m_filesAbove.end() ? none : it->second;
}

std::set<std::string> cl_LayerRules::RefusedCalls(const std::string& file) const {
  std::set<std::string> refused;
  const std::string library = LibraryOf(file);
  for (const st_CallDoor& door : m_callDoors)
    if (!door.files.count(file) && LibraryOf(*door.files.begin()) == library)
      refused.insert(door.functions.begin(), door.functions.end());
  return refused;
}

std::set<std::string> cl_LayerRules::CallDoorsOf(const std::string& function) const {
  std::set<std::string> files;
  for (const st_CallDoor& door : m_callDoors)
    if (door.functions.count(function)) files.insert(door.files.begin(), door.files.end());
  return files;
}

std::set<std::string> cl_LayerRules::Expand(const std::string& name) const {
  std::set<std::string> out;
  if (name.size() > 2 && name.compare(name.size() - 2, 2, "/*") == 0) {
    const std::string prefix = name.substr(0, name.size() - 1);
    for (const auto& [folder, below] : m_below)
      if (folder.compare(0, prefix.size(), prefix) == 0) out.insert(folder);
  } else {
    out.insert(name);
  }
  return out;
}

bool cl_LayerRules::MayInclude(const std::string& from, const std::string& to) const {
  if (from == to) return true;
  // Depth-first walk over the "below" lines, so permission is transitive: if quillane lists
  // platform/gpu and platform/gpu lists base, quillane may include base. The seen set stops
  // cycles, and a folder with no line ends its branch.
  std::set<std::string> seen{from};
  std::vector<std::string> open{from};
  while (!open.empty()) {
    const std::string at = open.back();
    open.pop_back();
    const auto it = m_below.find(at);
    if (it == m_below.end()) continue;
    for (const std::string& entry : it->second) {
      for (const std::string& lower : Expand(entry)) {
        if (lower == to) return true;
        if (seen.insert(lower).second) open.push_back(lower);
      }
    }
  }
  return false;
}

// ---- scan

namespace {

// The included file relative to the tree: next to the including file first, then from the tree
// and each include root. An include that names none of our files but starts with a library
// folder still counts (a header that is missing or generated); anything else is not ours.
std::string Resolve(const fs::path& tree, const std::string& from, const std::string& include,
                    const cl_LayerRules& rules) {
  // Candidates are tried in order: beside the including file, from the tree, then each root; the
  // first existing file wins.
  std::vector<fs::path> candidates{fs::path(from).parent_path() / include, fs::path(include)};
  for (const std::string& root : rules.GetRoots()) candidates.push_back(fs::path(root) / include);
  for (const fs::path& c : candidates) {
    std::error_code ec;
    // lexically_normal folds "base/data/../File.h" into "base/File.h", so the same header gets one
    // name whatever path reached it.
    if (fs::is_regular_file(tree / c, ec)) return c.lexically_normal().generic_string();
  }
  if (!rules.LibraryOf(include).empty()) return include;
  return "";
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::vector<st_Violation> CheckCalls(const std::string& file, const std::string& text, const cl_LayerRules& rules) {
  std::vector<st_Violation> out;
  const std::set<std::string> refused = rules.RefusedCalls(file);
  // Returns early, before blanking the text, for files with no refused function.
  if (refused.empty()) return out;
  const std::string code = CodeOnly(text);
  ForEachName(code, [&](const std::string& name, size_t, size_t end, int line) {
    size_t next = code.find_first_not_of(" \t\r\n", end);
    // Only a refused name followed by '(', possibly after spaces or line breaks, counts as a call;
    // a bare mention does not.
    if (refused.count(name) && next != std::string::npos && code[next] == '(') {
      std::string doors;
      for (const std::string& door : rules.CallDoorsOf(name)) doors += (doors.empty() ? "" : ", ") + door;
      out.push_back({file, line, "", file + ":" + std::to_string(line) + ": calls " + name + " (only " + doors + " may)"});
    }
  });
  return out;
}

void ForEachName(const std::string& code, const std::function<void(const std::string&, size_t, size_t, int)>& found) {
  int line = 1;
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] == '\n') ++line;
    // A match starts only where a name begins, so "abc" is reported once, not three times; digits
    // are name characters, so numbers are reported too.
    if (!IsNameChar(code[i]) || (i > 0 && IsNameChar(code[i - 1]))) continue;
    size_t end = i;
    while (end < code.size() && IsNameChar(code[end])) ++end;
    found(code.substr(i, end - i), i, end, line);
    // Moves i to the name's last character; the loop's ++i then reads the character after it, so a
    // following newline is still counted.
    i = end - 1;
  }
}

std::vector<st_Violation> CheckTree(const std::string& treePath, const cl_LayerRules& rules) {
  const fs::path tree(treePath);
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(tree))
    if (entry.is_regular_file() && IsCodeFile(entry.path()))
      files.push_back(fs::relative(entry.path(), tree).generic_string());
  // Sorted paths make the report order fixed, and an unknown folder is reported at its first file
  // in that order.
  std::sort(files.begin(), files.end());

  std::vector<st_Violation> out;
  std::set<std::string> unknownFolders;
  // Each file's includes of our own files, in line order: (line, include as written, file).
  std::map<std::string, std::vector<std::tuple<int, std::string, std::string>>> includes;
  for (const std::string& file : files) {
    const std::string library = rules.LibraryOf(file);
    // Files in no library or in an unlisted area are reported once per folder and are not read
    // further.
    if (library.empty() || rules.IsUnlistedArea(file)) {
      const std::string folder = fs::path(file).parent_path().generic_string();
      if (unknownFolders.insert(folder).second)
        out.push_back({file, 0, "", file + ": folder '" + folder + "' has no line in layers.txt"});
      continue;
    }
    std::ifstream in(tree / file);
    std::stringstream text;
    text << in.rdbuf();
    for (st_Violation& v : CheckCalls(file, text.str(), rules)) out.push_back(std::move(v));
    text.clear();
    // Resets the stream's state and read position so the line loop reads the whole text from its
    // first character.
    text.seekg(0);
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
      const std::string include = QuotedInclude(line);
      if (include.empty()) continue;
      const std::string target = Resolve(tree, file, include, rules);
      if (target.empty()) continue;
      // Every include of ours is recorded, allowed or not, because the "under:" walk below follows
      // them.
      includes[file].emplace_back(number, include, target);
      const std::string to = rules.LibraryOf(target);
      // A target found in no library folder is itself a violation.
      if (!to.empty() && rules.MayInclude(library, to)) continue;
      st_Violation v{file, number, include, ""};
      v.text = file + ":" + std::to_string(number) + ": includes \"" + include + "\" (" + library +
               (to.empty() ? " includes a folder with no line in layers.txt)" : " may not include " + to + ")");
      out.push_back(v);
    }
  }
  // The files below one of an "under:" line, breadth first, starting at each of its includes.
  for (const std::string& file : files) {
    const std::set<std::string>& above = rules.FilesAbove(file);
    if (above.empty()) continue;
    // Each include of the file starts its own breadth-first walk from its target. Every include
    // that leads to a file above is reported on its own line, even when two reach the same file.
    for (const auto& [number, include, first] : includes[file]) {
      std::set<std::string> seen{first};
      std::vector<std::string> open{first};
      std::string reached;
      for (size_t i = 0; i < open.size() && reached.empty(); ++i) {
        if (above.count(open[i])) reached = open[i];
        // Only the recorded includes of scanned files are followed, so a walk ends at a file that
        // was not read or has no includes of ours.
        for (const auto& next : includes[open[i]])
          if (seen.insert(std::get<2>(next)).second) open.push_back(std::get<2>(next));
      }
      if (reached.empty()) continue;
      st_Violation v{file, number, include, ""};
      v.text = file + ":" + std::to_string(number) + ": includes \"" + include + "\" (" + file + " stands under " +
               reached + ")";
      out.push_back(v);
    }
  }
  return out;
}

}  // namespace layering
