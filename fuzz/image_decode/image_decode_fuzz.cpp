// Pictures from anywhere (a modder may name any file as a background, a layer or a texture): the
// bytes go to the image loader as the game hands it a TGA, BMP, PNG or JPEG, whatever they hold; the
// texture loader, the editor's picture reader and ddsc decode through the same call (libpng, libjpeg
// and our BMP and TGA readers behind it). A bad picture is refused with a line naming it, never read
// or written past; one it takes has the pixels its size says, opaque unless it says it has alpha, and
// the size read from its head alone is that size or nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/gpu/Log.h"
#include "platform/gpux/TextureLoad.h"

namespace {

bool g_named = false;          // whether a line since the input began named the file
volatile uint32_t g_pixelSum;  // keeps the reads of every pixel

void NoteRefusal(const char* text) {
  if (std::strncmp(text, "ERROR: ", 7) == 0 && std::strstr(text, " 'fuzz.picture': ")) g_named = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gpu::SetLogSink(NoteRefusal);
  g_named = false;
  uint32_t width = 0, height = 0;
  const bool peeked = gpux::PeekImageSize(data, size, &width, &height);
  gpux::Image image;
  if (!gpux::DecodeImage(data, size, "fuzz.picture", &image)) {
    if (!g_named) __builtin_trap();
    return 0;
  }
  if (image.width == 0 || image.height == 0 || image.pixels.size() != size_t(image.width) * image.height ||
      (peeked && (width != image.width || height != image.height)))
    __builtin_trap();
  // Every pixel read, so a buffer shorter than its size shows under the sanitizer.
  uint32_t sum = 0;
  for (uint32_t pixel : image.pixels) {
    if (!image.hasAlpha && pixel >> 24 != 0xFF) __builtin_trap();
    sum += pixel;
  }
  g_pixelSum = sum;
  return 0;
}
