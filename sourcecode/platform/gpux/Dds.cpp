/*
 * Reads DDS files into a gpu::fmt format plus mip levels. ReadHeader checks the header and derives
 * the format, either from the old pixel-format fields or from a DX10 head mapped through
 * OldHeadTwin. It also finds the level count and where the top level begins. The levels then
 * follow one another from that point, each half the size of the last and never below 1. LevelBytes
 * sizes each level and refuses one that runs past the file. ReadDds copies every level, while
 * ReadDdsTop only points at the top level inside the caller's buffer. Each failure logs one line
 * and returns false.
 */
#include "platform/gpux/Dds.h"

#include <cstring>

#include "platform/gpu/Log.h"
#include "platform/gpu/Types.h"

namespace gpux {
namespace {

// Header offsets from the file start (after the 4-byte signature come 124 header bytes).
enum : size_t {
  // Offsets count from the start of the file, so each header field sits 4 bytes past its place in
  // the 124-byte header; kPixelFormat is where the pixel-format block's own size is stored.
  kHeaderSize = 4, kFlags = 8, kHeight = 12, kWidth = 16, kMipCount = 28, kPixelFormat = 76,
  kPfFlags = 80, kFourCC = 84, kBitCount = 88, kRMask = 92, kGMask = 96, kBMask = 100, kAMask = 104,
  kCaps2 = 112, kDataStart = 128,
  // The DX10 head after the first (when the fourcc is "DX10"): DXGI format, dimension, flags, array size.
  kDxgiFormat = 128, kDimension = 132, kMiscFlag = 136, kArraySize = 140, kDx10DataStart = 148
};
// A bit in the flags word at kFlags; the mip count at kMipCount is read only when it is set.
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40;
constexpr uint32_t kCaps2Cubemap = 0x200, kCaps2Volume = 0x200000;
// Larger sides are refused before any level size is computed from them.
constexpr uint32_t kMaxSide = 16384;
constexpr uint32_t kFourCCDx10 = 0x30315844;  // "DX10"
constexpr uint32_t kDimensionTexture2D = 3, kMiscTextureCube = 0x4;

// The format of the old head that a DXGI format's bytes are, byte for byte (0 for none): BC1–BC3,
// plain or sRGB, blocks as DXT1/3/5; B8G8R8A8 and B8G8R8X8 as A8R8G8B8 and X8R8G8B8; A8.
uint32_t OldHeadTwin(uint32_t dxgi) {
  switch (dxgi) {
    case 71: case 72: return gpu::fmt::DXT1;
    case 74: case 75: return gpu::fmt::DXT3;
    case 77: case 78: return gpu::fmt::DXT5;
    case 87: case 91: return gpu::fmt::A8R8G8B8;
    case 88: case 93: return gpu::fmt::X8R8G8B8;
    case 65: return gpu::fmt::A8;
    default: return 0;
  }
}

// Reads a little-endian 32-bit value at a byte offset. Callers check first that the file reaches
// at + 4: ReadHeader requires 128 bytes before reading fields up to offset 116, and 148 before the
// DX10 fields at 128 to 143.
uint32_t U32(const uint8_t* p, size_t at) {
  return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

}  // namespace

// Null data or fewer than 4 bytes give false without reading anything.
bool IsDds(const void* data, size_t size) {
  return data && size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
}

namespace {

// The header's format, size and level count; false (logged) when it is no DDS this reader takes.
// dataStart: where the top level begins, after the DX10 head when there is one.
bool ReadHeader(const uint8_t* p, size_t size, const char* name, uint32_t& format, uint32_t& width, uint32_t& height,
                uint32_t& levels, size_t& dataStart) {
  // This must come before any U32 read, because every header offset below lies within the first
  // 128 bytes.
  if (!IsDds(p, size) || size < kDataStart) {
    gpu::Log("ERROR: dds '%s': not a DDS file or header truncated (%zu bytes)\n", name, size);
    return false;
  }
  if (U32(p, kHeaderSize) != 124 || U32(p, kPixelFormat) != 32) {
    gpu::Log("ERROR: dds '%s': header sizes %u/%u instead of 124/32\n", name, U32(p, kHeaderSize), U32(p, kPixelFormat));
    return false;
  }
  width = U32(p, kWidth), height = U32(p, kHeight);
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    gpu::Log("ERROR: dds '%s': size %ux%u out of range\n", name, width, height);
    return false;
  }
  // Only a single 2D texture is read, since the levels are walked as one chain.
  if (U32(p, kCaps2) & (kCaps2Cubemap | kCaps2Volume)) {
    gpu::Log("ERROR: dds '%s': cube and volume textures are not supported\n", name);
    return false;
  }
  const uint32_t pf = U32(p, kPfFlags);
  format = 0;
  dataStart = kDataStart;
  // DX10 is tested before the plain fourcc branch, which would otherwise leave the format at 0.
  if ((pf & kPfFourCC) && U32(p, kFourCC) == kFourCCDx10) {
    if (size < kDx10DataStart) {
      gpu::Log("ERROR: dds '%s': DX10 head truncated (%zu bytes)\n", name, size);
      return false;
    }
    const uint32_t dxgi = U32(p, kDxgiFormat);
    // An array size of 0 passes along with 1.
    if (U32(p, kDimension) != kDimensionTexture2D || (U32(p, kMiscFlag) & kMiscTextureCube) || U32(p, kArraySize) > 1) {
      gpu::Log("ERROR: dds '%s': DX10 head of a cube, array or other than 2D texture (dimension %u, flags 0x%x, "
               "array of %u); only one 2D texture is read\n", name, U32(p, kDimension), U32(p, kMiscFlag),
               U32(p, kArraySize));
      return false;
    }
    format = OldHeadTwin(dxgi);
    if (!format) {
      gpu::Log("ERROR: dds '%s': DX10 head of DXGI format %u, which this reader does not read (it reads BC1 to BC3, "
               "B8G8R8A8, B8G8R8X8 and A8)\n", name, dxgi);
      return false;
    }
    dataStart = kDx10DataStart;
  } else if (pf & kPfFourCC) {
    const uint32_t fourcc = U32(p, kFourCC);
    // Any other fourcc leaves the format at 0 and is refused below.
    if (fourcc == gpu::fmt::DXT1 || fourcc == gpu::fmt::DXT3 || fourcc == gpu::fmt::DXT5) format = fourcc;
  } else if ((pf & kPfRgb) && U32(p, kBitCount) == 32 && U32(p, kRMask) == 0xFF0000 && U32(p, kGMask) == 0xFF00 &&
             U32(p, kBMask) == 0xFF) {
    // The alpha byte counts only when both the alpha flag and the top-byte mask are present;
    // otherwise the top byte is ignored as X8R8G8B8.
    format = (pf & kPfAlphaPixels) && U32(p, kAMask) == 0xFF000000u ? gpu::fmt::A8R8G8B8 : gpu::fmt::X8R8G8B8;
  } else if ((pf & kPfAlpha) && U32(p, kBitCount) == 8 && U32(p, kAMask) == 0xFF) {
    format = gpu::fmt::A8;
  }
  if (!format) {
    gpu::Log("ERROR: dds '%s': unsupported pixel format (flags 0x%x, fourcc 0x%08x, %u bits)\n", name, pf,
             U32(p, kFourCC), U32(p, kBitCount));
    return false;
  }
  uint32_t chain = 1;
  // Counts the levels from the full size down to 1×1. For 256×64 the widths are 256, 128 … 1 and
  // the heights 64 … 1 and then 1, 1, so chain is 9.
  for (uint32_t w = width, h = height; w > 1 || h > 1; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) ++chain;
  // A mip count of 0, or a missing flag, means the top level alone.
  levels = (U32(p, kFlags) & kFlagMipCount) ? U32(p, kMipCount) : 1;
  if (levels == 0) levels = 1;
  if (levels > chain) {
    gpu::Log("ERROR: dds '%s': %u mip levels for %ux%u (at most %u)\n", name, levels, width, height, chain);
    return false;
  }
  return true;
}

// The bytes of one level, or 0 when they would pass the end of the file (logged).
size_t LevelBytes(uint32_t format, uint32_t w, uint32_t h, size_t at, size_t size, uint32_t level, const char* name) {
  const size_t bytes = size_t(gpu::RowPitch(format, w)) * gpu::RowCount(format, h);
  // Comparing with size - at rather than at + bytes avoids an overflow. The value of at never
  // exceeds size, because it starts within the checked header and grows only by levels that fit.
  if (bytes <= size - at) return bytes;
  gpu::Log("ERROR: dds '%s': level %u extends past end of file (offset %zu, %zu bytes, file %zu)\n", name, level, at,
           bytes, size);
  return 0;
}

}  // namespace

bool ReadDds(const void* data, size_t size, const char* name, DdsImage* out) {
  if (!name) name = "(memory)";
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t format = 0, width = 0, height = 0, levels = 0;
  size_t at = 0;
  if (!ReadHeader(p, size, name, format, width, height, levels, at)) return false;
  DdsImage image;
  image.format = format;
  uint32_t w = width, h = height;
  for (uint32_t i = 0; i < levels; ++i) {
    const size_t bytes = LevelBytes(format, w, h, at, size, i, name);
    if (!bytes) return false;
    // The level is copied, so the image does not depend on data after the call returns.
    image.levels.push_back({w, h, std::vector<uint8_t>(p + at, p + at + bytes)});
    at += bytes;
    // The sizes halve the same way the chain in ReadHeader counts them.
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  *out = std::move(image);
  return true;
}

bool ReadDdsTop(const void* data, size_t size, const char* name, DdsTop* out) {
  if (!name) name = "(memory)";
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t format = 0, width = 0, height = 0, levels = 0;
  size_t at = 0;
  if (!ReadHeader(p, size, name, format, width, height, levels, at)) return false;
  // Only the top level is measured against the file; the lower levels are not walked.
  const size_t bytes = LevelBytes(format, width, height, at, size, 0, name);
  // The result points into data, so it is usable only while the caller keeps that buffer.
  if (!bytes) return false;
  *out = {format, width, height, p + at, bytes};
  return true;
}

}  // namespace gpux
