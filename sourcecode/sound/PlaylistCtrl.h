// Named playlists of sound files for music and ambience: each plays one entry at a time, picked
// at random, on the channel of its own name ("MUSIC" when no channel has it), and after an entry
// ends waits a random gap before the next. A list of streams with one entry and no gaps is one
// tune that follows itself: it plays as a looping stream, each run joined to the last without a
// gap, until the list changes (a gap, another entry, another file or volume) or is cleared; then
// the run playing is its last. The controller is the sound system's one add-on module, updated
// every frame; it reaches the sound system only through what it is handed (i_PlaylistSound).
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/file/FileName.h"
#include "sound/SoundTypes.h"

namespace sfx {

// PlayStream's answer for an entry that cannot play while its name stands as it does: something
// other than a file is there (a FIFO, a folder, a device). Said in its line.
inline constexpr float kEntryNotAFile = -2.0f;

// What the playlists ask of the sound system, and all they may.
class i_PlaylistSound {
 public:
  virtual ~i_PlaylistSound() = default;
  // Plays the entry's file (a stream for kind 2) under soundName on the channel, replacing a sound
  // of that name; its length, -1.0 when it cannot play, kEntryNotAFile when no file is at the name.
  virtual float PlayStream(int kind, const base::FileName& fileName, const char* soundName, const char* channelName,
                           const st_PlayParams& params) = 0;
  virtual bool IsPlaying(const char* soundName) = 0;  // a stream still opening counts as playing
  // Seconds until the sound runs out; -1 when unknown, still opening or looping.
  virtual float SecondsLeft(const char* soundName) = 0;
  // A looping stream's run playing now is its last.
  virtual bool EndLoop(const char* soundName) = 0;
  virtual bool StopSound(const char* soundName, float fadeTime) = 0;
  virtual bool HasChannel(const char* channelName) const = 0;
};

class cl_Playlist {
 public:
  cl_Playlist(const char* name, int kind, i_PlaylistSound& sound);  // starts at its first update

  // The same file may come more than once; one its list dropped as no file is taken again.
  void AddEntry(const base::FileName& fileName, float volume);
  void RemoveEntries(const char* fileName);           // a playing entry plays on
  void SetGaps(float shortest, float longest);        // seconds between two entries
  // Looks at its sound four times a second (without gaps also at the end of the entry playing);
  // starts the next entry once the gap has passed. A tune it plays looping ends with its current
  // run at the first update after the list changed. An entry at whose name something other than a
  // file stands is dropped from the list, its line said: it is not opened again while the list
  // plays.
  void Update(float dt);
  // Lets a tune it plays looping end with its current run (the list is going or has changed).
  void EndLoop();

  const std::string& GetName() const { return m_name; }
  const std::string& GetSoundName() const { return m_soundName; }  // "Playlist_" + name
  int GetKind() const { return m_kind; }
  size_t GetEntryCount() const { return m_entries.size(); }

 private:
  struct st_Entry {
    base::FileName file;
    float volume = 1.0f;
  };
  const char* Channel();  // the playlist's own name when a channel has it, else "MUSIC"
  bool Seamless() const;  // one stream entry, no gaps: played as a looping stream
  bool LoopFits() const;  // the list is still the one entry the looping tune plays

  i_PlaylistSound& m_sound;
  std::vector<st_Entry> m_entries;
  std::string m_name;
  std::string m_soundName;
  int m_kind;
  float m_nextStart = -1.0f;  // -1: at once; 0: a gap is to be drawn
  float m_clock = 0.0f;
  float m_nextCheck = 0.0f;
  float m_shortestGap = 0.0f;
  float m_longestGap = 0.0f;
  bool m_namedNoChannel = false;  // said once in the log
  bool m_looping = false;         // its sound is the looping stream of its one entry
  st_Entry m_loopEntry;           // that entry, as it was when the loop started
};

class cl_PlaylistCtrl final : public i_SoundModule {
 public:
  explicit cl_PlaylistCtrl(i_PlaylistSound& sound) : m_sound(sound) {}  // sound outlives it
  void Update(float dt) override;

  // The first playlist of that name (null reads as "") and kind; made when create is set.
  cl_Playlist* GetPlaylist(const char* name, int kind, bool create);
  // Removes every playlist of that name (null reads as "") and kind, first stopping its sound
  // over fadeTime when stopSound is set.
  void ClearPlaylists(const char* name, int kind, bool stopSound, float fadeTime);
  // The same for every playlist.
  void ClearAll(bool stopSound, float fadeTime);
  size_t GetPlaylistCount() const { return m_playlists.size(); }

 private:
  template <class Selected>
  void Clear(Selected&& selected, bool stopSound, float fadeTime);

  i_PlaylistSound& m_sound;
  std::list<std::unique_ptr<cl_Playlist>> m_playlists;
};

// The sound system's controller (null when no sound system lives).
cl_PlaylistCtrl* GetPlaylistCtrl();

}  // namespace sfx
