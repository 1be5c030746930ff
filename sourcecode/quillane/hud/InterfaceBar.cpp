// The interface bar: its buttons, the auto-fade, button enabling and drawing.
#include "quillane/hud/InterfaceBar.h"

#include <cmath>
#include <numbers>

#include "base/String.h"
#include "base/app/ICMD.h"
#include "base/data/Variant.h"
#include "base/math/Color.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/gfx.h"
#include "quillane/hud/InterfaceServices.h"
#include "quillane/hud/TokenBar.h"
#include "quillane/screen/InterfaceSounds.h"
#include "quillane/screen/ScreenDraw.h"
#include "quillane/screen/ScreenLayout.h"

namespace {
using base::kWhite;
using base::kOutline;
// The side of each highlight button's square, which serves as both its hit area and the origin of
// its glow.
constexpr float kButtonSize = 32.0f;
// The buttons are placed from the top-left of the right piece, and the token bar's width leaves
// this piece out.
constexpr float kDecorWidth = 256.0f;   // "fluff_left" and "fluff_right"
constexpr float kDecorHeight = 128.0f;
constexpr float kMidStep = 32.0f;       // "fluff_mid"
// The middle pieces sit 14 pixels above the band's bottom, not at the top used by the side pieces.
constexpr float kMidRise = 14.0f;
// The token bar's offset from the band's top-left corner. In a wide aspect the bar is lifted a
// further 12 pixels.
constexpr float kTokenBarX = 80.0f, kTokenBarY = 16.0f, kWideTokenBarLift = 12.0f;

// A button's label, which ProcessEvent matches against "ctrl_label", together with its offset and
// the tooltip key that is localised into the button's text.
struct st_ButtonPlace {
  const char* label;
  float x, y;  // from (right − 256, bottom − 128) of the bar's band
  const char* tooltip;
};

// ORDER BARBUTTONS: options, load/save, journal.
constexpr st_ButtonPlace kButtons[] = {
    {"options", 177.0f, 68.0f, "#inter2_2572 Ingame Menu"},
    {"loadsave", 210.0f, 42.0f, "#inter2_2576 Load and Save Menu"},
    {"journal", 215.0f, 81.0f, "#inter2_2580 Diary"},
};

// True only when a window with this label exists under root and is not hidden. A null root or an
// unknown label counts as not shown.
bool PanelShown(base::cl_Window* root, const char* label) {
  base::cl_Window* panel = root ? root->FindByLabel(label) : nullptr;
  return panel && !panel->HasFlag(base::WF_HIDDEN);
}

void SetEnabled(base::cl_Window* w, bool enabled) {
  // A null window is ignored, so an empty button slot does no harm.
  if (w) w->SetFlag(base::WF_DISABLED, !enabled);
}

}  // namespace

// ---- cl_InterfaceBarButtonHighlight

cl_InterfaceBarButtonHighlight::cl_InterfaceBarButtonHighlight(const char* label, float x, float y) {
  m_Label = label;
  // The button is placed in window pixels, because the bar's own origin is (0, 0).
  m_Rect = {x, y, kButtonSize, kButtonSize};
}

void cl_InterfaceBarButtonHighlight::Update(float dt) {
  if (!m_blink) return;
  // The phase advances by pi each second and wraps at pi, so sin runs from 0 to 1 and back to 0
  // once per second. At phase 0 the glow is 255; half a second in (phase pi/2) it is 0.
  m_blinkPhase += dt * std::numbers::pi_v<float>;
  if (m_blinkPhase >= std::numbers::pi_v<float>) m_blinkPhase -= std::numbers::pi_v<float>;
  m_glowAlpha = 255.0f - std::sin(m_blinkPhase) * 255.0f;
}

bool cl_InterfaceBarButtonHighlight::ProcessInput(base::ICMD& cmd) {
  if (cmd.type == base::ICMD::MOUSE_MOVE) {
    const bool hovered = HitTest(cmd);
    // The sound plays only on the move that enters the button, not on every move made over it.
    // m_hovered also decides whether Render shows the tooltip.
    if (hovered && !m_hovered) PlayMouseOverSound();
    m_hovered = hovered;
  }
  return base::cl_Button::ProcessInput(cmd);
}

void cl_InterfaceBarButtonHighlight::Render(float px, float py) {
  base::cl_Window::UpdateRect(px, py);
  const float mx = static_cast<float>(base::sys::MouseX()), my = static_cast<float>(base::sys::MouseY());
  // Hover for the glow is taken from the current pointer position, independent of the last move
  // event.
  const bool mouseOver = m_AbsRect.left <= mx && mx < m_AbsRect.right && m_AbsRect.top <= my && my < m_AbsRect.bottom;
  const bool disabled = HasFlag(base::WF_DISABLED);
  // The checks run in priority order: disabled, then pressed or hovered, then blinking. A button
  // in none of these states draws neither its glow nor its tooltip.
  if (disabled)
    gfx::SetBlendInvMultiply();
  else if (m_Pressed || mouseOver)
    gfx::SetBlendMultiply(255);
  else if (m_blink)
    gfx::SetBlendMultiply(static_cast<uint8_t>(ClampFloat(m_glowAlpha, 0.0f, 255.0f)));
  else
    return;
  // The glow is drawn 16 pixels up and left of the 32-pixel button, and a second time while the
  // button is pressed.
  DrawPictureAt("fluffy_glow", m_AbsRect.left - 16.0f, m_AbsRect.top - 16.0f, 1.0f);
  if (m_Pressed) DrawPictureAt("fluffy_glow", m_AbsRect.left - 16.0f, m_AbsRect.top - 16.0f, 1.0f);
  // The tooltip appears only while hovered (as of the last move event), only when enabled, and
  // only when there is text.
  if (!m_hovered || disabled || m_WideText.empty()) return;
  gfx::cl_Font* previous = gfx::GetFont();
  // The "tooltip" font is used when it exists, and the previous font is restored afterwards.
  if (gfx::cl_Font* font = gfx::FontExists("tooltip")) gfx::SetFont(font);
  gfx::SetBlendNone();
  gfx::SetBlendAlpha(true);
  // The tooltip is centred over the button, 5 pixels above its top.
  DrawTextCentered((m_AbsRect.left + m_AbsRect.right) * 0.5f, m_AbsRect.top - 5.0f, m_WideText.c_str(), kWhite,
                   kOutline, true);
  if (previous) gfx::SetFont(previous);
}

// ---- cl_InterfaceBar

bool cl_InterfaceBar::IsAutoFadeOff() {
  // A missing option leaves fading on. Both string and numeric values are accepted, and only a
  // value of exactly 0 turns fading off.
  const base::Variant* value = base::sys::GetOptionValue("Game/AutoFadeInterface/Value");
  if (!value) return false;
  const double v = value->is_string() ? base::str::ascii_to_real(value->get_string()) : value->get_double();
  return v == 0.0;
}

cl_InterfaceBar::cl_InterfaceBar() {
  m_Label = "InterfaceBar";
  const base::tRectf band = GetInterfaceBarRect();
  // The bar's own place is the origin: its children are placed in window pixels.
  m_Rect = {0.0f, 0.0f, static_cast<float>(base::sys::GetWindowWidth()), static_cast<float>(base::sys::GetWindowHeight())};
  // The hit-tested rectangle starts as the band. UpdateRect later recomputes it from the scene
  // height.
  m_AbsRect = {band.min.x, band.min.y, band.max.x, band.max.y};
  // Target and alpha start equal, so there is no fade at start. The bar starts fully shown only
  // when auto-fade is off.
  m_fadeTarget = m_alpha = IsAutoFadeOff() ? 1.0f : 0.0f;
  m_tokenBar = new cl_TokenBar;
  m_tokenBar->m_Label = "TokenBar";
  AddChild(m_tokenBar);
  // The top-left of the right decor piece, from which kButtons' offsets are measured. For a band
  // ending at (1024, 768), this point is (768, 640), which puts "options" at (945, 708).
  const float x = band.max.x - kDecorWidth, y = band.max.y - kDecorHeight;
  // The slots are in ORDER BARBUTTONS, so index i pairs each slot with kButtons[i].
  cl_InterfaceBarButtonHighlight** slots[] = {&m_optionsButton, &m_loadSaveButton, &m_journalButton};
  for (int i = 0; i < 3; ++i) {
    auto* button = new cl_InterfaceBarButtonHighlight(kButtons[i].label, x + kButtons[i].x, y + kButtons[i].y);
    base::sys::Localize(kButtons[i].tooltip, button->m_WideText);
    button->UpdateRect(0.0f, 0.0f);  // input may come before the first drawing
    AddChild(button);
    *slots[i] = button;
  }
  const float lift = IsWideAspect() ? kWideTokenBarLift : 0.0f;
  // The token bar spans from the band's left edge plus 80 up to the right decor, and is 64 pixels
  // tall. For a band 1024 wide, its width is 1024 − 80 − 256 = 688.
  m_tokenBar->m_Rect = {band.min.x + kTokenBarX, band.min.y + kTokenBarY - lift,
                        band.max.x - band.min.x - kTokenBarX - kDecorWidth, 64.0f};
  m_tokenBar->UpdateRect(0.0f, 0.0f);
}

cl_InterfaceBarButtonHighlight* cl_InterfaceBar::GetButton(const char* label) const {
  // A null result means the label is unknown or its slot is empty.
  for (cl_InterfaceBarButtonHighlight* b : {m_optionsButton, m_loadSaveButton, m_journalButton})
    if (b && base::str::equals(b->m_Label.c_str(), label)) return b;
  return nullptr;
}

// Only the target is set here. Update moves alpha towards it, except in a cutscene or with
// auto-fade off, where Update overrides both values.
void cl_InterfaceBar::Show(bool visible) { m_fadeTarget = visible ? 1.0f : 0.0f; }

void cl_InterfaceBar::SetJournalBlink(bool blink) {
  if (m_journalButton) m_journalButton->m_blink = blink;
}

void cl_InterfaceBar::SyncTokenBarMode() {
  if (m_tokenBar) m_tokenBar->SyncMode(false);
}

// The window offsets are ignored. Without a scene, the previous rectangle is kept.
void cl_InterfaceBar::UpdateRect(float, float) {
  float sceneHeight = 0.0f;
  if (!hud::GetSceneHeight(sceneHeight)) return;
  const int w = base::sys::GetWindowWidth(), h = base::sys::GetWindowHeight();
  // The bar is always at least 80 pixels tall. With a 720-pixel-high window and a scene 700 high,
  // top becomes 640.
  float top = MinFloat(static_cast<float>(h) - 80.0f, sceneHeight);
  // The art of these two sizes was made with the bar right under the scene.
  if ((w == 1024 && h == 768) || (w == 1280 && h == 1024)) top = sceneHeight;
  m_AbsRect = {0.0f, top, static_cast<float>(w), static_cast<float>(h)};
}

bool cl_InterfaceBar::IsMenuOpen() {
  base::cl_Window* root = GetGUI();
  // True when any one of the three panels is shown under the GUI root.
  return PanelShown(root, "IngameMenuPanel") || PanelShown(root, "LoadSavePanel") || PanelShown(root, "OptionsPanel");
}

void cl_InterfaceBar::EnableButtons() {
  base::cl_Window* buttons[] = {m_optionsButton, m_loadSaveButton, m_journalButton};
  bool enable[3] = {true, true, true};
  // The first matching case wins. While the token bar is in dialog mode or carrying a token, every
  // button is disabled. With the diary open, only the journal button stays usable. With a menu
  // panel shown, all buttons are disabled.
  if (m_tokenBar && (m_tokenBar->IsDialogMode() || m_tokenBar->GetCarried())) {
    enable[0] = enable[1] = enable[2] = false;
  } else if (hud::IsDiaryVisible()) {
    enable[0] = enable[1] = false;
  } else if (IsMenuOpen()) {
    enable[0] = enable[1] = enable[2] = false;
  }
  for (int i = 0; i < 3; ++i) SetEnabled(buttons[i], enable[i]);
}

void cl_InterfaceBar::Update(float dt) {
  const bool tokensIdle = !m_tokenBar || m_tokenBar->IsIdle();
  // Dialogue, pending dialogue lines or a busy token bar all count as busy.
  const bool busy = hud::IsDialogActive() || hud::GetDialogPendingCount() > 0 || !tokensIdle;
  if (hud::IsCutscene()) {
    // In a cutscene the bar snaps, without fading, to shown only while the token bar is busy.
    m_alpha = m_fadeTarget = tokensIdle ? 0.0f : 1.0f;
  } else if (IsAutoFadeOff()) {
    // With auto-fade off, the bar stays fully shown.
    m_alpha = m_fadeTarget = 1.0f;
  } else {
    const base::tRectf band = GetInterfaceBarRect();
    const float mx = static_cast<float>(base::sys::MouseX()), my = static_cast<float>(base::sys::MouseY());
    const bool inside = band.min.x <= mx && mx < band.max.x && band.min.y <= my && my < band.max.y;
    // Being busy keeps the bar shown and resets the idle timer. The pointer inside the band only
    // resets the timer and never raises the target, since revealing is ProcessInput's job.
    // Otherwise the bar hides once it has been idle longer than kIdleHideTime.
    if (busy) {
      m_idleTime = 0.0f;
      m_fadeTarget = 1.0f;
    } else if (inside) {
      m_idleTime = 0.0f;
    } else {
      m_idleTime += dt;
      if (m_idleTime > kIdleHideTime) m_fadeTarget = 0.0f;
    }
    // The fade step is scaled by dt, so the fade speed does not depend on the frame rate.
    m_alpha = ApproachFloat(m_fadeTarget, m_alpha, dt * kFadeSpeed);
  }
  if (m_tokenBar) {
    // The token bar receives this frame's alpha before it updates.
    m_tokenBar->SetAlpha(m_alpha);
    m_tokenBar->Update(dt);
  }
  // Enabling needs the GUI, because the panels are looked up under its root.
  if (GetGUI()) EnableButtons();
  for (cl_InterfaceBarButtonHighlight* b : {m_optionsButton, m_loadSaveButton, m_journalButton})
    if (b) b->Update(dt);
}

bool cl_InterfaceBar::ProcessInput(base::ICMD& cmd) {
  if (cmd.type == base::ICMD::MOUSE_MOVE) {
    const float my = cmd.mouseY;
    // Wide windows keep the bar in the window's bottom band, far below a hidden bar's top.
    const bool trigger = IsWideScreen() ? my > static_cast<float>(base::sys::GetWindowHeight()) - 5.0f
                                        : my >= m_AbsRect.top;
    // The bar is not revealed while a menu panel is open.
    if (trigger && !IsMenuOpen()) Show(true);
  }
  // Children get input only while the target is fully shown, so the buttons of a hiding bar ignore
  // clicks.
  if (m_fadeTarget == 1.0f && ProcessInputChildren(cmd)) return true;
  if (cmd.type == base::ICMD::KEY_PRESSED || cmd.type == 1) return false;
  // Any other input is taken only while the bar is at least partly visible and under the pointer.
  return m_alpha > 0.0f && HitTest(cmd);  // the visible bar swallows clicks on itself
}

bool cl_InterfaceBar::ProcessEvent(const base::Variant& event) {
  // Only button presses are handled, and only while the bar's target is shown.
  if (m_fadeTarget != 1.0f || !base::str::equals(event.get_label(), "ButtonPressed")) return false;
  const base::Variant* control = event.get_attribute("ctrl_label");
  const char* label = control ? control->get_string() : nullptr;
  const st_InterfaceServices& s = InterfaceServices();
  if (base::str::equals(label, "options")) {
    if (s.OpenIngameMenu) s.OpenIngameMenu();
    Show(false);
  } else if (base::str::equals(label, "loadsave")) {
    // The capture is requested before the load/save panel is opened.
    if (s.CaptureScreenshot) s.CaptureScreenshot();
    if (s.OpenLoadSavePanel) s.OpenLoadSavePanel();
    Show(false);
  } else if (base::str::equals(label, "journal")) {
    if (s.OpenDiary) s.OpenDiary();
  }
  // The result is always false, so the event continues past the bar.
  return false;
}

void cl_InterfaceBar::Render(float px, float py) {
  if (m_alpha == 0.0f) return;
  const base::tRectf band = GetInterfaceBarRect();
  // In a wide aspect the band is darkened with black whose alpha byte is m_alpha × 64. For
  // example, an alpha of 0.5 gives 32.
  if (IsWideAspect()) gfx::FillRect(band, static_cast<uint32_t>(m_alpha * 64.0f) << 24);
  gfx::SetBlendNone();
  // A fully shown bar uses plain alpha blending. A partly faded bar scales its texture colour by
  // the alpha.
  if (m_alpha == 1.0f)
    gfx::SetBlendAlpha(true);
  else
    gfx::SetBlendAlphaTextureColor(static_cast<uint8_t>(ClampFloat(m_alpha, 0.0f, 1.0f) * 255.0f), true);
  const float right = band.max.x - kDecorWidth, top = band.max.y - kDecorHeight;
  DrawPictureAt("fluff_left", band.min.x, top, 1.0f);
  // The middle pieces start where the left piece ends, also on windows wider than the picture.
  for (float x = band.min.x + kDecorWidth; x <= right; x += kMidStep)
    DrawPictureAt("fluff_mid", x, band.max.y - kMidRise, 1.0f);
  DrawPictureAt("fluff_right", right, top, 1.0f);
  // The buttons first, then the tokens over them (a carried token goes anywhere).
  for (base::cl_Window* child : m_Children)
    if (child != m_tokenBar && !child->HasFlag(base::WF_HIDDEN)) child->Render(px, py);
  if (m_tokenBar) m_tokenBar->Render(px, py);
}
