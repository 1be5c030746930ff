// A watch over the device's GL calls, for the scene fences: this test program defines the GL calls
// at which the software rasteriser begins or ends a scene, and glFenceSync, and forwards each to
// the driver. While the watch is on, it follows the driver's scenes as the calls make them and
// reports every call that would end a scene drawn since the device's last fence (a read, an
// upload into a texture the scene samples, a blit, a draw into another target or sampling a
// target the scene wrote), and every draw after the driver's own scene (a blit) with no fence
// between: each is a scene whose fence the driver could free while a rasteriser thread still
// holds it. Deterministic, where the mutex watch (MutexWatch.h) sees such a free only when the
// threads' timing meets it.
#pragma once

#include <cstdint>
#include <string>

namespace glwatch {

// Starts watching the calls of the current context; counts start at zero.
void Start();
void Stop();
// Calls that would end a scene left without a fence, since Start.
uint64_t Violations();
// The first of them: the call, what the scene held, and the mark set when it came.
std::string FirstViolation();
// Calls seen since Start by kind: "draw", "read", "upload", "compressed" (an upload of compressed
// blocks), "blit", "fence", "switch" (a draw into
// another target than the last one's) and "sample" (a draw sampling a texture drawn into).
uint64_t Seen(const char* kind);
void SetMark(int64_t mark);

}  // namespace glwatch
