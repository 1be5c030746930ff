// The built program started under strace, and what its record says: every call that opened, made
// or changed a file, with the names the program gave. The tests that hand the program hostile
// names judge by it what the program asked the system for, not what it says it did.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ProcessTree.h"
#include "support/ProgramRun.h"

namespace testsupport {

// Whether path is folder or lies below it, as the names read ("a/b/.." is "a").
inline bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto normal = [](const std::filesystem::path& p) {
    std::string text = p.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  };
  const std::string p = normal(path), f = normal(folder);
  return p == f || p.rfind(f + "/", 0) == 0;
}

// ---- the start

// Why a traced start of the program on the demo data cannot be made here; empty when it can.
inline std::string WhyNoTracedStart() {
  if (!std::filesystem::exists(testprogram::ProgramPath())) return "program not built";
  if (FindProgram("strace").empty()) return "no strace here (scripts/install-deps.sh installs it)";
  if (!std::filesystem::exists(std::filesystem::path(QUILLANE_DATA_DIR) / "movie/intro.bik"))
    return "no generated demo data";
  return {};
}

// The folders of a start: a copy of the demo data and the user folder beside it, some folders
// below the scratch folder root so that a name climbing out of the data lands inside root, and a
// folder outside them for what an absolute name would reach.
struct st_TracedFolders {
  std::filesystem::path root, data, user, outside;
};

// The folders made below root (made canonical: the record's paths are), the data and user folders
// in the folder below ("1/2" and the like).
inline st_TracedFolders MakeTracedFolders(const std::filesystem::path& root, const std::string& below) {
  st_TracedFolders folders;
  folders.root = std::filesystem::canonical(root);
  folders.data = folders.root / below / "data";
  folders.user = folders.root / below / "user";
  folders.outside = folders.root / "outside";
  CopyDemoData(QUILLANE_DATA_DIR, folders.data);
  std::filesystem::create_directories(folders.outside);
  return folders;
}

// ---- the record

// The calls that open, make or change a file: only these stop the program (seccomp), so that it
// runs near its own speed.
inline constexpr const char* kFileCalls =
    "trace=open,openat,openat2,creat,truncate,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,link,linkat,"
    "symlink,symlinkat,execve";

// command run under strace, whose record of the file calls goes to record; empty args when there
// is no strace here.
inline st_Command Traced(st_Command command, const std::string& record) {
  const std::string strace = FindProgram("strace");
  if (strace.empty()) return {};
  command.args.insert(command.args.begin(),
                      {strace, "-f", "-qq", "-xx", "-y", "--seccomp-bpf", "-e", kFileCalls, "-o", record});
  // An instrumented program's leak checker cannot run under ptrace, and would fail its end.
  command.env.push_back("ASAN_OPTIONS=detect_leaks=0");
  return command;
}

// What a traced start left: its wait status (-1: it stood still until the hang guard passed, and
// was ended), its log and strace's record.
struct st_TracedRun {
  int status = -1;
  std::string lines, record;
};

// Runs command (its output into one log file) under strace to its end, or until strace and the
// program stood still for guardMs (scaled: stuck, not slow); they are then ended. Only their own
// processes are judged: a helper thread of the test that polls (one that lets go of pipes, one that
// swaps links) would keep a stuck program from ever looking still.
inline st_TracedRun RunTraced(const st_Command& command, const std::string& record, int guardMs = 120000) {
  st_TracedRun run;
  const pid_t pid = Start(Traced(command, record));
  run.status = 127 << 8;
  if (pid > 0) {
    cl_Stillness still(pid, ScaledMs(guardMs) / 1000.0);
    for (pid_t got = 0; (got = waitpid(pid, &run.status, WNOHANG)) != pid;) {
      if (got < 0 && errno != EINTR) break;
      if (still.Still()) {
        std::fprintf(stderr, "hang guard: the traced program stood still for %d ms (%d ms times %.2f)\n",
                     ScaledMs(guardMs), guardMs, TimeScale());
        // Ending strace alone would leave its program running: all below it goes too.
        for (const st_TreeProcess& process : ProcessTree(pid)) kill(process.pid, SIGKILL);
        Wait(pid);
        run.status = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  run.lines = testprogram::ReadFile(command.out);
  run.record = testprogram::ReadFile(record);
  return run;
}

// The suite of tests that judge one start, made once for all of them by Make: Start holds what it
// left, and in skip why it could not be made here (each test then skips, saying so).
template <class Start, void (*Make)(Start&)>
class cl_OneStart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_run = new Start;
    Make(*s_run);
  }
  static void TearDownTestSuite() {
    delete s_run;
    s_run = nullptr;
  }
  void SetUp() override {
    if (!s_run->skip.empty()) GTEST_SKIP() << s_run->skip;
  }
  static inline Start* s_run = nullptr;
};

// A string as strace -xx writes it, "\x2f\x61".
inline std::string Unhex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One call of the record.
struct st_FileCall {
  std::string call;                // "openat"
  std::vector<std::string> paths;  // the names it gave, absolute
  bool nonBlocking = false;        // opened not to wait, as the file layer's door opens: a pipe cannot hold it
  std::string line;                // as strace wrote it
};

// Every call of the record but those that only look at a name (stat, access, readlink: they open
// nothing, and the door itself follows a link that way to tell where a built file would land),
// with each path it gave made absolute against the folder the call names (strace -y shows a
// descriptor with its path: "AT_FDCWD</cwd>", "3</dir>") or the working folder cwd, without
// following links: the names the program gave, not what links made of them.
inline std::vector<st_FileCall> FileCalls(const std::string& record, const std::filesystem::path& cwd) {
  static const std::set<std::string> looks = {"stat",     "lstat",      "newfstatat", "fstatat64", "statx",
                                              "readlink", "readlinkat", "access",     "faccessat", "faccessat2"};
  std::vector<st_FileCall> calls;
  std::istringstream lines(record);
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find('(');
    const size_t name = open == std::string::npos ? open : line.rfind(' ', open);  // "992   openat("
    if (open == std::string::npos || name == std::string::npos) continue;
    st_FileCall call;
    call.call = line.substr(name + 1, open - name - 1);
    call.line = line;
    if (looks.count(call.call)) continue;
    std::string dir = cwd.string();
    int depth = 0;  // inside "[...]": execve's arguments
    size_t i = open + 1;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '[') ++depth;
      if (c == ']') --depth;
      if (c == ')' && depth == 0) break;  // the result and its descriptor's path follow
      const char close = c == '<' ? '>' : c == '"' ? '"' : 0;
      if (!close) continue;
      const size_t end = line.find(close, i + 1);
      if (end == std::string::npos) break;
      const std::string text = Unhex(line.substr(i + 1, end - i - 1));
      if (c == '<')
        dir = text;
      else if (depth == 0 && !text.empty())
        call.paths.push_back(text[0] == '/' ? text : (std::filesystem::path(dir) / text).string());
      i = end;
    }
    // Strings are written in hex, so a flag's name can only be a flag.
    call.nonBlocking = line.substr(open, i - open).find("O_NONBLOCK") != std::string::npos;
    calls.push_back(std::move(call));
  }
  return calls;
}

// Every path a call of the record opened, made or changed a file at (FileCalls).
inline std::vector<std::string> PathsOpened(const std::string& record, const std::filesystem::path& cwd) {
  std::vector<std::string> paths;
  for (const st_FileCall& call : FileCalls(record, cwd))
    paths.insert(paths.end(), call.paths.begin(), call.paths.end());
  return paths;
}

// The paths of the record (run in data) that lead where the program has no business: below root
// but outside data and user (the data folder's parents excepted, which finding it walks), or
// anywhere when they hold marker, the mark of the names a test made up.
inline std::set<std::string> PathsOpenedElsewhere(const std::string& record, const std::filesystem::path& data,
                                                  const std::filesystem::path& user, const std::filesystem::path& root,
                                                  const std::string& marker) {
  std::set<std::string> asked;
  for (const std::string& path : PathsOpened(record, data)) {
    const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
    const bool ours = Inside(normal, data) || Inside(normal, user) || Inside(data, normal);
    if (!ours && (Inside(normal, root) || path.find(marker) != std::string::npos)) asked.insert(path);
  }
  return asked;
}

}  // namespace testsupport
