// Glyph bitmaps of every pixel mode FreeType renders, either way up, turned into the atlas's
// coverage as the tests' own reader reads them; modes of no pixels and rows too short refused.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GlyphOracle.h"
#include "platform/gpux/GlyphCoverage.h"

namespace gputest {
namespace {

TEST(GlyphCoverage, EveryModeAndFlowReadsAsTheOracleDoesAndNothingElseIsRead) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::vector<uint8_t> dejaVu{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(library, dejaVu.data(), FT_Long(dejaVu.size()), 0, &face), 0);
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 19), 0);
  const FT_Render_Mode modes[] = {FT_RENDER_MODE_MONO, FT_RENDER_MODE_NORMAL, FT_RENDER_MODE_LCD, FT_RENDER_MODE_LCD_V};
  for (const FT_Render_Mode mode : modes)
    for (const char32_t code : std::u32string(U"W&g")) {
      ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_DEFAULT), 0);
      ASSERT_EQ(FT_Render_Glyph(face->glyph, mode), 0);
      const FT_Bitmap& rendered = face->glyph->bitmap;
      // The same rows in a buffer of exactly |pitch| × rows, as drawn and upside down.
      const size_t pitch = size_t(std::abs(rendered.pitch));
      for (const bool up : {false, true}) {
        SCOPED_TRACE(gpux::PixelModeName(rendered.pixel_mode) + (up ? ", rows up" : ", rows down"));
        std::vector<uint8_t> rows(pitch * rendered.rows);
        for (size_t y = 0; y < rendered.rows; ++y)
          std::memcpy(&rows[(up ? rendered.rows - 1 - y : y) * pitch], rendered.buffer + y * pitch, pitch);
        FT_Bitmap b = rendered;
        b.buffer = rows.data();
        b.pitch = up ? -int(pitch) : int(pitch);
        gpux::Coverage out;
        ASSERT_TRUE(gpux::ToCoverage(b, &out));
        const int across = b.pixel_mode == FT_PIXEL_MODE_LCD ? 3 : 1,
                  down = b.pixel_mode == FT_PIXEL_MODE_LCD_V ? 3 : 1;
        ASSERT_EQ(out.width, int(b.width) / across);
        ASSERT_EQ(out.rows, int(b.rows) / down);
        for (int y = 0; y < out.rows; ++y)
          for (int x = 0; x < out.width; ++x)
            ASSERT_EQ(out.alpha[size_t(y * out.width + x)], OracleLevel(b, x, y)) << x << "," << y;
      }
    }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  // Refused by name, nothing read: modes of no pixels, rows shorter than the width, levels unknown.
  std::vector<uint8_t> row(4, 0xFF);
  const auto bitmap = [&row](int mode, unsigned width, int pitch, unsigned short grays = 256) {
    FT_Bitmap b{};
    b.rows = 1, b.width = width, b.pitch = pitch, b.buffer = row.data(), b.pixel_mode = (unsigned char)mode;
    b.num_grays = grays;
    return b;
  };
  gpux::Coverage out;
  EXPECT_FALSE(gpux::ToCoverage(bitmap(FT_PIXEL_MODE_NONE, 4, 4), &out));
  EXPECT_FALSE(gpux::ToCoverage(bitmap(9, 4, 4), &out));
  EXPECT_FALSE(gpux::ToCoverage(bitmap(FT_PIXEL_MODE_GRAY, 5, 4), &out));
  EXPECT_FALSE(gpux::ToCoverage(bitmap(FT_PIXEL_MODE_BGRA, 2, -4), &out));
  EXPECT_FALSE(gpux::ToCoverage(bitmap(FT_PIXEL_MODE_LCD, 4, 4), &out));
  EXPECT_FALSE(gpux::ToCoverage(bitmap(FT_PIXEL_MODE_GRAY, 4, 4, 1), &out));
  EXPECT_TRUE(out.alpha.empty());
  EXPECT_TRUE(gpux::ToCoverage(bitmap(FT_PIXEL_MODE_MONO, 32, -4), &out));
  EXPECT_EQ(out.alpha, std::vector<uint8_t>(32, 255));
  EXPECT_EQ(gpux::PixelModeName(FT_PIXEL_MODE_GRAY4), "gray4");
  EXPECT_EQ(gpux::PixelModeName(9), "mode 9");
}

}  // namespace
}  // namespace gputest
