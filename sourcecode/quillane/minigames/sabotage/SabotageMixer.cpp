// The Sabotage mixing desk: valve buttons, fluid columns, tube lights, the alarm and the exit.
#include "quillane/minigames/sabotage/SabotageMixer.h"

#include <algorithm>
#include <cstdio>
#include <numbers>

#include "base/app/ICMD.h"
#include "base/system.h"
#include "graphics/font/Font.h"
#include "graphics/gfx.h"
#include "graphics/image/Image.h"
#include "quillane/minigames/GamePanelTools.h"
#include "quillane/minigames/sabotage/Sabotage.h"
#include "quillane/minigames/sabotage/SabotageGrid.h"
#include "quillane/screen/FontScope.h"
#include "quillane/screen/ScaledView.h"
#include "quillane/screen/ScreenDraw.h"
#include "quillane/settings/TweakSettings.h"

namespace quillane {

namespace {

// The amounts each column must stand at for its tube light to blink and, with all three filled,
// for the alarm to start; CriticalAmount gives them out of this table.
constexpr int kCritical[cl_SabotagePhase3::kColumns] = {12, 5, 10};
constexpr int kAmountLimit = 20;  // the tube shows −20 (empty) to 20 (full)
constexpr float kFullHeight = 190.0f;
// Amounts may pass the tube's ±20 range: a press adds only while the amount is below 22 (or
// subtracts only while above −22), so 19 + 7 gives 26 and the next +7 is refused, while the bar
// shows full because ColumnHeight clamps.
constexpr int kRaiseBelow = 22;        // a positive delta is added only below this amount
constexpr float kLevelSpeed = 200.0f;  // pixels a second a column rises or falls
constexpr float kDrainTime = 1.0f;     // an unfilled column empties in this time
constexpr float kBackX = 212.0f, kBackY = 69.0f;
constexpr float kExitX = 18.0f, kExitY = 485.0f;
constexpr float kFluidFoot = 310.0f;
// Positions here and below are in layout pixels at scale 1; Layout and Draw multiply them by the
// panel's scale.
constexpr float kBarX[cl_SabotagePhase3::kColumns] = {260.0f, 523.0f, 780.0f};
constexpr float kCapX[cl_SabotagePhase3::kColumns] = {220.0f, 485.0f, 738.0f};
// The tube meters' middles; each meter is centred on its y.
constexpr float kMeterPlaces[cl_SabotagePhase3::kColumns][2] = {{188.0f, 158.0f}, {451.0f, 192.0f}, {705.0f, 168.0f}};
constexpr const char* kMixerFluids[cl_SabotagePhase3::kColumns] = {"phase3_fluid1", "phase3_fluid2", "phase3_fluid3"};
constexpr const char* kCaps[cl_SabotagePhase3::kColumns] = {"phase3_fluid_cap1", "phase3_fluid_cap2",
                                                            "phase3_fluid_cap3"};
constexpr const char* kLever = "sfx/MG_Sabotage_valvelever.ogg";
constexpr const char* kWheel = "sfx/MG_Sabotage_valvewheel.ogg";

// ORDER BUTTONS: the valve buttons 1 to 8. The two that act on all columns lie left of the
// panel, over the neighbouring quarter.
struct st_MixerButton {
  int column;
  int delta;
  const char* texture;
  const char* sound;
  float x, y;
};
// Rows are indexed by button number, so the play targets "valve 1" to "valve 8" follow this order;
// the negative x of the last two places them left of the desk's own quarter.
constexpr st_MixerButton kButtonPlaces[cl_SabotagePhase3::kButtons] = {
    {0, -2, "phase3_button2", kLever, 120.0f, 443.0f},
    {0, -5, "phase3_button1", kWheel, 281.0f, 444.0f},
    {1, -2, "phase3_button2", kLever, 386.0f, 443.0f},
    {1, -5, "phase3_button1", kWheel, 535.0f, 444.0f},
    {2, -2, "phase3_button2", kLever, 645.0f, 443.0f},
    {2, -5, "phase3_button1", kWheel, 792.0f, 444.0f},
    {cl_SabotagePhase3::kAllColumns, 7, "phase3_button3", kWheel, -96.0f, 205.0f},
    {cl_SabotagePhase3::kAllColumns, 0, "phase3_button2", kLever, -30.0f, 120.0f},
};

}  // namespace

cl_SabotagePhase3::cl_SabotagePhase3() = default;

// Any column outside 0..2 gets 0.
int cl_SabotagePhase3::CriticalAmount(int column) { return column >= 0 && column < kColumns ? kCritical[column] : 0; }

float cl_SabotagePhase3::ColumnHeight(int amount) const {
  const int n = std::clamp(amount, -kAmountLimit, kAmountLimit);
  // Integer arithmetic truncates before scaling: amount 12 gives (32 × 190) / 40 = 152, and amount
  // 5 gives 4750 / 40 = 118, not 118.75.
  return static_cast<float>((n + kAmountLimit) * static_cast<int>(kFullHeight) / (2 * kAmountLimit)) * m_PanelScale;
}

bool cl_SabotagePhase3::Layout(float scale, cl_Sabotage* game) {
  // A restart keeps amounts, fill marks and the alarm, since only the first call lays anything
  // out.
  if (m_LaidOut) return true;
  m_LaidOut = true;
  m_PanelScale = scale;
  m_Game = game;
  for (int b = 0; b < kButtons; ++b) {
    const st_MixerButton& place = kButtonPlaces[b];
    st_ValveButton& button = m_Buttons[b];
    button.m_Column = place.column;
    button.m_Delta = place.delta;
    button.m_Sound = place.sound;
    button.m_ButtonElement.SetTexture(place.texture, place.x * scale, place.y * scale, 0.0f);
    m_ButtonAngles[b] = 0.0f;
  }
  for (int c = 0; c < kColumns; ++c) {
    // Each bar starts with no size at its foot; SetLevel later gives it a height.
    m_Columns[c].m_Bar.SetTextureRect(kMixerFluids[c], kBarX[c] * scale, kFluidFoot * scale, 0.0f, 0.0f);
    m_Columns[c].m_Cap.SetImage(kCaps[c], kCapX[c] * scale, kFluidFoot * scale);
  }
  m_ExitSign.SetImage("phase3_exit", kExitX * scale, kExitY * scale);
  for (int c = 0; c < kColumns; ++c) {
    cl_ActionElement& meter = m_TubeMeters[c];
    meter.SetImage("phase3_tubemeter", 0.0f, 0.0f);
    // Without the meter picture its element stays unplaced.
    if (!meter.m_Image) continue;
    meter.m_X = kMeterPlaces[c][0] * scale;
    // The element's own height is subtracted before scaling, so the meter's middle lands on the
    // table's y.
    meter.m_Y = (kMeterPlaces[c][1] - meter.m_Height / 2.0f) * scale;
  }
  return true;
}

void cl_SabotagePhase3::SetLevel(int c) {
  const float h = ColumnHeight(m_Columns[c].m_Amount);
  // Straight for the new amount: a level still on its way to the last one stops there.
  m_Columns[c].m_Bar.StopAnimations();
  // The negative height grows the band upward from its foot; the time is the target height over
  // the speed, so 152 pixels take 0.76 s at scale 1.
  m_Columns[c].m_Bar.AddScale(0.0f, -h, h / kLevelSpeed, true);
  char name[32];
  // Each column plays under a name of its own, "FluidScale0" to "FluidScale2".
  std::snprintf(name, sizeof(name), "FluidScale%d", c);
  PlayGameSound("sfx/MG_Sabotage_gasfill.ogg", name, 1.0f);
}

void cl_SabotagePhase3::SetFilled(int c, bool filled) {
  // Out-of-range columns and repeated reports are ignored, so a grid reporting the same state each
  // frame restarts nothing.
  if (c < 0 || c >= kColumns || m_Filled[c] == filled) return;
  m_Filled[c] = filled;
  if (filled)
    SetLevel(c);
  else
    m_Columns[c].m_Bar.AddScale(0.0f, 0.0f, kDrainTime, true);
}

bool cl_SabotagePhase3::IsMixtureRight() const {
  for (int c = 0; c < kColumns; ++c)
    if (m_Columns[c].m_Amount != kCritical[c] || !m_Filled[c]) return false;
  return true;
}

bool cl_SabotagePhase3::IsAnimating() const {
  if (m_Animating || m_ExitSign.IsAnimating()) return true;
  for (const st_ValveButton& button : m_Buttons)
    if (button.m_ButtonElement.IsAnimating()) return true;
  for (const st_Column& column : m_Columns)
    if (column.m_Bar.IsAnimating()) return true;
  return false;
}

// ---- play

void cl_SabotagePhase3::Update(float dt) {
  m_Animating = false;
  // The element's Update is called first on purpose: writing m_Animating || Update would skip
  // updating once another element already moves.
  for (st_ValveButton& button : m_Buttons) m_Animating = button.m_ButtonElement.Update(dt) || m_Animating;
  for (st_Column& column : m_Columns) {
    m_Animating = column.m_Bar.Update(dt) || m_Animating;
    // With the bar's height negative, m_Y plus m_Height is the fluid's surface, and the cap is
    // centred on it each frame.
    column.m_Cap.m_Y = column.m_Bar.m_Y + column.m_Bar.m_Height - column.m_Cap.m_Height / 2.0f;
  }
  m_Animating = m_ExitSign.Update(dt) || m_Animating;
  // The tube lights are updated but never counted as moving, so their blinking cannot hold back
  // the alarm.
  for (cl_ActionElement& light : m_TubeLights) light.Update(dt);

  for (int c = 0; c < kColumns; ++c) {
    cl_ActionElement& light = m_TubeLights[c];
    // A light starts its run only once the desk is still, and any change of amount or fill stops
    // it at once.
    if (m_Columns[c].m_Amount == kCritical[c] && m_Filled[c] && !m_Animating) {
      if (!light.IsAnimating()) light.AddStripRun(true);
    } else {
      light.StopAnimations();
    }
  }
  if (m_Alarm) {
    m_AlarmTime += dt;
    // With kAlarmTime at 2 s the game ends on the first frame past it.
    if (m_AlarmTime > kAlarmTime) m_Ended = true;
  }
  // The alarm starts only once, on the first still frame with the mixture right, so the result is
  // set a single time.
  if (m_Alarm || m_Animating || !IsMixtureRight()) return;
  m_Alarm = true;
  m_AlarmTime = 0.0f;
  if (m_Game) {
    m_Game->SetResult(true);
    if (cl_SabotagePhase2* grid = m_Game->GetGrid())
      for (int i = 1; i < cl_SabotagePhase2::kPipes; ++i) grid->GetLight(i).AddStripRun(true);
  }
  PlayGameSound("sfx/MG_Sabotage_alarm.ogg", "AlertSiren", 1.0f);
}

bool cl_SabotagePhase3::HandleInput(const base::ICMD& cmd, float originX, float originY, float scale) {
  const float x = static_cast<float>(cmd.mouseX) - originX, y = static_cast<float>(cmd.mouseY) - originY;
  const bool onExit = m_ExitSign.HitTest(x, y, scale);
  st_ValveButton* pressed = nullptr;
  for (st_ValveButton& button : m_Buttons)
    if (!pressed && button.m_ButtonElement.HitTest(x, y, scale)) pressed = &button;
  // The hover mark is set before any check, so the cursor still changes after the mixture is
  // right.
  m_Hover = onExit || pressed;
  // A click is taken while the desk moves: one declined while a wheel turned was lost, and the
  // wheel for all fluids turns for a second and a half.
  if (IsMixtureRight()) return false;
  // The debug key sets every column to its critical amount and marks it filled without the grid;
  // it is ignored while anything moves.
  if (cmd.type == base::ICMD::KEY_RELEASED && cmd.key == 'N' && Debug_KeysEnabled && !m_Animating) {
    for (int c = 0; c < kColumns; ++c) {
      m_Columns[c].m_Amount = kCritical[c];
      m_Filled[c] = true;
      SetLevel(c);
    }
    return true;
  }
  // Any other command is taken (true), though nothing changes.
  if (cmd.type != base::ICMD::LEFT_UP) return true;
  if (onExit) {
    if (m_Game) m_Game->SetExit();
    return true;
  }
  if (!pressed) return true;
  const float quarter = std::numbers::pi_v<float> / 2.0f;
  // The angle accumulates, so a press during a turn heads on from where the valve was going; for
  // the all-columns button the loop below runs three times, queueing turns to π/2, π and 3π/2 from
  // rest, with a sound each.
  float& angle = m_ButtonAngles[pressed - m_Buttons];
  for (int c = 0; c < kColumns; ++c) {
    if (pressed->m_Column != kAllColumns && pressed->m_Column != c) continue;
    // Each quarter turn to an angle of its own, after those still queued.
    angle += pressed->m_Column == kAllColumns ? quarter : -quarter;
    pressed->m_ButtonElement.AddRotation(angle, true);
    char name[48];
    std::snprintf(name, sizeof(name), "ButtonRotate%d%d", pressed->m_Column, pressed->m_Delta);
    PlayGameSound(pressed->m_Sound.c_str(), name, 1.0f);
    int& amount = m_Columns[c].m_Amount;
    // Delta 0 sets the amount to 0, which shows half the tube (95 pixels at scale 1), not an empty
    // one.
    if (pressed->m_Delta == 0)
      amount = 0;
    else if (pressed->m_Delta > 0 && amount < kRaiseBelow)
      amount += pressed->m_Delta;
    else if (pressed->m_Delta < 0 && amount > -kRaiseBelow)
      amount += pressed->m_Delta;
    // Unfilled columns keep the new amount but show nothing until the grid fills them.
    if (m_Filled[c]) SetLevel(c);
  }
  return true;
}

void cl_SabotagePhase3::Draw(float originX, float originY, float scale) {
  gfx::SetBlendAlpha(true);
  gfx::SetFilterLinear();
  // The back is drawn first, the fluids over it and then "phase3_bg" over both, so the panel
  // frames the fluids.
  cl_Sabotage::DrawLabelImage("phase3_bg_back", originX + kBackX * scale, originY + kBackY * scale, scale);
  for (st_Column& column : m_Columns) {
    column.m_Bar.Draw(originX, originY, scale);
    column.m_Cap.Draw(originX, originY, scale);
  }
  gfx::SetBlendAlpha(true);
  cl_Sabotage::DrawLabelImage("phase3_bg", originX, originY, scale);
  for (cl_ActionElement& meter : m_TubeMeters) meter.Draw(originX, originY, scale);
  m_ExitSign.Draw(originX, originY, scale);
  const base::tVector2<float> mouse = cl_ScaledView::Mouse();  // in the panel's pixels
  // The exit tooltip uses the mouse in the panel's pixels, the same space as the origin, and shows
  // only while the pointer lies on the sign.
  if (m_ExitSign.m_Image && m_ExitSign.HitTest(mouse.x - originX, mouse.y - originY, scale)) {
    base::tString<base::BaseUnicodeString> text;
    base::sys::Localize("#gui_x0_324 Exit", text);
    cl_FontScope font(gfx::FontExists("tooltip"));
    // The text is centred on the sign's middle at the height of its top edge.
    DrawTextCentered(originX + m_ExitSign.m_X + m_ExitSign.m_Width / 2.0f, originY + m_ExitSign.m_Y, text.c_str(),
                     0xFFFFFFFFu, 0xFF191919u, false);
  }
  for (cl_ActionElement& light : m_TubeLights) light.Draw(originX, originY, scale);
  for (st_ValveButton& button : m_Buttons) button.m_ButtonElement.Draw(originX, originY, scale);
}

}  // namespace quillane
