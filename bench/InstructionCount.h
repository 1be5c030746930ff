// The instructions a piece of work executes: what a benchmark's floor is judged on, since a busy
// machine stretches the work's time (and, through the caches it shares, one kind of work more than
// another) but never moves its instruction count. Counted by the processor's counter where the
// kernel lends it (perf_event_open: this thread's instructions in user mode), else by callgrind
// where the program runs under it (each count read back from the dump the program asks for).
#pragma once

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace benchcount {

enum class en_Counter { None, Perf, Callgrind };

// The name a row's label gives the counter.
inline const char* CounterName(en_Counter counter) {
  switch (counter) {
    case en_Counter::Perf: return "instructions (processor counter)";
    case en_Counter::Callgrind: return "instructions (callgrind)";
    case en_Counter::None: break;
  }
  return "no instruction counter";
}

// Counts the instructions between Start and Stop on the calling thread.
class cl_Instructions {
 public:
  cl_Instructions() {
    if (RUNNING_ON_VALGRIND) {
      // The dumps are named after callgrind's output file and their numbers.
      const char* file = std::getenv("QUILLANE_CALLGRIND_OUT");
      if (file && *file) m_counter = en_Counter::Callgrind, m_dumps = file;
      return;
    }
    perf_event_attr attr{};
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    m_fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    if (m_fd < 0) return;
    // A virtual machine may open the event and never count.
    m_counter = en_Counter::Perf;
    Start();
    volatile int spin = 0;
    for (int i = 0; i < 1000; ++i) spin = spin + i;
    if (Stop() <= 0) {
      m_counter = en_Counter::None;
      close(m_fd);
      m_fd = -1;
    }
  }
  ~cl_Instructions() {
    if (m_fd >= 0) close(m_fd);
  }
  cl_Instructions(const cl_Instructions&) = delete;
  cl_Instructions& operator=(const cl_Instructions&) = delete;

  en_Counter Counter() const { return m_counter; }

  void Start() {
    if (m_counter == en_Counter::Perf) {
      ioctl(m_fd, PERF_EVENT_IOC_RESET, 0);
      ioctl(m_fd, PERF_EVENT_IOC_ENABLE, 0);
    } else if (m_counter == en_Counter::Callgrind) {
      CALLGRIND_ZERO_STATS;
    }
  }
  // The instructions since Start; -1 when none counts here or the count cannot be read.
  double Stop() {
    if (m_counter == en_Counter::Perf) {
      ioctl(m_fd, PERF_EVENT_IOC_DISABLE, 0);
      uint64_t count = 0;
      return read(m_fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count) ? static_cast<double>(count) : -1.0;
    }
    if (m_counter == en_Counter::Callgrind) {
      CALLGRIND_DUMP_STATS_AT("counted");
      // The dump's totals line holds the instructions (callgrind counts Ir alone by default).
      std::ifstream dump(m_dumps + "." + std::to_string(getpid()) + "." + std::to_string(++m_dumpNumber));
      for (std::string line; std::getline(dump, line);)
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) {
          std::istringstream fields(line.substr(line.find(':') + 1));
          double count = -1.0;
          fields >> count;
          return count;
        }
      return -1.0;
    }
    return -1.0;
  }

 private:
  en_Counter m_counter = en_Counter::None;
  int m_fd = -1;
  std::string m_dumps;  // callgrind's output file, the dumps named after it
  int m_dumpNumber = 0;
};

// The counter of this thread, made once.
inline cl_Instructions& Instructions() {
  thread_local cl_Instructions counter;
  return counter;
}

}  // namespace benchcount
