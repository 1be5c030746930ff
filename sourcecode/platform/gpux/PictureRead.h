// The readers of the picture formats the loader takes, one per format, each behind DecodeImage: PNG
// through libpng, JPEG through libjpeg, BMP and TGA our own. Each either fills the image whole or
// says why not, as a phrase for the caller's "ERROR: image '<name>': …" line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gpux/TextureLoad.h"

namespace gpux {

// Our own limits, checked by each reader from the head before it takes memory for the pixels.
inline constexpr uint32_t kMaxPictureSide = 16384;
inline constexpr uint64_t kMaxPicturePixels = uint64_t(1) << 26;  // 256 MiB of pixels

// Why a picture of this size is not taken (empty when it is).
std::string PictureSizeFault(uint64_t width, uint64_t height);

// Why a picture whose pixel gives `index` is refused by a palette of `count` colours.
std::string PaletteIndexFault(uint32_t index, size_t count);

// The file format these bytes are read as (an ImageFileFormat; TGA has no signature).
uint32_t FileFormatOf(const uint8_t* data, size_t size);

// Each returns an empty string and fills `out` (pixels 0xAARRGGBB, top row first, hasAlpha set), or
// the phrase that says why the file is refused, `out` untouched.
std::string ReadPng(const uint8_t* data, size_t size, Image* out);
std::string ReadJpeg(const uint8_t* data, size_t size, Image* out);
std::string ReadBmp(const uint8_t* data, size_t size, Image* out);
std::string ReadTga(const uint8_t* data, size_t size, Image* out);
// Why the first 18 bytes of a file without a signature are no TGA head this reader takes (empty
// when they are): what ReadTga says of them, from the head alone.
std::string TgaHeadFault(const uint8_t* data, size_t size);

// The refusal of a file that ends before the pixels its head describes.
inline constexpr const char* kCutShort = "cut short: the file ends before the picture its head describes";
// The refusal of a picture whose pixels the memory left cannot hold (a readers' allocation threw).
inline constexpr const char* kNoMemory = "out of memory for its pixels";

inline uint32_t ReadLe16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t ReadLe32(const uint8_t* p) { return ReadLe16(p) | ReadLe16(p + 2) << 16; }

// A channel of `bits` bits (1 to 32) as eight: fewer bits repeated to fill them (five bits 31 → 255),
// more cut to their top eight.
inline uint32_t ScaleToByte(uint32_t value, uint32_t bits) {
  if (bits >= 8) return value >> (bits - 8);
  uint32_t out = 0, filled = 0;
  for (; filled < 8; filled += bits) out = out << bits | value;
  return out >> (filled - 8);
}

}  // namespace gpux
