// The play clock's mix file when it cannot be written: the built program, on a .play file, ends
// the run with exit code 1 and a line naming the file and the cause, on a full disk and on a pipe
// whose reader went away, instead of ending well over a cut recording or dying of SIGPIPE; and
// on a signal that ends the game while the mix waits for a reader that stopped reading, or at a
// pipe nobody opened, instead of waiting for ever or dying with no line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/HeadlessGpu.h"
#include "support/ProgramRun.h"
#include "support/SpecialTargets.h"
#include "support/TimeScale.h"

namespace recordingtest {
namespace {

namespace fs = std::filesystem;

class MixFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(testprogram::ProgramPath()) || !testsupport::HeadlessGpuAvailable())
      GTEST_SKIP() << "no program or no headless graphics device";
    testprogram::WriteUserConfig(m_user, {{"Width=\"1024\" Height=\"768\"", "Width=\"320\" Height=\"240\""}});
    std::ofstream(m_play) << "wait frames 3000\n";
  }
  std::vector<std::string> Environment(const std::string& mix) const {
    return {"QUILLANE_HEADLESS=1", "QUILLANE_INPUT=" + m_play, "QUILLANE_MIX_FILE=" + mix};
  }
  void ExpectFailedWith(int status, const std::string& line) const {
    const std::string log = testprogram::ReadFile(m_log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "status " + std::to_string(status))
        << "\n" << log;
    EXPECT_NE(log.find(line), std::string::npos) << log;
  }

  testprogram::TempDir m_dir{"quillane_mixfile"};
  const std::string m_user = m_dir.path("user"), m_play = m_dir.path("long.play"), m_log = m_dir.path("run.log");
};

TEST_F(MixFile, AFullDiskEndsTheRunWithExitCodeOneAndTheCause) {
  const int status = testprogram::RunProgram(Environment("/dev/full"), m_user, m_log);
  ExpectFailedWith(status, "ERROR: mix file '/dev/full' not written: No space left on device");
}

TEST_F(MixFile, APipeWhoseReaderGoesAwayEndsTheRunWithExitCodeOneAndTheCause) {
  const std::string fifo = m_dir.path("mix.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // the program holds no reader
  ASSERT_GE(reader, 0);
  const pid_t pid = testprogram::StartProgram(Environment(fifo), m_user, m_log);
  ASSERT_GT(pid, 0);
  char bytes[4096];
  const bool heard = testsupport::WaitUntil([&] { return read(reader, bytes, sizeof bytes) > 0; }, 120000);
  close(reader);  // the pipe fills while nobody reads, so the program is still writing
  int status = 0;
  const bool ended = testsupport::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 120000);
  if (!ended) testprogram::StopProgram(pid, &status);
  ASSERT_TRUE(heard) << "no mix came through the pipe\n" << testprogram::ReadFile(m_log);
  ASSERT_TRUE(ended) << "the program wrote on\n" << testprogram::ReadFile(m_log);
  ExpectFailedWith(status, "ERROR: mix file '" + fifo + "' not written: Broken pipe");
}

// A run that fails, or that a signal ends, keeps the recording the file held byte for byte (its
// own is cut); the temporary file a killed run left beside it goes at the next start.
TEST_F(MixFile, ARunThatFailsOrIsEndedKeepsThePreviousRecording) {
  const std::string mix = m_dir.path("mix.raw"), leftover = mix + ".tmpAbC123";
  const std::string passing = m_dir.path("short.play"), failing = m_dir.path("failing.play");
  std::ofstream(passing) << "wait frames 3\n";
  std::ofstream(failing) << "wait frames 3\nwait state NoSuchState 2\n";
  const auto env = [&](const std::string& play) {
    return std::vector<std::string>{"QUILLANE_HEADLESS=1", "QUILLANE_INPUT=" + play, "QUILLANE_MIX_FILE=" + mix};
  };
  int status = testprogram::RunProgram(env(passing), m_user, m_dir.path("passing.log"));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testprogram::ReadFile(m_dir.path("passing.log"));
  const std::string recorded = testprogram::ReadFile(mix);
  ASSERT_FALSE(recorded.empty());
  std::ofstream(leftover) << "a killed run's part";

  status = testprogram::RunProgram(env(failing), m_user, m_log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << testprogram::ReadFile(m_log);
  EXPECT_TRUE(testprogram::ReadFile(mix) == recorded) << "the failed run's recording replaced the file\n"
                                                      << testprogram::ReadFile(m_log);
  EXPECT_EQ(testsupport::EntryKind(leftover), "missing") << "the killed run's temporary file stayed";

  const std::string endedLog = m_dir.path("ended.log");
  const pid_t pid = testprogram::StartProgram(env(m_play), m_user, endedLog);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(testprogram::WaitForLog(endedLog, "GameFrame: state", 120000)) << testprogram::ReadFile(endedLog);
  testprogram::StopProgram(pid, &status);
  EXPECT_NE(testprogram::ReadFile(endedLog).find("Quillane ends on SIGTERM"), std::string::npos)
      << testprogram::ReadFile(endedLog);
  EXPECT_TRUE(testprogram::ReadFile(mix) == recorded) << "the ended run's recording replaced the file\n"
                                                      << testprogram::ReadFile(endedLog);
  for (const auto& entry : fs::directory_iterator(m_dir.root()))
    EXPECT_EQ(entry.path().filename().string().rfind("mix.raw.tmp", 0), std::string::npos) << entry.path();
}

// Each signal that ends the game ends it while the first frame's mix waits in a pipe whose reader
// took a page and stopped, the hang-up too (whose default action ended the game with no line); a
// pipe nobody opened is refused at once, where opening it waited for a reader for ever.
TEST_F(MixFile, AStalledPipeEndsOnEachSignalThatEndsTheGameAndAnUnopenedOneAtOnce) {
  struct st_Case {
    const char* name;
    int signal;
    bool opened;  // a reader opened the pipe (and reads nothing)
  };
  for (const st_Case& c : {st_Case{"stalled, SIGTERM", SIGTERM, true}, st_Case{"stalled, SIGHUP", SIGHUP, true},
                           st_Case{"stalled, SIGINT", SIGINT, true}, st_Case{"nobody opened", SIGTERM, false}}) {
    SCOPED_TRACE(c.name);
    const std::string fifo = m_dir.path(std::string("mix") + (c.opened ? "" : "-unopened") +
                                        std::to_string(c.signal) + ".fifo");
    std::unique_ptr<testsupport::cl_StalledPipe> stalled;
    if (c.opened) {
      stalled = std::make_unique<testsupport::cl_StalledPipe>(fifo);
      ASSERT_TRUE(stalled->IsOpen());
    } else {
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    }
    // The case before's log would tell of a start that this run has not made yet.
    fs::remove(m_log);
    const pid_t pid = testprogram::StartProgram(Environment(fifo), m_user, m_log);
    ASSERT_GT(pid, 0);
    // Signalled once the game takes signals: the mix waits, or the game stands still in its start.
    int status = 0;
    bool ended = false;
    const bool waits = testsupport::WaitUntil(
        [&] {
          ended = waitpid(pid, &status, WNOHANG) == pid;
          return ended || (c.opened ? stalled->Full()
                                    : testprogram::ReadFile(m_log).find("Quillane starting") != std::string::npos);
        },
        120000);
    if (!waits) testprogram::StopProgram(pid, &status);
    ASSERT_TRUE(waits) << "the mix never filled the pipe\n" << testprogram::ReadFile(m_log);
    if (!ended) status = testsupport::EndWithSignal(pid, c.signal, 5000);
    if (status == -1) {
      ADD_FAILURE() << "the program did not end\n" << testprogram::ReadFile(m_log);
      continue;
    }
    // The cause, not the time: a run the 30 s give-up ended says so in its line instead.
    ExpectFailedWith(status, c.opened
                                 ? "ERROR: file '" + fifo + "': not written: a signal ended the wait for the reader"
                                 : "ERROR: file '" + fifo + "': not written: it is a named pipe nobody reads");
    EXPECT_EQ(testsupport::EntryKind(fifo), "pipe") << "the pipe was replaced";
  }
}

}  // namespace
}  // namespace recordingtest
