// PNG files through libpng, every colour type and depth, interlaced or not, with the checksums it
// keeps: a critical chunk whose CRC does not match refuses the file, naming the chunk. Samples of 16
// bits keep their high byte; gamma and colour profiles are not applied (the pictures are drawn as
// their bytes say, as the game's own pictures were made). Every chunk's length is measured against
// the file before libpng sees it, and a palette index past the palette refuses the file, as the
// format calls it an error.
#include <png.h>

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/gpux/PictureRead.h"

namespace gpux {
namespace {

struct st_PngSource {
  const uint8_t* data;
  size_t size, at;
  char fault[160];  // libpng's message, or ours; longjmp leaves no std::string to destroy
  uint64_t imageData = 0;  // the bytes of the IDAT chunks
};

// The most bytes deflate makes of one: a copy of 258 bytes coded in two bits.
constexpr uint64_t kMostInflated = 1032;

void ReadPngBytes(png_structp png, png_bytep out, size_t count) {
  auto* source = static_cast<st_PngSource*>(png_get_io_ptr(png));
  if (count > source->size - source->at) {
    std::snprintf(source->fault, sizeof source->fault, "cut short: the file ends inside a chunk");
    png_longjmp(png, 1);
  }
  std::memcpy(out, source->data + source->at, count);
  source->at += count;
}

void OnPngError(png_structp png, png_const_charp message) {
  auto* source = static_cast<st_PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->fault, sizeof source->fault, "damaged PNG: %s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}  // what libpng only warns of, it has mended or left out

uint32_t ReadBe32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Why the chunks do not fit the file (empty when each does, up to IEND): a head of a few bytes may
// declare a gigabyte, which libpng would take before it read the bytes that are not there.
std::string ChunkFault(const uint8_t* data, size_t size) {
  for (size_t at = 8; at < size;) {
    if (size - at < 12) return "cut short: the file ends inside the head of the chunk at byte " + std::to_string(at);
    const uint32_t length = ReadBe32(data + at);
    std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
    for (char& c : type)
      if (!std::isalpha(static_cast<unsigned char>(c))) c = '?';
    if (length > size - at - 12)
      return "cut short: the chunk '" + type + "' at byte " + std::to_string(at) + " declares " + std::to_string(length) +
             " bytes, and the file holds " + std::to_string(size - at - 12) + " after its head";
    if (type == "IEND") return {};
    at += 12 + size_t(length);
  }
  return "cut short: the file ends before its IEND chunk";
}

// The bytes the IDAT chunks hold, the chunks measured against the file by ChunkFault.
uint64_t ImageDataBytes(const uint8_t* data, size_t size) {
  uint64_t total = 0;
  for (size_t at = 8; size - at >= 12;) {
    const uint32_t length = ReadBe32(data + at);
    if (length > size - at - 12) break;
    if (std::memcmp(data + at + 4, "IDAT", 4) == 0) total += length;
    at += 12 + size_t(length);
  }
  return total;
}

// The part that libpng may leave by longjmp: nothing here has a destructor to skip; what it fills
// belongs to the caller. A picture through a palette is left as one index a byte at the start of
// each row, its colours (with their alpha) in `palette`.
bool DecodePng(png_structp png, png_infop info, st_PngSource* source, Image* image, std::vector<png_bytep>* rows,
               std::vector<uint32_t>* palette) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, source, ReadPngBytes);
  // Every chunk but IHDR, PLTE, tRNS, IDAT and IEND passed over (its checksum checked), nothing of it
  // kept: what the ancillary ones say is not applied, and what they hold (text, profiles, compressed
  // or not) would cost memory and time.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const int colourType = png_get_color_type(png, info);
  const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  if (!PictureSizeFault(width, height).empty()) {  // no string may live on past a call into libpng
    std::snprintf(source->fault, sizeof source->fault, "%s", PictureSizeFault(width, height).c_str());
    return false;
  }
  // The rows the head claims, before they take memory: not even deflate's most inflated copies
  // make them of image data of fewer bytes (a head of a few bytes may claim 256 MiB of pixels).
  const uint64_t rowBytes = (uint64_t(width) * png_get_channels(png, info) * png_get_bit_depth(png, info) + 7) / 8;
  if (uint64_t(height) * rowBytes > kMostInflated * source->imageData) {
    std::snprintf(source->fault, sizeof source->fault,
                  "cut short: %llu bytes of image data cannot hold the %u x %u picture its head describes",
                  static_cast<unsigned long long>(source->imageData), width, height);
    return false;
  }
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    // Indexed here rather than by libpng, which draws an index past the palette as opaque black.
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    png_bytep opacity = nullptr;
    int opaqueFrom = 0;
    png_get_tRNS(png, info, &opacity, &opaqueFrom, nullptr);
    palette->resize(size_t(count));
    for (int i = 0; i < count; ++i)
      (*palette)[size_t(i)] = uint32_t(i < opaqueFrom ? opacity[i] : 255) << 24 | uint32_t(colours[i].red) << 16 |
                              uint32_t(colours[i].green) << 8 | colours[i].blue;
    png_set_packing(png);
  } else {
    // To 8-bit blue, green, red, alpha in memory: 0xAARRGGBB as a little-endian word.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  image->width = width, image->height = height, image->hasAlpha = alpha, image->fileFormat = kPng;
  image->pixels.resize(size_t(width) * height);
  rows->resize(height);
  for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = reinterpret_cast<png_bytep>(&image->pixels[size_t(y) * width]);
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);  // the checksums of what follows the pixels too
  return true;
}

// Each row's indices (a byte each at its start) to their colours, from the right so that no index
// is written over before it is read; an index past the palette refuses the picture.
std::string ColourIndices(const std::vector<uint32_t>& palette, Image* image) {
  for (uint32_t y = 0; y < image->height; ++y) {
    uint32_t* row = &image->pixels[size_t(y) * image->width];
    const auto* indices = reinterpret_cast<const uint8_t*>(row);
    for (uint32_t x = image->width; x-- > 0;) {
      const uint32_t index = indices[x];
      if (index >= palette.size()) return PaletteIndexFault(index, palette.size());
      row[x] = palette[index];
    }
  }
  return {};
}

}  // namespace

std::string ReadPng(const uint8_t* data, size_t size, Image* out) {
  // Apple's variant puts its own chunk first and leaves out what libpng needs.
  if (size >= 16 && std::memcmp(data + 12, "CgBI", 4) == 0) return "an Apple CgBI PNG, which this loader does not read";
  if (size >= 8 && png_sig_cmp(data, 0, 8) == 0)  // else libpng names what is wrong with the signature
    if (std::string fault = ChunkFault(data, size); !fault.empty()) return fault;
  st_PngSource source{data, size, 0, {}, size >= 8 ? ImageDataBytes(data, size) : 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return "out of memory";
  }
  Image image;
  std::vector<png_bytep> rows;
  std::vector<uint32_t> palette;
  bool ok = false;
  try {
    ok = DecodePng(png, info, &source, &image, &rows, &palette);
  } catch (const std::bad_alloc&) {  // thrown by our own allocations, never through libpng
    std::snprintf(source.fault, sizeof source.fault, "%s", kNoMemory);
  }
  const bool indexed = ok && png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return source.fault;  // libpng's words name the chunk they concern ("IDAT: CRC error")
  if (indexed)
    if (std::string fault = ColourIndices(palette, &image); !fault.empty()) return fault;
  *out = std::move(image);
  return {};
}

}  // namespace gpux
