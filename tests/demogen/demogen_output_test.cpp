// demogen's output byte for byte. The build runs it to write the demo's pictures, sounds, figures
// and movies into data/, and the reviewed pictures the tests compare were taken of them: every
// build (release with gcc, the sanitizer build with clang) must write the same bytes, or those
// pictures depend on which build wrote data/ last. Run on its inputs alone (the speech tables, as
// the build's stamp names them), every file of its manifest against the stored hash;
// QUILLANE_UPDATE_GOLDEN=1 rewrites the hashes (review them in git diff).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "support/ProgramRun.h"

namespace demogentest {
namespace {

namespace fs = std::filesystem;
using testprogram::ReadFile;

// 64-bit FNV-1a of the bytes, as 16 hex digits.
std::string Fingerprint(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

TEST(DemogenOutput, EveryFileIsTheSameBytesFromEveryBuild) {
  const testprogram::TempDir scratch("quillane_demogen");
  const fs::path data = scratch.root() / "data";
  fs::create_directories(data / "loca");
  for (const char* table : {"loca/speech_English.xml", "loca/speech_German.xml"})
    fs::copy_file(fs::path(QUILLANE_DATA_DIR) / table, data / table);
  const std::string log = scratch.path("demogen.log");
  const int status = testsupport::Run({.args = {QUILLANE_DEMOGEN, data.string()}, .out = log, .err = log});
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << ReadFile(log);

  std::map<std::string, std::string> written;  // in path order
  std::istringstream manifest(ReadFile(data / ".demogen-manifest"));
  for (std::string file; std::getline(manifest, file);) written[file] = Fingerprint(ReadFile(data / file));
  ASSERT_GT(written.size(), 500u) << ReadFile(log);
  std::string list;
  for (const auto& [file, hash] : written) list += file + " " + hash + "\n";

  const fs::path path = fs::path(QUILLANE_TEST_DIR) / "data" / "demogen_files.txt";
  const char* update = std::getenv("QUILLANE_UPDATE_GOLDEN");
  if ((update && std::string(update) == "1") || !fs::exists(path)) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << list;
    GTEST_SKIP() << "wrote " << path;
  }
  // Each line of either list that the other lacks: a file written otherwise, or only by one.
  const auto lines = [](const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.insert(line);
    return out;
  };
  const std::set<std::string> now = lines(list), stored = lines(ReadFile(path));
  std::string differences;
  for (const std::string& line : now)
    if (!stored.contains(line)) differences += "now " + line + "\n";
  for (const std::string& line : stored)
    if (!now.contains(line)) differences += "stored " + line + "\n";
  EXPECT_EQ(differences, "") << "(QUILLANE_UPDATE_GOLDEN=1 stores the new output once it is reviewed)";
}

}  // namespace
}  // namespace demogentest
