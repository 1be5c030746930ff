// The signals that end the game end it at any moment of its start, between the long steps
// (the device, the resource table, the mini-games' files), with its usual lines, instead of after
// the whole start-up; a signal ignored when the program was started (nohup) stays ignored. What
// the program does after the signal is measured in its own processor time, never the wall clock's.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/ProgramRun.h"

namespace signaltest {
namespace {

namespace fs = std::filesystem;
using testprogram::ReadFile;

constexpr int kSignalStartMs = 120000;  // a program's start-up, generous for a loaded machine

// The processor time a running process has used, user and system, in seconds.
double ProcessSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const size_t name = stat.rfind(')');  // the name may hold spaces and parentheses
  if (name == std::string::npos) return 0;
  std::istringstream fields(stat.substr(name + 2));
  std::string field;
  long long user = 0, system = 0;
  for (int i = 3; i <= 15; ++i) {
    fields >> field;
    if (i == 14) user = std::stoll(field);
    if (i == 15) system = std::stoll(field);
  }
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// How a run of the program ended: its log, wait status and processor time at its end.
struct st_Run {
  std::string log;
  int status = -1;     // -1: it stood still for the guard and was killed
  double seconds = 0;  // user and system, from wait4
};

st_Run WaitForEnd(pid_t pid, const std::string& log) {
  st_Run run;
  rusage usage{};
  int status = 0;
  if (testsupport::WaitUntil([&] { return wait4(pid, &status, WNOHANG, &usage) == pid; }, kSignalStartMs)) {
    run.status = status;
    run.seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  } else {
    kill(pid, SIGKILL);
    testsupport::Wait(pid);
  }
  run.log = ReadFile(log);
  return run;
}

class ProgramSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(testprogram::ProgramPath())) GTEST_SKIP() << "program not built";
  }
  testprogram::TempDir m_dir{"quillane_signals"};
};

// SIGTERM once the log shows each moment of the start: before the device, while the device starts,
// while the resource table loads; and SIGALRM, which by its default action ended the game with no
// line, on the road to a new game while the mini-games' files are built. Before, the whole start-up
// ran on for most of a second of processor time and only its first frame ended the game.
TEST_F(ProgramSignals, ASignalEndsTheStartAtOnceWithItsUsualLines) {
  struct st_Moment {
    const char* line;  // the log line after which the signal comes
    bool newGame;      // the road to a new game (QuickLaunch), whose session builds the mini-games' files
    int signal;
  };
  int index = 0;
  for (const st_Moment& moment :
       {st_Moment{"Quillane starting", false, SIGTERM}, st_Moment{"Multisampling", false, SIGTERM},
        st_Moment{"Initializing resource table", false, SIGTERM},
        st_Moment{"Compile TrainTravel Minigame", true, SIGALRM}}) {
    SCOPED_TRACE(moment.line);
    const std::string user = m_dir.path("user" + std::to_string(index)),
                      log = m_dir.path(std::to_string(index++) + ".log");
    testprogram::WriteUserConfig(
        user, {{"ShowIntroMovies=\"1\"",
                moment.newGame ? "ShowIntroMovies=\"0\" QuickLaunch=\"game\"" : "ShowIntroMovies=\"0\""}});
    const pid_t pid = testprogram::StartProgram({"QUILLANE_HEADLESS=1"}, user, log);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return ReadFile(log).find(moment.line) != std::string::npos; }, kSignalStartMs, 1))
        << ReadFile(log);
    const double atSignal = ProcessSeconds(pid);
    kill(pid, moment.signal);
    const st_Run run = WaitForEnd(pid, log);
    ASSERT_NE(run.status, -1) << "the program did not end\n" << run.log;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << "\n" << run.log;
    const double after = run.seconds - atSignal;
    EXPECT_LE(after, 0.5 * testsupport::TimeScale()) << "processor seconds after the signal\n" << run.log;
    EXPECT_NE(run.log.find(std::string("Quillane ends on SIG") + sigabbrev_np(moment.signal)), std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("Quillane finished"), std::string::npos) << run.log;
    std::printf("%s: %.2f processor seconds after the signal\n", moment.line, after);
  }
}

// Started with the hang-up ignored (as nohup starts it), the program lets every hang-up go, during
// its start and in its frames; the user signal that comes after them is the one that ends it.
TEST_F(ProgramSignals, AHangUpIgnoredAtTheStartStaysIgnored) {
  const std::string user = m_dir.path("user"), log = m_dir.path("nohup.log");
  testprogram::WriteUserConfig(user, {{"ShowIntroMovies=\"1\"", "ShowIntroMovies=\"0\""}});
  testsupport::st_Command command = testprogram::Command({"QUILLANE_HEADLESS=1"}, user, log);
  command.prepare = [] { signal(SIGHUP, SIG_IGN); };
  const pid_t pid = testsupport::Start(command);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(testprogram::WaitForLog(log, "Quillane starting", kSignalStartMs)) << ReadFile(log);
  kill(pid, SIGHUP);
  ASSERT_TRUE(testprogram::WaitForLog(log, "GameFrame: state", kSignalStartMs)) << ReadFile(log);
  kill(pid, SIGHUP);
  kill(pid, SIGUSR1);
  const st_Run run = WaitForEnd(pid, log);
  ASSERT_NE(run.status, -1) << "the program did not end\n" << run.log;
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << "\n" << run.log;
  EXPECT_NE(run.log.find("Quillane ends on SIGUSR1"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("Quillane ends on SIGHUP"), std::string::npos) << run.log;
}

}  // namespace
}  // namespace signaltest
