// The window tests' judgement of a settled screen (cl_XSession::Settled) against what a busy
// machine shows: stretches of the program's own time in which nothing new reaches the window, so
// that grabs agree only because it was not drawn again. Neither the window before the program's
// first frame (its splash, the start-up's long work) nor a frame that lasts longer than the still
// stretch asked for is taken for the screen the root menu settles on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/ProgramRun.h"
#include "x_session.h"

namespace playertest {
namespace {

namespace fs = std::filesystem;

// The pixels that differ between two screens by more than a trace in a channel.
int PixelsChanged(const st_Screen& a, const st_Screen& b) {
  if (a.width != b.width || a.height != b.height) return a.width * a.height + b.width * b.height;
  int changed = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift : {16, 8, 0})
      if (std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF)) > 8) {
        ++changed;
        break;
      }
  return changed;
}

TEST(SettledScreen, NeitherTheWindowBeforeTheFirstFrameNorAHeldFrameIsTakenForTheSettledMenu) {
  const std::string missing = MissingTools();
  if (!missing.empty()) {
    if (std::getenv("CI")) FAIL() << "missing here: " << missing;
    GTEST_SKIP() << "missing here: " << missing << " (scripts/install-deps.sh installs them)";
  }
  if (!fs::exists(testprogram::ProgramPath())) GTEST_SKIP() << "no program";
  testprogram::TempDir dir("quillane_settled");
  const std::string user = dir.path("user"), log = dir.path("menu.log");
  testprogram::WriteUserConfig(user, {{"ShowIntroMovies=\"1\"", "ShowIntroMovies=\"0\""}});
  constexpr int kStillMs = 200;
  // Fewer pixels than the drawn cursor covers.
  constexpr int kTrace = 50;
  const auto unchanged = [](const st_Screen& a, const st_Screen& b) { return PixelsChanged(a, b) == 0; };
  cl_XSession x;
  ASSERT_TRUE(x.Start(user, log, kWindowWidth, kWindowHeight, "us")) << testprogram::ReadFile(log);
  x.MoveTo(kRestX, kRestY);
  {
    SCOPED_TRACE("the program's start");
    // Seconds of the program's time go by before its first frame: the window shows nothing new.
    const st_Screen settled = x.Settled(unchanged, kStillMs);
    ASSERT_TRUE(testprogram::WaitForLog(log, "GameFrame: state RootMenu", kStartMs)) << testprogram::ReadFile(log);
    Frames(100);
    EXPECT_LT(PixelsChanged(settled, x.Grab()), kTrace) << "a screen before the menu stood was taken for the settled one";
  }
  {
    SCOPED_TRACE("a held frame");
    // The pointer moved while each frame lasts longer than the still stretch: the drawn cursor
    // stays where it was over the frame in hand, and moves with the next.
    constexpr int kHeldMs = 2 * kStillMs, kHeldFrames = 2, kToX = kWindowWidth / 3, kToY = kWindowHeight / 3;
    const uint64_t shown = x.ShownFrames();
    x.HoldFrames(kHeldFrames, kHeldMs);
    x.MoveTo(kToX, kToY);
    const st_Screen settled = x.Settled(unchanged, kStillMs);
    while (x.ShownFrames() <= shown + kHeldFrames && x.ProgramMs() >= 0) Frames(kHeldMs);
    Frames(100);
    EXPECT_LT(PixelsChanged(settled, x.Grab()), kTrace) << "a frame held for longer than the stretch was taken for settled";
  }
  EXPECT_EQ(x.Stop(), 0);
  EXPECT_EQ(testprogram::ReadFile(log).find("ERROR:"), std::string::npos) << testprogram::ReadFile(log);
}

}  // namespace
}  // namespace playertest
