// What the program holds in memory, for long plays and the play check "memory": the memory log
// (QUILLANE_MEMORY_LOG=1 with QUILLANE_INPUT) writes a line "Memory: minute M: ..." at every
// minute of the play clock, so that a long run tells what grows with the play and whether it
// levels off; the check judges whether a load or a scene change, repeated, leaves more behind.
#pragma once

#include <cstdint>
#include <string>

// What the program holds now; each figure is cheap to take (no walk over the heap's blocks).
struct st_MemoryFigures {
  uint64_t residentKiB = 0, peakKiB = 0;    // VmRSS and VmHWM
  long long poolSlots = 0, poolBytes = 0;   // the pool's slots out and their bytes (CMemoryMgr)
  int poolChunks = 0;                       // its chunks, 4 MiB each, never given back
  long long poolCarved = 0;                 // the bytes of them ever handed out
  // The heap's blocks in use (the pool's chunks among them): malloc's count over its arenas, or
  // in a sanitizer build the sanitizer's own count of live bytes. free: malloc's free bytes in
  // its arenas (0 in a sanitizer build).
  uint64_t heapInUse = 0, heapFree = 0;
  uint64_t textures = 0, textureBytes = 0;  // the graphics device's (gpu::GetHoldings)
  uint64_t buffers = 0, bufferBytes = 0;
};
st_MemoryFigures TakeMemoryFigures();
// The figures as the log's lines write them.
std::string DescribeMemory(const st_MemoryFigures& figures);

constexpr int kFramesPerMinute = 600;  // the play clock's 0.1 s frames
// The memory log's hook, called at every frame of the play clock (frame from 1): a line at every
// full minute.
void LogMemoryAtMinute(int frame);

// The play check "memory" (PlayChecks.h): "mark" takes the figures a later "kept" compares
// with; "kept [KIB]" holds when the program holds no more than at the mark: no more textures or
// buffers on the device, and the pool's and the heap's bytes at most KIB KiB (default
// kDefaultSlackKiB) above the mark's. A play marks after a first round of what it repeats (the
// caches filled) and asks "kept" after the others. Both log their figures.
class cl_MemoryCheck {
 public:
  // Above the heap's swing between two idle moments of the same scene (up to about 12 MiB, which
  // the driver and the sound's libraries hold at one moment and not at the next), below what four
  // rounds weigh that each left a scene's picture behind. The device's counts are judged exactly.
  static constexpr long long kDefaultSlackKiB = 16 * 1024;

  bool Check(const std::string& argument, std::string* why);

 private:
  bool m_marked = false;
  st_MemoryFigures m_mark;
};
