// What the kernel's scheduler has counted of one thread (/proc/<pid>/task/<tid>): tells a thread
// that is blocked (in a read of a file that does not answer, a deadlock) from one that only waits
// for a processor on a busy machine, which the kernel counts as a wait to run. Inline, so that a
// program built without the product's sanitizer instrumentation reads it too.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform::os {

struct st_ThreadSchedule {
  // Nanoseconds the thread has run, and waited in a run queue to run (its schedstat). The kernel
  // adds a wait to the second only once the thread gets a processor, so a thread starved for
  // seconds shows no change there meanwhile: runnable tells it.
  uint64_t ranNs = 0, queuedNs = 0;
  bool runnable = false;  // on a processor or in a run queue now (state R in its stat)

  uint64_t DemandNs() const { return ranNs + queuedNs; }
};

// Thread tid of process pid; false when either is gone or procfs cannot be read.
inline bool ReadThreadSchedule(pid_t pid, pid_t tid, st_ThreadSchedule* schedule) {
  char path[96];
  std::snprintf(path, sizeof path, "/proc/%d/task/%d/schedstat", int(pid), int(tid));
  std::FILE* file = std::fopen(path, "r");
  if (!file) return false;
  unsigned long long ran = 0, queued = 0;
  const bool read = std::fscanf(file, "%llu %llu", &ran, &queued) == 2;
  std::fclose(file);
  if (!read) return false;
  std::snprintf(path, sizeof path, "/proc/%d/task/%d/stat", int(pid), int(tid));
  file = std::fopen(path, "r");
  if (!file) return false;
  char text[512];
  const size_t got = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[got] = '\0';
  // "tid (name) state ...": the name may hold blanks and parentheses, so it ends at the last ')'.
  const char* name = std::strrchr(text, ')');
  schedule->ranNs = ran;
  schedule->queuedNs = queued;
  schedule->runnable = name && name[1] == ' ' && name[2] == 'R';
  return true;
}

}  // namespace platform::os
