/*
 * Exercises base::File and the record helpers around it: length-prefixed strings, wide strings,
 * text, binary blocks, chunks and int lists are written and read back through real files and
 * memory streams. Writes replace the target only when the file is closed, and reads check each
 * length against the bytes that remain, logging an "ERROR:" line that names the file. Names
 * resolve regardless of letter case and slash direction.
 */
#include "base/File.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/data/Binary.h"
#include "base/text/Text.h"
#include "test_support.h"

namespace {

using testsupport::LogCapture;
using testsupport::LE;
using testsupport::TempDir;

// Every record kind written through one routine and read back through the same routine.
struct Record {
  int number = 0;
  float real = 0.0f;
  base::String name;
  base::UnicodeString display;
  base::Binary blob;

  // Each field is archived even after an earlier one fails, because the call comes before "&& ok".
  // The same routine serves both writing and reading, so the field order here is the record
  // layout.
  bool archive(base::File& f) {
    bool ok = f.archive(number);
    ok = f.archive(real) && ok;
    ok = f.archive(name) && ok;
    ok = f.archive(display) && ok;
    ok = f.archive(blob) && ok;
    return ok;
  }
};

TEST(FileRecords, EveryKindRoundTripsThroughARealFile) {
  TempDir dir;
  const std::string path = dir.path("records.bin");
  Record out;
  out.number = -12345;
  out.real = 2.5f;
  out.name = "Scenes/castle";
  out.display = u"Schlo\u00df \u20ac";
  out.blob.set(5, "\x00\x01\x02\xff\x7f");
  base::Text text("line 1\r\nline 2");
  const unsigned char chunk[] = {9, 8, 7};
  {
    base::File f(base::ToolPath(path), base::File::STATUS_WRITE);
    ASSERT_TRUE(f.is_open());
    ASSERT_TRUE(out.archive(f));
    ASSERT_TRUE(text.Write(&f));
    ASSERT_TRUE(base::WriteChunk(&f, chunk, 3));
    ASSERT_TRUE(base::WriteChunk(&f, nullptr, 0));
    ASSERT_TRUE(base::String().Write(&f));
    const int list[] = {1, -2, 3};
    ASSERT_TRUE(base::WriteIntList(&f, list, 3));
    ASSERT_TRUE(f.write_int(77));
    // Expected bytes per record: int 4, float 4, name 4 + 13 characters, display 4 + 8 UTF-16
    // units of 2 bytes, blob 4 + 5, text 4 + 14, chunk 4 + 3, empty chunk and empty String 4 each,
    // int list 16 (a 4-byte count plus three 4-byte ints), and the final int 4.
    EXPECT_EQ(f.get_size(), 4 + 4 + (4 + 13) + (4 + 2 * 8) + (4 + 5) + (4 + 14) + (4 + 3) + 4 + 4 + 16 + 4);
    ASSERT_TRUE(f.close());
  }
  base::File f(base::ToolPath(path), base::File::STATUS_READ);
  ASSERT_TRUE(f.is_open());
  Record in;
  ASSERT_TRUE(in.archive(f));
  EXPECT_EQ(in.number, -12345);
  EXPECT_EQ(in.real, 2.5f);
  EXPECT_TRUE(in.name == "Scenes/castle");
  EXPECT_TRUE(in.display == out.display);
  ASSERT_EQ(in.blob.size(), 5);
  EXPECT_EQ(std::memcmp(in.blob.get_buffer(), "\x00\x01\x02\xff\x7f", 5), 0);
  base::Text textIn;
  ASSERT_TRUE(textIn.Read(&f));
  EXPECT_STREQ(textIn.c_str(), "line 1\r\nline 2");
  // A Text that has been read holds exactly its contents, with no spare capacity.
  EXPECT_EQ(textIn.capacity(), textIn.size());
  int count = -1;
  unsigned char* block = base::ReadChunk(&f, count);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(block[2], 7);
  delete[] block;
  // The zero-length chunk comes back as null with a count of 0. This is not an error, since
  // has_error stays false at the end.
  EXPECT_EQ(base::ReadChunk(&f, count), nullptr);
  EXPECT_EQ(count, 0);
  base::String empty("x");
  // Reading an empty record replaces the earlier "x" rather than leaving it in place.
  EXPECT_TRUE(empty.Read(&f));
  EXPECT_EQ(empty.size(), 0);
  int* list = base::ReadIntList(&f, count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(list[1], -2);
  delete[] list;
  EXPECT_EQ(f.read_int(), 77);
  // No bytes remain, so each reader consumed exactly what its writer produced.
  EXPECT_EQ(f.get_remaining(), 0);
  EXPECT_FALSE(f.has_error());
}

// A record is a 4-byte little-endian length followed by the bytes, with no terminator. A
// UnicodeString's length counts UTF-16 units, each stored as two little-endian bytes, as "é"
// shows.
TEST(FileRecords, StringLayoutIsLengthThenBytes) {
  TempDir dir;
  {
    base::File f(base::ToolPath(dir.path("s.bin")), base::File::STATUS_WRITE);
    base::String("abc").Write(&f);
    base::String().Write(&f);
    base::UnicodeString(u"\u00e9").Write(&f);
  }
  EXPECT_EQ(dir.read("s.bin"), LE(3) + "abc" + LE(0) + LE(1) + std::string("\xe9\x00", 2));
}

// String and Binary share one layout, so a Binary reads the 5-byte "hello" record and a Text reads
// the 2-byte Binary record.
TEST(FileRecords, StringAndBinaryReadEachOther) {
  TempDir dir;
  {
    base::File f(base::ToolPath(dir.path("x.bin")), base::File::STATUS_WRITE);
    base::String("hello").Write(&f);
    base::Binary b;
    b.set(2, "hi");
    b.Write(&f);
  }
  base::File f(base::ToolPath(dir.path("x.bin")), base::File::STATUS_READ);
  base::Binary b;
  ASSERT_TRUE(b.Read(&f));
  EXPECT_EQ(b.size(), 5);
  base::Text t;
  ASSERT_TRUE(t.Read(&f));
  EXPECT_STREQ(t.c_str(), "hi");
}

// A length that is negative, too large for the rest of the file, or cut off is rejected with an
// "ERROR:" line naming the file; the target is left empty and the file marked failed.
TEST(FileRecords, DamagedLengthsAreRejected) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"negative", LE(-1) + "abcd"},
      {"huge", LE(0x7fffffff) + "abcd"},
      {"one past the end", LE(5) + "abcd"},
      {"cut length", std::string("\x03\x00", 2)},
      {"wide odd", LE(3) + "abcde"},
  };
  TempDir dir;
  // "huge" and "one past the end" promise more than the 4 bytes that follow, and "cut length"
  // leaves only 2 of the 4 length bytes.
  for (const Case& c : cases) {
    dir.write("bad.bin", c.bytes);
    for (int kind = 0; kind < 6; ++kind) {
      LogCapture log;
      base::File f(base::ToolPath(dir.path("bad.bin")), base::File::STATUS_READ);
      ASSERT_TRUE(f.is_open());
      // "wide odd" declares 3 units with 5 bytes behind them. That is enough for 3 narrow bytes,
      // but not for the 6 bytes of a UnicodeString or the 12 bytes of an int list.
      const bool wideOnly = std::string(c.what) == "wide odd";
      if (wideOnly && kind != 1 && kind != 5) continue;  // 3 bytes fit a narrow record
      bool ok = true;
      int count = -1;
      switch (kind) {
        // The targets start non-empty ("keep", a 3-byte Binary), so the size checks prove that a
        // failed read clears them.
        case 0: { base::String s("keep"); ok = s.Read(&f); EXPECT_EQ(s.size(), 0); break; }
        case 1: { base::UnicodeString s(u"keep"); ok = s.Read(&f); EXPECT_EQ(s.size(), 0); break; }
        case 2: { base::Text s("keep"); ok = s.Read(&f); EXPECT_EQ(s.size(), 0); break; }
        case 3: { base::Binary b(3); ok = b.Read(&f); EXPECT_EQ(b.size(), 0); break; }
        case 4: { ok = base::ReadChunk(&f, count) != nullptr; EXPECT_EQ(count, 0); break; }
        case 5: { ok = base::ReadIntList(&f, count) != nullptr; EXPECT_EQ(count, 0); break; }
      }
      EXPECT_FALSE(ok) << c.what << " kind " << kind;
      EXPECT_TRUE(f.has_error()) << c.what << " kind " << kind;
      EXPECT_TRUE(log.contains("ERROR: file '" + dir.path("bad.bin") + "'")) << c.what << " kind " << kind;
    }
  }
}

TEST(File, OpenModesSizesAndPositions) {
  TempDir dir;
  base::File missing;
  EXPECT_FALSE(missing.open(base::ToolPath(dir.path("none.bin")), base::File::STATUS_READ));
  // A failed open leaves the file closed but still records the name it was given.
  EXPECT_EQ(missing.get_status(), base::File::STATUS_CLOSED);
  EXPECT_TRUE(missing.get_name() == dir.path("none.bin").c_str());
  char byte = 0;
  EXPECT_FALSE(missing.archive(&byte, 1));
  EXPECT_FALSE(missing.open(base::ToolPath(dir.path("x")), 3));
  EXPECT_FALSE(missing.open(base::ToolPath(dir.path()), base::File::STATUS_READ));  // a folder

  base::File w(base::ToolPath(dir.path("w.bin")), base::File::STATUS_WRITE);
  // In write status both write and archive append, so size and position are 12 after 8 + 4 bytes,
  // and read is refused.
  w.write("12345678", 8);
  w.archive(const_cast<char*>("abcd"), 4);
  EXPECT_EQ(w.get_size(), 12);
  EXPECT_EQ(w.get_current_position(), 12);
  char dummy[4];
  EXPECT_FALSE(w.read(dummy, 4));
  // A second open closes (and so commits) the first.
  ASSERT_TRUE(w.open(base::ToolPath(dir.path("w.bin")), base::File::STATUS_READ));
  EXPECT_EQ(w.get_size(), 12);
  EXPECT_TRUE(w.set_current_position(8));
  char tail[5] = {};
  EXPECT_TRUE(w.read(tail, 4));
  EXPECT_STREQ(tail, "abcd");
  // After the last 4 bytes a further read fails and sets the error flag; position 8 was accepted,
  // but 13, past the 12-byte end, is refused.
  EXPECT_FALSE(w.read(tail, 1));
  EXPECT_TRUE(w.has_error());
  EXPECT_FALSE(w.set_current_position(13));
}

TEST(File, ReadTextfileTakesTheBytesUnchanged) {
  TempDir dir;
  dir.write("t.txt", "ab\r\ncd\r\n\0x");
  dir.write("empty.txt", "");
  base::File f(base::ToolPath(dir.path("t.txt")), base::File::STATUS_READ);
  base::Text t;
  ASSERT_TRUE(f.read_textfile(t));
  // Line ends are kept as CR LF, so the size is 8.
  EXPECT_EQ(t.size(), 8);
  EXPECT_EQ(std::string(t.c_str(), 8), "ab\r\ncd\r\n");
  base::File e(base::ToolPath(dir.path("empty.txt")), base::File::STATUS_READ);
  ASSERT_TRUE(e.is_open());
  // An empty file opens, but read_textfile returns false for it.
  EXPECT_FALSE(e.read_textfile(t));
}

TEST(File, WritesReplaceTheTargetOnlyWhenComplete) {
  TempDir dir;
  dir.write("keep.bin", "old contents");
  {
    base::File f(base::ToolPath(dir.path("keep.bin")), base::File::STATUS_WRITE);
    f.write("new", 3);
    // Until closed the old file is untouched.
    EXPECT_EQ(dir.read("keep.bin"), "old contents");
    f.discard();
  }
  EXPECT_EQ(dir.read("keep.bin"), "old contents");
  {
    base::File f(base::ToolPath(dir.path("keep.bin")), base::File::STATUS_WRITE);
    f.write("new", 3);
  }
  EXPECT_EQ(dir.read("keep.bin"), "new");
  // No temporary files are left behind.
  int files = 0;
  // Only the replaced file remains, so no staging files are left after the discard or after the
  // commit.
  for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  base::File f;
  EXPECT_FALSE(f.open(base::ToolPath(dir.path("no/such/folder/x.bin")), base::File::STATUS_WRITE));
}

TEST(File, NamesResolveWithoutCaseAndWithBackslashes) {
  TempDir dir;
  dir.write("Scripts/BinCode/Main.bincode", "code");
  dir.write("Config.xml", "<a/>");
  const std::string root = dir.path();
  // Each spelling differs from the stored "Scripts/BinCode/Main.bincode" in letter case, slash
  // direction or both.
  const char* spellings[] = {"/scripts/bincode/main.bincode", "\\SCRIPTS\\BinCode\\MAIN.BINCODE",
                             "/Scripts\\bincode/Main.bincode"};
  for (const char* s : spellings) {
    base::File f(base::ToolPath((root + s)), base::File::STATUS_READ);
    EXPECT_TRUE(f.is_open()) << s;
    EXPECT_EQ(f.get_size(), 4) << s;
  }
  // Writing "config.xml" replaces the existing "Config.xml" instead of adding a second file.
  {
    base::File w(base::ToolPath((root + "/config.xml")), base::File::STATUS_WRITE);
    w.write("<b/>", 4);
  }
  EXPECT_EQ(dir.read("Config.xml"), "<b/>");
  EXPECT_FALSE(std::filesystem::exists(root + "/config.xml"));
  // A file created after a folder was scanned is still found by another spelling.
  base::File probe(base::ToolPath((root + "/scripts/new.lua")), base::File::STATUS_READ);
  EXPECT_FALSE(probe.is_open());
  dir.write("Scripts/New.lua", "x");
  EXPECT_TRUE(probe.open(base::ToolPath((root + "/SCRIPTS/NEW.LUA")), base::File::STATUS_READ));
  // OpenFileStream resolves names the same way, finding "Config.xml" through a backslash and an
  // upper-case extension.
  std::FILE* raw = base::OpenFileStream(base::ToolPath(root + "\\config.XML"));
  ASSERT_NE(raw, nullptr);
  std::fclose(raw);
}

TEST(File, RawStreamHelpers) {
  TempDir dir;
  std::FILE* f = std::fopen(dir.path("raw.bin").c_str(), "wb");
  base::WriteInt(f, -2);
  // Only the low byte of 0x1ff is written, so it reads back as 0xff.
  base::WriteByte(f, 0x1ff);
  std::fclose(f);
  f = std::fopen(dir.path("raw.bin").c_str(), "rb");
  EXPECT_EQ(base::ReadInt(f), -2);
  EXPECT_EQ(base::ReadByte(f), 0xff);
  // Past the end, ReadByte and ReadInt both give 0.
  EXPECT_EQ(base::ReadByte(f), 0);
  EXPECT_EQ(base::ReadInt(f), 0);
  std::fclose(f);
}

TEST(File, MemoryStreamsReadLikeFiles) {
  const std::string bytes = LE(2) + "ok";
  base::File f;
  // The name passed to open_memory stands in for a file path in error lines, as the empty stream's
  // log shows.
  ASSERT_TRUE(f.open_memory(bytes.data(), static_cast<int>(bytes.size()), "member.bin"));
  base::String s;
  EXPECT_TRUE(s.Read(&f));
  EXPECT_TRUE(s == "ok");
  ASSERT_TRUE(f.open_memory(nullptr, 0, "empty"));
  LogCapture log;
  EXPECT_FALSE(s.Read(&f));
  EXPECT_TRUE(log.contains("ERROR: file 'empty'"));
}

}  // namespace
