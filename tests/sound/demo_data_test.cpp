// The demo's generated sounds as the sound library reads them.
#include <filesystem>

#include "SoundFixture.h"

namespace soundtest {
namespace {

namespace fs = std::filesystem;

// Every demo sound path below is joined to this data root.
const fs::path kData = QUILLANE_DATA_DIR;

class DemoSounds : public SoundTest {
 protected:
  void SetUp() override {
    // The skip comes before the base SetUp, so the working folder never changes and the saved path
    // stays empty for TearDown.
    if (!fs::exists(kData / "msx/office.ogg")) GTEST_SKIP() << "no generated demo data (run demogen)";
    SoundTest::SetUp();
  }
};

TEST_F(DemoSounds, MusicTracksRunTwentyToFortySecondsAndEffectsLoad) {
  for (const char* track : {"msx/office.ogg", "msx/quay.ogg", "msx/theme_mainmenu.ogg", "msx/theme_traintravel.ogg"}) {
    // The stream is opened directly on the library, bypassing channels, and its length must fall
    // between 20000 and 40000 ms.
    const platform::audio::StreamId stream = Lib().OpenStreamFrom(audiotest::OpenSound((kData / track).string()), 0);
    ASSERT_NE(stream, platform::audio::StreamId::None) << track;
    EXPECT_GE(Lib().StreamLengthMs(stream), 20000u) << track;
    EXPECT_LE(Lib().StreamLengthMs(stream), 40000u) << track;
    Lib().CloseStream(stream);
  }
  for (const char* effect : {"sfx/ui/click.ogg", "sfx/ui/UI_openmenu.ogg", "sfx/MG_Dance_won.ogg"}) {
    // Effects load as 2D samples; only a non-zero length is required.
    const platform::audio::SampleId sample = Lib().LoadSampleFrom(audiotest::OpenSound((kData / effect).string()), platform::audio::mode::TwoD);
    ASSERT_NE(sample, platform::audio::SampleId::None) << effect;
    EXPECT_GT(Lib().SampleLength(sample), 0u);
    Lib().FreeSample(sample);
  }
}

}  // namespace
}  // namespace soundtest
