// The script interpreter's loop (ScriptVM.cpp) inlines small functions of the byte code, the
// integer statements and loops and the register form; compiled in another unit than they are,
// scripts run up to a fifth slower. Which files share a unit is the build's affair (the unity
// build's batches go by file name), so it is checked on what the build lists for the library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kRoot = fs::path(QUILLANE_TEST_DIR).parent_path().parent_path().string();

// The .cpp files a source text includes with a quoted #include, resolved as the library's include
// root (its own folder) or an absolute path (a unity batch) resolves them.
std::vector<std::string> IncludedSources(const std::string& file, const fs::path& includeRoot) {
  std::vector<std::string> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t open = line.find("#include \"");
    if (open == std::string::npos) continue;
    const size_t start = open + 10;
    const size_t close = line.find('"', start);
    if (close == std::string::npos) continue;
    const std::string name = line.substr(start, close - start);
    if (fs::path(name).extension() != ".cpp") continue;
    out.push_back(fs::path(name).is_absolute() ? name : (includeRoot / name).lexically_normal().string());
  }
  return out;
}

// The units a library compiles, each with the .cpp files it takes in (its own among them), from
// its list in the build (cmake/Quillane.cmake): the unity batches, and the .cpp files of the list
// that no other file of it includes.
std::map<std::string, std::set<std::string>> CompiledUnits(const std::string& library) {
  std::ifstream list(fs::path(QUILLANE_SOURCE_LISTS) / (library + ".txt"));
  std::string head;
  std::getline(list, head);
  const fs::path folder = kRoot / fs::path(head.substr(head.find(' ') + 1));
  std::vector<std::string> files;
  for (std::string line; std::getline(list, line);) {
    if (line.empty()) continue;
    const fs::path path = fs::path(line).is_absolute() ? fs::path(line) : folder / line;
    if (path.extension() == ".cxx" || path.extension() == ".cpp") files.push_back(path.lexically_normal().string());
  }
  std::map<std::string, std::vector<std::string>> includes;
  std::set<std::string> included;
  for (const std::string& file : files) {
    includes[file] = IncludedSources(file, folder);
    included.insert(includes[file].begin(), includes[file].end());
  }
  std::map<std::string, std::set<std::string>> units;
  for (const std::string& file : files) {
    if (fs::path(file).extension() == ".cpp" && included.count(file)) continue;
    std::set<std::string>& unit = units[file];
    std::vector<std::string> open = {file};
    while (!open.empty()) {
      const std::string next = open.back();
      open.pop_back();
      if (!unit.insert(next).second) continue;
      for (const std::string& child : includes.count(next) ? includes[next] : IncludedSources(next, folder))
        open.push_back(child);
    }
  }
  return units;
}

TEST(InterpreterUnit, TheLoopSharesItsUnitWithWhatItInlines) {
  const auto units = CompiledUnits("libkrx");
  ASSERT_FALSE(units.empty()) << "no list of libkrx in " << QUILLANE_SOURCE_LISTS;
  const fs::path sources = fs::path(kRoot) / "sourcecode/libkrx/KRX";
  const std::string loop = (sources / "Interpreter/ScriptVM.cpp").string();
  std::vector<const std::set<std::string>*> withLoop;
  for (const auto& [unit, files] : units)
    if (files.count(loop)) withLoop.push_back(&files);
  ASSERT_EQ(withLoop.size(), 1u) << "ScriptVM.cpp is compiled in " << withLoop.size() << " units";
  std::set<std::string> wanted = {(sources / "ByteCode.cpp").string()};
  // Every file of the interpreter but the decode table, which the loop calls only to decode a
  // position the first time it is reached: a new one joins the unit, or is named here.
  for (const fs::directory_entry& entry : fs::directory_iterator(sources / "Interpreter"))
    if (entry.path().extension() == ".cpp" && entry.path().filename() != "VMDecodeTable.cpp" &&
        entry.path().filename() != "InterpreterUnit.cpp")
      wanted.insert(entry.path().string());
  ASSERT_GE(wanted.size(), 6u);
  for (const std::string& file : wanted)
    EXPECT_TRUE(withLoop[0]->count(file)) << file << " is compiled apart from the interpreter loop";
}

}  // namespace
