// The splash window on SDL's dummy video driver: sized by the picture plus its frame, and the
// black square when there is none or it is too large; the splash screen's picture read only from
// a file, by our own reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gpux/PictureRead.h"
#include "platform/input/SplashWindow.h"
#include "quillane/app/SplashScreen.h"
#include "support/EngineLogCapture.h"
#include "support/ProgramRun.h"
#include "support/SpecialTargets.h"

namespace {

TEST(SplashWindow, TakesThePicturesSizeOrShowsTheEmptySquare) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const std::vector<uint32_t> pixels(size_t{480} * 300, 0xFF204060u);
  auto splash = platform::input::SplashWindow::Show("Quillane", pixels.data(), 480, 300, false);
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->PictureLoaded());
  EXPECT_EQ(splash->Width(), 480 + 2);
  EXPECT_EQ(splash->Height(), 300 + 2);
  splash->Refresh();
  splash.reset();

  // No pixels, and sides none shows (the pixels are never looked at then).
  const int kTooWide = platform::input::SplashWindow::kMaxSide + 1;
  const struct {
    const uint32_t* pixels;
    int width, height;
  } empties[] = {
      {nullptr, 480, 300}, {pixels.data(), 0, 300}, {pixels.data(), kTooWide, 1}, {pixels.data(), 1, kTooWide}};
  for (const auto& e : empties) {
    auto empty = platform::input::SplashWindow::Show("Quillane", e.pixels, e.width, e.height, false);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->PictureLoaded());
    EXPECT_EQ(empty->Width(), platform::input::SplashWindow::kEmptySize + 2);
    EXPECT_EQ(empty->Height(), platform::input::SplashWindow::kEmptySize + 2);
  }
  unsetenv("SDL_VIDEODRIVER");
}

// The splash screen reads its picture through the door, once and only as a file, decodes it
// itself and hands the window its pixels: what stands at the name instead is named in the door's
// line and the empty splash is shown, never waited on (a pipe there held the start before any line
// was written); a picture that cannot be read or shown is named in a line of the same form, a
// missing one by the warning, as before.
TEST(SplashScreen, ThePictureIsReadOnlyFromAFileAndWhatIsNoFileIsNamed) {
  namespace fs = std::filesystem;
  const fs::path picture = fs::path(QUILLANE_DATA_DIR) / "loca/English/splash_screen.bmp";
  if (!fs::exists(picture)) GTEST_SKIP() << "no generated demo data (run demogen)";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  testprogram::TempDir dir("quillane_splash");
  const fs::path previous = fs::current_path();
  fs::current_path(dir.root());
  const std::string name = "loca/English/splash_screen.bmp";
  const std::string warning = "Warning: splash picture " + name + " cannot be read; showing an empty splash\n";
  const auto refused = [&](const char* what) {
    return "ERROR: splash screen: picture '" + name + "' is " + what + ", not a file; showing an empty splash\n";
  };
  const struct {
    const char* kind;
    std::vector<std::string> lines;
    bool shows;
  } cases[] = {
      {"file", {}, true},
      {"fake",
       {"ERROR: splash screen: picture '" + name + "' cannot be read: " + gpux::kCutShort +
        "; showing an empty splash\n"},
       false},
      {"no BMP", {"ERROR: splash screen: picture '" + name + "' is no BMP picture; showing an empty splash\n"}, false},
      {"missing", {warning}, false},
      {"folder", {refused("a folder")}, false},
      {"device", {refused("a device")}, false},
      {"fifo", {refused("a FIFO")}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    fs::remove_all(dir.root() / "loca");
    fs::create_directories(dir.root() / "loca/English");
    const std::string kind = c.kind;
    if (kind == "file") fs::copy_file(picture, name);
    if (kind == "fake") std::ofstream(name) << "BM not really";
    if (kind == "no BMP") std::ofstream(name) << "GIF89a";
    if (kind == "folder") fs::create_directories(name);
    if (kind == "device" && !testsupport::MakeMemoryDevice((dir.root() / name).string(), 3)) continue;
    if (kind == "fifo") {
      ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
    }
    testsupport::LogCapture log;
    cl_SplashScreen splash;
    splash.Start("Quillane", "loca/English/splash_screen", true);
    EXPECT_TRUE(splash.IsOpen());
    EXPECT_EQ(splash.ShowsPicture(), c.shows);
    EXPECT_EQ(log.get(), c.lines);
  }
  fs::current_path(previous);
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
