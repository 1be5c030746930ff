// TGA files, raw or run-length coded: through a colour map (8 or 16-bit indices into entries of 15,
// 16, 24 or 32 bits, or of 8, which are grey: netpbm writes a grey picture's map so), true colour of 15, 16, 24 or 32 bits, grey of 8 bits or grey and alpha of 16.
// The attribute bits of a colour of 16 or 32 bits (its top bit, its fourth byte), and a grey pixel's
// second byte where the head counts it, are its alpha. Where that alpha varies and the head counts
// alpha bits, or the bits are a 32-bit colour's fourth byte, nothing else is asked: the head's count
// and a TGA 2.0 extension area's attribute type, which writers fill in carelessly (a drawing suite
// exports its alpha with a count of 0 and an area that calls it none), count only where it does
// not. There an extension area that calls the bits no alpha (none, or undefined data) makes the
// picture opaque, and so do bits 0 in every pixel that the head counts none of, or only the one bit
// of 16: tools that write sprites leave the count at 0 and their transparency in those bits, while
// others fill them with 0 (or leave 0 in that one bit) for an opaque picture. Counted bytes 0
// everywhere stay invisible (an empty frame of a strip).
// Rows bottom first unless the head says top first; right to left when it says so.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gpux/PictureRead.h"

namespace gpux {
namespace {

// The TGA 2.0 footer: the extension area's offset, the developer area's, then this signature.
constexpr char kFooterSignature[] = "TRUEVISION-XFILE.";  // with its NUL, 18 bytes
constexpr size_t kFooterSize = 26;
constexpr size_t kExtensionSize = 495;
constexpr size_t kAttributeTypeAt = 494;

// The extension area's attribute type (0 no alpha, 1 and 2 undefined data, 3 alpha, 4 alpha
// pre-multiplied), or -1 for a file without a whole extension area.
int ExtensionAttributeType(const uint8_t* p, size_t size) {
  if (size < 18 + kFooterSize || std::memcmp(p + size - 18, kFooterSignature, 18) != 0) return -1;
  const size_t area = ReadLe32(p + size - kFooterSize);
  if (area < 18 || area > size - kFooterSize || size - kFooterSize - area < kExtensionSize) return -1;
  if (ReadLe16(p + area) != kExtensionSize) return -1;  // the area's first field is its own size
  return p[area + kAttributeTypeAt];
}

// Whether pixels whose attribute bits were read as alpha keep it, by the rule above. `alphaBits` is
// the head's count, `oneBit` whether the bits are the one of 16.
bool HasAlpha(const std::vector<uint32_t>& pixels, uint32_t alphaBits, bool oneBit, const uint8_t* p, size_t size) {
  const uint32_t first = pixels.front() >> 24;
  const bool varies = std::any_of(pixels.begin(), pixels.end(), [first](uint32_t c) { return c >> 24 != first; });
  // Varying fourth bytes are a picture's alpha; one varying bit of 16 may be a writer's leftover.
  if (varies && (alphaBits > 0 || !oneBit)) return true;
  const int attributeType = ExtensionAttributeType(p, size);
  if (attributeType >= 0 && attributeType <= 2) return false;
  return varies || first != 0 || (alphaBits > 0 && !oneBit);
}

// One pixel of `bits` bits as 0xAARRGGBB; `alpha` whether its alpha bits count.
uint32_t Colour(const uint8_t* p, uint32_t bits, bool alpha) {
  switch (bits) {
    case 8:  // a grey map entry
      return 0xFF000000u | uint32_t(p[0]) * 0x010101u;
    case 15:
    case 16: {
      const uint32_t v = ReadLe16(p);
      const uint32_t a = alpha && bits == 16 ? (v >> 15) * 255 : 255;
      return a << 24 | ScaleToByte(v >> 10 & 31, 5) << 16 | ScaleToByte(v >> 5 & 31, 5) << 8 | ScaleToByte(v & 31, 5);
    }
    case 24:
      return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    default:  // 32
      return uint32_t(alpha ? p[3] : 255) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
}

}  // namespace

std::string TgaHeadFault(const uint8_t* p, size_t size) {
  if (size < 18) return "not a picture: too short for a TGA head, and no PNG, JPEG, BMP or DDS";
  const uint32_t mapType = p[1], type = p[2], mapBits = p[7];
  const uint32_t width = ReadLe16(p + 12), height = ReadLe16(p + 14), bits = p[16];
  const uint32_t kind = type & ~8u;  // 1 mapped, 2 true colour, 3 grey; +8 run-length coded
  if (mapType > 1 || (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11))
    return "not a picture: no PNG, JPEG, BMP or DDS signature, and no TGA head of a type this loader reads";
  const bool validBits = kind == 1 ? (bits == 8 || bits == 16) && mapType == 1
                         : kind == 2 ? bits == 15 || bits == 16 || bits == 24 || bits == 32
                                     : bits == 8 || bits == 16;
  if (!validBits)
    return "a TGA of type " + std::to_string(type) + " with " + std::to_string(bits) +
           " bits a pixel, which this loader does not read";
  if (mapType == 1 && mapBits != 8 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
    return "a TGA colour map of " + std::to_string(mapBits) + "-bit entries, which this loader does not read";
  if (width == 0 || height == 0)
    return "the picture is " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
  return PictureSizeFault(width, height);
}

std::string ReadTga(const uint8_t* p, size_t size, Image* out) {
  if (std::string fault = TgaHeadFault(p, size); !fault.empty()) return fault;
  const uint32_t mapType = p[1], type = p[2], mapFirst = ReadLe16(p + 3), mapLength = ReadLe16(p + 5), mapBits = p[7];
  const uint32_t width = ReadLe16(p + 12), height = ReadLe16(p + 14), bits = p[16], descriptor = p[17];
  const uint32_t kind = type & ~8u;  // 1 mapped, 2 true colour, 3 grey; +8 run-length coded

  const uint32_t alphaBits = descriptor & 15;
  // A mapped pixel's colour is its entry's: its index's bits hold no alpha.
  const uint32_t colourBits = kind == 1 ? mapBits : bits;
  // Read as alpha here; whether the picture keeps it is judged from all its pixels (below).
  const bool alpha = kind == 3 ? bits == 16 && alphaBits > 0 : colourBits == 32 || colourBits == 16;
  size_t at = 18 + size_t(p[0]);
  std::vector<uint32_t> map;
  if (mapType == 1) {
    const size_t entry = (mapBits + 7) / 8;
    if (size < at || (size - at) / entry < mapLength) return kCutShort;
    map.resize(mapLength);
    for (uint32_t i = 0; i < mapLength; ++i) map[i] = Colour(p + at + i * entry, mapBits, alpha);
    at += size_t(mapLength) * entry;
  }
  if (at > size) return kCutShort;

  const uint32_t pixelBytes = (bits + 7) / 8;
  const size_t count = size_t(width) * height;
  const bool rle = type >= 9;
  // Checked before the pixels take memory (a head of 18 bytes may claim a quarter of a gigabyte of
  // them): the bytes they need, or for runs the least they can be coded in, a packet of 128.
  if (rle ? (size - at) / (1 + pixelBytes) < (count + 127) / 128 : (size - at) / pixelBytes < count) return kCutShort;
  Image image;
  image.width = width, image.height = height, image.fileFormat = kTga;
  image.pixels.resize(count);
  // Pixels in file order; a run repeats one pixel's bytes.
  size_t done = 0;
  while (done < count) {
    size_t run = count - done;
    bool repeat = false;
    if (rle) {
      if (at >= size) return kCutShort;
      const uint8_t packet = p[at++];
      run = std::min<size_t>(size_t(packet & 0x7F) + 1, count - done);
      repeat = packet & 0x80;
    }
    const size_t bytes = repeat ? pixelBytes : run * pixelBytes;
    if (size - at < bytes) return kCutShort;
    for (size_t i = 0; i < run; ++i) {
      const uint8_t* src = p + at + (repeat ? 0 : i * pixelBytes);
      uint32_t colour;
      if (kind == 1) {
        const uint32_t index = pixelBytes == 1 ? src[0] : ReadLe16(src);
        if (index < mapFirst || index - mapFirst >= map.size())
          return "a pixel's colour index " + std::to_string(index) + " is outside the colour map's entries " +
                 std::to_string(mapFirst) + " to " + std::to_string(int64_t(mapFirst) + int64_t(map.size()) - 1);
        colour = map[index - mapFirst];
      } else if (kind == 2) {
        colour = Colour(src, bits, alpha);
      } else {
        const uint32_t a = alpha ? src[1] : 255;
        colour = a << 24 | uint32_t(src[0]) * 0x010101u;
      }
      image.pixels[done + i] = colour;
    }
    at += bytes;
    done += run;
  }

  // Into top-first, left-to-right order.
  const bool bottomFirst = !(descriptor & 0x20), rightToLeft = descriptor & 0x10;
  if (bottomFirst)
    for (uint32_t y = 0; y < height / 2; ++y)
      std::swap_ranges(image.pixels.begin() + std::ptrdiff_t(size_t(y) * width),
                       image.pixels.begin() + std::ptrdiff_t(size_t(y + 1) * width),
                       image.pixels.begin() + std::ptrdiff_t(size_t(height - 1 - y) * width));
  if (rightToLeft)
    for (uint32_t y = 0; y < height; ++y)
      std::reverse(image.pixels.begin() + std::ptrdiff_t(size_t(y) * width),
                   image.pixels.begin() + std::ptrdiff_t(size_t(y + 1) * width));
  image.hasAlpha = alpha && HasAlpha(image.pixels, alphaBits, kind != 3 && colourBits == 16, p, size);
  if (!image.hasAlpha)
    for (uint32_t& c : image.pixels) c |= 0xFF000000u;
  *out = std::move(image);
  return {};
}

}  // namespace gpux
