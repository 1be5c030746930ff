// BMP files as the tools modders use write them: the 12-byte OS/2 head with palette entries of three
// bytes, and the Windows heads of 40 to 124 bytes with entries of four; 1, 4 and 8 bits through a
// palette, uncompressed or run-length coded (RLE8, RLE4); 16 and 32 bits by colour masks; 24 bits;
// rows bottom first or, with a negative height, top first. Each pixel is read from bytes the file
// holds and each index from the palette it has: what is missing is refused, never filled in.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/gpux/PictureRead.h"

namespace gpux {
namespace {


// A colour mask: where its bits stand and how many there are.
struct st_Mask {
  uint32_t shift = 0, bits = 0;
  uint32_t Byte(uint32_t value, uint32_t mask) const { return bits ? ScaleToByte((value & mask) >> shift, bits) : 0; }
};

bool ReadMask(uint32_t mask, st_Mask* out) {
  if (mask == 0) return true;  // the channel is absent
  out->shift = uint32_t(std::countr_zero(mask));
  const uint32_t run = mask >> out->shift;
  if ((run & (run + 1)) != 0) return false;  // bits with gaps between them
  out->bits = uint32_t(std::popcount(run));
  return true;
}

// Why the red, green, blue and alpha masks cannot be read (empty when they can): a colour of no
// bits, bits with gaps between them, or two channels sharing bits.
std::string MaskFault(const uint32_t (&masks)[4]) {
  static const char* const kNames[] = {"red", "green", "blue", "alpha"};
  uint32_t seen = 0;
  for (int i = 0; i < 4; ++i) {
    st_Mask unused;
    if (masks[i] == 0 && i < 3) return std::string("a BMP colour mask of no bits for ") + kNames[i];
    if (!ReadMask(masks[i], &unused)) return std::string("a BMP colour mask for ") + kNames[i] + " whose bits are not side by side";
    if (seen & masks[i]) return std::string("a BMP colour mask for ") + kNames[i] + " that shares bits with another";
    seen |= masks[i];
  }
  return {};
}

struct st_Head {
  uint32_t headSize = 0, bits = 0, compression = 0, width = 0, height = 0;
  bool topDown = false, os2 = false;
  uint32_t masks[4] = {};  // red, green, blue, alpha, of pixels of 16 and 32 bits
  size_t paletteAt = 0, paletteEntry = 4, paletteCount = 0, pixelsAt = 0;
};

// The most one side of a pixel may be longer than the other, by the head's density: printers and
// faxes are 2 or 4.
constexpr int64_t kMaxAspect = 1000;
// The most bytes the head may give the pixels: four a pixel, as many as a row of one pixel takes
// with its padding, of the largest picture taken.
constexpr uint64_t kMaxPixelBytes = 4 * kMaxPicturePixels;

// The compression codes of the Windows heads; OS/2's 64-byte head gives 3 and 4 other meanings.
enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpegInside = 4, kPngInside = 5, kAlphaBitFields = 6 };

std::string ReadHead(const uint8_t* p, size_t size, st_Head* h) {
  if (size < 18) return kCutShort;
  h->headSize = ReadLe32(p + 14);
  const uint32_t head = h->headSize;
  if (head != 12 && head != 40 && head != 52 && head != 56 && head != 64 && head != 108 && head != 124)
    return "a BMP head of " + std::to_string(head) + " bytes, which this loader does not read";
  if (size < 14 + size_t(head)) return kCutShort;
  h->os2 = head == 12;
  int64_t rows;
  if (h->os2) {
    h->width = ReadLe16(p + 18), rows = ReadLe16(p + 20), h->bits = ReadLe16(p + 24);
    h->paletteEntry = 3;
  } else {
    h->width = ReadLe32(p + 18), rows = int32_t(ReadLe32(p + 22)), h->bits = ReadLe16(p + 28), h->compression = ReadLe32(p + 30);
  }
  const uint32_t planes = h->os2 ? ReadLe16(p + 22) : ReadLe16(p + 26);
  if (planes != 1) return "a BMP of " + std::to_string(planes) + " planes, where there is only ever 1";
  if (int32_t(h->width) <= 0 || rows == 0)
    return "the picture is " + std::to_string(int32_t(h->width)) + " x " + std::to_string(rows) + " pixels";
  h->topDown = rows < 0;
  h->height = uint32_t(rows < 0 ? -rows : rows);
  if (std::string fault = PictureSizeFault(h->width, h->height); !fault.empty()) return fault;
  // OS/2 writers put the head's size where the file's belongs; a size past the file's end (but the
  // last row's padding, which may be missing) tells a file cut short.
  if (const uint32_t fileSize = ReadLe32(p + 2); fileSize > size && fileSize - size > 3)
    return "cut short: the head gives the file " + std::to_string(fileSize) + " bytes, and it holds " +
           std::to_string(size);

  const uint32_t bits = h->bits, c = h->compression;
  if (head == 64 && (c == 3 || c == 4))
    return c == 3 ? "an OS/2 BMP coded by Huffman, which this loader does not read"
                  : "an OS/2 BMP coded by 24-bit runs, which this loader does not read";
  if (c == kJpegInside || c == kPngInside)
    return c == kJpegInside ? "a BMP holding a JPEG, which this loader does not read"
                            : "a BMP holding a PNG, which this loader does not read";
  const bool ok = (c == kRgb && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                  (c == kRle8 && bits == 8) || (c == kRle4 && bits == 4) ||
                  ((c == kBitFields || c == kAlphaBitFields) && (bits == 16 || bits == 32));
  if (!ok)
    return "a BMP of " + std::to_string(bits) + " bits a pixel with compression " + std::to_string(c) +
           ", which this loader does not read";
  if (h->topDown && (c == kRle8 || c == kRle4)) return "a run-length coded BMP stored top row first, which is not valid";

  size_t at = 14 + size_t(head);
  if (c == kBitFields || c == kAlphaBitFields) {
    const size_t count = c == kAlphaBitFields || head >= 56 ? 4 : 3;
    // A 40-byte head keeps its masks after it; the longer heads hold them.
    const size_t masksAt = head == 40 ? at : 54;
    if (size < masksAt + 4 * count) return kCutShort;
    for (size_t i = 0; i < count; ++i) h->masks[i] = ReadLe32(p + masksAt + 4 * i);
    if (head == 40) at += 4 * count;
    if (std::string fault = MaskFault(h->masks); !fault.empty()) return fault;
  } else if (c == kRgb && (bits == 16 || bits == 32)) {
    // Five bits each and the top bit unused, or a byte each and the top byte (alpha when any is not 0).
    const uint32_t fixed[4] = {bits == 16 ? 0x7C00u : 0x00FF0000u, bits == 16 ? 0x03E0u : 0x0000FF00u,
                               bits == 16 ? 0x001Fu : 0x000000FFu, bits == 16 ? 0u : 0xFF000000u};
    std::copy(std::begin(fixed), std::end(fixed), h->masks);
    // A head of 56 bytes or more holds four masks. Their alpha counts whatever the compression (as
    // the format has it); writers that fill all four mean their pixels to be read by them too.
    if (head >= 56 && head != 64) {
      uint32_t held[4];
      for (int i = 0; i < 4; ++i) held[i] = ReadLe32(p + 54 + 4 * i);
      const uint32_t fixedWithAlpha[4] = {fixed[0], fixed[1], fixed[2], held[3]};
      if (MaskFault(held).empty())
        std::copy(std::begin(held), std::end(held), h->masks);
      else if (held[3] != 0 && MaskFault(fixedWithAlpha).empty())
        h->masks[3] = held[3];
    }
  }
  // A palette beside pixels of 16 bits or more is allowed, and unused: the pixels start at their offset.
  const size_t offset = ReadLe32(p + 10);
  h->paletteAt = at;
  if (bits <= 8) {
    const uint32_t used = h->os2 ? 0 : ReadLe32(p + 46);
    size_t count = used == 0 || used > (1u << bits) ? size_t(1) << bits : used;
    // A writer that keeps fewer entries than it says tells so by where the pixels start; one that
    // keeps more than the pixels can index leaves room for them all.
    if (offset > at) count = std::min(count, (offset - at) / h->paletteEntry);
    const size_t room = (offset > at ? offset : size) - at;
    if (used > (1u << bits) && room / h->paletteEntry < used)
      return "a palette of " + std::to_string(used) + " colours, more than " + std::to_string(bits) +
             "-bit pixels index and than the file holds";
    if (at + count * h->paletteEntry > size) return kCutShort;
    if (count == 0) return "a BMP of " + std::to_string(bits) + " bits a pixel without a palette";
    h->paletteCount = count;
    at += count * h->paletteEntry;
  }
  // Some writers leave the offset 0; one pointing into the head is no place for pixels.
  if (offset != 0 && offset < h->paletteAt) return "the pixel data's offset " + std::to_string(offset) + " lies inside the head";
  h->pixelsAt = offset != 0 ? offset : at;
  if (h->pixelsAt > size) return kCutShort;
  if (!h->os2) {
    // The pixels' length (0 is allowed) and the density are not needed to read the picture; values
    // no picture has tell a damaged head. A length past the file's end is not one of them: writers
    // count bytes the pixels do not take (the head's, say), and the rows tell a file cut short.
    if (const uint32_t length = ReadLe32(p + 34); length > kMaxPixelBytes)
      return "a BMP whose head gives the pixels " + std::to_string(length) + " bytes, more than any picture of " +
             std::to_string(kMaxPicturePixels) + " pixels takes";
    const int64_t across = int32_t(ReadLe32(p + 38)), down = int32_t(ReadLe32(p + 42));
    if (across > 0 && down > 0 && (across > kMaxAspect * down || down > kMaxAspect * across))
      return "a BMP whose pixels are " + std::to_string(across) + " by " + std::to_string(down) +
             " to the metre, one side more than " + std::to_string(kMaxAspect) + " times the other";
  }
  return {};
}

// Indices (one byte each, row by row top first) from run-length coded data: pairs of a count and a
// value, or a 0 and a command (end of row, end of picture, a move, a stretch given pixel by pixel).
// Pixels a move skips keep index 0. Writers code a row with its padding (ImageMagick does), whose
// pixels are dropped; a run, a stretch or a move that leaves the row so padded, or the picture, is
// damage, not a shorter picture: the file is refused.
std::string ReadRuns(const uint8_t* p, size_t size, const st_Head& h, std::vector<uint8_t>* indices) {
  const bool four = h.compression == kRle4;
  const uint32_t room = uint32_t((size_t(h.width) * h.bits + 31) / 32 * 32 / h.bits);  // pixels a padded row holds
  indices->assign(size_t(h.width) * h.height, 0);
  uint32_t x = 0, y = 0;  // y counts rows from the bottom
  const auto pastRow = [&](const char* what, uint32_t count) {
    return std::string(what) + " of " + std::to_string(count) + " pixels at pixel " + std::to_string(x) + " of row " +
           std::to_string(h.height - 1 - y) + " runs past the row's " + std::to_string(h.width) + " and its padding";
  };
  const auto put = [&](uint32_t index) {
    if (x < h.width) (*indices)[size_t(h.height - 1 - y) * h.width + x] = uint8_t(index);
    ++x;
  };
  size_t at = h.pixelsAt;
  while (y < h.height) {
    if (size - at < 2) return "cut short: the run-length coded pixels end before the picture does";
    const uint32_t count = p[at], value = p[at + 1];
    at += 2;
    if (count > 0) {
      if (count > room - x) return pastRow("a run", count);
      for (uint32_t i = 0; i < count; ++i) put(four ? (i % 2 ? value & 15 : value >> 4) : value);
    } else if (value == 0) {
      x = 0, ++y;
    } else if (value == 1) {
      return {};
    } else if (value == 2) {
      if (size - at < 2) return "cut short: the run-length coded pixels end before the picture does";
      const uint32_t across = p[at], up = p[at + 1];
      if (across > room - x || up > h.height - y)
        return "a move of " + std::to_string(across) + " pixels and " + std::to_string(up) + " rows up from pixel " +
               std::to_string(x) + " of row " + std::to_string(h.height - 1 - y) + " leaves the " +
               std::to_string(h.width) + " x " + std::to_string(h.height) + " picture";
      x += across, y += up;
      at += 2;
    } else {
      const size_t bytes = four ? (value + 1) / 2 : value, padded = (bytes + 1) & ~size_t(1);
      if (size - at < padded) return "cut short: the run-length coded pixels end before the picture does";
      if (value > room - x) return pastRow("a stretch", value);
      for (uint32_t i = 0; i < value; ++i) put(four ? (i % 2 ? p[at + i / 2] & 15 : p[at + i / 2] >> 4) : p[at + i]);
      at += padded;
    }
  }
  return {};  // every row ended: the end-of-picture mark may be missing
}

}  // namespace

std::string ReadBmp(const uint8_t* p, size_t size, Image* out) {
  st_Head h;
  if (std::string fault = ReadHead(p, size, &h); !fault.empty()) return fault;
  st_Mask masks[4];
  for (int i = 0; i < 4; ++i) ReadMask(h.masks[i], &masks[i]);  // the head's were checked
  std::vector<uint32_t> palette(h.paletteCount);
  for (size_t i = 0; i < palette.size(); ++i) {
    const uint8_t* e = p + h.paletteAt + i * h.paletteEntry;
    palette[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
  }

  // The data is read, or its length checked, before the pixels take memory: a head of a few bytes
  // may claim a quarter of a gigabyte of them. Rows are padded to four bytes; the last row's
  // padding need not be there.
  const bool runs = h.compression == kRle8 || h.compression == kRle4;
  const size_t rowBytes = (size_t(h.width) * h.bits + 7) / 8, stride = (rowBytes + 3) & ~size_t(3);
  std::vector<uint8_t> indices;  // of a run-length coded picture
  if (runs) {
    if (std::string fault = ReadRuns(p, size, h, &indices); !fault.empty()) return fault;
  } else if (size - h.pixelsAt < rowBytes || (size - h.pixelsAt - rowBytes) / stride < h.height - 1) {
    return kCutShort;
  }
  Image image;
  image.width = h.width, image.height = h.height, image.fileFormat = kBmp;
  image.pixels.resize(size_t(h.width) * h.height);
  if (runs) {
    for (size_t i = 0; i < indices.size(); ++i) {
      if (indices[i] >= palette.size()) return PaletteIndexFault(indices[i], palette.size());
      image.pixels[i] = palette[indices[i]];
    }
    *out = std::move(image);
    return {};
  }

  const bool alphaMask = masks[3].bits > 0;
  bool anyAlpha = false;  // a picture whose alpha bits are all 0 is opaque: writers leave them so
  for (uint32_t row = 0; row < h.height; ++row) {
    const uint8_t* src = p + h.pixelsAt + size_t(row) * stride;
    uint32_t* dst = &image.pixels[size_t(h.topDown ? row : h.height - 1 - row) * h.width];
    for (uint32_t x = 0; x < h.width; ++x) {
      uint32_t colour;
      if (h.bits <= 8) {
        const uint32_t perByte = 8 / h.bits, shift = 8 - h.bits * (x % perByte + 1);
        const uint32_t index = (src[x / perByte] >> shift) & ((1u << h.bits) - 1);
        if (index >= palette.size()) return PaletteIndexFault(index, palette.size());
        colour = palette[index];
      } else if (h.bits == 24) {
        colour = 0xFF000000u | uint32_t(src[x * 3 + 2]) << 16 | uint32_t(src[x * 3 + 1]) << 8 | src[x * 3];
      } else {
        const uint32_t v = h.bits == 16 ? ReadLe16(src + x * 2) : ReadLe32(src + x * 4);
        const uint32_t a = alphaMask ? masks[3].Byte(v, h.masks[3]) : 255;
        anyAlpha |= alphaMask && a != 0;
        colour = a << 24 | masks[0].Byte(v, h.masks[0]) << 16 | masks[1].Byte(v, h.masks[1]) << 8 |
                 masks[2].Byte(v, h.masks[2]);
      }
      dst[x] = colour;
    }
  }
  if (alphaMask && !anyAlpha)
    for (uint32_t& c : image.pixels) c |= 0xFF000000u;
  image.hasAlpha = alphaMask && anyAlpha;
  *out = std::move(image);
  return {};
}

}  // namespace gpux
