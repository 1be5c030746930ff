/*
 * Copies one 8-bit plane row by row into a destination with its own pitch, either straight or
 * turned clockwise. In each turned case, every destination byte is read from its source row and
 * column through a single indexing helper.
 */
#include "platform/video/PlaneCopy.h"

#include <cstddef>
#include <cstring>

namespace platform::video {

void CopyPlaneTurned(uint8_t* to, int32_t toPitch, const uint8_t* from, int fromPitch, uint32_t width,
                     uint32_t height, int turn) {
  const auto at = [from, fromPitch](uint32_t row, uint32_t column) {
    // The row index is widened before it is multiplied, so row × pitch does not overflow an int.
    return from[static_cast<ptrdiff_t>(row) * fromPitch + column];
  };
  switch (turn) {
    case 90:  // the left column becomes the top row
      for (uint32_t y = 0; y < width; ++y) {
        uint8_t* out = to + static_cast<ptrdiff_t>(y) * toPitch;
        // Output row y is source column y read from the bottom up: for a plane 2 wide and 3 high,
        // output row 0 is source rows 2, 1, 0 of column 0.
        for (uint32_t x = 0; x < height; ++x) out[x] = at(height - 1 - x, y);
      }
      return;
    case 180:
      for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = to + static_cast<ptrdiff_t>(y) * toPitch;
        for (uint32_t x = 0; x < width; ++x) out[x] = at(height - 1 - y, width - 1 - x);
      }
      return;
    case 270:  // the right column becomes the top row
      for (uint32_t y = 0; y < width; ++y) {
        uint8_t* out = to + static_cast<ptrdiff_t>(y) * toPitch;
        // Output row y is source column width−1−y read from the top down.
        for (uint32_t x = 0; x < height; ++x) out[x] = at(x, width - 1 - y);
      }
      return;
    default:
      // Any other angle is copied straight, width bytes per row.
      for (uint32_t row = 0; row < height; ++row)
        std::memcpy(to + static_cast<ptrdiff_t>(row) * toPitch, from + static_cast<ptrdiff_t>(row) * fromPitch, width);
  }
}

}  // namespace platform::video
