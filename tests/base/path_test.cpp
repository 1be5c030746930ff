#include "platform/os/Path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace {

using testsupport::TempDir;

TEST(ResolvePath, ExactFirstThenCaseInsensitive) {
  TempDir dir;
  dir.write("Data/Scenes/Castle.dat", "x");
  const std::string root = dir.path();
  std::string out;
  EXPECT_TRUE(platform::os::ResolvePath((root + "/Data/Scenes/Castle.dat").c_str(), out));
  EXPECT_EQ(out, root + "/Data/Scenes/Castle.dat");
  EXPECT_TRUE(platform::os::ResolvePath((root + "\\data\\SCENES\\castle.DAT").c_str(), out));
  EXPECT_EQ(out, root + "/Data/Scenes/Castle.dat");
  // A missing tail keeps its spelling behind the resolved folders: a file about to be created.
  EXPECT_FALSE(platform::os::ResolvePath((root + "/data/scenes/New/x.dat").c_str(), out));
  EXPECT_EQ(out, root + "/Data/Scenes/New/x.dat");
  EXPECT_FALSE(platform::os::ResolvePath("", out));
}

TEST(ResolvePath, NamesDifferingOnlyInCaseResolveTheSameWayEachTime) {
  TempDir dir;
  dir.write("a.TXT", "1");
  dir.write("A.txt", "2");
  std::string first, second;
  EXPECT_TRUE(platform::os::ResolvePath((dir.path() + "/a.txt").c_str(), first));
  platform::os::ForgetFolderCache();
  EXPECT_TRUE(platform::os::ResolvePath((dir.path() + "/a.txt").c_str(), second));
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, dir.path() + "/A.txt");  // the first in byte order
}

TEST(ResolvePath, RelativePathsAndRenamedFolders) {
  TempDir dir;
  dir.write("Loca/English.xml", "x");
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::string out;
  EXPECT_TRUE(platform::os::ResolvePath("loca/english.XML", out));
  EXPECT_EQ(out, "Loca/English.xml");
  EXPECT_TRUE(platform::os::ResolvePath("./LOCA/../loca/english.xml", out));
  // A folder renamed after it was scanned is seen under its new name.
  std::filesystem::rename(dir.path("Loca/English.xml"), dir.path("Loca/ENGLISH2.xml"));
  EXPECT_TRUE(platform::os::ResolvePath("loca/english2.xml", out));
  EXPECT_EQ(out, "Loca/ENGLISH2.xml");
  std::filesystem::current_path(cwd);
}

}  // namespace

// Where a write by name lands is where the kernel puts it: every link on the way followed, a
// folder's and the file's own, relative and absolute, a dangling one's target too, ".." behind a
// link taken from the link's target, letters matched as the file lookup matches them; a loop of
// links cannot be told. What is missing is appended as given.
TEST(WhereWriteLands, EveryLinkOnTheWayIsFollowedAsTheKernelWould) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string root = fs::canonical(dir.path()).string();
  dir.write("outside/victim.txt", "v");
  dir.write("data/Sub/Inner.pak", "x");
  const fs::path data = root + "/data";
  fs::create_directory_symlink("../outside", data / "up");        // relative, to a folder
  fs::create_directory_symlink(root + "/outside", data / "Abs");  // absolute, to a folder
  fs::create_symlink("../outside/victim.txt", data / "file.pak");
  fs::create_symlink(root + "/outside/gone.pak", data / "dangling.pak");
  fs::create_symlink("chain2", data / "chain1");
  fs::create_directory_symlink("Sub/../up", data / "chain2");  // ".." inside a link's target
  fs::create_symlink("loop2", data / "loop1");
  fs::create_symlink("loop1", data / "loop2");
  fs::create_symlink("Sub/Inner.pak", data / "inside.pak");
  const struct {
    const char* path;   // relative to the data folder, the working folder
    const char* lands;  // relative to the scratch folder; null: cannot be told
  } cases[] = {
      {"Sub/Inner.pak", "data/Sub/Inner.pak"},
      {"sub/INNER.PAK", "data/Sub/Inner.pak"},
      {"Sub/new/deeper/x.pak", "data/Sub/new/deeper/x.pak"},
      {"./Sub/../new.pak", "data/new.pak"},
      {"inside.pak", "data/Sub/Inner.pak"},
      {"up/new.pak", "outside/new.pak"},
      {"UP/Victim.TXT", "outside/victim.txt"},
      {"abs/new.pak", "outside/new.pak"},
      {"Sub/../up/x", "outside/x"},
      {"abs/../x", "x"},
      {"up/../data/x", "data/x"},
      {"file.pak", "outside/victim.txt"},
      {"dangling.pak", "outside/gone.pak"},
      {"chain1/x.pak", "outside/x.pak"},
      {".", "data"},
      {"loop1", nullptr},
      {"loop2/x.pak", nullptr},
  };
  const auto cwd = fs::current_path();
  fs::current_path(data);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string out;
    const bool told = platform::os::WhereWriteLands(c.path, out);
    EXPECT_EQ(told, c.lands != nullptr) << out;
    EXPECT_EQ(out, c.lands ? root + "/" + c.lands : out);
    // The same from an absolute path.
    std::string absolute;
    EXPECT_EQ(platform::os::WhereWriteLands((data / c.path).c_str(), absolute), told);
    EXPECT_EQ(absolute, told ? out : absolute);
  }
  fs::current_path(cwd);
}
