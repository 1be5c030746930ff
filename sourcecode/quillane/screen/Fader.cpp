/*
 * Runs a full-window cover that fades in or out, with optional localized text over a decorated
 * frame. Start picks the direction and duration, Update moves m_value toward 1 or 0 by dt /
 * m_duration per frame, and Render draws the cover with an alpha taken from m_value. Text appears
 * only once the cover is at least half opaque. FadeFromFull starts a countdown that runs m_value
 * down while drawing the cover at zero alpha. When the countdown ends, the state is STATE_COVERED
 * with m_value 0, which Render then skips.
 */
#include "quillane/screen/Fader.h"

#include <cmath>

#include "base/system.h"
#include "graphics/Texture.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/gfx.h"
#include "graphics/image/Image.h"
#include "quillane/screen/ScreenDraw.h"
#include "quillane/screen/ScreenLayout.h"

namespace {

// Colour bits only; the fade's alpha is ORed into the top byte when it is drawn.
constexpr uint32_t kCoverColour = 0x00120D05u;  // a very dark brown
constexpr uint32_t kFaderText = 0x00F0F0C8u;

// Alpha 0..255 as a byte; NaN reads as 0.
uint8_t FaderAlpha(float alpha) { return alpha > 0.0f ? static_cast<uint8_t>(MinFloat(alpha, 255.0f)) : 0; }

}  // namespace

// A duration that is zero, negative or NaN jumps straight to the end state and value. Otherwise
// only the state changes, so a fade continues from the current m_value.
void cl_Fader::Start(bool cover, float duration, base::tString<base::BaseString> text, uint32_t flags) {
  if (!(duration > 0.0f)) {
    m_state = cover ? STATE_COVERED : STATE_UNCOVERED;
    m_value = cover ? 1.0f : 0.0f;
  } else {
    m_state = cover ? STATE_COVERING : STATE_UNCOVERING;
  }
  m_text = std::move(text);
  m_duration = duration;
  m_flags = flags;
}

void cl_Fader::FadeFromFull(float duration) {
  m_text = "";
  m_duration = duration;
  m_flags = 0;
  m_value = 1.0f;
  m_state = STATE_COUNTDOWN;
}

// A frame longer than kMaxFrameTime counts as no time at all, so a stall does not jump the fade.
// The step is dt / m_duration, so 0.5 s of a 2 s fade gives 0.25.
void cl_Fader::Update(float dt) {
  if (dt > kMaxFrameTime) dt = 0.0f;
  const bool timed = m_duration > 0.0f;
  switch (m_state) {
    case STATE_COVERING:
      m_value = timed ? ApproachFloat(1.0f, m_value, dt / m_duration) : 1.0f;
      if (m_value >= 1.0f) m_state = STATE_COVERED;
      break;
    case STATE_UNCOVERING:
    case STATE_COUNTDOWN:
      m_value = timed ? ApproachFloat(0.0f, m_value, dt / m_duration) : 0.0f;
      // The countdown also runs toward 0, but it finishes in STATE_COVERED.
      if (m_value <= 0.0f) m_state = m_state == STATE_UNCOVERING ? STATE_UNCOVERED : STATE_COVERED;
      break;
    default:
      break;
  }
}

void cl_Fader::Render() {
  if (!(m_value > 0.0f) || m_state == STATE_UNCOVERED) return;
  // FLAG_EASED reshapes the linear value through SinToUnit before it becomes alpha.
  const float a = (m_flags & FLAG_EASED) ? SinToUnit(m_value) : m_value;
  const float alpha = m_state == STATE_COUNTDOWN ? 0.0f : a * 255.0f;
  const float w = static_cast<float>(base::sys::GetWindowWidth()), h = static_cast<float>(base::sys::GetWindowHeight());
  // With FLAG_BLENDER_FRAME, the dialog frame's corner pieces are drawn at full alpha while only
  // its fill follows the fade.
  if (m_flags & FLAG_BLENDER_FRAME)
    DrawDialogFrame(0.0f, 0.0f, w, h, FaderAlpha(alpha), 255);
  else
    gfx::FillRect(0.0f, 0.0f, w, h, static_cast<uint32_t>(FaderAlpha(alpha)) << 24 | kCoverColour);

  // NaN alpha fails the test as well, so no text is drawn then.
  if (m_text.empty() || !(alpha >= 128.0f)) return;
  DrawBlenderFrame(alpha);
  base::tString<base::BaseUnicodeString> shown;
  base::sys::Localize(m_text.c_str(), shown);
  gfx::cl_Font* previous = gfx::GetFont();
  if (gfx::cl_Font* font = gfx::FontExists("screen_blender")) gfx::SetFont(font);
  // The text fades in during the second half of the cover.
  const uint32_t colour = static_cast<uint32_t>(FaderAlpha((alpha - 128.0f) * 2.0f)) << 24 | kFaderText;
  // Centred on the window's middle. The x is clamped before conversion so a huge width cannot
  // overflow the int.
  const float x = w * 0.5f - gfx::GetTextWidthW(shown.c_str()) * 0.5f;
  gfx::DrawTextW(static_cast<int>(ClampFloat(x, -1e8f, 1e8f)), static_cast<int>(h * 0.5f), shown.c_str(), colour);
  if (previous) gfx::SetFont(previous);
}

// Corner pieces sit at the game viewport's top and bottom. The left corners sit at window x 0
// rather than the viewport's left edge. Missing images or textures are skipped. The two tiled
// bands lie 49–57 pixels below the top and 48–56 pixels above the bottom.
void cl_Fader::DrawBlenderFrame(float alpha) {
  const base::tRectf v = GetGameViewportRect();
  const float left = v.min.x, top = v.min.y, right = v.max.x, bottom = v.max.y;
  gfx::SetBlendNone();
  gfx::SetBlendAlphaTextureColor(FaderAlpha(std::round(alpha)), true);
  auto width = [](gfx::cl_Image* image) { return static_cast<float>(image->GetWidth()); };
  auto height = [](gfx::cl_Image* image) { return static_cast<float>(image->GetHeight()); };

  float tileStart = 0.0f;
  // Without the right-hand corner the tiles run to the frame's right edge (a band from there to
  // the window's left edge would be drawn mirrored).
  float tileEnd = right;
  if (gfx::cl_Image* i = gfx::ImageExists("ScreenBlenderLeftUpper")) {
    gfx::DrawImage(i, 0.0f, top, 1.0f);
    // The band starts one pixel inside the upper-left corner's right edge.
    tileStart = width(i) - 1.0f;
  }
  if (gfx::cl_Image* i = gfx::ImageExists("ScreenBlenderLeftLower")) gfx::DrawImage(i, 0.0f, bottom - height(i), 1.0f);
  if (gfx::cl_Image* i = gfx::ImageExists("ScreenBlenderRightLower"))
    gfx::DrawImage(i, right - width(i), bottom - height(i), 1.0f);
  if (gfx::cl_Image* i = gfx::ImageExists("ScreenBlenderRightUpper")) {
    gfx::DrawImage(i, right - width(i), top, 1.0f);
    // With the upper-right corner present, the bands stop at that corner's left edge.
    tileEnd = right - width(i);
  }
  const float centre = (left + right) * 0.5f;
  if (gfx::cl_Image* i = gfx::ImageExists("ScreenBlenderUpperDecorator"))
    gfx::DrawImage(i, centre - width(i) * 0.5f, top, 1.0f);
  if (gfx::cl_Image* i = gfx::ImageExists("ScreenBlenderLowerDecorator"))
    gfx::DrawImage(i, centre - width(i) * 0.5f, bottom - height(i), 1.0f);
  if (gfx::cl_Texture* t = gfx::TextureExists("ScreenBlenderUpperTile"))
    gfx::DrawTextureQuad(base::tRectf(tileStart, top + 49.0f, tileEnd, top + 57.0f), t);
  if (gfx::cl_Texture* t = gfx::TextureExists("ScreenBlenderLowerTile"))
    gfx::DrawTextureQuad(base::tRectf(tileStart, bottom - 56.0f, tileEnd, bottom - 48.0f), t);
}
