// What the picture decoder (stb_image 2.27) would misread in a TGA, BMP, PNG or JPEG file, found in its
// bytes before it is handed them: it reads zeros past a file's end and calls that a picture, trusts
// lengths it has not checked, and for a few hostile files reads or writes past its own arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gpux {

// The file format these bytes are decoded as (an ImageFileFormat; TGA has no signature).
uint32_t FileFormatOf(const uint8_t* data, size_t size);

// Why the decoder must not be handed these bytes, as a phrase for the log line; empty when it may.
std::string PictureFault(const uint8_t* data, size_t size);

// A PNG without the empty IDAT chunks before its first one with data: the decoder copies such a chunk
// to its data buffer before it has one, a null pointer. Empty when there are none, or no PNG.
std::vector<uint8_t> WithoutLeadingEmptyIdat(const uint8_t* data, size_t size);

}  // namespace gpux
