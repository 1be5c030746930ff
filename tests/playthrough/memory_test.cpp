// What the program holds over repeats ("check memory", quillane/app/MemoryFigures.h), in the built
// program on a scratch copy of the demo data: the same load and the same scene change, repeated,
// leave nothing behind (judged on the device's textures and buffers, the pool's and the heap's
// bytes, never on the resident size alone nor on the clock), and the check sees it when a play
// holds more than at its mark.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "config_edits.h"
#include "support/HeadlessGpu.h"
#include "support/ProgramRun.h"

namespace memorytest {
namespace {

namespace fs = std::filesystem;

bool RoundsCanRun() { return fs::exists(testprogram::ProgramPath()) && testsupport::HeadlessGpuAvailable(); }

// One round from the idle Office, saved in slot 1: through the door to the Quay, then the save
// loaded, back in the idle Office. A load and a scene change each, with the loading screen between.
const char* const kRound =
    "check session give T1_Pass\n"
    "check session trigger door\n"
    "wait scene Quay 200\n"
    "wait idle 400\n"
    "load 1\n"
    "wait scene Office 200\n"
    "wait idle 400\n";

// The play: the Office saved once it is idle, then `before` rounds, "check memory mark", `after`
// rounds and "check memory kept".
std::string Rounds(int before, int after) {
  std::string play = "wait state LoadingScreen 5\nwait scene Office 200\nwait idle 400\nsave 1\n";
  for (int i = 0; i < before; ++i) play += kRound;
  play += "check memory mark\n";
  for (int i = 0; i < after; ++i) play += kRound;
  return play + "check memory kept\n";
}

// Runs the play from QuickLaunch's Office, headless, its pixels unfilled; the exit code (-1 when
// it did not exit) and the log.
std::pair<int, std::string> Play(const std::string& play) {
  testprogram::TempDir dir("quillane_memory");
  testprogram::WriteUserConfig(dir.path("user"), {playtest::kQuickLaunch});
  std::ofstream(dir.path("rounds.play")) << play;
  const std::string log = dir.path("run.log");
  const int status = testprogram::RunProgram(
      {"QUILLANE_HEADLESS=1", "QUILLANE_INPUT=" + dir.path("rounds.play"), "QUILLANE_SKIP_PIXELS=1"},
      dir.path("user"), log);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testprogram::ReadFile(log)};
}

// After a first round has filled what the program keeps from one scene to the next, four more
// leave the program holding no more than after the first.
TEST(MemoryOverRepeats, ALoadAndASceneChangeRepeatedLeaveNothingBehind) {
  if (!RoundsCanRun()) GTEST_SKIP() << "no program or no headless graphics device";
  const auto [code, log] = Play(Rounds(1, 4));
  EXPECT_EQ(code, 0) << log;
  EXPECT_NE(log.find("Memory: check mark: "), std::string::npos) << log;
  EXPECT_NE(log.find("Memory: check kept: "), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR:"), std::string::npos) << log;
}

// Marked in the Office as the game starts, one round later the program holds what the Quay and
// the savegame panel's first use filled: the check fails the play, naming what grew.
TEST(MemoryOverRepeats, MoreHeldThanAtTheMarkFailsThePlay) {
  if (!RoundsCanRun()) GTEST_SKIP() << "no program or no headless graphics device";
  const auto [code, log] = Play(Rounds(0, 1));
  EXPECT_EQ(code, 1) << log;
  EXPECT_NE(log.find("\"check memory kept\") failed at frame "), std::string::npos) << log;
  EXPECT_NE(log.find("the program holds more than at the mark (16384 KiB allowed): the device's textures grew from "),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace memorytest
