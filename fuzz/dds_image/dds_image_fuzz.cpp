// DDS files from anywhere: the reader must refuse bad ones cleanly, and what it accepts must
// decode without reading past its levels. The size read from a file's head alone reads no further
// than the bytes given, and for a DDS the reader takes it is the size it decodes to.
#include <cstddef>
#include <cstdint>

#include "platform/gpu/Log.h"
#include "platform/gpux/Dds.h"
#include "platform/gpux/TextureLoad.h"

namespace {
void Quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gpu::SetLogSink(Quiet);
  uint32_t width = 0, height = 0;
  const bool peeked = gpux::PeekImageSize(data, size, &width, &height);
  gpux::DdsImage image;
  if (gpux::ReadDds(data, size, "fuzz.dds", &image)) {
    gpux::Image decoded;
    if (gpux::DecodeImage(data, size, "fuzz.dds", &decoded) &&
        (!peeked || width != decoded.width || height != decoded.height))
      __builtin_trap();
  }
  return 0;
}
