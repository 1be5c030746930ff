// Damage in PNG and BMP files is refused whole, by name, and at a cost the file's own size bounds:
// a chunk longer than its file, ancillary chunks the loader has no use for, palette indices past
// the palette, runs that leave their row or the picture, head fields no picture has. Beside each,
// the valid files nearest it (those modders' tools write) are drawn as they say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/PictureBytes.h"
#include "platform/gpu/Log.h"
#include "platform/gpux/TextureLoad.h"
#include "support/HeapPeak.h"
#include "support/LogCapture.h"

namespace gputest {
namespace {

using namespace testsupport;  // the pictures made byte by byte

using DamageLog = testsupport::tLogCapture<testsupport::tSinkLog<&gpu::SetLogSink>>;

constexpr long long kMiB = 1 << 20;

// What the loader makes of `file`: its picture, or false with the refusal's line in `why`.
bool Decode(const Bytes& file, const char* name, gpux::Image* image, std::string* why = nullptr) {
  DamageLog capture;
  const bool decoded = gpux::DecodeImage(file.data(), file.size(), name, image);
  if (why) *why = capture.text();
  return decoded;
}

// A file and what the loader must make of it: refused with `refusal` (the line's words after
// "ERROR: image 'NAME': "), or without one, drawn as `pixels`.
struct st_Case {
  const char* what;
  Bytes file;
  const char* refusal;
  std::vector<uint32_t> pixels = {};
};

void ExpectOutcomes(const char* name, const std::vector<st_Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gpux::Image image;
    std::string why;
    const bool decoded = Decode(c.file, name, &image, &why);
    if (c.refusal) {
      EXPECT_FALSE(decoded);
      EXPECT_EQ(why, std::string("ERROR: image '") + name + "': " + c.refusal + "\n");
    } else {
      ASSERT_TRUE(decoded) << why;
      EXPECT_EQ(image.pixels, c.pixels);
    }
  }
}

// ---- PNG

// A chunk that declares a gigabyte in a file of 57 bytes (text, lists, a profile, one unknown) is
// refused from its head, naming it, before a byte of it is read or taken memory for; text and a
// profile the file does hold are passed over, nothing of them kept. The heap counted where this
// build counts it.
TEST(PngDecode, ChunksAreMeasuredAgainstTheFileAndThoseNotNeededNotKept) {
  const Bytes head = Join({kPngSignature, PngHead(1, 1, 8, 0)});
  for (const char* type : {"tEXt", "zTXt", "iTXt", "pCAL", "sCAL", "sPLT", "iCCP", "prVt"}) {
    SCOPED_TRACE(type);
    Bytes file = head;
    PutBe32(file, 1u << 30);
    file.insert(file.end(), type, type + 4);
    file.resize(57, 'x');  // what the text would start with
    gpux::Image image;
    std::string why;
    bool decoded = true;
    const long long peak = testsupport::HeapPeakOf([&] { decoded = Decode(file, "gigabyte.png", &image, &why); });
    EXPECT_FALSE(decoded);
    EXPECT_EQ(why, "ERROR: image 'gigabyte.png': cut short: the chunk '" + std::string(type) +
                       "' at byte 33 declares 1073741824 bytes, and the file holds 12 after its head\n");
    EXPECT_LT(peak, 16 * kMiB);  // -1 where this build counts nothing
  }
  // Four MiB of text, and a profile and a compressed text that would inflate to 64 MiB each.
  const Bytes text(4 * kMiB, 'x');
  Bytes named = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
  Bytes profile = {'p', 'r', 'o', 'f', 0, 0}, compressed = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  named.insert(named.end(), text.begin(), text.end());
  // One block of fixed codes: a literal 0, then copies of 258 bytes from one back, some 64 MiB.
  const uint32_t copies = uint32_t((64 * kMiB - 1) / 258);
  Bytes deflated = {0x78, 0x01};
  uint32_t bitBuffer = 0, bitCount = 0;
  const auto put = [&](uint32_t value, uint32_t bits) {  // least significant bit first
    bitBuffer |= value << bitCount, bitCount += bits;
    for (; bitCount >= 8; bitBuffer >>= 8, bitCount -= 8) deflated.push_back(uint8_t(bitBuffer));
  };
  const auto code = [&](uint32_t value, uint32_t bits) {  // a Huffman code, most significant bit first
    for (uint32_t i = bits; i-- > 0;) put(value >> i & 1, 1);
  };
  put(1, 1), put(1, 2);  // the last block, of fixed codes
  code(0x30, 8);         // literal 0
  for (uint32_t i = 0; i < copies; ++i) code(0xC5, 8), code(0, 5);  // length 258 (code 285), distance 1
  code(0, 7), put(0, 7);                                             // the end of the block, to a whole byte
  PutBe32(deflated, (1 + 258 * copies) % 65521 << 16 | 1);           // the Adler-32 of zeros
  profile.insert(profile.end(), deflated.begin(), deflated.end());
  compressed.insert(compressed.end(), deflated.begin(), deflated.end());
  const Bytes file = Png(PngHead(1, 1, 8, 0),
                         Join({PngChunk("tEXt", named), PngChunk("iCCP", profile), PngChunk("zTXt", compressed)}), {0, 0x80});
  gpux::Image image;
  std::string why;
  bool decoded = false;
  const long long peak = testsupport::HeapPeakOf([&] { decoded = Decode(file, "texts.png", &image, &why); });
  ASSERT_TRUE(decoded) << why;
  EXPECT_EQ(image.pixels, std::vector<uint32_t>{0xFF808080u});
  EXPECT_LT(peak, kMiB);
}

// A pixel whose index lies past the palette is refused, as the format calls it an error (libpng
// would draw it opaque black): at each depth, interlaced or not. Indices within a short palette are
// drawn as their entries say, with the alpha tRNS gives them.
TEST(PngDecode, AnIndexPastThePaletteIsRefused) {
  const Bytes two = PngChunk("PLTE", {0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
  const Bytes three = PngChunk("PLTE", {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90});
  const std::vector<st_Case> cases = {
      {"8 bits", Png(PngHead(4, 1, 8, 3), two, {0, 0, 1, 5, 1}), "a pixel's colour index 5 is past the palette's 2 colours"},
      {"4 bits", Png(PngHead(4, 1, 4, 3), three, {0, 0x01, 0x23}), "a pixel's colour index 3 is past the palette's 3 colours"},
      {"2 bits", Png(PngHead(4, 1, 2, 3), three, {0, 0b00'01'10'11}), "a pixel's colour index 3 is past the palette's 3 colours"},
      {"1 bit", Png(PngHead(3, 1, 1, 3), PngChunk("PLTE", {1, 2, 3}), {0, 0b010'00000}),
       "a pixel's colour index 1 is past the palette's 1 colours"},
      // Adam7 over one row of four: pixel 0, then 2, then 1 and 3, each pass its own filtered row.
      {"interlaced", Png(PngHead(4, 1, 8, 3, true), two, {0, 0, 0, 1, 0, 1, 7}),
       "a pixel's colour index 7 is past the palette's 2 colours"},
      {"within the palette", Png(PngHead(4, 1, 8, 3), Join({two, PngChunk("tRNS", {0x80})}), {0, 0, 1, 1, 0}), nullptr,
       {0x80102030u, 0xFF405060u, 0xFF405060u, 0x80102030u}},
      {"within, interlaced", Png(PngHead(4, 1, 2, 3, true), three, {0, 0b00'000000, 0, 0b10'000000, 0, 0b01'01'0000}),
       nullptr, {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFF405060u}},
  };
  ExpectOutcomes("indexed.png", cases);
}

// ---- BMP

// Run-length coded pixels (two colours, 4 x 2 pixels, rows bottom first): a run, a stretch given
// pixel by pixel or a move that leaves its row or the picture is refused, never drawn in part. A
// row coded with its padding (ImageMagick's writer does so) is drawn without it.
TEST(BmpDecode, RunsThatLeaveTheirRowOrThePictureAreRefused) {
  const std::vector<uint32_t> palette = {0x102030, 0x405060};
  const Bytes eol = {0, 0}, eob = {0, 1};
  const auto rle8 = [&](int32_t width, const Bytes& runs) { return Bmp(40, width, 2, 8, 1, palette, runs); };
  const auto rle4 = [&](int32_t width, const Bytes& runs) { return Bmp(40, width, 2, 4, 2, palette, runs); };
  const uint32_t a = 0xFF102030u, b = 0xFF405060u;
  const std::vector<st_Case> cases = {
      {"whole", rle8(4, Join({{4, 1}, eol, {0, 3, 0, 1, 0, 0}, {1, 1}, eol, eob})), nullptr, {a, b, a, b, b, b, b, b}},
      {"moved past, the rest unset", rle8(4, Join({{0, 2, 2, 1}, {2, 1}, eob})), nullptr, {a, a, b, b, a, a, a, a}},
      {"rows of 3 with their padding", rle8(3, Join({{4, 1}, eol, {4, 0}, eob})), nullptr, {a, a, a, b, b, b}},
      {"four bits, with padding", rle4(3, Join({{8, 0x10}, eol, {8, 0x01}, eob})), nullptr, {a, b, a, b, a, b}},
      {"a run", rle8(4, Join({{5, 1}, eob})), "a run of 5 pixels at pixel 0 of row 1 runs past the row's 4 and its padding"},
      {"a run after another", rle8(4, Join({{2, 1}, {3, 1}, eob})),
       "a run of 3 pixels at pixel 2 of row 1 runs past the row's 4 and its padding"},
      {"a stretch", rle8(4, Join({{0, 5, 1, 1, 1, 1, 1, 0}, eob})),
       "a stretch of 5 pixels at pixel 0 of row 1 runs past the row's 4 and its padding"},
      {"a run of four bits", rle4(4, Join({{9, 0x11}, eob})),
       "a run of 9 pixels at pixel 0 of row 1 runs past the row's 4 and its padding"},
      {"a move across", rle8(4, Join({{0, 2, 5, 0}, eob})),
       "a move of 5 pixels and 0 rows up from pixel 0 of row 1 leaves the 4 x 2 picture"},
      {"a move up", rle8(4, Join({{1, 1}, {0, 2, 0, 3}, eob})),
       "a move of 0 pixels and 3 rows up from pixel 1 of row 1 leaves the 4 x 2 picture"},
  };
  ExpectOutcomes("runs.bmp", cases);
}

// The colour masks a head of 124 bytes holds say where each channel lies, whatever byte they name
// for alpha, with colour masks (compression 3) or with fixed colours (0, when the colours' masks
// are not filled in); fourth bytes all 0 leave the picture opaque.
TEST(BmpDecode, AV5HeadsAlphaMaskIsHonouredWhateverByteItNames) {
  const auto words = [](std::initializer_list<uint32_t> values) {
    Bytes out;
    for (const uint32_t v : values) PutLe(out, v, 4);
    return out;
  };
  const uint32_t low = 0x000000FF;  // alpha in the low byte, red in the top one
  const struct {
    const char* what;
    Bytes file;
    std::vector<uint32_t> pixels;
    bool alpha = true;
  } cases[] = {
      {"alpha low, fields", Bmp(124, 2, 1, 32, 3, {}, words({0x11223380, 0x44556600}), {0xFF000000, 0xFF0000, 0xFF00, low}),
       {0x80112233u, 0x00445566u}},
      {"alpha low, compression 0", Bmp(124, 2, 1, 32, 0, {}, words({0x11223380, 0x44556600}), {0xFF000000, 0xFF0000, 0xFF00, low}),
       {0x80112233u, 0x00445566u}},
      {"alpha high, no colour masks", Bmp(124, 2, 1, 32, 0, {}, words({0x80112233, 0x00445566}), {0, 0, 0, 0xFF000000}),
       {0x80112233u, 0x00445566u}},
      {"masks empty, fourth bytes alpha", Bmp(124, 2, 1, 32, 0, {}, words({0x80112233, 0x00445566}), {0, 0, 0, 0}),
       {0x80112233u, 0x00445566u}},
      {"fourth bytes 0", Bmp(124, 2, 1, 32, 0, {}, words({0x00112233, 0x00445566}), {0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
       {0xFF112233u, 0xFF445566u}, false},
      {"16 bits, the top one alpha", Bmp(124, 2, 1, 16, 0, {}, {0x00, 0xFC, 0x1F, 0x00}, {0x7C00, 0x03E0, 0x001F, 0x8000}),
       {0xFFFF0000u, 0x000000FFu}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gpux::Image image;
    std::string why;
    ASSERT_TRUE(Decode(c.file, "v5.bmp", &image, &why)) << why;
    EXPECT_EQ(image.pixels, c.pixels);
    EXPECT_EQ(image.hasAlpha, c.alpha);
  }
}

// A head field the reader does not need to place a pixel, but that no picture has (planes other
// than 1, a file length past the file's end, a pixel length past what the largest picture takes, a
// density a thousand times wider than high, a palette longer than both the pixels can index and
// the file holds, a channel of no bits or two that share bits), tells a damaged file: refused by
// what it says. Beside each, the valid value nearest it is drawn, as its rows give it: a pixel
// length past the file's end (writers count the head in it) too, unless the rows are not there.
TEST(BmpDecode, HeadFieldsNoPictureHasAreRefused) {
  const Bytes rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};  // 2 x 2 pixels of 24 bits
  const Bytes base = Bmp(40, 2, 2, 24, 0, {}, rows);
  const auto with = [&](size_t at, uint32_t value, Bytes file) {
    for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(value >> (8 * i));
    return file;
  };
  const uint32_t size = uint32_t(base.size());
  Bytes noLastPadding(base.begin(), base.end() - 2);  // the head still counts it
  const Bytes lastRowCut = with(2, 0, Bytes(base.begin(), base.end() - 3));  // no file size to tell it
  const Bytes indexed = Bmp(40, 2, 1, 8, 0, std::vector<uint32_t>(4, 0x808080), {0, 1, 2, 3});
  const Bytes runs = Bmp(40, 2, 2, 8, 1, {0x102030, 0x405060}, {2, 1, 0, 0, 2, 0, 0, 1});
  const struct {
    const char* what;
    Bytes file;
    const char* refusal;  // null: drawn
  } cases[] = {
      {"2 planes", with(26, 0x00180002, base), "a BMP of 2 planes, where there is only ever 1"},
      {"a file past its end", with(2, size + 100, base), "cut short: the head gives the file 170 bytes, and it holds 70"},
      {"the last row's padding missing", noLastPadding, nullptr},
      {"pixels 40 bytes past the file's end", with(34, 16 + 40, base), nullptr},
      {"pixels past the file's end", with(34, 1000000, base), nullptr},
      {"runs past the file's end", with(34, 8 + 40, runs), nullptr},
      {"rows past the file's end", with(34, 16, lastRowCut),
       "cut short: the file ends before the picture its head describes"},
      {"pixels past the largest picture", with(34, 2129587950, base),
       "a BMP whose head gives the pixels 2129587950 bytes, more than any picture of 67108864 pixels takes"},
      {"a density of 30000000 by 3", with(42, 3, with(38, 30000000, base)),
       "a BMP whose pixels are 30000000 by 3 to the metre, one side more than 1000 times the other"},
      {"a density of 2835 by 5669", with(42, 5669, base), nullptr},
      {"305402420 colours", with(46, 305402420, indexed),
       "a palette of 305402420 colours, more than 8-bit pixels index and than the file holds"},
      {"300 colours the file holds", Bmp(40, 2, 1, 8, 0, std::vector<uint32_t>(300, 0x808080), {0, 1, 2, 3}), nullptr},
      {"blue of no bits", Bmp(40, 2, 1, 16, 3, {}, {0, 0, 0, 0}, {0xFF00, 0x00FF, 0}), "a BMP colour mask of no bits for blue"},
      {"green and blue sharing", Bmp(40, 2, 1, 16, 3, {}, {0, 0, 0, 0}, {0xF800, 0x07F0, 0x001F}),
       "a BMP colour mask for blue that shares bits with another"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gpux::Image image;
    std::string why;
    const bool decoded = Decode(c.file, "head.bmp", &image, &why);
    EXPECT_EQ(decoded, c.refusal == nullptr) << why;
    if (c.refusal) {
      EXPECT_EQ(why, std::string("ERROR: image 'head.bmp': ") + c.refusal + "\n");
    } else if (c.file[28] == 24) {  // base's pixels, whatever else the head says
      EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFF090807u, 0xFF0C0B0Au, 0xFF030201u, 0xFF060504u}));
    }
  }
}

}  // namespace
}  // namespace gputest
