// A watch over the C library's mutexes, for the GPU driver's fences: this test program defines
// pthread_mutex_lock, pthread_mutex_unlock, pthread_mutex_destroy and pthread_cond_broadcast
// itself (exported, so the driver's calls reach them) and forwards each to the C library. While
// the watch is on, it notes which mutexes each thread holds, reports a mutex destroyed while
// another thread holds it (the destroy then waits until that thread lets go, so the run goes on
// without the memory being freed under it), and makes every other thread that broadcasts while
// holding a mutex (a rasteriser thread signalling a fence) sleep first: the moment between a
// fence's last count and its unlock, a few instructions long, lasts a millisecond, as it does on
// a machine busy enough to take the processor from that thread there.
// Not built with ThreadSanitizer, whose own definitions of these calls it would replace.
#pragma once

#include <cstdint>

namespace mutexwatch {

// Whether the program's calls reach the watch (false: a build that cannot interpose them).
bool Available();
// Starts watching, the calling thread as the one never slowed; counts start at zero.
void Start(uint32_t broadcastSleepMicroseconds);
void Stop();
// Mutexes destroyed while another thread held them, since Start.
uint64_t DestroyedWhileHeld();
// Broadcasts slowed since Start (none means the driver's threads never came through the watch).
uint64_t SlowedBroadcasts();
// A number the caller sets (its step); DestroyedWhileHeld's first report records it.
void SetMark(int64_t mark);
int64_t FirstReportMark();

}  // namespace mutexwatch
