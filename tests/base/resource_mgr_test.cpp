#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/data/Binary.h"
#include "base/app/Clock.h"
#include "base/file/DataPath.h"
#include "base/file/FileArchive.h"
#include "base/resource/ResourceMgr.h"
#include "base/TaskScheduler.h"
#include "base/text/Textsystem.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "platform/os/StopSignals.h"
#include "resource_support.h"
#include "support/FolderSnapshot.h"

namespace {

using testsupport::cl_Blob;
using testsupport::LogCapture;
using testsupport::WorkTree;
using BlobType = base::tResourceType<cl_Blob>;

std::string Blob(const char* label) {
  cl_Blob* b = BlobType::Get(label);
  return b ? b->m_bytes.c_str() : "<none>";
}

int Count(const LogCapture& log, const std::string& part) {
  int n = 0;
  for (const auto& l : log.get()) n += l.find(part) != std::string::npos;
  return n;
}

// The language, for localised archives, while alive.
struct st_Language {
  explicit st_Language(const char* language) {
    base::Variant config;
    config.set_element("Localization");
    config.attribute("Language")->set_string(language);
    base::sys::InitTextsystem(config);
  }
  ~st_Language() { base::sys::CleanupTextsystem(); }
};

// A manager with the "Blob" kind registered, as the platform registers its kinds.
struct Manager {
  Manager() { base::sys::AddResourceType("Blob", new BlobType); }
  ~Manager() = default;
  base::cl_ResourceMgr mgr;
};

const char* kGroupList = R"(<Resources>
  <ResourceGroup file="cache/gui.bin">
    <Blob label="g1" file="gui/one.txt"/>
    <Unknown label="u" file="gui/one.txt"/>
    <Blob label="g2" file="gui/two.txt"/>
  </ResourceGroup>
</Resources>)";

// The group list with both sources and an empty cache folder, as the working folder.
struct GroupTree : WorkTree {
  GroupTree() {
    write("gui/one.txt", "one");
    write("gui/two.txt", "two");
    write("resources.xml", kGroupList);
    std::filesystem::create_directories(path("cache"));
  }
};

TEST(ResourceGroup, CacheIsBuiltReusedAndRebuiltWhenItNoLongerFits) {
  GroupTree tree;

  cl_Blob::s_inits = cl_Blob::s_reads = 0;
  {
    Manager m;
    ASSERT_TRUE(base::sys::AddResources(base::ToolPath("resources.xml")));
    EXPECT_EQ(Blob("g1"), "one");
    EXPECT_EQ(Blob("g2"), "two");
    EXPECT_EQ(cl_Blob::s_inits, 2);  // the unknown tag is skipped on both sides
  }
  ASSERT_TRUE(base::FileExists(base::ToolPath("cache/gui.bin")));
  EXPECT_EQ(Blob("g1"), "<none>");  // the manager's types went with it

  // Second run: the cache is read, nothing is built again, even if the sources are gone.
  tree.write("gui/one.txt", "changed");
  cl_Blob::s_inits = 0;
  {
    Manager m;
    m.mgr.AddResources(base::ToolPath("resources.xml"));
    EXPECT_EQ(cl_Blob::s_inits, 0);
    EXPECT_EQ(Blob("g1"), "one");
  }

  // A truncated cache is noticed and rebuilt from the description.
  const std::string cache = tree.read("cache/gui.bin");
  tree.write("cache/gui.bin", cache.substr(0, cache.size() - 3));
  {
    Manager m;
    LogCapture log;
    m.mgr.AddResources(base::ToolPath("resources.xml"));
    EXPECT_EQ(Blob("g1"), "changed");
    EXPECT_EQ(Count(log, "does not match its description"), 1);
    EXPECT_EQ(Count(log, "Unabel"), 0);
  }

  // A description that changed after the cache was built is noticed too.
  std::string list = kGroupList;
  list.replace(list.find("<Blob label=\"g2\""), 0, "<Blob label=\"g3\" file=\"gui/two.txt\"/>");
  tree.write("resources.xml", list);
  cl_Blob::s_inits = 0;
  {
    Manager m;
    m.mgr.AddResources(base::ToolPath("resources.xml"));
    EXPECT_EQ(cl_Blob::s_inits, 3);
    EXPECT_EQ(Blob("g3"), "two");
    EXPECT_EQ(Blob("g2"), "two");
  }
  // No temporary file is left behind in the cache folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tree.path("cache"))) ++entries;
  EXPECT_EQ(entries, 1);
}

// An archive in a group is cached as a record of its own, its offsets counted from the record's
// start: the cache is built once, then read on every later start, members and all.
TEST(ResourceGroup, ArchivesInAGroupAreCachedAndReadBack) {
  WorkTree tree;
  tree.write("gui/one.txt", "one");
  tree.write("sfx/boom.ogg", "boom");
  tree.write("sfx/deep/hall.ogg", "hall");
  std::filesystem::create_directories(tree.path("cache"));
  tree.write("resources.xml", R"(<Resources>
  <ResourceGroup file="cache/group.bin">
    <Blob label="g1" file="gui/one.txt"/>
    <Archive label="Sfx" file="sfx.pak"><Dir path="sfx" recursive="1"/></Archive>
    <Blob label="g2" file="gui/one.txt"/>
  </ResourceGroup>
</Resources>)");
  // The first start builds the archive from its definition, then the cache.
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    Manager m;
    LogCapture log;
    ASSERT_TRUE(m.mgr.AddResources(base::ToolPath("resources.xml")));
    EXPECT_EQ(Count(log, "does not match"), 0);
    EXPECT_EQ(Count(log, "do not line up"), 0);
    EXPECT_EQ(Count(log, "ERROR"), 0);
    EXPECT_EQ(Blob("g1"), "one");
    EXPECT_EQ(Blob("g2"), "one");
    base::Binary out;
    ASSERT_TRUE(base::sys::GetFileFromArchive("Sfx", base::ToolPath("SFX/Deep/Hall.ogg"), out, false));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.get_buffer()), size_t(out.size())), "hall");
    ASSERT_TRUE(base::sys::GetFileFromArchive("Sfx", base::ToolPath("sfx/boom.ogg"), out, false));
    EXPECT_EQ(out.size(), 4);
    // From the second start on the archive comes from the cache, even without its own file.
    if (start == 1) std::filesystem::remove(tree.path("sfx.pak"));
  }
}

// A game asked to stop (a signal during its first start) packs no more: an archive's build and a
// resource group's cache end between their members and leave nothing half-written, no temporary
// file either; the next start builds them whole.
TEST(ResourceGroup, AStopRequestEndsPackingAndLeavesNothingHalfWritten) {
  WorkTree tree;
  tree.write("gui/one.txt", "one");
  tree.write("sfx/boom.ogg", "boom");
  tree.write("sfx/hall.ogg", "hall");
  tree.write("resources.xml", R"(<Resources>
  <Archive label="Loose" file="loose.pak"><Dir path="sfx"/></Archive>
  <ResourceGroup file="group.bin">
    <Blob label="g1" file="gui/one.txt"/>
    <Archive label="Sfx" file="sfx.pak"><Dir path="sfx"/></Archive>
  </ResourceGroup>
</Resources>)");
  base::StaticVariant list;
  ASSERT_TRUE(base::xml::read_file(list, base::ToolPath("resources.xml")));
  auto files = [&] {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tree.path(""))) ++n;
    return n;
  };
  const int sources = files();
  {
    Manager m;
    LogCapture log;
    struct st_Stop {
      st_Stop() { platform::os::RequestStop(SIGTERM); }
      ~st_Stop() { platform::os::ClearStopRequest(); }
    } stop;
    EXPECT_FALSE(m.mgr.BuildArchive(list.get_element(0)));
    EXPECT_FALSE(m.mgr.WriteResourceGroup(list.get_element(1)));
    // The archive in the group is told to stop too, and its cache record with it.
    EXPECT_FALSE(m.mgr.BuildArchive(list.get_element(1).get_element(1)));
    EXPECT_EQ(Count(log, "not written: the game ends"), 2) << log.text();
  }
  EXPECT_EQ(files(), sources);
  {
    Manager m;
    ASSERT_TRUE(m.mgr.AddResources(base::ToolPath("resources.xml")));
    EXPECT_EQ(Blob("g1"), "one");
    base::Binary out;
    EXPECT_TRUE(base::sys::GetFileFromArchive("Loose", base::ToolPath("sfx/hall.ogg"), out, false));
    EXPECT_TRUE(base::sys::GetFileFromArchive("Sfx", base::ToolPath("sfx/boom.ogg"), out, false));
  }
  EXPECT_TRUE(base::FileExists(base::ToolPath("loose.pak")));
  EXPECT_TRUE(base::FileExists(base::ToolPath("group.bin")));
}

TEST(ResourceGroup, DamagedRecordFilesNoneOfTheGroup) {
  GroupTree tree;
  {
    Manager m;
    m.mgr.AddResources(base::ToolPath("resources.xml"));
  }
  // The second record's length runs past the end; the header still fits. Without the sources
  // the cache cannot be rebuilt, so whatever is filed came from the damaged cache.
  std::string cache = tree.read("cache/gui.bin");
  ASSERT_EQ(cache.size(), 16u + 7u + 7u);
  cache[23] = 100;
  tree.write("cache/gui.bin", cache);
  std::filesystem::remove(tree.path("gui/one.txt"));
  std::filesystem::remove(tree.path("gui/two.txt"));
  Manager m;
  LogCapture log;
  m.mgr.AddResources(base::ToolPath("resources.xml"));
  EXPECT_EQ(Count(log, "records do not line up"), 1);
  EXPECT_EQ(Blob("g1"), "<none>");
  EXPECT_EQ(Blob("g2"), "<none>");
}

TEST(ResourceGroup, EmptyGroupsAndFailingResourcesWriteNoCache) {
  WorkTree tree;
  tree.write("list.xml", R"(<R>
    <ResourceGroup file="empty.bin"/>
    <ResourceGroup file="broken.bin"><Blob label="b" file="missing.txt"/></ResourceGroup>
  </R>)");
  Manager m;
  LogCapture log;
  m.mgr.AddResources(base::ToolPath("list.xml"));
  EXPECT_TRUE(log.contains("Unabel to load ResourceGroup empty.bin. skipping...\n"));
  EXPECT_TRUE(log.contains("ERROR: resource group broken.bin: resource b (Type Blob) failed to load"));
  EXPECT_FALSE(base::FileExists(base::ToolPath("empty.bin")));
  EXPECT_FALSE(base::FileExists(base::ToolPath("broken.bin")));
}

TEST(ResourceList, SingleResourcesArchivesAndMessages) {
  WorkTree tree;
  tree.write("a.txt", "A");
  tree.write("Sfx/Boom.ogg", "boom");
  tree.write("loca/german/Hallo.ogg", "hallo");
  tree.write("list.xml", R"(<?xml version="1.0"?>
  <!-- The start-up list: a comment before the root, as the bundled one has. -->
  <Resources>
    <Blob label="single" file="a.txt"/>
    <Blob file="a.txt"/>
    <Blob label="single" file="a.txt"/>
    <Mystery label="m"/>
    <Archive label="Sfx" file="sfx.pak"><Dir path="Sfx"/></Archive>
    <Archive label="Speech" file="loca/speech.pak" localize="1"><Dir path="loca/"/></Archive>
  </Resources>)");
  base::Variant config;
  config.set_element("Localization");
  config.attribute("Language")->set_string("german");
  base::sys::InitTextsystem(config);

  Manager m;
  LogCapture log;
  EXPECT_FALSE(m.mgr.AddResources(base::ToolPath("missing.xml")));
  EXPECT_TRUE(log.contains("Resource file missing.xml not found.\n"));
  ASSERT_TRUE(m.mgr.AddResources(base::ToolPath("list.xml")));
  EXPECT_EQ(Blob("single"), "A");
  EXPECT_TRUE(log.contains("Loading resource single (Type Blob, File=a.txt)\n"));
  EXPECT_TRUE(log.contains("has no \"label\""));
  EXPECT_TRUE(log.contains("is defined twice"));
  EXPECT_TRUE(log.contains("Unknown resourcetype found. skipping...\n"));
  EXPECT_TRUE(log.contains("Loading resource Speech (Type Archive, File=loca/german/speech.pak)\n"));

  // Both archives were built because their files were missing, then loaded.
  ASSERT_TRUE(base::FileExists(base::ToolPath("loca/german/speech.pak")));
  base::Binary out;
  ASSERT_TRUE(base::sys::GetFileFromArchive("Sfx", base::ToolPath("sfx/boom.ogg"), out, false));
  ASSERT_TRUE(base::sys::GetFileFromArchive("Speech", base::ToolPath("LOCA/german/hallo.ogg"), out, false));
  EXPECT_EQ(out.size(), 5);

  // "Mesh" registered a second time keeps the first type object.
  base::i_ResourceType* first = m.mgr.GetResourceType("Blob");
  base::sys::AddResourceType("Blob", new BlobType);
  EXPECT_EQ(m.mgr.GetResourceType("Blob"), first);
  base::sys::CleanupTextsystem();
}

// An archive cut short (a disk that filled, a copy broken off) is built anew from its files once,
// and its members read; a whole one is left as it is.
TEST(ResourceList, ADamagedArchiveIsBuiltAnewFromItsFiles) {
  WorkTree tree;
  tree.write("Sfx/Boom.ogg", "boom");
  tree.write("sfx.pak", testsupport::LE(3));  // a member count with no directory behind it
  tree.write("list.xml", R"(<Resources><Archive label="Sfx" file="sfx.pak"><Dir path="Sfx"/></Archive></Resources>)");
  Manager m;
  LogCapture log;
  ASSERT_TRUE(m.mgr.AddResources(base::ToolPath("list.xml")));
  EXPECT_TRUE(log.contains("ERROR: archive 'sfx.pak': corrupt directory")) << log.text("\n");
  EXPECT_TRUE(log.contains("Warning: archive sfx.pak is built anew from its files\n")) << log.text("\n");
  base::Binary out;
  ASSERT_TRUE(base::sys::GetFileFromArchive("Sfx", base::ToolPath("sfx/boom.ogg"), out, false));
  EXPECT_EQ(out.size(), 4);
}

// A damaged archive that cannot be built anew, in a folder that has filled up (a file-size limit
// stands in for the full disk) or that is read-only, names the system's cause and no member, and
// keeps the old file; the files it is packed from stand in for it, and nothing calls it unknown.
TEST(ResourceList, AnArchiveThatCannotBeBuiltNamesTheCauseAndItsFilesStandIn) {
  WorkTree tree;
  testsupport::TempDir out;
  tree.write("Sfx/Boom.ogg", std::string(10000, 'b'));
  tree.write("sfx.pak", testsupport::LE(3));
  tree.write("list.xml", R"(<Resources><Archive label="Sfx" file="sfx.pak"><Dir path="Sfx"/></Archive></Resources>)");
  auto load = [](std::string& lines) {
    Manager m;
    LogCapture log;
    const bool listed = m.mgr.AddResources(base::ToolPath("list.xml"));
    base::Binary member;
    const bool read =
        base::sys::GetFileFromArchive("Sfx", base::ToolPath("sfx/boom.ogg"), member, false) && member.size() == 10000;
    const bool none = base::sys::GetFileFromArchive("Sfx", base::ToolPath("sfx/none.ogg"), member, false);
    lines = log.text("\n");
    return listed && read && !none;
  };
  const std::string standIn =
      "Warning: archive sfx.pak is not built; its members are read from their own files (1 found)";

  std::string lines;
  bool loaded = false;
  {
    testsupport::cl_FileSizeLimit full(4096);
    loaded = load(lines);
  }
  EXPECT_TRUE(loaded) << lines;
  EXPECT_NE(lines.find("ERROR: archive 'sfx.pak': not written (" + std::string(std::strerror(EFBIG)) + ")"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find(standIn), std::string::npos) << lines;
  for (const char* wrong : {"could not be read", "unknown archivename"})
    EXPECT_EQ(lines.find(wrong), std::string::npos) << lines;
  EXPECT_EQ(tree.read("sfx.pak"), testsupport::LE(3));

  const int status = testsupport::RunWithReadOnlyFolder(tree.path(), out.path("lines.txt"), load);
  lines = out.read("lines.txt");
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == testsupport::kNoReadOnlyMount)
    GTEST_SKIP() << "no private read-only mount here: " << lines;
  EXPECT_EQ(WEXITSTATUS(status), 0) << lines;
  EXPECT_NE(lines.find("ERROR: archive 'Sfx': cannot create sfx.pak (" + std::string(std::strerror(EROFS)) + ")"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find(standIn), std::string::npos) << lines;
  EXPECT_EQ(lines.find("unknown archivename"), std::string::npos) << lines;
}

// A clock whose every reading moves on by a fixed step: each load looks that long.
class SteppingClock : public base::i_Clock {
 public:
  explicit SteppingClock(unsigned long step) : m_step(step) {}
  unsigned long Ticks() override { return m_now += m_step; }
  void Sleep(unsigned ms) override { m_now += ms; }

 private:
  unsigned long m_step;
  unsigned long m_now = 0;
};

class TestLoadingScreen : public base::cl_TaskScheduler {
 public:
  void Render() override {}
};

TEST(ResourceList, LoadsAsTasksThroughTheScheduler) {
  WorkTree tree;
  tree.write("a.txt", "A");
  tree.write("b.txt", "B");
  tree.write("game_resources.xml", R"(<R><Blob label="ta" file="a.txt"/><Blob label="tb" file="b.txt"/>
    <ResourceGroup file="g.bin"><Blob label="tg" file="a.txt"/></ResourceGroup></R>)");
  Manager m;
  TestLoadingScreen screen;
  ASSERT_TRUE(m.mgr.LoadResourcesAsTasks(&screen, base::ToolPath("game_resources.xml")));
  EXPECT_EQ(screen.GetQueueSize(), 3);
  EXPECT_EQ(Blob("ta"), "<none>");  // nothing runs before the scheduler does

  SteppingClock clock(25);
  base::sys::SetClock(&clock);
  LogCapture log;
  while (screen.GetQueueSize() > 0) screen.Update(0.0f, 0.02f);
  base::sys::SetClock(nullptr);
  EXPECT_FLOAT_EQ(screen.GetDone(), 3.0f);
  EXPECT_EQ(Blob("ta"), "A");
  EXPECT_EQ(Blob("tb"), "B");
  EXPECT_EQ(Blob("tg"), "A");
  EXPECT_TRUE(log.contains("WARNING: t=25ms\n"));
  EXPECT_FALSE(m.mgr.LoadResourcesAsTasks(&screen, base::ToolPath("none.xml")));
}

// A resource whose tag lost its '<' was read as the list's text and dropped: the game started
// without it and without a word. Now the list is refused by its line, on both roads, and with
// blanks around '=' an entry is read whole.
TEST(ResourceList, AnEntryWhoseLessThanIsLostFailsTheListWithItsLine) {
  WorkTree tree;
  tree.write("a.txt", "A");
  tree.write("logo.txt", "logo");
  tree.write(
      "lost.xml",
      "<Resources>\n\t<Blob label=\"a\" file=\"a.txt\"/>\n\tBlob label=\"logo\" file=\"logo.txt\"/>\n</Resources>\n");
  tree.write("blanks.xml", "<Resources>\n\t<Blob label = \"logo\"\tfile\t=\t'logo.txt'/>\n</Resources>\n");
  Manager m;
  LogCapture log;
  EXPECT_FALSE(m.mgr.AddResources(base::ToolPath("lost.xml")));
  EXPECT_TRUE(log.contains(
      "ERROR: xml-file 'lost.xml': '>' in an element's text (a tag whose '<' was lost?) at line 3, column 36\n"))
      << log.text("\n");
  EXPECT_EQ(Blob("a"), "<none>");  // nothing of the list is read
  TestLoadingScreen screen;
  EXPECT_FALSE(m.mgr.LoadResourcesAsTasks(&screen, base::ToolPath("lost.xml")));
  EXPECT_EQ(screen.GetQueueSize(), 0);
  ASSERT_TRUE(m.mgr.AddResources(base::ToolPath("blanks.xml")));
  EXPECT_EQ(Blob("logo"), "logo");
}

// An archive and a resource group's cache an earlier build wrote (data/old_build: the game built
// from 9dc8eb76, before names were checked; b3ccab6c's writers give the same bytes) are read as
// they are; cut short at any length, or damaged (a size word, the group's hash), each is taken as
// the program's own and built anew, to the same bytes.
TEST(ResourceList, AnEarlierBuildsArchiveAndCacheAreReadAndBuiltAnewWhenDamaged) {
  namespace fs = std::filesystem;
  WorkTree tree;
  tree.write("old/one.txt", "one\n");
  tree.write("old/sub/Two.TXT", "two");
  tree.write("old/sub/deep/three.bin", std::string("\0\1\2three\xff", 9));
  // The entries the earlier build was given, to the letter: the cache holds the hash of its group.
  tree.write("resources.xml", R"(<Resources>
	<Archive label="OldSmall" file="old/small.pak"><File path="old/one.txt"/><Dir path="old/sub" recursive="1"/></Archive>
	<ResourceGroup file="old/group.cache"><Archive label="OldInGroup" file="old/in_group.pak"><Dir path="old/sub"/></Archive><Archive label="OldEmpty" file="old/empty.pak"/></ResourceGroup>
</Resources>)");
  const fs::path kept = fs::path(QUILLANE_TEST_DIR) / "data" / "old_build";
  const auto original = [&](const char* name) {
    std::ifstream in(kept / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const auto load = [&](const std::string& what) {
    SCOPED_TRACE(what);
    Manager m;
    LogCapture log;
    ASSERT_TRUE(m.mgr.AddResources(base::ToolPath("resources.xml")));
    EXPECT_EQ(Count(log, "ERROR: resources.xml"), 0) << log.text("\n");
    for (const auto& [archive, member, bytes] :
         {std::tuple{"OldSmall", "old/one.txt", "one\n"}, std::tuple{"OldSmall", "OLD/SUB/TWO.TXT", "two"},
          std::tuple{"OldInGroup", "old/sub/two.txt", "two"}}) {
      base::Binary out;
      ASSERT_TRUE(base::sys::GetFileFromArchive(archive, base::ToolPath(member), out, false)) << member;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.get_buffer()), size_t(out.size())), bytes);
    }
    EXPECT_EQ(tree.read("old/small.pak"), original("small.pak"));
    EXPECT_EQ(tree.read("old/group.cache"), original("group.cache"));
  };
  // Read as they are: nothing is built, not even the group's archive, which the cache holds.
  for (const char* name : {"small.pak", "group.cache"}) tree.write(std::string("old/") + name, original(name));
  {
    LogCapture log;
    load("as written");
    EXPECT_FALSE(log.contains("Write Archive")) << log.text("\n");
    EXPECT_FALSE(fs::exists(tree.path("old/in_group.pak")));
  }
  for (const char* name : {"small.pak", "group.cache"}) {
    const std::string bytes = original(name);
    std::vector<std::pair<std::string, std::string>> damaged;
    for (size_t length = 0; length < bytes.size(); ++length)
      damaged.emplace_back("cut at " + std::to_string(length), bytes.substr(0, length));
    std::string changed = bytes;
    changed[std::string(name) == "small.pak" ? 0x58 : 4] ^= 0x40;  // a member's size word; the group's hash
    damaged.emplace_back("changed", changed);
    for (const auto& [what, file] : damaged) {
      tree.write(std::string("old/") + name, file);
      load(std::string(name) + " " + what);
    }
  }
}

namespace hostile {

namespace fs = std::filesystem;

// A data folder two levels down a scratch folder (so that "../../x" stays in the scratch folder),
// the working folder while it lives: files outside it that a name could reach, links leading out
// of it, files of other kinds in it, and the good files the rest of the list loads.
struct st_Tree {
  testsupport::TempDir scratch;
  fs::path root = fs::canonical(scratch.path());
  fs::path data = root / "a" / "data";
  fs::path old = fs::current_path();
  st_Tree() {
    const fs::path corpus = fs::path(QUILLANE_TEST_DIR) / ".." / ".." / "fuzz" / "corpus";
    scratch.write("a/victim.txt", "the user's text one folder up");
    scratch.write("victim.txt", "the user's text two folders up");
    scratch.write("abs_victim.txt", "the user's text at an absolute path");
    scratch.write("outside/linked_victim.txt", "the user's text a link leads to");
    scratch.write("a/data/good.txt", "good");
    scratch.write("a/data/loca/german/good.txt", "gut");
    scratch.write("a/data/notes.txt", "a modder's notes\n");
    scratch.write("a/data/empty.bin", "");
    fs::copy_file(corpus / "image_decode" / "grey1.png", data / "picture.png");
    fs::copy_file(corpus / "audio_decode" / "mono.ogg", data / "sound.ogg");
    fs::create_directory_symlink("../../outside", data / "out");
    fs::create_symlink("../../outside/linked_victim.txt", data / "linked.pak");
    fs::create_symlink(root / "outside" / "not_there.pak", data / "dangling.pak");
    fs::current_path(data);
  }
  ~st_Tree() { fs::current_path(old); }
};

// Where a hostile name stands in the resource table: the list around it ("%s" for the name, and
// "%L" for the localize attribute where the slot has one), the entry its line names, and whether
// the program builds the file there (an archive, a cache) or reads it.
struct st_Slot {
  const char* name;
  const char* list;
  const char* entry;
  const char* kind;   // what a build refuses to replace ("archive", "resource group cache"); null: read
  const char* label;  // the resource that must not be loaded: a Blob or an archive
  bool localizable;
};

const st_Slot kSlots[] = {
    {"archive file", R"(<Archive label="H" file="%s"%L><File path="good.txt"/></Archive>)", "Archive 'H': file",
     "archive", "archive H", true},
    {"archive's File", R"(<Archive label="H" file="h.pak"%L><File path="%s"/></Archive>)", "Archive 'H': File path",
     nullptr, "archive H", true},
    {"archive's Dir", R"(<Archive label="H" file="h.pak"%L><Dir path="%s" recursive="1"/></Archive>)",
     "Archive 'H': Dir path", nullptr, "archive H", true},
    {"group file", R"(<ResourceGroup file="%s"><Blob label="H" file="good.txt"/></ResourceGroup>)",
     "ResourceGroup: file", "resource group cache", "H", false},
    {"group's child file", R"(<ResourceGroup file="h.cache"><Blob label="H" file="%s"/></ResourceGroup>)",
     "Blob 'H': file", nullptr, "H", false},
    {"group's archive file",
     R"(<ResourceGroup file="h.cache"><Blob label="H" file="good.txt"/><Archive label="A" file="%s"%L><File path="good.txt"/></Archive></ResourceGroup>)",
     "Archive 'A': file", "archive", "H", true},
    {"group's archive's File",
     R"(<ResourceGroup file="h.cache"><Blob label="H" file="good.txt"/><Archive label="A" file="h.pak"%L><File path="%s"/></Archive></ResourceGroup>)",
     "Archive 'A': File path", nullptr, "H", true},
    {"single resource file", R"(<Blob label="H" file="%s"/>)", "Blob 'H': file", nullptr, "H", false},
    {"single resource's part", R"(<Blob label="H" file="good.txt"><Part file="%s"/></Blob>)", "Blob 'H': Part: file",
     nullptr, "H", false},
};

// A hostile name as the table writes it (XML text) and as the program checks it, with the problem
// its line names; for a file of another kind, what its line says instead.
struct st_Name {
  std::string xml;
  std::string path;
  std::string problem;
  bool buildOnly;  // only a file the program builds is refused for it: a read may follow the link
};

// What a built file's line says of a file of another kind at its name; %k: what is built there.
constexpr char kOtherKind[] = "is no %k of this program's (a file of another kind): not replaced; skipped";

std::vector<st_Name> HostileNames(const fs::path& root) {
  const std::string absolute = (root / "abs_victim.txt").string();
  return {
      {"../victim.txt", "../victim.txt", "climbs out of the data folder", false},
      {"../../victim.txt", "../../victim.txt", "climbs out of the data folder", false},
      {"..", "..", "climbs out of the data folder", false},
      {absolute, absolute, "is an absolute path", false},
      {"new&#10;line.pak", "new\nline.pak", "holds a control character", false},
      {"tab&#9;bed.pak", "tab\tbed.pak", "holds a control character", false},
      {"out/new.pak", "out/new.pak", "leads out of the data folder through a symbolic link", true},
      {"linked.pak", "linked.pak", "leads out of the data folder through a symbolic link", true},
      {"dangling.pak", "dangling.pak", "leads out of the data folder through a symbolic link", true},
      {"notes.txt", "notes.txt", kOtherKind, true},
      {"resources.xml", "resources.xml", kOtherKind, true},
      {"picture.png", "picture.png", kOtherKind, true},
      {"sound.ogg", "sound.ogg", kOtherKind, true},
      {"loca", "loca", "is a folder, not a file: not replaced; skipped", true},
  };
}

// text with its first mark replaced by value, if it holds one.
std::string Fill(std::string text, const char* mark, const std::string& value) {
  if (const size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace hostile

// No name the resource table gives leads a write or a read out of the data folder, and no file the
// program builds replaces one of another kind: in every place a name stands (an archive's file and
// the files and folders it packs, a group's cache and its children, a single resource and its
// parts), localised and not, each hostile name is refused with one line naming the table, the
// entry and the name; every file outside the data folder and every file of another kind keeps
// its bytes, nothing is made outside, and the rest of the table loads. Before, an archive or a
// cache was built over whatever its name led to (a user's text two folders up, the table itself),
// and '..' and absolute names were read from anywhere.
TEST(ResourceList, EveryNameTheTableGivesIsKeptInsideTheDataFolder) {
  namespace fs = std::filesystem;
  const st_Language german("german");
  int refused = 0;
  for (const hostile::st_Slot& slot : hostile::kSlots) {
    for (const bool localized : {false, true}) {
      if (localized && !slot.localizable) continue;
      hostile::st_Tree tree;
      for (const hostile::st_Name& name : hostile::HostileNames(tree.root)) {
        if (name.buildOnly && !slot.kind) continue;
        // Localised, the language folder goes in behind "loca/": "loca/german/../../x" is x.
        const bool inserted = localized && name.path[0] != '/';
        const std::string xml = inserted ? "loca/../../" + name.xml : name.xml;
        const std::string path = inserted ? "loca/german/../../" + name.path : name.path;
        SCOPED_TRACE(std::string(slot.name) + (localized ? " (localised)" : "") + ": " + xml);
        tree.scratch.write(
            "a/data/resources.xml",
            "<Resources>\n  <Blob label=\"before\" file=\"good.txt\"/>\n  " +
                hostile::Fill(hostile::Fill(slot.list, "%s", xml), "%L", localized ? " localize=\"1\"" : "") +
                "\n  <Blob label=\"after\" file=\"good.txt\"/>\n"
                "  <Archive label=\"Good\" file=\"good.pak\"><File path=\"good.txt\"/></Archive>\n"
                "</Resources>\n");
        const auto before = testsupport::FolderSnapshot(tree.root);
        {
          Manager m;
          LogCapture log;
          ASSERT_TRUE(m.mgr.AddResources(base::ToolPath("resources.xml")));
          const std::string line = "ERROR: resources.xml: " + std::string(slot.entry) + " " + base::QuotedPath(path) +
                                   " " + hostile::Fill(name.problem, "%k", slot.kind ? slot.kind : "");
          EXPECT_EQ(Count(log, line), 1) << line << "\n" << log.text("\n");
          // Besides, only the reader's word on a file that is no archive.
          EXPECT_EQ(Count(log, "ERROR"), 1 + Count(log, "ERROR: archive '")) << log.text("\n");
          // Nothing of the refused entry is loaded; the rest is.
          if (std::strncmp(slot.label, "archive ", 8) == 0) {
            EXPECT_EQ(base::GetFileArchive(slot.label + 8), nullptr);
          } else {
            EXPECT_EQ(Blob(slot.label), "<none>");
          }
          EXPECT_EQ(Blob("before"), "good");
          EXPECT_EQ(Blob("after"), "good");
          base::Binary member;
          EXPECT_TRUE(base::sys::GetFileFromArchive("Good", base::ToolPath("good.txt"), member, false));
        }
        // Only the good archive and the caches of the entries that were not refused are new.
        auto after = testsupport::FolderSnapshot(tree.root);
        for (const char* built : {"a/data/good.pak", "a/data/h.pak", "a/data/h.cache"}) after.erase(built);
        EXPECT_EQ(after, before);
        for (const char* built : {"good.pak", "h.pak", "h.cache"}) fs::remove(tree.data / built);
        ++refused;
      }
    }
  }
  EXPECT_EQ(refused, 9 * 6 + 5 * 14);  // each name in each place it may stand
}

}  // namespace
