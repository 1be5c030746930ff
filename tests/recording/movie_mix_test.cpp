// The demo's movies as a player on a busy machine sees and hears them: the built program runs
// headless on the play clock with frames of a quarter second, as a loaded machine's, and records
// its mix (QUILLANE_MIX_FILE). The intro's sound, a chord faded in over its first half second and
// out over its last, must lie in the recording whole, its loudness following the fades from the
// first block to the last with no gap, before the menu's theme comes in; the intro's last picture,
// and the credits' played from the root menu, must show at its time and stay to the movie's length.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/HeadlessGpu.h"
#include "support/ProgramRun.h"

namespace moviemixtest {
namespace {

namespace fs = std::filesystem;

constexpr int kMixRate = 44100;                // the mix's
constexpr double kBlockSeconds = 0.05;      // loudness blocks: a few beats of each chord
constexpr double kFadeSeconds = 0.5;        // the movies' fades in and out
constexpr double kLevelTolerance = 0.12;    // of the steady level, per block

// The mix as mono samples (the channels averaged).
std::vector<float> ReadMono(const std::string& path) {
  const std::string bytes = testprogram::ReadFile(path);
  std::vector<float> out(bytes.size() / 4);
  for (size_t i = 0; i < out.size(); ++i) {
    int16_t lr[2];
    std::memcpy(lr, bytes.data() + i * 4, 4);
    out[i] = (static_cast<float>(lr[0]) + static_cast<float>(lr[1])) / 65536.0f;
  }
  return out;
}

double BlockRms(const std::vector<float>& mix, double from, double seconds) {
  const size_t first = static_cast<size_t>(std::max(0.0, from) * kMixRate);
  const size_t last = std::min(mix.size(), static_cast<size_t>((from + seconds) * kMixRate));
  double sum = 0.0;
  for (size_t i = first; i < last; ++i) sum += double(mix[i]) * mix[i];
  return last > first ? std::sqrt(sum / double(last - first)) : 0.0;
}

// The generator's envelope of a movie of that length at t seconds into it.
double Fade(double t, double length) { return std::clamp(std::min(t, length - t) / kFadeSeconds, 0.0, 1.0); }

// The movie's sound starting at start (seconds into the mix), length long: every block's loudness
// against the fades times the steady level of its middle. Failures name the first block off.
void ExpectWholeSound(const std::vector<float>& mix, double start, double length, const char* movie) {
  SCOPED_TRACE(movie);
  std::vector<double> middle;
  for (double t = kFadeSeconds + 0.25; t + kBlockSeconds < length - kFadeSeconds - 0.25; t += kBlockSeconds)
    middle.push_back(BlockRms(mix, start + t, kBlockSeconds));
  ASSERT_FALSE(middle.empty());
  std::nth_element(middle.begin(), middle.begin() + middle.size() / 2, middle.end());
  const double level = middle[middle.size() / 2];
  ASSERT_GT(level, 0.01) << "no steady sound " << kFadeSeconds + 0.25 << " s into it";
  for (double t = 0.0; t + kBlockSeconds <= length + 1e-9; t += kBlockSeconds) {
    const double heard = BlockRms(mix, start + t, kBlockSeconds) / level;
    const double meant = Fade(t + kBlockSeconds / 2, length);
    ASSERT_NEAR(heard, meant, kLevelTolerance) << "at " << t << " s of its " << length << " s (" << start + t
                                                << " s into the mix)";
  }
}

// Where the mix's sound first rises above its silence from `from` on (seconds), or -1.
double Onset(const std::vector<float>& mix, double from) {
  for (size_t i = static_cast<size_t>(from * kMixRate); i < mix.size(); ++i)
    if (std::fabs(mix[i]) > 2e-3f) return static_cast<double>(i) / kMixRate;
  return -1.0;
}

TEST(MovieMix, TheMoviesAreHeardWholeAndShownToTheirEndOnABusyMachinesFrames) {
  if (!fs::exists(testprogram::ProgramPath()) || !testsupport::HeadlessGpuAvailable() ||
      !fs::exists(fs::path(QUILLANE_DATA_DIR) / "movie" / "credits.bik"))
    GTEST_SKIP() << "no program, no demo data or no headless graphics device";
  testprogram::TempDir dir("quillane_movies");
  const std::string user = dir.path("user"), play = dir.path("movies.play"), mix = dir.path("mix.raw");
  testprogram::WriteUserConfig(user, {{"Width=\"1024\" Height=\"768\"", "Width=\"320\" Height=\"240\""}});
  // The intro (100 frames at 25 a second, the last due at 3.96 s), then the credits (200 frames,
  // a picture its encoder found repeated dropped; the last due at 7.96 s): each last picture
  // shows in the quarter second after its time.
  std::ofstream(play) << "pace 250\n"
                         "wait state RootMenu 300\n"
                         "check video last 99 3.96 0.25\n"
                         "wait frames 12\n"
                         "click button credits\n"
                         "wait frames 1\n"
                         "check rootmenu credits playing\n"
                         "wait frames 40\n"
                         "check rootmenu credits ended\n"
                         "check video last 199 7.96 0.25\n"
                         "wait frames 8\n";
  const int status = testprogram::RunProgram(
      {"QUILLANE_HEADLESS=1", "QUILLANE_INPUT=" + play, "QUILLANE_MIX_FILE=" + mix}, user, dir.path("run.log"));
  const std::string log = testprogram::ReadFile(dir.path("run.log"));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
  const std::vector<float> samples = ReadMono(mix);
  // The intro is the first sound of the run, the menu's theme the next.
  const double intro = Onset(samples, 0.0);
  ASSERT_GE(intro, 0.0) << "the run is silent";
  ExpectWholeSound(samples, intro - 0.002, 4.0, "intro");
  EXPECT_GT(Onset(samples, intro + 4.0), intro + 4.0) << "no theme after the intro";
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

}  // namespace
}  // namespace moviemixtest
