// The screen read back from the X server (Xlib's GetImage). Compiled outside the unity batches:
// Xlib's headers define macros (None, Status, Bool, ...) that would reach the files after it.
#include <algorithm>
#include <bit>
#include <cstring>

#include "x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace playertest {
namespace {

// A channel of a pixel in the server's own layout, scaled to 0..255 from its colour mask.
uint32_t ScaledChannel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  return uint32_t(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

// Xlib's own handler ends the process on a refused request; a grab that fails is an empty screen.
int KeepGoingOnXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

st_Screen ReadScreen(const std::string& display) {
  st_Screen screen;
  // A connection of its own for each read, as a screenshot tool has: the server keeps no state of
  // the test's between two reads.
  Display* server = XOpenDisplay(display.c_str());
  if (!server) return screen;
  XSetErrorHandler(KeepGoingOnXError);
  const Window root = DefaultRootWindow(server);
  XWindowAttributes attributes{};
  XImage* image = XGetWindowAttributes(server, root, &attributes)
                      ? XGetImage(server, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)
                      : nullptr;
  if (image) {
    screen.width = image->width;
    screen.height = image->height;
    screen.pixels.resize(size_t(image->width) * image->height);
    // Depth 24 in 32 bits a pixel, the server's usual layout, is copied row by row.
    const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                       image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    for (int y = 0; y < image->height; ++y) {
      uint32_t* row = screen.pixels.data() + size_t(y) * image->width;
      if (plain) {
        std::memcpy(row, image->data + size_t(y) * image->bytes_per_line, size_t(image->width) * 4);
        std::for_each(row, row + image->width, [](uint32_t& pixel) { pixel &= 0xFFFFFFu; });
        continue;
      }
      for (int x = 0; x < image->width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        row[x] = ScaledChannel(pixel, image->red_mask) << 16 | ScaledChannel(pixel, image->green_mask) << 8 |
                 ScaledChannel(pixel, image->blue_mask);
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(server);
  return screen;
}

}  // namespace playertest
