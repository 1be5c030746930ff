// Hostile pictures: what is damaged is refused by name, never drawn. The image fuzzer's seed pictures
// decode, to the size their heads tell, and the inputs it found are refused, through each way a
// picture is loaded; hand-made JPEGs, PNGs and BMPs stand for each cause.
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "GpuFixture.h"
#include "JpegWrite.h"
#include "support/PictureBytes.h"
#include "platform/gpu/Log.h"
#include "platform/gpu/Png.h"
#include "platform/gpux/TextureLoad.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace gputest {
namespace {

using namespace testsupport;  // the pictures made byte by byte

using namespace gpu;
using PictureLog = testsupport::tLogCapture<testsupport::tSinkLog<&gpu::SetLogSink>>;

// The image fuzzer's corpus: seed pictures named for their format, and the inputs it found, which bear
// no extension.
const std::filesystem::path kCorpus = std::filesystem::path(QUILLANE_TEST_DIR) / "../../fuzz/corpus/image_decode";

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PictureFileTest : public GpuTest {
 protected:
  // Through the texture loader, which fits the picture to a texture of powers of two.
  bool MakesTexture(const Bytes& file, const std::string& name) {
    Texture* t = reinterpret_cast<Texture*>(1);
    const Result r = gpux::CreateTextureFromFileInMemoryEx(
        device_, file.data(), file.size(), gpux::kDefault, gpux::kDefault, 0, 0, fmt::FromFile, pool::Managed,
        gpux::filter::Triangle, gpux::filter::Triangle, 0, nullptr, &t, name.c_str());
    if (r == kOk) {
      t->Release();
      return true;
    }
    EXPECT_EQ(t, nullptr);
    return false;
  }
};

TEST_F(PictureFileTest, SeedsDecodeAsTheirHeadsSayAndFoundInputsAreRefusedByName) {
  int seeds = 0, found = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const Bytes file = ReadFile(entry.path());
    PictureLog capture;
    gpux::Image image;
    const bool decoded = gpux::DecodeImage(file.data(), file.size(), name.c_str(), &image);
    if (entry.path().has_extension()) {
      ++seeds;
      ASSERT_TRUE(decoded) << capture.text();
      uint32_t w = 0, h = 0;
      ASSERT_TRUE(gpux::PeekImageSize(file.data(), file.size(), &w, &h));
      EXPECT_EQ(w, image.width);
      EXPECT_EQ(h, image.height);
      for (size_t head = 1; head < std::min<size_t>(file.size(), 64); ++head) {
        const Bytes part(file.begin(), file.begin() + std::ptrdiff_t(head));  // a read past it shows
        EXPECT_TRUE(!gpux::PeekImageSize(part.data(), part.size(), &w, &h) || (w == image.width && h == image.height))
            << head;
      }
      EXPECT_TRUE(MakesTexture(file, name)) << capture.text();
    } else {
      ++found;
      EXPECT_FALSE(decoded);
      EXPECT_FALSE(MakesTexture(file, name));
      // Once for the decoder, once for the texture loader.
      EXPECT_EQ(capture.count("ERROR: image '" + name + "': "), 2) << capture.text();
    }
  }
  EXPECT_GE(seeds, 40);
  EXPECT_GE(found, 5);
}

// ---- JPEG: one grey component in blocks of 8 x 8, tables of one code each

const Bytes kStart = {0xFF, 0xD8}, kEnd = {0xFF, 0xD9};
const Bytes kQuant = [] {
  Bytes b = {0xFF, 0xDB, 0x00, 0x43, 0x00};
  b.resize(b.size() + 64, 1);
  return b;
}();
// A frame 8 pixels high and `width` wide: sequential (0xC0) or progressive (0xC2).
Bytes Frame(uint8_t marker, uint8_t width) {
  return {0xFF, marker, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, width, 0x01, 0x01, 0x11, 0x00};
}
// DC table 0 and AC table 0, each of one code, "0": a DC difference of `dcSize` bits, and the end of a block.
Bytes Tables(uint8_t dcSize = 0) {
  Bytes b = {0xFF, 0xC4, 0x00, 0x26, 0x00, 1};
  b.insert(b.end(), 15, 0);
  b.push_back(dcSize);
  b.insert(b.end(), {0x10, 1});
  b.insert(b.end(), 15, 0);
  b.push_back(0x00);
  return b;
}
Bytes Scan(uint8_t first, uint8_t last) { return {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, first, last, 0x00}; }

// Whole pictures, sequential or progressive, and odd but valid ones decode; each damage is refused with
// the library's words for it, never drawn with what is missing made up.
TEST(JpegDecode, DamagedScansAreRefusedAndOddValidOnesDecode) {
  // A block is "00" (no DC difference, end of block); padding bits are 1.
  const Bytes sequential = Join({kStart, kQuant, Frame(0xC0, 16), Tables(), Scan(0, 63), {0x0F}, kEnd});
  const Bytes progressive =
      Join({kStart, kQuant, Frame(0xC2, 16), Tables(), Scan(0, 0), {0x3F}, Scan(1, 63), {0x3F}, kEnd});
  // Two blocks whose DC difference is +32767 each, times a DC step of 65535: past an int.
  Bytes wideQuant = {0xFF, 0xDB, 0x00, 0x83, 0x10, 0xFF, 0xFF};
  for (int i = 1; i < 64; ++i) wideQuant.insert(wideQuant.end(), {0x00, 0x01});
  const Bytes farDc = {0x7F, 0xFF, 0x00, 0x3F, 0xFF, 0x00, 0xBF};
  // An AC table of 256 codes: 255 of 8 bits and one of 9.
  Bytes table256 = {0xFF, 0xC4, 0x01, 0x25, 0x00, 1};
  table256.insert(table256.end(), 15, 0);
  table256.insert(table256.end(), {0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 255, 1, 0, 0, 0, 0, 0, 0, 0});
  for (int v = 0; v < 256; ++v) table256.push_back(uint8_t(v));
  const Bytes restartEach = {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01};
  const struct {
    const char* what;
    Bytes file;
    const char* refusal;  // null: decodes
    uint32_t firstPixel = 0xFF808080u;  // no DC difference: mid grey; 0: not looked at
  } cases[] = {
      {"sequential", sequential, nullptr},
      {"progressive", progressive, nullptr},
      // Two blocks whose DC difference is +32767 each, times a DC step of 65535: past a 32-bit sum.
      {"a DC sum past an int", Join({kStart, wideQuant, Frame(0xC0, 16), Tables(15), Scan(0, 63), farDc, kEnd}),
       nullptr, 0},  // libjpeg wraps the sum as it likes; that it decodes is the point
      // A table of the full 256 codes.
      {"256 codes", Join({kStart, kQuant, Frame(0xC0, 8), table256, Scan(0, 63), {0x00, 0x7F}, kEnd}), nullptr,
       0xFF808080u},
      {"a scan's data cut", Join({kStart, kQuant, Frame(0xC0, 40), Tables(), Scan(0, 63), {0x00}, kEnd}),
       "damaged JPEG: Corrupt JPEG data: premature end of data segment"},
      {"a restart marker missing",
       Join({kStart, kQuant, restartEach, Frame(0xC0, 16), Tables(), Scan(0, 63), {0x3F}, kEnd}),
       "damaged JPEG: Corrupt JPEG data: found marker 0xd9 instead of RST0"},
      // The standard tables stand in for missing ones (as motion JPEG leaves them out): this data is not theirs.
      {"no Huffman tables", Join({kStart, kQuant, Frame(0xC0, 16), Scan(0, 63), {0x0F}, kEnd}),
       "damaged JPEG: Corrupt JPEG data: premature end of data segment"},
      {"no quantization table", Join({kStart, Frame(0xC0, 16), Tables(), Scan(0, 63), {0x0F}, kEnd}),
       "damaged JPEG: Quantization table 0x00 was not defined"},
      {"no quantization table, progressive",
       Join({kStart, Frame(0xC2, 16), Tables(), Scan(0, 0), {0x3F}, Scan(1, 63), {0x3F}, kEnd}),
       "damaged JPEG: Quantization table 0x00 was not defined"},
      {"no scan", Join({kStart, kQuant, Frame(0xC0, 16), Tables(), kEnd}), "damaged JPEG: "},
      // Padding before a marker of the head, as cameras and editors write it: fill bytes (0xFF), or
      // bytes the library skips with a warning.
      {"fill bytes before markers",
       Join({kStart, kQuant, {0xFF, 0xFF}, Frame(0xC0, 16), {0xFF}, Tables(), Scan(0, 63), {0x0F, 0xFF, 0xFF}, kEnd}),
       nullptr},
      {"padding between segments", Join({kStart, kQuant, {0x00, 0x00}, Frame(0xC0, 16), Tables(), {0x00}, Scan(0, 63), {0x0F}, kEnd}),
       nullptr},
      {"AC before DC", Join({kStart, kQuant, Frame(0xC2, 16), Tables(), Scan(1, 63), {0x3F}, Scan(0, 0), {0x3F}, kEnd}),
       "damaged JPEG: Inconsistent progression sequence for component 0 coefficient 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PictureLog capture;
    gpux::Image image;
    const bool decoded = gpux::DecodeImage(c.file.data(), c.file.size(), "t.jpg", &image);
    if (!c.refusal) {
      ASSERT_TRUE(decoded) << capture.text();
      EXPECT_EQ(image.height, 8u);
      if (c.firstPixel) {
        EXPECT_EQ(image.pixels[0], c.firstPixel);
      }
      continue;
    }
    EXPECT_FALSE(decoded);
    EXPECT_TRUE(capture.contains(std::string("ERROR: image 't.jpg': ") + c.refusal)) << capture.text();
  }
}

// Stray bytes after a scan whose blocks were all read, before the end marker or the next scan's
// markers, leave the picture whole: it is drawn, as libjpeg draws it, with a warning line; before a
// restart marker, within a scan, they are damage. (The decoder takes the first few into its bit
// buffer unseen; those past it are the ones counted.)
TEST(JpegDecode, StrayBytesAfterAScanAreWarnedOfAndWithinOneRefused) {
  Bytes stray;
  for (uint8_t b = 1; b <= 16; ++b) stray.push_back(b);
  const Bytes restartEach = {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01}, restart0 = {0xFF, 0xD0};
  const Bytes firstScan = Join({kStart, kQuant, Frame(0xC2, 16), Tables(), Scan(0, 0), {0x3F}});
  const Bytes firstBlock = Join({kStart, kQuant, restartEach, Frame(0xC0, 16), Tables(), Scan(0, 63), {0x3F}});
  const char* const passedOver = "Warning: image 't.jpg': ";
  const struct {
    const char* what;
    Bytes file;
    const char* says;  // the line's start and its end, after the count of bytes
    const char* after;
  } cases[] = {
      {"sequential, before the end",
       Join({kStart, kQuant, Frame(0xC0, 16), Tables(), Scan(0, 63), {0x0F}, stray, kEnd}), passedOver,
       " stray bytes before the JPEG's end marker, passed over\n"},
      {"progressive, before the end", Join({firstScan, Scan(1, 63), {0x3F}, stray, kEnd}), passedOver,
       " stray bytes before the JPEG's end marker, passed over\n"},
      {"between scans", Join({firstScan, stray, Scan(1, 63), {0x3F}, kEnd}), passedOver,
       " stray bytes between the JPEG's scans, passed over\n"},
      {"between scans, before the next one's tables", Join({firstScan, stray, Tables(), Scan(1, 63), {0x3F}, kEnd}),
       passedOver, " stray bytes between the JPEG's scans, passed over\n"},
      {"within a scan, before a restart marker", Join({firstBlock, stray, restart0, {0x3F}, kEnd}),
       "ERROR: image 't.jpg': damaged JPEG: Corrupt JPEG data: ", " extraneous bytes before marker 0xd0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PictureLog capture;
    gpux::Image image;
    const bool decoded = gpux::DecodeImage(c.file.data(), c.file.size(), "t.jpg", &image);
    const std::string line = capture.text();
    EXPECT_EQ(decoded, c.says == passedOver);
    EXPECT_TRUE(line.starts_with(c.says) && line.ends_with(c.after) && line.find('\n') == line.size() - 1) << line;
    if (decoded) {
      EXPECT_EQ(image.pixels, std::vector<uint32_t>(16 * 8, 0xFF808080u));
    }
  }
}

// A progressive JPEG as libjpeg writes it, with bytes spliced in before its third scan (as one
// writer leaves them): drawn as the file without them, with a warning that counts them; the same
// file cut short in that scan is refused.
TEST(JpegDecode, AWritersProgressiveJpegWithBytesBetweenItsScansIsDrawnWhole) {
  const Bytes whole = ProgressiveJpeg(64, 64, testsupport::RadialGradient(64));
  size_t third = 0, scans = 0;  // where the third scan's marker stands
  for (; third + 1 < whole.size(); ++third)
    if (whole[third] == 0xFF && whole[third + 1] == 0xDA && ++scans == 3) break;
  ASSERT_EQ(scans, 3u);
  Bytes spliced(whole.begin(), whole.begin() + std::ptrdiff_t(third));
  for (int i = 0; i < 1000; ++i) spliced.push_back(uint8_t(i % 251));  // no 0xFF: no marker
  spliced.insert(spliced.end(), whole.begin() + std::ptrdiff_t(third), whole.end());
  const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(third + 40));

  gpux::Image want, got, none;
  PictureLog capture;
  ASSERT_TRUE(gpux::DecodeImage(whole.data(), whole.size(), "whole.jpg", &want)) << capture.text();
  ASSERT_TRUE(gpux::DecodeImage(spliced.data(), spliced.size(), "dwarf.jpg", &got)) << capture.text();
  EXPECT_EQ(got.pixels, want.pixels);
  EXPECT_EQ(capture.text(), "Warning: image 'dwarf.jpg': 1000 stray bytes between the JPEG's scans, passed over\n");
  EXPECT_FALSE(gpux::DecodeImage(cut.data(), cut.size(), "cut.jpg", &none));
  EXPECT_TRUE(capture.contains("ERROR: image 'cut.jpg': damaged JPEG: ")) << capture.text();
}

// Bytes between the markers of a JPEG's head, right after its start marker too, hold nothing of the
// picture: it is drawn, as libjpeg draws it, with a warning line, read from its file as the texture
// loader reads it; the start marker followed by nothing of a JPEG is refused as a damaged JPEG.
TEST_F(PictureFileTest, StrayBytesInAJpegsHeadAreWarnedOf) {
  const Bytes stray = {0x00, 0x12, 0x34, 0x56};
  const struct {
    const char* what;
    Bytes file;
    const char* says;
  } cases[] = {
      {"after the start marker", Join({kStart, stray, kQuant, Frame(0xC0, 16), Tables(), Scan(0, 63), {0x0F}, kEnd}),
       "Warning: image 'FILE': 4 stray bytes in the JPEG's head, passed over"},
      {"between two segments", Join({kStart, kQuant, stray, Frame(0xC0, 16), Tables(), Scan(0, 63), {0x0F}, kEnd}),
       "Warning: image 'FILE': 4 stray bytes in the JPEG's head, passed over"},
      {"after the start marker, nothing of a JPEG", Join({kStart, stray, stray}), "ERROR: image 'FILE': damaged JPEG: "},
  };
  const testsupport::cl_ScratchFolder scratch("stray_jpeg");
  ASSERT_FALSE(scratch.path().empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (scratch.path() / "stray.jpg").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.file.data()), std::streamsize(c.file.size()));
    PictureLog capture;
    Bytes bytes;
    gpux::Image image;
    const bool read = gpux::ReadWholeFile(path.c_str(), &bytes) && gpux::DecodeImage(bytes.data(), bytes.size(), path.c_str(), &image);
    std::string says = c.says;
    says.replace(says.find("FILE"), 4, path);
    EXPECT_TRUE(capture.contains(says)) << capture.text();
    if (says[0] == 'E') {
      EXPECT_FALSE(read);
      continue;
    }
    ASSERT_TRUE(read) << capture.text();
    EXPECT_EQ(image.width, 16u);
    EXPECT_EQ(image.pixels[0], 0xFF808080u);
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(gpux::PeekImageSize(bytes.data(), bytes.size(), &w, &h) && w == 16 && h == 8);
    EXPECT_TRUE(MakesTexture(bytes, path)) << capture.text();
  }
}

// ---- PNG and BMP

TEST(PngDecode, AChunkPastTheEndIsRefusedAndEmptyDataChunksFirstAreLeftOut) {
  const std::vector<uint32_t> pixels = {0xFF102030, 0x80405060, 0xFF708090, 0x00000000};
  Bytes png;
  ASSERT_TRUE(EncodePng(2, 2, pixels.data(), 8, true, png));
  const size_t idat =
      size_t(std::search(png.begin(), png.end(), std::begin("IDAT"), std::end("IDAT") - 1) - png.begin()) - 4;
  ASSERT_LT(idat, png.size());
  // A chunk that claims more bytes than the file holds.
  Bytes claims = png;
  claims[idat] = 0x7F;
  PictureLog capture;
  gpux::Image image;
  EXPECT_FALSE(gpux::DecodeImage(claims.data(), claims.size(), "t.png", &image));
  EXPECT_TRUE(capture.contains("ERROR: image 't.png': cut short: the chunk 'IDAT' at byte 33 declares 2130706"))
      << capture.text();
  // Empty data chunks before the first with data are valid. The CRC is of the type alone.
  Bytes empties = png;
  const Bytes empty = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
  for (int i = 0; i < 2; ++i) empties.insert(empties.begin() + std::ptrdiff_t(idat), empty.begin(), empty.end());
  ASSERT_TRUE(gpux::DecodeImage(empties.data(), empties.size(), "t.png", &image)) << capture.text();
  EXPECT_EQ(image.pixels, pixels);
}

// A BMP cut short is refused by name, never drawn with zeros for the rest: a head of 32 bytes that
// claimed 16384 x 8480 pixels once filled half a gigabyte.
TEST(BmpDecode, FilesCutShortAreRefusedWithTheirName) {
  for (const char* seed : {"rgb24.bmp", "palette4.bmp", "mono1.bmp", "os2_palette8.bmp", "argb32_v5.bmp"}) {
    SCOPED_TRACE(seed);
    const Bytes whole = ReadFile(kCorpus / seed);
    gpux::Image image;
    ASSERT_TRUE(gpux::DecodeImage(whole.data(), whole.size(), "whole.bmp", &image));
    // Past the last row's padding, into its pixels; past the head.
    for (size_t cut : {whole.size() - 5, size_t(30)}) {
      PictureLog capture;
      EXPECT_FALSE(gpux::DecodeImage(whole.data(), cut, "cut.bmp", &image)) << cut;
      EXPECT_TRUE(capture.contains("ERROR: image 'cut.bmp': cut short")) << capture.text();
    }
  }
  // The smallest whole OS/2 picture: a 12-byte head and one pixel of three bytes, 29 in all.
  const Bytes os2 = {'B', 'M', 29, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0, 0x11, 0x22, 0x33};
  gpux::Image image;
  EXPECT_TRUE(gpux::DecodeImage(os2.data(), os2.size(), "os2.bmp", &image));
  EXPECT_EQ(image.width * image.height, 1u);
}

// What the loader makes of file while the process may take only 64 MiB more memory for data (a
// larger allocation fails): "decoded", "refused", or "threw" when an allocation's failure escaped.
std::string DecodeWithin64MiB(const Bytes& file, const char* name) {
  std::ifstream status("/proc/self/status");
  std::string key;
  rlim_t dataKib = 0;
  while (status >> key)
    if (key == "VmData:" && status >> dataKib) break;
  rlimit old{};
  getrlimit(RLIMIT_DATA, &old);
  rlimit limit = old;
  limit.rlim_cur = std::min(old.rlim_max, (dataKib + 64 * 1024) * 1024);
  if (dataKib == 0 || setrlimit(RLIMIT_DATA, &limit) != 0) return "no limit set";
  std::string result = "threw";
  try {
    gpux::Image image;
    result = gpux::DecodeImage(file.data(), file.size(), name, &image) ? "decoded" : "refused";
  } catch (const std::bad_alloc&) {
  }
  setrlimit(RLIMIT_DATA, &old);
  return result;
}

// A head that claims 16384 x 4096 pixels (a quarter of a gigabyte once decoded) in a file that holds
// none of them, or too few runs to code them, is refused as cut short before the pixels take memory:
// every BMP head and TGA kind whose length follows from its head.
TEST(PictureHeads, PixelsTheFileLacksTakeNoMemory) {
  auto le = [](Bytes& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto bmp = [&](uint32_t head, uint32_t bits, uint32_t compression, size_t extra) {
    Bytes f = {'B', 'M'};
    le(f, uint32_t(14 + head + extra), 4), le(f, 0, 4), le(f, uint32_t(14 + head + extra), 4), le(f, head, 4);
    if (head == 12) {
      le(f, 16384, 2), le(f, 4096, 2), le(f, 1, 2), le(f, bits, 2);
    } else {
      le(f, 16384, 4), le(f, 4096, 4), le(f, 1, 2), le(f, bits, 2), le(f, compression, 4);
      f.resize(14 + head, 0);
    }
    f.resize(f.size() + extra, 0);  // a palette, or colour masks
    if (compression == 3)
      for (int i = 0; i < 3; ++i) f[54 + 4 * i + 2 - i] = 0xFF;  // red, green, blue: a byte each
    return f;
  };
  auto tga = [&](uint8_t type, uint8_t bits, uint16_t mapLength, const Bytes& data) {
    Bytes f = {0, uint8_t(mapLength ? 1 : 0), type};
    le(f, 0, 2), le(f, mapLength, 2), f.push_back(mapLength ? 24 : 0), le(f, 0, 4);
    le(f, 16384, 2), le(f, 4096, 2), f.push_back(bits), f.push_back(0x20);
    f.resize(f.size() + 3 * size_t(mapLength), 0x40);
    f.insert(f.end(), data.begin(), data.end());
    return f;
  };
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"rgb24.bmp", bmp(40, 24, 0, 0)},
      {"palette8.bmp", bmp(40, 8, 0, 1024)},
      {"masks32.bmp", bmp(40, 32, 3, 12)},
      {"v5_rgb16.bmp", bmp(124, 16, 0, 0)},
      {"os2_palette8.bmp", bmp(12, 8, 0, 768)},
      {"true32.tga", tga(2, 32, 0, {1, 2, 3, 4})},
      {"mapped8.tga", tga(1, 8, 2, {0, 1, 0, 1})},
      {"runs32.tga", tga(10, 32, 0, {0xFF, 1, 2, 3, 4, 0xFF, 1, 2, 3, 4})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureLog capture;
    EXPECT_EQ(DecodeWithin64MiB(c.file, c.name), "refused");
    EXPECT_TRUE(capture.contains(std::string("ERROR: image '") + c.name + "': cut short"))
        << "the pixels took memory before the file was measured: " << capture.text();
  }
}

#ifndef QUILLANE_SANITIZE  // the sanitizer's allocator ends the program where memory runs out
// A picture of 16384 x 4096 pixels in the fewest bytes its format can hold it in (its data as long
// as the most packed coding needs, or runs that cover it) whose pixels the memory left cannot hold
// is refused with that cause, through each reader, never left to end the game by an exception.
TEST(PictureHeads, PixelsTheMemoryCannotHoldRefuseThePicture) {
  // A data chunk of a zlib stream's start and as many bytes as deflate's most packed copies need.
  Bytes data = {0x78, 0x9C};
  data.resize(2 + size_t(16384) * 3 * 4096 / 1032 + 1, 0);
  const Bytes png = Join({kPngSignature, PngHead(16384, 4096, 8, 2), PngChunk("IDAT", data), PngChunk("IEND", {})});
  // A scan of a bit for each block.
  const Bytes jpeg = Join({kStart,
                           kQuant,
                           {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x10, 0x00, 0x40, 0x00, 0x01, 0x01, 0x11, 0x00},
                           Tables(),
                           Scan(0, 63),
                           Bytes(size_t(16384) * 4096 / 64 / 8, 0),
                           kEnd});
  // Eight bits through a palette of one colour, run-length coded: the end of the picture at once.
  Bytes runs = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0, 40, 0, 0, 0, 0, 0x40, 0, 0, 0, 0x10, 0, 0, 1, 0, 8, 0, 1};
  runs.resize(58, 0);
  runs.insert(runs.end(), {0, 1});
  runs[46] = 1;  // one colour used
  // Grey of eight bits, in runs of 128 pixels each.
  Bytes tga = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 0x00, 0x10, 8, 0x20};
  for (size_t i = 0; i < size_t(16384) * 4096 / 128; ++i) tga.insert(tga.end(), {0xFF, 0x80});
  const std::pair<const char*, const Bytes*> cases[] = {
      {"claims.png", &png}, {"claims.jpg", &jpeg}, {"runs.bmp", &runs}, {"runs.tga", &tga}};
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    PictureLog capture;
    EXPECT_EQ(DecodeWithin64MiB(*file, name), "refused");
    EXPECT_TRUE(capture.contains(std::string("ERROR: image '") + name + "': out of memory for its pixels"))
        << capture.text();
  }
}
#endif


// Two TGAs written by ImageMagick 6.9 from one picture, red over blue: by default it marks its
// rows as stored from the bottom though it stores them from the top, so the picture is drawn
// upside down, as a reader that keeps to the format reads it; with "-orient TopLeft" it stands as
// drawn. What the README tells a modder holds while these decode so.
TEST(TgaDecode, ImageMagicksTgasStandUprightOnlyWithTopLeft) {
  const std::filesystem::path folder = std::filesystem::path(QUILLANE_TEST_DIR) / "data" / "pictures";
  for (const auto& [file, redOnTop] :
       {std::pair{"imagemagick_red_over_blue.tga", false}, {"imagemagick_red_over_blue_topleft.tga", true}}) {
    SCOPED_TRACE(file);
    const Bytes bytes = ReadFile(folder / file);
    gpux::Image image;
    ASSERT_TRUE(gpux::DecodeImage(bytes.data(), bytes.size(), file, &image));
    ASSERT_EQ(image.width * image.height, 32u);
    const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
    EXPECT_EQ(image.pixels.front(), redOnTop ? red : blue);
    EXPECT_EQ(image.pixels.back(), redOnTop ? blue : red);
  }
}

// netpbm's `pamtotga -cmap` writes a grey picture through a colour map of 8-bit entries, raw and
// run-length coded (here 20 x 14 pixels: a row of 200, then the levels 0 to 236, the last held).
TEST(TgaDecode, AGreyColourMapOfByteEntriesIsDrawnGreyAndOpaque) {
  const std::filesystem::path folder = std::filesystem::path(QUILLANE_TEST_DIR) / "data" / "pictures";
  for (const char* file : {"netpbm_grey_cmap.tga", "netpbm_grey_cmap_rle.tga"}) {
    SCOPED_TRACE(file);
    const Bytes bytes = ReadFile(folder / file);
    ASSERT_EQ(bytes[7], 8u);  // the map's entry size
    gpux::Image image;
    ASSERT_TRUE(gpux::DecodeImage(bytes.data(), bytes.size(), file, &image));
    ASSERT_EQ(image.width, 20u);
    ASSERT_EQ(image.height, 14u);
    EXPECT_FALSE(image.hasAlpha);
    for (uint32_t i = 0; i < 20 * 14; ++i) {
      const uint32_t grey = i < 20 ? 200 : std::min<uint32_t>(i - 20, 236);
      ASSERT_EQ(image.pixels[i], 0xFF000000u | grey * 0x010101u) << "pixel " << i;
    }
  }
}

TEST_F(PictureFileTest, ABmpOfNoPixelsIsRefusedNotSampled) {
  Bytes bmp = {'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
  bmp.resize(54, 0);
  bmp[26] = 1, bmp[28] = 24;  // one plane of 24 bits, 0 x 0 pixels
  PictureLog capture;
  gpux::Image image;
  EXPECT_FALSE(gpux::DecodeImage(bmp.data(), bmp.size(), "t.bmp", &image));
  EXPECT_TRUE(capture.contains("ERROR: image 't.bmp': the picture is 0 x 0 pixels")) << capture.text();
  EXPECT_FALSE(MakesTexture(bmp, "t.bmp"));  // it was fitted to a texture of 1 x 1 from no pixels
}

}  // namespace
}  // namespace gputest
