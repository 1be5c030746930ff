// JPEG files through libjpeg: baseline, extended and progressive, Huffman or arithmetic coded, grey,
// YCbCr, RGB, CMYK and YCCK. What the library only warns of (data cut short, a bad code, scans that do
// not follow one another) refuses the file too: the picture it would give is not the one stored;
// bytes between the markers of the head (right after the start marker too), between scans and
// after the last scan before the end marker are passed over with a warning.
// What the format allows and the library does not read (12-bit samples, the lossless and hierarchical
// processes) is refused by what it is.
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/gpux/PictureRead.h"

namespace gpux {
namespace {

// A progressive file may hold any number of scans, each of which refines the whole picture again:
// past this many the file costs far more than a picture is worth.
constexpr int kMaxScans = 400;

struct st_JpegErrors {
  jpeg_error_mgr manager;  // first: libjpeg hands this back as the error manager
  jmp_buf jump;
  char fault[JMSG_LENGTH_MAX + 96];
  int strayInHead = 0;        // bytes between the markers before the first scan
  int strayBetweenScans = 0;  // bytes after a scan before the next scan's markers
  int strayBeforeEnd = 0;     // bytes between the last scan and the end marker
};

// The words for what the library refused, where its own do not say what the file is.
void Describe(j_common_ptr cinfo, char* out, size_t size) {
  const jpeg_error_mgr& errors = *cinfo->err;
  const int marker = errors.msg_parm.i[0];
  if (errors.msg_code == JERR_BAD_PRECISION) {
    std::snprintf(out, size, "a JPEG of %d-bit samples, which this loader does not read", marker);
  } else if (errors.msg_code == JERR_SOF_UNSUPPORTED && (marker & 3) == 3) {
    std::snprintf(out, size, "a lossless JPEG (frame marker 0x%02X), which this loader does not read", marker);
  } else if (errors.msg_code == JERR_SOF_UNSUPPORTED && (marker == 0xC5 || marker == 0xC6 || marker == 0xCD || marker == 0xCE)) {
    std::snprintf(out, size, "a hierarchical JPEG (frame marker 0x%02X), which this loader does not read", marker);
  } else {
    char message[JMSG_LENGTH_MAX];
    errors.format_message(cinfo, message);
    std::snprintf(out, size, "damaged JPEG: %s", message);
  }
}

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<st_JpegErrors*>(cinfo->err);
  Describe(cinfo, errors->fault, sizeof errors->fault);
  std::longjmp(errors->jump, 1);
}

// Warnings of damage end the decoding as errors do; those about a head's details (an unknown JFIF
// revision or Adobe transform) and the trace messages (level 0 and up) are let pass. So are bytes
// skipped before a marker of the head (padding some cameras and editors write between segments),
// which hold nothing of the picture, and bytes skipped after a scan whose blocks were all read,
// before the next scan's markers or the end marker: the scans read are whole. Within a scan, bytes
// its blocks did not take before a restart marker are damage. What is passed over is drawn, as
// libjpeg draws it, with a warning.
void OnJpegMessage(j_common_ptr cinfo, int level) {
  const int code = cinfo->err->msg_code, marker = cinfo->err->msg_parm.i[1];
  auto* errors = reinterpret_cast<st_JpegErrors*>(cinfo->err);
  const bool stray = code == JWRN_EXTRANEOUS_DATA && cinfo->is_decompressor;
  const bool padding = stray && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number == 0;
  const bool beforeEnd = stray && !padding && marker == JPEG_EOI;
  const bool betweenScans = stray && !padding && !beforeEnd && (marker < JPEG_RST0 || marker > JPEG_RST0 + 7);
  int* count = padding        ? &errors->strayInHead
               : beforeEnd    ? &errors->strayBeforeEnd
               : betweenScans ? &errors->strayBetweenScans
                              : nullptr;
  if (count) *count += cinfo->err->msg_parm.i[0];
  if (level < 0 && code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM && !count) OnJpegError(cinfo);
}

void OnJpegProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  const auto* info = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (info->input_scan_number > kMaxScans) {
    auto* errors = reinterpret_cast<st_JpegErrors*>(cinfo->err);
    std::snprintf(errors->fault, sizeof errors->fault, "a JPEG of more than %d scans, more than this loader takes",
                  kMaxScans);
    std::longjmp(errors->jump, 1);
  }
}

// The part that libjpeg may leave by longjmp: nothing here has a destructor to skip; what it fills
// belongs to the caller.
bool DecodeJpeg(jpeg_decompress_struct* cinfo, st_JpegErrors* errors, const uint8_t* data, size_t size, Image* image,
            std::vector<uint8_t>* row) {
  if (setjmp(errors->jump)) return false;
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);
  if (!PictureSizeFault(cinfo->image_width, cinfo->image_height).empty()) {  // no string lives on past a libjpeg call
    std::snprintf(errors->fault, sizeof errors->fault, "%s",
                  PictureSizeFault(cinfo->image_width, cinfo->image_height).c_str());
    return false;
  }
  // The blocks the head claims, before they take memory: coded by Huffman each takes a bit at the
  // least (its DC code), so a file of fewer bits than the smallest component's blocks cannot hold
  // the picture (a head of a few bytes may claim 256 MiB of pixels). Arithmetic codes have no floor.
  if (!cinfo->arith_code) {
    uint64_t blocks = UINT64_MAX;
    for (int c = 0; c < cinfo->num_components; ++c)
      blocks = std::min<uint64_t>(blocks,
                                  uint64_t(cinfo->comp_info[c].width_in_blocks) * cinfo->comp_info[c].height_in_blocks);
    if (cinfo->num_components > 0 && blocks > uint64_t(size) * 8) {
      std::snprintf(errors->fault, sizeof errors->fault,
                    "cut short: %zu bytes cannot hold the %u x %u picture its head describes", size, cinfo->image_width,
                    cinfo->image_height);
      return false;
    }
  }
  // Ink is stored inverted (as Adobe's programs write it); R = C * K / 255 and so on, as print shows it.
  const bool ink = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = ink ? JCS_CMYK : JCS_EXT_BGRA;  // BGRA in memory: 0xAARRGGBB as a word
  cinfo->dct_method = JDCT_ISLOW;
  jpeg_start_decompress(cinfo);
  const uint32_t width = cinfo->output_width, height = cinfo->output_height;
  image->width = width, image->height = height, image->hasAlpha = false, image->fileFormat = kJpg;
  image->pixels.resize(size_t(width) * height);
  row->resize(size_t(width) * 4);
  while (cinfo->output_scanline < height) {
    const uint32_t y = cinfo->output_scanline;
    JSAMPROW target = ink ? row->data() : reinterpret_cast<JSAMPROW>(&image->pixels[size_t(y) * width]);
    if (jpeg_read_scanlines(cinfo, &target, 1) != 1) continue;
    if (!ink) continue;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* c = row->data() + x * 4;
      const uint32_t k = c[3];
      image->pixels[size_t(y) * width + x] =
          0xFF000000u | (c[0] * k + 127) / 255 << 16 | (c[1] * k + 127) / 255 << 8 | (c[2] * k + 127) / 255;
    }
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

std::string ReadJpeg(const uint8_t* data, size_t size, Image* out) {
  jpeg_decompress_struct cinfo;
  st_JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = OnJpegError;
  errors.manager.emit_message = OnJpegMessage;
  errors.fault[0] = 0;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = OnJpegProgress;
  Image image;
  std::vector<uint8_t> row;
  bool ok = false;
  if (!setjmp(errors.jump)) {
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    try {
      ok = DecodeJpeg(&cinfo, &errors, data, size, &image, &row);
    } catch (const std::bad_alloc&) {  // thrown by our own allocations, never through libjpeg
      std::snprintf(errors.fault, sizeof errors.fault, "%s", kNoMemory);
    }
  }
  jpeg_destroy_decompress(&cinfo);
  if (!ok) return errors.fault;
  const struct {
    int bytes;
    const char* where;
  } strays[] = {{errors.strayInHead, "in the JPEG's head"},
                {errors.strayBetweenScans, "between the JPEG's scans"},
                {errors.strayBeforeEnd, "before the JPEG's end marker"}};
  for (const auto& stray : strays)
    if (stray.bytes)
      image.warning += (image.warning.empty() ? "" : "; ") + std::to_string(stray.bytes) + " stray bytes " +
                       stray.where + ", passed over";
  *out = std::move(image);
  return {};
}

}  // namespace gpux
