#include "KRX/compiler/TextPool.h"

#include <cstring>

namespace KRX {

// Sanitizer builds give every text an allocation of its own, so that reading past one is seen.
#if defined(__SANITIZE_ADDRESS__)
#define KRX_TEXT_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KRX_TEXT_BLOCKS 0
#endif
#endif
#ifndef KRX_TEXT_BLOCKS
#define KRX_TEXT_BLOCKS 1
#endif

namespace {
uint32_t Hash(const char* text, size_t n) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
  return h;
}
}  // namespace

uint32_t TextPool::InternId(const char* text, size_t n) {
  if (m_slots.size() < 2 * (m_byId.size() + 1)) Grow();
  const size_t mask = m_slots.size() - 1;
  for (size_t k = Hash(text, n) & mask;; k = (k + 1) & mask) {
    const uint32_t slot = m_slots[k];
    if (slot == 0) {
      const uint32_t id = uint32_t(m_byId.size());
      m_byId.push_back(Store(text, n));
      m_lengths.push_back(uint32_t(n));
      m_slots[k] = id + 1;
      return id;
    }
    if (m_lengths[slot - 1] == n && std::memcmp(m_byId[slot - 1], text, n) == 0) return slot - 1;
  }
}

void TextPool::Grow() {
  m_slots.assign(m_slots.empty() ? 256 : 2 * m_slots.size(), 0);
  const size_t mask = m_slots.size() - 1;
  for (uint32_t id = 0; id < m_byId.size(); ++id) {
    size_t k = Hash(m_byId[id], m_lengths[id]) & mask;
    while (m_slots[k]) k = (k + 1) & mask;
    m_slots[k] = id + 1;
  }
}

char* TextPool::Store(const char* text, size_t n) {
  char* copy;
  if (!KRX_TEXT_BLOCKS || n + 1 > kBlockSize / 4) {
    // A long text gets a block of its own; the open block stays open for short ones.
    m_blocks.emplace_back(new char[n + 1]);
    copy = m_blocks.back().get();
  } else {
    if (m_left < n + 1) {
      m_blocks.emplace_back(new char[kBlockSize]);
      m_free = m_blocks.back().get();
      m_left = kBlockSize;
    }
    copy = m_free;
    m_free += n + 1;
    m_left -= n + 1;
  }
  if (n) std::memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

}  // namespace KRX
