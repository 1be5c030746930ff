// Glyph bitmaps as FreeType renders or loads them, in any of its pixel modes, turned into what the
// text atlas holds: a byte a pixel, 0 for none of the pixel covered and 255 for all of it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

namespace gpux {

// A glyph's coverage: `width` bytes a row, top row first.
struct Coverage {
  int width = 0, rows = 0;
  std::vector<uint8_t> alpha;
};

// The name of a FreeType pixel mode for a line ("mono", "gray2", … "bgra"; "mode N" past those).
std::string PixelModeName(int mode);

// Fills `out` from `bitmap`: 1-bit pixels as 0 or 255; 2- and 4-bit grey, and 8-bit grey of fewer
// than 256 levels (an emboldened strike's), scaled to 0..255; LCD's three columns and LCD_V's three
// rows a pixel as their mean; BGRA by its alpha (its colours are premultiplied by it); rows of
// either flow, top first. False, with `out` empty, for another mode or for rows too short for the
// width: no byte outside |pitch| × rows is read.
bool ToCoverage(const FT_Bitmap& bitmap, Coverage* out);

}  // namespace gpux
