// KRX::TextPool: the names and string literals of one compile unit, each text kept once. Token
// values point into it, so a script that says "sum" ten thousand times holds one "sum"; the
// texts live as long as the pool, in a few large blocks rather than one allocation each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace KRX {

class TextPool {
 public:
  TextPool() = default;
  TextPool(const TextPool&) = delete;
  TextPool& operator=(const TextPool&) = delete;

  // A NUL-terminated copy of n bytes of text that lives as long as the pool; the same bytes
  // asked for again give the same pointer.
  const char* Intern(const char* text, size_t n) { return TextOf(InternId(text, n)); }
  // The same text by a number (0, 1, ... in the order the texts first came): what a token keeps.
  uint32_t InternId(const char* text, size_t n);
  const char* TextOf(uint32_t id) const { return m_byId[id]; }

 private:
  static constexpr size_t kBlockSize = 16 * 1024;
  char* Store(const char* text, size_t n);
  void Grow();

  // The texts by id, and an open-addressed table of their ids (plus one; 0 is free) by a hash of
  // their bytes, kept at most half full: a look-up is a hash and mostly one compare.
  std::vector<const char*> m_byId;
  std::vector<uint32_t> m_lengths;
  std::vector<uint32_t> m_slots;
  std::vector<std::unique_ptr<char[]>> m_blocks;
  char* m_free = nullptr;  // unused bytes at the end of the newest block
  size_t m_left = 0;
};

}  // namespace KRX
