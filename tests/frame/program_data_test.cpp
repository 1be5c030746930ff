// The program started from another folder than its data: it finds the data beside its own folder,
// as an installed copy (PREFIX/bin/quillane with PREFIX/data) and the build (build/bin/quillane
// with data/ at the repository's root) lay it out, plays the root menu with its pictures, and
// takes the files the environment names from the folder it was started in. A "resources.xml" that
// is not the game's table is passed over with a Warning; with no data in any of those folders it
// says where it looked in one line and ends with exit code 1, and so does a start in a folder that
// holds the game's table and nothing else of the game.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/DemoDataCopy.h"
#include "support/FolderSnapshot.h"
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
  // The program started headless in folder for a few frames, its lines into log, SDL's recording
  // of its sound named relative to folder, its user folder user (else folder/user); its status. Tests run as root, whom
  // mode bits do not stop: the program goes without the rights that pass them by, as a player's copy does.
  int RunProgram(const fs::path& program, const fs::path& folder, const std::string& log, fs::path user = {}) {
    if (user.empty()) user = folder / "user";
    const testsupport::st_Command command{
        .args = {program.string()},
        .folder = folder.string(),
        .env = {"QUILLANE_HEADLESS=1", "QUILLANE_FRAMES=20", "QUILLANE_USER_DIR=" + user.string(),
                "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=mix.raw"},
        .out = log,
        .err = log,
        .prepare = [] {
          prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
          prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        }};
    const pid_t pid = testsupport::Start(command);
    return pid > 0 ? testsupport::WaitAtMost(pid, 120000) : -1;
  }
  testprogram::TempDir m_dir{"quillane_datafolder"};
};

// Each layout is started in a folder of its own that holds no data, with every file the
// environment names given relative to it (the user folder, the play file and its reviewed
// picture, the screenshot): the root menu faded in must look as the play-through's picture of
// it, taken in the data folder, and nothing may fail. Before, the program read its data from the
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
// all three with what stood in each, and the program ends with exit code 1 before it starts
// anything.
TEST_F(ProgramDataFolder, WithoutDataTheProgramSaysWhereItLookedAndEndsWithOne) {
  const fs::path program = m_dir.root() / "lone" / "bin" / "quillane";
  PlaceProgram(program);
  const fs::path started = m_dir.root() / "empty";
  fs::create_directories(started);
  const std::string log = m_dir.path("run.log");
  const int status = RunProgram(program, started, log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << ReadFile(log);
  EXPECT_EQ(ReadFile(log), "ERROR: no game data (the game's resources.xml) in the working folder " + started.string() +
                               " (no resources.xml) nor beside the program in " +
                               (m_dir.root() / "lone" / "data").string() + " (no resources.xml) or " +
                               (m_dir.root() / "data").string() +
                               " (no resources.xml): start Quillane in its data folder\n");
  EXPECT_FALSE(fs::exists(started / "user")) << "the user folder was made";
}

// A resources.xml that is not the game's table makes no data folder: no readable file (a copy
// that failed half-way, a link into a folder that went), a damaged table, a byte-order mark
// alone, another program's table or one naming nothing. The program started there says so in a Warning and takes the
// data beside it, and with none there ends with exit code 1, its line naming what stood in each
// place. Before, any readable file of that name was taken: no resources, an empty root menu and
// exit code 0, and for the others no word of the table in the log.
TEST_F(ProgramDataFolder, AResourceTableThatIsNotTheGamesIsPassedOverWithAWarning) {
  const std::string shipped = ReadFile(fs::path(QUILLANE_DATA_DIR) / "resources.xml");
  struct st_Kind {
    const char* name;
    std::string problem;  // as the lines name it (the start of it where a position follows)
    std::function<void(const fs::path&)> make;
  };
  const auto write = [](std::string text) {
    return [text](const fs::path& t) { std::ofstream(t, std::ios::binary) << text; };
  };
  std::string damaged = shipped;
  damaged[damaged.find("<Texture") + 3] = '\xff';
  const st_Kind kinds[] = {
      {"folder", "resources.xml is a folder", [](const fs::path& t) { fs::create_directories(t); }},
      {"fifo", "resources.xml is a FIFO", [](const fs::path& t) { ASSERT_EQ(mkfifo(t.c_str(), 0644), 0); }},
      {"dangling", "resources.xml is a link to nothing",
       [](const fs::path& t) { fs::create_symlink(t.parent_path() / "gone.xml", t); }},
      {"loop", "resources.xml is a loop of links", [](const fs::path& t) { fs::create_symlink(t, t); }},
      {"empty", "resources.xml is empty", write("")},
      {"unreadable", "resources.xml cannot be read (Permission denied)",
       [&](const fs::path& t) {
         write(shipped)(t);
         fs::permissions(t, fs::perms::none);
       }},
      {"bom", "resources.xml is no well-formed XML: no element where one must start at line 1, column 4",
       write("\xef\xbb\xbf")},
      {"damaged", "resources.xml is no well-formed XML: bytes that are not UTF-8 at line ", write(damaged)},
      {"foreign", "resources.xml is not the game's resource table: its root is <resources>, not <Resources>",
       write("<resources><string name=\"app_name\">Notes</string></resources>\n")},
      {"foreign entries", "resources.xml is not the game's resource table: its entry 1, <string>, has no label",
       write("<Resources><string name=\"app_name\">Notes</string></Resources>\n")},
      {"no entries", "resources.xml is not the game's resource table: it names no resources", write("<Resources/>")},
  };
  const fs::path data = m_dir.root() / "installed" / "data";
  testsupport::CopyDemoData(QUILLANE_DATA_DIR, data);
  const fs::path installed = m_dir.root() / "installed" / "bin" / "quillane";
  PlaceProgram(installed);
  const fs::path lone = m_dir.root() / "lone" / "bin" / "quillane";
  PlaceProgram(lone);
  for (const st_Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const fs::path started = m_dir.root() / kind.name;
    fs::create_directories(started);
    kind.make(started / "resources.xml");
    const std::string log = (started / "found.log").string();
    int status = RunProgram(installed, started, log);
    std::string text = ReadFile(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << text;
    EXPECT_NE(text.find("Warning: the working folder " + started.string() + " is no data folder: " + kind.problem),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("; the data is read from " + data.lexically_normal().string() + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Configuration read from " + (fs::canonical(data) / "default_config.xml").string()),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("ERROR:"), std::string::npos) << text;  // the table passed over is no error
    // The environment's relative name is taken from the folder the program was started in.
    EXPECT_TRUE(fs::is_regular_file(started / "mix.raw")) << text;
    EXPECT_FALSE(fs::exists(data / "mix.raw")) << text;
    fs::remove(started / "mix.raw");
    const std::string none = (started / "none.log").string();
    status = RunProgram(lone, started, none);
    text = ReadFile(none);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << text;
    EXPECT_NE(text.find("ERROR: no game data (the game's resources.xml) in the working folder " + started.string() +
                        " (" + kind.problem),
              std::string::npos)
        << text;
  }
}

// A folder whose table is the game's but that holds nothing else of it (a modder's table copied
// alone) is taken, and the start ends there with exit code 1 and one line naming the folder and
// what it missed, not with an empty root menu and exit code 0.
TEST_F(ProgramDataFolder, AFolderWithTheTableAloneHoldsNoGameAndTheStartEndsWithOne) {
  const fs::path lone = m_dir.root() / "lone" / "bin" / "quillane";
  PlaceProgram(lone);
  const fs::path started = m_dir.root() / "table_alone";
  fs::create_directories(started);
  fs::copy_file(fs::path(QUILLANE_DATA_DIR) / "resources.xml", started / "resources.xml");
  const std::string log = (started / "run.log").string();
  const int status = RunProgram(lone, started, log);
  const std::string text = ReadFile(log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << text;
  EXPECT_NE(text.find("ERROR: no game in the data folder " + started.string() + ": no text table (loca/*.xml)\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Running application"), std::string::npos) << text;
  EXPECT_EQ(text.find("GameFrame: state"), std::string::npos) << text;
}

// A mod's resource tables that name files outside the data folder or over files of other kinds
// (an archive two folders up, at an absolute path, through a link leading out, over a modder's
// notes or the table itself; a cache over a picture or the game's other table; a folder above
// packed; a texture read from outside): each entry is refused with its line, the game starts and
// plays its root menu with the rest, and no file outside the folder or of another kind changes;
// only the game's own caches and archives are new in it. Before, the user's text two folders up
// became an archive, the table a cache, and the next start found no game.
TEST_F(ProgramDataFolder, AModsHostileEntriesAreRefusedAndTheGamePlaysTheRest) {
  const fs::path data = m_dir.root() / "mod" / "data";
  testsupport::CopyDemoData(QUILLANE_DATA_DIR, data);
  std::ofstream(m_dir.root() / "victim.txt") << "the user's text two folders up\n";
  std::ofstream(m_dir.root() / "mod" / "linked.txt") << "the user's text a link leads to\n";
  std::ofstream(data / "notes.txt") << "a modder's notes\n";
  fs::create_directory_symlink("..", data / "up");
  fs::create_symlink("../linked.txt", data / "linked.pak");
  const std::string absolute = (m_dir.root() / "victim.txt").string();
  const auto add = [&](const char* table, const std::string& entries) {
    std::string text = ReadFile(data / table);
    text.insert(text.rfind("</Resources>"), entries);
    std::ofstream(data / table, std::ios::binary) << text;
  };
  add("resources.xml", R"(
	<Archive label="Up" file="../../victim.txt"><File path="config.xml"/></Archive>
	<Archive label="Absolute" file=")" +
                           absolute + R"("><File path="config.xml"/></Archive>
	<Archive label="Linked" file="up/new.pak"><File path="config.xml"/></Archive>
	<Archive label="LinkedFile" file="linked.pak"><File path="config.xml"/></Archive>
	<Archive label="Notes" file="notes.txt"><File path="config.xml"/></Archive>
	<Archive label="Table" file="resources.xml"><File path="config.xml"/></Archive>
	<Archive label="Parent" file="parent.pak"><Dir path=".." recursive="1"/></Archive>
	<ResourceGroup file="gui/logo.tga"><Texture label="over_picture" file="gui/logo.tga"/></ResourceGroup>
	<Texture label="outside" file="../linked.txt"/>
)");
  add("game_resources.xml", R"(
	<ResourceGroup file="resources.xml"><Texture label="over_table" file="gui/logo.tga"/></ResourceGroup>
	<Archive label="Localised" file="loca/../../../victim.txt" localize="1"><File path="config.xml"/></Archive>
)");
  const std::string other = "is no archive of this program's (a file of another kind): not replaced; skipped";
  const std::string lines[] = {
      "ERROR: resources.xml: Archive 'Up': file '../../victim.txt' climbs out of the data folder; skipped",
      "ERROR: resources.xml: Archive 'Absolute': file '" + absolute + "' is an absolute path; skipped",
      "ERROR: resources.xml: Archive 'Linked': file 'up/new.pak' leads out of the data folder through a symbolic link",
      "ERROR: resources.xml: Archive 'LinkedFile': file 'linked.pak' leads out of the data folder through a symbolic "
      "link",
      "ERROR: resources.xml: Archive 'Notes': file 'notes.txt' " + other,
      "ERROR: resources.xml: Archive 'Table': file 'resources.xml' " + other,
      "ERROR: resources.xml: Archive 'Parent': Dir path '..' climbs out of the data folder; skipped",
      "ERROR: resources.xml: ResourceGroup: file 'gui/logo.tga' is no resource group cache of this program's",
      "ERROR: resources.xml: Texture 'outside': file '../linked.txt' climbs out of the data folder; skipped",
      "ERROR: game_resources.xml: ResourceGroup: file 'resources.xml' is no resource group cache of this program's",
      "ERROR: game_resources.xml: Archive 'Localised': file 'loca/English/../../../victim.txt' climbs out of the "
      "data folder; skipped",
  };
  // The user folder beside the data, its intro films off: the root menu comes within the frames.
  const fs::path user = m_dir.root() / "mod" / "user";
  testprogram::WriteUserConfig(user.string(), {{"ShowIntroMovies=\"1\"", "ShowIntroMovies=\"0\""}});
  const auto before = testsupport::FolderStamps(m_dir.root());
  const std::string log = m_dir.path("mod.log");
  const int status = RunProgram(testprogram::ProgramPath(), data, log, user);
  const std::string text = ReadFile(log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << text;
  for (const std::string& line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // Besides them, only the archive reader's word on the files it was shown.
  int errors = 0, readers = 0;
  for (size_t at = text.find("ERROR: "); at != std::string::npos; at = text.find("ERROR: ", at + 1)) {
    ++errors;
    readers += text.compare(at, 16, "ERROR: archive '") == 0;
  }
  EXPECT_EQ(errors, static_cast<int>(std::size(lines)) + readers) << text;
  EXPECT_NE(text.find("GameFrame: state RootMenu"), std::string::npos) << text;
  // New are the log, the user's files, the sound's recording and the game's own caches and
  // archives in the data folder.
  auto after = testsupport::FolderStamps(m_dir.root());
  std::erase_if(after, [&](const auto& file) {
    const std::string& name = file.first;
    return !before.count(name) && (name == "mod.log" || name == "mod/data/mix.raw" || name.rfind("mod/user/", 0) == 0 ||
                                   (name.rfind("mod/data/", 0) == 0 && testsupport::IsEngineCache(name)));
  });
  for (const auto& [name, stamp] : before) EXPECT_EQ(after.count(name) ? after[name] : "gone", stamp) << name;
  for (const auto& [name, stamp] : after) EXPECT_TRUE(before.count(name)) << name << " is new";
}

}  // namespace
}  // namespace datafoldertest
