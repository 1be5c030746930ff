// The pictures the program writes by name, QUILLANE_SCREENSHOT's and a .play file's "shot", at
// what is no regular file: a named pipe or a device is written through as a shell's ">" would, or
// refused with the cause and exit code 1, and stays what it was; a link at the temporary name
// leaves the file it points to untouched.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/ProgramRun.h"
#include "support/SpecialTargets.h"

namespace {

namespace fs = std::filesystem;

// Runs the program once per target case; run(caseFolder, target) starts it and gives its log.
void ForEachPictureTarget(const testprogram::TempDir& dir, const std::string& targetName,
                          const std::function<int(const fs::path& folder, const std::string& target)>& run) {
  int index = 0;
  for (const testsupport::st_PictureTargetCase& kind : testsupport::kPictureTargetCases) {
    SCOPED_TRACE(kind.name);
    const fs::path folder = dir.root() / ("case" + std::to_string(index++));
    fs::create_directories(folder / "golden");
    const std::string target = (folder / targetName).string();
    testsupport::cl_PictureTarget made(kind, target);
    if (!made.WhyNot().empty()) {
      std::printf("%s: left out, %s\n", kind.name, made.WhyNot().c_str());
      continue;
    }
    const int status = run(folder, target);
    const std::string log = testprogram::ReadFile(folder / "run.log");
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), kind.exitCode) << log;
    if (kind.says) {
      EXPECT_NE(log.find(kind.says), std::string::npos) << log;
    }
    EXPECT_EQ(made.Check(), "");
  }
}

TEST(ProgramPictures, TheScreenshotAtAPipeOrDeviceIsWrittenThroughOrRefusedNeverReplaced) {
  if (!fs::exists(testprogram::ProgramPath())) GTEST_SKIP() << "program not built";
  testprogram::TempDir dir("quillane_screenshot_target");
  testprogram::WriteUserConfig(dir.path("user"), {{"ShowIntroMovies=\"1\"", "ShowIntroMovies=\"0\""}});
  ForEachPictureTarget(dir, "shot.png", [&](const fs::path& folder, const std::string& target) {
    return testprogram::RunProgram({"QUILLANE_HEADLESS=1", "QUILLANE_FRAMES=2", "QUILLANE_SCREENSHOT=" + target},
                                   dir.path("user"), (folder / "run.log").string());
  });
}

// A reader that opened the pipe and then stopped reading: the program, stuck in the write of its
// screenshot, still ends on each signal that ends the game, with the failed write told and exit
// code 1. A hang-up is one of them: by its default action it ended the program with no line.
TEST(ProgramPictures, TheScreenshotIntoAStalledPipeEndsOnEachSignalThatEndsTheGame) {
  if (!fs::exists(testprogram::ProgramPath())) GTEST_SKIP() << "program not built";
  testprogram::TempDir dir("quillane_stalled_shot");
  testprogram::WriteUserConfig(dir.path("user"), {{"ShowIntroMovies=\"1\"", "ShowIntroMovies=\"0\""}});
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string fifo = dir.path("shot" + std::to_string(signal) + ".png"),
                      log = dir.path("run" + std::to_string(signal) + ".log");
    testsupport::cl_StalledPipe pipe(fifo);
    ASSERT_TRUE(pipe.IsOpen());
    const pid_t pid =
        testprogram::StartProgram({"QUILLANE_HEADLESS=1", "QUILLANE_FRAMES=2", "QUILLANE_SCREENSHOT=" + fifo},
                                  dir.path("user"), log);
    ASSERT_GT(pid, 0);
    int status = 0;
    EXPECT_TRUE(testsupport::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid || pipe.Full(); }, 120000))
        << testprogram::ReadFile(log);
    if (pipe.Full()) status = testsupport::EndWithSignal(pid, signal, 5000);
    const std::string text = testprogram::ReadFile(log);
    if (status == -1) {
      ADD_FAILURE() << "the program did not end while writing into the stalled pipe\n" << text;
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "status " + std::to_string(status))
        << "\n" << text;
    // The cause, not the time: a write the 30 s give-up ended says so in its line instead.
    EXPECT_NE(text.find("ERROR: file '" + fifo + "': not written: a signal ended the wait for the reader"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ERROR: cannot write the screen to " + fifo), std::string::npos) << text;
    EXPECT_EQ(testsupport::EntryKind(fifo), "pipe") << "the pipe was replaced";
  }
}

// The step writes the picture it compares with when asked to (QUILLANE_UPDATE_GOLDEN).
TEST(ProgramPictures, APlayShotAtAPipeOrDeviceIsWrittenThroughOrRefusedNeverReplaced) {
  if (!fs::exists(testprogram::ProgramPath())) GTEST_SKIP() << "program not built";
  testprogram::TempDir dir("quillane_play_shot_target");
  testprogram::WriteUserConfig(dir.path("user"), {{"ShowIntroMovies=\"1\"", "ShowIntroMovies=\"0\""}});
  ForEachPictureTarget(dir, "golden/menu.png", [&](const fs::path& folder, const std::string&) {
    const std::string play = (folder / "road.play").string();
    std::ofstream(play) << "wait state RootMenu 100\nshot menu\n";
    return testprogram::RunProgram({"QUILLANE_HEADLESS=1", "QUILLANE_INPUT=" + play, "QUILLANE_UPDATE_GOLDEN=1"},
                                   dir.path("user"), (folder / "run.log").string());
  });
}

}  // namespace
