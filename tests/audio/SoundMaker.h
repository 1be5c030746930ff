// Sounds made by code for the sound library's tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audiotest {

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

}  // namespace audiotest
