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

// "path hash" lines, in path order, into a map.
std::map<std::string, std::string> ReadList(const std::string& text) {
  std::map<std::string, std::string> list;
  std::istringstream lines(text);
  for (std::string path, hash; lines >> path >> hash;) list[path] = hash;
  return list;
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

  std::map<std::string, std::string> written;
  std::istringstream manifest(ReadFile(data / ".demogen-manifest"));
  for (std::string file; std::getline(manifest, file);) written[file] = Fingerprint(ReadFile(data / file));
  ASSERT_GT(written.size(), 500u) << ReadFile(log);
  std::string list;
  for (const auto& [file, hash] : written) list += file + " " + hash + "\n";

  const fs::path stored = fs::path(QUILLANE_TEST_DIR) / "data" / "demogen_files.txt";
  const char* update = std::getenv("QUILLANE_UPDATE_GOLDEN");
  if ((update && std::string(update) == "1") || !fs::exists(stored)) {
    fs::create_directories(stored.parent_path());
    std::ofstream(stored, std::ios::binary | std::ios::trunc) << list;
    GTEST_SKIP() << "wrote " << stored;
  }
  const std::map<std::string, std::string> expected = ReadList(ReadFile(stored));
  std::string differences;
  int count = 0;
  for (const auto& [file, hash] : expected) {
    const auto it = written.find(file);
    if (it == written.end() || it->second != hash)
      differences += (count++ < 20 ? file + (it == written.end() ? " not written\n" : " differs\n") : "");
  }
  for (const auto& [file, hash] : written)
    if (!expected.contains(file)) differences += (count++ < 20 ? file + " not in the stored list\n" : "");
  EXPECT_EQ(count, 0) << differences << "(QUILLANE_UPDATE_GOLDEN=1 stores the new output once it is reviewed)";
}

}  // namespace
}  // namespace demogentest
