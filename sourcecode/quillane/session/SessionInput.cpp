// The session's input: who gets each command, in a fixed order (pause, video, mini-game, diary,
// a field being typed into, cutscene skip, developer keys, screenshot and pause keys, the
// developer LOD switch, the pick under a left press, the in-game GUI, the editor's display
// toggles, a running sequence, the bars, the menu keys, and last the world: a trigger, a walk or
// a stop). Also the player's freedom and
// the diary and token queries.
#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "base/math/Random.h"
#include "base/system.h"
#include "quillane/core/EditorServices.h"
#include "quillane/core/FrameServices.h"
#include "quillane/diary/Diary.h"
#include "quillane/gui/GameGUI.h"
#include "quillane/hud/InterfaceBar.h"
#include "quillane/hud/OverlayMgr.h"
#include "quillane/hud/TokenBar.h"
#include "quillane/minigames/MinigameManager.h"
#include "quillane/scene/Scene.h"
#include "quillane/screen/ShownOverlays.h"
#include "quillane/script/GameThread.h"
#include "quillane/session/InputGates.h"
#include "quillane/session/ScriptCalls.h"
#include "quillane/session/ScriptNotices.h"
#include "quillane/session/Session.h"
#include "quillane/session/Stage.h"
#include "quillane/settings/OptionLevels.h"
#include "quillane/settings/TweakSettings.h"
#include "quillane/video/VideoController.h"

namespace quillane {
namespace {

constexpr float kBannerSeconds = 3.0f;
constexpr float kRandomTurn = 6.0f;  // radians across the developer's random turn

bool IsKey(const base::ICMD& cmd) { return cmd.type == base::ICMD::KEY_PRESSED; }

bool LodEditModeOn() {
  const base::Variant* debug = base::sys::GetConfig().get_element("Debug");
  int mode = 0;
  return debug && debug->get_attribute_int("LODEditMode", mode) && mode == 1;
}

}  // namespace

bool cl_Session::ProcessInput(base::ICMD& cmd) {
  bool taken = false;
  m_fate = {};
  const en_InputGate gate = RouteInput(cmd, taken);
  if (InputGateLogOn()) LogPressFate(gate, cmd);
  return taken;
}

en_InputGate cl_Session::RouteInput(base::ICMD& cmd, bool& taken) {
  taken = true;
  // While paused without a panel the game swallows everything; only Pause resumes.
  if (m_paused && !IsMenuOpen()) {
    if (!IsKey(cmd) || cmd.key != base::key::Pause) return en_InputGate::PAUSED;
    m_paused = false;
    return en_InputGate::NONE;
  }
  if (cl_VideoController* video = cl_VideoController::GetInstance(); video && video->ProcessInput(cmd))
    return en_InputGate::NONE;
  // A press is given to what the picture on the screen showed where and when it was made: made over
  // an overlay that has gone since, it is no one's, least of all what the overlay hid.
  if (const st_ShownOverlay* seen = OverlayUnderPress(cmd); seen && !IsStillShown(*seen))
    return en_InputGate::GONE_OVERLAY;
  // A held game takes every command, also during its fades, when it uses none of them. While it
  // runs, a press it passes by may still be its own: it may act on the release.
  if (m_minigames && m_minigames->IsRunning()) {
    m_minigames->ProcessInput(cmd);
    return m_minigames->GetState() == cl_MinigameManager::Running ? en_InputGate::NONE : en_InputGate::MINIGAME;
  }
  if (m_diary && m_diary->IsVisible()) {
    taken = m_diary->ProcessInput(cmd);
    return en_InputGate::NONE;
  }
  // A name being typed takes every key: the developer and menu keys are letters and digits too.
  if (IsKey(cmd) && m_gameGUI) {
    if (base::cl_Window* typing = base::GetTypingFocus(); typing && typing->GetGUI() == m_gameGUI.get()) {
      m_gameGUI->ProcessInput(cmd);
      return en_InputGate::NONE;
    }
  }
  if (m_actionQueue.IsInCutscene() && IsKey(cmd) && cmd.key == base::key::Escape) {
    m_actionQueue.SkipSequence();
    return en_InputGate::NONE;
  }
  if (IsKey(cmd) && Debug_KeysEnabled && ProcessDeveloperKey(cmd)) return en_InputGate::NONE;
  if (IsKey(cmd) && !IsMenuOpen() && ProcessScreenshotAndPauseKeys(cmd)) return en_InputGate::NONE;
  if (LodEditModeOn() && IsKey(cmd)) {
    ProcessLodKeys(cmd);  // and no pick: the developer is choosing a level, not clicking
  } else {
    PickUnderMouse(cmd);
  }
  // A message box takes every command; only one it did not act on (beside its buttons and field)
  // is held back by it.
  if (m_gameGUI && !m_gameGUI->GetModalWindows().empty())
    return m_gameGUI->GetModalWindows().front()->ProcessInput(cmd) ? en_InputGate::NONE : en_InputGate::MODAL;
  if (m_gameGUI && m_gameGUI->ProcessInput(cmd)) return en_InputGate::NONE;
  // After the game GUI, so that a key its panels use toggles nothing.
  if (HandleEditorToggleKeys(cmd)) return en_InputGate::NONE;
  // A running sequence takes every command; a click that aborts it goes on, so the same click walks.
  const cl_ClickRules::st_Taken clicks = m_fate.sequence = m_clicks.Take(cmd.type, m_paused);
  if (clicks.consumed) return en_InputGate::SEQUENCE;
  taken = false;
  if (cl_TokenBar* bar = GetTokenBar(); bar && bar->IsDragging()) return en_InputGate::TOKENS_MOVE;
  if (m_interfaceBar && m_interfaceBar->ProcessInput(cmd)) {
    taken = true;
    return en_InputGate::NONE;
  }
  if (m_dialogCtrl.IsActive()) return en_InputGate::TALK;
  if (IsKey(cmd)) {
    taken = ProcessMenuKeys(cmd);
    return en_InputGate::NONE;
  }
  bool waits = false;
  m_fate.world = ProcessWorldClick(cmd, clicks.aborted, waits);
  return waits ? en_InputGate::WAITING : en_InputGate::NONE;
}

bool cl_Session::ProcessDeveloperKey(const base::ICMD& cmd) {
  switch (cmd.key) {
    case '1': m_forcedStep = 1.0f; return true;
    case '2': m_forcedStep = 0.1f; return true;
    case '3': m_forcedStep = 1.0f / 60.0f; return true;
    case 'T':
      if (cl_Character* heroine = m_stage ? m_stage->GetCharacter("Quillane") : nullptr)
        heroine->TurnBy((base::Random() - 0.5f) * kRandomTurn, nullptr);
      return true;
    case base::key::F1: StartEditor(); return true;
    case base::key::F2: m_actionQueue.ToggleDebugList(); return true;
    case base::key::F3: s_showFps = !s_showFps; return true;
    case base::key::F4: s_stepMode = !s_stepMode; return true;
    case base::key::F5: s_timeFactor *= 0.5f; return true;
    case base::key::F6: s_timeFactor *= 2.0f; return true;
    case base::key::F7: scriptnotices::Recall(); return true;  // the script failures that went, again
    default: return false;
  }
}

bool cl_Session::ProcessScreenshotAndPauseKeys(const base::ICMD& cmd) {
  if (cmd.key == base::key::PrintScreen) {
    // A message box keeps the picture clean of it; the key then does nothing at all.
    const bool modal = m_gameGUI && !m_gameGUI->GetModalWindows().empty();
    if (!modal) {
      // The banner tells the player a picture was taken, so it shows only when one was.
      if (SaveScreenshot())
        m_screenshotBanner = kBannerSeconds;
      else
        base::sys::Output("Warning: Session: the screenshot could not be written\n");
    }
    return false;  // the key goes on to the later receivers
  }
  if (cmd.key == base::key::Pause) {
    m_paused = !m_paused;
    return true;
  }
  return false;
}

void cl_Session::ProcessLodKeys(const base::ICMD& cmd) {
  const int wanted = cmd.key == '1' ? 1 : cmd.key == '2' ? 2 : 0;
  if (wanted == GetOptionIntValue("Gfx/SceneLOD/")) return;
  // Without the option no level can be chosen, and a reload would show the same scene again.
  base::Variant* option = base::sys::GetOptionValue("Gfx/SceneLOD/Value");
  if (!option) return;
  option->set_float(1.0f - static_cast<float>(wanted) * 0.5f);
  const cl_Scene* scene = GetScene();
  if (!m_stage || !scene) return;
  const base::String name(scene->GetName().c_str());
  m_stage->ReleaseSceneData();
  LoadScene(name);
}

void cl_Session::PickUnderMouse(const base::ICMD& cmd) {
  if (cmd.type != base::ICMD::LEFT_DOWN || !m_stage) return;
  const float x = static_cast<float>(cmd.mouseX), y = static_cast<float>(cmd.mouseY);
  // What the picture on screen showed under the pointer, as the cursor and the caption said.
  base::String picked;
  if (!m_stage->PickAt(x, y, picked, cmd.picturesAgo)) {
    picked = "walk";
    base::tVector3<float> ray;
    if (cl_Scene* scene = m_stage->GetScene(); !scene || !scene->PickRay(x, y, ray)) picked = "";
  }
  m_clicks.SetPick(picked);
}

bool cl_Session::ProcessMenuKeys(const base::ICMD& cmd) {
  switch (cmd.key) {
    case base::key::Escape:
      if (!IsTokenHeld()) OpenIngameMenu();
      return true;
    case base::key::Space: SceneDisplay().showHotspots = !SceneDisplay().showHotspots; return true;
    case 'J':
      if (!IsTokenHeld()) OpenDiary();
      return true;
    default:
      return false;
  }
}

std::string cl_Session::ProcessWorldClick(const base::ICMD& cmd, bool aborted, bool& waits) {
  if (!m_stage) return {};
  std::string did;
  switch (m_clicks.WorldAct(cmd.type == base::ICMD::LEFT_DOWN, aborted, m_transitPending)) {
    case cl_ClickRules::en_WorldAct::WAITS: waits = true; break;
    case cl_ClickRules::en_WorldAct::TRIGGER:
      if (RunTrigger(m_clicks.GetPick()))
        did = std::string("started ") +
              (m_actionQueue.GetSceneScript() ? m_actionQueue.GetSceneScript()->GetName().c_str() : "its trigger");
      break;
    case cl_ClickRules::en_WorldAct::WALK: {
      cl_Scene* scene = m_stage->GetScene();
      const float x = static_cast<float>(cmd.mouseX), y = static_cast<float>(cmd.mouseY);
      if (scene && scene->PickFloorPoint(x, y, m_floorPoint)) {
        if (cl_Character* player = m_stage->GetPlayerCharacter()) {
          player->WalkTo(player->name.c_str(), m_floorPoint, nullptr, 0);
          did = "walked";
        } else {
          base::sys::Output("ERROR: no player character set.\n");
        }
      }
      break;
    }
    case cl_ClickRules::en_WorldAct::NONE: break;
  }
  if (cmd.type == base::ICMD::RIGHT_DOWN)
    if (cl_Character* player = m_stage->GetPlayerCharacter()) player->Stop();
  return did;
}

void cl_Session::OpenDiary() {
  if (m_diary && !m_diary->IsVisible()) m_diary->OpenJournal();
}

bool cl_Session::IsInteractionAllowed() const {
  if (m_dialogCtrl.IsActive()) return false;
  if (m_diary && m_diary->IsVisible()) return false;
  if (m_overlays && m_overlays->IsBusy()) return false;
  // A running script alone does not hold the player: whether it may be cancelled decides below.
  if (m_actionQueue.IsInCutscene() || m_actionQueue.HasForegroundAction()) return false;
  if (const st_GameAction* action = m_actionQueue.GetFirstForegroundAction())
    if (action->m_kind == ACTION_SPEAK || action->m_kind == ACTION_SLEEP) return false;
  // A script whose last line has run no longer holds the player, although the thread list lets
  // it go (and the queue hears of its end) only at its next step: a scene title its last line
  // showed must not be taken for shown during a sequence and dropped at its first frame.
  if (!cl_GameActionQueue::IsThreadAlive(m_actionQueue.GetSceneScript()) &&
      !cl_GameActionQueue::IsThreadAlive(m_actionQueue.GetDialogScript()))
    return true;
  return m_actionQueue.CanCancel();
}

bool cl_Session::IsDiaryVisible() const { return !m_diary || m_diary->IsVisible(); }

bool IsTokenHeld() {
  const cl_Session* session = GetSession();
  const cl_TokenBar* bar = session && session->GetInterfaceBar() ? session->GetTokenBar() : nullptr;
  return bar && bar->GetCarried() != nullptr;
}

}  // namespace quillane
