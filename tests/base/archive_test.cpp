#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/File.h"
#include "base/FileTools.h"
#include "base/file/DataPath.h"
#include "base/data/Binary.h"
#include "base/file/FileArchive.h"
#include "base/data/StaticVariant.h"
#include "base/text/Textsystem.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "resource_support.h"

namespace {

using testsupport::LogCapture;
using testsupport::LE;
using testsupport::WorkTree;

base::StaticVariant Element(const std::string& xml) {
  base::StaticVariant out;
  EXPECT_TRUE(base::xml::read_text(out, xml.c_str()));
  return out;
}

std::string Member(const base::cl_FileArchive& a, const char* name) {
  base::Binary b;
  if (!a.ReadFile(name, b)) return "<none>";
  if (b.size() == 0) return "";
  return std::string(reinterpret_cast<const char*>(b.get_buffer()), static_cast<size_t>(b.size()));
}

void SetLanguage(const char* language) {
  base::Variant config;
  config.set_element("Localization");
  config.attribute("Language")->set_string(language);
  base::sys::InitTextsystem(config);
}

// A member is found by every name that finds its loose file, whatever the case of any of its
// letters (not only A to Z): built from the files, and read back from the archive or from them.
TEST(ArchiveBuild, AMemberIsFoundByEveryNameThatFindsItsFile) {
  WorkTree tree;
  tree.write("Sfx/Tür.ogg", "door");
  tree.write("Sfx/ÉCLAIR.ogg", "flash");
  LogCapture log;
  const base::StaticVariant definition = Element(R"(<Archive label="Sfx" file="sfx.pak"><Dir path="Sfx"/></Archive>)");
  base::cl_FileArchive built, loose;
  ASSERT_TRUE(built.Build(definition));
  ASSERT_TRUE(loose.Gather(definition));
  loose.ReadLooseFiles();
  base::cl_FileArchive archive;
  ASSERT_TRUE(archive.Init(Element(R"(<Archive label="Sfx" file="sfx.pak"/>)")));
  const std::pair<const char*, const char*> names[] = {
      {"Sfx/Tür.ogg", "door"}, {"SFX/TÜR.OGG", "door"}, {"sfx/éclair.ogg", "flash"}, {"Sfx/Éclair.OGG", "flash"}};
  for (const auto& [name, bytes] : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(base::FileExists(base::ToolPath(name)));  // the game's file lookup finds the loose file by this name
    EXPECT_TRUE(archive.HasMember(name));
    EXPECT_EQ(Member(archive, name), bytes);
    EXPECT_EQ(Member(loose, name), bytes);
  }
}

TEST(ArchiveBuild, PacksFilesAndFoldersKeepingCapitalsAndReadsByAnyCase) {
  WorkTree tree;
  tree.write("Sfx/Boom.OGG", "boom");
  tree.write("Sfx/quiet.ogg", "");
  tree.write("Sfx/Deep/Hall.ogg", "hall");
  tree.write("Music/Theme.ogg", "theme");
  tree.write("Music/notes.txt", "not packed");
  tree.write("Data/Level1.TXT", "level");
  LogCapture log;
  base::cl_FileArchive built;
  ASSERT_TRUE(built.Build(Element(R"(<Archive label="Sfx" file="sfx.pak">
      <Dir path="Sfx" recursive="1"/>
      <Dir path="music/" extension="*.OGG"/>
      <File path="Data/Level1.TXT"/>
      <File path="Data/missing.txt"/>
      <Other path="Data/Level1.TXT"/>
    </Archive>)")));
  EXPECT_EQ(built.GetMemberCount(), 5);
  EXPECT_EQ(log.get().front(), "\nWrite Archive: sfx.pak");
  int added = 0;
  for (const auto& l : log.get()) added += l.rfind("\n Add File To Archive: ", 0) == 0;
  EXPECT_EQ(added, 5);

  base::cl_FileArchive archive;
  ASSERT_TRUE(archive.Init(Element(R"(<Archive label="Sfx" file="SFX.PAK"/>)")));
  EXPECT_EQ(archive.GetMemberCount(), 5);
  EXPECT_EQ(Member(archive, "sfx/boom.ogg"), "boom");
  EXPECT_EQ(Member(archive, "SFX\\BOOM.OGG"), "boom");
  EXPECT_EQ(Member(archive, "Sfx/Deep/Hall.ogg"), "hall");
  EXPECT_EQ(Member(archive, "sfx/quiet.ogg"), "");
  EXPECT_EQ(Member(archive, "data/level1.txt"), "level");
  EXPECT_EQ(Member(archive, "MUSIC/theme.ogg"), "theme");
  EXPECT_EQ(Member(archive, "music/notes.txt"), "<none>");
  EXPECT_EQ(Member(archive, "data/missing.txt"), "<none>");

  // The layout: count, then directory entries in name order, then size-prefixed data.
  const std::string bytes = tree.read("sfx.pak");
  ASSERT_GE(bytes.size(), 16u);
  EXPECT_EQ(bytes.substr(0, 4), LE(5));
  EXPECT_EQ(bytes.substr(4, 4), LE(15));
  EXPECT_EQ(bytes.substr(8, 15), "data/level1.txt");
}

// A symbolic link to a folder above (or to the folder itself) would make a recursive pack run for
// ever: linked folders are not entered, so each file is packed once.
TEST(ArchiveBuild, RecursivePackingDoesNotEnterLinkedFolders) {
  WorkTree tree;
  tree.write("Sfx/Boom.ogg", "boom");
  tree.write("Sfx/Deep/Hall.ogg", "hall");
  std::filesystem::create_directory_symlink("..", tree.path("Sfx/Deep/up"));
  std::filesystem::create_directory_symlink(tree.path("Sfx"), tree.path("Sfx/again"));
  base::cl_FileArchive built;
  LogCapture log;
  ASSERT_TRUE(built.Build(Element(R"(<Archive label="Sfx" file="sfx.pak"><Dir path="Sfx" recursive="1"/></Archive>)")));
  EXPECT_EQ(built.GetMemberCount(), 2);
  base::cl_FileArchive archive;
  ASSERT_TRUE(archive.Init(Element(R"(<Archive label="Sfx" file="sfx.pak"/>)")));
  EXPECT_EQ(Member(archive, "sfx/deep/hall.ogg"), "hall");
}

TEST(ArchiveBuild, LocalisedArchivesLiveInTheLanguageFolder) {
  WorkTree tree;
  SetLanguage("english");
  tree.write("loca/english/speech.txt", "hello");
  base::cl_FileArchive built;
  ASSERT_TRUE(built.Build(Element(R"(<Archive label="Speech" file="loca/speech.pak" localize="1">
      <File path="loca/speech.txt"/></Archive>)")));
  EXPECT_TRUE(base::FileExists(base::ToolPath("loca/english/speech.pak")));
  base::cl_FileArchive archive;
  ASSERT_TRUE(archive.Init(Element(R"(<Archive label="Speech" file="loca/speech.pak" localize="1"/>)")));
  EXPECT_EQ(Member(archive, "loca/english/speech.txt"), "hello");
  EXPECT_EQ(std::string(base::cl_FileArchive::LocalizePath("data/x.pak", "english").c_str()), "data/x.pak");
  base::sys::CleanupTextsystem();
}

TEST(ArchiveRead, CorruptDirectoriesFailWithOneLine) {
  const std::string data = "abcd";
  // A valid one-member archive: count, {len, name, offset, size}, {size, bytes}.
  const std::string good = LE(1) + LE(1) + "a" + LE(4 + 13 + 4) + LE(4) + LE(4) + data;
  struct Case {
    const char* what;
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"empty file", "", "no member count"},
      {"negative count", LE(-1), "member count out of range"},
      {"huge count", LE(0x10000000) + std::string(20, '\0'), "member count out of range"},
      {"huge name", LE(1) + LE(0x7FFFFFF0) + std::string(12, 'x'), "name length out of range"},
      {"past end", LE(1) + LE(1) + "a" + LE(21) + LE(400) + LE(400) + data, "member extends past end of file"},
      {"size word", LE(1) + LE(1) + "a" + LE(21) + LE(4) + LE(3) + data, "size word does not match"},
      {"overlap", LE(1) + LE(1) + "a" + LE(8) + LE(4) + LE(4) + data, "member overlaps the directory"},
  };
  WorkTree tree;
  tree.write("good.pak", good);
  base::cl_FileArchive ok;
  ASSERT_TRUE(ok.Init(Element(R"(<Archive label="ok" file="good.pak"/>)")));
  EXPECT_EQ(Member(ok, "A"), "abcd");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree.write("bad.pak", c.bytes);
    LogCapture log;
    base::cl_FileArchive archive;
    EXPECT_FALSE(archive.Init(Element(R"(<Archive label="bad" file="bad.pak"/>)")));
    EXPECT_EQ(archive.GetMemberCount(), 0);
    ASSERT_EQ(log.get().size(), 1u);
    EXPECT_NE(log.get()[0].find("ERROR: archive 'bad.pak': corrupt directory ("), std::string::npos);
    EXPECT_NE(log.get()[0].find(c.problem), std::string::npos) << log.get()[0];
  }
  tree.write("zero.pak", LE(0));
  base::cl_FileArchive empty;
  ASSERT_TRUE(empty.Init(Element(R"(<Archive label="zero" file="zero.pak"/>)")));
  EXPECT_EQ(Member(empty, "a"), "<none>");
  EXPECT_FALSE(empty.Init(Element(R"(<Archive file="zero.pak"/>)")));
}

TEST(ArchiveRead, GetFileFromArchivePrefersLooseFilesWhenAsked) {
  WorkTree tree;
  tree.write("m/level.txt", "packed");
  base::tResourceType<base::cl_FileArchive> type;
  base::cl_FileArchive builder;
  ASSERT_TRUE(builder.Build(Element(R"(<Archive label="MinigameData" file="mg.pak"><File path="m/level.txt"/></Archive>)")));
  ASSERT_TRUE(type.Load(Element(R"(<Archive label="MinigameData" file="mg.pak"/>)")));
  ASSERT_NE(base::GetFileArchive("MinigameData"), nullptr);
  tree.write("m/level.txt", "loose");

  base::Binary out;
  ASSERT_TRUE(base::sys::GetFileFromArchive("MinigameData", base::ToolPath("M/Level.txt"), out, false));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.get_buffer()), 6), "packed");
  ASSERT_TRUE(base::sys::GetFileFromArchive("MinigameData", base::ToolPath("m/level.txt"), out, true));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.get_buffer()), 5), "loose");
  EXPECT_FALSE(base::sys::GetFileFromArchive("MinigameData", base::ToolPath("m/none.txt"), out, false));

  LogCapture log;
  EXPECT_FALSE(base::sys::GetFileFromArchive("Nope", base::ToolPath("m/level.txt"), out, false));
  EXPECT_TRUE(log.contains("\n Error at ArchiveLoad, unknown archivename: Nope"));
  EXPECT_EQ(base::GetFileArchive(nullptr), nullptr);
}

// ---- whose file it is

// Whether the first length bytes of a file, as the builder reads them, pass for an archive's head.
bool OwnHead(const std::string& bytes, size_t length) {
  const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
  return base::cl_FileArchive::IsOwnHead(head, static_cast<int>(std::min<size_t>(length, base::kOwnHeadBytes)),
                                         static_cast<int64_t>(length));
}

// The first limit bytes of a file.
std::string ReadHead(const std::filesystem::path& file, size_t limit = SIZE_MAX) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(std::min<size_t>(limit, std::filesystem::file_size(file)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// No file of another kind passes for an archive, so none is built over: every file of the demo
// data (the resource table, XML, scripts, pictures, sounds), the seeds of every other reader
// (savegames, compiled scenes and characters, mini-game data, PNG, JPEG, BMP, Ogg, WAV), a ZIP,
// UTF-16 text, and the public picture and XML suites where they are at hand. A file of fewer than
// 8 bytes may hold no more than an archive cut inside its count or its first name length, and is
// not asked about.
TEST(ArchiveOwnHead, NoFileOfAnotherKindPassesForAnArchive) {
  namespace fs = std::filesystem;
  const fs::path tests = fs::path(QUILLANE_TEST_DIR) / "..";
  std::vector<fs::path> folders = {QUILLANE_DATA_DIR, tests / ".." / "fuzz" / "corpus", tests / "base" / "data"};
  if (const char* corpora = std::getenv("QUILLANE_CORPORA")) folders.emplace_back(corpora);
  std::vector<std::pair<std::string, std::string>> files;  // name, head
  std::vector<int64_t> sizes;
  for (const fs::path& folder : folders) {
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().filename().string();
      // The archives themselves: built in the data folder, the archive reader's seeds, an earlier build's.
      if (it->is_directory() && (name == "archive_dir" || name == "old_build")) it.disable_recursion_pending();
      if (!it->is_regular_file() || it->path().extension() == ".pak") continue;
      files.emplace_back(it->path().string(), ReadHead(it->path(), base::kOwnHeadBytes));
      sizes.push_back(static_cast<int64_t>(it->file_size()));
    }
  }
  const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Resources>\n\t<Texture/>\n</Resources>\n";
  std::string little = "\xFF\xFE", big = "\xFE\xFF", bare;
  for (const char16_t c : text) {
    little += {char(c & 0xFF), char(c >> 8)};
    big += {char(c >> 8), char(c & 0xFF)};
    bare += {char(c & 0xFF), char(c >> 8)};
  }
  for (const std::string& utf16 : {little, big, bare}) {
    files.emplace_back("UTF-16 text", utf16);
    sizes.push_back(static_cast<int64_t>(utf16.size()));
  }
  ASSERT_GT(files.size(), 1000u);
  int asked = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (sizes[i] < 8) continue;
    ++asked;
    const auto* head = reinterpret_cast<const unsigned char*>(files[i].second.data());
    EXPECT_FALSE(base::cl_FileArchive::IsOwnHead(head, static_cast<int>(files[i].second.size()), sizes[i]))
        << files[i].first;
  }
  EXPECT_GT(asked, 1000);
}

// Every archive the project builds counts as its own, whole or cut at any length, so a damaged one
// is built anew: the demo data's (sound effects, mini-game data, the language's speech), one of
// hundreds of members with long names (a directory longer than the head that is read), one with an
// empty member, an empty one, and one an earlier build wrote.
TEST(ArchiveOwnHead, EveryArchiveTheProjectBuildsIsItsOwnCutAtAnyLength) {
  namespace fs = std::filesystem;
  WorkTree tree;
  std::vector<std::pair<std::string, std::string>> archives;
  const auto pack = [&](const base::StaticVariantIterator& definition) {
    base::cl_FileArchive archive;
    ASSERT_TRUE(archive.Gather(definition));
    base::File out;
    ASSERT_TRUE(out.open(base::ToolPath(tree.path("out.pak")), base::File::STATUS_WRITE));
    ASSERT_TRUE(archive.WriteArchive(&out));
    ASSERT_TRUE(out.close());
    archives.emplace_back(archive.GetLabel().c_str(), tree.read("out.pak"));
  };
  {
    LogCapture log;
    base::StaticVariant list;
    ASSERT_TRUE(base::xml::read_file(list, base::ToolPath((fs::path(QUILLANE_DATA_DIR) / "resources.xml").string())));
    // Packed from the data folder as the game packs them, written here.
    fs::current_path(QUILLANE_DATA_DIR);
    SetLanguage("English");
    for (int i = 0; i < list.get_element_cnt(); ++i) {
      if (std::strcmp(reinterpret_cast<const char*>(list.get_element(i).get_label()), "Archive") == 0)
        pack(list.get_element(i));
    }
    fs::current_path(tree.path());
    base::sys::CleanupTextsystem();
    ASSERT_EQ(archives.size(), 3u);
    for (int i = 0; i < 300; ++i) tree.write("many/" + std::to_string(i) + std::string(200, 'x') + ".ogg", "m");
    tree.write("empty/none.ogg", "");
    pack(Element(R"(<Archive label="Many" file="many.pak"><Dir path="many"/></Archive>)"));
    pack(Element(R"(<Archive label="EmptyMember" file="e.pak"><Dir path="empty"/></Archive>)"));
    pack(Element(R"(<Archive label="Empty" file="none.pak"/>)"));
  }
  archives.emplace_back("earlier build", ReadHead(fs::path(QUILLANE_TEST_DIR) / "data" / "old_build" / "small.pak"));
  for (const auto& [label, bytes] : archives) {
    SCOPED_TRACE(label);
    ASSERT_GE(bytes.size(), 4u);
    // Past the head's length a longer cut shows the same head: only the size changes.
    const size_t head = std::min<size_t>(bytes.size(), base::kOwnHeadBytes + 8);
    for (size_t length = 0; length <= head; ++length) EXPECT_TRUE(OwnHead(bytes, length)) << length;
    EXPECT_TRUE(OwnHead(bytes, bytes.size()));
  }
  EXPECT_GT(archives[3].second.size(), 300u * 200u);
}

}  // namespace

namespace {

// The writer's bytes equal an archive laid out by hand from the format description (kept as a
// fuzz seed), so a change of the format is noticed.
TEST(ArchiveBuild, BytesMatchTheKeptReferenceFile) {
  WorkTree tree;
  tree.write("SFX/Hall.ogg", "hall");
  tree.write("sfx/boom.ogg", "boom");
  base::cl_FileArchive built;
  ASSERT_TRUE(built.Build(Element(R"(<Archive label="a" file="out.pak">
      <File path="SFX/Hall.ogg"/><File path="sfx/boom.ogg"/></Archive>)")));
  std::ifstream in(std::string(QUILLANE_TEST_DIR) + "/../../fuzz/corpus/archive_dir/two_members", std::ios::binary);
  const std::string reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(reference.empty());
  EXPECT_EQ(tree.read("out.pak"), reference);
}

}  // namespace
