// The restless player: what the screen offers, and a random pick among it.
#include "quillane/app/RestlessPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/gui/GUI.h"
#include "base/gui/GUIBasicControls.h"
#include "base/gui/GUIEdit.h"
#include "base/gui/GUIScrollControls.h"
#include "base/system.h"
#include "quillane/app/PlayDriver.h"
#include "quillane/character/Character.h"
#include "quillane/diary/Diary.h"
#include "quillane/frame/CustomQuit.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/gui/GameGUI.h"
#include "quillane/gui/Messagebox.h"
#include "quillane/hud/Token.h"
#include "quillane/hud/TokenBar.h"
#include "quillane/menu/LoadSavePanel.h"
#include "quillane/menu/SavegameField.h"
#include "quillane/minigames/Minigame.h"
#include "quillane/minigames/MinigameManager.h"
#include "quillane/options/OptionRows.h"
#include "quillane/options/OptionsPanel.h"
#include "quillane/scene/Scene.h"
#include "quillane/scene/SceneElements.h"
#include "quillane/session/DialogCtrl.h"
#include "quillane/session/Session.h"
#include "quillane/session/Stage.h"
#include "quillane/video/VideoController.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace {

// What a player types as a savegame's name: letters, digits, blanks and some of the shifted
// digits' signs (the reader of the "type" step knows each of them).
constexpr char kNameCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789    !$%&()=";
// Counted down by each UseGui call while a goal is set.
constexpr int kGoalSteps = 12;    // GUI steps a goal lasts at most
// Passed to Add as the frame budget of steps that wait for a target.
constexpr int kTargetBudget = 5;  // frames a step waits for a target it saw a moment before

// One clickable place: a window's shown rectangle, or an options tab's rectangle with no window.
struct st_Control {
  base::cl_Window* window;  // null for an options tab
  base::tRectf rect;        // where the screen shows it
  // Only tabs set it; every window entry keeps -1.
  int tab = -1;             // the options tab's index
};

// The options whose change makes the graphics device reset, or does so through the detail level.
constexpr const char* kResetOptions[] = {"Gfx/GfxQuality", "Gfx/Antialiasing"};
constexpr const char* kAdvancedSettings = "Gfx/ToggleAdvancedGraphics";

// The kinds of window the player may click; containers are walked but never clicked.
bool IsControl(base::cl_Window* w) {
  return dynamic_cast<base::cl_Button*>(w) || dynamic_cast<base::cl_CheckBox*>(w) ||
         dynamic_cast<base::cl_RadioButton*>(w) || dynamic_cast<base::cl_Edit*>(w) ||
         dynamic_cast<base::cl_Slider*>(w) || dynamic_cast<cl_OptionsSlider*>(w) || dynamic_cast<cl_SavegameField*>(w);
}

bool OnWindow(const base::tRectf& r) {
  const float width = static_cast<float>(base::sys::GetWindowWidth());
  const float height = static_cast<float>(base::sys::GetWindowHeight());
  const float x = (r.min.x + r.max.x) * 0.5f, y = (r.min.y + r.max.y) * 0.5f;
  // A rectangle counts when it has area and its centre lies within the window's pixels.
  return r.max.x > r.min.x && r.max.y > r.min.y && x >= 0.0f && y >= 0.0f && x < width && y < height;
}

// The shown, enabled controls below w, in tree order; a load/save row only where its list shows it.
void CollectControls(base::cl_Window* w, std::vector<st_Control>& out) {
  // A hidden or disabled window removes its whole subtree, since the return comes before its
  // children are walked.
  if (w->HasFlag(base::WF_HIDDEN) || w->HasFlag(base::WF_DISABLED)) return;
  if (IsControl(w)) {
    const base::tRectf rect = cl_PlayDriver::ShownRect(w);
    bool listed = OnWindow(rect);
    if (dynamic_cast<cl_SavegameField*>(w))
      for (const base::cl_Window* up = w->m_Parent; up && listed; up = up->m_Parent)
        if (const auto* panel = dynamic_cast<const cl_LoadSavePanel*>(up)) listed = panel->ShowsRowAt(w->m_AbsRect);
    if (listed) out.push_back({w, rect});
  }
  for (base::cl_Window* child : w->m_Children) CollectControls(child, out);
}

// The options panel keeps its tabs and rows apart from its children: each tab (as a rectangle
// without a window) and the rows of the selected one that it draws (none after the advanced
// settings' check box while that is off).
void CollectOptions(cl_OptionsPanel& panel, std::vector<st_Control>& out) {
  const base::tRectf shown = cl_PlayDriver::ShownRect(&panel);
  const base::st_ScreenRect& a = panel.m_AbsRect;
  // Tab rectangles are in the panel's own units; scale maps them onto the panel's shown size.
  // Example: panel 400 units wide shown 800 pixels wide, scale 2, so a tab at x = 10 starts 20
  // pixels right of the shown left edge. Zero width gives scale 1.
  const float scale = a.right > a.left ? (shown.max.x - shown.min.x) / (a.right - a.left) : 1.0f;
  const std::vector<OptionsTab>& tabs = panel.GetTabs();
  for (size_t i = 0; i < tabs.size(); ++i) {
    const OptionsTab& tab = tabs[i];
    const base::tRectf r(shown.min.x + tab.x * scale, shown.min.y + tab.y * scale,
                         shown.min.x + (tab.x + tab.w) * scale, shown.min.y + (tab.y + tab.h) * scale);
    if (OnWindow(r)) out.push_back({nullptr, r, static_cast<int>(i)});
  }
  const int selected = panel.GetSelectedTab();
  // A selected index outside the tabs adds no rows; the tabs were added already.
  if (selected < 0 || selected >= static_cast<int>(tabs.size())) return;
  for (base::cl_Window* row : tabs[static_cast<size_t>(selected)].rows) {
    const base::tRectf r = cl_PlayDriver::ShownRect(row);
    if (!row->HasFlag(base::WF_HIDDEN) && !row->HasFlag(base::WF_DISABLED) && OnWindow(r)) out.push_back({row, r});
    // The advanced settings' row is itself added before the break; only the rows after it are left
    // out while its value is below 1.
    if (row->m_Label == kAdvancedSettings && row->m_Value.get_float() < 1) break;
  }
}

// The labels of the tokens the bar shows.
std::vector<std::string> ShownTokens(const cl_TokenBar* bar) {
  std::vector<std::string> labels;
  if (bar)
    for (const cl_TokenBar::tLabel& label : bar->GetShownLabels()) labels.push_back(label.c_str());
  return labels;
}

// The shown window of that label under root, or null when root is null, the window is hidden or it
// is not a T.
template <class T>
T* FindShown(base::cl_Window* root, const char* label) {
  base::cl_Window* w = root ? root->FindByLabel(label) : nullptr;
  return w && !w->HasFlag(base::WF_HIDDEN) ? dynamic_cast<T*>(w) : nullptr;
}

// True when root is w itself or any of its ancestors.
bool IsWithin(const base::cl_Window* w, const base::cl_Window* root) {
  for (; w; w = w->m_Parent)
    if (w == root) return true;
  return false;
}

}  // namespace

// The state starts at the seed plus one times the same odd constant that Below adds on each draw,
// so seed 0 still gives a nonzero state, and one seed always yields one sequence of picks.
cl_RestlessPlayer::cl_RestlessPlayer(uint32_t seed, int steps)
    : m_seed(seed), m_steps(steps), m_state(0x9E3779B97F4A7C15ull * (uint64_t(seed) + 1)) {}

// ---- chance

// splitmix64: the same numbers on every machine and library, unlike the standard distributions.
uint32_t cl_RestlessPlayer::Below(uint32_t n) {
  // Each draw first advances the state by a fixed step and then mixes a copy of it, so the state
  // itself only ever counts up.
  m_state += 0x9E3779B97F4A7C15ull;
  uint64_t z = m_state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 32 bits of the mix, scaled by n, give a number from 0 to n - 1 without a modulo: for n
  // = 3 and a top half of 0x80000000 the result is (2^31 * 3) >> 32 = 1. Below(0) gives 0.
  return static_cast<uint32_t>(((z >> 32) * uint64_t(n)) >> 32);
}

// Picks an index with chance proportional to its weight; a zero weight is never picked unless all
// are zero. Example: {4, 4, 4, 1, 6, 1} sums to 20; a draw of 9 passes 4 (leaving 5), passes 4
// (leaving 1), and stops at index 2.
size_t cl_RestlessPlayer::Pick(std::initializer_list<uint32_t> weights) {
  uint32_t total = 0;
  for (uint32_t w : weights) total += w;
  uint32_t at = Below(total);
  size_t i = 0;
  for (uint32_t w : weights) {
    if (at < w) return i;
    at -= w;
    ++i;
  }
  // Reached only when all weights are zero (Below(0) gives 0, and 0 < 0 fails throughout): then
  // the last index is taken.
  return weights.size() - 1;
}

// ---- writing steps

void cl_RestlessPlayer::Add(const std::string& line, int budget) {
  // The line goes through the script reader, so each generated step is parsed exactly as a line of
  // a .play file would be, and m_lines keeps its text beside it for the step's description.
  std::vector<st_PlayStep> steps;
  std::string error;
  if (!ReadPlayScript(line.data(), line.size(), "restless", steps, &error) || steps.size() != 1) {
    // A line of our own that the reader refuses is a fault of this file; the step goes without it.
    base::sys::Output("Warning: restless: %s\n", error.c_str());
    return;
  }
  // A budget of zero or more replaces the frame budget or count the reader set; a negative budget
  // keeps the reader's number.
  if (budget >= 0) steps[0].number = budget;
  m_out.push_back(std::move(steps[0]));
  m_lines.push_back(line);
}

void cl_RestlessPlayer::ClickAt(float x, float y, const char* verb) {
  const int width = base::sys::GetWindowWidth(), height = base::sys::GetWindowHeight();
  // Truncated and clamped into the window: x = -3.7 gives 0, x = 812 in an 800-pixel window gives
  // 799. The max with 0 keeps std::clamp's upper bound from falling below its lower one when the
  // window reports no width.
  const int ix = std::clamp(static_cast<int>(x), 0, std::max(0, width - 1));
  const int iy = std::clamp(static_cast<int>(y), 0, std::max(0, height - 1));
  // verb is "click" or "rclick", which makes a "click at" or "rclick at" line.
  Add(std::string(verb) + " at " + std::to_string(ix) + " " + std::to_string(iy));
}

// Two clicks in two frames, well inside the double click's window.
void cl_RestlessPlayer::DoubleClickAt(float x, float y) {
  // Each ClickAt adds one "click at" line, and the two go out as separate steps of the one
  // restless step.
  ClickAt(x, y);
  ClickAt(x, y);
}

// A pixel from 0 to width - 1 and from 0 to height - 1; the max with 1 keeps the range at least
// one pixel wide.
void cl_RestlessPlayer::RandomPoint(float* x, float* y) {
  *x = static_cast<float>(Below(static_cast<uint32_t>(std::max(1, base::sys::GetWindowWidth()))));
  *y = static_cast<float>(Below(static_cast<uint32_t>(std::max(1, base::sys::GetWindowHeight()))));
}

// Waits from least to most frames inclusive: Rest(5, 30) draws from 26 values and waits 5 to 30
// frames.
void cl_RestlessPlayer::Rest(int least, int most) {
  Add("wait frames " + std::to_string(least + static_cast<int>(Below(static_cast<uint32_t>(most - least + 1)))));
}

// ---- the step

std::vector<st_PlayStep> cl_RestlessPlayer::NextStep() {
  // m_out and m_lines are rebuilt for every step; whatever the situation below adds, the rest at
  // the end follows it.
  ++m_step;
  m_out.clear();
  m_lines.clear();
  cl_GameFrame* frame = GetGameFrame();
  const std::string state = frame && frame->GetStateName() ? frame->GetStateName() : "";
  quillane::cl_Session* session = quillane::GetSession();
  const cl_CustomQuitModule* quit = frame ? frame->GetQuitModule() : nullptr;
  const cl_VideoController* video = cl_VideoController::GetInstance();
  // Where the player is, the first word of the step's description.
  std::string where = state.empty() ? "start" : state;
  // The quit box is answered before anything else, whatever state the frame is in, because it
  // takes the input while it shows.
  if (quit && quit->IsActive()) {
    where = "quit box";
    AnswerQuitBox();
  } else if (state == "Session" && session) {
    const quillane::cl_Scene* scene = session->GetScene();
    where = scene ? scene->GetName().c_str() : "no scene";
    quillane::cl_MinigameManager* games = session->GetMinigameManager();
    cl_GameGUI* gui = session->GetGameGUI();
    const bool modal = gui && !gui->GetModalWindows().empty();
    // A goal lives only while a menu or modal window is open; once neither is, the way to it was
    // left and the goal is dropped.
    if (!modal && m_goal != en_Goal::None && !session->IsMenuOpen()) m_goal = en_Goal::None;  // the way was left
    // The situations are tried in a fixed order: menu or modal window, mini-game, video, diary,
    // dialog, running sequence, free play. Only the first that holds decides the step.
    if (modal || session->IsMenuOpen()) {
      where += ", menu";
      UseGui(true);
    } else if (games && games->GetGame()) {
      where += std::string(", game ") + (games->GetRunningName() ? games->GetRunningName() : "");
      PlayGame();
    } else if (video && video->IsPlaying()) {
      where += ", video";
      Wander(false);
    } else if (session->GetDiary() && session->GetDiary()->IsVisible()) {
      where += ", diary";
      ReadDiary();
    } else if (session->GetDialogCtrl().IsActive()) {
      where += ", talk";
      Talk();
    } else if (!session->IsInteractionAllowed()) {
      where += ", sequence";
      Wander(true);
    } else {
      Roam();
    }
  } else if (state == "RootMenu" && !(video && video->IsPlaying())) {
    UseGui(false);
  } else {
    Wander(false);
  }
  // A rest always closes the step, so m_out is never empty; when no action was added, at least one
  // frame passes, so a step always moves the game on.
  Rest(m_out.empty() ? 1 : 0, 3);
  ++m_places[where];
  static constexpr const char* kGoalWords[] = {"", ", to save", ", to load", ", to the options", ", to the graphics"};
  // The words are indexed by the goal's value, so they must stay in the order of en_Goal's values.
  m_what = "(" + where + kGoalWords[static_cast<int>(m_goal)] + ")";
  for (size_t i = 0; i < m_lines.size(); ++i) m_what += (i == 0 ? " " : "; ") + m_lines[i];
  // FNV-1a over the step's lines.
  for (char c : m_what + "\n") m_trace = (m_trace ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  // The moved-from m_out is cleared again at the start of the next call.
  return std::move(m_out);
}

// ---- the situations

void cl_RestlessPlayer::AnswerQuitBox() {
  // The quit is never confirmed: either Cancel, given a few frames to be found, or Escape.
  if (Chance(50))
    Add("click button Cancel", kTargetBudget);
  else
    Add("key Escape");
}

void cl_RestlessPlayer::Wander(bool sequence) {
  float x = 0.0f, y = 0.0f;
  RandomPoint(&x, &y);
  // Six outcomes (Escape, double click, click, right click, rest, Space). Within a running
  // sequence a rest is likelier: 8 of 22 instead of 6 of 20.
  switch (Pick({4, 4, 4, 1, sequence ? 8u : 6u, 1})) {
    case 0: Add("key Escape"); break;
    case 1: DoubleClickAt(x, y); break;
    case 2: ClickAt(x, y); break;
    case 3: ClickAt(x, y, "rclick"); break;
    case 4: Rest(5, 30); break;
    default: Add("key Space"); break;
  }
}

// The targets are every hotspot of the scene, every character on the stage and each other token
// the bar shows; the token itself is left out.
void cl_RestlessPlayer::DragToken(const std::string& token) {
  quillane::cl_Session* session = quillane::GetSession();
  quillane::cl_Stage* stage = session ? session->GetStage() : nullptr;
  quillane::cl_Scene* scene = stage ? stage->GetScene() : nullptr;
  cl_TokenBar* bar = session ? session->GetTokenBar() : nullptr;
  std::vector<std::string> targets;
  if (scene)
    for (const quillane::cl_SceneHotspot* hotspot : scene->HotSpots) targets.push_back(hotspot->label.c_str());
  if (stage)
    for (const quillane::cl_Character* character : stage->GetCharacters()) targets.push_back(character->GetName());
  for (const std::string& label : ShownTokens(bar))
    if (label != token) targets.push_back(label);
  if (targets.empty() || Chance(10)) {
    // Carried to nothing in particular: it goes home.
    int tx = 0, ty = 0;
    float x = 0.0f, y = 0.0f;
    // Without the token's point on the bar nothing is added, and no random numbers are drawn here,
    // so the later picks of this step are unchanged.
    if (!cl_PlayDriver::FindPoint("token", token, &tx, &ty)) return;
    RandomPoint(&x, &y);
    // The mouse rests over the token for 6 to 10 frames, presses it up, and after 1 to 8 frames
    // drops it at a random window point.
    Add("move " + std::to_string(tx) + " " + std::to_string(ty));
    Rest(6, 10);
    ClickAt(static_cast<float>(tx), static_cast<float>(ty));
    Rest(1, 8);
    ClickAt(x, y);
    return;
  }
  Add("drag token " + token + " " + targets[Below(static_cast<uint32_t>(targets.size()))]);
}

void cl_RestlessPlayer::Roam() {
  quillane::cl_Session* session = quillane::GetSession();
  // Here the session is not null: NextStep calls Roam only inside its session branch.
  quillane::cl_Stage* stage = session->GetStage();
  quillane::cl_Scene* scene = stage ? stage->GetScene() : nullptr;
  cl_TokenBar* bar = session->GetTokenBar();
  std::vector<std::string> hotspots, characters;
  if (scene)
    for (const quillane::cl_SceneHotspot* hotspot : scene->HotSpots) hotspots.push_back(hotspot->label.c_str());
  if (stage)
    for (const quillane::cl_Character* character : stage->GetCharacters()) characters.push_back(character->GetName());
  const std::vector<std::string> tokens = ShownTokens(bar);
  // Free clicks and moves are drawn inside the scene's viewport rather than the whole window.
  const base::tRectf view = session->GetViewportRect();
  const float x =
      view.min.x + static_cast<float>(Below(static_cast<uint32_t>(std::max(1.0f, view.max.x - view.min.x))));
  const float y =
      view.min.y + static_cast<float>(Below(static_cast<uint32_t>(std::max(1.0f, view.max.y - view.min.y))));
  // Escape opens the way to a goal that UseGui then follows for at most kGoalSteps GUI steps. The
  // row choice is reset, so a row is chosen afresh.
  auto setOut = [this](en_Goal goal) {
    Add("key Escape");
    m_goal = goal;
    m_goalSteps = kGoalSteps;
    m_rowChosen = false;
  };
  // Sixteen weights for cases 0 to 14 and the default. Hotspot, character and token choices weigh
  // zero while their list is empty, so none of them indexes an empty vector.
  switch (Pick({hotspots.empty() ? 0u : 14u, characters.empty() ? 0u : 8u, 8, tokens.empty() ? 0u : 16u, 6, 4, 3, 3, 3,
                2, 3, 4, 1, 5, 2, 3})) {
    case 0: Add("click hotspot " + hotspots[Below(static_cast<uint32_t>(hotspots.size()))]); break;
    case 1: Add("click character " + characters[Below(static_cast<uint32_t>(characters.size()))]); break;
    case 2: ClickAt(x, y); break;
    // DragToken may instead carry the token back to its bar, or add nothing when the bar has no
    // point for it.
    case 3: DragToken(tokens[Below(static_cast<uint32_t>(tokens.size()))]); break;
    case 4: setOut(en_Goal::Save); break;
    case 5: setOut(en_Goal::Load); break;
    case 6: setOut(en_Goal::Options); break;
    case 7: Add("key J"); break;
    case 8:  // the captions, shown and hidden again
      Add("key Space");
      Rest(0, 20);
      Add("key Space");
      break;
    case 9: Add("key Escape"); break;
    case 10: ClickAt(x, y, "rclick"); break;
    case 11: DoubleClickAt(x, y); break;
    case 12:  // paused and on again, or a screenshot now and then
      if (Chance(80)) {
        Add("key Pause");
        Rest(0, 10);
        Add("key Pause");
      } else {
        Add("key PrintScreen");
      }
      break;
    case 13: Rest(10, 60); break;
    case 14: Add("move " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y))); break;
    // The default, index 15, sets the graphics goal.
    default: setOut(en_Goal::Graphics); break;
  }
}

void cl_RestlessPlayer::Talk() {
  quillane::cl_Session* session = quillane::GetSession();
  quillane::cl_Stage* stage = session->GetStage();
  cl_TokenBar* bar = session->GetTokenBar();
  const std::vector<std::string> topics = ShownTokens(bar);
  std::vector<std::string> people;
  if (stage)
    for (const quillane::cl_Character* character : stage->GetCharacters())
      if (character != stage->GetPlayerCharacter()) people.push_back(character->GetName());
  float x = 0.0f, y = 0.0f;
  RandomPoint(&x, &y);
  // Dragging a topic onto a person needs both lists filled; a free drag of a topic needs only
  // topics.
  switch (Pick({topics.empty() || people.empty() ? 0u : 12u, topics.empty() ? 0u : 2u, 8, 4, 3, 2, 6})) {
    case 0:
      Add("drag token " + topics[Below(static_cast<uint32_t>(topics.size()))] + " " +
          people[Below(static_cast<uint32_t>(people.size()))]);
      break;
    case 1: DragToken(topics[Below(static_cast<uint32_t>(topics.size()))]); break;
    case 2: ClickAt(x, y); break;  // skips the line
    case 3: DoubleClickAt(x, y); break;
    case 4: Add("key Escape"); break;
    case 5: ClickAt(x, y, "rclick"); break;
    default: Rest(5, 40); break;
  }
}

void cl_RestlessPlayer::PlayGame() {
  quillane::cl_Session* session = quillane::GetSession();
  quillane::cl_MinigameManager* games = session->GetMinigameManager();
  // The game is not null here: NextStep calls PlayGame only when GetGame returned one.
  quillane::i_Minigame* game = games->GetGame();
  std::vector<std::string> names, shown;
  game->ListPlayTargets(names);
  for (const std::string& name : names)
    if (float tx = 0.0f, ty = 0.0f; game->GetPlayTarget(name.c_str(), tx, ty)) shown.push_back(name);
  const bool help = std::find(shown.begin(), shown.end(), "tutorial") != shown.end();
  float sx = 0.0f, sy = 0.0f;
  // A skip click is offered only while the manager is in its Running state and the game reports a
  // skip button.
  const bool skip = games->GetState() == quillane::cl_MinigameManager::Running && game->GetSkipButtonCentre(sx, sy);
  float x = 0.0f, y = 0.0f;
  RandomPoint(&x, &y);
  const int height = base::sys::GetWindowHeight(), width = base::sys::GetWindowWidth();
  auto any = [&] { return shown[Below(static_cast<uint32_t>(shown.size()))]; };
  // Twelve weights for cases 0 to 10 and the default. Target clicks need at least one shown
  // target, the hurried help needs "tutorial", a drag between targets needs two, and a skip needs
  // the skip button.
  switch (Pick({shown.empty() ? 0u : 30u, help ? 12u : 0u, 10, 3, 4, shown.size() < 2 ? 0u : 6u, 3, skip ? 3u : 0u, 2,
                2, 8, 3})) {
    case 0:  // one to three targets, the later ones while the first still moves
      // One to three clicks, each followed by a rest of 0 to 3 frames, so later clicks can land
      // while the game still answers the first.
      for (uint32_t n = 1 + Below(3); n > 0; --n) {
        Add("click game " + any(), kTargetBudget);
        Rest(0, 3);
      }
      break;
    case 1:  // the help hurried: two quick clicks
      Add("click game tutorial", kTargetBudget);
      Rest(0, 2);
      ClickAt(x, y);
      break;
    case 2: ClickAt(x, y); break;
    case 3: ClickAt(x, y, "rclick"); break;
    case 4: DoubleClickAt(x, y); break;
    case 5: {  // pressed on one target, released on another
      float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
      // The two targets are drawn independently and may be the same one. Their places were given a
      // moment before in this step, so the calls' results are not checked.
      game->GetPlayTarget(any().c_str(), ax, ay);
      game->GetPlayTarget(any().c_str(), bx, by);
      const auto clampX = [width](float v) { return std::to_string(std::clamp(static_cast<int>(v), 0, width - 1)); };
      const auto clampY = [height](float v) { return std::to_string(std::clamp(static_cast<int>(v), 0, height - 1)); };
      // The drag's frame count, 1 to 6, is the last word, read by the reader as the drag's steps.
      Add("drag " + clampX(ax) + " " + clampY(ay) + " " + clampX(bx) + " " + clampY(by) + " " +
          std::to_string(1 + Below(6)));
      break;
    }
    // With no shown target the move still names "tutorial", which the kTargetBudget frames may not
    // find.
    case 6: Add("move game " + (shown.empty() ? std::string("tutorial") : any()), kTargetBudget); break;
    case 7: Add("click skip", kTargetBudget); break;
    case 8: Add("key Escape"); break;
    // A click one pixel inside the left edge or two inside the right, at half the height.
    case 9: ClickAt(Chance(50) ? 1.0f : static_cast<float>(width - 2), static_cast<float>(height / 2)); break;
    case 10: Rest(1, 30); break;
    // At most 30 frames of waiting for the game to become idle.
    default: Add("wait game idle", 30); break;
  }
}

void cl_RestlessPlayer::ReadDiary() {
  float x = 0.0f, y = 0.0f;
  RandomPoint(&x, &y);
  int px = 0, py = 0;
  switch (Pick({3, 3, 3, 3, 6, 3})) {
    case 0: Add("key J"); break;
    case 1: Add("key Escape"); break;
    case 2:
    case 3:
      // The diary's close or tab point, as the play driver finds it; nothing is added when it
      // finds none.
      if (cl_PlayDriver::FindPoint("diary", Below(2) ? "close" : "tab", &px, &py))
        ClickAt(static_cast<float>(px), static_cast<float>(py));
      break;
    case 4: ClickAt(x, y); break;
    default: Rest(2, 20); break;
  }
}

// ---- menus, panels and boxes

void cl_RestlessPlayer::TypeName() {
  std::string name;
  // 1 to 24 characters. The sizeof minus one leaves out the array's closing null. Blanks are four
  // of the set's entries, so they come up four times as often as any one letter.
  for (uint32_t n = 1 + Below(24); n > 0; --n) name += kNameCharacters[Below(sizeof kNameCharacters - 1)];
  // The reader takes the line's blanks at its ends away: a name is typed as it reads.
  name.erase(0, name.find_first_not_of(' '));
  // An all-blank name becomes empty: find_first_not_of gives npos, and erase(0, npos) clears it;
  // find_last_not_of then gives npos, and npos + 1 wraps to 0. Nothing is typed then.
  name.erase(name.find_last_not_of(' ') + 1);
  if (!name.empty()) Add("type " + name);
  if (Chance(10)) Add("key Backspace");
  // Enter is the usual ending, chosen 70 times in 100; in one case of ten nothing ends the typing,
  // and the next step goes on from there.
  switch (Pick({70, 10, 10, 10})) {
    case 0: Add("key Enter"); break;
    case 1: Add("click button Ok", kTargetBudget); break;
    case 2: Add("key Escape"); break;
    default: break;
  }
}

void cl_RestlessPlayer::UseGui(bool inSession) {
  cl_GameFrame* frame = GetGameFrame();
  quillane::cl_Session* session = quillane::GetSession();
  std::vector<base::cl_GUI*> roots;
  // In a session only its own game GUI is searched; outside one, the frame's game GUI and then its
  // system GUI, in that order.
  if (inSession && session)
    roots.push_back(session->GetGameGUI());
  else if (frame)
    roots = {frame->GetGameGUI(), frame->GetSystemGUI()};
  base::cl_Window* top = nullptr;  // the front modal window: it alone takes input
  // The front modal window of the first root that has one; when there is one, only controls within
  // it are collected.
  for (base::cl_GUI* root : roots)
    if (root && !root->GetModalWindows().empty()) {
      top = root->GetModalWindows().front();
      break;
    }
  std::vector<st_Control> controls;
  cl_OptionsPanel* options = nullptr;
  cl_LoadSavePanel* panel = nullptr;
  for (base::cl_GUI* root : roots) {
    if (!root) continue;
    if (!options) options = FindShown<cl_OptionsPanel>(root, "OptionsPanel");
    if (!panel) panel = FindShown<cl_LoadSavePanel>(root, "LoadSavePanel");
    if (!top) CollectControls(root, controls);
  }
  if (top) CollectControls(top, controls);
  // The options panel's tabs and rows come in only when no modal window covers it, or when the
  // panel is that window itself.
  if (options && (!top || top == options)) CollectOptions(*options, controls);
  const auto* box = dynamic_cast<const cl_Messagebox*>(top);
  const bool quitBox = box && box->GetId() == "MB_quit";
  base::cl_Window* typing = base::GetTypingFocus();
  // Typing is done only into a focus within the front modal window, when there is one.
  if (typing && top && !IsWithin(typing, top)) typing = nullptr;
  // Each GUI step spends one of the goal's steps; at zero the goal is dropped and the step plays
  // without one.
  if (m_goal != en_Goal::None && --m_goalSteps <= 0) m_goal = en_Goal::None;

  // The goal's way: the menu's button, then a row and the panel's button, the name typed, and
  // "Ok" to the boxes it asks.
  int preferred = -1;
  // Sets preferred to a random match among the windowed controls, but only if no earlier prefer
  // call has set it. The first call that finds a match wins, and later calls are fallbacks.
  auto prefer = [&](auto&& fits) {
    std::vector<int> found;
    for (size_t i = 0; i < controls.size(); ++i)
      if (controls[i].window && fits(controls[i].window)) found.push_back(static_cast<int>(i));
    if (!found.empty() && preferred < 0) preferred = found[Below(static_cast<uint32_t>(found.size()))];
  };
  auto labelled = [](const char* label) { return [label](base::cl_Window* w) { return w->m_Label == label; }; };
  auto row = [this](base::cl_Window* w) {
    const auto* field = dynamic_cast<const cl_SavegameField*>(w);
    // For saving any row fits, the new entry included; for loading only existing games.
    return field && (m_goal == en_Goal::Save || !field->m_bNewEntry);
  };
  if (m_goal != en_Goal::None && !quitBox) {
    if (box) {
      // The box's empty edit is clicked first, so a name can be typed, unless a typing focus
      // already exists; otherwise "Ok".
      if (box->GetEdit() && box->GetEditText().empty() && !typing)
        prefer([](base::cl_Window* w) { return dynamic_cast<base::cl_Edit*>(w) != nullptr; });
      prefer(labelled("Ok"));
    } else if (m_goal == en_Goal::Graphics && options) {
      // The tab of the detail level, the detail level or the smooth edges changed, and "Ok": the
      // graphics device resets.
      int resetTab = -1;
      // The reset tab is the last tab holding the detail level's row, or -1 when none does. Tabs
      // are the only windowless controls, and their indices are never -1, so -1 matches nothing.
      for (size_t i = 0; i < options->GetTabs().size(); ++i)
        for (const base::cl_Window* w : options->GetTabs()[i].rows)
          if (w->m_Label == kResetOptions[0]) resetTab = static_cast<int>(i);
      // Three stages over successive steps: open the reset tab; then choose the detail level or
      // the smooth edges, marking the row chosen; then Ok or, less often, Cancel.
      if (!m_rowChosen && options->GetSelectedTab() != resetTab) {
        for (size_t i = 0; i < controls.size() && preferred < 0; ++i)
          if (!controls[i].window && controls[i].tab == resetTab) preferred = static_cast<int>(i);
      } else if (!m_rowChosen) {
        prefer([](base::cl_Window* w) { return w->m_Label == kResetOptions[0] || w->m_Label == kResetOptions[1]; });
        m_rowChosen = preferred >= 0;
      } else {
        prefer(labelled(Chance(80) ? "Ok" : "Cancel"));
      }
    } else if (m_goal == en_Goal::Options && options) {
      // The options are left alone until fewer than three goal steps remain, then closed with Ok,
      // Cancel or Default, in falling likelihood.
      if (m_goalSteps < 3) prefer(labelled(Chance(60) ? "Ok" : Chance(50) ? "Cancel" : "Default"));
    } else if (panel && m_goal != en_Goal::Options && m_goal != en_Goal::Graphics) {
      // A row is sought once per goal, then the panel's Save or Load button; when no row fits, the
      // button is still preferred.
      if (!m_rowChosen) {
        prefer(row);
        m_rowChosen = preferred >= 0;
      }
      prefer(labelled(m_goal == en_Goal::Save ? "Save" : "Load"));
    } else {
      // Outside any panel the way starts at the menu's entry. The graphics goal also heads for
      // "options", since it is neither Save nor Load.
      prefer(labelled(m_goal == en_Goal::Save ? "savegame" : m_goal == en_Goal::Load ? "loadgame" : "options"));
      m_rowChosen = false;
    }
  }
  if (quitBox) {
    AnswerQuitBox();
    return;
  }
  // With a typing focus, four steps in five type a name, going by the 80 passed to Chance.
  if (typing && Chance(80)) {
    TypeName();
    return;
  }
  // Enter answers a box "Ok" and accepts the options: never where it would quit.
  const bool enter = box || options;
  float x = 0.0f, y = 0.0f;
  RandomPoint(&x, &y);
  // Six outcomes: the preferred control, any control, Escape, a random click, Enter (only over a
  // box or the options), a rest. With a preferred control, ten controls and no box or options, the
  // first weighs 85 of 140.
  const size_t choice = Pick({preferred < 0 ? 0u : 85u, controls.empty() ? 0u : 40u, 6, 5, enter ? 4u : 0u, 4});
  switch (choice) {
    case 0:
    case 1: {
      // Case 1 replaces any preferred index with a random control; controls is not empty here,
      // since its weight was zero otherwise.
      if (choice == 1) preferred = static_cast<int>(Below(static_cast<uint32_t>(controls.size())));
      const st_Control& control = controls[static_cast<size_t>(preferred)];
      const base::tRectf& r = control.rect;
      // A slider is clicked anywhere along it; the rest in their middle.
      const bool slider = control.window && (dynamic_cast<base::cl_Slider*>(control.window) ||
                                             dynamic_cast<cl_OptionsSlider*>(control.window));
      const float cx =
          slider ? r.min.x + static_cast<float>(Below(static_cast<uint32_t>(std::max(1.0f, r.max.x - r.min.x))))
                 : (r.min.x + r.max.x) * 0.5f;
      const float cy = (r.min.y + r.max.y) * 0.5f;
      // Menus' rows that end the game are used rarely, and never on the way to a goal.
      const bool leaves =
          control.window && (control.window->m_Label == "mainmenu" || control.window->m_Label == "quit");
      // A menu row that leaves the game is clicked only when it was the preferred one, or when
      // picked at random with no goal and past Chance(70). Otherwise the step just rests.
      if (leaves && choice == 1 && (m_goal != en_Goal::None || Chance(70))) {
        Rest(1, 5);
        break;
      }
      ClickAt(cx, cy);
      // A stepped slider moves a step a click: the detail level two steps down turns the smooth
      // edges off.
      const bool resetOption = control.window && (control.window->m_Label == kResetOptions[0] ||
                                                  control.window->m_Label == kResetOptions[1]);
      // The detail level or smooth edges get 0 to 2 more clicks, each a further step; other
      // controls get one more now and then.
      for (uint32_t more = resetOption ? Below(3) : Chance(8) ? 1 : 0; more > 0; --more) ClickAt(cx, cy);
      break;
    }
    case 2: Add("key Escape"); break;
    case 3: ClickAt(x, y); break;
    case 4: Add("key Enter"); break;
    default: Rest(1, 10); break;
  }
}
