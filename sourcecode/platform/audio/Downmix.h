// Where a sound file means each of its channels to be heard, and the mix of any layout down to the
// stereo the mixer plays: every channel is heard on its own side, or on both when it has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::audio {

// The speaker positions the formats name (WAV's channel-mask bits, Vorbis's fixed orders).
enum class Speaker : uint8_t {
  FrontLeft, FrontRight, FrontCenter, LowFrequency, BackLeft, BackRight, FrontLeftOfCenter,
  FrontRightOfCenter, BackCenter, SideLeft, SideRight, Other
};

// The layout of an Ogg Vorbis stream of that many channels (1 to 8), in the order Vorbis keeps them.
std::vector<Speaker> VorbisLayout(uint32_t channels);
// The layout of a WAV file: the speakers of mask's set bits in bit order, the default order (the
// mask's low bits) when mask is 0; channels past the mask's bits are heard on both sides.
std::vector<Speaker> WavLayout(uint32_t channels, uint32_t mask);

// Gains that take each channel of a layout to the left and the right of a stereo mix: front sides
// at full level, the centre, the low-frequency and every unplaced channel on both sides at -3 dB,
// side and back channels on their side at -3 dB; scaled so that no side sums past full scale.
class StereoDownmix {
 public:
  explicit StereoDownmix(const std::vector<Speaker>& speakers);
  // Mixes frames interleaved frames of the layout's channels into out, two floats a frame.
  void Mix(const float* in, size_t frames, float* out) const;

 private:
  std::vector<float> m_left, m_right;
};

}  // namespace platform::audio
