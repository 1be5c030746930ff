// Image files to textures: PNG through libpng, JPEG through libjpeg, TGA, BMP and DDS through our own readers,
// with the size, level, format and colour-key rules of the engine's loading calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/Device.h"

namespace gpux {

// Size and level arguments.
inline constexpr uint32_t kDefault = 0xFFFFFFFFu;         // size: the file's, rounded up to powers of two;
                                                          // levels: the full chain
inline constexpr uint32_t kDefaultNonPow2 = 0xFFFFFFFEu;  // size: the file's as it is
inline constexpr uint32_t kFromFile = 0xFFFFFFFDu;        // size or levels as stored in the file

namespace filter {  // how an image is fitted to a texture size that differs from its own
inline constexpr uint32_t None = 1, Point = 2, Linear = 3, Triangle = 4, Box = 5;
inline constexpr uint32_t Mask = 0xFFFF;  // the mirror and dither bits above are accepted and ignored
}  // namespace filter

enum ImageFileFormat : uint32_t { kBmp = 0, kJpg = 1, kTga = 2, kPng = 3, kDds = 4 };

struct ImageInfo {
  uint32_t width, height, depth, mipLevels, format, resourceType, imageFileFormat;
};

// A decoded image: pixels 0xAARRGGBB, top row first.
struct Image {
  uint32_t width = 0, height = 0;
  bool hasAlpha = false;
  uint32_t fileFormat = kBmp;
  std::vector<uint32_t> pixels;
  std::string warning;  // what the file holds besides the picture, drawn whole all the same
};

// Decodes any supported file (DDS included, decompressed). Bad data: one "ERROR: image '<name>': …"
// log line and false. A picture drawn whole from a file that holds more (stray bytes between a
// JPEG's scans or before its end) gets one "Warning: image '<name>': …" line.
bool DecodeImage(const void* data, size_t size, const char* name, Image* out);

// The size of the picture in a file that begins with these bytes (the header of a DDS, TGA, BMP
// or PNG, the markers of a JPEG up to its frame's), so that a picture too large to take can be
// refused before it is decoded. False, quietly, when they do not tell it.
bool PeekImageSize(const void* data, size_t size, uint32_t* width, uint32_t* height);

// Makes a texture from encoded file bytes.
// width/height: kDefault, kDefaultNonPow2, kFromFile or a size; when the texture size differs
// from the image, filter None puts the image at the top-left with transparent black around it,
// other filters resample. mipLevels: 0 or kDefault = full chain, kFromFile = as stored (1 for
// non-DDS files), n = at most n. format: gpu::fmt::FromFile keeps a DDS file's format (other
// files give A8R8G8B8 with alpha, X8R8G8B8 without). colorKey: non-zero turns pixels of exactly
// that colour into transparent black.
gpu::Result CreateTextureFromFileInMemoryEx(gpu::Device* device, const void* data, size_t size, uint32_t width,
                                            uint32_t height, uint32_t mipLevels, uint32_t usage, uint32_t format,
                                            uint32_t pool, uint32_t filter, uint32_t mipFilter, uint32_t colorKey,
                                            ImageInfo* info, gpu::Texture** out, const char* name = nullptr);

// The same from a file path ('\' is taken as '/').
gpu::Result CreateTextureFromFileEx(gpu::Device* device, const char* path, uint32_t width, uint32_t height,
                                    uint32_t mipLevels, uint32_t usage, uint32_t format, uint32_t pool,
                                    uint32_t filter, uint32_t mipFilter, uint32_t colorKey, ImageInfo* info,
                                    gpu::Texture** out);

// Reads a whole file; false (with a log line) when it cannot be read, or when its first bytes are
// no picture head (no signature, and no TGA head this loader reads): the rest is then not read.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* out);

}  // namespace gpux
