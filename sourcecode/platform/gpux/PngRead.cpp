// PNG files through libpng, every colour type and depth, interlaced or not, with the checksums it
// keeps: a critical chunk whose CRC does not match refuses the file, naming the chunk. Samples of 16
// bits keep their high byte; gamma and colour profiles are not applied (the pictures are drawn as
// their bytes say, as the game's own pictures were made).
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/gpux/PictureRead.h"

namespace gpux {
namespace {

struct st_PngSource {
  const uint8_t* data;
  size_t size, at;
  char fault[160];  // libpng's message, or ours; longjmp leaves no std::string to destroy
};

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

// The part that libpng may leave by longjmp: nothing here has a destructor to skip; what it fills
// belongs to the caller.
bool DecodePng(png_structp png, png_infop info, st_PngSource* source, Image* image, std::vector<png_bytep>* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, source, ReadPngBytes);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const int colourType = png_get_color_type(png, info);
  const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  if (!PictureSizeFault(width, height).empty()) {  // no string may live on past a call into libpng
    std::snprintf(source->fault, sizeof source->fault, "%s", PictureSizeFault(width, height).c_str());
    return false;
  }
  // To 8-bit blue, green, red, alpha in memory: 0xAARRGGBB as a little-endian word.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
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

}  // namespace

std::string ReadPng(const uint8_t* data, size_t size, Image* out) {
  // Apple's variant puts its own chunk first and leaves out what libpng needs.
  if (size >= 16 && std::memcmp(data + 12, "CgBI", 4) == 0) return "an Apple CgBI PNG, which this loader does not read";
  st_PngSource source{data, size, 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return "out of memory";
  }
  Image image;
  std::vector<png_bytep> rows;
  bool ok = false;
  try {
    ok = DecodePng(png, info, &source, &image, &rows);
  } catch (const std::bad_alloc&) {  // thrown by our own allocations, never through libpng
    std::snprintf(source.fault, sizeof source.fault, "%s", kNoMemory);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return source.fault;  // libpng's words name the chunk they concern ("IDAT: CRC error")
  *out = std::move(image);
  return {};
}

}  // namespace gpux
