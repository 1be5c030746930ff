// The splash window on SDL's dummy video driver: sized by the picture plus its frame, and the
// black square when the picture is missing or no BMP.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/input/SplashWindow.h"
#include "support/ProgramRun.h"

namespace {

TEST(SplashWindow, TakesThePicturesSizeOrShowsTheEmptySquare) {
  const std::string picture = std::string(QUILLANE_DATA_DIR) + "/loca/English/splash_screen.bmp";
  if (!std::filesystem::exists(picture)) GTEST_SKIP() << "no generated demo data (run demogen)";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::ifstream in(picture, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto splash = platform::input::SplashWindow::Show("Quillane", bytes.data(), bytes.size());
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->PictureLoaded());
  EXPECT_EQ(splash->Width(), 480 + 2);
  EXPECT_EQ(splash->Height(), 300 + 2);
  splash->Refresh();
  splash.reset();

  for (const std::string& fake : {std::string(), std::string("BM not really")}) {
    auto empty = platform::input::SplashWindow::Show("Quillane", fake.empty() ? nullptr : fake.data(), fake.size());
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->PictureLoaded());
    EXPECT_EQ(empty->Width(), platform::input::SplashWindow::kEmptySize + 2);
    EXPECT_EQ(empty->Height(), platform::input::SplashWindow::kEmptySize + 2);
  }
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
