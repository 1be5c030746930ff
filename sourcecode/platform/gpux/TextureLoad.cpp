/*
 * Turns picture files into textures. CreateTextureFromFileEx reads the file whole through
 * ReadWholeFile and hands the bytes to CreateTextureFromFileInMemoryEx. A DDS whose stored levels
 * fit the request is copied to the texture level by level. Every other file is decoded to
 * 0xAARRGGBB pixels by DecodeImage (the DDS reader or the format readers chosen by FileFormatOf),
 * colour-keyed, fitted to the texture's size by Fit, halved by HalfSize for each further mip level
 * and written by StoreLevel in the texture's format. PeekImageSize reads a picture's sides from
 * its head alone, and the size and palette refusals here are shared with the readers.
 */
#include "platform/gpux/TextureLoad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <sys/stat.h>

#include "platform/gpu/Dxt.h"
#include "platform/gpu/Log.h"
#include "platform/gpux/Dds.h"
#include "platform/gpux/PictureRead.h"

// The block compressor's implementation lives in StbDxt.cpp.
#include <stb/stb_dxt.h>

namespace gpux {
namespace {

using gpu::Result;

// The smallest power of two not below v, held at 2^31: 100 gives 128, 0 and 1 give 1, and anything
// past 2^31 gives 2^31.
uint32_t NextPow2(uint32_t v) {
  uint32_t p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

// One byte of a packed pixel: shift 0 is blue, 8 green, 16 red, 24 alpha in 0xAARRGGBB.
uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// Bilinear sample at texel-space position (x, y) with clamped edges.
uint32_t SampleLinear(const Image& image, float x, float y) {
  // Subtracting half a texel puts texel centres on whole numbers, so x = 1.5 lands exactly on
  // column 1. The clamp repeats the edge texels, which needs an image of at least one pixel a
  // side.
  x = std::clamp(x - 0.5f, 0.0f, float(image.width - 1));
  y = std::clamp(y - 0.5f, 0.0f, float(image.height - 1));
  // The clamped coordinates are never negative, so truncation is the floor. At the last column x1
  // stays equal to x0, so the edge pairs with itself.
  const uint32_t x0 = uint32_t(x), y0 = uint32_t(y);
  const uint32_t x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
  const float fx = x - float(x0), fy = y - float(y0);
  const uint32_t* p = image.pixels.data();
  const uint32_t a = p[y0 * image.width + x0], b = p[y0 * image.width + x1], c = p[y1 * image.width + x0],
                 d = p[y1 * image.width + x1];
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float top = float(Channel(a, shift)) * (1 - fx) + float(Channel(b, shift)) * fx;
    const float bottom = float(Channel(c, shift)) * (1 - fx) + float(Channel(d, shift)) * fx;
    // Each channel is blended on its own and rounded; a weighted mean of bytes stays within 0 to
    // 255, so no channel spills into the next.
    out |= uint32_t(std::lround(top * (1 - fy) + bottom * fy)) << shift;
  }
  return out;
}

Image Fit(const Image& source, uint32_t width, uint32_t height, uint32_t filterMode) {
  Image out;
  out.width = width, out.height = height, out.hasAlpha = source.hasAlpha;
  out.pixels.assign(size_t(width) * height, 0);
  // The same size is copied whatever the filter, with no sampling.
  if (width == source.width && height == source.height) {
    out.pixels = source.pixels;
    return out;
  }
  const uint32_t mode = filterMode & filter::Mask;
  // Only the filter bits of filterMode choose the sampling: none, point or linear.
  if (mode == filter::None) {
    // The image at the top-left; the margin stays transparent black.
    for (uint32_t y = 0; y < std::min(height, source.height); ++y)
      std::memcpy(&out.pixels[size_t(y) * width], &source.pixels[size_t(y) * source.width],
                  std::min(width, source.width) * 4);
    // The margin pixels are 0, so alpha 0, and the result counts as having alpha even when the
    // source had none.
    out.hasAlpha = true;
    return out;
  }
  // Source texels per target texel: fitting 300 wide to 256 gives sx ≈ 1.17, so target column 0
  // samples source x ≈ 0.59.
  const float sx = float(source.width) / float(width), sy = float(source.height) / float(height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // The centre of each target texel is mapped into the source. The point filter takes the
      // texel holding it, clamped to the last row and column.
      const float fx = (float(x) + 0.5f) * sx, fy = (float(y) + 0.5f) * sy;
      out.pixels[size_t(y) * width + x] =
          mode == filter::Point ? source.pixels[std::min(uint32_t(fy), source.height - 1) * source.width +
                                                std::min(uint32_t(fx), source.width - 1)]
                                : SampleLinear(source, fx, fy);
    }
  return out;
}

// The next smaller level: each texel the mean of the (up to) four above it.
Image HalfSize(const Image& source) {
  Image out;
  // A side of 1 stays 1, so 1 x 8 halves to 1 x 4, and the clamps below pair the single column
  // with itself.
  out.width = std::max(1u, source.width / 2), out.height = std::max(1u, source.height / 2);
  out.hasAlpha = source.hasAlpha;
  out.pixels.resize(size_t(out.width) * out.height);
  for (uint32_t y = 0; y < out.height; ++y)
    for (uint32_t x = 0; x < out.width; ++x) {
      const uint32_t x0 = std::min(2 * x, source.width - 1), x1 = std::min(2 * x + 1, source.width - 1);
      const uint32_t y0 = std::min(2 * y, source.height - 1), y1 = std::min(2 * y + 1, source.height - 1);
      const uint32_t q[4] = {source.pixels[y0 * source.width + x0], source.pixels[y0 * source.width + x1],
                             source.pixels[y1 * source.width + x0], source.pixels[y1 * source.width + x1]};
      uint32_t v = 0;
      // The +2 rounds the mean to nearest: channels 10, 11, 11 and 11 sum to 43, and (43 + 2) / 4
      // gives 11.
      for (int shift = 0; shift < 32; shift += 8)
        v |= ((Channel(q[0], shift) + Channel(q[1], shift) + Channel(q[2], shift) + Channel(q[3], shift) + 2) / 4)
             << shift;
      out.pixels[size_t(y) * out.width + x] = v;
    }
  return out;
}

// Writes one level in the texture's format.
bool StoreLevel(gpu::Texture* texture, uint32_t level, const Image& image) {
  gpu::LockedRect locked;
  // A level that cannot be locked is left unwritten. After the lock, every path below unlocks
  // before it returns.
  if (texture->LockRect(level, &locked, nullptr, 0) != gpu::kOk) return false;
  uint8_t* base = static_cast<uint8_t*>(locked.bits);
  const uint32_t format = texture->Format();
  // The lock must hold the pitch and row count this format needs for the image before any byte is
  // written.
  if (!gpu::FitsLock(locked, gpu::RowPitch(format, image.width), gpu::RowCount(format, image.height), "a texture level")) {
    texture->UnlockRect(level);
    return false;
  }
  // The locked pitch may exceed width × 4, so the rows are copied one at a time.
  if (format == gpu::fmt::A8R8G8B8 || format == gpu::fmt::X8R8G8B8) {
    for (uint32_t y = 0; y < image.height; ++y)
      std::memcpy(base + size_t(y) * uint32_t(locked.pitch), &image.pixels[size_t(y) * image.width], image.width * 4);
  } else if (format == gpu::fmt::A8) {
    // A8 keeps only each pixel's alpha byte.
    for (uint32_t y = 0; y < image.height; ++y)
      for (uint32_t x = 0; x < image.width; ++x)
        base[size_t(y) * uint32_t(locked.pitch) + x] = uint8_t(image.pixels[size_t(y) * image.width + x] >> 24);
  } else {  // DXT1 or DXT5 through stb_dxt
    // DXT5 blocks carry alpha in 16 bytes, DXT1 blocks 8. Each 4 x 4 texel block is compressed on
    // its own.
    const bool alpha = format == gpu::fmt::DXT5;
    const size_t blockBytes = alpha ? 16 : 8;
    for (uint32_t by = 0; by < (image.height + 3) / 4; ++by)
      for (uint32_t bx = 0; bx < (image.width + 3) / 4; ++bx) {
        unsigned char rgba[64];
        for (uint32_t i = 0; i < 16; ++i) {
          // Texels past the edge repeat the last row or column. With width 6, the second block
          // column reads x = 4, 5, 5 and 5.
          const uint32_t x = std::min(bx * 4 + i % 4, image.width - 1), y = std::min(by * 4 + i / 4, image.height - 1);
          const uint32_t c = image.pixels[size_t(y) * image.width + x];
          // stb_dxt takes red, green, blue, alpha bytes, unpacked here from 0xAARRGGBB.
          rgba[i * 4] = uint8_t(c >> 16), rgba[i * 4 + 1] = uint8_t(c >> 8), rgba[i * 4 + 2] = uint8_t(c),
          rgba[i * 4 + 3] = uint8_t(c >> 24);
        }
        // Each locked row at pitch steps holds one row of 4 x 4 blocks.
        stb_compress_dxt_block(base + size_t(by) * uint32_t(locked.pitch) + bx * blockBytes, rgba, alpha ? 1 : 0,
                               STB_DXT_HIGHQUAL);
      }
  }
  texture->UnlockRect(level);
  return true;
}

}  // namespace

bool ReadWholeFile(const char* path, std::vector<uint8_t>* out) {
  if (!path || !out) return false;
  std::string name(path);
  // Backslashes become slashes before the open, so paths written either way name the same file.
  std::replace(name.begin(), name.end(), '\\', '/');
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) {
    gpu::Log("ERROR: image '%s': cannot open file\n", name.c_str());
    return false;
  }
  // The head first: a file without a signature whose first bytes are no TGA head is refused before
  // the rest is read (a large file that is no picture costs one small read). The rest goes straight
  // into its place, sized by the file's length, so it costs one copy from the system.
  constexpr size_t kHead = 18;
  struct stat st {};
  // A length of 0 when fstat fails or the file is no regular file (a pipe, say). Then the growth
  // loop below reads it all.
  const size_t length = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) ? size_t(st.st_size) : 0;
  uint8_t head[kHead];
  size_t have = std::fread(head, 1, kHead, file);
  // Only a file with a full 18-byte head, no DDS and no other signature is checked as a TGA head.
  if (have == kHead && !IsDds(head, have) && FileFormatOf(head, have) == kTga) {
    if (const std::string fault = TgaHeadFault(head, have); !fault.empty()) {
      std::fclose(file);
      out->clear();
      gpu::Log("ERROR: image '%s': %s\n", name.c_str(), fault.c_str());
      return false;
    }
  }
  // The larger of the two, so the head's bytes always fit even when the system gave no length.
  out->resize(std::max(length, have));
  std::copy(head, head + have, out->begin());  // an empty file leaves no buffer to copy into
  // A short head means the file has already ended, so there is nothing more to read.
  if (have == kHead) have += std::fread(out->data() + have, 1, out->size() - have, file);
  // Past the length the system gave (a file that grew, or one without a length), in doubling steps.
  while (have == out->size()) {
    // One byte is probed so that a file that exactly fills the buffer does not double it.
    const int next = std::fgetc(file);
    if (next == EOF) break;
    // Doubling from at least 64 KiB: a pipe of 100,000 bytes grows the buffer to 65,536 and then
    // 131,072, and is trimmed to 100,000 at the end.
    out->resize(std::max<size_t>(out->size() * 2, 65536));
    (*out)[have++] = uint8_t(next);
    have += std::fread(out->data() + have, 1, out->size() - have, file);
  }
  out->resize(have);
  // A short read is told apart from an error here; a read error fails the whole file.
  const bool ok = !std::ferror(file);
  std::fclose(file);
  if (!ok) gpu::Log("ERROR: image '%s': read error\n", name.c_str());
  return ok;
}

// Returns the sides from the head alone, and false when the head is too short or either side is 0.
bool PeekImageSize(const void* data, size_t size, uint32_t* width, uint32_t* height) {
  if (!data || !width || !height || size == 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  // These helpers do not check bounds; each branch checks size before it reads.
  const auto le16 = [p](size_t at) { return uint32_t(p[at] | p[at + 1] << 8); };
  const auto be16 = [p](size_t at) { return uint32_t(p[at] << 8 | p[at + 1]); };
  const auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
  const auto be32 = [&](size_t at) { return be16(at) << 16 | be16(at + 2); };
  uint32_t w = 0, h = 0;
  // Read here, not by the decoder's own look-ups: a hostile head must cost no more than its bytes.
  if (IsDds(data, size)) {
    if (size < 20) return false;
    h = le32(12), w = le32(16);  // after the magic word, the header's size and its flags
  } else if (const uint32_t format = FileFormatOf(p, size); format == kPng) {
    if (size < 24 || std::memcmp(p + 12, "IHDR", 4) != 0) return false;  // the first chunk's first fields
    w = be32(16), h = be32(20);
  } else if (format == kBmp) {
    if (size < 26) return false;
    // A header size of 12 marks the OS/2 head.
    if (le32(14) == 12) {  // the old OS/2 head: two 16-bit sides
      w = le16(18), h = le16(20);
    } else {
      w = le32(18);
      const int32_t rows = static_cast<int32_t>(le32(22));  // negative: stored top row first
      // INT32_MIN cannot be negated in 32 bits, so it gives 0 and is refused below.
      h = rows == INT32_MIN ? 0 : uint32_t(rows < 0 ? -rows : rows);
    }
  } else if (format == kJpg) {
    // The markers up to the first start of frame (C0 to CF but DHT, JPG and DAC), each with its length.
    for (size_t at = 2; at + 4 <= size && w == 0;) {
      const uint8_t marker = p[at + 1];
      if (p[at] != 0xFF || marker == 0x00) {
        at += p[at] != 0xFF ? 1 : 2;  // padding between segments, skipped as the decoder skips it
        continue;
      }
      if (marker == 0xFF) {
        ++at;  // fill byte
        continue;
      }
      if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
        at += 2;  // no length follows
        continue;
      }
      // The segment length counts its own two bytes, so the next marker lies at at + 2 + length.
      const size_t length = be16(at + 2);
      if (length < 2) return false;
      // A frame head is marker, length, one precision byte, height and width, so the width's bytes
      // end at at + 9.
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        if (at + 9 > size) return false;
        h = be16(at + 5), w = be16(at + 7);
        break;
      }
      at += 2 + length;
    }
  } else {
    if (size < 18) return false;
    const unsigned type = p[2];
    // A colour map byte of 0 or 1, and image type 1, 2 or 3 (uncompressed) or 9, 10 or 11
    // (run-length coded).
    if (p[1] > 1 || (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)) return false;
    w = le16(12), h = le16(14);
  }
  if (w == 0 || h == 0) return false;
  *width = w, *height = h;
  return true;
}

bool DecodeImage(const void* data, size_t size, const char* name, Image* out) {
  if (!name) name = "(memory)";
  if (!data || !out || size == 0) {
    gpu::Log("ERROR: image '%s': no data\n", name);
    return false;
  }
  // Only a DDS's top level is decoded to pixels; the lower levels are not used here.
  if (IsDds(data, size)) {
    DdsImage dds;
    if (!ReadDds(data, size, name, &dds)) return false;
    const DdsLevel& top = dds.levels[0];
    Image image;
    image.width = top.width, image.height = top.height, image.fileFormat = kDds;
    image.pixels.resize(size_t(top.width) * top.height);
    image.hasAlpha = dds.format != gpu::fmt::X8R8G8B8;
    if (gpu::IsCompressed(dds.format)) {
      gpu::DecodeDxt(dds.format, top.width, top.height, top.data.data(), top.data.size(), image.pixels.data());
    } else if (dds.format == gpu::fmt::A8) {
      // A8 becomes black pixels carrying the stored alpha.
      for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint32_t(top.data[i]) << 24;
    } else {
      std::memcpy(image.pixels.data(), top.data.data(), image.pixels.size() * 4);
      // X8R8G8B8's unused byte is forced to opaque.
      if (dds.format == gpu::fmt::X8R8G8B8)
        for (uint32_t& p : image.pixels) p |= 0xFF000000u;
    }
    *out = std::move(image);
    return true;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  const uint32_t format = FileFormatOf(bytes, size);
  Image image;
  std::string fault;
  try {
    // Anything without a PNG, JPEG or BMP signature is read as TGA.
    fault = format == kPng   ? ReadPng(bytes, size, &image)
            : format == kJpg ? ReadJpeg(bytes, size, &image)
            : format == kBmp ? ReadBmp(bytes, size, &image)
                             : ReadTga(bytes, size, &image);
  } catch (const std::bad_alloc&) {  // a picture too large for the memory left is refused like a bad one
    fault = kNoMemory;
  }
  if (!fault.empty()) {
    gpu::Log("ERROR: image '%s': %s\n", name, fault.c_str());
    return false;
  }
  // A warning is logged, and the picture is still taken.
  if (!image.warning.empty()) gpu::Log("Warning: image '%s': %s\n", name, image.warning.c_str());
  *out = std::move(image);
  return true;
}

std::string PictureSizeFault(uint64_t width, uint64_t height) {
  // The sides are checked first, so their product is taken only of sides up to 16384 and cannot
  // overflow. 8192 x 8192 is exactly 2^26 and is taken, while 16384 x 16384 is refused.
  if (width <= kMaxPictureSide && height <= kMaxPictureSide && width * height <= kMaxPicturePixels) return {};
  return "a " + std::to_string(width) + " x " + std::to_string(height) + " picture is larger than this loader takes (" +
         std::to_string(kMaxPictureSide) + " pixels a side, " + std::to_string(kMaxPicturePixels) + " in all)";
}

std::string PaletteIndexFault(uint32_t index, size_t count) {
  return "a pixel's colour index " + std::to_string(index) + " is past the palette's " + std::to_string(count) +
         " colours";
}

uint32_t FileFormatOf(const uint8_t* p, size_t size) {
  // PNG's signature is made to show a transfer as text (line ends changed, the top bit cut off):
  // what begins with its letters is a PNG, whole or damaged, and libpng says which.
  if (size >= 4 && std::memcmp(p + 1, "PNG", 3) == 0) return kPng;
  if (size >= 2 && p[0] == 'B' && p[1] == 'M') return kBmp;
  // The start marker alone: bytes may stray between it and the next marker, as between any two
  // (no TGA head begins so: its second byte says whether it has a colour map, 0 or 1).
  if (size >= 2 && p[0] == 0xFF && p[1] == 0xD8) return kJpg;
  return kTga;  // TGA has no signature
}

Result CreateTextureFromFileInMemoryEx(gpu::Device* device, const void* data, size_t size, uint32_t width,
                                       uint32_t height, uint32_t mipLevels, uint32_t usage, uint32_t format,
                                       uint32_t pool, uint32_t filterMode, uint32_t, uint32_t colorKey,
                                       ImageInfo* info, gpu::Texture** out, const char* name) {
  if (!device || !out) return gpu::kErrInvalidCall;
  *out = nullptr;
  if (!name) name = "(memory)";
  // A DDS file whose stored levels fit as they are goes to the texture without decoding.
  DdsImage dds;
  const bool isDds = IsDds(data, size);
  // A DDS is read once here and kept for the copy path below.
  if (isDds && !ReadDds(data, size, name, &dds)) return gpu::kErrInvalidCall;
  Image image;
  uint32_t fileWidth, fileHeight, fileFormat, fileLevels;
  if (isDds) {
    fileWidth = dds.levels[0].width, fileHeight = dds.levels[0].height;
    fileFormat = dds.format, fileLevels = uint32_t(dds.levels.size());
  } else {
    if (!DecodeImage(data, size, name, &image)) return gpu::kErrInvalidCall;
    fileWidth = image.width, fileHeight = image.height, fileLevels = 1;
    // A decoded picture reports a 32-bit format chosen by whether it has alpha.
    fileFormat = image.hasAlpha ? gpu::fmt::A8R8G8B8 : gpu::fmt::X8R8G8B8;
  }
  if (info) *info = {fileWidth, fileHeight, 1, fileLevels, fileFormat, gpu::resource::Texture, isDds ? uint32_t(kDds) : image.fileFormat};

  auto sizeFor = [](uint32_t wanted, uint32_t file) {
    // kDefault or 0 rounds up to a power of two (300 becomes 512), kDefaultNonPow2 and kFromFile
    // keep the file's side, and any other value is taken as it stands.
    return wanted == kDefault || wanted == 0 ? NextPow2(file) : wanted == kDefaultNonPow2 || wanted == kFromFile ? file : wanted;
  };
  const uint32_t w = sizeFor(width, fileWidth), h = sizeFor(height, fileHeight);
  const uint32_t target = format == gpu::fmt::FromFile ? fileFormat : format;
  uint32_t chain = 1;
  // The full mip chain counts down to 1 x 1: 256 x 64 gives 9 levels, the last three 4 x 1, 2 x 1
  // and 1 x 1.
  for (uint32_t a = w, b = h; a > 1 || b > 1; a = std::max(1u, a / 2), b = std::max(1u, b / 2)) ++chain;
  // 0 or kDefault asks for the full chain and kFromFile for the file's own count, always capped at
  // the chain.
  uint32_t levels = mipLevels == 0 || mipLevels == kDefault ? chain : mipLevels == kFromFile ? fileLevels : mipLevels;
  levels = std::min(levels, chain);

  // Stored levels are copied only when nothing needs to change: the same format and size, no
  // colour key, and enough stored levels.
  if (isDds && target == dds.format && w == fileWidth && h == fileHeight && colorKey == 0 && levels <= fileLevels) {
    gpu::Texture* texture = nullptr;
    const Result r = device->CreateTexture(w, h, levels, usage, target, pool, &texture);
    if (r != gpu::kOk) return r;
    for (uint32_t i = 0; i < levels; ++i) {
      gpu::LockedRect locked;
      // A level that cannot be locked, or whose stored bytes are too few, is skipped, and the
      // texture is still returned.
      if (texture->LockRect(i, &locked, nullptr, 0) != gpu::kOk) continue;
      const DdsLevel& l = dds.levels[i];
      const uint32_t pitch = gpu::RowPitch(target, l.width), rows = gpu::RowCount(target, l.height);
      if (l.data.size() < size_t(pitch) * rows || !gpu::FitsLock(locked, pitch, rows, "a DDS level")) {
        texture->UnlockRect(i);
        continue;
      }
      for (uint32_t row = 0; row < rows; ++row)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(row) * uint32_t(locked.pitch), &l.data[size_t(row) * pitch], pitch);
      texture->UnlockRect(i);
    }
    *out = texture;
    return gpu::kOk;
  }
  // A DDS that cannot be copied is decoded from its top level, and its lower levels are made anew
  // by HalfSize.
  if (isDds && !DecodeImage(data, size, name, &image)) return gpu::kErrInvalidCall;
  // Only the formats StoreLevel writes are accepted.
  if (target == gpu::fmt::DXT3 || !(target == gpu::fmt::A8R8G8B8 || target == gpu::fmt::X8R8G8B8 ||
                                    target == gpu::fmt::A8 || target == gpu::fmt::DXT1 || target == gpu::fmt::DXT5)) {
    gpu::Log("ERROR: image '%s': cannot convert to format %u\n", name, target);
    return gpu::kErrInvalidCall;
  }
  // The key is compared with the whole 0xAARRGGBB value: 0xFFFF00FF matches only opaque magenta,
  // which becomes transparent black before any filtering.
  if (colorKey)
    for (uint32_t& p : image.pixels)
      if (p == colorKey) p = 0;
  Image level = Fit(image, w, h, filterMode);
  gpu::Texture* texture = nullptr;
  const Result r = device->CreateTexture(w, h, levels, usage, target, pool, &texture);
  if (r != gpu::kOk) return r;
  for (uint32_t i = 0; i < levels; ++i) {
    // Each level is made from the one above it, not from the picture.
    if (i > 0) level = HalfSize(level);
    StoreLevel(texture, i, level);
  }
  *out = texture;
  return gpu::kOk;
}

Result CreateTextureFromFileEx(gpu::Device* device, const char* path, uint32_t width, uint32_t height,
                               uint32_t mipLevels, uint32_t usage, uint32_t format, uint32_t pool, uint32_t filterMode,
                               uint32_t mipFilter, uint32_t colorKey, ImageInfo* info, gpu::Texture** out) {
  if (out) *out = nullptr;
  std::vector<uint8_t> bytes;
  // A file that cannot be read returns kErrNotAvailable, while a file that cannot be decoded
  // returns kErrInvalidCall.
  if (!ReadWholeFile(path, &bytes)) return gpu::kErrNotAvailable;
  // The path serves as the name in every log line.
  return CreateTextureFromFileInMemoryEx(device, bytes.data(), bytes.size(), width, height, mipLevels, usage, format,
                                         pool, filterMode, mipFilter, colorKey, info, out, path);
}

}  // namespace gpux
