#include "platform/gpux/GlyphCoverage.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace gpux {

std::string PixelModeName(int mode) {
  static const char* const kNames[] = {"none", "mono", "gray", "gray2", "gray4", "lcd", "lcd_v", "bgra"};
  if (mode >= 0 && mode < int(std::size(kNames))) return kNames[mode];
  return "mode " + std::to_string(mode);
}

bool ToCoverage(const FT_Bitmap& bitmap, Coverage* out) {
  out->width = out->rows = 0;
  out->alpha.clear();
  int bits = 8, across = 1, down = 1;  // bits a sample; samples a pixel across and down
  int top = 255;                       // the sample's full level
  switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: bits = 1, top = 1; break;
    case FT_PIXEL_MODE_GRAY2: bits = 2, top = 3; break;
    case FT_PIXEL_MODE_GRAY4: bits = 4, top = 15; break;
    case FT_PIXEL_MODE_GRAY:
      // FreeType's renderers give 256 levels; a strike converted to bytes for emboldening keeps
      // its own few.
      if (bitmap.num_grays < 2 || bitmap.num_grays > 256) return false;
      top = bitmap.num_grays - 1;
      break;
    case FT_PIXEL_MODE_LCD: across = 3; break;
    case FT_PIXEL_MODE_LCD_V: down = 3; break;
    case FT_PIXEL_MODE_BGRA: bits = 32; break;
    default: return false;
  }
  if (bitmap.width % unsigned(across) != 0 || bitmap.rows % unsigned(down) != 0) return false;
  if (bitmap.width == 0 || bitmap.rows == 0) return true;
  const size_t pitch = size_t(std::abs(bitmap.pitch));
  if (!bitmap.buffer || pitch < (size_t(bitmap.width) * size_t(bits) + 7) / 8) return false;
  const int width = int(bitmap.width) / across, rows = int(bitmap.rows) / down;
  // The sample at column x of row y, y counted from the top whichever way the rows run.
  const auto sample = [&](unsigned x, unsigned y) -> int {
    const uint8_t* row = bitmap.buffer + (bitmap.pitch < 0 ? bitmap.rows - 1 - y : y) * pitch;
    if (bits == 32) return row[x * 4 + 3];
    const unsigned bit = x * unsigned(bits);
    const int level = row[bit / 8] >> (8 - bits - int(bit % 8)) & ((1 << bits) - 1);
    return std::min(level, top) * 255 / top;
  };
  out->width = width, out->rows = rows;
  out->alpha.resize(size_t(width) * size_t(rows));
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x) {
      int sum = 0;
      for (int j = 0; j < down; ++j)
        for (int i = 0; i < across; ++i) sum += sample(unsigned(x * across + i), unsigned(y * down + j));
      out->alpha[size_t(y) * size_t(width) + size_t(x)] = uint8_t((sum + (across * down) / 2) / (across * down));
    }
  return true;
}

}  // namespace gpux
