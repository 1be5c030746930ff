// Sounds made by code for the sound library's tests and benchmarks, and files opened for it.
#pragma once

#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/SoundFile.h"

namespace audiotest {

// The file at path opened for the sound library as the game's file layer opens it (the name in
// any letter case, a regular file alone), or "file not found".
platform::audio::SoundFile OpenSound(const std::string& path);

// Interleaved float frames of a sine (every channel the same).
std::vector<float> Sine(int rate, int channels, double seconds, double hz, double amplitude);
// The sine with noise of ±0.1 added (a linear congruential sequence from seed): encoded, it makes
// many pages and a large file.
std::vector<float> NoisySine(int rate, int channels, double seconds, double hz, double amplitude, uint32_t seed);
// A WAV file image: bits 8 or 16 (PCM) or 32 (float).
std::vector<uint8_t> MakeWav(int rate, int channels, int bits, const std::vector<float>& frames);
// An Ogg Vorbis file image (quality 0.5) of one logical stream, numbered serial (images of other
// numbers put one after another make a chain).
std::vector<uint8_t> MakeOgg(int rate, int channels, const std::vector<float>& frames, int serial = 1234);
// The granule position of an Ogg file image's last page: the frame its sound ends at.
int64_t LastGranule(const std::vector<uint8_t>& ogg);
// The Ogg file image with its last page's granule position set to granule and its end-of-stream
// flag kept or cleared, the page's checksum made again: as an encoder that miscounted writes it.
std::vector<uint8_t> WithLastGranule(std::vector<uint8_t> ogg, int64_t granule, bool endOfStream = true);
// Makes again the checksum of the page at offset at of bytes (its size as its header says).
void SetPageChecksum(std::vector<uint8_t>& bytes, size_t at);
// One Ogg page holding body as one packet (at most 65,024 bytes), its checksum made; flags 2 for a
// stream's first page, 4 for its last.
std::vector<uint8_t> OggPage(uint32_t serial, uint32_t sequence, uint8_t flags, int64_t granule,
                             const std::vector<uint8_t>& body);

// ---- Ogg taken apart and put together again

// An Ogg file image's pages, each whole (header and body), in file order.
std::vector<std::vector<uint8_t>> OggPages(const std::vector<uint8_t>& ogg);
// The packets of an Ogg file image's first logical stream, as libogg gives them.
struct OggPacket {
  std::vector<uint8_t> data;
  int64_t granule = -1;
  bool endOfStream = false;
};
std::vector<OggPacket> OggPackets(const std::vector<uint8_t>& ogg);
// An Ogg file image of one logical stream numbered serial: the first packet on a page of its own,
// the next two flushed after it, the rest on pages as libogg cuts them (as libvorbisenc's users do).
std::vector<uint8_t> OggOfPackets(const std::vector<OggPacket>& packets, int serial);
// A Vorbis setup header with codebook book's entries all marked unused (its values kept), as
// encoders of 2003 to 2006 wrote some; empty when the header has no such book.
std::vector<uint8_t> WithCodebookUnused(const std::vector<uint8_t>& setup, int book);

// ---- libvorbisfile itself, the reference

// Callbacks over an OggMemory, for ov_open_callbacks.
struct OggMemory {
  const uint8_t* data;
  size_t size;
  size_t at;
};
ov_callbacks OggMemoryCallbacks();
// Every frame libvorbisfile reads from an Ogg file image, interleaved; false (with what it read)
// when it cannot open the file or a read fails.
bool LibvorbisDecode(const std::vector<uint8_t>& ogg, std::vector<float>& frames);

}  // namespace audiotest
