// The frame probe: mapped once, on the first frame a window shows (or, headless, the first made).
#include "platform/gpu/FrameProbe.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/gpu/Log.h"
#include "platform/os/StopSignals.h"

namespace gpu {
namespace {

// The mapped file, or null: no variable, or a file that could not be mapped.
st_FrameProbe* MappedProbe() {
  static st_FrameProbe* const probe = []() -> st_FrameProbe* {
    const char* path = std::getenv(kFrameProbeVariable);
    if (!path || !*path) return nullptr;
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    struct stat st {};
    const char* why = nullptr;
    if (fd < 0) {
      why = std::strerror(errno);
    } else if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(st_FrameProbe))) {
      why = "shorter than the probe";
    }
    void* mapped = MAP_FAILED;
    if (!why) {
      mapped = mmap(nullptr, sizeof(st_FrameProbe), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (mapped == MAP_FAILED) why = std::strerror(errno);
    }
    if (fd >= 0) close(fd);  // the mapping stays
    if (why) {
      Log("ERROR: %s: the frame probe cannot be mapped: %s; frames are not counted\n", path, why);
      return nullptr;
    }
    return static_cast<st_FrameProbe*>(mapped);
  }();
  return probe;
}

double HoldThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

}  // namespace

void HoldProbedFrame() {
  st_FrameProbe* probe = MappedProbe();
  if (!probe) return;
  std::atomic_ref<uint32_t> frames(probe->holdFrames);
  uint32_t left = frames.load(std::memory_order_acquire);
  while (left > 0 && !frames.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel)) {
  }
  if (left == 0) return;
  // Spent, not slept: the test counts the program's own processor time, as a busy machine's long
  // frame spends it.
  const double until = HoldThreadCpuMs() + std::atomic_ref<uint32_t>(probe->holdMs).load(std::memory_order_acquire);
  while (HoldThreadCpuMs() < until && !platform::os::StopRequested()) {
  }
}

void MapProbeWithoutWindow() { MappedProbe(); }

void CountProbedFrame() {
  if (st_FrameProbe* probe = MappedProbe()) std::atomic_ref<uint64_t>(probe->presented).fetch_add(1, std::memory_order_release);
}

}  // namespace gpu
