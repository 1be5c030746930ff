// Many more streamed and sampled sounds than there are voices under a device's mix (SDL's dummy
// driver), played, stopped, faded, paused, looped and let run out at random, half through the
// script functions and half through the sound system's own calls. A sound that runs out leaves its
// voice to the next one before the sound system collects it, so stops and fades meet handles that
// are no longer valid. Once everything has ended, the stream threads, open files, streams and
// samples are back to what they were before the first sound.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "KRX/ScriptSystem.h"
#include "SoundFixture.h"
#include "base/data/Variant.h"
#include "quillane/script/GameThread.h"
#include "quillane/script/SoundScript.h"
#include "support/ThreadCount.h"
#include "support/TimeScale.h"

namespace soundtest {
namespace {

int OpenFilesNow() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n - 1;  // the listing's own
}

constexpr const char* kChurnScript = R"(function Stream(file, name, channel)
  SFXPlayStream(file, name, channel)
end
function Loop(file, name, channel)
  SFXPlayStream(file, name, channel, 1.0, 1.0, true)
end
function Sound(file, name, channel)
  SFXPlaySound(file, name, channel)
end
function Stop(name, fade)
  SFXStopSound(name, fade)
end
function Fade(name, volume, time)
  SFXFadeSoundVolume(name, volume, time)
end
function Pause(name, time)
  SFXPauseSound(name, true, time)
end
function Resume(name, time)
  SFXPauseSound(name, false, time)
end
function StopChannel(channel, fade)
  SFXStopChannel(channel, fade)
end
)";

class StreamChurn : public SoundTest {
 protected:
  StreamChurn() { m_output = platform::audio::Output::Device; }
  void SetUp() override {
    SoundTest::SetUp();
    if (HasFatalFailure()) return;
    KRX::ScriptSystem::Init();
    ASSERT_TRUE(cl_SoundScript::Register());
    m_dir.write("churn.lua", kChurnScript);
    for (int i = 0; i < 3; ++i) WriteOgg("short" + std::to_string(i) + ".ogg", 0.03 + 0.04 * i);
    WriteOgg("tune.ogg", 0.5);
    for (int i = 0; i < 2; ++i) WriteWav("click" + std::to_string(i) + ".wav", 0.02 + 0.05 * i);
  }
  void TearDown() override {
    KRX::ScriptSystem::Shutdown();
    SoundTest::TearDown();
  }

  // The script function with string and number arguments.
  void Script(const char* function, std::initializer_list<const char*> names, std::initializer_list<double> numbers) {
    base::Variant args;
    args.set_array(static_cast<int>(names.size() + numbers.size()));
    int k = 0;
    for (const char* name : names) args[k++].set_string(name);
    for (double number : numbers) args[k++].set_double(number);
    GameThread::Start("churn.lua", function, args);
  }
  // One of the two ways, as the coin falls.
  bool Coin() { return std::bernoulli_distribution(0.5)(m_random); }
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
  float Time() { return Pick(3) == 0 ? 0.0f : 0.01f * static_cast<float>(Pick(6)); }

  // One random operation; true when it started a stream.
  bool Operate() {
    static const char* const kChannels[] = {"PLAYER", "AMBIENT", "GUI"};
    static const char* const kLoops[] = {"loop0", "loop1"};
    // Each new sound has a name of its own, as a scene's do; the rest act on one of the recent ones.
    const std::string fresh = "s" + std::to_string(m_names.size());
    const int recent = std::min(static_cast<int>(m_names.size()), 48);
    const std::string name = recent ? m_names[m_names.size() - 1 - static_cast<size_t>(Pick(recent))] : fresh;
    const char* channel = kChannels[Pick(3)];
    const int op = Pick(100);
    if (op < 60) m_names.push_back(fresh);
    if (op < 40) {
      const std::string file = "short" + std::to_string(Pick(3)) + ".ogg";
      if (Coin()) {
        Script("Stream", {file.c_str(), fresh.c_str(), channel}, {});
      } else {
        m_system->PlaySample(sfx::PLAY_STREAM, base::ToolPath(file), fresh.c_str(), channel, nullptr, 0);
      }
      return true;
    }
    if (op < 60) {
      const std::string file = "click" + std::to_string(Pick(2)) + ".wav";
      if (Coin()) {
        Script("Sound", {file.c_str(), fresh.c_str(), channel}, {});
      } else {
        Play(file, fresh.c_str(), channel);
      }
      return false;
    }
    if (op < 72) {
      const float fade = Time();
      if (Coin()) {
        Script("Stop", {name.c_str()}, {fade});
      } else {
        m_system->StopSound(name.c_str(), fade);
      }
      return false;
    }
    if (op < 80) {
      const float volume = 0.1f * static_cast<float>(Pick(11)), time = Time();
      if (Coin()) {
        Script("Fade", {name.c_str()}, {volume, time});
      } else {
        m_system->FadeSoundVolume(name.c_str(), volume, time);
      }
      return false;
    }
    if (op < 88) {
      const bool pause = Coin();
      const float time = Time();
      if (Coin()) {
        Script(pause ? "Pause" : "Resume", {name.c_str()}, {time});
      } else {
        m_system->PauseSound(name.c_str(), pause, time);
      }
      return false;
    }
    const char* loop = kLoops[Pick(2)];
    if (op < 92) {
      if (Coin()) {
        Script("Loop", {"tune.ogg", loop, "AMBIENT"}, {});
      } else {
        sfx::st_PlayParams params;
        params.loop = true;
        m_system->PlaySample(sfx::PLAY_STREAM, base::ToolPath("tune.ogg"), loop, "AMBIENT", &params, 0);
      }
      return true;
    }
    if (op < 96) {
      m_system->EndLoop(loop);
    } else if (op < 98) {
      Script("Stop", {loop}, {Time()});
    } else if (Coin()) {
      Script("StopChannel", {channel}, {Time()});
    } else {
      m_system->StopChannel(channel, Time());
    }
    return false;
  }

  // A frame of the game; the device plays on meanwhile, so sounds run out between frames.
  void Frame() {
    m_system->Update(0.01f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::mt19937 m_random;
  std::vector<std::string> m_names;  // of the sounds started, in order
};

TEST_F(StreamChurn, SoundsPastTheVoicesLeaveNoStreamThreadFileOrStreamBehind) {
  constexpr int kStreams = 400;
  const int threads = testsupport::ThreadsNamedNow("sound-stream");
  const int files = OpenFilesNow();
  for (unsigned seed : {116u, 2026u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    m_random.seed(seed);
    // Eight operations a frame, as a scene script that starts many sounds at once.
    for (int streams = 0; streams < kStreams;) {
      for (int i = 0; i < 8; ++i) streams += Operate();
      Frame();
    }
    // Everything paused goes on, every loop ends with its run, and all runs out.
    for (const char* channel : {"PLAYER", "AMBIENT", "GUI"}) m_system->PauseChannel(channel, false, 0.0f);
    m_system->EndLoop("loop0");
    m_system->EndLoop("loop1");
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          Frame();
          return std::none_of(m_names.begin(), m_names.end(),
                              [&](const std::string& name) { return m_system->IsPlaying(name.c_str()); }) &&
                 !m_system->IsPlaying("loop0") && !m_system->IsPlaying("loop1");
        },
        30000, 0));
    // Two seconds of the game's time collect what ran out and finish every fade.
    for (int i = 0; i < 200; ++i) Frame();
    ASSERT_EQ(Lib().LiveStreams(), 0) << m_system->GetFadeRecordCount() << " fade records wait";
    EXPECT_EQ(Lib().LiveSamples(), 0);
    EXPECT_EQ(m_system->GetFadeRecordCount(), 0u);
    // The threads of the closed streams end by themselves, and their files are closed with them.
    EXPECT_EQ(testsupport::ThreadsNamedReaching("sound-stream", threads), threads) << "stream threads left behind";
    int open = 0;
    testsupport::WaitUntil([&] { return (open = OpenFilesNow()) == files; }, 30000);
    EXPECT_EQ(open, files) << "files left open";
  }
  EXPECT_FALSE(m_log->contains("ERROR:")) << m_log->text();
}

}  // namespace
}  // namespace soundtest
