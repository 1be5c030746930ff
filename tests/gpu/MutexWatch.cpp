/*
 * Records, per thread, which mutexes it holds, in fixed slots that other threads scan, and uses
 * that record to check destroys and to delay broadcasts. Each interposed call finds the C
 * library's version through dlsym and forwards to it. Lock records the mutex after it succeeds,
 * and unlock clears it before releasing, so a destroy that scans the slots sees only mutexes still
 * held. Start clears the slots and counters before turning the watch on. In a ThreadSanitizer
 * build every entry point does nothing and returns zero, false or -1.
 */
#include "MutexWatch.h"

#ifndef QUILLANE_SANITIZE_THREAD

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>

namespace mutexwatch {
namespace {

// Slots for at most 64 threads, each recording up to 8 mutexes at once; a lock past either limit
// goes unrecorded.
constexpr int kThreads = 64, kDepth = 8;

// The mutexes each thread holds, by the slot the thread took at its first lock.
struct st_Slot {
  std::atomic<void*> held[kDepth];
};
st_Slot g_slots[kThreads];
std::atomic<int> g_slotCount{0};
thread_local int t_slot = -1;  // -2: no slot left

std::atomic<bool> g_on{false};
std::atomic<uint32_t> g_sleepMicroseconds{0};
std::atomic<pthread_t> g_quiet{};
std::atomic<uint64_t> g_destroyedWhileHeld{0}, g_slowed{0};
std::atomic<int64_t> g_mark{0}, g_firstMark{-1};

// The C library's own functions, found once (a race finds the same pointer twice).
template <class F>
F Real(std::atomic<F>& cache, const char* name) {
  F f = cache.load(std::memory_order_relaxed);
  if (!f) {
    // RTLD_NEXT skips this program's own definition and finds the next one in load order.
    f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    cache.store(f, std::memory_order_relaxed);
  }
  return f;
}
using MutexCall = int (*)(pthread_mutex_t*);
using CondCall = int (*)(pthread_cond_t*);
std::atomic<MutexCall> g_lock{nullptr}, g_unlock{nullptr}, g_destroy{nullptr};
std::atomic<CondCall> g_broadcast{nullptr};

st_Slot* OwnSlot() {
  if (t_slot == -1) {
    const int slot = g_slotCount.fetch_add(1);
    // A thread past the 64th gets -2, which never becomes -1 again, so it asks once and stays
    // untracked.
    t_slot = slot < kThreads ? slot : -2;
  }
  return t_slot >= 0 ? &g_slots[t_slot] : nullptr;
}

bool HeldByAnother(const void* mutex) {
  // The counter keeps growing past kThreads as late threads ask, hence the min.
  const int count = std::min(g_slotCount.load(), kThreads);
  for (int s = 0; s < count; ++s) {
    if (s == t_slot) continue;
    for (const auto& held : g_slots[s].held)
      if (held.load(std::memory_order_acquire) == mutex) return true;
  }
  return false;
}

bool HoldsAny() {
  const st_Slot* slot = OwnSlot();
  if (!slot) return false;
  for (const auto& held : slot->held)
    if (held.load(std::memory_order_relaxed)) return true;
  return false;
}

void Sleep(uint32_t microseconds) {
  timespec wait{0, long(microseconds) * 1000};
  nanosleep(&wait, nullptr);
}

}  // namespace

bool Available() { return true; }

void Start(uint32_t broadcastSleepMicroseconds) {
  for (auto& slot : g_slots)
    for (auto& held : slot.held) held.store(nullptr);
  g_destroyedWhileHeld = 0, g_slowed = 0, g_mark = 0, g_firstMark = -1;
  g_sleepMicroseconds = broadcastSleepMicroseconds;
  g_quiet = pthread_self();
  g_on.store(true, std::memory_order_release);
}

void Stop() { g_on.store(false, std::memory_order_release); }
uint64_t DestroyedWhileHeld() { return g_destroyedWhileHeld; }
uint64_t SlowedBroadcasts() { return g_slowed; }
void SetMark(int64_t mark) { g_mark = mark; }
int64_t FirstReportMark() { return g_firstMark; }

}  // namespace mutexwatch

using namespace mutexwatch;

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
  const int result = Real(g_lock, "pthread_mutex_lock")(mutex);
  if (result == 0 && g_on.load(std::memory_order_acquire)) {
    if (st_Slot* slot = OwnSlot()) {
      for (auto& held : slot->held)
        if (!held.load(std::memory_order_relaxed)) {
          held.store(mutex, std::memory_order_release);
          break;
        }
    }
  }
  return result;
}

extern "C" int pthread_mutex_unlock(pthread_mutex_t* mutex) {
  // Runs even while the watch is off, so mutexes recorded before Stop are still cleared when they
  // are unlocked.
  if (t_slot >= 0)
    for (auto& held : g_slots[t_slot].held)
      if (held.load(std::memory_order_relaxed) == mutex) {
        held.store(nullptr, std::memory_order_release);
        break;
      }
  return Real(g_unlock, "pthread_mutex_unlock")(mutex);
}

extern "C" int pthread_mutex_destroy(pthread_mutex_t* mutex) {
  if (g_on.load(std::memory_order_acquire) && HeldByAnother(mutex)) {
    // Only the first report stores the mark; later ones just count.
    if (g_destroyedWhileHeld.fetch_add(1) == 0) g_firstMark = g_mark.load();
    while (HeldByAnother(mutex)) Sleep(50);
  }
  return Real(g_destroy, "pthread_mutex_destroy")(mutex);
}

extern "C" int pthread_cond_broadcast(pthread_cond_t* condition) {
  // The thread that called Start is never slowed, nor is a thread holding no recorded mutex.
  if (g_on.load(std::memory_order_acquire) && !pthread_equal(pthread_self(), g_quiet.load()) && HoldsAny()) {
    ++g_slowed;
    Sleep(g_sleepMicroseconds);
  }
  return Real(g_broadcast, "pthread_cond_broadcast")(condition);
}

#else

namespace mutexwatch {
bool Available() { return false; }
void Start(uint32_t) {}
void Stop() {}
uint64_t DestroyedWhileHeld() { return 0; }
uint64_t SlowedBroadcasts() { return 0; }
void SetMark(int64_t) {}
int64_t FirstReportMark() { return -1; }
}  // namespace mutexwatch

#endif
