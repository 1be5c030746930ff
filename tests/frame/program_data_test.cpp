// The program started from another folder than its data: it finds the data beside its own folder,
// as an installed copy (PREFIX/bin/quillane with PREFIX/data) and the build (build/bin/quillane
// with data/ at the repository's root) lay it out, plays the root menu with its pictures, and
// takes the files the environment names from the folder it was started in. With no data in any of
// those folders it says where it looked in one line and ends with exit code 1.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/DemoDataCopy.h"
#include "support/ProgramRun.h"

namespace datafoldertest {
namespace {

namespace fs = std::filesystem;
using testprogram::ReadFile;

// The built program at `to`: a hard link where the file system allows one (the program finds its
// folder through it, as through a copy), else a copy.
void PlaceProgram(const fs::path& to) {
  fs::create_directories(to.parent_path());
  std::error_code ec;
  fs::create_hard_link(testprogram::ProgramPath(), to, ec);
  if (ec) fs::copy_file(testprogram::ProgramPath(), to);
}

class ProgramDataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(testprogram::ProgramPath())) GTEST_SKIP() << "program not built";
  }
  testprogram::TempDir m_dir{"quillane_datafolder"};
};

// Each layout is started in a folder of its own that holds no data, with every file the
// environment names given relative to it (the user folder, the play file and its reviewed
// picture, the screenshot): the root menu faded in must look as the play-through's picture of it,
// taken in the data folder, and nothing may fail. Before, the program read its data from the
// working folder only and showed an empty root menu, with an ERROR for each file and exit code 0.
TEST_F(ProgramDataFolder, TheProgramFromAnotherFolderFindsItsDataBesideItAndPlaysTheRootMenu) {
  const fs::path data = m_dir.root() / "installed" / "data";
  testsupport::CopyDemoData(QUILLANE_DATA_DIR, data);
  fs::create_directories(m_dir.root() / "tree");
  fs::create_directory_symlink(data, m_dir.root() / "tree" / "data");
  struct st_Layout {
    const char* name;
    const char* program;  // under the scratch folder
    const char* data;     // the data folder it finds there
  };
  for (const st_Layout& layout : {st_Layout{"installed", "installed/bin/quillane", "installed/data"},
                                  st_Layout{"build", "tree/build/bin/quillane", "tree/data"}}) {
    SCOPED_TRACE(layout.name);
    const fs::path program = m_dir.root() / layout.program;
    PlaceProgram(program);
    const fs::path started = m_dir.root() / (std::string("started_") + layout.name);
    testprogram::WriteUserConfig((started / "user").string(), {{"ShowIntroMovies=\"1\"", "ShowIntroMovies=\"0\""}});
    fs::create_directories(started / "golden");
    fs::copy_file(fs::path(QUILLANE_TEST_DIR).parent_path() / "playthrough" / "golden" / "rootmenu.png",
                  started / "golden" / "rootmenu.png");
    // The root menu as the main road takes its picture: its fade over, its pictures in place.
    std::ofstream(started / "rootmenu.play") << "wait state RootMenu 100\nwait frames 11\ncheck rootmenu fade 0\n"
                                                "shot rootmenu\n";
    const std::string log = (started / "run.log").string();
    const testsupport::st_Command command{
        .args = {program.string()},
        .folder = started.string(),
        .env = {"QUILLANE_HEADLESS=1", "QUILLANE_USER_DIR=user", "QUILLANE_INPUT=rootmenu.play",
                "QUILLANE_SCREENSHOT=last.png"},
        .out = log,
        .err = log};
    const pid_t pid = testsupport::Start(command);
    ASSERT_GT(pid, 0);
    const int status = testsupport::WaitAtMost(pid, 120000);
    const std::string text = ReadFile(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << text;
    EXPECT_EQ(text.find("ERROR:"), std::string::npos) << text;
    EXPECT_NE(text.find("GameFrame: state RootMenu"), std::string::npos) << text;
    // The folder entered, as the system names it (the build's tree links to the data here).
    const fs::path entered = fs::canonical(m_dir.root() / layout.data);
    EXPECT_NE(text.find("Configuration read from " + (entered / "default_config.xml").string()), std::string::npos)
        << text;
    EXPECT_TRUE(fs::is_regular_file(started / "last.png")) << text;
    EXPECT_TRUE(fs::is_directory(started / "user" / "Savegames")) << text;
  }
}

// Neither the working folder nor the folders beside the program hold the data: one line names
// all three, and the program ends with exit code 1 before it starts anything.
TEST_F(ProgramDataFolder, WithoutDataTheProgramSaysWhereItLookedAndEndsWithOne) {
  const fs::path program = m_dir.root() / "lone" / "bin" / "quillane";
  PlaceProgram(program);
  const fs::path started = m_dir.root() / "empty";
  fs::create_directories(started);
  const std::string log = m_dir.path("run.log");
  const testsupport::st_Command command{.args = {program.string()},
                                        .folder = started.string(),
                                        // A program that started all the same ends after a few frames.
                                        .env = {"QUILLANE_HEADLESS=1", "QUILLANE_FRAMES=20",
                                                "QUILLANE_USER_DIR=" + m_dir.path("user")},
                                        .out = log,
                                        .err = log};
  const pid_t pid = testsupport::Start(command);
  ASSERT_GT(pid, 0);
  const int status = testsupport::WaitAtMost(pid, 120000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << ReadFile(log);
  EXPECT_EQ(ReadFile(log), "ERROR: no game data (resources.xml) in the working folder " + started.string() +
                               " nor beside the program in " + (m_dir.root() / "lone" / "data").string() + " or " +
                               (m_dir.root() / "data").string() + ": start Quillane in its data folder\n");
  EXPECT_FALSE(fs::exists(m_dir.root() / "user")) << "the user folder was made";
}

}  // namespace
}  // namespace datafoldertest
