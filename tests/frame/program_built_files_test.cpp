// The files the program builds by itself at its start (the resident characters' compiled files,
// their skeletons' protocols, the models' caches) are written only inside the data folder and
// only over nothing or a file of their own kind: a modder's file of their name, the resource table
// a link there leads to and a file a link leads to outside the folder keep their bytes, each
// refusal one line naming the file that gave the name, the entry and the path, and the game starts
// and plays with the rest. Files of their kind an earlier build wrote, cut short, are built anew.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "support/ProgramRun.h"

namespace {

using testprogram::ProgramPath;
using testprogram::ReadFile;
using testprogram::TempDir;
namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ProgramBuiltFiles, TheStartBuildsItsFilesOnlyInsideTheDataFolderAndOverItsOwn) {
  if (!fs::exists(ProgramPath())) GTEST_SKIP() << "program not built";
  if (!fs::exists(fs::path(QUILLANE_DATA_DIR) / "characters/female/female_skeleton.xml"))
    GTEST_SKIP() << "no generated demo data";
  TempDir dir("quillane_builtfiles");
  const fs::path data = dir.root() / "data", outside = dir.root() / "outside";
  const fs::path earlier = fs::path(QUILLANE_TEST_DIR).parent_path();  // files earlier builds wrote
  testsupport::CopyDemoData(QUILLANE_DATA_DIR, data);
  fs::create_directories(outside);
  WriteText(outside / "victim.txt", "the user's text");
  WriteText(outside / "other.txt", "the user's other text");
  testprogram::WriteUserConfig(dir.path("user"), {{"ShowIntroMovies=\"1\"", "ShowIntroMovies=\"0\""}});

  const std::string table = "ERROR: characters/characters.xml: actor ";
  const std::string notOurs = " of this program's (a file of another kind): not replaced; ";
  const std::string linkOut = "' leads out of the data folder through a symbolic link (to '";
  const struct {
    const char* file;  // in the data folder
    std::function<void(const fs::path&)> make;
    std::string line;  // the refusal; empty: built over
  } cases[] = {
      {"characters/female.dat", [&](const fs::path& p) { fs::create_symlink(outside / "victim.txt", p); },
       table + "\"female\": compiled file 'Characters/female.dat" + linkOut + (outside / "victim.txt").string() +
           "'); the character plays from its sources"},
      {"characters/male.dat", [](const fs::path& p) { fs::create_symlink("../resources.xml", p); },
       table + "\"male\": compiled file 'Characters/male.dat' is no compiled character" + notOurs +
           "the character plays from its sources"},
      {"characters/quillane.dat",
       [&](const fs::path& p) { WriteText(p, ReadFile(earlier / "actor/data/male.dat").substr(0, 64)); }, ""},
      {"characters/male/male_skeleton_protocol.txt", [](const fs::path& p) { WriteText(p, "my notes on the bones"); },
       "ERROR: characters/male/male_skeleton.xml: protocol 'characters/male/male_skeleton_protocol.txt' is no "
       "skeleton protocol" + notOurs + "no protocol is written"},
      {"characters/female/female_skeleton_protocol.txt",
       [&](const fs::path& p) { fs::create_symlink(outside / "other.txt", p); },
       "ERROR: characters/female/female_skeleton.xml: protocol 'characters/female/female_skeleton_protocol.txt" +
           linkOut + (outside / "other.txt").string() + "'); no protocol is written"},
      {"Scenes/Quay/pier.bmo", [](const fs::path& p) { WriteText(p, "my notes on the pier"); },
       "ERROR: Scenes/Quay/pier.lwo: model cache 'Scenes/Quay/pier.bmo' is no model cache" + notOurs +
           "the model 'pier' stays built in memory"},
      {"characters/female/female_mesh.bmo",
       [&](const fs::path& p) { WriteText(p, ReadFile(earlier / "model/data/chain.bmo").substr(0, 100)); }, ""},
  };
  for (const auto& c : cases) c.make(data / c.file);
  const std::string tableBytes = ReadFile(data / "resources.xml");
  const auto before = [&] {
    std::map<std::string, std::string> bytes;
    for (const auto& c : cases) bytes[c.file] = ReadFile(data / c.file);
    return bytes;
  }();

  const std::string log = dir.path("run.log");
  const int status = testprogram::RunProgram({"QUILLANE_HEADLESS=1", "QUILLANE_FRAMES=30"}, dir.path("user"), log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string lines = ReadFile(log);
  ASSERT_NE(lines.find("GameFrame: state RootMenu"), std::string::npos) << lines;
  for (const char* label : {"male", "female", "quillane"})
    EXPECT_NE(lines.find(std::string("Initializing character ") + label + "."), std::string::npos) << label;

  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.line.empty()) {
      EXPECT_NE(ReadFile(data / c.file), before.at(c.file));
      EXPECT_EQ(lines.find(std::string("'") + c.file + "'"), std::string::npos) << lines;
    } else {
      EXPECT_NE(lines.find(c.line + "\n"), std::string::npos) << lines;
      EXPECT_EQ(ReadFile(data / c.file), before.at(c.file));
    }
  }
  EXPECT_EQ(ReadFile(data / "resources.xml"), tableBytes);
  EXPECT_EQ(ReadFile(outside / "victim.txt"), "the user's text");
  EXPECT_EQ(ReadFile(outside / "other.txt"), "the user's other text");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 2);
}

}  // namespace
