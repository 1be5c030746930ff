// FreeType's glyph bitmaps read by the tests' own reader, pixel by pixel, to compare what the
// program makes of them with.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdlib>

namespace gputest {

// A pixel of FreeType's bitmap as its documentation describes each mode, top row first whichever
// way the rows run: 1-bit pixels the highest bit first, 2- and 4-bit levels likewise, bytes of as
// many grey levels as it says, BGRA's fourth byte; LCD and LCD_V as the mean of their three.
inline int OracleLevel(const FT_Bitmap& b, int x, int y) {
  const int down = b.pixel_mode == FT_PIXEL_MODE_LCD_V ? 3 : 1;
  if (down == 3 || b.pixel_mode == FT_PIXEL_MODE_LCD) {
    int sum = 0;
    for (int k = 0; k < 3; ++k) {
      const int sx = down == 3 ? x : 3 * x + k, sy = down == 3 ? 3 * y + k : y;
      const unsigned char* row = b.buffer + (b.pitch >= 0 ? sy : int(b.rows) - 1 - sy) * std::abs(b.pitch);
      sum += row[sx];
    }
    return (sum + 1) / 3;
  }
  const unsigned char* row = b.buffer + (b.pitch >= 0 ? y : int(b.rows) - 1 - y) * std::abs(b.pitch);
  switch (b.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2: return ((row[x / 4] >> (6 - 2 * (x % 4))) & 3) * 85;
    case FT_PIXEL_MODE_GRAY4: return ((row[x / 2] >> (4 - 4 * (x % 2))) & 15) * 17;
    case FT_PIXEL_MODE_GRAY: return row[x] * 255 / (b.num_grays - 1);
    case FT_PIXEL_MODE_BGRA: return row[4 * x + 3];
    default: ADD_FAILURE() << "no pixel of mode " << int(b.pixel_mode); return 0;
  }
}

}  // namespace gputest
