// Pictures made byte by byte in the tests: PNG chunks with their checksums and zlib streams of
// stored blocks, Windows BMPs, true-colour TGAs with their extension areas, so that each damage or
// oddity a test stands for is exactly where it says.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline void PutBe32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
inline void PutLe(Bytes& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline const Bytes kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A PNG chunk of `type` holding `data`, its length and CRC as the format has them.
inline Bytes PngChunk(const std::string& type, const Bytes& data) {
  Bytes body(type.begin(), type.end());
  body.insert(body.end(), data.begin(), data.end());
  uint32_t crc = 0xFFFFFFFFu;
  for (const uint8_t b : body) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  Bytes out;
  PutBe32(out, uint32_t(data.size()));
  out.insert(out.end(), body.begin(), body.end());
  PutBe32(out, ~crc);
  return out;
}

// The head chunk of a PNG of width x height, bit depth and colour type; interlaced or not.
inline Bytes PngHead(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, bool interlaced = false) {
  Bytes data;
  PutBe32(data, width), PutBe32(data, height);
  data.insert(data.end(), {depth, colourType, 0, 0, uint8_t(interlaced)});
  return PngChunk("IHDR", data);
}

// `raw` as a zlib stream of stored blocks (no compression), with its Adler-32.
inline Bytes ZlibStored(const Bytes& raw) {
  Bytes out = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    out.push_back(at + n == raw.size());
    PutLe(out, uint32_t(n), 2), PutLe(out, uint32_t(~n & 0xFFFF), 2);
    out.insert(out.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (const uint8_t c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  PutBe32(out, b << 16 | a);
  return out;
}

// A whole PNG: signature, head, the chunks given, the pixel data (filter bytes included) and IEND.
inline Bytes Png(const Bytes& head, const Bytes& chunks, const Bytes& rows) {
  return Join({kPngSignature, head, chunks, PngChunk("IDAT", ZlibStored(rows)), PngChunk("IEND", {})});
}

// A Windows BMP of width x height (rows as `pixels` holds them, bottom first unless height < 0):
// a head of `headSize` bytes (40, or 108 and 124 whose colour masks start at byte 54), the palette
// (0xRRGGBB entries, stored blue, green, red, 0) and the pixels. Byte offsets into the result: file
// size 2, planes 26, pixels' length 34, density 38 and 42, palette entries used 46.
inline Bytes Bmp(uint32_t headSize, int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                 const std::vector<uint32_t>& palette, const Bytes& pixels, std::initializer_list<uint32_t> masks = {}) {
  const uint32_t offset = 14 + headSize + 4 * uint32_t(palette.size()) + (headSize == 40 ? 4 * uint32_t(masks.size()) : 0);
  Bytes f = {'B', 'M'};
  PutLe(f, offset + uint32_t(pixels.size()), 4), PutLe(f, 0, 4), PutLe(f, offset, 4);
  PutLe(f, headSize, 4), PutLe(f, uint32_t(width), 4), PutLe(f, uint32_t(height), 4), PutLe(f, 1, 2), PutLe(f, bits, 2);
  PutLe(f, compression, 4), PutLe(f, uint32_t(pixels.size()), 4), PutLe(f, 2835, 4), PutLe(f, 2835, 4);
  PutLe(f, uint32_t(palette.size()), 4), PutLe(f, 0, 4);
  for (const uint32_t mask : masks) PutLe(f, mask, 4);
  f.resize(std::max<size_t>(f.size(), 14 + headSize), 0);
  for (const uint32_t colour : palette) PutLe(f, colour & 0xFFFFFF, 4);
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

// A radial alpha gradient, opaque at the centre and clear at the corners, over colours that differ
// from pixel to pixel: 0xAARRGGBB, top row first.
inline std::vector<uint32_t> RadialGradient(uint32_t side) {
  std::vector<uint32_t> pixels;
  const double centre = (side - 1) / 2.0;
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      const double d = std::hypot(x - centre, y - centre) / std::hypot(centre, centre);
      pixels.push_back(uint32_t(std::lround(255 * (1 - d))) << 24 | (x * 255 / side) << 16 | (y * 255 / side) << 8 | 0x40);
    }
  return pixels;
}

// A true-colour TGA of width x height pixels of `bits` 16 or 32, each given as stored (the low 16
// bits, or 0xAARRGGBB), top row first; its head counts `alphaBits` and says the rows are stored
// bottom first unless `topFirst`. Run-length coded (type 10) when `rle`: equal neighbours as runs,
// the rest as stretches, 128 pixels at most each.
inline Bytes Tga(uint32_t width, uint32_t height, uint8_t bits, uint8_t alphaBits, bool rle, bool topFirst,
                 const std::vector<uint32_t>& pixels) {
  Bytes f = {0, 0, uint8_t(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutLe(f, width, 2), PutLe(f, height, 2);
  f.insert(f.end(), {bits, uint8_t(alphaBits | (topFirst ? 0x20 : 0))});
  std::vector<uint32_t> stored;
  for (uint32_t row = 0; row < height; ++row) {
    const uint32_t y = topFirst ? row : height - 1 - row;
    stored.insert(stored.end(), pixels.begin() + std::ptrdiff_t(y * width), pixels.begin() + std::ptrdiff_t((y + 1) * width));
  }
  const int bytes = bits / 8;
  for (size_t at = 0; at < stored.size();) {
    size_t run = 1;
    while (at + run < stored.size() && run < 128 && stored[at + run] == stored[at]) ++run;
    if (!rle) {
      PutLe(f, stored[at++], bytes);
    } else if (run > 1) {
      f.push_back(uint8_t(0x80 | (run - 1)));
      PutLe(f, stored[at], bytes);
      at += run;
    } else {
      size_t stretch = 1;
      while (at + stretch < stored.size() && stretch < 128 &&
             (at + stretch + 1 == stored.size() || stored[at + stretch + 1] != stored[at + stretch]))
        ++stretch;
      f.push_back(uint8_t(stretch - 1));
      for (size_t i = 0; i < stretch; ++i) PutLe(f, stored[at + i], bytes);
      at += stretch;
    }
  }
  return f;
}

// Appends to a TGA a TGA 2.0 extension area whose attribute type is `attributeType` (0 no alpha, 1
// and 2 undefined data, 3 alpha, 4 pre-multiplied alpha), its other fields 0, and the footer that
// points to it.
inline void AppendTgaExtension(Bytes& file, uint8_t attributeType) {
  const size_t area = file.size();
  file.resize(area + 495, 0);
  file[area] = 495 & 0xFF, file[area + 1] = 495 >> 8;  // the area's size, its first field
  file[area + 494] = attributeType;
  PutLe(file, uint32_t(area), 4), PutLe(file, 0, 4);
  const char signature[] = "TRUEVISION-XFILE.";
  file.insert(file.end(), signature, signature + sizeof signature);
}

}  // namespace testsupport
