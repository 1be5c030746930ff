// The copy of one 8-bit picture plane into the caller's rows, as it is or turned clockwise by a
// quarter, a half or three quarters: how a clip whose display matrix turns its picture (a phone's
// portrait clip) is shown, as FFmpeg's own tool turns it. Private to the video library.
#pragma once

#include <cstdint>

namespace platform::video {

// Writes the width × height plane at from (fromPitch bytes a row) into to (toPitch bytes a row),
// turned by turn degrees clockwise (0, 90, 180 or 270; another is taken as 0). A quarter turn
// writes height × width.
void CopyPlaneTurned(uint8_t* to, int32_t toPitch, const uint8_t* from, int fromPitch, uint32_t width,
                     uint32_t height, int turn);

}  // namespace platform::video
