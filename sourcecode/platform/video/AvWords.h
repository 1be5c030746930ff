// FFmpeg's words for one of its error codes, as the video library's failures quote them. Private
// to the video library.
#pragma once

#include <string>

namespace platform::video {

std::string AvErrorWords(int code);                          // "Invalid data found when processing input"
std::string AvFailure(const std::string& what, int code);  // what + ": " + FFmpeg's words

}  // namespace platform::video
