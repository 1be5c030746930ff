// The fixed-step clock.
#include "quillane/app/StepClock.h"

#include <algorithm>

unsigned long cl_StepClock::Ticks() {
  const uint32_t base = m_startMs.load();
  // Other threads (video decoding) read the frame's start: their reads must not change what the
  // main thread sees.
  if (std::this_thread::get_id() != m_mainThread) return base;
  const uint32_t reads = m_reads.fetch_add(1);
  return base + std::min<uint32_t>(reads * kReadMs, m_lengthMs.load() - 1);
}

void cl_StepClock::NextFrame() {
  m_startMs.fetch_add(m_lengthMs.load());
  const uint32_t length =
      m_minMs == m_maxMs ? m_minMs : std::uniform_int_distribution<uint32_t>(m_minMs, m_maxMs)(m_random);
  m_lengthMs.store(length);
  m_mixMs = static_cast<uint32_t>(uint64_t{length} * m_soundPercent / 100);
  m_frame.fetch_add(1);
  m_reads.store(0);
}

void cl_StepClock::SetPace(uint32_t minMs, uint32_t maxMs, uint32_t seed, uint32_t soundPercent) {
  m_minMs = std::clamp(minMs, kMinFrameMs, kMaxFrameMs);
  m_maxMs = std::clamp(maxMs, m_minMs, kMaxFrameMs);
  m_soundPercent = std::min(soundPercent, kMaxSoundPercent);
  m_random.seed(seed);
}
