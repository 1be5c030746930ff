// stb_image, the second decoder the picture tests hold the game's readers against, compiled in a
// file of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpux/TextureLoad.h"

namespace gputest {

// The pixels stb_image finds in a file (0xAARRGGBB, top row first; hasAlpha left false), or false
// when it does not read it.
bool DecodeWithStb(const std::vector<uint8_t>& file, gpux::Image* out);

}  // namespace gputest
