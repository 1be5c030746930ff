// A JPEG's markers and scans walked as the picture decoder (stb_image 2.27) walks them, bit by bit and
// without decoding a pixel, so that what the decoder would misread is found before it is handed the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gpux {

// Why the decoder must not be handed these bytes, as a phrase for the log line, or null when it may:
// a scan whose data ends before its last block, a table a scan uses that the file does not define, a
// colour component no scan codes or one refined before it is coded, a DC value past the decoder's
// arithmetic. Bytes that are no JPEG, and faults the decoder finds and refuses by itself, give null.
const char* JpegScanFault(const uint8_t* data, size_t size);

}  // namespace gpux
