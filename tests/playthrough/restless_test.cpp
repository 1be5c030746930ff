// The restless player ("restless <seed> <steps>") in the built program, headless, on a scratch
// copy of the demo data: a long play in each of three window sizes ends without a fault (in the
// sanitizer build too, where it is the standing check for memory faults), one of them from the
// Quay, the same seed walks the same steps, and a fault met on the way ends the run naming the
// seed and the step.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "config_edits.h"
#include "support/DemoDataCopy.h"
#include "support/HeadlessGpu.h"
#include "support/ProgramRun.h"

namespace restlesstest {
namespace {

namespace fs = std::filesystem;

// A long play's steps: in the sanitizer build, where it is the standing check for memory faults,
// about three minutes of a processor for the three sizes together; fewer in a release build run by
// hand (scripts/long-play.sh plays on for as long as it is told).
#ifdef QUILLANE_SANITIZE
constexpr int kLongPlaySteps = 400;
#else
constexpr int kLongPlaySteps = 150;
#endif

using playtest::kQuickLaunch;
using playtest::kQuickSkip;

std::pair<std::string, std::string> WindowSize(int width, int height) {
  return {"Width=\"1024\" Height=\"768\"",
          "Width=\"" + std::to_string(width) + "\" Height=\"" + std::to_string(height) + "\""};
}

bool RestlessCanRun() { return fs::exists(testprogram::ProgramPath()) && testsupport::HeadlessGpuAvailable(); }

// A restless player seldom wins the Office's games in the order that opens its door, so a long
// play in the later rooms starts where the skipping road (with kQuickLaunch and kQuickSkip) has
// walked into the Quay: its steps up to that scene, then a wait until the Quay is idle. The road's
// pace comes along, so the player plays on a busy machine's frames, the sound ahead of the game.
// scripts/long-play.sh takes the same steps for its "quay" start.
std::string RoadToTheQuay() {
  std::ifstream road(QUILLANE_TEST_DIR "/games_skipped.play");
  std::string steps, line;
  while (std::getline(road, line)) {
    if (line.empty() || line[0] == '#') continue;
    steps += line + "\n";
    if (line.rfind("wait scene Quay", 0) == 0) return steps + "wait idle 400\n";
  }
  return {};
}

// Plays "restless seed steps" in the program, after the steps of `before`; its exit code (-1
// when it did not exit) and log.
std::pair<int, std::string> PlayRestless(const testprogram::TempDir& dir, uint32_t seed, int steps,
                                         const std::vector<std::pair<std::string, std::string>>& config,
                                         const std::string& before = {}) {
  testprogram::WriteUserConfig(dir.path("user"), config);
  std::ofstream(dir.path("restless.play")) << before << "restless " << seed << " " << steps << "\n";
  const std::string log = dir.path("run.log");
  // The player acts on what the game offers, not on pixels: they are left unfilled.
  const int status = testprogram::RunProgram(
      {"QUILLANE_HEADLESS=1", "QUILLANE_INPUT=" + dir.path("restless.play"), "QUILLANE_SKIP_PIXELS=1"},
      dir.path("user"), log);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testprogram::ReadFile(log)};
}

// The run's closing line: "restless seed S: N steps walked in F frames (...), trace T".
std::string ClosingLine(const std::string& log) {
  std::smatch match;
  static const std::regex line("restless seed [0-9]+: [0-9]+ steps walked in [^\n]*");
  return std::regex_search(log, match, line) ? match.str() : std::string();
}

struct st_Window {
  int width, height;
  uint32_t seed;
  bool fromTheQuay = false;
};

// The test's name shows the window, not the record's bytes.
std::ostream& operator<<(std::ostream& out, const st_Window& window) {
  return out << window.width << "x" << window.height << ", seed " << window.seed
             << (window.fromTheQuay ? ", from the Quay" : "");
}

class RestlessPlayer : public ::testing::TestWithParam<st_Window> {};

// A restless player plays the demo from its start (or from the Quay) for kLongPlaySteps steps:
// every step is walked, the program ends with exit code 0, and no line of the log is an error.
TEST_P(RestlessPlayer, PlaysOnWithoutAFault) {
  if (!RestlessCanRun()) GTEST_SKIP() << "no program or no headless graphics device";
  const st_Window& window = GetParam();
  testprogram::TempDir dir("quillane_restless");
  std::vector<std::pair<std::string, std::string>> config{kQuickSkip, WindowSize(window.width, window.height)};
  std::string before;
  if (window.fromTheQuay) {
    config.push_back(kQuickLaunch);
    before = RoadToTheQuay();
    ASSERT_FALSE(before.empty()) << "games_skipped.play no longer walks into the Quay";
  }
  const auto [code, log] = PlayRestless(dir, window.seed, kLongPlaySteps, config, before);
  EXPECT_EQ(code, 0) << log;
  if (window.fromTheQuay) {
    std::smatch places;
    ASSERT_TRUE(std::regex_search(log, places, std::regex("steps by place: [^\n]*"))) << log;
    EXPECT_NE(places.str().find("Quay"), std::string::npos) << places.str();
  }
  EXPECT_EQ(log.find("ERROR:"), std::string::npos) << log;
  EXPECT_EQ(log.find("default-pool objects live"), std::string::npos) << log;
  const std::string closing = ClosingLine(log);
  EXPECT_EQ(
      closing.rfind(
          "restless seed " + std::to_string(window.seed) + ": " + std::to_string(kLongPlaySteps) + " steps walked", 0),
      0u)
      << log;
  EXPECT_NE(log.find("Display " + std::to_string(window.width) + "x" + std::to_string(window.height)),
            std::string::npos)
      << log;
}

INSTANTIATE_TEST_SUITE_P(Windows, RestlessPlayer,
                         ::testing::Values(st_Window{1024, 768, 1}, st_Window{800, 600, 2, true},
                                           st_Window{1280, 1024, 3}),
                         [](const ::testing::TestParamInfo<st_Window>& param) {
                           return std::to_string(param.param.width) + "x" + std::to_string(param.param.height) +
                                  (param.param.fromTheQuay ? "FromTheQuay" : "");
                         });

// Two runs of one seed walk the same steps (the trace of their lines is equal); another seed
// walks others.
TEST(RestlessPlayerRuns, TheSameSeedWalksTheSameSteps) {
  if (!RestlessCanRun()) GTEST_SKIP() << "no program or no headless graphics device";
  std::vector<std::string> closings;
  for (const uint32_t seed : {11u, 11u, 12u}) {
    testprogram::TempDir dir("quillane_restless_same");
    const auto [code, log] = PlayRestless(dir, seed, 100, {kQuickSkip});
    EXPECT_EQ(code, 0) << log;
    closings.push_back(ClosingLine(log));
    ASSERT_FALSE(closings.back().empty()) << log;
  }
  EXPECT_EQ(closings[0], closings[1]);
  EXPECT_NE(closings[0].substr(closings[0].find("trace")), closings[2].substr(closings[2].find("trace")));
}

// A fault met on the way (here the error line of an Office script that does not compile, read
// when the game starts there) ends the run with exit code 1, naming the seed, the step, its frame
// and the window, what the step did and the line.
TEST(RestlessPlayerRuns, AFaultEndsTheRunNamingTheSeedAndTheStep) {
  if (!RestlessCanRun()) GTEST_SKIP() << "no program or no headless graphics device";
  testprogram::TempDir dir("quillane_restless_fault");
  testsupport::CopyDemoData(QUILLANE_DATA_DIR, dir.root() / "data");
  std::ofstream(dir.root() / "data/Scripts/Scenes/Office.lua", std::ios::app) << "\nfunction Broken(\n";
  const auto [code, log] = PlayRestless(dir, 7, 40, {kQuickSkip, kQuickLaunch});
  EXPECT_EQ(code, 1) << log;
  static const std::regex failure(
      "ERROR: play step 1 \\(line 1: \"restless 7 40\"\\) failed at frame [0-9]+: restless seed 7, step [0-9]+ of 40 "
      "at "
      "frame [0-9]+ in a 1024x768 window: \\([^)]*\\) [^\n]*: the log says \"ERROR: script Scripts/Scenes/Office.lua "
      "does not compile");
  EXPECT_TRUE(std::regex_search(log, failure)) << log;
  EXPECT_TRUE(ClosingLine(log).empty()) << "the run did not walk on";
}

}  // namespace
}  // namespace restlesstest
