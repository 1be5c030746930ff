// base::tPictureRecords: what each picture drawn showed, for the commands whose input came while
// it was on the screen (ICMD::picturesAgo). A hand aims at the picture it sees, and a busy machine
// reads the press only after later pictures have replaced it; the records are kept for as long as
// a press can wait to be read, not for a count of pictures, which a high frame rate outruns.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>

#include "base/app/Clock.h"
#include "base/system.h"

namespace base {

// ORDER PRESS WAIT: the platform's input queue keeps the pictures' times as long.
inline constexpr uint32_t kPressWaitMs = 10000;

template <typename T>
class tPictureRecords {
 public:
  // The record of the picture being drawn, which is presented next (base::sys::FramesShown() + 1):
  // drawn again before it is presented, the same record. Records older than kPressWaitMs go, and
  // their storage serves the new one.
  T& Drawn() {
    const uint32_t picture = sys::FramesShown() + 1;
    const uint32_t now = static_cast<uint32_t>(sys::Ticks());
    if (!m_records.empty() && m_records.back().picture == picture) return m_records.back().value;
    T reused{};
    while (!m_records.empty() && now - m_records.front().drawnAt > kPressWaitMs) {
      reused = std::move(m_records.front().value);
      m_records.pop_front();
    }
    m_records.push_back({picture, now, std::move(reused)});
    return m_records.back().value;
  }
  // The record of the picture on the screen when a command's input came picturesAgo pictures ago;
  // older than every record kept, the oldest, the nearest to what the player saw. Null for 0 (the
  // last picture drawn shows things as they stand), for a picture not drawn here, and without records.
  const T* Seen(uint32_t picturesAgo) const {
    if (picturesAgo == 0 || m_records.empty()) return nullptr;
    const uint32_t seen = sys::FramesShown() - picturesAgo;
    if (seen < m_records.front().picture) return &m_records.front().value;
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
      if (it->picture == seen) return &it->value;
    return nullptr;
  }
  void Clear() { m_records.clear(); }
  size_t Size() const { return m_records.size(); }

 private:
  struct st_Record {
    uint32_t picture;  // base::sys::FramesShown() once it was presented
    uint32_t drawnAt;  // base::sys::Ticks()
    T value;
  };
  std::deque<st_Record> m_records;
};

}  // namespace base
