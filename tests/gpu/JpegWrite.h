// libjpeg's writer, to make the JPEGs the picture tests read as the tools modders use write them,
// compiled in a file of its own.
#pragma once

#include <cstdint>
#include <vector>

namespace gputest {

// A progressive JPEG of width x height `pixels` (0xAARRGGBB, top row first; alpha not kept) as
// libjpeg writes it at quality 90: YCbCr, its scans in libjpeg's simple progression, each with its
// own Huffman tables before it.
std::vector<uint8_t> ProgressiveJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels);

}  // namespace gputest
