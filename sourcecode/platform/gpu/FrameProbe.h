// What a window test may know of the program's frames: the file QUILLANE_FRAME_PROBE names (made
// by the test) is mapped, and the program counts in it the frames that reached its window. A screen
// that stayed the same because no frame came (one that lasts seconds on a busy machine) is then
// told from one drawn the same again. The test may also ask the next frames to be held, each for a
// span of the program's own processor time before it reaches the window, as on a machine so busy
// that a frame lasts that long.
#pragma once

#include <cstdint>

namespace gpu {

// The environment variable that names the file.
inline constexpr const char* kFrameProbeVariable = "QUILLANE_FRAME_PROBE";

// The file's bytes, shared by the program and the test, each of them read and written atomically.
struct st_FrameProbe {
  uint64_t presented = 0;   // frames that reached the window (the program counts)
  uint32_t holdFrames = 0;  // frames still to hold (the test sets it, the program counts it down)
  uint32_t holdMs = 0;      // the processor milliseconds each held frame spends before it is shown
};

// The window's swap calls HoldProbedFrame before a frame goes to the window, CountProbedFrame
// after. Without the variable both do nothing; a file that cannot be mapped is said once in the log.
void HoldProbedFrame();
void CountProbedFrame();
// A frame made without a window (headless), which reaches none: nothing is counted or held, but
// the file is mapped as a window's first frame maps it, so that one that cannot be is said as well.
void MapProbeWithoutWindow();

}  // namespace gpu
