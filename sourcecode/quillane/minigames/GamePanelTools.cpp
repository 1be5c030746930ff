/*
 * Small helpers shared by the mini-game panels. They load a picture into an image cropped to its
 * painted size, switch the mouse cursor by texture label, play a game sample, find the mouse's
 * edge exit zone and draw its hint, frame a picked piece, and raise mission values. Only the
 * cursor pair shares state: SetGameCursor writes the label in g_gameCursor and GetGameCursor reads
 * it.
 */
#include "quillane/minigames/GamePanelTools.h"

#include "base/FileTools.h"
#include "base/Imaging.h"
#include "base/String.h"
#include "base/file/DataPath.h"
#include "base/resource/MultiFileFormatLoader.h"
#include "base/system.h"
#include "graphics/Texture.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/gfx.h"
#include "graphics/image/Image.h"
#include "quillane/core/GameState.h"
#include "quillane/screen/FontScope.h"
#include "quillane/screen/ScreenDraw.h"
#include "sound/Sfx.h"

namespace quillane {

bool CompileImageOwnSize(gfx::cl_Image& image, const char* file) {
  base::cl_Bitmap32 bitmap;
  const base::DataName picture = base::ReadName("mini-game data", "picture", file ? file : "");
  const bool loaded = base::FileExists(picture) &&
                      base::tMultiFileFormatLoader<base::cl_Bitmap32>::LoadFileMultiFormat(picture, &bitmap);
  int width = 0, height = 0;
  // Width and height stay 0 when the load failed, so the image below is created empty.
  if (loaded) gfx::PaintedExtent(bitmap, width, height);
  image.CreateFromBitmap(&bitmap, 0, 0, width, height, false, true);
  return loaded;
}

namespace {

base::String g_gameCursor;  // main thread only, as every cursor change

}  // namespace

void SetGameCursor(const char* label) {
  gfx::cl_Texture* cursor = label ? gfx::TextureExists(label) : nullptr;
  // A null or unknown label leaves both the shown cursor and the remembered label as they were.
  if (!cursor) return;
  gfx::SetCursor(nullptr, cursor);
  g_gameCursor = label;
}

const char* GetGameCursor() { return g_gameCursor.c_str(); }

float PlayGameSound(const base::FileName& file, const char* name, float volume, const char* channel) {
  sfx::st_PlayParams params;
  params.volume = volume;
  params.pan = 1.0f;
  params.loop = false;
  params.ignoreFx = true;
  const float length = sfx::PlaySound(sfx::PLAY_SAMPLE, file, name, channel, params);
  // A negative length from the sound system is reported as 0, the value meaning nothing plays.
  return length > 0.0f ? length : 0.0f;
}

float PlayGameSound(const char* file, const char* name, float volume, const char* channel) {
  // A game names its own sounds: through the door all the same.
  return PlayGameSound(base::ReadName("mini-game", "sound", file ? file : ""), name, volume, channel);
}

int EdgeZoneAt(int mouseX) {
  // The left zone is x below 18 (x + 32 < 50), so x = 17 gives EDGE_LEFT and x = 18 gives none. On
  // a 1024-wide window, the right zone starts at x = 975.
  if (mouseX + 32 < 50) return EDGE_LEFT;
  if (mouseX > base::sys::GetWindowWidth() - 50) return EDGE_RIGHT;
  return EDGE_NONE;
}

void DrawExitHint(int edge) {
  if (edge != EDGE_LEFT && edge != EDGE_RIGHT) return;
  cl_FontScope font(gfx::FontExists("tooltip"));
  base::tString<base::BaseUnicodeString> text;
  base::sys::Localize("#gui_x0_324 Exit", text);
  const float y = base::sys::GetWindowHeight() / 2.0f;
  const float x = edge == EDGE_LEFT ? 10.0f : base::sys::GetWindowWidth() - 10.0f;
  DrawTextCentered(x, y, text.c_str(), 0xFFFFFFFFu, 0xFF191919u, false);
}

void DrawPickFrame(float left, float top, float right, float bottom) {
  // i = 0 draws the dark line on the rectangle itself, and i = 1 and 2 draw light lines one and
  // two pixels outside it.
  for (int i = 0; i < 3; ++i)
    gfx::DrawRect(static_cast<int>(left) - i, static_cast<int>(top) - i, static_cast<int>(right) + i,
                  static_cast<int>(bottom) + i, i == 0 ? kPickFrameDark : kPickFrameLight);
  gfx::SetBlendNone();  // the textures' own colours again after the flat lines
  gfx::SetBlendAlpha(true);
}

void RaiseMissionValue(const char* name, int amount) {
  // Without a session the value reads as -1; the amount then counts from 0.
  const int value = GetMissionState(name);
  SetMissionState(name, (value > 0 ? value : 0) + amount);
}

void RaiseSkill(int bonus) { RaiseMissionValue("Skill", bonus); }

}  // namespace quillane
