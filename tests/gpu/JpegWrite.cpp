/*
 * Encodes caller pixels as a progressive JPEG in memory: libjpeg writes into a buffer it allocates
 * through jpeg_mem_dest, the settings go in the order jpeg_set_defaults needs, and each row is
 * unpacked from 0xAARRGGBB to RGB bytes before it is written.
 */
#include "JpegWrite.h"

#include <cstdio>  // jpeglib.h needs FILE declared first
#include <cstdlib>
#include <jpeglib.h>

namespace gputest {

std::vector<uint8_t> ProgressiveJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);  // a fault in these fixed settings ends the test program
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = width, cinfo.image_height = height;
  cinfo.input_components = 3, cinfo.in_color_space = JCS_RGB;
  // Defaults read in_color_space, so it is set first; quality and progression come after, since
  // defaults would reset them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(size_t(width) * 3);
  while (cinfo.next_scanline < height) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t c = pixels[size_t(cinfo.next_scanline) * width + x];
      row[3 * x] = uint8_t(c >> 16), row[3 * x + 1] = uint8_t(c >> 8), row[3 * x + 2] = uint8_t(c);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Copied out because libjpeg allocated the buffer, and size is final only after finishing.
  std::vector<uint8_t> file(out, out + size);
  std::free(out);
  return file;
}

}  // namespace gputest
