// The .play driver: steps, input, shots and the log kept for failures.
#include "quillane/app/PlayDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>

#include "base/FileTools.h"
#include "base/app/SystemRoot.h"
#include "base/data/Binary.h"
#include "base/data/Variant.h"
#include "base/data/VariantTools.h"
#include "base/gui/GUI.h"
#include "base/system.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Png.h"
#include "platform/gpux/TextureLoad.h"
#include "platform/os/CrashHandler.h"
#include "quillane/app/PlayChecks.h"
#include "quillane/app/RestlessPlayer.h"
#include "quillane/app/SceneChecks.h"
#include "quillane/app/StepClock.h"
#include "quillane/diary/Diary.h"
#include "quillane/frame/CustomQuit.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/gui/GameGUI.h"
#include "quillane/gui/Messagebox.h"
#include "quillane/hud/Token.h"
#include "quillane/hud/TokenBar.h"
#include "quillane/menu/LoadSavePanel.h"
#include "quillane/minigames/Minigame.h"
#include "quillane/minigames/MinigameManager.h"
#include "quillane/options/OptionsPanel.h"
#include "quillane/scene/Scene.h"
#include "quillane/scene/SceneElements.h"
#include "quillane/session/InventoryTokens.h"
#include "quillane/session/Session.h"
#include "quillane/session/Stage.h"
#include "win32dx9/DX9GraphicsDevice.h"
#include "win32dx9/Platform.h"
#include "win32dx9/PngFile.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

#if defined(__has_include)
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
// Defined only when the memcheck header can be included, so that ValgrindErrors can ask valgrind
// for its error count; without it that function always returns 0.
#define QUILLANE_HAVE_VALGRIND 1
#endif
#endif

namespace {

// A point a click on the outline lands in: its mean point, or for an outline that does not hold
// it (an L-shaped hotspot) the middle of the first corner triangle that lies inside.
base::tVector2<float> InsidePoint(const base::Polygon2& outline) {
  // The outline's mean point is tried first. For a convex outline it always lies inside, so the
  // loop below runs only for shapes such as an L, whose mean point can fall in the notch.
  const base::tVector2<float> centre = outline.GetCenter();
  if (outline.Contains(centre.x, centre.y)) return centre;
  const auto& p = outline.points;
  // Each pass takes a vertex and its two neighbours, wrapping with the modulo (i = 0 pairs the
  // last point with the first two). The first triangle whose middle the outline contains wins. The
  // outline needs at least one point; ScenePoint checks this before calling.
  for (size_t i = 0; i < p.size(); ++i) {
    const auto& a = p[(i + p.size() - 1) % p.size()];
    const auto& b = p[i];
    const auto& c = p[(i + 1) % p.size()];
    const base::tVector2<float> mid((a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f);
    if (outline.Contains(mid.x, mid.y)) return mid;
  }
  // No corner triangle's middle lay inside, so the mean point is returned anyway, even though a
  // click there may miss.
  return centre;
}

// CaptureLog is registered as a plain function with no user data, so it reaches its driver only
// through this pointer. The constructor sets it and the destructor clears it only if it still
// points at that driver.
cl_PlayDriver* g_activeDriver = nullptr;  // the driver whose log CaptureLog fills

// The largest mean per-pixel difference CompareWithGolden accepts between a shot and its stored
// picture.
constexpr int kMeanTolerance = 3;
// Passed to gpu::ComparePixels as the difference from which a pixel counts as far off;
// CompareWithGolden fails a shot when more than 1% of its pixels are.
constexpr int kFarDifference = 24;

// The window with that label among the open GUIs: the quit box first (it covers the rest), then
// a running game's own GUI.
base::cl_Window* FindWindow(const std::string& label) {
  // With no game frame there are no GUIs to search, so no window can be found.
  cl_GameFrame* frame = GetGameFrame();
  if (!frame) return nullptr;
  // The quit box is searched only while its module is active and has a message box; an inactive
  // quit module is skipped.
  if (cl_CustomQuitModule* quit = frame->GetQuitModule(); quit && quit->IsActive() && quit->GetMessageBox())
    if (base::cl_Window* w = quit->GetMessageBox()->FindByLabel(label.c_str())) return w;
  quillane::cl_Session* session = quillane::GetSession();
  // After the quit box the roots are tried in a fixed order: the session's game GUI, then the
  // frame's system GUI, then the frame's game GUI. Null roots are skipped, and the first root
  // holding the label wins, so a label shared by two GUIs resolves to the earlier one.
  for (base::cl_Window* root : {static_cast<base::cl_Window*>(session ? session->GetGameGUI() : nullptr),
                                static_cast<base::cl_Window*>(frame->GetSystemGUI()),
                                static_cast<base::cl_Window*>(frame->GetGameGUI())})
    if (base::cl_Window* w = root ? root->FindByLabel(label.c_str()) : nullptr) return w;
  return nullptr;
}

// The middle of a window where the screen shows it.
base::tVector2<float> ShownCentre(const base::cl_Window* window) {
  // ShownRect, not the raw absolute rect, so that a button inside a scaled load/save or options
  // panel is clicked where it is actually drawn.
  const base::tRectf r = cl_PlayDriver::ShownRect(window);
  return (r.min + r.max) * 0.5f;
}

// Builds the name used in wait failures, for example scene "hall" with the quotes. WAIT_IDLE has
// no name, so it reads just idle.
std::string WaitName(const st_PlayStep& step) {
  if (step.kind == st_PlayStep::WAIT_IDLE) return "idle";
  const char* what = step.kind == st_PlayStep::WAIT_SCENE      ? "scene \""
                     : step.kind == st_PlayStep::WAIT_MINIGAME ? "mini-game \""
                                                               : "state \"";
  return what + step.name + "\"";
}

// Whether the wait of step is over; seen says what holds instead.
bool WaitIsOver(const st_PlayStep& step, std::string* seen) {
  cl_GameFrame* frame = GetGameFrame();
  // With no frame the state reads as empty, and WAIT_STATE then holds only for an empty name.
  const std::string state = frame ? frame->GetStateName() : "";
  *seen = "state is \"" + state + "\"";
  // A state wait compares only the frame's state name; it needs no session, unlike the other
  // waits.
  if (step.kind == st_PlayStep::WAIT_STATE) return state == step.name;
  quillane::cl_Session* session = quillane::GetSession();
  if (!session) {
    *seen += ", no game runs";
    return false;
  }
  if (step.kind == st_PlayStep::WAIT_MINIGAME) {
    const quillane::cl_MinigameManager* games = session->GetMinigameManager();
    const char* name = games ? games->GetRunningName() : nullptr;
    if (!name) {
      *seen += ", no mini-game runs";
      return false;
    }
    // A mini-game that is fading in or out has a running name but not the Running state, so it
    // does not yet satisfy the wait.
    const bool running = games->GetState() == quillane::cl_MinigameManager::Running;
    *seen += std::string(", mini-game \"") + name + (running ? "\" runs" : "\" fades");
    // All three must hold: the frame is in Session, the manager is Running, and the running game's
    // name equals the step's name.
    return state == "Session" && running && step.name == name;
  }
  if (step.kind == st_PlayStep::WAIT_SCENE) {
    const quillane::cl_Scene* scene = session->GetScene();
    // A session without a scene gives an empty name, so a scene wait never matches it unless the
    // wait's own name is empty.
    const std::string name = scene ? scene->GetName().c_str() : "";
    *seen += ", scene \"" + name + "\"";
    return state == "Session" && name == step.name;
  }
  // What is left is WAIT_IDLE: the game counts as idle only when the action queue, its foreground
  // action, its pending events, any pending transit and the token bar are all at rest.
  const quillane::cl_GameActionQueue& queue = session->GetActionQueue();
  // Tokens still flying, carried or about to run their drop count as work under way.
  const cl_TokenBar* bar = session->GetTokenBar();
  const bool barBusy = bar && (!bar->IsIdle() || bar->HasPendingAction() || bar->GetLastUsed());
  const bool idle = queue.IsIdle() && !queue.HasForegroundAction() && !queue.HasPendingEvents() &&
                    !session->IsTransitPending() && !barBusy;
  // The message names only the first busy cause, in the order of the chain, so a running scene
  // script hides a busy token bar behind it.
  if (!idle)
    *seen += std::string(", ") + (queue.GetSceneScript()        ? "a scene script runs"
                                  : queue.GetDialogScript()     ? "a dialogue runs"
                                  : queue.HasForegroundAction() ? "an action runs"
                                  : queue.HasPendingEvents()    ? "scene calls wait"
                                  : barBusy                     ? "the token bar moves"
                                                                : "a transit is pending");
  // Idleness in any frame state other than Session does not end the wait.
  return state == "Session" && idle;
}

// The game state's attribute at path against the expected text: numbers as numbers, else the
// attribute's text.
bool ExpectGameState(const std::string& path, const std::string& expected, std::string* why) {
  quillane::cl_Session* session = quillane::GetSession();
  // The path is looked up in the session's game state variant. Passing false to the lookup is
  // taken as not creating missing attributes, since this is only a read.
  base::Variant* state = session ? session->GetGameState() : nullptr;
  const base::Variant* value = state ? base::variant_get_attribute_by_path(*state, path.c_str(), false) : nullptr;
  if (!value) {
    *why = session ? "the game state has no " + path : "no game runs";
    return false;
  }
  base::tString<base::BaseString> text;
  value->print_to(text);
  char* end = nullptr;
  // The expected text is numeric only if strtod consumed all of it and the attribute is itself a
  // number. For example, "3" against 3.00005 passes within 1e-4, while "3x" stops strtod at 'x'
  // and is compared as text.
  const double number = std::strtod(expected.c_str(), &end);
  // An empty expected text is never numeric, so it matches only an attribute whose printed text is
  // empty.
  const bool numeric = end && *end == 0 && !expected.empty() && value->is_number();
  if (numeric ? std::fabs(value->get_double() - number) <= 1e-4 : expected == text.c_str()) return true;
  *why = "the game state's " + path + " is " + text.c_str() + ", expected " + expected;
  return false;
}

// The middle of the running mini-game's skip button; false, with why, while there is none to
// click (no game runs, it still fades, or its button is hidden).
bool SkipButtonPoint(int* x, int* y, std::string* why) {
  quillane::cl_Session* session = quillane::GetSession();
  quillane::cl_MinigameManager* games = session ? session->GetMinigameManager() : nullptr;
  quillane::i_Minigame* game = games ? games->GetGame() : nullptr;
  // A game that exists but is not in the Running state is fading, and its skip button is not
  // offered yet; the CLICK_SKIP step then keeps waiting.
  if (!game || games->GetState() != quillane::cl_MinigameManager::Running) {
    *why = game ? "the mini-game still fades" : "no mini-game runs";
    return false;
  }
  float fx = 0.0f, fy = 0.0f;
  // The game reports where its skip button's centre is, or false when the button is hidden. The
  // float centre is truncated to whole pixels below.
  if (!game->GetSkipButtonCentre(fx, fy)) {
    *why = "the mini-game shows no skip button";
    return false;
  }
  *x = static_cast<int>(fx);
  *y = static_cast<int>(fy);
  return true;
}

// The screen point of a drag's end: the middle of a token of the bar, of a stage character's
// picking rectangle, or of a hotspot's outline. False when nothing has that name.
bool FindDragPoint(const std::string& name, float& x, float& y) {
  quillane::cl_Session* session = quillane::GetSession();
  if (!session) return false;
  // Names are tried in order: a bar token first, then a stage character, then a hotspot. A token
  // and a character with the same name therefore resolve to the token.
  if (cl_TokenBar* bar = session->GetTokenBar())
    if (const cl_Token* token = bar->FindToken(name.c_str())) {
      // The token's rect is used as it stands, with no scene-to-screen mapping, unlike the hotspot
      // branch below.
      x = token->m_Rect.x + token->m_Rect.w * 0.5f, y = token->m_Rect.y + token->m_Rect.h * 0.5f;
      return true;
    }
  quillane::cl_Stage* stage = session->GetStage();
  if (!stage) return false;
  if (const quillane::cl_Character* character = stage->GetCharacter(name.c_str())) {
    const base::tRectf r = stage->GetCharacterScreenRect(character);
    x = (r.min.x + r.max.x) * 0.5f, y = (r.min.y + r.max.y) * 0.5f;
    return true;
  }
  quillane::cl_Scene* scene = stage->GetScene();
  if (const quillane::cl_SceneHotspot* hotspot = scene ? scene->FindHotspot(name.c_str()) : nullptr) {
    // A drag target uses the hotspot's mean point, not InsidePoint, so on an L-shaped hotspot the
    // drop can land in its notch.
    const base::tVector2<float> centre = hotspot->outline.GetCenter();
    const base::tVector2<float> p = scene->SceneToScreen(centre.x, centre.y);
    x = p.x, y = p.y;
    return true;
  }
  return false;
}

// The window point a click on the scene aims at: a hotspot's mean point, the point of a stage
// character's screen box the step names (its middle), or where the camera shows a floor point.
// False, with why, when there is no such thing.
bool ScenePoint(const st_PlayStep& step, int* x, int* y, std::string* why) {
  quillane::cl_Session* session = quillane::GetSession();
  // A click on the scene needs the whole chain of session, stage and scene; a missing link
  // anywhere reports that no scene is shown.
  quillane::cl_Stage* stage = session ? session->GetStage() : nullptr;
  quillane::cl_Scene* scene = stage ? stage->GetScene() : nullptr;
  if (!scene) {
    *why = "no scene is shown";
    return false;
  }
  base::tVector2<float> at;
  if (step.kind == st_PlayStep::CLICK_HOTSPOT) {
    const quillane::cl_SceneHotspot* hotspot = scene->FindHotspot(step.name.c_str());
    if (!hotspot || hotspot->outline.points.empty()) {
      *why = "the scene has no hotspot \"" + step.name + "\"";
      return false;
    }
    // The point is found in scene coordinates and then mapped through the scene's camera to window
    // pixels.
    const base::tVector2<float> inside = InsidePoint(hotspot->outline);
    at = scene->SceneToScreen(inside.x, inside.y);
  } else if (step.kind == st_PlayStep::CLICK_CHARACTER) {
    const quillane::cl_Character* character = stage->GetCharacter(step.name.c_str());
    if (!character) {
      *why = "the stage has no character \"" + step.name + "\"";
      return false;
    }
    const base::tRectf r = stage->GetCharacterScreenRect(character);
    const float w = r.max.x - r.min.x, h = r.max.y - r.min.y;
    // aim holds fractions of the character's screen box. For a box from (100,50) to (200,250) with
    // aim (0.5,0.25), w = 100 and h = 200, which gives the point (150,100).
    at = base::tVector2<float>(r.min.x + w * step.aim[0], r.min.y + h * step.aim[1]);
  } else {
    // A floor click takes the step's two floor values as world x and z on the plane y = 0, maps
    // them to the scene and then to the screen.
    const base::tVector2<float> onScene = scene->WorldToScene(base::tVector3<float>(step.floor[0], 0.0f, step.floor[1]));
    at = scene->SceneToScreen(onScene.x, onScene.y);
  }
  const float width = static_cast<float>(base::sys::GetWindowWidth());
  const float height = static_cast<float>(base::sys::GetWindowHeight());
  // The test is written negated, so a NaN coordinate fails it as well. A point equal to the width
  // or height counts as outside, because the window's pixels run from 0 to width-1.
  if (!(at.x >= 0.0f && at.x < width && at.y >= 0.0f && at.y < height)) {
    *why = "the point lies outside the window";
    return false;
  }
  *x = static_cast<int>(at.x);
  *y = static_cast<int>(at.y);
  return true;
}

}  // namespace

// Returns the first step in file order that looks at the screen: a SHOT step, or a CHECK or
// WAIT_CHECK whose registered m_looks predicate says so for its argument. Checks without a
// predicate do not count. Returns nullptr when no step looks.
const st_PlayStep* cl_PlayDriver::StepLookingAtTheScreen() const {
  for (const st_PlayStep& step : m_steps) {
    if (step.kind == st_PlayStep::SHOT) return &step;
    if (step.kind != st_PlayStep::CHECK && step.kind != st_PlayStep::WAIT_CHECK) continue;
    const auto looks = m_looks.find(step.name);
    if (looks != m_looks.end() && looks->second && looks->second(step.argument)) return &step;
  }
  return nullptr;
}

cl_PlayDriver::cl_PlayDriver(std::vector<st_PlayStep> steps, std::string goldenDir)
    : m_steps(std::move(steps)), m_goldenDir(std::move(goldenDir)) {
  // The driver becomes the active one and hooks the log before any step runs, so log lines from
  // the very first frame are kept for failure messages.
  g_activeDriver = this;
  base::sys::AddOutputCallback(&CaptureLog);
  AddPlayChecks(*this);
  // "state <path> <value>": what "expect" asks, for "wait check" too, as a script that goes on
  // after a game or a walk sets its values some frames after the queue looks idle.
  AddCheck("state", [](const std::string& argument, std::string* why) {
    const size_t space = argument.find(' ');
    return ExpectGameState(argument.substr(0, space), space == std::string::npos ? "" : argument.substr(space + 1), why);
  });
}

cl_PlayDriver::~cl_PlayDriver() {
  // StopRestless runs first so that the crash note it set is cleared while the driver still
  // exists.
  StopRestless();
  base::sys::RemoveOutputCallback(&CaptureLog);
  // Cleared only if no newer driver has replaced this one, so destroying an older driver leaves
  // the newer driver's log capture working.
  if (g_activeDriver == this) g_activeDriver = nullptr;
}

bool cl_PlayDriver::CaptureLog(const char* text) {
  cl_PlayDriver* driver = g_activeDriver;
  // Text that arrives when no driver is active is ignored. The callback returns true in every
  // case.
  if (!driver || !text) return true;
  // The limit is checked before appending, so the full log can exceed kLogLimit by at most the
  // last chunk added.
  if (driver->m_fullLog.size() < kLogLimit) driver->m_fullLog += text;
  // Output can arrive in pieces. Text collects here until a newline, and only complete lines go
  // into m_log.
  driver->m_partialLine += text;
  size_t end;
  while ((end = driver->m_partialLine.find('\n')) != std::string::npos) {
    driver->m_log.push_back(driver->m_partialLine.substr(0, end));
    // Each line containing "ERROR:" raises the count that Restless compares against its baseline.
    // Fail's own report passes through here too while its driver is active.
    if (driver->m_log.back().find("ERROR:") != std::string::npos) {
      ++driver->m_errorLines;
      driver->m_lastError = driver->m_log.back();
    }
    driver->m_partialLine.erase(0, end + 1);
    // m_log keeps only the last kLogLines lines; these are what Fail quotes.
    if (driver->m_log.size() > kLogLines) driver->m_log.pop_front();
  }
  return true;
}

void cl_PlayDriver::OnFrame(win32dx9::cl_Platform& platform, base::cl_System& system) {
  ++m_frames;
  // Input time is read once per frame, so every event a step queues in this frame carries the same
  // base time, offset by +1 and +2 for press and release.
  m_inputTime = Now();
  // Late clicks that have come due go in before any step runs, so they are part of this frame's
  // input.
  FeedLateClicks(platform.GetInputQueue());
  // The last step's input has had its frame: the file has passed and the program ends.
  if (Finished() && m_late.empty()) {
    system.SetQuit(true);
    return;
  }
  // Steps that return Next run on in the same frame. Yield stops the loop until the next frame,
  // with the same step still current. Sent advances the step but ends the frame, so the next step
  // sees the game only after it has consumed the input.
  while (m_failure.empty() && m_next < m_steps.size()) {
    const st_PlayStep& step = m_steps[m_next];
    std::string why;
    const en_Outcome outcome = RunStep(step, platform, &why);
    if (outcome == en_Outcome::Fail) {
      Fail(&step, why, &system);
      return;
    }
    if (outcome == en_Outcome::Yield) return;
    ++m_next;
    // Every wait counter starts fresh with each new step.
    m_waited = 0;
    if (outcome == en_Outcome::Sent) return;  // its input is the frame's
  }
}

void cl_PlayDriver::OnEnd() {
  // A program that closes with steps left, and with no failure already recorded, fails the step it
  // was on. There is no system here to ask to quit.
  if (m_failure.empty() && m_next < m_steps.size())
    Fail(&m_steps[m_next], "the program ended before this step was done", nullptr);
}

void cl_PlayDriver::Fail(const st_PlayStep* step, const std::string& why, base::cl_System* system) {
  // Step numbers in the report count from 1, so m_next 0 reads as play step 1.
  m_failure = "play step " + std::to_string(m_next + 1);
  if (step) m_failure += " (line " + std::to_string(step->line) + ": \"" + step->text + "\")";
  m_failure += " failed at frame " + std::to_string(m_frames) + ": " + why + "\nlast log lines:\n";
  for (const std::string& line : m_log) m_failure += "  " + line + "\n";
  // The report goes to the log as an ERROR line, and the host sees it there as well as in
  // m_failure.
  base::sys::Output("ERROR: %s", m_failure.c_str());
  if (system) system->SetQuit(true);
}

// Exposes the anonymous-namespace FindWindow to the driver's other parts, with the same search
// order.
base::cl_Window* cl_PlayDriver::FindOpenWindow(const std::string& label) { return FindWindow(label); }

cl_PlayDriver::en_Outcome cl_PlayDriver::RunStep(const st_PlayStep& step, win32dx9::cl_Platform& platform,
                                                 std::string* why) {
  platform::input::Queue& input = platform.GetInputQueue();
  switch (step.kind) {
    case st_PlayStep::WAIT_STATE:
    case st_PlayStep::WAIT_SCENE:
    case st_PlayStep::WAIT_MINIGAME:
    case st_PlayStep::WAIT_IDLE: {
      std::string seen;
      // A wait is tested once per frame, and m_waited counts the frames in which it did not hold.
      // With number 3, the wait is tested on up to four frames and fails on the fourth if it still
      // does not hold.
      if (WaitIsOver(step, &seen)) return en_Outcome::Next;
      if (++m_waited > step.number) {
        *why = WaitName(step) + " not reached within " + std::to_string(step.number) + " frames (" + seen + ")";
        return en_Outcome::Fail;
      }
      return en_Outcome::Yield;
    }
    case st_PlayStep::WAIT_CHECK: {
      auto check = m_checks.find(step.name);
      if (check == m_checks.end()) {
        *why = "no check named \"" + step.name + "\"";
        return en_Outcome::Fail;
      }
      std::string seen;
      // WAIT_CHECK runs a registered check every frame and fails with the check's last reason once
      // the frame budget is spent. A plain CHECK fails at once.
      if (check->second(step.argument, &seen)) return en_Outcome::Next;
      if (++m_waited > step.number) {
        *why = "check " + step.name + " did not hold within " + std::to_string(step.number) + " frames (" + seen + ")";
        return en_Outcome::Fail;
      }
      return en_Outcome::Yield;
    }
    case st_PlayStep::WAIT_FRAMES:
      // WAIT_FRAMES with number 2 yields twice and returns Next on its third call, so two whole
      // frames pass before the next step runs.
      if (m_waited >= step.number) return en_Outcome::Next;
      ++m_waited;
      return en_Outcome::Yield;
    case st_PlayStep::KEY:
      // Press and release are queued together, the release one time unit later, so the key is
      // pressed and released within a single frame.
      input.Key(static_cast<uint8_t>(step.number), true, m_inputTime);
      input.Key(static_cast<uint8_t>(step.number), false, m_inputTime + 1);
      return en_Outcome::Sent;  // the frame consumes the key; the next step starts with the next frame
    case st_PlayStep::CLICK_BUTTON:
    case st_PlayStep::CLICK_HOTSPOT:
    case st_PlayStep::CLICK_CHARACTER:
    case st_PlayStep::CLICK_FLOOR: {
      int x = 0, y = 0;
      if (step.kind != st_PlayStep::CLICK_BUTTON) {
        if (!ScenePoint(step, &x, &y, why)) return en_Outcome::Fail;
      } else if (base::cl_Window* window = FindWindow(step.name)) {
        const base::tVector2<float> centre = ShownCentre(window);
        x = static_cast<int>(centre.x);
        y = static_cast<int>(centre.y);
      } else {
        *why = "no window labelled \"" + step.name + "\" is open";
        return en_Outcome::Fail;
      }
      // A late click is only queued, and the step counts as done. Following steps run in the same
      // frame, and the click is fed in once its time comes.
      if (step.lateMs > 0) {
        QueueLateClick(x, y, step.lateMs);
        return en_Outcome::Next;
      }
      Click(input, x, y);
      return en_Outcome::Sent;
    }
    case st_PlayStep::CLICK_SKIP: {
      int x = 0, y = 0;
      // Unlike the other clicks, a missing skip button is waited for like a wait step, within
      // number frames.
      if (!SkipButtonPoint(&x, &y, why)) {
        if (++m_waited > step.number) {
          *why += " within " + std::to_string(step.number) + " frames";
          return en_Outcome::Fail;
        }
        return en_Outcome::Yield;
      }
      Click(input, x, y);
      return en_Outcome::Sent;
    }
    case st_PlayStep::CLICK_GAME:
    case st_PlayStep::RCLICK_GAME:
    case st_PlayStep::MOVE_GAME:
    case st_PlayStep::WAIT_GAME: return GameStep(step, input, why);
    case st_PlayStep::CLOSE:
      platform.PostMessage(platform::input::Message::Close);
      return en_Outcome::Sent;
    case st_PlayStep::SHOT: {
      // A SHOT with an argument takes the faces it names; without one it takes the whole screen
      // scaled down to kShotWidth by kShotHeight.
      if (!step.argument.empty()) return FacesShot(step, why);
      const std::vector<uint32_t> shot = GrabShot();
      if (shot.empty()) {
        *why = "no frame to take a shot of";
        return en_Outcome::Fail;
      }
      const std::string path = m_goldenDir + "/" + step.name + ".png";
      return CompareWithGolden(shot, kShotWidth, kShotHeight, path, why) ? en_Outcome::Next : en_Outcome::Fail;
    }
    case st_PlayStep::DRAG_TOKEN:
      return DragToken(step, input, why);
    case st_PlayStep::EXPECT_TOKEN: {
      // -1 stands for no running game, so the message shows that no game ran rather than a count.
      const int held = quillane::GetSession() ? quillane::GetTokenCount(step.name.c_str()) : -1;
      if (held == step.number) return en_Outcome::Next;
      *why = "the player holds " + std::to_string(held) + " of " + step.name + ", expected " + std::to_string(step.number);
      return en_Outcome::Fail;
    }
    case st_PlayStep::EXPECT:
      return ExpectGameState(step.name, step.argument, why) ? en_Outcome::Next : en_Outcome::Fail;
    case st_PlayStep::SAVE:
    case st_PlayStep::LOAD:
      return SaveOrLoad(step, why) ? en_Outcome::Next : en_Outcome::Fail;
    case st_PlayStep::CLICK_AT:
    case st_PlayStep::RCLICK_AT:
    case st_PlayStep::DCLICK_AT:
    case st_PlayStep::MOVE:
    case st_PlayStep::DRAG:
    case st_PlayStep::RDRAG:
    case st_PlayStep::HOLD:
    case st_PlayStep::RELEASE:
    case st_PlayStep::TYPE:
    case st_PlayStep::CLICK_ENTRY:
    case st_PlayStep::WAIT_WINDOW:
    case st_PlayStep::WAIT_GONE:
    case st_PlayStep::EXPECT_XML:
    case st_PlayStep::EXPECT_FILE:
      return RunEditorStep(step, input, why);
    case st_PlayStep::RESTLESS: return Restless(step, platform, why);
    case st_PlayStep::PACE:
      // Pacing needs the run's step clock. The step's three point values and seed are passed to
      // SetPace as they stand.
      if (!m_clock) {
        *why = "the run has no step clock to pace";
        return en_Outcome::Fail;
      }
      m_clock->SetPace(static_cast<uint32_t>(step.point[0]), static_cast<uint32_t>(step.point[1]), step.seed,
                       static_cast<uint32_t>(step.point[2]));
      return en_Outcome::Next;
    case st_PlayStep::CHECK: {
      auto check = m_checks.find(step.name);
      if (check == m_checks.end()) {
        *why = "no check named \"" + step.name + "\"";
        return en_Outcome::Fail;
      }
      return check->second(step.argument, why) ? en_Outcome::Next : en_Outcome::Fail;
    }
  }
  // Any kind the switch does not name counts as done.
  return en_Outcome::Next;
}

bool cl_PlayDriver::SaveOrLoad(const st_PlayStep& step, std::string* why) {
  quillane::cl_Session* session = quillane::GetSession();
  if (!session) {
    *why = "no game is running";
    return false;
  }
  char slot[16];
  // Slot 7 becomes "slot007". The path built from it serves only the failure messages; loading and
  // saving go through SavegameFile.
  std::snprintf(slot, sizeof(slot), "slot%03d", step.number);
  const base::tString<base::BaseString> path = cl_LoadSavePanel::GetSavegamePath(slot);
  if (step.kind == st_PlayStep::LOAD) {
    if (session->LoadGame(SavegameFile(slot))) return true;
    *why = std::string("the session refused to load ") + path.c_str();
    return false;
  }
  const base::Variant header = BuildSaveHeader(session);
  base::tString<base::BaseUnicodeString> name;
  // The save's display name is the slot text with each ASCII character widened to char16_t.
  for (const char* c = slot; *c; ++c) name += static_cast<char16_t>(*c);
  if (session->SaveGame(SavegameFile(slot), name, &header)) return true;
  *why = std::string("the session could not save to ") + path.c_str();
  return false;
}

// Walks from the window up through its parents. The nearest load/save or options panel whose view
// is scaled maps the window's absolute rect to the screen: origin + rect * scale. For origin
// (100,50), scale 0.5 and min (200,100), the result is (200,100). A panel that is not scaled does
// not stop the walk.
base::tRectf cl_PlayDriver::ShownRect(const base::cl_Window* window) {
  const base::st_ScreenRect& a = window->m_AbsRect;
  const base::tRectf r(a.left, a.top, a.right, a.bottom);
  for (const base::cl_Window* w = window; w; w = w->m_Parent) {
    const cl_ScaledView* view = nullptr;
    if (const auto* panel = dynamic_cast<const cl_LoadSavePanel*>(w)) view = &panel->GetView();
    if (const auto* panel = dynamic_cast<const cl_OptionsPanel*>(w)) view = &panel->GetView();
    if (view && view->IsScaled())
      return {view->GetOrigin() + r.min * view->GetScale(), view->GetOrigin() + r.max * view->GetScale()};
  }
  return r;
}

// Resolves a screen point for a named thing of one kind: button, diary, token, hotspot or
// character. It returns false for an unknown kind or when the thing is not shown.
bool cl_PlayDriver::FindPoint(const std::string& kind, const std::string& name, int* x, int* y) {
  float fx = 0.0f, fy = 0.0f;
  if (kind == "button") {
    const base::cl_Window* window = FindWindow(name);
    if (!window) return false;
    const base::tVector2<float> centre = ShownCentre(window);
    fx = centre.x, fy = centre.y;
  } else if (kind == "diary") {
    // "close": the diary's close button; "tab": its first section's tab; where the book is drawn.
    quillane::cl_Session* session = quillane::GetSession();
    const cl_Diary* diary = session ? session->GetDiary() : nullptr;
    if (!diary || !diary->IsVisible() || (name != "close" && name != "tab")) return false;
    const base::tRectf r = name == "close" ? diary->GetCloseRect() : diary->GetTabRect(0);
    // A rect with no width is taken as not drawn, so the diary point is refused.
    if (!(r.max.x > r.min.x)) return false;
    fx = (r.min.x + r.max.x) * 0.5f, fy = (r.min.y + r.max.y) * 0.5f;
  } else if (kind == "token") {
    quillane::cl_Session* session = quillane::GetSession();
    cl_TokenBar* bar = session ? session->GetTokenBar() : nullptr;
    // The token must be on the bar. Checking it first means FindDragPoint cannot fall through to a
    // character or hotspot that has the same name.
    if (!bar || !bar->FindToken(name.c_str()) || !FindDragPoint(name, fx, fy)) return false;
  } else {
    st_PlayStep step;
    // A fresh step carries st_PlayStep's default aim for characters. Any other kind reaches the &&
    // below as false, so ScenePoint is not called for it.
    step.kind = kind == "hotspot" ? st_PlayStep::CLICK_HOTSPOT : st_PlayStep::CLICK_CHARACTER;
    step.name = name;
    std::string why;
    return (kind == "hotspot" || kind == "character") && ScenePoint(step, x, y, &why);
  }
  *x = static_cast<int>(fx);
  *y = static_cast<int>(fy);
  return true;
}

std::vector<uint32_t> cl_PlayDriver::GrabShot() {
  // The largest ints clamp to the screen's size in GrabShot, so this takes the whole screen.
  return GrabShot(0, 0, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), kShotWidth, kShotHeight);
}

std::vector<uint32_t> cl_PlayDriver::GrabShot(int x0, int y0, int x1, int y1, int width, int height) {
  win32dx9::cl_DX9GraphicsDevice* graphics = win32dx9::cl_DX9GraphicsDevice::GetInstance();
  gpu::Device* device = graphics ? graphics->GetDevice() : nullptr;
  std::vector<uint32_t> pixels;
  uint32_t screenWidth = 0, screenHeight = 0;
  // Any failure yields an empty vector: no device, a failed read, an empty screen, fewer pixels
  // than the reported size, or a non-positive shot size. Callers treat an empty result as no shot.
  if (!device || device->ReadScreen(&pixels, &screenWidth, &screenHeight) != gpu::kOk || screenWidth == 0 ||
      screenHeight == 0 || pixels.size() < size_t(screenWidth) * screenHeight || width <= 0 || height <= 0)
    return {};
  // The requested part is clamped into the screen, and a part that is empty after clamping gives
  // no shot.
  const int left = std::clamp(x0, 0, int(screenWidth)), right = std::clamp(x1, 0, int(screenWidth));
  const int top = std::clamp(y0, 0, int(screenHeight)), bottom = std::clamp(y1, 0, int(screenHeight));
  if (right <= left || bottom <= top) return {};
  // A box filter down to the shot size: each shot pixel averages its share of the part.
  const int64_t partWidth = right - left, partHeight = bottom - top;
  std::vector<uint32_t> shot(size_t(width) * height);
  for (int sy = 0; sy < height; ++sy)
    for (int sx = 0; sx < width; ++sx) {
      // The source span for shot pixel sx runs from sx*partWidth/width up to the next pixel's
      // start. With 1280 source columns and a width of 320, each shot pixel averages 4 columns.
      // When the part is narrower than the shot, the max() keeps at least one source pixel, which
      // is then repeated. The 64-bit products do not overflow.
      const int64_t px0 = sx * partWidth / width, px1 = std::max(px0 + 1, (sx + 1) * partWidth / width);
      const int64_t py0 = sy * partHeight / height, py1 = std::max(py0 + 1, (sy + 1) * partHeight / height);
      uint64_t sum[3] = {0, 0, 0};
      for (int64_t y = py0; y < py1; ++y)
        for (int64_t x = px0; x < px1; ++x) {
          const uint32_t p = pixels[size_t(top + y) * screenWidth + size_t(left + x)];
          // The red, green and blue bytes are summed separately. The shot is written back with
          // alpha forced opaque, so the source alpha never affects the comparison.
          sum[0] += (p >> 16) & 0xFF, sum[1] += (p >> 8) & 0xFF, sum[2] += p & 0xFF;
        }
      const uint64_t n = uint64_t(px1 - px0) * uint64_t(py1 - py0);
      shot[size_t(sy) * width + sx] =
          0xFF000000u | uint32_t(sum[0] / n) << 16 | uint32_t(sum[1] / n) << 8 | uint32_t(sum[2] / n);
    }
  return shot;
}

cl_PlayDriver::en_Outcome cl_PlayDriver::FacesShot(const st_PlayStep& step, std::string* why) {
  // Of one size, whatever the faces' places, so that it can be compared: two faces of a talk's
  // close-up with their heads, at full size, around the middle between them.
  constexpr int kWidth = 640, kHeight = 256;
  // The bounds start inverted so that the first face sets them. The shot is centred on the middle
  // of the box spanning every named face.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  std::istringstream names(step.argument);
  for (std::string name; names >> name;) {
    st_ScreenFace face;
    if (!FindScreenFace(name, face)) {
      *why = "no face of " + name + " to take a shot of";
      return en_Outcome::Fail;
    }
    x0 = std::min(x0, face.x), x1 = std::max(x1, face.x), y0 = std::min(y0, face.y), y1 = std::max(y1, face.y);
  }
  const int screenWidth = base::sys::GetWindowWidth(), screenHeight = base::sys::GetWindowHeight();
  // The crop is centred on the faces and clamped to stay on the screen. Faces at x 500 and 900 and
  // y 300 give a middle of (700,300), so left is 380 and top is 172. A screen narrower than the
  // crop starts at 0, and GrabShot clamps the rest.
  const int left = std::clamp(static_cast<int>((x0 + x1) * 0.5f) - kWidth / 2, 0, std::max(0, screenWidth - kWidth));
  const int top = std::clamp(static_cast<int>((y0 + y1) * 0.5f) - kHeight / 2, 0, std::max(0, screenHeight - kHeight));
  const std::vector<uint32_t> shot = GrabShot(left, top, left + kWidth, top + kHeight, kWidth, kHeight);
  if (shot.empty()) {
    *why = "the faces are not on the frame";
    return en_Outcome::Fail;
  }
  const std::string path = m_goldenDir + "/" + step.name + ".png";
  return CompareWithGolden(shot, kWidth, kHeight, path, why) ? en_Outcome::Next : en_Outcome::Fail;
}

bool cl_PlayDriver::CompareWithGolden(const std::vector<uint32_t>& frame, int width, int height,
                                      const std::string& path, std::string* why) {
  const char* update = std::getenv("QUILLANE_UPDATE_GOLDEN");
  // Beside the play file the environment names: the user's.
  const base::UserPath golden(path);
  // The picture is written, and the shot passes, when the variable is exactly "1" or no stored
  // picture exists yet. The first run of a new shot therefore always passes, with a warning.
  if ((update && std::strcmp(update, "1") == 0) || base::LookAtFile(golden).kind == base::FILE_MISSING) {
    base::EagerMkdir(base::UserPath(base::ExtractPath(path.c_str()).c_str()));
    if (!win32dx9::SavePng(golden, width, height, frame.data(), width * 4, false)) {
      *why = "cannot write " + path;
      return false;
    }
    base::sys::Output("Warning: play: wrote the picture %s (review it)\n", path.c_str());
    return true;
  }
  // A named pipe there would hold the run until someone writes to it.
  if (!base::IsRegularFile(golden)) {
    *why = path + " is not a regular file";
    return false;
  }
  base::Binary bytes;
  gpux::Image image;
  // The stored picture must decode and have exactly the shot's width and height; anything else
  // counts as unreadable.
  if (!base::LoadFile(golden, bytes, base::KIND_PICTURE) ||
      !gpux::DecodeImage(bytes.get_buffer(), static_cast<size_t>(bytes.size()), path.c_str(), &image) ||
      image.width != uint32_t(width) || image.height != uint32_t(height) || image.pixels.size() < frame.size()) {
    *why = "unreadable picture " + path;
    return false;
  }
  const gpu::PictureDifference diff =
      gpu::ComparePixels(frame.data(), image.pixels.data(), frame.size(), kFarDifference);
  // The shot fails on either limit. For the 640 by 256 face shot, 163,840 pixels, 1,639 or more
  // far-off pixels fail it even when the mean is low.
  if (diff.mean > kMeanTolerance || diff.far * 100 > frame.size()) {
    *why = path + ": mean difference " + std::to_string(diff.mean) + ", " + std::to_string(diff.far) + " pixels far off";
    return false;
  }
  return true;
}

// The held mini-game answers a target (clicked or pointed at once it does) or a condition (the
// step ends once it holds); either is waited for within the step's budget.
cl_PlayDriver::en_Outcome cl_PlayDriver::GameStep(const st_PlayStep& step, platform::input::Queue& input,
                                                  std::string* why) {
  quillane::cl_Session* session = quillane::GetSession();
  quillane::cl_MinigameManager* games = session ? session->GetMinigameManager() : nullptr;
  quillane::i_Minigame* game = games ? games->GetGame() : nullptr;
  // A level editor or a game opened from the editor menu is a window of the system GUI, newest last.
  if (cl_GameFrame* frame = game ? nullptr : GetGameFrame())
    if (base::cl_GUI* gui = frame->GetSystemGUI())
      for (base::cl_Window* child : gui->m_Children)
        if (auto* open = dynamic_cast<quillane::i_Minigame*>(child)) game = open;
  const char* name = step.name.c_str();
  if (step.kind == st_PlayStep::WAIT_GAME) {
    if (game && game->IsPlayCondition(name)) return en_Outcome::Next;
  } else if (float x = 0.0f, y = 0.0f; game && game->GetPlayTarget(name, x, y)) {
    // A late click, or a click repeated while shown, goes through the late queue. With lateMs 0 it
    // is due at once and is fed at the start of the next frame.
    if (step.kind == st_PlayStep::CLICK_GAME && (step.lateMs > 0 || step.whileShown)) {
      QueueLateClick(static_cast<int>(x), static_cast<int>(y), step.lateMs);
      if (!step.whileShown) return en_Outcome::Next;
      // Each frame the target still shows resets m_waited, so the frames counted after it
      // disappears must follow one another.
      m_waited = 0;
      // Again next frame, for as long as it shows (within kMaxFrameCount frames).
      if (++m_stepFrame > kMaxFrameCount) {
        *why = "the mini-game's target \"" + step.name + "\" still shows after " + std::to_string(kMaxFrameCount) +
               " frames of clicks";
        return en_Outcome::Fail;
      }
      return en_Outcome::Yield;
    }
    if (step.kind == st_PlayStep::CLICK_GAME || step.kind == st_PlayStep::RCLICK_GAME)
      Click(input, static_cast<int>(x), static_cast<int>(y), step.kind == st_PlayStep::RCLICK_GAME ? 1 : 0);
    else
      MoveMouse(input, x, y);
    return en_Outcome::Sent;
  }
  // Clicked while it showed: gone for good (two help boxes may leave a picture or two between
  // them), the step is done.
  if (step.whileShown && m_stepFrame > 0) {
    if (++m_waited < kGoneFrames) return en_Outcome::Yield;
    m_stepFrame = 0;
    return en_Outcome::Next;
  }
  // For a target that never appeared, and for a condition, step.number is the frame budget.
  if (++m_waited <= step.number) return en_Outcome::Yield;
  const char* running = games ? games->GetRunningName() : nullptr;
  *why =
      std::string(step.kind == st_PlayStep::WAIT_GAME ? "the mini-game's condition \"" : "the mini-game's target \"") +
      step.name + "\" not reached within " + std::to_string(step.number) + " frames (" +
      (running ? std::string("mini-game \"") + running + "\" held" : std::string("no mini-game runs")) + ")";
  return en_Outcome::Fail;
}

// The mouse goes to the token and rests there until the bar's tokens have stopped moving and
// the interface bar has faded in; a click picks the token up, the next frames carry it to the
// target (which may move meanwhile), a click there drops it, and the step ends when the bar is
// at rest again (an accepted drop has then started its action).
cl_PlayDriver::en_Outcome cl_PlayDriver::DragToken(const st_PlayStep& step, platform::input::Queue& input,
                                                   std::string* why) {
  // The phases follow m_dragFrame. At -1 the mouse rests on the token. From 1 to kMoveFrames it
  // travels to the target. At kMoveFrames+1 it drops. After that it waits for the bar.
  constexpr int kSettleFrames = 6, kMoveFrames = 8, kBudget = 300;
  float x = 0.0f, y = 0.0f;
  quillane::cl_Session* session = quillane::GetSession();
  cl_TokenBar* bar = session ? session->GetTokenBar() : nullptr;
  if (m_dragFrame < 0) {
    // The token is looked up again in every settling frame, so a token that leaves the bar fails
    // the step at once.
    if (!bar || !bar->FindToken(step.name.c_str()) || !FindDragPoint(step.name, x, y)) {
      *why = "the token bar shows no token " + step.name;
      return en_Outcome::Fail;
    }
    m_dragX = x, m_dragY = y;
    MoveMouse(input, x, y);
    if (++m_waited > kBudget) {
      *why = "the token bar did not come to rest";
      return en_Outcome::Fail;
    }
    // The bar must be still and fully faded in for kSettleFrames frames in a row. Any animating or
    // partly faded frame sets the count back to 0.
    m_dragSettled = bar->IsAnimating() || bar->GetAlpha() < 1.0f ? 0 : m_dragSettled + 1;
    if (m_dragSettled >= kSettleFrames) {
      // The pick-up click is timed after this frame's motion event, so the press lands on the
      // token.
      input.MouseButton(0, true, m_inputTime + 1);
      input.MouseButton(0, false, m_inputTime + 2);
      m_dragFrame = 0;
    }
    return en_Outcome::Yield;
  }
  // The target is found afresh each frame, so a moving character is followed until the drop.
  if (!FindDragPoint(step.argument, x, y)) {
    *why = "nothing named " + step.argument + " to drop the token on";
    return en_Outcome::Fail;
  }
  if (++m_dragFrame <= kMoveFrames) {
    // Straight-line travel from the token's saved point: frame 1 of 8 is at t = 0.125, and frame 8
    // reaches the target at t = 1.
    const float t = static_cast<float>(m_dragFrame) / kMoveFrames;
    MoveMouse(input, m_dragX + (x - m_dragX) * t, m_dragY + (y - m_dragY) * t);
    return en_Outcome::Yield;
  }
  if (m_dragFrame == kMoveFrames + 1) {
    // Before dropping, the bar must report the token as carried. Otherwise the earlier click did
    // not pick it up.
    if (!bar || !bar->GetCarried()) {
      *why = "the token " + step.name + " was not picked up";
      return en_Outcome::Fail;
    }
    MoveMouse(input, x, y);
    input.MouseButton(0, true, m_inputTime + 1);
    input.MouseButton(0, false, m_inputTime + 2);
    return en_Outcome::Yield;
  }
  // The drop's action starts once the token's use animation is over.
  if (bar && (bar->IsAnimating() || bar->GetLastUsed()) && ++m_waited <= kBudget) return en_Outcome::Yield;
  m_waited = 0;
  // Reset so that the next drag step starts in its settling phase.
  m_dragFrame = -1;
  m_dragSettled = 0;
  return en_Outcome::Next;
}

void cl_PlayDriver::Click(platform::input::Queue& input, int x, int y, int button, uint32_t time) {
  int cx = 0, cy = 0;
  input.GetCursor(&cx, &cy);
  // The motion carries both the move relative to the queue's current cursor and the absolute
  // point. The press and release follow at +1 and +2, so the button events come after the cursor
  // has arrived.
  input.MouseMotion(x - cx, y - cy, x, y, time);
  input.MouseButton(button, true, time + 1);
  input.MouseButton(button, false, time + 2);
}

void cl_PlayDriver::Click(platform::input::Queue& input, int x, int y, int button) {
  Click(input, x, y, button, m_inputTime);
}

uint32_t cl_PlayDriver::Now() const {
  // Read without moving the run's clock on: the frames' lengths stay what the play sets.
  return m_clock ? m_clock->GetFrameStart() : static_cast<uint32_t>(base::sys::Ticks());
}

void cl_PlayDriver::QueueLateClick(int x, int y, int lateMs) {
  // made records when the click was decided, and due when it is to be fed.
  const st_LateClick late{x, y, m_inputTime, m_inputTime + static_cast<uint32_t>(lateMs)};
  // upper_bound keeps the queue sorted by due time. Clicks with equal due times stay in the order
  // they were queued.
  m_late.insert(std::upper_bound(m_late.begin(), m_late.end(), late,
                                 [](const st_LateClick& a, const st_LateClick& b) { return a.due < b.due; }),
                late);
}

void cl_PlayDriver::FeedLateClicks(platform::input::Queue& input) {
  // With the time it was made: the game matches it against the picture then on the screen.
  while (!m_late.empty() && static_cast<int32_t>(m_inputTime - m_late.front().due) >= 0) {
    const st_LateClick& click = m_late.front();
    Click(input, click.x, click.y, 0, click.made);
    m_late.pop_front();
  }
}

void cl_PlayDriver::MoveMouse(platform::input::Queue& input, float x, float y) {
  // Float points are truncated toward zero, the same way Click's callers truncate.
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  int cx = 0, cy = 0;
  input.GetCursor(&cx, &cy);
  input.MouseMotion(ix - cx, iy - cy, ix, iy, m_inputTime);
}

// ---- the restless player

namespace {

// Errors valgrind's memcheck has counted so far; 0 outside valgrind.
unsigned ValgrindErrors() {
#ifdef QUILLANE_HAVE_VALGRIND
  // Asks memcheck only when the program runs under valgrind; otherwise it falls through to 0.
  if (RUNNING_ON_VALGRIND) return static_cast<unsigned>(VALGRIND_COUNT_ERRORS);
#endif
  return 0;
}

}  // namespace

void cl_PlayDriver::StopRestless() {
  if (!m_restless) return;
  m_restless.reset();
  m_restlessSteps.clear();
  // The crash note set for each restless step is cleared, so a later crash is not blamed on the
  // walk.
  platform::os::SetCrashNote(nullptr);
}

cl_PlayDriver::en_Outcome cl_PlayDriver::Restless(const st_PlayStep& step, win32dx9::cl_Platform& platform,
                                                  std::string* why) {
  if (!m_restless) {
    // Created on the step's first frame from its seed and step count. The baselines below are
    // taken at this moment, so any ERROR line or valgrind error that appears later fails the walk
    // at the next step boundary.
    m_restless = std::make_unique<cl_RestlessPlayer>(step.seed, step.number);
    m_restlessSteps.clear();
    m_restlessAt = 0;
    m_restlessErrorLines = m_errorLines;
    m_restlessErrorsSeen = ValgrindErrors();
    m_restlessDropped = 0;
    m_restlessStartFrame = m_frames;
  }
  cl_RestlessPlayer& player = *m_restless;
  const std::string window =
      std::to_string(base::sys::GetWindowWidth()) + "x" + std::to_string(base::sys::GetWindowHeight());
  auto where = [&] {
    return "restless seed " + std::to_string(player.GetSeed()) + ", step " + std::to_string(player.GetStep()) + " of " +
           std::to_string(player.GetSteps()) + " at frame " + std::to_string(m_frames) + " in a " + window +
           " window: " + player.GetWhat();
  };
  // A step that finds nothing to wait for lets at least one frame pass, so that a frame ends.
  for (int guard = 0; guard < 64; ++guard) {
    if (m_restlessAt >= m_restlessSteps.size()) {
      // The step before is over: what it left behind.
      if (m_errorLines > m_restlessErrorLines) {
        *why = where() + ": the log says \"" + m_lastError + "\"";
        StopRestless();
        return en_Outcome::Fail;
      }
      if (const unsigned errors = ValgrindErrors(); errors > m_restlessErrorsSeen) {
        *why = where() + ": valgrind counted " + std::to_string(errors - m_restlessErrorsSeen) + " errors (above)";
        StopRestless();
        return en_Outcome::Fail;
      }
      if (player.Done()) {
        base::sys::Output(
            "restless seed %u: %d steps walked in %d frames (%d of their play steps found nothing to act on), "
            "trace %016llx\n",
            player.GetSeed(), player.GetSteps(), m_frames - m_restlessStartFrame, m_restlessDropped,
            static_cast<unsigned long long>(player.GetTrace()));
        std::string places;
        for (const auto& [place, steps] : player.GetPlaces())
          places += (places.empty() ? "" : "; ") + place + " " + std::to_string(steps);
        base::sys::Output("restless seed %u: steps by place: %s\n", player.GetSeed(), places.c_str());
        StopRestless();
        return en_Outcome::Next;
      }
      // The next batch of play steps the player chose. Its crash note means a crash report names
      // the seed, the step and the window size.
      m_restlessSteps = player.NextStep();
      m_restlessAt = 0;
      m_waited = 0;
      platform::os::SetCrashNote(where().c_str());
      // A progress line every thousandth step shows how far a long walk has come.
      if (player.GetStep() % 1000 == 0) base::sys::Output("%s\n", where().c_str());
      continue;
    }
    std::string missed;
    // Inner steps run through the same RunStep as file steps. Their failure text only decides that
    // the step is dropped, and it is not reported.
    const en_Outcome outcome = RunStep(m_restlessSteps[m_restlessAt], platform, &missed);
    if (outcome == en_Outcome::Yield) return en_Outcome::Yield;
    if (outcome == en_Outcome::Fail) {
      // What the player meant is no longer there: the rest of its step goes, and a drag or a
      // typing under way ends where it stands.
      ++m_restlessDropped;
      // Skipping to the end of the batch makes the next frame check for errors and then draw a new
      // step.
      m_restlessAt = m_restlessSteps.size();
      m_waited = 0, m_dragFrame = -1, m_dragSettled = 0, m_stepFrame = 0;
      return en_Outcome::Yield;
    }
    ++m_restlessAt;
    m_waited = 0;
    // Sent yields so that the frame consumes the input. Next goes straight on to the batch's next
    // play step.
    if (outcome == en_Outcome::Sent) return en_Outcome::Yield;
  }
  // The guard ran out: the walk goes on in the next frame from where it stopped.
  return en_Outcome::Yield;
}
