// The game's menu button: its pictures and text colours by state, and its mouse-over sound.
#include "quillane/gui/MainMenuButton.h"

#include <cmath>
#include <new>

#include "base/app/ICMD.h"
#include "base/math/Color.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/gfx.h"
#include "graphics/image/Image.h"
#include "quillane/screen/InterfaceSounds.h"
#include "quillane/screen/ScaledView.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace {

using base::kWhite;

// Half-open test: the left and top edges count as inside, the right and bottom edges do not, so a
// point exactly on the right edge is outside.
bool WithinRect(const base::st_ScreenRect& r, float x, float y) {
  return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

}  // namespace

cl_MainMenuButton::cl_MainMenuButton(const char* label, const char* text, float x, float y, bool enabled) {
  m_Label = label;
  m_Text = text;
  m_Flags = base::WF_CENTER_TEXT;
  m_Pressed = false;
  // The button's box starts one pixel right of and three pixels above the given point. Its size is
  // always 160 by 25, whatever the text is.
  m_Rect = {x + 1, y - 3, 160, 25};
  if (!enabled) SetFlag(base::WF_DISABLED, true);
}

cl_MainMenuButton* CreateMainMenuButton(const char* label, const char* text, float x, float y, bool enabled) {
  // Nothrow allocation: on failure this returns null instead of throwing, so callers must check
  // the result.
  return new (std::nothrow) cl_MainMenuButton(label, text, x, y, enabled);
}

void cl_MainMenuButton::Render(float px, float py) {
  UpdateRect(px, py);
  gfx::SetBlendNone();
  gfx::SetBlendAlpha(true);
  if (gfx::cl_Font* font = gfx::FontExists("game")) gfx::SetFont(font);
  const char16_t* text = win32dx9::LocalizeCaption(m_Text);
  // The text is centred on the rectangle before left and top are floored. For example, left 100.4,
  // right 260.4 and a text width of 50 give floor(180.4 - 25) = 155.
  const float textX = std::floor((m_AbsRect.left + m_AbsRect.right) * 0.5f - gfx::GetTextWidthW(text) * 0.5f);
  m_AbsRect.left = std::floor(m_AbsRect.left);
  m_AbsRect.top = std::floor(m_AbsRect.top);
  const char* image = "menubutton_default";
  uint32_t colour = 0xFFF0F0C8u;
  float textY = m_AbsRect.top + 1;
  base::cl_GUI* gui = GetGUI();
  const bool modalOpen = gui && !gui->GetModalWindows().empty();
  // Disabled beats pressed, and pressed beats hover. Hover counts only while no modal window is
  // open, so a menu behind a message box does not light up.
  if (HasFlag(base::WF_DISABLED)) {
    image = "menubutton_disabled";
    colour = 0xFF969696u;
  } else if (m_Pressed) {
    image = "menubutton_pressed";
    colour = kWhite;
    textY = m_AbsRect.top + 2;
  } else if (const base::tVector2<float> mouse = cl_ScaledView::Mouse();
             !modalOpen && WithinRect(m_AbsRect, mouse.x, mouse.y)) {
    image = "menubutton_highlight";
    colour = 0xFFFFFFF0u;
  }
  // A missing picture is skipped, but the text is still drawn.
  if (gfx::cl_Image* picture = gfx::ImageExists(image)) gfx::DrawImage(picture, m_AbsRect.left, m_AbsRect.top, 1.0f);
  gfx::DrawTextW(static_cast<int>(textX), static_cast<int>(textY), text, colour);
}

bool cl_MainMenuButton::ProcessInput(base::ICMD& cmd) {
  if (cmd.type == base::ICMD::MOUSE_MOVE) {
    const bool inside = HitTest(cmd);
    // The sound plays only when the pointer enters the button, not on every move inside it.
    // m_Hovered is set before the base button handles the command.
    if (inside && !m_Hovered) PlayMouseOverSound();
    m_Hovered = inside;
  }
  return base::cl_Button::ProcessInput(cmd);
}
