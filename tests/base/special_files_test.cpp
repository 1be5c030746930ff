// Special files where a file is expected: a named pipe, a folder or a device is refused at once
// with a line that names it (a pipe would block the open for ever, a device would never end), and
// an XML file past the size cap is refused before it is read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/File.h"
#include "base/FileTools.h"
#include "base/app/SystemRoot.h"
#include "base/data/Binary.h"
#include "base/data/StaticVariant.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "base/file/DataPath.h"
#include "base/text/Textsystem.h"
#include "base/system.h"
#include "support/SpecialTargets.h"
#include "test_support.h"

namespace {

using testsupport::LogCapture;
using testsupport::TempDir;

TEST(SpecialFiles, PipesFoldersAndDevicesAreRefusedWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.path("pipe.xml").c_str(), 0600), 0);
  std::filesystem::create_directories(dir.path("folder.xml"));
  for (const std::string& path : {dir.path("pipe.xml"), dir.path("folder.xml"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    const std::string line = "ERROR: " + path + ": not a regular file\n";
    LogCapture log;
    base::File f;
    EXPECT_FALSE(f.open(base::ToolPath(path), base::File::STATUS_READ));
    base::Binary bytes;
    EXPECT_FALSE(base::LoadFile(base::ToolPath(path), bytes));
    base::Variant v;
    EXPECT_FALSE(base::xml::read_file(v, base::ToolPath(path)));
    base::StaticVariant sv;
    EXPECT_FALSE(base::xml::read_file(sv, base::ToolPath(path)));
    ASSERT_GE(log.get().size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(log.get()[i], line);
  }
}

// Whatever stands at a name, every way the door opens or looks at it answers with one kind and
// the table's words for it: the open for a library or a reader, the whole read, the look before a
// line (FileProblem) and the door's line, with who gave the name. A file opens and reads.
TEST(SpecialFiles, EveryDoorAnswersWithOneKindInTheTablesWordsWhateverStandsAtTheName) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.path("pipe.ogv").c_str(), 0600), 0);
  std::filesystem::create_directories(dir.path("folder.ogv"));
  const int socket = testsupport::MakeSocket(dir.path("socket.ogv"));
  ASSERT_GE(socket, 0);
  std::filesystem::create_symlink(dir.path("loop.ogv"), dir.path("loop.ogv"));
  dir.write("clip.ogv", "bytes");
  const struct {
    std::string path;
    base::en_FileOpen kind;
    std::string words;
  } cases[] = {{dir.path("pipe.ogv"), base::FILE_FIFO, "is a FIFO, not a file"},
               {dir.path("folder.ogv"), base::FILE_FOLDER, "is a folder, not a file"},
               {"/dev/zero", base::FILE_DEVICE, "is a device, not a file"},
               {dir.path("socket.ogv"), base::FILE_SOCKET, "is a socket, not a file"},
               {dir.path("loop.ogv"), base::FILE_LINK_LOOP, "is a symbolic link loop, not a file"},
               {dir.path("gone.ogv"), base::FILE_MISSING, "is missing"},
               {dir.path("clip.ogv/x"), base::FILE_MISSING, "is missing"},
               {dir.path("clip.ogv"), base::FILE_OPENED, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const base::ToolPath name(c.path);
    LogCapture log;
    base::st_FileOpen met{base::FILE_NOT_READ, "stale"};
    std::FILE* f = base::OpenToRead(name, &met);
    EXPECT_EQ(met.kind, c.kind);
    EXPECT_EQ(met.words(), c.words);
    EXPECT_EQ(f != nullptr, c.kind == base::FILE_OPENED);
    if (f) {
      char bytes[8] = {};
      EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, f), 5u);
      std::fclose(f);
    }
    EXPECT_EQ(base::LookAtFile(name).kind, c.kind);
    EXPECT_EQ(base::FileProblem(name), c.words);
    std::vector<unsigned char> bytes;
    base::st_FileOpen read;
    EXPECT_EQ(base::ReadFileBytes(name, bytes, 64, &read), c.kind == base::FILE_OPENED);
    EXPECT_EQ(read.kind, c.kind);
    EXPECT_EQ(bytes.size(), c.kind == base::FILE_OPENED ? 5u : 0u);
    EXPECT_TRUE(log.get().empty()) << "quiet, for the caller to decide";
    base::SayNotOpened(name, met);
    if (c.kind == base::FILE_OPENED) {
      EXPECT_TRUE(log.get().empty());
    } else {
      ASSERT_EQ(log.get().size(), 1u);
      EXPECT_EQ(log.get()[0], "ERROR: file '" + c.path + "' " + c.words + "; skipped\n");
    }
  }
  close(socket);

  // A file past the bound is not taken, and a name the door refused is not looked at: its line
  // was said by the door, once.
  base::st_FileOpen read;
  std::vector<unsigned char> bytes;
  EXPECT_FALSE(base::ReadFileBytes(base::ToolPath(dir.path("clip.ogv")), bytes, 4, &read));
  EXPECT_EQ(read.words(), "is larger than 4 bytes");
  EXPECT_TRUE(bytes.empty());
  LogCapture log;
  const base::DataName refused = base::ReadName("clips.xml", "clip", "../clip.ogv");
  ASSERT_EQ(log.get().size(), 1u);
  EXPECT_EQ(base::OpenToRead(refused, &read), nullptr);
  EXPECT_EQ(read.kind, base::FILE_REFUSED);
  EXPECT_EQ(base::LookAtFile(refused).kind, base::FILE_REFUSED);
  base::SayNotOpened(refused, read);
  EXPECT_EQ(log.get().size(), 1u);
}

TEST(SpecialFiles, ConfigAndTextTablesThatAreNotFilesSaySo) {
  TempDir dir;
  const auto old = std::filesystem::current_path();
  std::filesystem::create_directories(dir.path("app/config.xml"));
  std::filesystem::create_directories(dir.path("app/loca/texts_english.xml"));
  ASSERT_EQ(mkfifo(dir.path("app/loca/game_english.xml").c_str(), 0600), 0);
  std::filesystem::current_path(dir.path("app"));
  {
    base::cl_System system;
    system.SetUserDataPath(dir.path("app").c_str());
    LogCapture log;
    base::Variant config;
    EXPECT_FALSE(base::sys::LoadConfig(config, nullptr));
    EXPECT_TRUE(log.contains("config.xml: not a regular file\n"));
    config.set_element("Localization");
    config.attribute("Language")->set_string("english");
    EXPECT_FALSE(base::sys::InitTextsystem(config));
    EXPECT_TRUE(log.contains("game_english.xml: not a regular file\n"));
    base::sys::CleanupTextsystem();
  }
  std::filesystem::current_path(old);
}

TEST(SpecialFiles, XmlPastTheSizeCapIsNotRead) {
  TempDir dir;
  dir.write("huge.xml", "<a/>");
  std::filesystem::resize_file(dir.path("huge.xml"), base::xml::kMaxFileSize + 1);  // sparse
  LogCapture log;
  base::Variant v;
  EXPECT_FALSE(base::xml::read_file(v, base::ToolPath(dir.path("huge.xml"))));
  base::StaticVariant sv;
  EXPECT_FALSE(base::xml::read_file(sv, base::ToolPath(dir.path("huge.xml"))));
  ASSERT_EQ(log.get().size(), 2u);
  const std::string line = "ERROR: " + dir.path("huge.xml") + ": too large (67108865 bytes, at most 67108864)\n";
  EXPECT_EQ(log.get()[0], line);
  EXPECT_EQ(log.get()[1], line);
}

}  // namespace
