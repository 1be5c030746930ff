/*
 * Forwards the game's video calls to the global player from GetVideoPlayer; with no player, play
 * returns -1.0, pause and stop do nothing, playing reads false and the time reads -1.0.
 */
#include "graphics/video/VideoFunctions.h"

#include "base/system.h"
#include "graphics/video/VideoPlayer.h"
#include "win32dx9/Platform.h"

namespace gfx {

// Fits the clip into the whole window, from (0, 0) to its width and height, so the player counts
// it as filling the window.
float PlayVideoFullscreen(const base::FileName& file, float volume) {
  cl_VideoPlayer* player = GetVideoPlayer();
  if (!player) return -1.0f;
  return player->Play(file, win32dx9::GetMainWindow(), 0.0f, 0.0f, static_cast<float>(base::sys::GetWindowWidth()),
                      static_cast<float>(base::sys::GetWindowHeight()), volume);
}

void PauseVideo(bool pause) {
  if (cl_VideoPlayer* player = GetVideoPlayer()) player->Pause(pause);
}

void StopVideo() {
  if (cl_VideoPlayer* player = GetVideoPlayer()) player->Stop();
}

bool IsVideoPlaying() {
  cl_VideoPlayer* player = GetVideoPlayer();
  return player && player->IsPlaying();
}

float GetVideoTime() {
  cl_VideoPlayer* player = GetVideoPlayer();
  return player ? player->GetTime() : -1.0f;
}

}  // namespace gfx
