// A number read from a script or a file, made safe for the arithmetic that follows.
#pragma once

#include <cmath>

namespace base {

// v, or 0 where v is infinite or not a number.
inline float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace base
