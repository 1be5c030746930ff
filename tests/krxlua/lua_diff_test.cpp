// Lua-syntax scripts against Lua 5.4, the language they follow: the generated programs of the seeds
// in seeds.txt and the programs under programs/ (each once printed otherwise) are run by both, the
// script system's on each of its roads (LuaDiff.h), and must print the same. What the two do
// differently by design is listed in the README.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LuaDiff.h"
#include "ProgramGenerator.h"

namespace {

namespace fs = std::filesystem;

const fs::path kHere = QUILLANE_TEST_DIR;

// The seeds seeds.txt names, in its order.
std::vector<uint64_t> Seeds() {
  std::vector<uint64_t> seeds;
  std::ifstream in(kHere / "seeds.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    char* end = nullptr;
    const uint64_t first = std::strtoull(line.c_str(), &end, 10);
    const uint64_t last = *end == '-' ? std::strtoull(end + 1, nullptr, 10) : first;
    for (uint64_t seed = first; seed <= last; ++seed) seeds.push_back(seed);
  }
  return seeds;
}

TEST(LuaDiff, GeneratedProgramsPrintWhatLuaPrints) {
  const std::vector<uint64_t> seeds = Seeds();
  ASSERT_GE(seeds.size(), 400u);
  int differed = 0;
  for (const uint64_t seed : seeds) {
    krxlua::cl_Choices choices(seed);
    const std::string program = krxlua::GenerateProgram(choices);
    // Every fourth program also stops part-way, where its step budget ends.
    const int64_t budget = seed % 4 == 0 ? int64_t(1 + seed * 7919 % 400) : -1;
    const std::string difference = krxlua::Difference(program, budget);
    if (difference.empty()) continue;
    // The first few in full: each is a program of some fifty lines.
    if (++differed <= 3) ADD_FAILURE() << "seed " << seed << "\n" << difference;
  }
  EXPECT_EQ(differed, 0) << "of " << seeds.size() << " programs";
}

TEST(LuaDiff, ProgramsThatOnceDifferedPrintWhatLuaPrints) {
  int programs = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(kHere / "programs")) {
    if (entry.path().extension() != ".lua") continue;
    ++programs;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(krxlua::Difference(text.str()), "") << entry.path().filename();
  }
  EXPECT_GE(programs, 3);
}

// A list assignment's values go through temporaries, which are the same few variables every
// time: more list assignments than a function has variables (32,767) still compile, and rotate.
TEST(LuaDiff, ManyListAssignmentsInOneFunctionPrintWhatLuaPrints) {
  std::string text = "function Rotate()\n  local a, b, c, d, e, f = 1, 2, 3, 4, 5, 6\n";
  for (int i = 0; i < 5462; ++i) text += "  a, b, c, d, e, f = f, a, b, c, d, e\n";
  text += "  return ((((a * 10 + b) * 10 + c) * 10 + d) * 10 + e) * 10 + f\nend\nDebugout(\"\" .. Rotate())\n";
  const std::string lua = krxlua::RunLua(text);
  EXPECT_EQ(lua, "561234\n");
  EXPECT_EQ(krxlua::RunKrx(text), lua);
}

}  // namespace
