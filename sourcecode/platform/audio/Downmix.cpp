/*
 * Turns a file's channel count, and for WAV its mask, into a list of speaker positions, then turns
 * that list into per-channel left and right gains that Mix applies to interleaved frames. Mix
 * takes as many channels a frame as the layout the downmix was built from had speakers.
 */
#include "platform/audio/Downmix.h"

#include <algorithm>

namespace platform::audio {

std::vector<Speaker> VorbisLayout(uint32_t channels) {
  using S = Speaker;
  // The Vorbis I channel orders for one to eight channels.
  switch (channels) {
    case 1: return {S::FrontCenter};
    case 2: return {S::FrontLeft, S::FrontRight};
    case 3: return {S::FrontLeft, S::FrontCenter, S::FrontRight};
    case 4: return {S::FrontLeft, S::FrontRight, S::BackLeft, S::BackRight};
    case 5: return {S::FrontLeft, S::FrontCenter, S::FrontRight, S::BackLeft, S::BackRight};
    case 6: return {S::FrontLeft, S::FrontCenter, S::FrontRight, S::BackLeft, S::BackRight, S::LowFrequency};
    case 7:
      return {S::FrontLeft, S::FrontCenter, S::FrontRight, S::SideLeft, S::SideRight, S::BackCenter,
              S::LowFrequency};
    case 8:
      return {S::FrontLeft, S::FrontCenter, S::FrontRight, S::SideLeft, S::SideRight, S::BackLeft, S::BackRight,
              S::LowFrequency};
    // Any count outside 1 to 8 gets Other for each channel, which the downmix puts on both sides;
    // 0 gives an empty layout.
    default: return std::vector<Speaker>(channels, S::Other);
  }
}

std::vector<Speaker> WavLayout(uint32_t channels, uint32_t mask) {
  // WAV's mask bits 0 to 10 name the speakers in the enum's order; the higher ones (top speakers)
  // have no side of their own.
  if (mask == 0) mask = channels >= 32 ? ~0u : (1u << channels) - 1;
  std::vector<Speaker> speakers;
  for (uint32_t bit = 0; bit < 32 && speakers.size() < channels; ++bit)
    if (mask & (1u << bit)) speakers.push_back(bit <= 10 ? static_cast<Speaker>(bit) : Speaker::Other);
  // Pads with Other when the mask has fewer set bits than channels; extra set bits were already
  // cut off by the loop's size check.
  speakers.resize(channels, Speaker::Other);
  if (channels == 1) speakers[0] = Speaker::FrontCenter;  // one channel is heard on both sides whatever it names
  return speakers;
}

StereoDownmix::StereoDownmix(const std::vector<Speaker>& speakers) {
  constexpr float kHalfPower = 0.70710678f;
  for (const Speaker s : speakers) {
    float left = kHalfPower, right = kHalfPower;
    switch (s) {
      case Speaker::FrontLeft: case Speaker::FrontLeftOfCenter: left = 1, right = 0; break;
      case Speaker::FrontRight: case Speaker::FrontRightOfCenter: left = 0, right = 1; break;
      case Speaker::BackLeft: case Speaker::SideLeft: right = 0; break;
      case Speaker::BackRight: case Speaker::SideRight: left = 0; break;
      case Speaker::BackCenter: left = right = 0.5f; break;
      case Speaker::FrontCenter: case Speaker::LowFrequency: case Speaker::Other: break;
    }
    m_left.push_back(left);
    m_right.push_back(right);
  }
  // One divisor for both sides keeps the balance: Vorbis 5.1 gives a left sum of 1 + 3 × 0.707 ≈
  // 3.12, so every gain is divided by 3.12 and the front left falls to about 0.32.
  float sumLeft = 0, sumRight = 0;
  for (size_t c = 0; c < m_left.size(); ++c) sumLeft += m_left[c], sumRight += m_right[c];
  const float most = std::max(sumLeft, sumRight);
  if (most > 1)
    for (size_t c = 0; c < m_left.size(); ++c) m_left[c] /= most, m_right[c] /= most;
}

void StereoDownmix::Mix(const float* in, size_t frames, float* out) const {
  const size_t channels = m_left.size();
  // out must hold 2 × frames floats; with an empty layout, in never advances and each frame is
  // silence.
  for (size_t i = 0; i < frames; ++i, in += channels) {
    float left = 0, right = 0;
    for (size_t c = 0; c < channels; ++c) left += m_left[c] * in[c], right += m_right[c] * in[c];
    out[i * 2] = left;
    out[i * 2 + 1] = right;
  }
}

}  // namespace platform::audio
