#include "dds/PixelOrder.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace dds {

namespace {

u32 Swapped(const unsigned char* in, u32 i) {
  static_assert(std::endian::native == std::endian::little);
  u32 p;
  std::memcpy(&p, in + std::size_t{4} * i, sizeof p);
  return (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
}

}  // namespace

void SwapRedAndBlue(const void* __restrict pixels, u32* __restrict out, u32 count) {
  const auto* in = static_cast<const unsigned char*>(pixels);
  u32 i = 0;
  // Four at a time, which the compiler makes one vector operation of.
  for (; i + 4 <= count; i += 4) {
    out[i] = Swapped(in, i);
    out[i + 1] = Swapped(in, i + 1);
    out[i + 2] = Swapped(in, i + 2);
    out[i + 3] = Swapped(in, i + 3);
  }
  for (; i < count; ++i) out[i] = Swapped(in, i);
}

}  // namespace dds
