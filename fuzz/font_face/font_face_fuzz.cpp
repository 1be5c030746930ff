// Font files from anywhere: the bytes are registered as a private face, and a line of text is
// drawn from it as the text atlas takes its glyphs, at cell and character heights, in the face's
// own style and in synthesised bold italic; the same glyphs rendered by FreeType in its other
// modes (1 bit, LCD and LCD_V) go through the coverage the atlas takes. Bad data must be refused
// or give glyphs no larger than the atlas, read within FreeType's bitmaps.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/Log.h"
#include "platform/gpux/Font.h"
#include "platform/gpux/FontFace.h"
#include "platform/gpux/GlyphCoverage.h"

namespace {

constexpr const char* kKey = "gui\\fonts\\fuzz.ttf";
const std::u32string kLine = U"Quill 0~ \u00E9\u20AC\u0416 \U0001F600";

void Quiet(const char*) {}

// Coverage of as many bytes as its size says, within `side` pixels each way.
void Check(const gpux::Coverage& c, int side) {
  const bool fits = c.width >= 0 && c.rows >= 0 && c.width <= side && c.rows <= side &&
                    c.alpha.size() == size_t(c.width) * size_t(c.rows);
  if (!fits) __builtin_trap();
}

// The glyphs of the line in FreeType's other render modes, each turned into coverage; outlines
// whose bitmap the atlas would not take are passed over, as the atlas passes them.
void OtherModes(FT_Face face) {
  const bool sized = FT_IS_SCALABLE(face) ? FT_Set_Pixel_Sizes(face, 0, 14) == 0
                                          : face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0;
  for (const FT_Render_Mode mode : {FT_RENDER_MODE_MONO, FT_RENDER_MODE_LCD, FT_RENDER_MODE_LCD_V}) {
    for (size_t i = 0; sized && i < kLine.size(); ++i) {
      if (FT_Load_Char(face, kLine[i], FT_LOAD_COLOR) != 0) continue;
      if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        if (box.xMax - box.xMin > 160 * 64 || box.yMax - box.yMin > 160 * 64) continue;
      }
      gpux::Coverage coverage;
      if (FT_Render_Glyph(face->glyph, mode) == 0 && gpux::ToCoverage(face->glyph->bitmap, &coverage))
        Check(coverage, 0xFFFF);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (gpu::SetLogSink(Quiet), true);
  (void)quiet;
  if (size > (size_t{1} << 18)) return 0;
  const std::vector<uint8_t> bytes(data, data + size);
  if (gpux::AddFontMemResource(kKey, bytes) == 0) return 0;
  // The family it registered under, as FreeType names it; the face for the other modes.
  static FT_Library library = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  FT_Face face = nullptr;
  if (!library || FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face) != 0) {
    gpux::RemoveFontMemResource(kKey);
    return 0;
  }
  const std::string family = face->family_name ? face->family_name : "";
  for (const int32_t height : {16, -12, 40})
    for (const bool styled : {false, true}) {
      const std::unique_ptr<gpux::FontFace> atHeight = gpux::FontFace::Open(family, height, styled, styled);
      if (!atHeight) continue;
      for (const char32_t c : kLine) Check(atHeight->Glyph(c).coverage, gpux::FontFace::kMaxGlyphSide);
    }
  OtherModes(face);
  FT_Done_Face(face);
  gpux::RemoveFontMemResource(kKey);
  return 0;
}
