// Compiled data files: built once when missing, read back record by record, and refused with an
// error naming the file when they do not fit.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "minigame_fixture.h"
#include "base/File.h"
#include "graphics/image/TextureStrip.h"
#include "quillane/minigames/MinigameManager.h"
#include "support/ScratchFolder.h"

namespace minigametest {
namespace {

namespace fs = std::filesystem;
using testsupport::st_EventCounts;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// CompileMissing builds the probe's file through a throw-away instance and never again; a new
// instance reads the picture and the two-frame strip back as they were built.
TEST_F(MinigameTest, AMissingDataFileIsCompiledOnceAndReadBack) {
  const size_t logged = Log().size();  // the fixture's own start leaves lines of its own
  m_games->CompileMissing();
  ASSERT_TRUE(fs::exists(m_dir / "probe.dat"));
  EXPECT_EQ(ProbeCounts().compiles, 1);
  EXPECT_EQ(ProbeCounts().deleted, 1) << "the compiling instance is not kept";
  EXPECT_EQ(Probe(), nullptr);
  m_games->CompileMissing();
  EXPECT_EQ(ProbeCounts().compiles, 1) << "an existing file is never rebuilt";

  cl_ProbeGame built;
  ASSERT_TRUE(built.Compile("again.dat")) << Log();
  cl_ProbeGame read;
  ASSERT_TRUE(read.ReadDataFile("probe.dat")) << Log();
  EXPECT_EQ(read.GetPicture().GetWidth(), built.GetPicture().GetWidth());
  EXPECT_GT(read.GetPicture().GetTileCount(), 0);
  const gfx::cl_TextureStrip* strip = read.GetPanicStrip();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->GetFrameCount(), 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(strip->GetBounds()[i], built.GetPanicStrip()->GetBounds()[i]);
  EXPECT_EQ(ReadBytes(m_dir / "probe.dat"), ReadBytes(m_dir / "again.dat")) << "the same sources give the same file";
  EXPECT_EQ(Log().find("ERROR:", logged), std::string::npos) << Log().substr(logged);
}

// Truncated anywhere, with bytes after its end or another game's records: the read fails with
// one error naming the file and the game keeps no half strip. Started through the manager, such a
// file (the program's own) is built anew from the game's sources and the game starts; a file of
// another kind at its name is no data file to build over: it keeps its bytes and the game does not
// start.
TEST_F(MinigameTest, ADamagedDataFileFailsWithAnErrorNamingIt) {
  m_games->CompileMissing();
  const std::string good = ReadBytes(m_dir / "probe.dat");
  ASSERT_GT(good.size(), 64u);
  cl_ProbeGame stripOnly;
  stripOnly.CompilePanicStrip(kProbeStrip);
  {
    base::File out(base::ToolPath("strip_only.dat"), base::File::STATUS_WRITE);
    ASSERT_TRUE(stripOnly.WritePanicStrip(out));
    ASSERT_TRUE(out.close());
  }
  const std::vector<std::string> bad = {
      std::string(),
      good.substr(0, 3),
      good.substr(0, good.size() / 2),
      good.substr(0, good.size() - 1),
      good + '\0',
      ReadBytes(m_dir / "strip_only.dat"),
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    std::ofstream(m_dir / "probe_bad.dat", std::ios::binary | std::ios::trunc) << bad[i];
    const size_t logged = Log().size();
    cl_ProbeGame game;
    EXPECT_FALSE(game.ReadDataFile("probe_bad.dat"));
    if (i != 4) {
      EXPECT_EQ(game.GetPanicStrip(), nullptr) << "no half strip";
    }
    const std::string lines = Log().substr(logged);
    EXPECT_NE(lines.find("ERROR:"), std::string::npos) << lines;
    EXPECT_NE(lines.find("probe_bad.dat"), std::string::npos) << lines;
  }
  m_games->Register("ProbeDamaged", "probe_bad.dat", &cl_ProbeGame::Make);
  m_games->Register("ProbeNotes", "notes.dat", &cl_ProbeGame::Make);
  std::ofstream(m_dir / "notes.dat", std::ios::binary) << "my notes on the game";
  auto* notes = new testsupport::cl_CountingEvent(m_counts[1]);
  if (!m_games->Start("ProbeNotes", notes, false)) delete notes;
  EXPECT_FALSE(m_games->IsRunning());
  EXPECT_EQ(ReadBytes(m_dir / "notes.dat"), "my notes on the game");
  EXPECT_NE(Log().find("ERROR: mini-game data: file 'notes.dat' is no mini-game data file of this program's"),
            std::string::npos)
      << Log();
  auto* event = new testsupport::cl_CountingEvent(m_counts[1]);
  if (!m_games->Start("ProbeDamaged", event, false)) delete event;
  EXPECT_TRUE(m_games->IsRunning());
  EXPECT_NE(Log().find("Warning: mini-game data file 'probe_bad.dat' does not read; it is built anew"), std::string::npos);
  EXPECT_EQ(ReadBytes(m_dir / "probe_bad.dat"), good);
}

// A game whose compile fails is logged by name; the games after it are still compiled.
TEST_F(MinigameTest, AFailedCompileIsLoggedAndTheOthersAreStillBuilt) {
  ProbeCounts().failCompile = true;
  m_games->Register("ProbeTwo", "probe_two.dat", &cl_ProbeGame::Make);
  m_games->CompileMissing();
  EXPECT_NE(Log().find("Error at cl_MinigameManager::Compile: Probe\n"), std::string::npos);
  EXPECT_NE(Log().find("Error at cl_MinigameManager::Compile: ProbeTwo"), std::string::npos);
  EXPECT_EQ(ProbeCounts().compiles, 2);
  EXPECT_EQ(ProbeCounts().deleted, 2);
}

// A data file is built inside the data folder only: one whose folder is a link leading out of it
// is refused with its line and nothing is written there; the other games are still built.
TEST_F(MinigameTest, ADataFileIsNotCompiledThroughALinkLeadingOutOfTheDataFolder) {
  const testsupport::cl_ScratchFolder outside("quillane_minigame_outside");
  fs::create_directory_symlink(outside.path(), m_dir / "linked");
  m_games->Register("ProbeOut", "linked/probe.dat", &cl_ProbeGame::Make);
  const size_t logged = Log().size();
  m_games->CompileMissing();
  EXPECT_NE(Log().find("ERROR: mini-game data: file 'linked/probe.dat' leads out of the data folder through a "
                       "symbolic link (to '" + (outside.path() / "probe.dat").string() + "'); the game is not compiled\n",
                       logged),
            std::string::npos)
      << Log().substr(logged);
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_TRUE(fs::exists(m_dir / "probe.dat"));
}

}  // namespace
}  // namespace minigametest
