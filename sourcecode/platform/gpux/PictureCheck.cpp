#include "platform/gpux/PictureCheck.h"

#include <algorithm>
#include <cstring>

#include "platform/gpux/JpegScans.h"
#include "platform/gpux/TextureLoad.h"

namespace gpux {
namespace {

size_t BigEndian32(const uint8_t* p) { return size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | p[3]; }

// Whether a TGA's pixel data is all there. The decoder reads zeros past the end of a file cut
// short and reports success, so a damaged picture would show half black without a word.
bool TgaIsWhole(const uint8_t* p, size_t size) {
  if (size < 18) return false;
  const unsigned type = p[2];
  const bool rle = type == 9 || type == 10 || type == 11;
  const unsigned bits = p[16];
  // Not a TGA these checks know (or some other format without a signature): the decoder judges.
  if ((!rle && type != 1 && type != 2 && type != 3) || p[1] > 1 ||
      (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32))
    return true;
  const size_t colourMap = p[1] ? size_t(p[5] | p[6] << 8) * ((size_t(p[7]) + 7) / 8) : 0;
  const size_t pixelBytes = (size_t(bits) + 7) / 8;
  const size_t pixels = size_t(p[12] | p[13] << 8) * size_t(p[14] | p[15] << 8);
  size_t at = 18 + size_t(p[0]) + colourMap;
  if (!rle) return at <= size && pixels * pixelBytes <= size - at;
  for (size_t done = 0; done < pixels;) {
    if (at >= size) return false;
    const uint8_t packet = p[at++];
    const size_t count = size_t(packet & 0x7F) + 1;
    at += packet & 0x80 ? pixelBytes : count * pixelBytes;
    if (at > size) return false;
    done += count;
  }
  return true;
}

// Whether a BMP's rows are all there, from where the decoder reads them. It reads zeros past the end
// too, so a head of 32 bytes made it fill half a gigabyte.
bool BmpIsWhole(const uint8_t* p, size_t size) {
  const auto le16 = [p](size_t at) { return size_t(p[at] | p[at + 1] << 8); };
  const auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
  if (size < 18) return false;
  const size_t head = le32(14);
  if (size < (head == 12 ? 26u : 30u)) return false;  // the head's fields read below
  // Not a head the decoder takes: it refuses the file, or reads it as a TGA.
  if (head != 12 && head != 40 && head != 56 && head != 108 && head != 124) return true;
  const bool old = head == 12;  // OS/2: 16-bit sides, rows always bottom first
  const size_t width = old ? le16(18) : le32(18), bits = old ? le16(24) : le16(28);
  const int32_t rows = static_cast<int32_t>(le32(22));
  const size_t height = old ? le16(20) : rows < 0 ? 0 - size_t(int64_t(rows)) : size_t(rows);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return true;  // refused
  if (width == 0 || height == 0) return true;  // refused after decoding, with its size
  // Rows are padded to four bytes; the last row's padding is not read.
  const size_t rowBytes = (width * bits + 7) / 8, stride = (width * bits + 31) / 32 * 4;
  const size_t at = std::max(le32(10), 14 + head);  // the decoder reads pixels from there on
  return at <= size && rowBytes <= size - at && height - 1 <= (size - at - rowBytes) / stride;
}

// Whether each chunk up to IEND lies whole in the file. The decoder grows its buffer for an IDAT chunk
// to the length the chunk claims before it reads a byte of it: 2 GiB for a file of a few hundred bytes.
bool PngChunksFit(const uint8_t* p, size_t size) {
  for (size_t at = 8; at + 8 <= size;) {
    const size_t length = BigEndian32(p + at);
    if (length > size - at - 8) return false;
    if (std::memcmp(p + at + 4, "IEND", 4) == 0) return true;
    at += 12 + length;
  }
  return true;  // no IEND: the decoder refuses the file itself
}

// Whether each Huffman table of a JPEG (before its first scan, and between the scans of a
// progressive one) holds at most the 256 codes a table has room for. stb_image 2.27 builds a table
// before counting its codes and writes past it for a table that claims more; such a file is
// refused before the decoder sees it.
bool JpegTablesFit(const uint8_t* p, size_t size) {
  // The decoder takes a file for a JPEG when its start marker follows any number of fill bytes.
  size_t start = 0;
  while (start < size && p[start] == 0xFF) ++start;
  if (start == 0 || start >= size || p[start] != 0xD8) return true;
  for (size_t at = start + 1; at + 4 <= size;) {
    if (p[at] != 0xFF) {  // coded data of a scan: on to the next marker (0xFF 0x00 is a data byte)
      ++at;
      continue;
    }
    const uint8_t marker = p[at + 1];
    if (marker == 0x00 || marker == 0xFF || marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += marker == 0xFF ? 1 : 2;  // a data byte, a fill byte, or a marker without a length
      continue;
    }
    const size_t length = size_t(p[at + 2] << 8 | p[at + 3]);
    if (marker == 0xC4) {
      // As the decoder reads them: tables while the segment's length lasts, bytes past the end 0.
      for (size_t table = at + 4, left = length > 2 ? length - 2 : 0; left > 0;) {
        size_t codes = 0;
        for (size_t i = 1; i <= 16; ++i) codes += table + i < size ? p[table + i] : 0;
        if (codes > 256) return false;
        table += 17 + codes;
        left = left > 17 + codes ? left - 17 - codes : 0;
      }
    }
    at = std::max(at + 2 + length, at + 4);
  }
  return true;
}

}  // namespace

uint32_t FileFormatOf(const uint8_t* p, size_t size) {
  if (size >= 8 && std::memcmp(p, "\x89PNG", 4) == 0) return kPng;
  if (size >= 2 && p[0] == 'B' && p[1] == 'M') return kBmp;
  if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8) return kJpg;
  return kTga;  // TGA has no signature
}

std::string PictureFault(const uint8_t* data, size_t size) {
  if (!data) return {};
  const uint32_t format = FileFormatOf(data, size);
  if ((format == kTga && !TgaIsWhole(data, size)) || (format == kBmp && !BmpIsWhole(data, size)))
    return "cut short: its " + std::to_string(size) + " bytes do not hold the picture its header describes";
  if (format == kPng && !PngChunksFit(data, size)) return "cut short: a chunk runs past the end of the file";
  if (!JpegTablesFit(data, size)) return "a Huffman table claims more than 256 codes";
  const char* fault = JpegScanFault(data, size);
  return fault ? fault : "";
}

std::vector<uint8_t> WithoutLeadingEmptyIdat(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  if (!data || FileFormatOf(data, size) != kPng) return out;
  size_t kept = 0;  // the bytes before it are in `out`
  for (size_t at = 8; at + 8 <= size;) {
    const size_t length = BigEndian32(data + at), next = at + 12 + length;
    const bool idat = std::memcmp(data + at + 4, "IDAT", 4) == 0;
    if ((idat && length > 0) || std::memcmp(data + at + 4, "IEND", 4) == 0) break;
    if (idat) {
      out.insert(out.end(), data + kept, data + at);
      kept = std::min(next, size);
    }
    at = next;
  }
  if (kept > 0) out.insert(out.end(), data + kept, data + size);
  return out;
}

}  // namespace gpux
