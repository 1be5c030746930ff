// Image files to textures, the DDS reader, the skinning effect and the video shaders.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GpuFixture.h"
#include "platform/gpu/Log.h"
#include "platform/gpu/Png.h"
#include "platform/gpux/Dds.h"
#include "platform/gpux/Effect.h"
#include "platform/gpux/TextureLoad.h"
#include "platform/gpux/VideoShaders.h"
#include "support/LogCapture.h"
#include "support/PictureBytes.h"
#include "support/ScratchFolder.h"

namespace gputest {
namespace {

using namespace gpu;

using LogCapture = testsupport::tLogCapture<testsupport::tSinkLog<&gpu::SetLogSink>>;

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A DDS file: header, then the given level bytes.
std::vector<uint8_t> MakeDds(uint32_t w, uint32_t h, uint32_t mips, uint32_t fourcc, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b = {'D', 'D', 'S', ' '};
  Put32(b, 124);
  Put32(b, 0x1007 | (mips > 1 ? 0x20000 : 0));
  Put32(b, h), Put32(b, w), Put32(b, 0), Put32(b, 0), Put32(b, mips);
  for (int i = 0; i < 11; ++i) Put32(b, 0);
  Put32(b, 32);
  if (fourcc) {
    Put32(b, 0x4), Put32(b, fourcc);
    for (int i = 0; i < 5; ++i) Put32(b, 0);
  } else {  // A8R8G8B8
    Put32(b, 0x41), Put32(b, 0), Put32(b, 32), Put32(b, 0xFF0000), Put32(b, 0xFF00), Put32(b, 0xFF), Put32(b, 0xFF000000u);
  }
  Put32(b, 0x1000), Put32(b, 0), Put32(b, 0), Put32(b, 0), Put32(b, 0);
  EXPECT_EQ(b.size(), 128u);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

const uint8_t kRedBlueBlock[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};

TEST(DdsRead, LevelsAndFormats) {
  std::vector<uint8_t> levels;
  for (int i = 0; i < 5; ++i) levels.insert(levels.end(), kRedBlueBlock, kRedBlueBlock + 8);  // 8×4 (2 blocks), 4×2, 2×1, 1×1
  const auto file = MakeDds(8, 4, 4, fmt::DXT1, levels);
  gpux::DdsImage image;
  ASSERT_TRUE(gpux::ReadDds(file.data(), file.size(), "t.dds", &image));
  EXPECT_EQ(image.format, fmt::DXT1);
  ASSERT_EQ(image.levels.size(), 4u);
  EXPECT_EQ(image.levels[0].data.size(), 16u);
  EXPECT_EQ(image.levels[2].width, 2u);
  EXPECT_EQ(image.levels[3].height, 1u);
}

TEST(DdsRead, BadFilesAreRefusedWithALogLine) {
  LogCapture capture;
  std::vector<uint8_t> levels(16, 0);
  auto file = MakeDds(8, 4, 1, fmt::DXT1, levels);
  gpux::DdsImage image;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"truncated level", std::vector<uint8_t>(file.begin(), file.end() - 1), "extends past end"},
      {"short header", std::vector<uint8_t>(file.begin(), file.begin() + 60), "header truncated"},
      {"too many levels", MakeDds(8, 4, 9, fmt::DXT1, levels), "mip levels"},
      {"unknown fourcc", MakeDds(8, 4, 1, 0x31495441, levels), "unsupported pixel format"},
      {"zero size", MakeDds(0, 4, 1, fmt::DXT1, levels), "out of range"},
  };
  for (const auto& c : cases) {
    capture.clear();
    EXPECT_FALSE(gpux::ReadDds(c.bytes.data(), c.bytes.size(), "bad.dds", &image)) << c.what;
    EXPECT_TRUE(capture.contains("ERROR: dds 'bad.dds'")) << c.what;
    EXPECT_TRUE(capture.contains(c.message)) << c.what << ": " << capture.text();
  }
}

// The same file under a DX10 head: fourcc "DX10", then DXGI format, dimension, flags, array size, flags.
std::vector<uint8_t> WithDx10Head(std::vector<uint8_t> file, uint32_t dxgi, uint32_t dimension = 3, uint32_t array = 1) {
  std::vector<uint8_t> head;
  Put32(head, dxgi), Put32(head, dimension), Put32(head, 0), Put32(head, array), Put32(head, 0);
  file[80] = 0x4, file[81] = file[82] = file[83] = 0;  // the pixel format's flags: a fourcc
  std::memcpy(file.data() + 84, "DX10", 4);
  file.insert(file.begin() + 128, head.begin(), head.end());
  return file;
}

// Tools now write DX10 heads by default: BC1 and BC3 under one read as their old-head twins, levels
// and bytes alike; a DXGI format or a texture kind the reader does not take is refused by name.
TEST(DdsRead, ADx10HeadOfAFormatTheOldHeadHasReadsAsItsTwin) {
  std::vector<uint8_t> blocks;
  for (int i = 0; i < 5 * 16; ++i) blocks.push_back(uint8_t(i * 37 + 11));  // BC3: 16 bytes a block, 8x4 and down
  const struct {
    uint32_t fourcc, dxgi;
  } kinds[] = {{fmt::DXT1, 71}, {fmt::DXT1, 72}, {fmt::DXT5, 77}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.dxgi);
    const std::vector<uint8_t> old = MakeDds(8, 4, 4, k.fourcc, blocks), dx10 = WithDx10Head(old, k.dxgi);
    gpux::DdsImage a, b;
    LogCapture capture;
    ASSERT_TRUE(gpux::ReadDds(old.data(), old.size(), "old.dds", &a));
    ASSERT_TRUE(gpux::ReadDds(dx10.data(), dx10.size(), "dx10.dds", &b)) << capture.text();
    EXPECT_EQ(b.format, a.format);
    ASSERT_EQ(b.levels.size(), a.levels.size());
    for (size_t i = 0; i < a.levels.size(); ++i) EXPECT_EQ(b.levels[i].data, a.levels[i].data) << i;
    gpux::DdsTop top{};
    ASSERT_TRUE(gpux::ReadDdsTop(dx10.data(), dx10.size(), "dx10.dds", &top));
    EXPECT_EQ(std::vector<uint8_t>(top.data, top.data + top.size), a.levels[0].data);
  }
  const std::vector<uint8_t> bc1 = MakeDds(8, 4, 1, fmt::DXT1, std::vector<uint8_t>(16, 0));
  const std::vector<uint8_t> bc1Dx10 = WithDx10Head(bc1, 71);
  const struct {
    std::vector<uint8_t> file;
    const char* message;
  } refused[] = {{WithDx10Head(bc1, 98), "DXGI format 98"},  // BC7
                 {WithDx10Head(bc1, 71, 3, 6), "array of 6"},
                 {WithDx10Head(bc1, 71, 4), "dimension 4"},
                 {std::vector<uint8_t>(bc1Dx10.begin(), bc1Dx10.begin() + 140), "DX10 head truncated"}};
  for (const auto& r : refused) {
    LogCapture capture;
    gpux::DdsImage image;
    EXPECT_FALSE(gpux::ReadDds(r.file.data(), r.file.size(), "bad.dds", &image));
    EXPECT_TRUE(capture.contains("ERROR: dds 'bad.dds'") && capture.contains(r.message)) << capture.text();
  }
}

// A 24-bit uncompressed TGA, bottom row first as the format stores it by default.
std::vector<uint8_t> MakeTga(uint32_t w, uint32_t h, const std::vector<uint32_t>& topFirst) {
  std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), 0, uint8_t(h), 0, 24, 0};
  for (uint32_t y = h; y-- > 0;)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t c = topFirst[y * w + x];
      b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8)), b.push_back(uint8_t(c >> 16));
    }
  return b;
}

class LoadTest : public GpuTest {
 protected:
  std::vector<uint32_t> Level(Texture* t, uint32_t level) {
    SurfaceDesc desc;
    t->GetLevelDesc(level, &desc);
    LockedRect locked;
    std::vector<uint32_t> out(size_t(desc.width) * desc.height);
    t->LockRect(level, &locked, nullptr, lock::ReadOnly);
    for (uint32_t y = 0; y < desc.height; ++y)
      std::memcpy(&out[size_t(y) * desc.width], static_cast<uint8_t*>(locked.bits) + size_t(y) * uint32_t(locked.pitch),
                  desc.width * 4);
    t->UnlockRect(level);
    return out;
  }
};

TEST_F(LoadTest, TgaSizesRoundUpOrStayAndPadWithTransparentBlack) {
  const std::vector<uint32_t> pixels = {0xFF102030, 0xFF405060, 0xFF708090, 0xFF000000, 0xFFFFFFFF, 0xFF0000FF};
  const auto file = MakeTga(3, 2, pixels);
  Texture* t = nullptr;
  gpux::ImageInfo info{};
  ASSERT_EQ(gpux::CreateTextureFromFileInMemoryEx(device_, file.data(), file.size(), gpux::kDefault, gpux::kDefault, 1, 0,
                                                  fmt::A8R8G8B8, pool::Scratch, gpux::filter::None, gpux::filter::None, 0,
                                                  &info, &t), kOk);
  EXPECT_EQ(info.width, 3u);
  EXPECT_EQ(info.imageFileFormat, uint32_t(gpux::kTga));
  EXPECT_EQ(info.format, fmt::X8R8G8B8);
  EXPECT_EQ(t->Width(), 4u);
  EXPECT_EQ(t->Height(), 2u);
  auto level = Level(t, 0);
  EXPECT_EQ(level[0], 0xFF102030u);
  EXPECT_EQ(level[2], 0xFF708090u);
  EXPECT_EQ(level[3], 0u);  // the margin
  EXPECT_EQ(level[4 + 2], 0xFF0000FFu);
  t->Release();
  // The file's own size, a full chain, and a colour key.
  ASSERT_EQ(gpux::CreateTextureFromFileInMemoryEx(device_, file.data(), file.size(), gpux::kDefaultNonPow2,
                                                  gpux::kDefaultNonPow2, 0, 0, fmt::A8R8G8B8, pool::Managed,
                                                  gpux::filter::Triangle, gpux::filter::Triangle, 0xFF000000, nullptr, &t),
            kOk);
  EXPECT_EQ(t->Width(), 3u);
  EXPECT_EQ(t->GetLevelCount(), 2u);  // 3×2, 1×1
  level = Level(t, 0);
  EXPECT_EQ(level[3], 0u);  // opaque black keyed out
  EXPECT_EQ(level[4], 0xFFFFFFFFu);
  t->Release();
}

TEST_F(LoadTest, PngKeepsAlphaAndMipLevelsAverage) {
  const std::vector<uint32_t> pixels = {0x80FF0000, 0x80FF0000, 0x8000FF00, 0x8000FF00,
                                        0x80FF0000, 0x80FF0000, 0x8000FF00, 0x8000FF00};
  const testsupport::cl_ScratchFolder scratch("gpux_load");  // not a name another run may share
  ASSERT_FALSE(scratch.path().empty());
  const std::string path = (scratch.path() / "load.png").string();
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePng(4, 2, pixels.data(), 16, true, png));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  Texture* t = nullptr;
  gpux::ImageInfo info{};
  ASSERT_EQ(gpux::CreateTextureFromFileEx(device_, path.c_str(), gpux::kDefault, gpux::kDefault, 0, 0, fmt::FromFile,
                                          pool::Managed, gpux::filter::Triangle, gpux::filter::Triangle, 0, &info, &t),
            kOk);
  EXPECT_EQ(info.imageFileFormat, uint32_t(gpux::kPng));
  EXPECT_EQ(t->Format(), fmt::A8R8G8B8);
  ASSERT_EQ(t->GetLevelCount(), 3u);  // 4×2, 2×1, 1×1
  EXPECT_EQ(Level(t, 0)[0], 0x80FF0000u);
  EXPECT_EQ(Level(t, 1)[1], 0x8000FF00u);
  EXPECT_TRUE(ColorNear(Level(t, 2)[0], 0x80808000u, 1));
  t->Release();
}

TEST_F(LoadTest, DdsGoesInAsStoredOrDecodedOnRequest) {
  std::vector<uint8_t> levels;
  for (int i = 0; i < 3; ++i) levels.insert(levels.end(), kRedBlueBlock, kRedBlueBlock + 8);
  const auto file = MakeDds(4, 4, 3, fmt::DXT1, levels);
  Texture* t = nullptr;
  ASSERT_EQ(gpux::CreateTextureFromFileInMemoryEx(device_, file.data(), file.size(), gpux::kDefault, gpux::kDefault, 0, 0,
                                                  fmt::FromFile, pool::Managed, gpux::filter::Triangle,
                                                  gpux::filter::Triangle, 0, nullptr, &t),
            kOk);
  EXPECT_EQ(t->Format(), fmt::DXT1);
  EXPECT_EQ(t->GetLevelCount(), 3u);
  t->Release();
  ASSERT_EQ(gpux::CreateTextureFromFileInMemoryEx(device_, file.data(), file.size(), gpux::kDefault, gpux::kDefault, 1, 0,
                                                  fmt::A8R8G8B8, pool::Managed, gpux::filter::None, gpux::filter::None, 0,
                                                  nullptr, &t),
            kOk);
  EXPECT_EQ(t->Format(), fmt::A8R8G8B8);
  const auto level = Level(t, 0);
  EXPECT_EQ(level[0], 0xFFFF0000u);
  EXPECT_EQ(level[1], 0xFF0000FFu);
  t->Release();
  // An uncompressed DDS and the conversion the other way, into DXT5.
  std::vector<uint8_t> argb(16 * 4, 0x80);
  const auto plain = MakeDds(4, 4, 1, 0, argb);
  ASSERT_EQ(gpux::CreateTextureFromFileInMemoryEx(device_, plain.data(), plain.size(), gpux::kDefault, gpux::kDefault, 1,
                                                  0, fmt::DXT5, pool::Managed, gpux::filter::None, gpux::filter::None, 0,
                                                  nullptr, &t),
            kOk);
  EXPECT_EQ(t->Format(), fmt::DXT5);
  t->Release();
}

// A TGA cut short, plain or run-length coded, is refused by name, never drawn with zeros for the rest.
TEST(TgaDecode, FilesCutShortAreRefusedWithTheirName) {
  const std::vector<uint8_t> plain = MakeTga(4, 4, std::vector<uint32_t>(16, 0x336699u));
  std::vector<uint8_t> runs = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0};
  for (uint8_t b : {0x87, 1, 2, 3}) runs.push_back(b);  // 8 pixels of one colour
  runs.push_back(0x07);                                   // 8 pixels given one by one
  for (int i = 0; i < 8 * 3; ++i) runs.push_back(uint8_t(i));
  const std::vector<uint8_t>* const wholes[] = {&plain, &runs};
  for (const std::vector<uint8_t>* whole : wholes) {
    gpux::Image image;
    EXPECT_TRUE(gpux::DecodeImage(whole->data(), whole->size(), "whole.tga", &image));
    EXPECT_EQ(image.width * image.height, 16u);
    for (size_t cut : {whole->size() - 1, size_t(30), size_t(18)}) {
      LogCapture capture;
      EXPECT_FALSE(gpux::DecodeImage(whole->data(), cut, "cut.tga", &image)) << cut;
      EXPECT_TRUE(capture.contains("ERROR: image 'cut.tga': cut short")) << capture.text();
    }
  }
}

// A TGA carries alpha where its colours have room for it: a mapped picture's entries (not its
// indices) of 32 or 16 bits, true colour of 32 or 16 bits (counted by the head or not), grey with
// alpha when counted. Two pixels each, the first with its alpha byte or bit 0, the second all ones:
// the first drawn transparent exactly where the picture carries alpha.
TEST(TgaDecode, AlphaIsWhereTheColoursHoldTheAttributeBits) {
  const struct {
    uint8_t type, bits, mapBits;
    bool alpha;
  } cases[] = {
      {1, 8, 24, false},  {1, 16, 24, false}, {1, 8, 32, true},   {1, 16, 32, true},  {1, 8, 16, true},
      {1, 16, 15, false}, {2, 24, 0, false},  {2, 32, 0, true},   {2, 16, 0, true},   {2, 15, 0, false},
      {3, 8, 0, false},   {3, 16, 0, true},
  };
  for (const auto& c : cases)
    for (const uint8_t alphaBits : {0, 8}) {
      SCOPED_TRACE(testing::Message() << "type " << int(c.type) << ", " << int(c.bits) << " bits, map of "
                                      << int(c.mapBits) << ", alpha bits " << int(alphaBits));
      const uint8_t mapped = c.type == 1;
      std::vector<uint8_t> file = {0, mapped, c.type, 0, 0, uint8_t(mapped ? 2 : 0), 0, c.mapBits, 0, 0, 0, 0, 2, 0, 1, 0,
                                   c.bits, uint8_t(0x20 | alphaBits)};
      // Two colours: the first's alpha byte or bit 0, the second all ones.
      const size_t colourBytes = ((mapped ? c.mapBits : c.bits) + 7) / 8;
      const bool lastByteAlpha = (mapped ? c.mapBits : c.bits) == 32 || (mapped ? c.mapBits : c.bits) == 16;
      std::vector<uint8_t> colours(colourBytes, 0x80);
      if (lastByteAlpha) colours.back() = 0x00;
      colours.resize(2 * colourBytes, 0xFF);
      if (mapped) {
        file.insert(file.end(), colours.begin(), colours.end());
        file.insert(file.end(), {0, 1});
        if (c.bits == 16) file.insert(file.end() - 1, 0), file.push_back(0);
      } else {
        file.insert(file.end(), colours.begin(), colours.end());
      }
      gpux::Image image;
      LogCapture capture;
      ASSERT_TRUE(gpux::DecodeImage(file.data(), file.size(), "a.tga", &image)) << capture.text();
      const bool alpha = c.alpha && (alphaBits > 0 || c.type != 3);
      EXPECT_EQ(image.hasAlpha, alpha);
      EXPECT_EQ(image.pixels[0] >> 24, alpha ? 0u : 0xFFu);
      EXPECT_EQ(image.pixels[1] >> 24, 0xFFu);
    }
}

// A 16-bit TGA's top bits are its alpha where they vary, counted by the head or not; bits 0 in every
// pixel (TrueVision's own sample counts one bit and leaves it 0) give an opaque picture, never an
// invisible one, and so does a TGA 2.0 extension area that calls them undefined data (type 2)
// where the head counts none.
TEST(TgaDecode, SixteenBitAttributeBitsAreAlphaUnlessZeroEverywhereOrDeclaredUndefined) {
  for (const int extension : {-1, 2, 3})
    for (const uint8_t counted : {0, 1})
      for (const bool vary : {false, true}) {
        SCOPED_TRACE(testing::Message() << "extension type " << extension << ", alpha bits " << int(counted)
                                        << (vary ? ", bits vary" : ", bits 0"));
        std::vector<uint8_t> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 16, uint8_t(0x20 | counted)};
        file.insert(file.end(), {0x1F, 0x00, 0xE0, uint8_t(vary ? 0x83 : 0x03)});  // blue; green, bit 1 or 0
        if (extension >= 0) testsupport::AppendTgaExtension(file, uint8_t(extension));
        gpux::Image image;
        LogCapture capture;
        ASSERT_TRUE(gpux::DecodeImage(file.data(), file.size(), "sample.tga", &image)) << capture.text();
        const bool alpha = vary && (counted || extension != 2);
        EXPECT_EQ(image.hasAlpha, alpha);
        EXPECT_EQ(image.pixels[0], alpha ? 0x000000FFu : 0xFF0000FFu);
        EXPECT_EQ(image.pixels[1], 0xFF00FF00u);
      }
}

// Where a 32-bit TGA's fourth bytes vary, or a 16-bit TGA's top bit varies and its head counts it,
// the picture is drawn with that alpha whatever its extension area's attribute type says ("no
// alpha" or "undefined data", as some writers leave it) and whether the head counts 8 alpha bits
// or none (a drawing suite's export): raw and run-length coded, stored either way up. Where the
// alpha is the same in every pixel, or one bit varies uncounted, the extension area decides, and
// attribute bits 0 everywhere make it opaque unless eight of them are counted (an empty frame of a
// strip stays invisible; TrueVision's own samples count none).
TEST(TgaDecode, AlphaThatVariesIsKeptWhateverTheExtensionAreaSays) {
  const std::vector<uint32_t> gradient = testsupport::RadialGradient(16);
  const auto constant = [](uint32_t stored) { return std::vector<uint32_t>(16 * 16, stored); };
  std::vector<uint32_t> oneBitVarying = constant(0x03E0);
  for (size_t i = 0; i < oneBitVarying.size(); i += 3) oneBitVarying[i] = 0x801F;
  const uint32_t noAlpha = 0, undefined = 2, noArea = 0xFF;
  const struct {
    const char* what;
    uint8_t bits, alphaBits;
    bool rle, topFirst;
    uint32_t extension;
    std::vector<uint32_t> stored;
    int alpha;  // -1: the pixels' own; else every pixel's
  } cases[] = {
      {"gradient", 32, 8, false, true, noAlpha, gradient, -1},
      {"gradient stored bottom first", 32, 8, false, false, noAlpha, gradient, -1},
      {"gradient run-length coded", 32, 8, true, false, noAlpha, gradient, -1},
      {"16-bit, its one bit varying", 16, 1, true, true, undefined, oneBitVarying, -1},
      {"constant alpha called none", 32, 8, true, false, noAlpha, constant(0x80336699), 0xFF},
      {"alpha 0 everywhere called none", 32, 8, false, false, noAlpha, constant(0x00336699), 0xFF},
      {"one bit 0 everywhere", 16, 1, false, false, noArea, constant(0x1234), 0xFF},
      {"one bit set everywhere called none", 16, 1, false, false, noAlpha, constant(0x9234), 0xFF},
      {"uncounted varying alpha called none", 32, 0, false, true, noAlpha, gradient, -1},
      {"uncounted varying alpha called none, run-length coded", 32, 0, true, false, noAlpha, gradient, -1},
      {"uncounted varying alpha called undefined", 32, 0, false, false, undefined, gradient, -1},
      {"uncounted varying alpha called undefined, type 1", 32, 0, true, true, 1, gradient, -1},
      {"uncounted alpha 0 everywhere called none", 32, 0, true, false, noAlpha, constant(0x00336699), 0xFF},
      {"uncounted alpha 0 everywhere", 32, 0, false, false, noArea, constant(0x00336699), 0xFF},
      {"16-bit, its one bit varying uncounted", 16, 0, false, true, undefined, oneBitVarying, 0xFF},
      {"constant alpha", 32, 8, true, true, noArea, constant(0x80336699), 0x80},
      {"counted alpha 0 everywhere", 32, 8, false, true, noArea, constant(0x00336699), 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::Bytes file = testsupport::Tga(16, 16, c.bits, c.alphaBits, c.rle, c.topFirst, c.stored);
    if (c.extension != noArea) testsupport::AppendTgaExtension(file, uint8_t(c.extension));
    gpux::Image image;
    LogCapture capture;
    ASSERT_TRUE(gpux::DecodeImage(file.data(), file.size(), "gradient.tga", &image)) << capture.text();
    EXPECT_EQ(image.hasAlpha, c.alpha != 0xFF);
    size_t wrong = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      const uint32_t stored = c.stored[i], own = c.bits == 32 ? stored >> 24 : (stored >> 15) * 255;
      const uint32_t colour = c.bits == 32 ? stored & 0xFFFFFF : image.pixels[i] & 0xFFFFFF;
      wrong += image.pixels[i] != ((c.alpha < 0 ? own : uint32_t(c.alpha)) << 24 | colour);
    }
    EXPECT_EQ(wrong, 0u) << "of " << image.pixels.size() << " pixels";
  }
}

// Bytes this process has read from files so far (the kernel's count, /proc/self/io).
uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  for (std::string key; io >> key;) {
    uint64_t value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return 0;
}

// A 64 MiB file that is no picture (no signature, no TGA head) is refused by its first bytes with its
// line, having cost a read of its head only; a picture (with bytes after its pixels) is read whole.
TEST(WholeFileRead, ALargeFileThatIsNoPictureIsRefusedByItsHeadAlone) {
  const testsupport::cl_ScratchFolder scratch("gpux_head");
  ASSERT_FALSE(scratch.path().empty());
  const std::string junk = (scratch.path() / "junk.tga").string(), picture = (scratch.path() / "big.tga").string();
  constexpr uintmax_t kSize = uintmax_t(64) << 20;
  std::ofstream(junk, std::ios::binary) << "Sixty-four mebibytes of nothing";
  std::filesystem::resize_file(junk, kSize);  // sparse: nothing written to the disk
  std::vector<uint8_t> tga = MakeTga(4, 4, std::vector<uint32_t>(16, 0x336699u));
  tga.resize(size_t(3) << 20, 0x5A);
  std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));

  std::vector<uint8_t> bytes;
  LogCapture capture;
  const uint64_t before = BytesReadSoFar();
  EXPECT_FALSE(gpux::ReadWholeFile(junk.c_str(), &bytes));
  const uint64_t read = BytesReadSoFar() - before;
  EXPECT_TRUE(capture.contains("ERROR: image '" + junk + "': not a picture")) << capture.text();
  EXPECT_LT(read, uint64_t(1) << 20) << "the reader read past the head";
  ASSERT_TRUE(gpux::ReadWholeFile(picture.c_str(), &bytes));
  EXPECT_TRUE(bytes == tga);
}

// A 32-bit TGA whose head counts no alpha bits, as sprite tools write them: fourth bytes that hold
// transparency are its alpha, plain, run-length coded or through a map of 32-bit entries; fourth
// bytes all 0 (as other writers leave them) are an opaque picture.
TEST(TgaDecode, FourthBytesAreAlphaUnlessAllZeroWhenTheHeadCountsNoAlphaBits) {
  const uint8_t seeThrough[] = {0x00, 0x80, 0xFF, 0x40}, none[] = {0, 0, 0, 0};
  for (const uint8_t* alpha : {seeThrough, none})
    for (const uint8_t type : {2, 10, 1}) {
      SCOPED_TRACE(testing::Message() << "type " << int(type) << (alpha == none ? ", fourth bytes 0" : ""));
      // Two rows of two pixels, top first, each colour its own.
      const uint8_t mapped = type == 1;
      std::vector<uint8_t> file = {0, mapped, type, 0, 0, uint8_t(mapped ? 4 : 0), 0, uint8_t(mapped ? 32 : 0),
                                   0, 0, 0, 0, 2, 0, 2, 0, uint8_t(mapped ? 8 : 32), 0x20};
      std::vector<uint8_t> colours;
      for (uint8_t i = 0; i < 4; ++i) colours.insert(colours.end(), {uint8_t(0x10 * i), 0x22, 0x33, alpha[i]});
      if (mapped) {
        file.insert(file.end(), colours.begin(), colours.end());
        file.insert(file.end(), {0, 1, 2, 3});
      } else if (type == 10) {
        file.push_back(0x00);  // the first pixel alone, then a run of one and a stretch of two
        file.insert(file.end(), colours.begin(), colours.begin() + 4);
        file.push_back(0x80);
        file.insert(file.end(), colours.begin() + 4, colours.begin() + 8);
        file.push_back(0x01);
        file.insert(file.end(), colours.begin() + 8, colours.end());
      } else {
        file.insert(file.end(), colours.begin(), colours.end());
      }
      gpux::Image image;
      LogCapture capture;
      ASSERT_TRUE(gpux::DecodeImage(file.data(), file.size(), "sprite.tga", &image)) << capture.text();
      EXPECT_EQ(image.hasAlpha, alpha != none);
      for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(image.pixels[i], uint32_t(alpha == none ? 0xFF : alpha[i]) << 24 | 0x332200u | 0x10 * i) << i;
    }
}

// The size read from a file's head alone is the size the decoder finds, for each format the
// loaders take; every shorter head tells that size or nothing, never another.
TEST(ImageHead, TellsTheSizeTheDecoderFindsOrNothing) {
  std::vector<uint8_t> png;
  const std::vector<uint32_t> pixels(5 * 3, 0xFF336699u);
  ASSERT_TRUE(EncodePng(5, 3, pixels.data(), 5 * 4, true, png));
  std::ifstream bmp(std::string(QUILLANE_DATA_DIR) + "/Scenes/Test/Test.bmp", std::ios::binary);
  const std::vector<uint8_t> bmpFile((std::istreambuf_iterator<char>(bmp)), std::istreambuf_iterator<char>());
  // A JPEG's markers up to its frame (the decoder is not asked: there are no scans).
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J',  'F',  0xFF, 0xFF, 0xDB, 0x00, 0x03, 0x00,
                                     0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x01, 0x23, 0x04, 0x56, 0x01, 0x01, 0x11, 0x00};
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    uint32_t width, height;  // 0: as the decoder finds
  } files[] = {{"tga", MakeTga(7, 5, std::vector<uint32_t>(35, 0x336699u)), 0, 0},
               {"png", png, 0, 0},
               {"bmp", bmpFile, 0, 0},
               {"dds", MakeDds(8, 4, 1, 0, std::vector<uint8_t>(8 * 4 * 4, 0x80)), 0, 0},
               {"jpeg", jpeg, 0x456, 0x123}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    ASSERT_FALSE(f.file.empty());
    uint32_t width = f.width, height = f.height;
    if (width == 0) {
      gpux::Image image;
      ASSERT_TRUE(gpux::DecodeImage(f.file.data(), f.file.size(), f.name, &image));
      width = image.width, height = image.height;
    }
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gpux::PeekImageSize(f.file.data(), f.file.size(), &w, &h));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    for (size_t head = 1; head < std::min<size_t>(f.file.size(), 64); ++head) {
      // A copy of just those bytes: a read past them shows under the sanitizer.
      const std::vector<uint8_t> part(f.file.begin(), f.file.begin() + std::ptrdiff_t(head));
      w = h = 0;
      EXPECT_TRUE(!gpux::PeekImageSize(part.data(), part.size(), &w, &h) || (w == width && h == height)) << head;
    }
  }
}

// A JPEG whose Huffman table claims more than 256 codes (before its frame, or after a scan, or led by
// fill bytes, which no JPEG has) is refused with its name, never read past the table.
TEST(JpegDecode, AHuffmanTableOfMoreThan256CodesIsRefused) {
  // A table of class 0, id 0 whose 16 counts say 16 x 17 = 272 codes.
  std::vector<uint8_t> table = {0xFF, 0xC4, 0x01, 0x21, 0x00};
  table.insert(table.end(), 16, 17);
  table.resize(table.size() + 272, 0);
  const std::vector<uint8_t> start = {0xFF, 0xD8}, fill = {0xFF, 0xFF, 0xD8};
  const std::vector<uint8_t> scan = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x12, 0xFF, 0x00, 0x34};
  const auto join = [](std::initializer_list<const std::vector<uint8_t>*> parts) {
    std::vector<uint8_t> file;
    for (const std::vector<uint8_t>* part : parts) file.insert(file.end(), part->begin(), part->end());
    return file;
  };
  for (const std::vector<uint8_t>& file : {join({&start, &table}), join({&fill, &table}), join({&start, &scan, &table})}) {
    LogCapture capture;
    gpux::Image image;
    EXPECT_FALSE(gpux::DecodeImage(file.data(), file.size(), "tables.jpg", &image));
    EXPECT_TRUE(capture.contains("ERROR: image 'tables.jpg': ")) << capture.text();
  }
}

// Garbage, an empty file and a missing one, each from its file: refused with a line, no texture made.
TEST_F(LoadTest, GarbageIsRefused) {
  LogCapture capture;
  const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Texture* t = reinterpret_cast<Texture*>(1);
  EXPECT_NE(gpux::CreateTextureFromFileInMemoryEx(device_, junk, sizeof junk, gpux::kDefault, gpux::kDefault, 0, 0,
                                                  fmt::FromFile, pool::Managed, gpux::filter::Triangle,
                                                  gpux::filter::Triangle, 0, nullptr, &t, "junk.tga"),
            kOk);
  EXPECT_EQ(t, nullptr);
  EXPECT_TRUE(capture.contains("ERROR: image 'junk.tga'")) << capture.text();
  capture.clear();
  EXPECT_NE(gpux::CreateTextureFromFileEx(device_, "/nonexistent/x.tga", gpux::kDefault, gpux::kDefault, 0, 0,
                                          fmt::FromFile, pool::Managed, 0, 0, 0, nullptr, &t),
            kOk);
  EXPECT_TRUE(capture.contains("cannot open"));
  capture.clear();
  const testsupport::cl_ScratchFolder scratch("gpux_empty");
  ASSERT_FALSE(scratch.path().empty());
  const std::string empty = (scratch.path() / "empty.tga").string();
  std::ofstream{empty};
  EXPECT_NE(gpux::CreateTextureFromFileEx(device_, empty.c_str(), gpux::kDefault, gpux::kDefault, 0, 0, fmt::FromFile,
                                          pool::Managed, 0, 0, 0, nullptr, &t),
            kOk);
  EXPECT_EQ(t, nullptr);
  EXPECT_TRUE(capture.contains("ERROR: image '" + empty + "': no data")) << capture.text();
}

// ---- the skinning effect

struct SkinVertex {  // position, three weights, four bone indices, normal (stored negated), uv
  float x, y, z, w0, w1, w2;
  uint8_t bones[4];
  float nx, ny, nz, u, v;
};
static_assert(sizeof(SkinVertex) == 48);

class EffectTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    if (!device_) return;
    std::string errors;
    const std::string path = std::string(QUILLANE_TEST_DIR) + "/../../data/Shader/Skinning.fx";
    ASSERT_EQ(gpux::Effect::CreateFromFile(device_, path.c_str(), &effect_, &errors), kOk) << errors;
    white_ = MakeTexture(1, 1, {0xFFFFFFFF});
    device_->Clear(0, nullptr, clear::Target | clear::ZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetRenderState(rs::CullMode, cull::None);
  }
  void TearDown() override {
    if (effect_) effect_->Release();
    if (white_) white_->Release();
    GpuTest::TearDown();
  }
  // A quad over the left half of clip space, all weight on bone `bone` (through the implied 4th weight).
  void DrawQuad(uint8_t bone) {
    SkinVertex v[4];
    const float xy[4][2] = {{-1, 1}, {0, 1}, {-1, -1}, {0, -1}};
    for (int i = 0; i < 4; ++i)
      v[i] = {xy[i][0], xy[i][1], 0.5f, 0, 0, 0, {0, 0, 0, bone}, 0, 0, 1, 0, 0};  // normal (0,0,-1) stored negated
    uint32_t passes = 0;
    effect_->Begin(&passes, 0);
    ASSERT_EQ(passes, 1u);
    effect_->BeginPass(0);
    device_->SetFVF(0x111C);
    ASSERT_EQ(device_->DrawPrimitiveUP(prim::TriangleStrip, 2, v, sizeof(SkinVertex)), kOk);
    effect_->EndPass();
    effect_->End();
  }
  void Common() {
    const Matrix identity = IdentityMatrix();
    Matrix bones[2] = {identity, identity};
    bones[1].m[3][0] = 1.0f;  // bone 1 moves right by half the screen
    effect_->SetMatrixArray("BoneWorld", bones, 2);
    effect_->SetMatrix("ViewProjection", identity);
    effect_->SetFloat("NumBones", 4.0f);
    effect_->SetTexture("ColorTexture", white_);
    effect_->SetFloat("DiffuseCoeff", 1.0f);
  }
  gpux::Effect* effect_ = nullptr;
  Texture* white_ = nullptr;
};

TEST_F(EffectTest, HasBothTechniques) {
  EXPECT_EQ(effect_->SetTechnique("Skinned"), kOk);
  EXPECT_EQ(effect_->SetTechnique("CC_Skinned"), kOk);
  EXPECT_NE(effect_->SetTechnique("Other"), kOk);
}

TEST_F(EffectTest, ConstantColourFollowsBonePalette) {
  Common();
  effect_->SetTechnique("CC_Skinned");
  const float colour[3] = {1.0f, 0.5f, 0.0f};
  effect_->SetFloatArray("Color", colour, 3);
  effect_->SetInt("AlphaMode", 0);
  DrawQuad(1);
  EXPECT_EQ(Pixel(8, 16), 0xFF000000u);  // the left half stays empty
  EXPECT_TRUE(ColorNear(Pixel(24, 16), 0xFFFF8000, 1));
}

TEST_F(EffectTest, SkinnedLightsWithAmbientAndDirectionalLight) {
  Common();
  effect_->SetTechnique("Skinned");
  const float ambient[3] = {0.2f, 0.1f, 0.0f};
  effect_->SetFloatArray("Color", ambient, 3);
  effect_->SetInt("CurNumLights", 1);
  effect_->SetInt("NumLights", 1);
  const float direction[4] = {0, 0.6f, 0.8f, 0};  // N = (0,0,-1): N·L = 0.8
  const float lightColour[4] = {0.5f, 0.5f, 1.0f, 0};
  const float range = 0.0f;
  effect_->SetVectorArray("LightPosNrml", direction, 1);
  effect_->SetVectorArray("LightColor", lightColour, 1);
  effect_->SetFloatArray("LightRange", &range, 1);
  effect_->SetInt("AlphaMode", 0);
  DrawQuad(0);
  EXPECT_TRUE(ColorNear(Pixel(8, 16), 0xFF9980CC, 2));  // (0.2 + 0.4, 0.1 + 0.4, 0 + 0.8)
}

// ---- the video shaders

TEST_F(GpuTest, VideoShadersConvertLimitedRangeYuv) {
  const uint8_t planes[4] = {128, 128, 128, 64};  // Y, Cr, Cb, A
  Texture* textures[4] = {};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, fmt::A8, pool::Managed, &textures[i]), kOk);
    LockedRect locked;
    textures[i]->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 2; ++y) std::memset(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, planes[i], 2);
    textures[i]->UnlockRect(0);
    device_->SetTexture(uint32_t(i), textures[i]);
  }
  PixelShader* colour = nullptr;
  PixelShader* colourAlpha = nullptr;
  ASSERT_EQ(device_->CreatePixelShader(gpux::kVideoColourShader, &colour), kOk);
  ASSERT_EQ(device_->CreatePixelShader(gpux::kVideoColourAlphaShader, &colourAlpha), kOk);
  const VertexElement elements[] = {{0, 0, decl::Float4, 0, decl::UsagePositionT, 0},
                                    {0, 16, decl::Float2, 0, decl::UsageTexCoord, 0}, decl::End};
  VertexDeclaration* declaration = nullptr;
  ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration), kOk);
  const float quad[4][6] = {{0, 0, 0, 1, 0, 0}, {32, 0, 0, 1, 1, 0}, {0, 32, 0, 1, 0, 1}, {32, 32, 0, 1, 1, 1}};
  device_->SetRenderState(rs::ZEnable, 0);
  device_->SetRenderState(rs::CullMode, cull::None);
  device_->SetVertexDeclaration(declaration);
  device_->SetPixelShader(colour);
  const float one[4] = {1, 1, 1, 1};
  device_->SetPixelShaderConstantF(0, one, 1);
  device_->DrawPrimitiveUP(prim::TriangleStrip, 2, quad, 24);
  // Reference: the conversion written out for a plane value of 128/255.
  const float v = 128.0f / 255.0f;
  auto q = [](float c) { return uint32_t(std::lround(std::fmin(std::fmax(c, 0.0f), 1.0f) * 255.0f)); };
  const float r = v * 1.164123535f + v * 1.595794678f - 0.87065506f;
  const float g = v * 1.164123535f - v * 0.813476563f - v * 0.391448975f + 0.529705048f;
  const float b = v * 1.164123535f + v * 2.017822266f - 1.081668854f;
  EXPECT_TRUE(ColorNear(Pixel(10, 10), 0xFF000000u | q(r) << 16 | q(g) << 8 | q(b), 1));
  // With an alpha plane, premultiplied by a constant of 0.5, blended with source factor one.
  device_->Clear(0, nullptr, clear::Target, 0xFF000000, 1.0f, 0);
  device_->SetPixelShader(colourAlpha);
  const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  device_->SetPixelShaderConstantF(0, half, 1);
  device_->SetRenderState(rs::AlphaBlendEnable, 1);
  device_->SetRenderState(rs::SrcBlend, blend::One);
  device_->SetRenderState(rs::DestBlend, blend::InvSrcAlpha);
  device_->DrawPrimitiveUP(prim::TriangleStrip, 2, quad, 24);
  const float a = 64.0f / 255.0f * 0.5f;
  EXPECT_TRUE(ColorNear(Pixel(10, 10), 0xFF000000u | q(r * 0.5f) << 16 | q(g * 0.5f) << 8 | q(b * 0.5f), 1));
  (void)a;
  device_->SetPixelShader(nullptr);
  device_->SetVertexDeclaration(nullptr);
  for (int i = 0; i < 4; ++i) {
    device_->SetTexture(uint32_t(i), nullptr);
    textures[i]->Release();
  }
  declaration->Release();
  colour->Release();
  colourAlpha->Release();
}

TEST_F(GpuTest, BrokenPixelShaderIsRefusedAtCreation) {
  LogCapture capture;
  PixelShader* shader = nullptr;
  EXPECT_NE(device_->CreatePixelShader("void main() { outColor = undefinedThing; }", &shader), kOk);
  EXPECT_EQ(shader, nullptr);
  EXPECT_TRUE(capture.contains("ERROR: gpu: pixel shader"));
}

}  // namespace
}  // namespace gputest

namespace gputest {
namespace {

using namespace gpu;

class EffectPassTest : public EffectTest {};

TEST_F(EffectPassTest, TwoBonesBlendAndAlphaModesSplitTheTexels) {
  Common();
  effect_->SetTechnique("CC_Skinned");
  const float colour[3] = {1, 1, 1};
  effect_->SetFloatArray("Color", colour, 3);
  // Half the weight on each bone: the quad moves half of bone 1's shift.
  SkinVertex v[4];
  const float xy[4][2] = {{-1, 1}, {0, 1}, {-1, -1}, {0, -1}};
  for (int i = 0; i < 4; ++i) v[i] = {xy[i][0], xy[i][1], 0.5f, 0.5f, 0, 0, {0, 0, 0, 1}, 0, 0, 1, 0, 0};
  auto draw = [&](int alphaMode) {
    effect_->SetInt("AlphaMode", alphaMode);
    uint32_t passes = 0;
    effect_->Begin(&passes, 0);
    effect_->BeginPass(0);
    device_->SetFVF(0x111C);
    device_->DrawPrimitiveUP(prim::TriangleStrip, 2, v, sizeof(SkinVertex));
    effect_->EndPass();
    effect_->End();
  };
  draw(0);
  EXPECT_EQ(Pixel(4, 16), 0xFF000000u);   // x < -0.5 stays empty
  EXPECT_EQ(Pixel(20, 16), 0xFFFFFFFFu);  // covered: -0.5 .. 0.5
  // A half-transparent texture: the first alpha pass drops it, the second keeps it.
  Texture* glass = MakeTexture(1, 1, {0x40FFFFFF});
  effect_->SetTexture("ColorTexture", glass);
  device_->Clear(0, nullptr, clear::Target, 0xFF000000, 1.0f, 0);
  draw(1);
  EXPECT_EQ(Pixel(20, 16), 0xFF000000u);
  draw(2);
  EXPECT_NE(Pixel(20, 16), 0xFF000000u);
  effect_->SetTexture("ColorTexture", nullptr);
  glass->Release();
}

}  // namespace
}  // namespace gputest
