// Random programs in the part of Lua 5.4 that the script language's Lua syntax reads alike:
// whole-number arithmetic, numbers that may be floats, strings and "..", booleans, nil, locals
// (now and then declared again, reading the one they shadow), while loops with "break",
// if/elseif/else, functions with early, bare and missing returns, nested functions, recursion and
// multiple assignment. Each program prints through Debugout(text); run by Lua 5.4 and by the
// script system, the two outputs must be equal (LuaDiff.h).
//
// The programs are aimed at the interpreter's slow paths as much as at its fast ones: floats meet
// every arithmetic operator and comparison (the general operations, and the fallbacks of the fused
// int statements, int loops and register form, whose functions are called with ints and with
// floats), "%" takes -1 and divisors from registers, and one program in five may fail at run time
// by a "%" by zero (in a register-form function, an int loop, an int statement) or arithmetic on
// nil, where every road must stop alike.
//
// The programs keep to what both read the same: ints stay far from 32-bit overflow, floats are
// whole eighths (exact in KRX's single precision as in Lua's double) and are printed through a
// function of comparisons (the two print floats differently), "%" only meets non-negative operands,
// conditions are true booleans (KRX takes 0 for false), every ".." chain starts with a string and
// every operand of a binary operator is in parentheses ("..", which KRX reads as "+", binds
// differently), a name is declared again only at the top of a body (KRX's local reaches to the end
// of its function), every local has a value, and calls pass exactly the parameters. Loops and
// recursion are bounded, so a program runs a few thousand statements at most.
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
