// The input's bytes choose a program in the part of Lua that the Lua syntax reads alike
// (tests/krxlua/ProgramGenerator.h); Lua 5.4 and the script system run it, and a difference in
// what they print ends the run with the program and both outputs. A new difference is either
// mended or, where the languages differ by design, kept out of the generator and named in the
// README.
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
  const std::string difference = krxlua::Difference(krxlua::GenerateProgram(choices));
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
