// The input's bytes choose a program in the part of Lua that the Lua syntax reads alike
// (tests/krxlua/ProgramGenerator.h); Lua 5.4 and the script system, on each of its roads, run it,
// and a difference in what they print ends the run with the program and the outputs. The last
// byte, where it is a multiple of four, also gives a step budget the roads run the program with
// again, each to stop where the others stop. A new difference is either mended or, where the
// languages differ by design, kept out of the generator and named in the README.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "krxlua/LuaDiff.h"
#include "krxlua/ProgramGenerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Past some kilobytes the choices only repeat what shorter inputs choose, a little slower.
  if (size > 4096) return 0;
  krxlua::cl_Choices choices(data, size);
  const int64_t budget = size > 0 && data[size - 1] % 4 == 0 ? 1 + int64_t(data[size - 1]) * 2 : -1;
  const std::string difference = krxlua::Difference(krxlua::GenerateProgram(choices), budget);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
