// The playlists on a stand-in for the sound system that plays nothing: a sound plays until the
// test ends it, and every request the lists make is seen, in order, with its arguments.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sound/PlaylistCtrl.h"

namespace {

class cl_StandInSound final : public sfx::i_PlaylistSound {
 public:
  float PlayStream(int, const base::FileName& fileName, const char* soundName, const char* channelName,
                   const sfx::st_PlayParams& params) override {
    calls.push_back(std::string("play ") + fileName.str() + (params.loop ? " looping" : "") + " on " + channelName);
    if (notFiles.count(fileName.str())) return sfx::kEntryNotAFile;
    playing.insert(soundName);
    return 1000.0f;
  }
  bool IsPlaying(const char* soundName) override { return playing.count(soundName) != 0; }
  float SecondsLeft(const char* soundName) override {
    ++leftAsked;
    return playing.count(soundName) ? left : -1.0f;
  }
  bool EndLoop(const char* soundName) override {
    calls.push_back(std::string("end loop ") + soundName);
    return true;
  }
  bool StopSound(const char* soundName, float fadeTime) override {
    calls.push_back(std::string("stop ") + soundName + " over " + std::to_string(fadeTime).substr(0, 3));
    playing.erase(soundName);
    return true;
  }
  bool HasChannel(const char* channelName) const override { return channels.count(channelName) != 0; }

  // What was asked since the last look.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  std::set<std::string> playing;
  std::set<std::string> channels{"MUSIC", "AMBIENT"};
  std::set<std::string> notFiles;  // names at which something other than a file stands
  float left = -1.0f;
  int leftAsked = 0;
};

using Calls = std::vector<std::string>;
constexpr float kStandInStep = 0.0625f;  // exact in binary: the quarter-second checks fall on steps

// A lone tune loops; a change of the list ends it with the run playing, and the list as it then
// stands plays after that run's end. Clearing ends what loops and, when asked, stops its sound.
TEST(PlaylistStandIn, ALoopingTuneEndsWithItsRunWhenTheListChangesAndClearingStopsOnlyWhatItSelects) {
  cl_StandInSound sound;
  sfx::cl_PlaylistCtrl ctrl(sound);
  sfx::cl_Playlist* music = ctrl.GetPlaylist("MUSIC", sfx::PLAY_STREAM, true);
  music->AddEntry(base::ToolPath("a.ogg"), 1.0f);
  ctrl.Update(kStandInStep);
  EXPECT_EQ(sound.Take(), Calls{"play a.ogg looping on MUSIC"});
  for (int i = 0; i < 16; ++i) ctrl.Update(kStandInStep);
  EXPECT_EQ(sound.Take(), Calls{}) << "a looping tune is never started again while it plays";

  music->RemoveEntries("a.ogg");
  music->AddEntry(base::ToolPath("a.ogg"), 1.0f);  // the same entry again: no change
  ctrl.Update(kStandInStep);
  EXPECT_EQ(sound.Take(), Calls{});
  music->AddEntry(base::ToolPath("b.ogg"), 1.0f);
  ctrl.Update(kStandInStep);
  EXPECT_EQ(sound.Take(), Calls{"end loop Playlist_MUSIC"}) << "at the first update after the change";
  for (int i = 0; i < 8; ++i) ctrl.Update(kStandInStep);
  EXPECT_EQ(sound.Take(), Calls{}) << "the run playing is heard to its end";
  sound.playing.clear();
  for (int i = 0; i < 4; ++i) ctrl.Update(kStandInStep);
  const Calls next = sound.Take();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_TRUE(next[0] == "play a.ogg on MUSIC" || next[0] == "play b.ogg on MUSIC") << next[0];

  sfx::cl_Playlist* ambience = ctrl.GetPlaylist("forest", sfx::PLAY_STREAM, true);
  ambience->AddEntry(base::ToolPath("wind.ogg"), 1.0f);
  ctrl.GetPlaylist("MUSIC", sfx::PLAY_SAMPLE, true);
  ctrl.Update(kStandInStep);
  EXPECT_EQ(sound.Take(), Calls{"play wind.ogg looping on MUSIC"}) << "no channel is named forest";
  ctrl.ClearPlaylists("MUSIC", sfx::PLAY_STREAM, true, 0.5f);
  EXPECT_EQ(sound.Take(), Calls{"stop Playlist_MUSIC over 0.5"});
  EXPECT_EQ(ctrl.GetPlaylistCount(), 2u);
  ctrl.ClearAll(false, 0.0f);
  EXPECT_EQ(sound.Take(), Calls{"end loop Playlist_forest"}) << "unstopped, the tune ends with its run";
  EXPECT_EQ(ctrl.GetPlaylistCount(), 0u);
  EXPECT_TRUE(sound.IsPlaying("Playlist_forest"));
}

// Without gaps the list asks how long its entry has left and looks again at its end, so the next
// entry follows at once; with gaps it keeps to its quarter-second checks and never asks.
TEST(PlaylistStandIn, WithoutGapsTheNextEntryFollowsTheEndOfTheLastBetweenTwoChecks) {
  cl_StandInSound sound;
  sfx::cl_PlaylistCtrl ctrl(sound);
  sfx::cl_Playlist* music = ctrl.GetPlaylist("AMBIENT", sfx::PLAY_SAMPLE, true);
  music->AddEntry(base::ToolPath("a.wav"), 1.0f);
  music->AddEntry(base::ToolPath("b.wav"), 1.0f);
  ctrl.Update(kStandInStep);
  ASSERT_EQ(sound.Take().size(), 1u);
  sound.left = kStandInStep;  // it ends one step after the check
  ctrl.Update(0.25f);
  ctrl.Update(kStandInStep);
  sound.playing.clear();
  EXPECT_EQ(sound.Take(), Calls{});
  ctrl.Update(kStandInStep);
  EXPECT_EQ(sound.Take().size(), 1u) << "the next entry waited for the quarter-second check";

  cl_StandInSound other;
  sfx::cl_PlaylistCtrl withGaps(other);
  sfx::cl_Playlist* gapped = withGaps.GetPlaylist("MUSIC", sfx::PLAY_STREAM, true);
  gapped->AddEntry(base::ToolPath("c.ogg"), 1.0f);
  gapped->SetGaps(1.0f, 2.0f);
  other.left = kStandInStep;
  for (int i = 0; i < 16; ++i) withGaps.Update(kStandInStep);
  EXPECT_EQ(other.Take(), Calls{"play c.ogg on MUSIC"}) << "with gaps a lone tune does not loop";
  EXPECT_EQ(other.leftAsked, 0);
}

// An entry at whose name no file stands (a pipe, a folder, a device) is tried once and dropped,
// every entry of that name with it: the list plays on with the rest and never opens it again,
// until a script adds it anew.
TEST(PlaylistStandIn, AnEntryThatIsNoFileIsTriedOnceAndDroppedWhileTheRestPlaysOn) {
  cl_StandInSound sound;
  sound.notFiles = {"pipe.ogg"};
  sfx::cl_PlaylistCtrl ctrl(sound);
  sfx::cl_Playlist* music = ctrl.GetPlaylist("MUSIC", sfx::PLAY_SAMPLE, true);
  for (const char* file : {"pipe.ogg", "tune.ogg", "pipe.ogg"}) music->AddEntry(base::ToolPath(file), 1.0f);
  int pipeTries = 0, tunePlays = 0;
  const auto count = [&] {
    for (const std::string& call : sound.Take()) {
      pipeTries += call == "play pipe.ogg on MUSIC";
      tunePlays += call == "play tune.ogg on MUSIC";
    }
  };
  for (int i = 0; i < 400; ++i) {  // each entry ends after a second
    if (i % 16 == 15) sound.playing.clear();
    ctrl.Update(kStandInStep);
    count();
  }
  EXPECT_EQ(pipeTries, 1);
  EXPECT_GE(tunePlays, 20);
  EXPECT_EQ(music->GetEntryCount(), 1u);

  music->AddEntry(base::ToolPath("pipe.ogg"), 1.0f);
  for (int i = 0; i < 400; ++i) {
    if (i % 16 == 15) sound.playing.clear();
    ctrl.Update(kStandInStep);
    count();
  }
  EXPECT_EQ(pipeTries, 2) << "added anew, it is looked at once more";
}

}  // namespace
