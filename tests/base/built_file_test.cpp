// A file the program builds in the data folder is opened in one step with the check of what stands
// at its name: a link another program puts there, or on the folder's way, between the check and the
// write is replaced or left aside, never written through; a link the modder put inside is built
// through as before, one leading out is refused with its line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/File.h"
#include "base/FileTools.h"
#include "base/file/DataPath.h"
#include "base/file/SafeFile.h"
#include "platform/os/Beneath.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// What a test does while the program opens its file: after the check, before the temporary file.
std::function<void()>& Meanwhile() {
  static std::function<void()> action;
  return action;
}
void RunMeanwhile(const std::string&) {
  if (Meanwhile()) Meanwhile()();
}

// Every file of ours counts as one, as a cache of the program's own would.
bool AnyHead(const unsigned char*, int, int64_t) { return true; }
bool CacheHead(const unsigned char* head, int size, int64_t) {
  return size >= 5 && std::string(reinterpret_cast<const char*>(head), 5) == "CACHE";
}

class BuiltFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_cwd = fs::current_path();
    fs::create_directories(m_dir.path("data/sub"));
    fs::create_directories(m_dir.path("elsewhere"));
    m_dir.write("outside.txt", "the user's own words");
    fs::current_path(m_dir.path("data"));
    base::SetBuiltOpenHook(&RunMeanwhile);
  }
  void TearDown() override {
    base::SetBuiltOpenHook(nullptr);
    platform::os::WalkOnlyForTests(false);
    Meanwhile() = nullptr;
    fs::current_path(m_cwd);
  }
  // Builds name with bytes as the program builds its caches; whether it was written.
  bool Build(const std::string& name, const std::string& bytes, base::OwnHeadCheck head = &AnyHead) {
    const base::DataName built = base::BuildName("test table", "Cache 'c': file", name, "cache", head);
    base::File out;
    if (!out.open(built, base::File::STATUS_WRITE)) return false;
    out.write(bytes.data(), static_cast<int>(bytes.size()));
    return out.close();
  }
  TempDir m_dir;
  fs::path m_cwd;
};

TEST_F(BuiltFile, WhatAnotherProgramPutsOnItsWayMeanwhileIsNeverWrittenThrough) {
  struct st_Case {
    const char* what;
    const char* name;
    std::function<void()> meanwhile;
  } cases[] = {
      {"a link at the name, to a file outside", "cache.bin", [] { fs::create_symlink("../outside.txt", "cache.bin"); }},
      {"a link in place of a file of ours", "own.bin",
       [] {
         fs::remove("own.bin");
         fs::create_symlink("../outside.txt", "own.bin");
       }},
      {"the folder on the way moved, a link to outside in its place", "sub/cache.bin",
       [] {
         fs::rename("sub", "sub.moved");
         fs::create_symlink("../elsewhere", "sub");
       }},
  };
  // The kernel's one step and the walk a name at a time, where it has none.
  for (const bool walkOnly : {false, true})
    for (const st_Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (walkOnly ? ", walked" : ""));
      platform::os::WalkOnlyForTests(walkOnly);
      m_dir.write("data/own.bin", "CACHE of the last build");
      Meanwhile() = c.meanwhile;
      testsupport::LogCapture log;
      EXPECT_TRUE(Build(c.name, "CACHE built now")) << log.text("\n");
      Meanwhile() = nullptr;
      // Nothing outside the data folder took the bytes; they are in the data folder, at the name or
      // in the folder the walk had reached.
      EXPECT_EQ(m_dir.read("outside.txt"), "the user's own words");
      EXPECT_TRUE(fs::is_empty(m_dir.path("elsewhere")));
      const std::string landed =
          fs::exists(m_dir.path("data/sub.moved")) ? "data/sub.moved/cache.bin" : std::string("data/") + c.name;
      EXPECT_FALSE(fs::is_symlink(m_dir.path(landed)));
      EXPECT_EQ(m_dir.read(landed), "CACHE built now");
      fs::remove("cache.bin");
      fs::remove("own.bin");
      if (fs::is_symlink("sub")) {
        fs::remove("sub");
        fs::rename("sub.moved", "sub");
      }
    }
}

TEST_F(BuiltFile, ALinkLeadingOutIsRefusedAndOneInsideIsBuiltThrough) {
  // The modder's link inside the data folder: its file is built, the link stays.
  m_dir.write("data/sub/real.bin", "CACHE old");
  fs::create_symlink("sub/real.bin", "linked.bin");
  EXPECT_TRUE(Build("linked.bin", "CACHE new", &CacheHead));
  EXPECT_TRUE(fs::is_symlink("linked.bin"));
  EXPECT_EQ(m_dir.read("data/sub/real.bin"), "CACHE new");

  // A link out, at the name or on the way: refused with the door's line, nothing written.
  fs::create_symlink("../outside.txt", "out.bin");
  fs::create_symlink("../elsewhere", "away");
  for (const char* name : {"out.bin", "away/cache.bin"}) {
    testsupport::LogCapture log;
    EXPECT_FALSE(Build(name, "CACHE new"));
    EXPECT_TRUE(log.contains(std::string("ERROR: test table: Cache 'c': file '") + name +
                             "' leads out of the data folder through a symbolic link"))
        << log.text("\n");
  }
  EXPECT_EQ(m_dir.read("outside.txt"), "the user's own words");
  EXPECT_TRUE(fs::is_empty(m_dir.path("elsewhere")));

  // A file of another kind at the name is looked at on its descriptor and kept.
  m_dir.write("data/notes.bin", "the modder's notes");
  testsupport::LogCapture log;
  EXPECT_FALSE(Build("notes.bin", "CACHE new", &CacheHead));
  EXPECT_TRUE(
      log.contains("ERROR: test table: Cache 'c': file 'notes.bin' is no cache of this program's (a file of "
                   "another kind): not replaced; skipped"))
      << log.text("\n");
  EXPECT_EQ(m_dir.read("data/notes.bin"), "the modder's notes");
}

// Built beside a file of every side (a model's cache beside the data's model, a tool's, a user's),
// a file of another kind at the name is kept by the open itself, with the door's line, and one of
// the program's own is built over.
TEST_F(BuiltFile, AFileOfAnotherKindBesideAnySideIsKeptByTheOpen) {
  const std::string beside = m_dir.path("data/sub/model.xml");
  const base::FileName sources[] = {base::ReadName("test table", "Model 'm': file", "sub/model.xml"),
                                    base::ToolPath(beside), base::UserPath(beside)};
  for (const base::FileName& source : sources) {
    SCOPED_TRACE(source.side());
    const base::FileName cache =
        base::BuildBeside(source, source.str() + ".bmo", "model cache", "cache", &CacheHead, "built in memory");
    m_dir.write("data/sub/model.xml.bmo", "the modder's notes");
    testsupport::LogCapture log;
    EXPECT_FALSE(base::SaveFile(cache, reinterpret_cast<const unsigned char*>("CACHE new"), 9));
    EXPECT_TRUE(log.contains("is no cache of this program's (a file of another kind): not replaced; built in memory"))
        << log.text("\n");
    EXPECT_EQ(m_dir.read("data/sub/model.xml.bmo"), "the modder's notes");
    m_dir.write("data/sub/model.xml.bmo", "CACHE old");
    EXPECT_TRUE(base::SaveFile(cache, reinterpret_cast<const unsigned char*>("CACHE new"), 9));
    EXPECT_EQ(m_dir.read("data/sub/model.xml.bmo"), "CACHE new");
  }
}

}  // namespace
