// Random programs in the part of Lua 5.4 that the script language's Lua syntax reads alike:
// whole-number arithmetic, strings and "..", booleans, nil, locals, while loops with "break",
// if/elseif/else, functions with early, bare and missing returns, nested functions, recursion and
// multiple assignment. Each program prints through Debugout(text); run by Lua 5.4 and by the
// script system, the two outputs must be equal (LuaDiff.h).
//
// The programs keep to what both read the same: numbers stay whole and far from 32-bit overflow,
// "%" only meets non-negative operands, conditions are true booleans (KRX takes 0 for false),
// every ".." chain starts with a string and every operand of a binary operator is in parentheses
// ("..", which KRX reads as "+", binds differently), no name is declared twice, every local has a
// value, and calls pass exactly the parameters. Loops and recursion are bounded, so a program runs
// a few thousand statements at most.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace krxlua {

// Where the generator's choices come from: a seeded random sequence (the check in CI), or the
// bytes of a fuzz input, one or two per choice and 0 once they run out. Choice 0 is always the
// smaller program (no more statements, a leaf), so every input ends in a program.
class cl_Choices {
 public:
  explicit cl_Choices(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  cl_Choices(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_bytes(true) {}

  // A number from 0 to n - 1 (0 when n < 2).
  int Below(int n);
  // True about percent times in a hundred; false for choice 0.
  bool Chance(int percent) { return Below(100) >= 100 - percent; }

 private:
  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
  size_t m_at = 0;
  bool m_bytes = false;
  uint64_t m_state = 0;
};

// A new program; the same choices give the same text.
std::string GenerateProgram(cl_Choices& choices);

}  // namespace krxlua
