// Private fonts of every kind of glyph bitmap FreeType hands back (1-bit, 2-, 4- and 8-bit grey
// strikes of BDF and sfnt faces, colour strikes, outlines) drawn as FreeType's own bitmaps say,
// each read by a reader of the test's own; faces of bitmaps only at their nearest strike; what
// a face costs bounded, and what is left out said once for its file.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GlyphOracle.h"
#include "GpuFixture.h"
#include "platform/gpu/Log.h"
#include "platform/gpux/Font.h"
#include "support/HeapPeak.h"
#include "support/LogCapture.h"
#include "support/SmallFonts.h"

namespace gputest {
namespace {

using testsupport::Bytes;
using FontLog = testsupport::tLogCapture<testsupport::tSinkLog<&gpu::SetLogSink>>;

constexpr const char* kDejaVuSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::u32string kCodes = U"AgQ!~0\u00E9";
const std::u16string kLine = u"AgQ!~0\u00E9";

Bytes FontFileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- the walk: a line in every kind of face, against FreeType's bitmaps

struct st_FaceCase {
  const char* what;
  Bytes bytes;
  const char* family;
  int mode;        // the pixel mode FreeType gives the face's glyphs
  int strike;      // the strike the height should select; -1: an outline face
  int32_t height;  // as Font::Create takes it
  bool bold;       // asked of a regular face: synthesised
};

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Strikes of 16 (12 + 4) and 24 (18 + 6) pixels; a BDF face has the first only.
std::vector<testsupport::st_Strike> Strikes(int depth) {
  return {{16, 12, 4, testsupport::PatternGlyphs(kCodes, depth, 12, 4)},
          {24, 18, 6, testsupport::PatternGlyphs(kCodes, depth, 18, 6)}};
}
Bytes Bdf(const char* family, int depth) {
  return Text(testsupport::BdfFont(family, depth, 16, 12, 4, testsupport::PatternGlyphs(kCodes, depth, 12, 4)));
}

std::vector<st_FaceCase> FaceCases() {
  using testsupport::StrikeFont;
  const Bytes boxes = testsupport::OutlineFont("Test Boxes", 1000, 800, -200,
                                               {{U'A', 40, 0, 560, 700, 640},
                                                {U'g', 80, -210, 420, 480, 500},
                                                {U'Q', 33, -17, 611, 777, 700},
                                                {U'!', 100, 0, 180, 720, 300},
                                                {U'~', 50, 300, 450, 390, 520},
                                                {U'0', 60, -5, 470, 705, 560}});
  return {
      {"BDF, 1 bit", Bdf("Test Bdf1", 1), "Test Bdf1", FT_PIXEL_MODE_MONO, 0, -16, false},
      {"BDF, 1 bit, at a cell height it has not", Bdf("Test Bdf1", 1), "Test Bdf1", FT_PIXEL_MODE_MONO, 0, 30, false},
      {"BDF, 1 bit, emboldened", Bdf("Test Bdf1", 1), "Test Bdf1", FT_PIXEL_MODE_MONO, 0, 16, true},
      {"BDF, 2 bits", Bdf("Test Bdf2", 2), "Test Bdf2", FT_PIXEL_MODE_GRAY2, 0, 16, false},
      {"BDF, 2 bits, emboldened (8-bit of 4 levels)", Bdf("Test Bdf2", 2), "Test Bdf2", FT_PIXEL_MODE_GRAY2, 0, 16,
       true},
      {"BDF, 4 bits", Bdf("Test Bdf4", 4), "Test Bdf4", FT_PIXEL_MODE_GRAY4, 0, 11, false},
      {"BDF, 8 bits", Bdf("Test Bdf8", 8), "Test Bdf8", FT_PIXEL_MODE_GRAY, 0, 16, false},
      {"sfnt strikes, 1 bit", StrikeFont("Test Ebdt1", 1, Strikes(1)), "Test Ebdt1", FT_PIXEL_MODE_MONO, 0, -16, false},
      {"sfnt strikes, 1 bit, nearest the cell", StrikeFont("Test Ebdt1", 1, Strikes(1)), "Test Ebdt1",
       FT_PIXEL_MODE_MONO, 1, 21, false},
      {"sfnt strikes, 2 bits", StrikeFont("Test Ebdt2", 2, Strikes(2)), "Test Ebdt2", FT_PIXEL_MODE_GRAY2, 0, 19,
       false},
      {"sfnt strikes, 4 bits", StrikeFont("Test Ebdt4", 4, Strikes(4)), "Test Ebdt4", FT_PIXEL_MODE_GRAY4, 1, -24,
       false},
      {"sfnt strikes, 4 bits, emboldened", StrikeFont("Test Ebdt4", 4, Strikes(4)), "Test Ebdt4", FT_PIXEL_MODE_GRAY4,
       1, 24, true},
      {"sfnt strikes, 8 bits", StrikeFont("Test Ebdt8", 8, Strikes(8)), "Test Ebdt8", FT_PIXEL_MODE_GRAY, 0, 16, false},
      {"colour strikes", StrikeFont("Test Colour", 32, {Strikes(32)[0]}), "Test Colour", FT_PIXEL_MODE_BGRA, 0, 16,
       false},
      {"outlines", boxes, "Test Boxes", FT_PIXEL_MODE_GRAY, -1, 20, false},
      {"outlines, emboldened", boxes, "Test Boxes", FT_PIXEL_MODE_GRAY, -1, -13, true},
      {"DejaVu Sans", FontFileBytes(kDejaVuSansFile), "DejaVu Sans", FT_PIXEL_MODE_GRAY, -1, 16, false},
  };
}

class FontModesTest : public GpuTest {
 protected:
  void SetUp() override {
    width_ = 160, height_ = 48;
    GpuTest::SetUp();
  }
};

TEST_F(FontModesTest, EveryPixelModeIsDrawnAsFreeTypesBitmapSays) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  int index = 0;
  for (const st_FaceCase& c : FaceCases()) {
    SCOPED_TRACE(c.what);
    const std::string key = "gui\\fonts\\modes" + std::to_string(index++) + ".ttf";
    ASSERT_FALSE(c.bytes.empty());
    ASSERT_EQ(gpux::AddFontMemResource(key.c_str(), c.bytes), 1);
    gpux::Font* font = nullptr;
    ASSERT_EQ(gpux::Font::Create(device_, c.height, 0, c.bold ? 700 : 400, 1, false, c.family, &font), gpu::kOk);
    device_->Clear(0, nullptr, gpu::clear::Target, 0xFF000000, 1.0f, 0);
    gpu::Rect box{3, 2, int(width_), int(height_)};
    font->DrawTextW(kLine.c_str(), -1, &box, 0, 0xFFFFFFFF);
    const std::vector<uint32_t> target = ReadTarget();
    font->Release();
    gpux::RemoveFontMemResource(key.c_str());

    // What FreeType makes of the same bytes at the same size, laid out from the pen's start.
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, c.bytes.data(), FT_Long(c.bytes.size()), 0, &face), 0);
    if (c.strike >= 0) {
      ASSERT_FALSE(FT_IS_SCALABLE(face));
      ASSERT_EQ(FT_Select_Size(face, c.strike), 0);
    } else {
      FT_Size_RequestRec request{c.height > 0 ? FT_SIZE_REQUEST_TYPE_CELL : FT_SIZE_REQUEST_TYPE_NOMINAL, 0,
                                 std::abs(c.height) * 64, 0, 0};
      ASSERT_EQ(FT_Request_Size(face, &request), 0);
    }
    std::vector<double> expected(target.size(), 0.0);
    std::vector<int> layers(target.size(), 0);
    int pen = box.left, inked = 0;
    const int baseline = box.top + int((face->size->metrics.ascender + 32) >> 6);
    for (const char32_t code : kCodes) {
      ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_COLOR), 0);
      if (c.bold) FT_GlyphSlot_Embolden(face->glyph);
      ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
      const FT_Bitmap& b = face->glyph->bitmap;
      if (!c.bold) {
        EXPECT_EQ(int(b.pixel_mode), c.mode) << "U+" << std::hex << uint32_t(code);
      }
      for (int y = 0; y < int(b.rows); ++y)
        for (int x = 0; x < int(b.width); ++x) {
          const int px = pen + face->glyph->bitmap_left + x, py = baseline - face->glyph->bitmap_top + y;
          ASSERT_TRUE(px >= 0 && py >= 0 && px < int(width_) && py < int(height_)) << px << "," << py;
          const double a = OracleLevel(b, x, y) / 255.0;
          const size_t at = size_t(py) * width_ + size_t(px);
          expected[at] = a + expected[at] * (1.0 - a);  // white over what is there
          layers[at] += a > 0;
          inked += a > 0;
        }
      pen += int((face->glyph->advance.x + 32) >> 6);
    }
    FT_Done_Face(face);
    EXPECT_GT(inked, 20);
    int wrong = 0;
    for (size_t i = 0; i < target.size() && wrong < 5; ++i) {
      const int want = int(expected[i] * 255.0 + 0.5), got = int(target[i] & 0xFF);
      if (std::abs(want - got) > (layers[i] > 1 ? 1 : 0))
        ++wrong,
            ADD_FAILURE() << "pixel (" << i % width_ << ", " << i / width_ << "): " << got << ", FreeType's " << want;
    }
  }
  FT_Done_FreeType(library);
}

// ---- what a face costs

Bytes Deflate(const Bytes& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9) != Z_OK) return raw;
  out.resize(size);
  return out;
}

TEST_F(FontModesTest, WhatAFaceCostsIsBoundedAndWhatIsLeftOutIsSaidOnceForItsFile) {
  FontLog log;
  // Units so small that a W is 16000 pixels across at a cell of 16 (a bitmap of 244 MiB, and most
  // of a second to rasterise, for a glyph the atlas then dropped): left out unrendered, at every
  // height, said once; the small glyph beside it drawn.
  const Bytes huge =
      testsupport::OutlineFont("Test Huge", 16, 1, 0, {{U'W', 0, 0, 1000, 1000, 0}, {U'i', 0, 0, 1, 1, 2}});
  const char* key = "gui\\fonts\\huge.ttf";
  ASSERT_EQ(gpux::AddFontMemResource(key, huge), 1);
  for (const int32_t height : {16, 24, -16, 16}) {
    SCOPED_TRACE(height);
    gpux::Font* font = nullptr;
    ASSERT_EQ(gpux::Font::Create(device_, height, 0, 400, 1, false, "Test Huge", &font), gpu::kOk);
    device_->Clear(0, nullptr, gpu::clear::Target, 0xFF000000, 1.0f, 0);
    gpu::Rect box{0, 0, int(width_), int(height_)};
    const long long peak = testsupport::HeapPeakOf([&] { font->DrawTextW(u"WiW", -1, &box, 0, 0xFFFFFFFF); });
    if (peak >= 0) {
      EXPECT_LT(peak, 4 << 20);
    }
    const std::vector<uint32_t> target = ReadTarget();
    EXPECT_GT(std::count(target.begin(), target.end(), 0xFFFFFFFFu), 0);  // the i
    font->Release();
  }
  EXPECT_EQ(log.count(std::string("Warning: font '") + key + "': glyph U+0057 is 16000 x 16000 pixels"), 1)
      << log.text();
  gpux::RemoveFontMemResource(key);

  // A WOFF of 32 KB whose tables unpack to 32 MiB is refused as it opens, within its bound; the
  // same face packed without the padding draws.
  const Bytes boxes = testsupport::OutlineFont("Test Packed", 1000, 800, -200, {{U'H', 50, 0, 550, 700, 600}});
  const Bytes bomb = testsupport::WoffOf(boxes, Deflate, size_t{32} << 20);
  ASSERT_LT(bomb.size(), size_t{100} << 10);
  long long peak =
      testsupport::HeapPeakOf([&] { EXPECT_EQ(gpux::AddFontMemResource("gui\\fonts\\bomb.woff", bomb), 0); });
  if (peak >= 0) {
    EXPECT_LT(size_t(peak), (size_t{18} << 20) + 16 * bomb.size());
  }
  EXPECT_TRUE(log.contains("ERROR: font 'gui\\fonts\\bomb.woff': opening it takes more than ")) << log.text();
  EXPECT_EQ(gpux::AddFontMemResource("gui\\fonts\\packed.woff", testsupport::WoffOf(boxes, Deflate)), 1);
  gpux::Font* font = nullptr;
  ASSERT_EQ(gpux::Font::Create(device_, 20, 0, 400, 1, false, "Test Packed", &font), gpu::kOk);
  gpu::Rect box{0, 0, int(width_), int(height_)};
  font->DrawTextW(u"H", -1, &box, 0, 0xFFFFFFFF);
  const std::vector<uint32_t> target = ReadTarget();
  EXPECT_GT(std::count(target.begin(), target.end(), 0xFFFFFFFFu), 50);
  font->Release();
  gpux::RemoveFontMemResource("gui\\fonts\\packed.woff");
}

}  // namespace
}  // namespace gputest
