// The .play reader: every step kind, and bad lines named with file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "quillane/app/MemoryFigures.h"
#include "quillane/app/PlayScript.h"
#include "quillane/app/SplashScreen.h"
#include "quillane/app/StepClock.h"

namespace {

// Every error this wrapper returns starts with "road.play:<line>:", since that name is handed to
// ReadPlayScript; steps is filled in place, and a failed read keeps the steps before the bad line.
bool Read(const std::string& text, std::vector<st_PlayStep>& steps, std::string* error) {
  return ReadPlayScript(text.data(), text.size(), "road.play", steps, error);
}

TEST(PlayScript, EveryStepKindIsRead) {
  std::vector<st_PlayStep> steps;
  std::string error;
  // The text also holds a comment line, a blank line, a CRLF ending and a trailing "# ..."
  // comment: none of them yields a step, but each still counts toward the line numbers.
  ASSERT_TRUE(
      Read("# the road\n\nwait state RootMenu 40\r\nwait state LoadingScreen\nwait frames 10  # one second\n"
           "key Escape\nkey q\nclick button Load Game\nclose\nshot intro_1 Odo Quillane\ncheck loadingbar 0.5 full\n"
           "wait scene Office 80\nwait idle\nwait idle 20\nexpect Missions/Minigames/Bookshelf/Win 1\n",
           steps, &error))
      << error;
  // Fifteen lines in, thirteen steps out: only the leading comment and the blank line give no
  // step.
  ASSERT_EQ(steps.size(), 13u);
  EXPECT_EQ(steps[0].kind, st_PlayStep::WAIT_STATE);
  EXPECT_EQ(steps[0].name, "RootMenu");
  EXPECT_EQ(steps[0].number, 40);
  EXPECT_EQ(steps[0].line, 3);
  // A wait with no budget of its own gets kDefaultWaitBudget.
  EXPECT_EQ(steps[1].number, kDefaultWaitBudget);
  EXPECT_EQ(steps[2].kind, st_PlayStep::WAIT_FRAMES);
  EXPECT_EQ(steps[2].number, 10);
  EXPECT_EQ(steps[3].kind, st_PlayStep::KEY);
  // Key names are turned into numeric codes in number: Escape becomes 0x01 and q becomes 0x10.
  EXPECT_EQ(steps[3].number, 0x01);
  EXPECT_EQ(steps[4].number, 0x10);
  EXPECT_EQ(steps[5].kind, st_PlayStep::CLICK_BUTTON);
  EXPECT_EQ(steps[5].name, "Load Game");
  EXPECT_EQ(steps[6].kind, st_PlayStep::CLOSE);
  EXPECT_EQ(steps[7].kind, st_PlayStep::SHOT);
  EXPECT_EQ(steps[7].name, "intro_1");
  EXPECT_EQ(steps[7].argument, "Odo Quillane");  // the characters whose faces it shows
  EXPECT_EQ(steps[8].kind, st_PlayStep::CHECK);
  // The argument is everything after the check's name, inner space included.
  EXPECT_EQ(steps[8].argument, "0.5 full");
  // text keeps the step's line as written, for messages that quote it.
  EXPECT_EQ(steps[8].text, "check loadingbar 0.5 full");
  EXPECT_EQ(steps[9].kind, st_PlayStep::WAIT_SCENE);
  EXPECT_EQ(steps[9].name, "Office");
  EXPECT_EQ(steps[9].number, 80);
  EXPECT_EQ(steps[10].kind, st_PlayStep::WAIT_IDLE);
  EXPECT_EQ(steps[10].number, kDefaultWaitBudget);
  EXPECT_EQ(steps[11].number, 20);
  EXPECT_EQ(steps[12].kind, st_PlayStep::EXPECT);
  EXPECT_EQ(steps[12].name, "Missions/Minigames/Bookshelf/Win");
  EXPECT_EQ(steps[12].argument, "1");
}

// The mini-game steps: a wait for a running game by its registered name, and the skip button;
// and a wait for a host's check, with its argument.
TEST(PlayScript, MinigameAndCheckWaitsAreRead) {
  std::vector<st_PlayStep> steps;
  std::string error;
  ASSERT_TRUE(Read("wait minigame Bookshelf\nclick skip\nwait minigame Dance 40\nwait check answered the lamp\n", steps,
                   &error))
      << error;
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[3].kind, st_PlayStep::WAIT_CHECK);
  EXPECT_EQ(steps[3].name, "answered");
  EXPECT_EQ(steps[3].argument, "the lamp");
  EXPECT_EQ(steps[3].number, kDefaultWaitBudget);
  EXPECT_EQ(steps[0].kind, st_PlayStep::WAIT_MINIGAME);
  EXPECT_EQ(steps[0].name, "Bookshelf");
  EXPECT_EQ(steps[0].number, kDefaultWaitBudget);
  EXPECT_EQ(steps[1].kind, st_PlayStep::CLICK_SKIP);
  // A skip click carries a frame budget too, the default one.
  EXPECT_EQ(steps[1].number, kDefaultWaitBudget);
  EXPECT_EQ(steps[2].number, 40);
}

// The mini-game steps name a target or condition of one or more words; a wait may end with its
// frame budget, which a target's last number never is.
TEST(PlayScript, GameStepsNameTargetsAndConditions) {
  std::vector<st_PlayStep> steps;
  std::string error;
  ASSERT_TRUE(Read("click game tutorial\nclick game cell 2  1\nmove game edge left\nwait game idle\n"
                   "wait game view mixer 120\nclick game station Exit\n",
                   steps, &error))
      << error;
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[0].kind, st_PlayStep::CLICK_GAME);
  EXPECT_EQ(steps[0].name, "tutorial");
  // Words of a target are joined by one space, so the double space collapses; the trailing 1 stays
  // part of the target and the budget stays the default.
  EXPECT_EQ(steps[1].name, "cell 2 1");
  EXPECT_EQ(steps[1].number, kDefaultWaitBudget);
  EXPECT_EQ(steps[2].kind, st_PlayStep::MOVE_GAME);
  EXPECT_EQ(steps[2].name, "edge left");
  EXPECT_EQ(steps[3].kind, st_PlayStep::WAIT_GAME);
  EXPECT_EQ(steps[3].name, "idle");
  EXPECT_EQ(steps[3].number, kDefaultWaitBudget);
  EXPECT_EQ(steps[4].name, "view mixer");
  // For "wait game" a trailing number is taken as the budget, so 120 leaves "view mixer" as the
  // condition.
  EXPECT_EQ(steps[4].number, 120);
  EXPECT_EQ(steps[5].name, "station Exit");
}

// A click on the scene names its object, or a floor point within 100000 units.
TEST(PlayScript, ClicksOnTheSceneAreRead) {
  std::vector<st_PlayStep> steps;
  std::string error;
  ASSERT_TRUE(Read("click hotspot shelf\nclick character Odo\nclick floor -390.5 240\n", steps, &error)) << error;
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].kind, st_PlayStep::CLICK_HOTSPOT);
  EXPECT_EQ(steps[0].name, "shelf");
  EXPECT_EQ(steps[1].kind, st_PlayStep::CLICK_CHARACTER);
  EXPECT_EQ(steps[1].name, "Odo");
  EXPECT_EQ(steps[2].kind, st_PlayStep::CLICK_FLOOR);
  // floor[0] is x and floor[1] is z; negative and fractional coordinates are taken.
  EXPECT_EQ(steps[2].floor[0], -390.5f);
  EXPECT_EQ(steps[2].floor[1], 240.0f);
}

// One message serves every malformed click, whatever form it tried; it names each accepted form
// and its ranges.
constexpr const char* kClickError =
    "road.play:1: expected \"click button <label>\", \"click hotspot <label> [late <ms>]\", \"click character "
    "<name> [<fx> <fy>] [late <ms>]\" (fractions of its box from 0 to 1), \"click skip\", \"click game <target>\" or "
    "\"click floor <x> <z> [late <ms>]\" (coordinates within 100000)";
constexpr const char* kLateError =
    "road.play:1: expected \"click hotspot|character ... late <ms>\" or \"click floor <x> <z> late <ms>\" with 0 to "
    "5000 ms";
// Without a file and line prefix, so the cases can prepend the line they expect.
constexpr const char* kWaitError =
    "expected \"wait state|scene|minigame <name> [frames]\", \"wait game <condition> [frames]\", \"wait check "
    "<name> [argument]\", \"wait idle [frames]\" or \"wait frames <n>\"";

constexpr const char* kRestlessError =
    "road.play:1: expected \"restless <seed> <steps>\" with a seed from 0 to 4294967295 and 1 to 100000000 steps";

constexpr const char* kPaceError =
    "road.play:1: expected \"pace <ms> [<max ms> <seed>] [sound <percent>]\" with 10 <= ms <= max ms <= 10000, a "
    "seed from 0 to 4294967295 and a percent from 0 to 10000";

// The pace of the frames: one length or a range with its seed, and the sound's share of each.
TEST(PlayScript, ThePaceStepTakesFrameLengthsAndTheSoundsShare) {
  std::vector<st_PlayStep> steps;
  std::string error;
  ASSERT_TRUE(Read("pace 2000\npace 500 2200 7 sound 50\npace 10 10000 4294967295\n", steps, &error)) << error;
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].kind, st_PlayStep::PACE);
  // point holds the shortest length, the longest length and the sound percent: a single 2000 gives
  // 2000, 2000, and the sound defaults to 100.
  EXPECT_EQ(std::vector<int>(steps[0].point, steps[0].point + 3), (std::vector<int>{2000, 2000, 100}));
  // The range 500 to 2200 is kept as written, with the sound at 50.
  EXPECT_EQ(std::vector<int>(steps[1].point, steps[1].point + 3), (std::vector<int>{500, 2200, 50}));
  EXPECT_EQ(steps[1].seed, 7u);
  // The largest 32-bit seed is accepted.
  EXPECT_EQ(steps[2].seed, 4294967295u);
}

// The restless player's step: its seed (any 32-bit number) and its count of steps.
TEST(PlayScript, TheRestlessStepTakesASeedAndItsSteps) {
  std::vector<st_PlayStep> steps;
  std::string error;
  // Both ends of each range: seeds 4294967295 and 0, counts 100000000 and 1.
  ASSERT_TRUE(Read("restless 4294967295 100000000\nrestless 0 1\n", steps, &error)) << error;
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].kind, st_PlayStep::RESTLESS);
  EXPECT_EQ(steps[0].seed, 4294967295u);
  EXPECT_EQ(steps[0].number, 100000000);
  EXPECT_EQ(steps[1].seed, 0u);
  EXPECT_EQ(steps[1].number, 1);
}

TEST(PlayScript, BadLinesNameTheFileAndTheLine) {
  struct st_Case {
    const char* text;
    std::string error;
  };
  const st_Case cases[] = {
      {"jump\n", "road.play:1: unknown step \"jump\""},
      {"\nwait state\n", std::string("road.play:2: ") + kWaitError},
      {"wait idle now please\n", std::string("road.play:1: ") + kWaitError},
      {"wait minigame\n", std::string("road.play:1: ") + kWaitError},
      {"wait check\n", std::string("road.play:1: ") + kWaitError},
      {"wait minigame Dance 0\n", "road.play:1: the frame budget must be a number from 1 to 100000"},
      {"click skip now\n", kClickError},
      {"wait scene Quay 0\n", "road.play:1: the frame budget must be a number from 1 to 100000"},
      {"wait idle x\n", "road.play:1: the frame budget must be a number from 1 to 100000"},
      {"expect Missions/Skill\n", "road.play:1: expected \"expect <game-state path> <value>\""},
      {"wait state A 0\n", "road.play:1: the frame budget must be a number from 1 to 100000"},
      {"wait state A 100001\n", "road.play:1: the frame budget must be a number from 1 to 100000"},
      {"wait frames -3\n", "road.play:1: the frame count must be a number from 0 to 100000"},
      {"wait frames 99999999999999999999\n", "road.play:1: the frame count must be a number from 0 to 100000"},
      {"key Hyper\n", "road.play:1: expected \"key <name>\" with a known key name"},
      {"click Ok\n", kClickError},
      {"click hotspot\n", kClickError},
      {"click character Odo Mina\n", kClickError},
      {"click floor 1 nan\n", kClickError},
      {"click floor 1e9 0\n", kClickError},
      {"click floor 5 6 7\n", kClickError},
      {"click character Odo 1.5 0.5\n", kClickError},
      {"click character Odo 0.5\n", kClickError},
      {"click hotspot door late 5001\n", kLateError},
      {"click hotspot door late soon\n", kLateError},
      {"click skip late 100\n", kLateError},
      {"close now\n", "road.play:1: \"close\" takes nothing"},
      {"shot ../../etc/x\n",
       "road.play:1: expected \"shot <name> [<character>...]\" with letters, digits, '_' or '-' in the name"},
      {"check\n", "road.play:1: expected \"check <name> [argument]\""},
      {"key Escape\x01\n", "road.play:1: control character in the line"},
      {"click game\n", "road.play:1: expected \"click game <target>\""},
      {"move game\n", "road.play:1: expected \"move game <target>\""},
      {"wait game\n", "road.play:1: expected \"wait game <condition> [frames]\""},
      {"wait game idle 0\n", "road.play:1: the frame budget must be a number from 1 to 100000"},
      {"move knob 1\n", "road.play:1: unknown step \"move\""},
      {"restless\n", kRestlessError},
      {"restless 7\n", kRestlessError},
      {"restless 7 0\n", kRestlessError},
      {"restless 7 100000001\n", kRestlessError},
      {"restless -1 10\n", kRestlessError},
      {"restless 4294967296 10\n", kRestlessError},
      {"restless 7 10 20\n", kRestlessError},
      {"restless 7 1e3\n", kRestlessError},
      {"pace\n", kPaceError},
      {"pace 9\n", kPaceError},
      {"pace 100 10001 1\n", kPaceError},
      {"pace 200 100 1\n", kPaceError},
      {"pace 100 200\n", kPaceError},
      {"pace 100 sound 10001\n", kPaceError},
      {"pace 100 200 -1\n", kPaceError},
      {"pace 100 sound\n", kPaceError},
  };
  // A fresh vector and error for each case, so one case's leftovers cannot hide another's result.
  for (const st_Case& c : cases) {
    std::vector<st_PlayStep> steps;
    std::string error;
    EXPECT_FALSE(Read(c.text, steps, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
  std::vector<st_PlayStep> steps;
  std::string error;
  EXPECT_FALSE(Read("close\n" + std::string(5000, 'x') + "\n", steps, &error));
  EXPECT_EQ(error, "road.play:2: line longer than 4096 characters");
  EXPECT_EQ(steps.size(), 1u) << "the steps before the bad line stay";
  // LoadPlayScript reads the file itself; a missing path gives "<path>: cannot be read".
  EXPECT_FALSE(LoadPlayScript(base::ToolPath("/nonexistent/road.play"), steps, &error));
  EXPECT_EQ(error, "/nonexistent/road.play: cannot be read");
  // Neither a folder nor a FIFO is a file of steps (the FIFO would block the start).
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("play_kinds_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "folder.play");
  // The FIFO must exist for the check to mean anything, hence the assert.
  ASSERT_EQ(mkfifo((folder / "fifo.play").c_str(), 0600), 0);
  for (const char* name : {"folder.play", "fifo.play"}) {
    const std::string path = (folder / name).string();
    EXPECT_FALSE(LoadPlayScript(base::ToolPath(path), steps, &error));
    // A folder and a FIFO get the same message as a missing file.
    EXPECT_EQ(error, path + ": cannot be read");
  }
  std::filesystem::remove_all(folder);
}

// The memory check's argument, as a .play file gives it: a slack that is no number, negative or
// too large to count in bytes is refused, never wrapped round.
TEST(MemoryCheck, ASlackThatIsNoSmallNumberIsRefused) {
  // The check is fed the argument text of a .play line, whole.
  cl_MemoryCheck check;
  std::string why;
  // "kept" fails until a "mark" has been taken.
  EXPECT_FALSE(check.Check("kept", &why)) << "kept before a mark";
  EXPECT_TRUE(check.Check("mark", &why)) << why;
  // The refused texts: no number, a negative number, numbers too large to count in bytes (even
  // ones that fit in 64 bits), an empty slack, no space after the word, "mark" with an argument,
  // and an unknown word.
  for (const char* bad : {"kept abc", "kept -1", "kept 99999999999999999999", "kept 9223372036854775807", "kept 22517998136852480", "kept ",
                          "keptx", "mark 3", "spare"}) {
    why.clear();
    EXPECT_FALSE(check.Check(bad, &why)) << bad;
    // Each refusal must also give its reason.
    EXPECT_FALSE(why.empty()) << bad;
  }
  // A slack of 1048576 bytes after the mark is accepted.
  EXPECT_TRUE(check.Check("kept 1048576", &why)) << why;
}

// ".bmp" is added only when the path has no dot anywhere, even in a folder name: "/app.v2/..."
// comes back unchanged, as does a path already ending in ".bmp".
TEST(SplashPath, BmpIsAppendedOnlyWithoutAnyDot) {
  EXPECT_EQ(cl_SplashScreen::BitmapPathFor("/app/loca/English/splash_screen"), "/app/loca/English/splash_screen.bmp");
  EXPECT_EQ(cl_SplashScreen::BitmapPathFor("/app.v2/loca/English/splash"), "/app.v2/loca/English/splash");
  EXPECT_EQ(cl_SplashScreen::BitmapPathFor("/app/splash.bmp"), "/app/splash.bmp");
}

}  // namespace

// A paced clock: every frame's length within the range, the ticks moving on by exactly the
// lengths, the same lengths for the same seed, and the sound mixed for its share of each.
TEST(StepClock, PacedFramesFollowTheirRangeAndTheSoundItsShare) {
  // Runs 50 frames at a pace of 500 to 2200 ms with a 50 percent sound share, and records each
  // frame's length as the change in Ticks.
  const auto lengths = [](uint32_t seed) {
    cl_StepClock clock;
    clock.SetPace(500, 2200, seed, 50);
    std::vector<uint32_t> out;
    unsigned long start = clock.Ticks();
    for (int i = 0; i < 50; ++i) {
      clock.NextFrame();
      const unsigned long now = clock.Ticks();
      // The tick difference is cut to 32 bits; each length is at most 2200 ms.
      out.push_back(static_cast<uint32_t>(now - start));
      // With a 50 percent share, the mixed time is half the frame's length, by integer division.
      EXPECT_EQ(clock.GetMixMs(), clock.GetFrameMs() / 2);
      start = now;
    }
    out.erase(out.begin());  // the frame the pace was set in kept the usual length
    return out;
  };
  const std::vector<uint32_t> a = lengths(7);
  for (uint32_t ms : a) {
    EXPECT_GE(ms, 500u);
    EXPECT_LE(ms, 2200u);
  }
  // The same seed must give the same lengths, and another seed other lengths.
  EXPECT_EQ(a, lengths(7));
  EXPECT_NE(a, lengths(8));
  // The lengths must differ among themselves, or the range would go unused.
  EXPECT_NE(*std::min_element(a.begin(), a.end()), *std::max_element(a.begin(), a.end()));
}
