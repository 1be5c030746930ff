// Tiled images: the tiling rule, drawing against pixels computed here (tiles half off every
// screen edge, the last column's texture fraction, a window-size change), the bitmap loader's
// power-of-two padding, the record: round trips with uncompressed and DXT5 tiles and damaged
// records, and tiles of every kind of picture holding the bytes the float pipeline writes.
#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "GraphicsFixture.h"
#include "../base/test_support.h"
#include "base/File.h"
#include "dds/CompressImage.h"
#include "dds/TextureCompressOptions.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/gfx.h"
#include "graphics/image/Image.h"
#include "platform/gpu/Device.h"
#include "win32dx9/DX9GraphicsDevice.h"

namespace gfxtest {
namespace {

TEST(ImageTiling, LengthsCutIntoPowerOfTwoTilesOnePixelShort) {
  struct st_Case {
    int length;
    std::vector<int> sizes, offsets;
  } cases[] = {
      {100, {63, 31, 32}, {0, 63, 94}},
      {40, {31, 32}, {0, 31}},
      {800, {511, 255, 31, 32}, {0, 511, 766, 797}},
      {1024, {1024}, {0}},
      {1025, {1023, 32}, {0, 1023}},
      {0, {}, {}},
      {15 * 1023 + 1024, std::vector<int>(15, 1023), {}},
  };
  cases[6].sizes.push_back(1024);
  for (int i = 0; i < 16; ++i) cases[6].offsets.push_back(i * 1023);
  for (const st_Case& c : cases) {
    gfx::st_TileAxis axis;
    ASSERT_TRUE(gfx::TileAxis(c.length, axis)) << c.length;
    EXPECT_EQ(std::vector<int>(axis.sizes, axis.sizes + axis.count), c.sizes) << c.length;
    EXPECT_EQ(std::vector<int>(axis.offsets, axis.offsets + axis.count), c.offsets) << c.length;
  }
  gfx::st_TileAxis axis;
  EXPECT_FALSE(gfx::TileAxis(15 * 1023 + 1025, axis));  // a seventeenth tile
  EXPECT_EQ(axis.count, 0);
}

// Pixel (x, y) of the test picture: red from x, green from y, opaque.
uint32_t Source(int x, int y) { return 0xFF000000u | uint32_t(x * 2) << 16 | uint32_t(y * 5) << 8 | 0x40u; }

base::cl_Bitmap32 Picture(int w, int h) {
  base::cl_Bitmap32 bitmap;
  bitmap.Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) *bitmap.Pixel(x, y) = base::Color32(Source(x, y));
  return bitmap;
}

class ImageDraw : public GraphicsTest {
 protected:
  // Draws the image at (dx, dy) and counts the pixels that differ from the picture by more than
  // the tolerance (outside it: from black); window: the part of the screen expected drawn.
  int Mismatches(gfx::cl_Image& image, int dx, int dy, int sourceW, int sourceH, int tolerance, int windowW = kWidth,
                 int windowH = kHeight) {
    if (!BeginFrame()) return -1;
    gfx::ClearScreen(0xFF000000u);
    gfx::Begin2D();
    gfx::SetBlendNone();
    gfx::SetFilterPoint();
    gfx::DrawImage(&image, static_cast<float>(dx), static_cast<float>(dy), 1.0f);
    int bad = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const int sx = x - dx, sy = y - dy;
        const bool inside = sx >= 0 && sy >= 0 && sx < sourceW && sy < sourceH && x < windowW && y < windowH;
        if (!RgbNear(Pixel(x, y), inside ? Source(sx, sy) : 0u, tolerance)) ++bad;
      }
    EndFrame();
    return bad;
  }
};

TEST_F(ImageDraw, TilesMatchThePictureWhereverTheyAreCut) {
  const base::cl_Bitmap32 picture = Picture(100, 40);
  gfx::cl_Image image;
  ASSERT_TRUE(image.CreateFromBitmap(&picture, 0, 0, 100, 40, false, true));
  ASSERT_EQ(image.GetTileCount(), 6);
  const int texWidths[3] = {64, 32, 32}, texHeights[2] = {32, 32};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      gpu::Texture* tile = image.GetTileTexture(r * 3 + c);
      ASSERT_NE(tile, nullptr);
      EXPECT_EQ(tile->Width(), uint32_t(texWidths[c]));
      EXPECT_EQ(tile->Height(), uint32_t(texHeights[r]));
    }
  // Positions that put the last column (6 pixels of a 32-texel tile) and the last row (9 of 32)
  // on screen, and tiles half off the left, top, right and bottom edges.
  const int positions[][2] = {{-40, 5}, {-50, -20}, {30, 20}, {-13, 27}, {5, -31}};
  for (const auto& p : positions) EXPECT_EQ(Mismatches(image, p[0], p[1], 100, 40, 1), 0) << p[0] << "," << p[1];
}

// Unscaled at a whole pixel every pixel is its texel whatever the caller's filter; half a pixel
// off, the caller's bilinear filter blends neighbours. The caller's filter stays set.
TEST_F(ImageDraw, AnUnscaledImageIsItsTexelsAndKeepsTheCallersFilter) {
  const base::cl_Bitmap32 picture = Picture(100, 40);
  gfx::cl_Image image;
  ASSERT_TRUE(image.CreateFromBitmap(&picture, 0, 0, 100, 40, false, true));
  gpu::Device* device = win32dx9::GetD3DDevice();
  for (const float at : {3.0f, 3.5f}) {
    ASSERT_TRUE(BeginFrame());
    gfx::ClearScreen(0xFF000000u);
    gfx::Begin2D();
    gfx::SetBlendNone();
    gfx::SetFilterLinear();
    gfx::DrawImage(&image, at, 0.0f, 1.0f);
    EXPECT_EQ(device->GetSamplerState(0, gpu::ss::MinFilter), gpu::filter::Linear);
    EXPECT_EQ(device->GetSamplerState(0, gpu::ss::MagFilter), gpu::filter::Linear);
    const uint32_t shown = Pixel(20, 10) & 0xFFFFFFu, texel = Source(17, 10) & 0xFFFFFFu;
    if (at == 3.0f)
      EXPECT_EQ(shown, texel);
    else
      EXPECT_EQ(shown >> 16, ((Source(16, 10) >> 16 & 0xFF) + (texel >> 16) + 1) / 2);
    EndFrame();
  }
}

TEST_F(ImageDraw, DrawFollowsAWindowSizeChange) {
  const base::cl_Bitmap32 picture = Picture(100, 40);
  gfx::cl_Image image;
  ASSERT_TRUE(image.CreateFromBitmap(&picture, 0, 0, 100, 40, false, true));
  EXPECT_EQ(Mismatches(image, 0, 0, 100, 40, 1), 0);
  base::sys::SetWindowSize(32, 24);
  EXPECT_EQ(Mismatches(image, 0, 0, 100, 40, 1, 32, 24), 0);
  base::sys::SetWindowSize(kWidth, kHeight);
  EXPECT_EQ(Mismatches(image, 0, 0, 100, 40, 1), 0);
}

TEST_F(ImageDraw, EmptyAndOversizedRegionsHaveNoTiles) {
  testsupport::LogCapture log;
  const base::cl_Bitmap32 picture = Picture(8, 8);
  gfx::cl_Image image;
  EXPECT_TRUE(image.CreateFromBitmap(&picture, 0, 0, 0, 8, false, true));
  EXPECT_EQ(image.GetTileCount(), 0);
  EXPECT_EQ(Mismatches(image, 0, 0, 0, 0, 0), 0);
  EXPECT_FALSE(image.CreateFromBitmap(&picture, 0, 0, 20000, 8, false, true));
  EXPECT_EQ(image.GetTileCount(), 0);
  EXPECT_TRUE(log.contains("more than 16 tiles"));
}

TEST_F(ImageDraw, RecordRoundTripKeepsTilesUncompressedAndDxt5) {
  const base::cl_Bitmap32 picture = Picture(100, 40);
  for (bool compress : {false, true}) {
    gfx::cl_Image image;
    ASSERT_TRUE(image.CreateFromBitmap(&picture, 0, 0, 100, 40, compress, true));
    image.SetOffset(3.0f, -2.0f);
    const std::string file = Path(compress ? "dxt5.img" : "plain.img");
    {
      base::File out(base::ToolPath(file), base::File::STATUS_WRITE);
      image.Write(&out);
    }
    base::File in(base::ToolPath(file), base::File::STATUS_READ);
    gfx::cl_Image copy;
    copy.Read(&in);
    ASSERT_FALSE(in.has_error());
    EXPECT_EQ(in.get_remaining(), 0);
    ASSERT_EQ(copy.GetTileCount(), 6);
    EXPECT_EQ(copy.GetOffset()[0], 3.0f);
    EXPECT_EQ(copy.GetOffset()[1], -2.0f);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(copy.GetTileData(i).size(), image.GetTileData(i).size());
      ASSERT_NE(copy.GetTileTexture(i), nullptr);
      EXPECT_EQ(copy.GetTileTexture(i)->Format(), compress ? gpu::fmt::DXT5 : gpu::fmt::A8R8G8B8);
    }
    copy.SetOffset(0.0f, 0.0f);
    // DXT5 blocks smear the gradient a little; the uncompressed copy is exact.
    EXPECT_EQ(Mismatches(copy, 0, 0, 100, 40, compress ? 24 : 1), 0);
  }
}

TEST_F(ImageDraw, DamagedRecordsLeaveAnImageWithoutTiles) {
  const base::cl_Bitmap32 picture = Picture(40, 40);
  gfx::cl_Image image;
  ASSERT_TRUE(image.CreateFromBitmap(&picture, 0, 0, 40, 40, false, true));
  const std::string good = Path("good.img");
  {
    base::File out(base::ToolPath(good), base::File::STATUS_WRITE);
    image.Write(&out);
  }
  const std::string record = ReadBytes(good);
  ASSERT_FALSE(record.empty());
  constexpr size_t kCols = 8 + 1 + 8 + 256, kTileCount = kCols + 8, kFirstTile = kTileCount + 4;
  auto patched = [&](size_t at, int value) {
    std::string r = record;
    std::memcpy(&r[at], &value, 4);
    return r;
  };
  std::string notDds = record;
  notDds[kFirstTile + 4] = 'X';  // the first tile's "DDS " signature
  struct st_Case {
    const char* what;
    std::string bytes;
    bool fails;
    int tiles;
  } cases[] = {
      {"seventeen columns", patched(kCols, 17), true, 0},
      {"tile count off", patched(kTileCount, 5), true, 0},
      {"tile count huge", patched(kTileCount, 0x7FFFFFFF), true, 0},
      {"tile length huge", patched(kFirstTile, 0x7FFFFFF0), true, 0},
      {"cut inside the grid", record.substr(0, 100), true, 0},
      {"cut inside a tile", record.substr(0, record.size() - 10), true, 0},
      {"a tile that is no DDS", notDds, false, 4},
  };
  for (const st_Case& c : cases) {
    testsupport::LogCapture log;
    base::File in;
    ASSERT_TRUE(in.open_memory(c.bytes.data(), static_cast<int>(c.bytes.size()), c.what));
    gfx::cl_Image copy;
    copy.Read(&in);
    EXPECT_EQ(in.has_error(), c.fails) << c.what;
    EXPECT_EQ(copy.GetTileCount(), c.tiles) << c.what;
    if (c.fails) {
      EXPECT_TRUE(log.contains("ERROR")) << c.what;
    }
    if (c.tiles > 0) {
      EXPECT_EQ(copy.GetTileTexture(0), nullptr) << c.what;
    }
    EXPECT_EQ(Mismatches(copy, 0, 0, 0, 0, 255), 0);  // drawing never faults
  }
}

// The loader pads a picture to powers of two; an image made from the file keeps the padded tiles
// but is the picture's own size, through its record too, and draws only the picture.
TEST_F(ImageDraw, ImagesFromPaddedPicturesKeepThePicturesOwnSize) {
  const base::cl_Bitmap32 picture = Picture(100, 40);
  const std::string file = WriteDdsFile("picture.dds", picture);
  ASSERT_FALSE(file.empty());
  base::cl_Bitmap32 loaded;
  ASSERT_TRUE(gfx::LoadBitmapD3DX(base::ToolPath(file), &loaded));
  EXPECT_EQ(loaded.Width(), 128);
  EXPECT_EQ(loaded.Height(), 64);
  EXPECT_EQ(loaded.Point(99, 39).value(), Source(99, 39));
  EXPECT_EQ(loaded.Point(100, 0).value(), 0u);  // transparent black beyond the file's pixels
  EXPECT_EQ(loaded.Point(0, 40).value(), 0u);
  EXPECT_FALSE(gfx::LoadBitmapD3DX(base::ToolPath(Path("missing.tga")), &loaded));

  gfx::cl_Image image;
  EXPECT_FALSE(image.Load(base::ToolPath(Path("missing.tga"))));
  ASSERT_TRUE(image.Load(base::ToolPath(file)));
  EXPECT_TRUE(image.IsBuilt());
  EXPECT_EQ(image.GetWidth(), 100);
  EXPECT_EQ(image.GetHeight(), 40);
  ASSERT_EQ(image.GetTileCount(), 1);
  EXPECT_EQ(image.GetTileTexture(0)->Width(), 128u) << "the padded texture";
  EXPECT_EQ(Mismatches(image, 7, 3, 100, 40, 1), 0);
  {
    base::File out(base::ToolPath(Path("loaded.img")), base::File::STATUS_WRITE);
    image.Write(&out);
  }
  base::File in(base::ToolPath(Path("loaded.img")), base::File::STATUS_READ);
  gfx::cl_Image copy;
  copy.Read(&in);
  EXPECT_EQ(copy.GetWidth(), 100);
  EXPECT_EQ(copy.GetHeight(), 40);
  EXPECT_EQ(Mismatches(copy, 0, 0, 100, 40, 1), 0);
  EXPECT_EQ(gfx::ImageExists("no image of this name"), nullptr);
}

// ---- Uncompressed tiles against the float pipeline

// An uncompressed TGA of the picture, top row first: 32 bits with its alpha, or 24 without.
void WriteBitmapTga(const std::string& path, const base::cl_Bitmap32& picture, bool alpha) {
  std::vector<uint8_t> bytes(18, 0);
  bytes[2] = 2;
  bytes[12] = uint8_t(picture.Width()), bytes[13] = uint8_t(picture.Width() >> 8);
  bytes[14] = uint8_t(picture.Height()), bytes[15] = uint8_t(picture.Height() >> 8);
  bytes[16] = alpha ? 32 : 24;
  bytes[17] = uint8_t(0x20 | (alpha ? 8 : 0));
  for (int i = 0; i < picture.NumPixels(); ++i) {
    const base::Color32 c = picture.GetPixels()[i];
    bytes.insert(bytes.end(), {c.b, c.g, c.r});
    if (alpha) bytes.push_back(c.a);
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

dds::i32 AppendTo(const void* data, dds::u32 size, const dds::LevelInfo*, void* user) {
  auto* out = static_cast<std::vector<uint8_t>*>(user);
  out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  return 0;
}

// The file the float pipeline writes for a tile of the engine's uncompressed road (one level,
// A8R8G8B8, with alpha): the texels as bytes, as floats, through preparation and the driver.
std::vector<uint8_t> FloatPipelineTile(const base::cl_Bitmap32& texels) {
  dds::tVector<dds::MipLevel> levels(1);
  levels[0].width = dds::u32(texels.Width());
  levels[0].height = dds::u32(texels.Height());
  levels[0].pixels.resize(dds::u32(texels.NumPixels()));
  for (int i = 0; i < texels.NumPixels(); ++i) {
    const base::Color32 c = texels.GetPixels()[i];
    levels[0].pixels[dds::u32(i)] = dds::u32(c.r) | dds::u32(c.g) << 8 | dds::u32(c.b) << 16 | dds::u32(c.a) << 24;
  }
  std::vector<uint8_t> file;
  dds::TextureCompressOptions options;
  dds::SetEnginePathOptions(options, float(texels.Width()), float(texels.Height()), false, false, true, &file);
  EXPECT_EQ(dds::CompressFloat(levels, options, AppendTo, nullptr), 0);
  return file;
}

// Every tile of the image holds the file the float pipeline writes for its texels: the
// picture's pixels from the tile's place on, its edge pixels repeated past the picture.
void ExpectFloatPipelineTiles(const gfx::cl_Image& image, const base::cl_Bitmap32& picture) {
  const gfx::st_TileAxis& columns = image.GetColumns();
  const gfx::st_TileAxis& rows = image.GetRows();
  ASSERT_EQ(image.GetTileCount(), columns.count * rows.count);
  for (int r = 0; r < rows.count; ++r)
    for (int c = 0; c < columns.count; ++c) {
      base::cl_Bitmap32 texels;
      texels.Create(int(std::bit_ceil(unsigned(columns.sizes[c]))), int(std::bit_ceil(unsigned(rows.sizes[r]))));
      for (int y = 0; y < texels.Height(); ++y)
        for (int x = 0; x < texels.Width(); ++x)
          *texels.Pixel(x, y) = picture.Point(std::min(columns.offsets[c] + x, picture.Width() - 1),
                                              std::min(rows.offsets[r] + y, picture.Height() - 1));
      const base::Binary& tile = image.GetTileData(r * columns.count + c);
      const std::vector<uint8_t> made(tile.get_buffer(), tile.get_buffer() + tile.size());
      EXPECT_TRUE(made == FloatPipelineTile(texels)) << "tile " << c << "," << r;
    }
}

// An uncompressed tile is held once, by its texture: the image keeps the file image's head alone,
// reads the texels back for a record and for Clear, byte for byte what it cut; a compressed tile
// keeps its blocks.
TEST_F(ImageDraw, UncompressedTilesAreHeldByTheirTexturesAlone) {
  const base::cl_Bitmap32 picture = Picture(300, 70);
  gfx::cl_Image image, compressed;
  ASSERT_TRUE(image.CreateFromBitmap(&picture, 0, 0, 300, 70, false, true));
  ASSERT_TRUE(compressed.CreateFromBitmap(&picture, 0, 0, 300, 70, true, true));
  EXPECT_EQ(image.GetHeldBytes(), 128u * static_cast<size_t>(image.GetTileCount()));
  EXPECT_GT(compressed.GetHeldBytes(), 128u * static_cast<size_t>(compressed.GetTileCount()));
  ExpectFloatPipelineTiles(image, picture);
  image.Clear();
  EXPECT_GT(image.GetHeldBytes(), static_cast<size_t>(300 * 70 * 4));
  ExpectFloatPipelineTiles(image, picture);
}

// Every kind of picture the uncompressed road meets: every byte in every channel, under full,
// partial and no alpha; cut from a bitmap, and read from 32-bit and 24-bit TGA and from DDS files.
TEST_F(ImageDraw, UncompressedTilesHoldTheBytesOfTheFloatPipeline) {
  base::cl_Bitmap32 picture;
  picture.Create(300, 70);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 300; ++x) {
      const int i = y * 300 + x, alpha[4] = {255, 0, i & 255, (i * 37) & 255};
      *picture.Pixel(x, y) = base::Color32(uint8_t(i), uint8_t(i >> 8 ^ x), uint8_t(255 - (i & 255)), uint8_t(alpha[y % 4]));
    }
  gfx::cl_Image cut;
  ASSERT_TRUE(cut.CreateFromBitmap(&picture, 0, 0, 300, 70, false, true));
  ASSERT_EQ(cut.GetTileCount(), 6);  // 255 + 31 + 32 by 63 + 32: tiles past both edges
  ExpectFloatPipelineTiles(cut, picture);

  WriteBitmapTga(Path("alpha.tga"), picture, true);
  WriteBitmapTga(Path("opaque.tga"), picture, false);
  const std::string dds = WriteDdsFile("picture.dds", picture);
  for (const std::string& file : {Path("alpha.tga"), Path("opaque.tga"), dds}) {
    SCOPED_TRACE(file);
    base::cl_Bitmap32 read;
    int w = 0, h = 0;
    ASSERT_TRUE(gfx::ReadPictureFile(base::ToolPath(file), read, w, h));
    gfx::cl_Image loaded;
    ASSERT_TRUE(loaded.Load(base::ToolPath(file)));
    ExpectFloatPipelineTiles(loaded, read);
  }
}

}  // namespace
}  // namespace gfxtest
