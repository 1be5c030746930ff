// The DXT block compressor, a single-header library compiled here once and on its own: its warnings
// stay out of the code that uses it. TextureLoad.cpp calls it. (Pictures are decoded by libpng,
// libjpeg and our own BMP and TGA readers, not by stb.)
#include <cstring>  // stb_dxt.h uses memcpy without including its header

#define STB_DXT_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop
