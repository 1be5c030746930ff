// No file of the game opens a file around the door, and the check itself finds each way around it.
#include <gtest/gtest.h>

#include <string>

#include "DoorCheck.h"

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

// Each form a way around the door takes is found at its line: a C call, a stream, the platform
// layer's file functions, a library that opens by path, a path factory in the game; not in comments
// or strings, not a member or an algorithm of the same name, not another library's function of
// that name, and not what opens.txt lists for that file.
TEST(DoorCheck, FindsEachWayAroundTheDoorAtItsLine) {
  const std::string sample = R"cpp(// fopen("x", "r") in a comment
                                   void Game(Lib& lib, std::vector<int>& v) {
                                     const char* said = "std::ifstream in(x)";
                                     FILE* f = ::fopen(name, "rb");
                                     std::ifstream in(path);
                                     platform::os::ResolvePath(name, out);
                                     base::ResolvedPath(name, out);
                                     v.erase(std::remove(v.begin(), v.end(), 3), v.end());
                                     std::remove(name);
                                     file.open(name, base::File::STATUS_READ);
                                     lib.OpenStream(path, 0);
                                     avformat_open_input(&format, path, nullptr, nullptr);
                                     const base::UserPath mine(folder + "/config.xml");
                                     fs::create_directories(folder);
                                   }
  )cpp";
  layering::cl_OpenRules none;
  const auto found = layering::CheckOpens("quillane/app/Sample.cpp", sample, none);
  ASSERT_EQ(found.size(), 8u) << DescribeOpens(found);
  const std::pair<int, const char*> expected[] = {{4, "fopen"},
                                                  {5, "std::ifstream"},
                                                  {6, "platform::os::ResolvePath"},
                                                  {9, "remove"},
                                                  {11, "SoundLibrary::OpenStream"},
                                                  {12, "avformat_open_input"},
                                                  {13, "base::UserPath"},
                                                  {14, "fs::create_directories"}};
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].line, expected[i].first) << found[i].text;
    EXPECT_EQ(found[i].include, expected[i].second) << found[i].text;
  }
  EXPECT_EQ(found[0].text,
            "quillane/app/Sample.cpp:4: opens a file with fopen, not through the file layer (base/file/DataPath.h; "
            "opens.txt lists the files that must, with why)");
  // The file layer opens files itself, and is not read; a tool's own paths are the tool's.
  EXPECT_TRUE(layering::IsFileLayer("base/file/SafeFile.cpp") && layering::IsFileLayer("platform/video/Video.cpp"));
  EXPECT_FALSE(layering::IsFileLayer("base/data/XmlWriter.cpp") || layering::IsFileLayer("quillane/app/Sample.cpp"));
  EXPECT_TRUE(layering::CheckOpens("tools/x/main.cpp", "void f() { base::ToolPath(p); }", none).empty());
}

}  // namespace
