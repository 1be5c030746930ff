// Pixels between the library's byte order (R, G, B, A in memory) and the one of the level formats
// and of the engine's bitmaps (B, G, R, A): the same exchange of red and blue either way.
#pragma once

#include "dds/tVector.h"

namespace dds {

// Pixel i of out (four bytes) is pixel i of in with its first and third bytes exchanged; the two
// may not overlap. in may be any four-byte pixels (an engine bitmap's).
void SwapRedAndBlue(const void* in, u32* out, u32 count);

}  // namespace dds
