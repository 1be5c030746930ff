// What stands at a sound's name: the sound system opens the file once, at the call, and reads only
// those bytes. A pipe, a folder, a device or a socket there is refused with its kind named, as a
// missing file is, once per name and cause; a link put at the name after the call changes nothing
// heard. Samples, streams and playlist entries alike, with a tune playing on meanwhile.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SoundFixture.h"
#include "sound/Sfx.h"
#include "support/SpecialTargets.h"

namespace soundtest {
namespace {

enum en_Road { SAMPLE, STREAM, LOOPING_STREAM, PLAYLIST };

class SoundFiles : public SoundTest, public ::testing::WithParamInterface<en_Road> {
 protected:
  // Starts file on road under the sound name "s" ("Playlist_AMBIENT" for an entry); the call's result.
  float Start(en_Road road, const std::string& file) {
    sfx::st_PlayParams params;
    switch (road) {
      case SAMPLE: return m_system->PlaySample(sfx::PLAY_SAMPLE, base::ToolPath(file), "s", "PLAYER", &params, 0);
      case LOOPING_STREAM: params.loop = true; [[fallthrough]];
      case STREAM: return m_system->PlaySample(sfx::PLAY_STREAM, base::ToolPath(file), "s", "MUSIC", &params, 0);
      case PLAYLIST:
        if (!sfx::AddStreamToPlaylist(sfx::PLAY_STREAM, base::ToolPath(file), "AMBIENT", 1.0f)) return -1.0f;
        Frames(1);  // the list starts its entry in the frame's update
        return 0.0f;
    }
    return -1.0f;
  }
  const char* SoundName(en_Road road) const { return road == PLAYLIST ? "Playlist_AMBIENT" : "s"; }
  // Frames of 0.1 s as the game runs them (the update thread's step, the mix, the frame's update);
  // the mix they made.
  std::vector<int16_t> Frames(int count) {
    std::vector<int16_t> mix;
    for (int i = 0; i < count; ++i) {
      m_system->UpdateLibrary();
      const std::vector<int16_t> part = Advance(0.1f);
      mix.insert(mix.end(), part.begin(), part.end());
    }
    return mix;
  }
  void Stop(en_Road road) {
    if (road == PLAYLIST) sfx::ClearAllPlaylists(true, 0.0f);
    m_system->StopSound("s", 0.0f);
    Frames(1);
  }
};

// The first frame the left channel hears, the frames from it to the last it hears, and its
// loudest sample.
struct st_Heard {
  size_t first = 0, frames = 0;
  int peak = 0;
};
st_Heard Heard(const std::vector<int16_t>& stereo) {
  st_Heard heard;
  size_t first = stereo.size(), last = 0;
  for (size_t i = 0; i < stereo.size() / 2; ++i) {
    const int v = std::abs(static_cast<int>(stereo[i * 2]));
    if (v == 0) continue;
    first = std::min(first, i);
    last = i;
    heard.peak = std::max(heard.peak, v);
  }
  heard.first = first;
  heard.frames = first <= last ? last - first + 1 : 0;
  return heard;
}

std::string RoadName(const ::testing::TestParamInfo<en_Road>& info) {
  static const char* const names[] = {"Sample", "Stream", "LoopingStream", "PlaylistEntry"};
  return names[info.param];
}

class RefusedSoundFiles : public SoundFiles {};

// Each road meets each kind of thing at the name twice (a footstep, a list retrying its entry):
// refused at once with one line naming the kind, the sound not playing, the tune on the other
// channel playing on through it all.
TEST_P(RefusedSoundFiles, WhatIsNoFileAtASoundsNameIsRefusedWithItsKindOncePerNameAndTheGameGoesOn) {
  const en_Road road = GetParam();
  ASSERT_EQ(mkfifo(m_dir.path("pipe.ogg").c_str(), 0600), 0);
  std::filesystem::create_directories(m_dir.path("folder.ogg"));
  const int socket = testsupport::MakeSocket(m_dir.path("socket.ogg"));
  ASSERT_GE(socket, 0);
  ASSERT_GE(Play(WriteWav("tune.wav", 1.0), "tune", "SPEECH", 1.0f, true), 0.0f);
  const struct {
    std::string name, cause;
  } kinds[] = {{"pipe.ogg", "it is a FIFO, not a file"},
               {"folder.ogg", "it is a folder, not a file"},
               {"/dev/zero", "it is a device, not a file"},
               {"socket.ogg", "it is a socket, not a file"},
               {"gone.ogg", "file not found"}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    m_log->clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(Start(road, kind.name), road == SAMPLE ? -1.0f : 0.0f);
      Frames(road == PLAYLIST ? 10 : 2);
      EXPECT_EQ(m_system->GetSoundSlot(SoundName(road)), -1);
    }
    const std::string line = road == SAMPLE ? "ERROR: sound '" + kind.name + "': " + kind.cause + "\n"
                                            : "ERROR: sound stream '" + kind.name + "': " + kind.cause + "\n";
    EXPECT_EQ(m_log->count(line), 1) << m_log->text();
    EXPECT_EQ(m_log->count("ERROR:"), 1) << m_log->text();
    if (road == SAMPLE) {
      EXPECT_EQ(m_log->count("Error at Sample_Load " + kind.name + ". FMOD Error: File not found "), 1);
    }
    Stop(road);
    EXPECT_TRUE(m_system->IsPlaying("tune"));
  }
  EXPECT_EQ(Lib().LiveStreams(), 0);
  close(socket);
}

INSTANTIATE_TEST_SUITE_P(Roads, RefusedSoundFiles, ::testing::Values(SAMPLE, STREAM, PLAYLIST), RoadName);

// The name is taken by a link to a longer, quieter file right after the call that plays it: what
// is heard is the first file, for its length, also run after run of a looping stream and a list's
// tune; never the file the link leads to.
class SwappedSoundFiles : public SoundFiles {};

TEST_P(SwappedSoundFiles, ASoundPlaysTheFileOpenedAtItsCallThoughALinkTakesItsNameRightAfter) {
  const en_Road road = GetParam();
  WriteBytes("first.wav", audiotest::MakeWav(44100, 1, 16, audiotest::Sine(44100, 1, 0.5, 441.0, 0.5)));
  WriteBytes("other.wav", audiotest::MakeWav(44100, 1, 16, audiotest::Sine(44100, 1, 1.5, 441.0, 0.1)));
  ASSERT_GE(Start(road, "first.wav"), 0.0f);
  std::filesystem::remove(m_dir.path("first.wav"));
  std::filesystem::create_symlink(m_dir.path("other.wav"), m_dir.path("first.wav"));
  const std::vector<int16_t> mix = Frames(30);
  const st_Heard heard = Heard(mix);
  EXPECT_GT(heard.peak, 12000);  // the first file's loudness, five times the other's
  if (road == SAMPLE || road == STREAM) {
    EXPECT_NEAR(static_cast<double>(heard.frames), 22050.0, 441.0);
  } else {
    // Run after run: every tenth of a second from the start on is as loud as the first file.
    EXPECT_GT(heard.frames, 88200u);
    for (size_t at = heard.first * 2; at + 8820 <= mix.size(); at += 8820) {
      const std::vector<int16_t> part(mix.begin() + static_cast<std::ptrdiff_t>(at),
                                      mix.begin() + static_cast<std::ptrdiff_t>(at + 8820));
      ASSERT_GT(Heard(part).peak, 12000) << "at frame " << at / 2 - heard.first;
    }
  }
  Stop(road);
  EXPECT_FALSE(m_log->contains("ERROR:")) << m_log->text();
}

INSTANTIATE_TEST_SUITE_P(Roads, SwappedSoundFiles, ::testing::Values(SAMPLE, STREAM, LOOPING_STREAM, PLAYLIST), RoadName);

}  // namespace
}  // namespace soundtest
