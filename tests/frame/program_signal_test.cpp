// The signals that end the game end it at any moment of its start, at the next check between
// the long steps (the device and its programs, the resource table, the mini-games' files), with
// its usual lines, instead of after the whole start-up; a signal ignored when the program was
// started (nohup) stays ignored. Where the program ends is read from its log, never from how long
// it took: a busy machine stretches a start, it does not move its checks.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace signaltest {
namespace {

namespace fs = std::filesystem;
using testprogram::ReadFile;

constexpr int kSignalStartMs = 120000;  // a program's start-up, generous for a loaded machine

// How a run of the program ended: its log and wait status.
struct st_Run {
  std::string log;
  int status = -1;  // -1: it stood still for the guard and was killed
};

st_Run WaitForEnd(pid_t pid, const std::string& log) {
  st_Run run;
  run.status = testsupport::WaitAtMost(pid, kSignalStartMs);
  run.log = ReadFile(log);
  return run;
}

// ---- a signal at an exact line of the log

// For st_Command::prepare: the program stops at its start for the test, which traces it.
void TracedByTheTest() {
  if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
}

int WaitStopped(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The bytes a write of the traced program hands the kernel (at most a page: a log line).
std::string WrittenText(pid_t pid, uint64_t address, uint64_t size) {
  std::string text(std::min<uint64_t>(size, 4096), '\0');
  const iovec local{text.data(), text.size()};
  const iovec remote{reinterpret_cast<void*>(address), text.size()};
  const ssize_t got = process_vm_readv(pid, &local, 1, &remote, 1, 0);
  text.resize(got > 0 ? size_t(got) : 0);
  return text;
}

// Runs the program started with TracedByTheTest until its main thread has written a log line
// holding line, then sends it signal, aimed at that thread, which takes it as the write returns:
// the signal comes exactly after that line, however fast the machine. The program then runs on
// untraced. False (with *status its wait status) when it ended before the line.
bool SignalAfterLine(pid_t pid, const std::string& line, int signal, int* status) {
  *status = WaitStopped(pid);  // at its exec
  if (!WIFSTOPPED(*status)) return false;
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  bool written = false;
  int pass = 0;  // a signal the program got while traced, handed on
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, pass) != 0) return false;
    pass = 0;
    *status = WaitStopped(pid);
    if (!WIFSTOPPED(*status)) return false;
    if (WSTOPSIG(*status) != (SIGTRAP | 0x80)) {
      pass = WSTOPSIG(*status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) continue;
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_write)
      written = WrittenText(pid, info.entry.args[1], info.entry.args[2]).find(line) != std::string::npos;
    else if (info.op == PTRACE_SYSCALL_INFO_EXIT && written)
      return syscall(SYS_tgkill, pid, pid, signal) == 0 && ptrace(PTRACE_DETACH, pid, nullptr, 0) == 0;
  }
}

class ProgramSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(testprogram::ProgramPath())) GTEST_SKIP() << "program not built";
  }
  testprogram::TempDir m_dir{"quillane_signals"};
};

// The signal comes right after a line of the start: before the device, as the device starts (its
// context and programs), as the resource table begins; and SIGALRM, which by its default action
// ended the game with no line, on the road to a new game while the first mini-game's file is
// built. Each time the start ends at the next check: the step after it never begins (its first
// line never comes), and the program ends with its lines and exit code 0. Before, the device went
// on through its set-up, and before that the whole start-up ran on until the first frame.
TEST_F(ProgramSignals, ASignalEndsTheStartAtTheNextCheckWithItsUsualLines) {
  struct st_Moment {
    const char* line;      // the log line after which the signal comes
    const char* nextStep;  // the first line of the step after the next check
    bool newGame;          // the road to a new game (QuickLaunch), whose session builds the mini-games' files
    int signal;
  };
  int index = 0;
  for (const st_Moment& moment :
       {st_Moment{"Quillane starting", "Multisampling", false, SIGTERM},
        st_Moment{"Multisampling", "Display ", false, SIGTERM},
        st_Moment{"Initializing resource table", "Loading resource", false, SIGTERM},
        st_Moment{"Compile TrainTravel Minigame", "Compile Wiretap Minigame", true, SIGALRM}}) {
    SCOPED_TRACE(moment.line);
    const std::string user = m_dir.path("user" + std::to_string(index)),
                      log = m_dir.path(std::to_string(index++) + ".log");
    testprogram::WriteUserConfig(
        user, {{"ShowIntroMovies=\"1\"",
                moment.newGame ? "ShowIntroMovies=\"0\" QuickLaunch=\"game\"" : "ShowIntroMovies=\"0\""}});
    testsupport::st_Command command = testprogram::Command({"QUILLANE_HEADLESS=1"}, user, log);
    command.prepare = TracedByTheTest;
    const pid_t pid = testsupport::Start(command);
    ASSERT_GT(pid, 0);
    int status = 0;
    if (!SignalAfterLine(pid, moment.line, moment.signal, &status)) {
      testsupport::WaitAtMost(pid, kSignalStartMs);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 126)
        GTEST_SKIP() << "this machine lets no test trace its programs (kernel.yama.ptrace_scope 3)";
      FAIL() << "the program ended before the line, status " << status << "\n" << ReadFile(log);
    }
    const st_Run run = WaitForEnd(pid, log);
    ASSERT_NE(run.status, -1) << "the program did not end\n" << run.log;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << "\n" << run.log;
    const size_t at = run.log.find(moment.line);
    ASSERT_NE(at, std::string::npos) << run.log;
    const std::string after = run.log.substr(at);
    EXPECT_EQ(after.find(moment.nextStep), std::string::npos)
        << "the start went on past its next check to \"" << moment.nextStep << "\"\n" << run.log;
    EXPECT_NE(after.find(std::string("Quillane ends on SIG") + sigabbrev_np(moment.signal)), std::string::npos)
        << run.log;
    EXPECT_NE(after.find("Quillane finished"), std::string::npos) << run.log;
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
