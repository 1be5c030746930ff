// Sounds made by code for the sound library's tests and benchmarks: sines, WAV file images written
// by hand and Ogg Vorbis images through libvorbisenc. No dependency on GoogleTest.
#include "SoundMaker.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/os/Path.h"

namespace audiotest {
namespace {

// Writes the low 16 bits, low byte first, as RIFF and Ogg headers expect; higher bits are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::vector<float> Sine(int rate, int channels, double seconds, double hz, double amplitude) {
  // The frame count truncates, so 0.5 s at 44100 Hz is 22050 frames. Each channel gets the same
  // value, interleaved.
  const size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<float> out(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[i * channels + c] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / rate));
  return out;
}

std::vector<float> NoisySine(int rate, int channels, double seconds, double hz, double amplitude, uint32_t seed) {
  std::vector<float> out = Sine(rate, channels, seconds, hz, amplitude);
  // A linear congruential step. Its top 24 bits divided by 2^24 fall in [0, 1), which is mapped to
  // [-0.1, 0.1). The noise repeats for the same seed.
  for (float& v : out) v += static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f * 0.2f - 0.1f;
  return out;
}

std::vector<uint8_t> MakeWav(int rate, int channels, int bits, const std::vector<float>& frames) {
  // Data size is samples times bytes per sample. The RIFF size adds the 36 header bytes that
  // follow it. Format tag 3 marks 32-bit float and 1 marks integer PCM.
  const uint32_t dataBytes = static_cast<uint32_t>(frames.size() * (bits / 8));
  std::vector<uint8_t> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  Put32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, bits == 32 ? 3 : 1);
  Put16(out, static_cast<uint32_t>(channels));
  Put32(out, static_cast<uint32_t>(rate));
  // The byte rate for 44100 Hz 16-bit stereo is 44100 × 2 × 2 = 176400, and the block align is 4.
  Put32(out, static_cast<uint32_t>(rate * channels * bits / 8));
  Put16(out, static_cast<uint32_t>(channels * bits / 8));
  Put16(out, static_cast<uint32_t>(bits));
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, dataBytes);
  for (float v : frames) {
    // 8-bit samples are unsigned around 128, so 1.0 becomes 255 and -1.0 becomes 1. 16-bit samples
    // are signed. 32-bit samples keep the float's bits.
    if (bits == 8) out.push_back(static_cast<uint8_t>(std::lround(v * 127.0f) + 128));
    else if (bits == 16) Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0f))));
    else {
      uint32_t word;
      std::memcpy(&word, &v, 4);
      Put32(out, word);
    }
  }
  return out;
}

std::vector<uint8_t> MakeOgg(int rate, int channels, const std::vector<float>& frames, int serial) {
  std::vector<uint8_t> out;
  vorbis_info info;
  vorbis_info_init(&info);
  // Variable bit rate at quality 0.5.
  vorbis_encode_init_vbr(&info, channels, rate, 0.5f);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  ogg_packet header, headerComment, headerCode;
  // The three header packets are flushed onto pages of their own before any audio.
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  auto emit = [&out](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  while (ogg_stream_flush(&stream, &page)) emit(page);

  const size_t total = frames.size() / channels;
  size_t at = 0;
  bool eos = false;
  while (!eos) {
    // Audio is fed in chunks of at most 4096 frames, split into per-channel buffers. Once all
    // frames are in, writing 0 marks the end. The loop stops when a page with the end-of-stream
    // flag comes out.
    const size_t n = std::min<size_t>(4096, total - at);
    if (n == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = frames[(at + i) * channels + c];
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      at += n;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) {
          emit(page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  // The libogg and libvorbis states are released in reverse order of creation.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

namespace {

// Where the last page of an Ogg file image begins.
size_t LastPage(const std::vector<uint8_t>& ogg) {
  // Keeps the last offset where the "OggS" capture pattern appears. With no match it returns 0.
  size_t last = 0;
  for (size_t at = 0; at + 4 <= ogg.size(); ++at)
    if (std::memcmp(ogg.data() + at, "OggS", 4) == 0) last = at;
  return last;
}

}  // namespace

int64_t LastGranule(const std::vector<uint8_t>& ogg) {
  int64_t granule = 0;
  // The granule position is the 8 bytes at offset 6 of the page header, copied in host byte order.
  std::memcpy(&granule, ogg.data() + LastPage(ogg) + 6, 8);
  return granule;
}

std::vector<uint8_t> WithLastGranule(std::vector<uint8_t> ogg, int64_t granule, bool endOfStream) {
  const size_t last = LastPage(ogg);
  std::memcpy(ogg.data() + last + 6, &granule, 8);
  // Bit 4 of the header-type byte at offset 5 is the end-of-stream flag.
  if (!endOfStream) ogg[last + 5] &= ~4;
  // Any edit to a page invalidates its CRC, so the CRC is recomputed.
  SetPageChecksum(ogg, last);
  return ogg;
}

void SetPageChecksum(std::vector<uint8_t>& bytes, size_t at) {
  // Byte 26 holds the segment count, and the lacing table follows the 27-byte fixed header. The
  // body length is the sum of the lacing values. ogg_page_checksum_set writes the CRC into these
  // bytes in place.
  const size_t header = 27 + bytes[at + 26];
  long body = 0;
  for (size_t s = 27; s < header; ++s) body += bytes[at + s];
  ogg_page page{bytes.data() + at, static_cast<long>(header), bytes.data() + at + header, body};
  ogg_page_checksum_set(&page);
}

std::vector<uint8_t> OggPage(uint32_t serial, uint32_t sequence, uint8_t flags, int64_t granule,
                             const std::vector<uint8_t>& body) {
  // Version 0, then the caller's flags.
  std::vector<uint8_t> page = {'O', 'g', 'g', 'S', 0, flags};
  for (int k = 0; k < 8; ++k) page.push_back(static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * k)));
  Put32(page, serial);
  Put32(page, sequence);
  // A zero CRC placeholder, filled in by SetPageChecksum.
  Put32(page, 0);
  // Lacing uses size/255 segments of 255 and one final segment of the remainder. For example, 600
  // bytes gives 255, 255, 90, and 255 bytes gives 255, 0. The count byte limits bodies to 64979
  // bytes.
  page.push_back(static_cast<uint8_t>(body.size() / 255 + 1));
  page.insert(page.end(), body.size() / 255, 255);
  page.push_back(static_cast<uint8_t>(body.size() % 255));
  page.insert(page.end(), body.begin(), body.end());
  SetPageChecksum(page, 0);
  return page;
}

}  // namespace audiotest

namespace audiotest {

// ---- Ogg taken apart and put together again

std::vector<std::vector<uint8_t>> OggPages(const std::vector<uint8_t>& ogg) {
  std::vector<std::vector<uint8_t>> pages;
  // Each page's size is read from its header and lacing table, without checking the CRC. The split
  // stops when fewer than 27 bytes remain.
  for (size_t at = 0; at + 27 <= ogg.size();) {
    size_t size = 27 + ogg[at + 26];
    for (size_t s = 0; s < ogg[at + 26]; ++s) size += ogg[at + 27 + s];
    pages.emplace_back(ogg.begin() + static_cast<std::ptrdiff_t>(at), ogg.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  return pages;
}

// Decodes the packets of the logical stream on the first page. Pages with other serial numbers are
// skipped.
std::vector<OggPacket> OggPackets(const std::vector<uint8_t>& ogg) {
  std::vector<OggPacket> packets;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(ogg.size()));
  std::memcpy(buffer, ogg.data(), ogg.size());
  ogg_sync_wrote(&sync, static_cast<long>(ogg.size()));
  ogg_stream_state stream;
  bool begun = false;
  ogg_page page;
  while (ogg_sync_pageout(&sync, &page) == 1) {
    if (!begun) ogg_stream_init(&stream, ogg_page_serialno(&page)), begun = true;
    if (ogg_page_serialno(&page) != stream.serialno) continue;
    ogg_stream_pagein(&stream, &page);
    for (ogg_packet packet; ogg_stream_packetout(&stream, &packet) == 1;)
      packets.push_back({std::vector<uint8_t>(packet.packet, packet.packet + packet.bytes), packet.granulepos, packet.e_o_s != 0});
  }
  if (begun) ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  return packets;
}

// Packet 0 is marked beginning-of-stream, and packet numbers follow the index. Flushing after
// packets 0 and 2 gives the first header a page of its own, puts headers 1 and 2 together, and
// starts audio on a fresh page.
std::vector<uint8_t> OggOfPackets(const std::vector<OggPacket>& packets, int serial) {
  std::vector<uint8_t> out;
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  ogg_page page;
  auto emit = [&out](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  for (size_t i = 0; i < packets.size(); ++i) {
    ogg_packet packet{const_cast<unsigned char*>(packets[i].data.data()), static_cast<long>(packets[i].data.size()),
                      i == 0, packets[i].endOfStream, packets[i].granule, static_cast<ogg_int64_t>(i)};
    ogg_stream_packetin(&stream, &packet);
    if (i == 0 || i == 2)
      while (ogg_stream_flush(&stream, &page)) emit(page);
    else
      while (ogg_stream_pageout(&stream, &page)) emit(page);
  }
  while (ogg_stream_flush(&stream, &page)) emit(page);
  ogg_stream_clear(&stream);
  return out;
}

// Reads the Vorbis setup header bit by bit, least significant first. It walks the codebooks up to
// the chosen one and replaces that book's length list with an unordered, sparse list in which
// every entry's used flag is 0. The rest of the packet is kept as it was. If the index is never
// reached, an empty vector is returned.
std::vector<uint8_t> WithCodebookUnused(const std::vector<uint8_t>& setup, int book) {
  std::vector<bool> bits;
  for (uint8_t byte : setup)
    for (int i = 0; i < 8; ++i) bits.push_back(byte >> i & 1);
  size_t at = 7 * 8;  // past the packet type and "vorbis"
  const auto get = [&](int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v |= uint32_t{bits.at(at++)} << i;
    return v;
  };
  // Bit width of v: 5 gives 3 and 0 gives 0. Ordered lengths are read in runs counted in this
  // width of the entries still left.
  const auto bitsFor = [](uint32_t v) { return v ? 32 - __builtin_clz(v) : 0; };
  // The book count is stored minus one. Each book starts with a 24-bit sync pattern, 16-bit
  // dimensions and a 24-bit entry count.
  const int books = static_cast<int>(get(8)) + 1;
  for (int b = 0; b < books; ++b) {
    get(24);
    const uint32_t dimensions = get(16), entries = get(24);
    const size_t lengthsAt = at;
    if (get(1)) {
      get(5);
      for (uint32_t e = 0; e < entries;) e += get(bitsFor(entries - e));
    } else {
      const bool sparse = get(1);
      for (uint32_t e = 0; e < entries; ++e)
        if (!sparse || get(1)) get(5);
    }
    if (b == book) {  // unordered, sparse, every entry's flag 0
      std::vector<bool> unused{false, true};
      unused.resize(2 + entries, false);
      bits.erase(bits.begin() + static_cast<std::ptrdiff_t>(lengthsAt), bits.begin() + static_cast<std::ptrdiff_t>(at));
      bits.insert(bits.begin() + static_cast<std::ptrdiff_t>(lengthsAt), unused.begin(), unused.end());
      std::vector<uint8_t> out((bits.size() + 7) / 8, 0);
      for (size_t i = 0; i < bits.size(); ++i) out[i / 8] |= static_cast<uint8_t>(bits[i] << (i % 8));
      return out;
    }
    // Lookup types 1 and 2 carry two 32-bit floats, a 4-bit value width and a sequence flag before
    // their values.
    const uint32_t lookup = get(4);
    if (lookup == 1 || lookup == 2) {
      get(32), get(32);
      const uint32_t valueBits = get(4) + 1;
      get(1);
      uint64_t values = uint64_t{entries} * dimensions;
      if (lookup == 1) {
        // Type 1 stores the largest v with v^dimensions ≤ entries values. For 81 entries in 4
        // dimensions that is 3, since 3^4 = 81 and 4^4 = 256.
        values = 0;
        while (std::pow(static_cast<double>(values + 1), dimensions) <= entries) ++values;
      }
      at += values * valueBits;
    }
  }
  return {};
}

// ---- libvorbisfile itself

ov_callbacks OggMemoryCallbacks() {
  // Reads copy at most the bytes left and return whole items. Seeks from the start, the current
  // position or the end must land within [0, size], or they return -1. There is no close callback,
  // so ov_clear frees nothing here.
  return {[](void* out, size_t size, size_t count, void* source) -> size_t {
            auto* m = static_cast<OggMemory*>(source);
            const size_t n = std::min(size * count, m->size - m->at);
            std::memcpy(out, m->data + m->at, n);
            m->at += n;
            return size ? n / size : 0;
          },
          [](void* source, ogg_int64_t offset, int whence) -> int {
            auto* m = static_cast<OggMemory*>(source);
            const int64_t base = whence == SEEK_SET   ? 0
                                 : whence == SEEK_CUR ? static_cast<int64_t>(m->at)
                                                      : static_cast<int64_t>(m->size);
            if (base + offset < 0 || base + offset > static_cast<int64_t>(m->size)) return -1;
            m->at = static_cast<size_t>(base + offset);
            return 0;
          },
          nullptr, [](void* source) -> long { return static_cast<long>(static_cast<OggMemory*>(source)->at); }};
}

// Decodes every section into interleaved floats. It returns true only when reading ended at end of
// stream (0) rather than with an error. If opening fails, frames stay empty.
bool LibvorbisDecode(const std::vector<uint8_t>& ogg, std::vector<float>& frames) {
  frames.clear();
  OggMemory memory{ogg.data(), ogg.size(), 0};
  OggVorbis_File file;
  if (ov_open_callbacks(&memory, &file, nullptr, 0, OggMemoryCallbacks()) != 0) return false;
  float** pcm = nullptr;
  int section = 0;
  long got = 0;
  while ((got = ov_read_float(&file, &pcm, 4096, &section)) > 0) {
    const int channels = ov_info(&file, section)->channels;
    for (long i = 0; i < got; ++i)
      for (int c = 0; c < channels; ++c) frames.push_back(pcm[c][i]);
  }
  ov_clear(&file);
  return got == 0;
}

platform::audio::SoundFile OpenSound(const std::string& path) {
  // A file found through the resolved path goes to SoundFile. Otherwise a not-opened SoundFile
  // carries the reason.
  if (std::FILE* file = platform::os::OpenResolved(path.c_str(), "rb")) return platform::audio::SoundFile(file, path);
  return platform::audio::SoundFile::NotOpened(path, "file not found");
}

}  // namespace audiotest
