// No file of the game opens a file around the door, and the check itself finds each way around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "DoorCheck.h"
#include "base/file/FileName.h"

namespace {

const std::string kLayeringDir = QUILLANE_TEST_DIR;

std::string DescribeOpens(const std::vector<layering::st_Violation>& found) {
  std::string text;
  for (const auto& v : found) text += v.text + "\n";
  return text;
}

layering::cl_OpenRules OpenRules() {
  layering::cl_OpenRules rules;
  EXPECT_TRUE(rules.Load(kLayeringDir + "/opens.txt")) << rules.GetError();
  return rules;
}

TEST(DoorCheck, NoFileOfTheGameOpensAFileAroundTheDoor) {
  const auto found = layering::CheckTreeOpens(kLayeringDir + "/../../sourcecode", OpenRules());
  EXPECT_TRUE(found.empty()) << DescribeOpens(found);
}

// A name that is none of the door's three kinds cannot be made: no class derives from them, and a
// class derived from FileName cannot reach the constructor that takes a path.
static_assert(std::is_final_v<base::DataName> && std::is_final_v<base::UserPath> && std::is_final_v<base::ToolPath>);
static_assert(!std::is_constructible_v<base::FileName, std::string, base::FileName::en_Side>);

// Each form a way around the door takes is found at its line: a C or system call, a stream, the
// std::filesystem calls that reach the disk, the platform layer's functions that take a path, a
// library that opens by path, a path factory in the game, a class derived from a name; not in
// comments or strings, not a member, a declaration or an algorithm of the same name, not a call
// that reaches nothing (an end iterator, the working folder asked, a status already read,
// anonymous memory), and not another library's function of that name.
TEST(DoorCheck, FindsEachWayAroundTheDoorAtItsLine) {
  struct st_Case {
    const char* line;
    const char* opening;  // null: no way around the door
  };
  const st_Case cases[] = {
      {"// fopen(\"x\", \"r\") in a comment", nullptr},
      {"const char* said = \"std::ifstream in(x)\";", nullptr},
      {"FILE* f = ::fopen(name, \"rb\");", "fopen"},
      {"std::ifstream in(path);", "std::ifstream"},
      {"platform::os::ResolvePath(name, out);", "platform::os::ResolvePath"},
      {"base::ResolvedPath(name, out);", nullptr},
      {"v.erase(std::remove(v.begin(), v.end(), 3), v.end());", nullptr},
      {"std::remove(name);", "remove"},
      {"file.open(name, base::File::STATUS_READ);", nullptr},
      {"avformat_open_input(&format, path, nullptr, nullptr);", "avformat_open_input"},
      {"const base::UserPath mine(folder + \"/config.xml\");", "base::UserPath"},
      {"fs::create_directories(folder);", "fs::create_directories"},
      // listings
      {"for (const auto& entry : fs::directory_iterator(folder)) {}", "fs::directory_iterator"},
      {"std::filesystem::recursive_directory_iterator walk(folder, ec);", "fs::recursive_directory_iterator"},
      {"while (walk != fs::recursive_directory_iterator()) ++walk;", nullptr},
      // status, exists, is_*
      {"const fs::file_status found = fs::status(path, ec);", "fs::status"},
      {"if (fs::exists(found) && fs::is_regular_file(entry.status()) && entry.is_directory(ec)) {}", nullptr},
      {"if (std::filesystem::is_directory(folder + \"/Savegames\")) {}", "fs::is_directory"},
      // the working folder: asked, and changed
      {"std::error_code ec; const fs::path here = fs::current_path(ec);", nullptr},
      {"fs::current_path(data.folder, ec);", "fs::current_path"},
      {"chdir(\"/\");", "chdir"},
      // the system's calls that look at, change or link a name
      {"struct stat st; if (lstat(name, &st) == 0 && st.st_size > 0) {}", "lstat"},
      {"int stat = 0; stat += sizeof(struct stat);", nullptr},
      {"if (access(path.c_str(), W_OK) == 0) {}", "access"},
      {"link(from, to);", "link"},
      {"chmod(path, 0644);", "chmod"},
      {"void* shared = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);", "mmap"},
      {"void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);", nullptr},
      {"char* real = realpath(name, nullptr);", "realpath"},
      {"glob(pattern, 0, nullptr, &found);", "glob"},
      // what runs a program
      {"execve(program, argv, environ);", "execve"},
      {"std::unique_ptr<System> system(new System());", nullptr},
      {"system(\"ls\");", "system"},
      // the libraries and the platform layer's functions that take a path
      {"avio_open(&format->pb, path, AVIO_FLAG_WRITE);", "avio_open"},
      {"stbi_write_png(path, width, height, 4, pixels, width * 4);", "stbi_write_png"},
      {"platform::os::ReadMemTotal(&kilobytes);", "platform::os::ReadMemTotal"},
      {"platform::os::InstanceLock lock;", nullptr},
      {"lock.Acquire(folder + \"/Quillane.lock\", &error);", "platform::os::InstanceLock::Acquire"},
      {"gpu::Result Effect::CreateFromFile(gpu::Device* device, const char* path) {}", nullptr},
      // names made other than by the door
      {"class MyName : public base::FileName {};", "derived:base::FileName"},
      {"struct Theirs : Base, private UserPath {};", "derived:base::UserPath"},
      {"Holder::Holder() : FileName() {}", nullptr},
  };
  std::string sample;
  for (const st_Case& c : cases) sample += std::string(c.line) + "\n";
  layering::cl_OpenRules none;
  const auto found = layering::CheckOpens("quillane/app/Sample.cpp", sample, none);
  // Each line's findings, so that every line that is not as it should be is told.
  std::vector<std::vector<std::string>> at(std::size(cases));
  for (const auto& v : found) {
    ASSERT_TRUE(v.line >= 1 && v.line <= static_cast<int>(std::size(cases))) << v.text;
    at[v.line - 1].push_back(v.include);
  }
  for (size_t line = 0; line < std::size(cases); ++line) {
    const std::vector<std::string> expected =
        cases[line].opening ? std::vector<std::string>{cases[line].opening} : std::vector<std::string>{};
    EXPECT_EQ(at[line], expected) << "line " << line + 1 << ": " << cases[line].line;
  }
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].text,
            "quillane/app/Sample.cpp:3: opens a file with fopen, not through the file layer (base/file/DataPath.h; "
            "opens.txt lists the files that must, with why)");
  EXPECT_EQ(found.back().text, "quillane/app/Sample.cpp:" + std::to_string(found.back().line) +
                                   ": makes a path by deriving from base::UserPath, not through the door "
                                   "(base/file/DataPath.h; opens.txt lists the files that must, with why)");
  // The file layer opens files itself, and is not read: the base layer's file folder and files, and
  // the platform's file-system primitives they stand on; the rest of the platform is read. A tool's
  // own paths are the tool's.
  for (const char* file : {"base/file/SafeFile.cpp", "base/File.cpp", "platform/os/Path.cpp", "platform/os/Beneath.h",
                           "platform/os/FileSystem.cpp"})
    EXPECT_TRUE(layering::IsFileLayer(file)) << file;
  for (const char* file : {"base/data/XmlWriter.cpp", "quillane/app/Sample.cpp", "platform/video/Video.cpp",
                           "platform/os/CrashFile.cpp", "platform/gpu/FrameProbe.cpp"})
    EXPECT_FALSE(layering::IsFileLayer(file)) << file;
  EXPECT_TRUE(layering::CheckOpens("tools/x/main.cpp", "void f() { base::ToolPath(p); }", none).empty());
}

// Each spelling of the fixture reaches a file around the door and is named at its line: the
// large-file names, wide streams and a stream's file buffer, the libraries' loaders by path, a raw
// system call's number, the calls that run, map, name or change files, a C function taken as a
// pointer or a macro, a platform function after its namespace's using-directive or under an
// alias, and the using-directives themselves; the lines beside them that reach nothing are not.
TEST(DoorCheck, NamesEverySpellingOfTheFixtureAtItsLine) {
  const std::string path = kLayeringDir + "/fixture/quillane/app/DoorWays.cpp";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::string text, line;
  std::vector<std::vector<std::string>> expected;
  while (std::getline(in, line)) {
    text += line + "\n";
    const size_t said = line.find("// finds: ");
    expected.push_back(said == std::string::npos ? std::vector<std::string>{}
                                                 : std::vector<std::string>{line.substr(said + 10)});
  }
  ASSERT_GE(std::count_if(expected.begin(), expected.end(), [](const auto& e) { return !e.empty(); }), 30);
  layering::cl_OpenRules none;
  std::vector<std::vector<std::string>> at(expected.size());
  for (const auto& v : layering::CheckOpens("quillane/app/DoorWays.cpp", text, none)) {
    ASSERT_TRUE(v.line >= 1 && v.line <= static_cast<int>(expected.size())) << v.text;
    at[v.line - 1].push_back(v.include);
  }
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(at[i], expected[i]) << "line " << i + 1;

  // What opens.txt may list: the new spellings are openings the check knows.
  const std::string rules = testing::TempDir() + "/door_opens.txt";
  std::ofstream(rules) << "platform/x.cpp syscall(SYS_...): a reason\nplatform/x.cpp using namespace platform::os: a reason\n";
  layering::cl_OpenRules listed;
  const bool loaded = listed.Load(rules);
  std::remove(rules.c_str());
  EXPECT_TRUE(loaded) << listed.GetError();
  EXPECT_TRUE(listed.Allows("platform/x.cpp", "using namespace platform::os"));
}

}  // namespace
