// The public conformance suites of PNG and BMP readers, read from the folder QUILLANE_CORPORA names
// (scripts/test.sh sets it when ../shared/corpora is there; without it these tests skip): every
// picture through the game's loader, its outcome held against what the suite says of the file. A
// picture drawn is compared with stb_image's pixels for the same file, or, where stb_image does not
// read it (or reads it wrongly), with those of a file of the suite that holds the same picture in a
// plainer form. Each test prints its counts: read right, refused by name, counted apart.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "StbPictures.h"
#include "platform/gpu/Log.h"
#include "platform/gpux/TextureLoad.h"
#include "support/LogCapture.h"

namespace gputest {
namespace {

namespace fs = std::filesystem;
using SuiteLog = testsupport::tLogCapture<testsupport::tSinkLog<&gpu::SetLogSink>>;

// The suites' folder, or empty when none is named.
fs::path Corpora() {
  const char* dir = std::getenv("QUILLANE_CORPORA");
  return dir && *dir ? fs::path(dir) : fs::path();
}

std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct st_Tally {
  int right = 0, refused = 0, apart = 0;
  void Print(const char* suite) const {
    std::printf("%s: %d read right, %d refused by name, %d counted apart\n", suite, right, refused, apart);
  }
};

// The loader's outcome for one file: its picture, or false with exactly one line that names the
// file and says why.
bool LoadSuiteFile(const fs::path& path, gpux::Image* image) {
  const std::vector<uint8_t> bytes = FileBytes(path);
  SuiteLog capture;
  const bool decoded = gpux::DecodeImage(bytes.data(), bytes.size(), path.c_str(), image);
  if (decoded) {
    EXPECT_EQ(capture.text(), "");
    // A picture without alpha has no pixel drawn see-through.
    size_t seeThrough = 0;
    for (const uint32_t pixel : image->pixels) seeThrough += pixel >> 24 != 0xFF;
    EXPECT_TRUE(image->hasAlpha || seeThrough == 0) << seeThrough << " pixels";
  } else {
    EXPECT_EQ(capture.count("ERROR: image '" + path.string() + "': "), 1) << capture.text();
  }
  return decoded;
}

// How far a channel of `bits` bits may lie from the same channel of 8 (0: exactly): the suites
// make their pictures of fewer bits by dithering, which errs by less than a step of those bits.
int Slack(int bits) { return bits == 0 ? 0 : bits >= 8 ? 1 : (255 + (1 << bits) - 2) / ((1 << bits) - 1); }

// Whether `got` is the picture `want` holds, each channel (red, green, blue, alpha) within the slack
// of its bits; the colour of a pixel drawn wholly transparent is not seen, and not looked at.
testing::AssertionResult SamePicture(const gpux::Image& got, const gpux::Image& want, std::array<int, 4> bits = {}) {
  if (got.width != want.width || got.height != want.height)
    return testing::AssertionFailure() << got.width << " x " << got.height << " where " << want.width << " x "
                                       << want.height;
  for (size_t i = 0; i < got.pixels.size(); ++i)
    for (int channel = 0; channel < 4; ++channel) {
      const int shift = channel == 3 ? 24 : 16 - 8 * channel;
      if (channel < 3 && got.pixels[i] >> 24 == 0) continue;
      if (std::abs(int(got.pixels[i] >> shift & 0xFF) - int(want.pixels[i] >> shift & 0xFF)) > Slack(bits[channel]))
        return testing::AssertionFailure() << std::hex << "pixel " << std::dec << i << ": " << std::hex
                                           << got.pixels[i] << " where " << want.pixels[i];
    }
  return testing::AssertionSuccess();
}

gpux::Image StbPicture(const fs::path& path) {
  gpux::Image image;
  EXPECT_TRUE(DecodeWithStb(FileBytes(path), &image)) << path;
  return image;
}

// ---- PngSuite: every file drawn as stb_image draws it, but the damaged ones ("x…"), refused

TEST(PictureSuites, PngSuiteIsDrawnAsASecondDecoderDrawsItAndItsDamagedFilesRefused) {
  const fs::path folder = Corpora() / "pngsuite";
  if (Corpora().empty() || !fs::is_directory(folder))
    GTEST_SKIP() << "no PngSuite: QUILLANE_CORPORA names no folder holding pngsuite/";
  st_Tally tally;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".png") continue;
    SCOPED_TRACE(name);
    gpux::Image image;
    const bool decoded = LoadSuiteFile(entry.path(), &image);
    if (name[0] == 'x') {
      EXPECT_FALSE(decoded);
      tally.refused += !decoded;
    } else if (decoded) {
      const bool right = SamePicture(image, StbPicture(entry.path()));
      EXPECT_TRUE(right) << SamePicture(image, StbPicture(entry.path())).message();
      tally.right += right;
    } else {
      ADD_FAILURE() << "refused";
    }
  }
  tally.Print("PngSuite");
  EXPECT_EQ(tally.right, 161);
  EXPECT_EQ(tally.refused, 14);
}

// ---- BMP Suite: g/ drawn, b/ refused, q/ drawn right or refused as each file's case says

enum class en_Expect {
  kStb,           // drawn as stb_image draws this file
  kTwin,          // drawn as stb_image draws `twin`, each channel within the slack of its bits
  kTwinUnsetAt0,  // the same, but pixels the runs leave unset, drawn in the palette's first colour
  kRefused,       // refused by name: what this loader does not read
  kApart,         // drawn, by a choice of this loader's that the suite does not make
};

struct st_BmpCase {
  en_Expect expect = en_Expect::kStb;
  const char* twin = nullptr;
  std::array<int, 4> bits = {};  // red, green, blue, alpha: of the file's channels, 0 for 8 or none
};

// Every file of q/, and the files of g/ stb_image does not read: the same picture's plainer file.
const std::map<std::string, st_BmpCase>& BmpCases() {
  using enum en_Expect;
  static const std::map<std::string, st_BmpCase> cases = {
      {"g/pal4rle.bmp", {kTwin, "g/pal4.bmp"}},
      {"g/pal8rle.bmp", {kTwin, "g/pal8.bmp"}},
      {"g/rgb16-565pal.bmp", {kTwin, "g/rgb16-565.bmp"}},
      {"g/rgb24pal.bmp", {kTwin, "g/rgb24.bmp"}},
      {"q/pal1huffmsb.bmp", {kRefused}},
      {"q/pal1p1.bmp", {kStb}},
      {"q/pal2.bmp", {kRefused}},
      {"q/pal2color.bmp", {kRefused}},
      {"q/pal4rlecut.bmp", {kTwinUnsetAt0, "g/pal4.bmp"}},
      {"q/pal4rletrns.bmp", {kTwinUnsetAt0, "g/pal4.bmp"}},
      {"q/pal8offs.bmp", {kTwin, "g/pal8.bmp"}},
      {"q/pal8os2-hs.bmp", {kStb}},
      {"q/pal8os2-sz.bmp", {kStb}},
      {"q/pal8os2sp.bmp", {kTwin, "g/pal8.bmp"}},  // stb_image takes a full palette
      {"q/pal8os2v2-16.bmp", {kRefused}},
      {"q/pal8os2v2-40sz.bmp", {kStb}},
      {"q/pal8os2v2-sz.bmp", {kTwin, "g/pal8.bmp"}},
      {"q/pal8os2v2.bmp", {kTwin, "g/pal8.bmp"}},
      {"q/pal8oversizepal.bmp", {kTwin, "g/pal8.bmp"}},
      {"q/pal8rlecut.bmp", {kTwinUnsetAt0, "g/pal8.bmp"}},
      {"q/pal8rletrns.bmp", {kTwinUnsetAt0, "g/pal8.bmp"}},
      {"q/rgb16-231.bmp", {kStb}},
      {"q/rgb16-3103.bmp", {kTwin, "g/rgb24.bmp", {3, 10, 3, 0}}},
      {"q/rgb16faketrns.bmp", {kStb}},
      {"q/rgb24jpeg.bmp", {kRefused}},
      {"q/rgb24largepal.bmp", {kTwin, "g/rgb24.bmp"}},
      {"q/rgb24lprof.bmp", {kStb}},
      {"q/rgb24png.bmp", {kRefused}},
      {"q/rgb24prof.bmp", {kStb}},
      {"q/rgb24prof2.bmp", {kStb}},
      {"q/rgb24rle24.bmp", {kRefused}},
      {"q/rgb32-111110.bmp", {kTwin, "g/rgb24.bmp", {11, 11, 10, 0}}},
      {"q/rgb32-7187.bmp", {kTwin, "g/rgb24.bmp", {7, 18, 7, 0}}},
      {"q/rgb32-xbgr.bmp", {kStb}},
      // Fourth bytes not all 0 in a 32-bit file without masks are taken as alpha, as the tools that
      // write such files mean them (and as stb_image does); the suite would draw it opaque.
      {"q/rgb32fakealpha.bmp", {kApart}},
      {"q/rgb32h52.bmp", {kTwin, "g/rgb24.bmp"}},
      {"q/rgba16-1924.bmp", {kTwin, "q/rgba32-1.bmp", {1, 9, 2, 4}}},
      {"q/rgba16-4444.bmp", {kStb}},
      {"q/rgba16-5551.bmp", {kStb}},
      {"q/rgba32-1.bmp", {kStb}},
      {"q/rgba32-1010102.bmp", {kTwin, "q/rgba32-1.bmp", {10, 10, 10, 2}}},
      {"q/rgba32-2.bmp", {kStb}},
      {"q/rgba32-61754.bmp", {kTwin, "q/rgba32-1.bmp", {6, 17, 5, 4}}},
      {"q/rgba32-81284.bmp", {kTwin, "q/rgba32-1.bmp", {8, 12, 8, 4}}},
      {"q/rgba32abf.bmp", {kTwin, "q/rgba32-1.bmp"}},
      {"q/rgba32h56.bmp", {kTwin, "q/rgba32-1.bmp"}},
      {"q/rgba64.bmp", {kRefused}},
  };
  return cases;
}

// The colour of a Windows BMP's first palette entry (blue, green, red after the head).
uint32_t FirstPaletteColour(const fs::path& path) {
  const std::vector<uint8_t> f = FileBytes(path);
  const size_t at = 14 + (f[14] | f[15] << 8);  // a head is shorter than 64 KiB
  return 0xFF000000u | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 1]) << 8 | f[at];
}

TEST(PictureSuites, BmpSuiteIsDrawnAsItsReadmeSaysAndItsBadFilesRefused) {
  const fs::path folder = Corpora() / "bmpsuite";
  if (Corpora().empty() || !fs::is_directory(folder))
    GTEST_SKIP() << "no BMP Suite: QUILLANE_CORPORA names no folder holding bmpsuite/";
  st_Tally tally;
  int files = 0;
  for (const char* part : {"g", "q", "b"})
    for (const auto& entry : fs::directory_iterator(folder / part)) {
      const std::string name = std::string(part) + "/" + entry.path().filename().string();
      SCOPED_TRACE(name);
      ++files;
      const auto known = BmpCases().find(name);
      if (part[0] == 'q' && known == BmpCases().end()) {
        ADD_FAILURE() << "a file of q/ this test has no case for";
        continue;
      }
      const st_BmpCase c = part[0] == 'b' ? st_BmpCase{en_Expect::kRefused} : known != BmpCases().end() ? known->second : st_BmpCase{};
      gpux::Image image;
      const bool decoded = LoadSuiteFile(entry.path(), &image);
      if (c.expect == en_Expect::kRefused) {
        EXPECT_FALSE(decoded);
        tally.refused += !decoded;
        continue;
      }
      if (!decoded) {
        ADD_FAILURE() << "refused";
        continue;
      }
      testing::AssertionResult right = testing::AssertionSuccess();
      if (c.expect == en_Expect::kStb || c.expect == en_Expect::kApart) {
        right = SamePicture(image, StbPicture(entry.path()));
      } else if (c.expect == en_Expect::kTwin) {
        right = SamePicture(image, StbPicture(folder / c.twin), c.bits);
      } else {
        // Runs that end early or move past pixels leave them unset: drawn in colour 0, most of the
        // picture is the twin's.
        gpux::Image twin = StbPicture(folder / c.twin);
        const uint32_t unset = FirstPaletteColour(entry.path());
        size_t same = 0;
        for (size_t i = 0; i < twin.pixels.size() && i < image.pixels.size(); ++i)
          if (image.pixels[i] == twin.pixels[i])
            ++same;
          else
            twin.pixels[i] = unset;
        right = SamePicture(image, twin);
        if (right && same < twin.pixels.size() * 3 / 4) right = testing::AssertionFailure() << "too little drawn";
      }
      EXPECT_TRUE(right) << right.message();
      (c.expect == en_Expect::kApart ? tally.apart : tally.right) += bool(right);
    }
  tally.Print("BMP Suite");
  EXPECT_EQ(files, 90);
  EXPECT_EQ(tally.right, 27 + 34);
  EXPECT_EQ(tally.refused, 8 + 20);
  EXPECT_EQ(tally.apart, 1);
}

}  // namespace
}  // namespace gputest
