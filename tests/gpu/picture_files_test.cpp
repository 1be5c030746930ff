// Pictures as the tools modders use write them, each variant read through the game's loading road
// (from the file, as the texture loader reads it) and compared with the pixels an outside reader finds
// in the same file; damaged ones are refused with a line that names the file and what is wrong. The
// files and their expected pixels were made once by data/pictures/make_pictures.py.
#include <string>
#include <vector>

#include "GpuFixture.h"
#include "platform/gpu/Log.h"
#include "platform/gpux/TextureLoad.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace gputest {
namespace {

using namespace gpu;
using LoaderLog = testsupport::tLogCapture<testsupport::tSinkLog<&gpu::SetLogSink>>;

const std::string kPictures = std::string(QUILLANE_TEST_DIR) + "/data/pictures/";

bool Load(const std::string& path, gpux::Image* image) {
  std::vector<uint8_t> bytes;
  return gpux::ReadWholeFile(path.c_str(), &bytes) &&
         gpux::DecodeImage(bytes.data(), bytes.size(), path.c_str(), image);
}

class PictureFiles : public GpuTest {
 protected:
  // The texture loader's own road from the file; the texture's top level as it stored it.
  bool Texture(const std::string& path, std::vector<uint32_t>* level) {
    gpu::Texture* t = nullptr;
    if (gpux::CreateTextureFromFileEx(device_, path.c_str(), gpux::kDefaultNonPow2, gpux::kDefaultNonPow2, 1, 0,
                                      fmt::A8R8G8B8, pool::Managed, gpux::filter::None, gpux::filter::None, 0, nullptr,
                                      &t) != kOk)
      return false;
    LockedRect locked;
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), kOk);
    level->clear();
    for (uint32_t y = 0; y < t->Height(); ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) + y * locked.pitch);
      level->insert(level->end(), row, row + t->Width());
    }
    t->UnlockRect(0);
    t->Release();
    return true;
  }
};

TEST_F(PictureFiles, EachVariantIsDrawnAsAnOutsideReaderDrawsIt) {
  const struct {
    const char* file;
    bool alpha;
  } cases[] = {
      {"os2_1.bmp", false},       {"os2_4.bmp", false},         {"os2_8.bmp", false},
      {"rle4.bmp", false},        {"rle8.bmp", false},          {"rgb24_palette.bmp", false},
      {"rgb16_palette.bmp", false}, {"tga32_no_alpha_bits.tga", false}, {"tga_rle_alpha.tga", true},
      {"arith.jpg", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    LoaderLog capture;
    const std::string file = kPictures + c.file;
    gpux::Image image, expected;
    ASSERT_TRUE(Load(file.substr(0, file.rfind('.')) + ".expected.png", &expected));
    if (!Load(file, &image)) {
      ADD_FAILURE() << capture.text();
      continue;
    }
    EXPECT_EQ(image.width, expected.width);
    EXPECT_EQ(image.height, expected.height);
    EXPECT_EQ(image.hasAlpha, c.alpha);
    if (image.pixels.size() != expected.pixels.size()) continue;
    size_t wrong = 0, first = 0;
    for (size_t i = image.pixels.size(); i-- > 0;)
      if (image.pixels[i] != expected.pixels[i]) ++wrong, first = i;
    EXPECT_EQ(wrong, 0u) << "first at pixel " << first << ": " << std::hex << image.pixels[first] << " for "
                         << expected.pixels[first];
    std::vector<uint32_t> level;
    ASSERT_TRUE(Texture(file, &level)) << capture.text();
    EXPECT_EQ(level, expected.pixels);
  }
}

TEST_F(PictureFiles, DamagedOnesAreRefusedNamingTheFault) {
  // A lossless frame and one of 12-bit samples, each but its head: the loader refuses them by what they are.
  const std::vector<uint8_t> lossless = {0xFF, 0xD8, 0xFF, 0xC3, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00};
  std::vector<uint8_t> twelve = lossless;  // and a scan's head: the depth is judged when a scan begins
  twelve[3] = 0xC1, twelve[6] = 12;
  twelve.insert(twelve.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
  // A folder of this process's own: a fixed name in the shared temporary folder would be rewritten
  // under the reader's feet by another run of these tests on the same machine.
  const testsupport::cl_ScratchFolder scratch("picture_files");
  ASSERT_FALSE(scratch.path().empty());
  const std::string dir = scratch.path().string() + "/";
  for (const auto& [name, bytes] : {std::pair{"lossless.jpg", lossless}, std::pair{"twelve.jpg", twelve}}) {
    FILE* f = std::fopen((dir + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const struct {
    std::string file;
    const char* fault;
  } cases[] = {
      {kPictures + "bad_crc.png", "damaged PNG: IDAT: CRC error"},
      {kPictures + "index_past_palette.bmp", "a pixel's colour index 4 is past the palette's 4 colours"},
      {kPictures + "progressive_damaged.jpg", "damaged JPEG: Inconsistent progression sequence"},
      {dir + "lossless.jpg", "a lossless JPEG (frame marker 0xC3), which this loader does not read"},
      {dir + "twelve.jpg", "a JPEG of 12-bit samples, which this loader does not read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    LoaderLog capture;
    gpux::Image image;
    EXPECT_FALSE(Load(c.file, &image));
    std::vector<uint32_t> level;
    EXPECT_FALSE(Texture(c.file, &level));
    // Once for the decoder, once for the texture loader.
    EXPECT_EQ(capture.count("ERROR: image '" + c.file + "': " + c.fault), 2) << capture.text();
  }
}

}  // namespace
}  // namespace gputest
