/*
 * Tests the path helpers and whole-file utilities of FileTools: splitting names into folder, file
 * and extension, loading and saving files, comparing and copying modification times, write
 * protection, copying, moving and deleting folder trees, and storing a string-to-int map in a
 * base::File. Names resolve regardless of letter case. Failures show as null, false or an
 * unchanged target.
 */
#include "base/FileTools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "base/data/Binary.h"
#include "base/File.h"
#include "test_support.h"

namespace {

using testsupport::TempDir;
namespace fs = std::filesystem;

// Turns a base::String into a std::string so that EXPECT_EQ compares the contents and prints them.
std::string S(const base::String& s) { return s.c_str(); }

TEST(FileToolsPaths, ExtensionAndPathPieces) {
  struct Case {
    const char* in;
    const char* ext;
    const char* stripped;
    const char* file;
    const char* folder;
  } cases[] = {
      {"Model.X", "x", "Model", "Model.X", ""},
      {"a.tar.gz", "tar.gz", "a.tar", "a.tar.gz", ""},
      {"README", "readme", "README", "README", ""},
      {"gui/fonts/x.ttf", "ttf", "gui/fonts/x", "x.ttf", "gui/fonts"},
      {"gui\\Fonts\\X.TTF", "ttf", "gui\\Fonts\\X", "X.TTF", "gui\\Fonts"},
      // The extension is taken from the file name, not from a dotted folder.
      {"data.v2/m.lwo", "lwo", "data.v2/m", "m.lwo", "data.v2"},
      {"./x.xml", "xml", "./x", "x.xml", "."},
  };
  // GetFileExtension lower-cases the result and keeps everything after the first dot of the file
  // name ("a.tar.gz" gives "tar.gz"), while StripExtension removes only the last part ("a.tar"). A
  // name with no dot is its own extension ("README" gives "readme"). ExtractPath drops the
  // trailing separator.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(S(base::GetFileExtension(c.in)), c.ext);
    EXPECT_EQ(S(base::StripExtension(c.in)), c.stripped);
    EXPECT_EQ(S(base::StripPath(c.in)), c.file);
    EXPECT_EQ(S(base::ExtractLastFolder(c.in)), c.file);
    EXPECT_EQ(S(base::ExtractPath(c.in)), c.folder);
  }
  // With a trailing slash, the last piece is empty.
  EXPECT_EQ(S(base::ExtractLastFolder("a/b/")), "");

  base::String n = "a.tar.gz";
  // Only the extension after the last dot is replaced; a name without a dot is replaced as a
  // whole.
  base::ReplaceFileExtension(n, "bak");
  EXPECT_EQ(S(n), "a.tar.bak");
  n = "noext";
  base::ReplaceFileExtension(n, "bak");
  EXPECT_EQ(S(n), "bak");
}

TEST(FileToolsLoad, WholeFilesRangesAndShortReads) {
  TempDir dir;
  dir.write("five.bin", "abcde");
  const std::string five = dir.path("five.bin");

  int size = -1;
  unsigned char* p = base::LoadFile(base::ToolPath(five), size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 5);
  // LoadFile returns a new[] buffer one byte longer than the file, with a zero at the end, so it
  // reads as a C string; the caller deletes it.
  EXPECT_EQ(p[5], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p)), "abcde");
  delete[] p;
  EXPECT_EQ(base::LoadFile(base::ToolPath(dir.path("missing")), size), nullptr);
  // A missing file yields null and a size of 0.
  EXPECT_EQ(size, 0);

  base::Binary b;
  ASSERT_TRUE(base::LoadFile(base::ToolPath(five), b));
  EXPECT_EQ(b.size(), 5);
  // Offset 1 and length 3 take bytes 1 to 3 of "abcde".
  ASSERT_TRUE(base::LoadFile(base::ToolPath(five), 1, 3, b));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.get_buffer()), 3), "bcd");
  // A range past the end is a failure, not a block of garbage.
  EXPECT_FALSE(base::LoadFile(base::ToolPath(five), 3, 3, b));
  // The failed range also empties the Binary.
  EXPECT_EQ(b.size(), 0);
  EXPECT_FALSE(base::LoadFile(base::ToolPath(five), -1, 2, b));
  EXPECT_FALSE(base::LoadFile(base::ToolPath(dir.path("missing")), b));

  // Names resolve whatever the letter case.
  EXPECT_TRUE(base::FileExists(base::ToolPath(dir.path("FIVE.BIN"))));
  EXPECT_FALSE(base::FileExists(base::ToolPath(dir.path(""))));  // a folder is not a file
}

TEST(FileToolsSave, WritesThroughTemporaryAndReportsFailure) {
  TempDir dir;
  const std::string path = dir.path("out.bin");
  const unsigned char data[] = {1, 2, 3};
  ASSERT_TRUE(base::SaveFile(base::ToolPath(path), data, 3));
  EXPECT_EQ(dir.read("out.bin"), std::string("\1\2\3", 3));
  // A target whose folders do not exist makes SaveFile return false.
  EXPECT_FALSE(base::SaveFile(base::ToolPath(dir.path("no/such/folder/x.bin")), data, 3));
  // No temporary file is left beside the target.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(FileToolsTimes, CompareCopyAndProtection) {
  TempDir dir;
  dir.write("a", "1");
  dir.write("b", "2");
  const std::string a = dir.path("a"), b = dir.path("b");
  fs::last_write_time(a, fs::file_time_type::clock::now() - std::chrono::hours(2));
  // FileTimeCompare gives -1 when the first file is older, 1 when it is newer, and -2 when the
  // second is missing. After FileTimeCopy the times match and it gives 0.
  EXPECT_EQ(base::FileTimeCompare(base::ToolPath(a), base::ToolPath(b)), -1);
  EXPECT_EQ(base::FileTimeCompare(base::ToolPath(b), base::ToolPath(a)), 1);
  EXPECT_EQ(base::FileTimeCompare(base::ToolPath(a), base::ToolPath(dir.path("missing"))), -2);
  ASSERT_TRUE(base::FileTimeCopy(base::ToolPath(b), base::ToolPath(a)));
  EXPECT_EQ(base::FileTimeCompare(base::ToolPath(a), base::ToolPath(b)), 0);

  base::SetFileWriteProtection(base::ToolPath(a), true);
  // Protection clears the owner write bit; SetFilesNormalRecursive sets it again on every file
  // below the folder, including sub/deep/c.
  EXPECT_EQ(fs::status(a).permissions() & fs::perms::owner_write, fs::perms::none);
  dir.write("sub/deep/c", "3");
  base::SetFileWriteProtection(base::ToolPath(dir.path("sub/deep/c")), true);
  base::SetFilesNormalRecursive(base::ToolPath(dir.path()));
  EXPECT_NE(fs::status(a).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_NE(fs::status(dir.path("sub/deep/c")).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST(FileToolsFolders, CopyMoveDeleteWithoutChangingTheWorkingFolder) {
  TempDir dir;
  const fs::path cwd = fs::current_path();
  dir.write("src/a.txt", "a");
  dir.write("src/Sub/b.txt", "b");
  dir.write("src/Sub/c.dat", "c");

  base::EagerMkdir(base::ToolPath(dir.path("made/x/y")));
  EXPECT_TRUE(fs::is_directory(dir.path("made/x/y")));

  // The copy is recursive under "*.*", so Sub/b.txt is included; both folders are given with a
  // trailing slash.
  base::CopyFolderContent(base::ToolPath((dir.path("src") + "/").c_str()),
                          base::ToolPath((dir.path("copy") + "/").c_str()), "*.*");
  EXPECT_EQ(dir.read("copy/a.txt"), "a");
  EXPECT_EQ(dir.read("copy/Sub/b.txt"), "b");

  EXPECT_TRUE(
      base::ThoroughFileCopy(base::ToolPath(dir.path("src/a.txt")), base::ToolPath(dir.path("new/deep/a.txt")), true));
  EXPECT_EQ(dir.read("new/deep/a.txt"), "a");
  // The target exists now, so this copy fails and "a" is kept.
  EXPECT_FALSE(base::ThoroughFileCopy(base::ToolPath(dir.path("src/Sub/b.txt")),
                                      base::ToolPath(dir.path("new/deep/a.txt")), true));
  EXPECT_EQ(dir.read("new/deep/a.txt"), "a");

  EXPECT_TRUE(base::MyMoveFile(base::ToolPath(dir.path("new/deep/a.txt")), base::ToolPath(dir.path("new/moved.txt"))));
  EXPECT_FALSE(fs::exists(dir.path("new/deep/a.txt")));

  base::SetFileWriteProtection(base::ToolPath(dir.path("copy/Sub/b.txt")), true);
  // DeleteFileContent removes even the write-protected file but keeps the folders.
  base::DeleteFileContent(base::ToolPath(dir.path("copy")));
  EXPECT_TRUE(fs::is_directory(dir.path("copy/Sub")));
  EXPECT_FALSE(fs::exists(dir.path("copy/Sub/b.txt")));

  base::DeleteContent(base::ToolPath(dir.path("src")));
  EXPECT_TRUE(fs::is_directory(dir.path("src")));
  EXPECT_TRUE(fs::is_empty(dir.path("src")));
  base::Eradicate("ab", base::ToolPath(dir.path("copy")));  // guard too short
  EXPECT_TRUE(fs::exists(dir.path("copy")));
  // With a longer guard, Eradicate removes the folder itself and not just its contents.
  base::Eradicate("guard", base::ToolPath(dir.path("copy")));
  EXPECT_FALSE(fs::exists(dir.path("copy")));
  base::DeleteContent(base::ToolPath("ab"));  // a drive-like name does nothing
  // None of the folder operations leaves the working folder changed.
  EXPECT_EQ(fs::current_path(), cwd);
}

TEST(FileToolsLookup, RoundTripAndDamagedRecord) {
  TempDir dir;
  const std::string path = dir.path("lookup.bin");
  // The empty key checks that a zero-length string record round-trips as a map key.
  std::map<base::String, int> table{{"walk", 3}, {"idle", 1}, {"", -7}};
  {
    base::File f(base::ToolPath(path), base::File::STATUS_WRITE);
    ASSERT_TRUE(base::WriteLookup(&f, table));
    ASSERT_TRUE(f.close());
  }
  std::map<base::String, int> back{{"old", 1}};
  {
    base::File f(base::ToolPath(path), base::File::STATUS_READ);
    ASSERT_TRUE(base::ReadLookup(&f, back));
  }
  // Equality shows that ReadLookup replaced the "old" entry rather than merging with it.
  EXPECT_EQ(back, table);

  std::string bytes = dir.read("lookup.bin");
  dir.write("cut.bin", bytes.substr(0, bytes.size() - 2));
  base::File f(base::ToolPath(dir.path("cut.bin")), base::File::STATUS_READ);
  // Two bytes short, the last record is cut, so the read fails.
  EXPECT_FALSE(base::ReadLookup(&f, back));
  EXPECT_TRUE(back.empty());  // not the entries read before the cut
}

}  // namespace
