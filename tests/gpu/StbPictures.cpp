/*
 * Builds stb_image for PNG and BMP from memory only, and repacks its output, forced to four
 * channels, into the 0xAARRGGBB pixels of a gpux::Image.
 */
#include "StbPictures.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace gputest {

bool DecodeWithStb(const std::vector<uint8_t>& file, gpux::Image* out) {
  int w = 0, h = 0, channels = 0;
  unsigned char* rgba = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &channels, 4);
  if (!rgba) return false;
  out->width = uint32_t(w), out->height = uint32_t(h), out->hasAlpha = false;
  out->pixels.resize(size_t(w) * size_t(h));
  for (size_t i = 0; i < out->pixels.size(); ++i) {
    const unsigned char* p = rgba + 4 * i;
    // stb gives bytes in R, G, B, A order; the bytes 10, 20, 30, 40 become 0x280A141E.
    out->pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  stbi_image_free(rgba);
  return true;
}

}  // namespace gputest
