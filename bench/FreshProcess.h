// A first use timed on purpose: a program run as a fresh process, nothing of an earlier run left
// in memory. Its processor time is the kernel's account of the whole process at its end (every
// thread, user and system); its instructions are counted by the kernel where it offers a counter
// (perf_event_open, user space, every thread), else by one run under callgrind where valgrind is
// installed (a virtual machine often offers no counter). Rows name the way in their context.
#pragma once

#include <linux/perf_event.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "support/ChildProcess.h"

namespace benchfresh {

// One run of the program.
struct st_Run {
  bool ended = false;          // it ran and ended with exit code 0
  double cpuSeconds = 0.0;     // user and system, all its threads
  double instructions = -1.0;  // user space, all its threads; below 0: not counted
};

namespace detail {

inline int OpenInstructionCounter(pid_t pid) {
  perf_event_attr attr{};
  attr.size = sizeof attr;
  attr.type = PERF_TYPE_HARDWARE;
  attr.config = PERF_COUNT_HW_INSTRUCTIONS;
  attr.disabled = 1;
  attr.enable_on_exec = 1;  // from the program's first instruction, not the fork's
  attr.inherit = 1;         // the threads it starts count too
  attr.exclude_kernel = 1;
  attr.exclude_hv = 1;
  return static_cast<int>(syscall(SYS_perf_event_open, &attr, pid, -1, -1, PERF_FLAG_FD_CLOEXEC));
}

}  // namespace detail

// Why the kernel counts no instructions here; empty when it does.
inline const std::string& WhyNoInstructionCounter() {
  static const std::string why = [] {
    const int fd = detail::OpenInstructionCounter(0);
    if (fd >= 0) {
      close(fd);
      return std::string();
    }
    return std::string("perf_event_open: ") + std::strerror(errno);
  }();
  return why;
}

// Runs the command to its end as a fresh process; its processor time, and its instructions
// when the kernel counts them. The child waits before its exec until the counter is attached.
inline st_Run RunProgram(testsupport::st_Command command) {
  st_Run run;
  int gate[2];
  if (pipe2(gate, O_CLOEXEC) != 0) return run;
  command.prepare = [gate] {
    char go = 0;
    close(gate[1]);
    while (read(gate[0], &go, 1) < 0 && errno == EINTR) {
    }
  };
  const pid_t pid = testsupport::Start(command);
  close(gate[0]);
  const int counter = pid > 0 && WhyNoInstructionCounter().empty() ? detail::OpenInstructionCounter(pid) : -1;
  close(gate[1]);  // the child goes on
  if (pid <= 0) return run;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  uint64_t count = 0;
  if (counter >= 0 && read(counter, &count, sizeof count) == sizeof count) run.instructions = static_cast<double>(count);
  if (counter >= 0) close(counter);
  return run;
}

// The instructions of one run of the command under callgrind (all threads; the run itself takes
// some fifty times as long); below 0 when valgrind is not installed or the run failed.
inline double CallgrindInstructions(testsupport::st_Command command, const std::string& outFile) {
  if (testsupport::FindProgram("valgrind").empty()) return -1.0;
  command.args.insert(command.args.begin(),
                      {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + outFile, "--quiet"});
  const st_Run run = RunProgram(command);
  std::ifstream in(outFile);
  std::string line;
  double total = -1.0;
  while (std::getline(in, line))
    if (line.rfind("summary: ", 0) == 0 || line.rfind("totals: ", 0) == 0) total = std::stod(line.substr(line.find(' ')));
  std::remove(outFile.c_str());
  return run.ended ? total : -1.0;
}

}  // namespace benchfresh
