/*
 * Turns an FFmpeg error code into libavutil's words, alone or after what the caller says failed.
 */
#include "platform/video/AvWords.h"

extern "C" {
#include <libavutil/error.h>
}

namespace platform::video {

std::string AvErrorWords(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// For example, "decode" and a code give "decode: " followed by av_strerror's text.
std::string AvFailure(const std::string& what, int code) { return what + ": " + AvErrorWords(code); }

}  // namespace platform::video
