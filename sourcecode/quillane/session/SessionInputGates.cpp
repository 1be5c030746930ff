// The developer's line of what became of a press (QUILLANE_INPUT_GATES): a press a gate held back
// names the gate and the state that keeps it closed, read where the gate reads it; a press the
// running sequence took says what it did there. A left press the sequence holds for its click is
// written when that click has decided: held back, or what the click aborted and started.
#include <cstdio>
#include <string>
#include <utility>

#include "base/app/ICMD.h"
#include "base/system.h"
#include "base/text/Textsystem.h"
#include "quillane/gui/GameGUI.h"
#include "quillane/gui/Messagebox.h"
#include "quillane/hud/TokenBar.h"
#include "quillane/minigames/MinigameManager.h"
#include "quillane/screen/ShownOverlays.h"
#include "quillane/script/GameThread.h"
#include "quillane/session/InputGates.h"
#include "quillane/session/Session.h"

namespace quillane {
namespace {

const char* YesNo(bool on) { return on ? "yes" : "no"; }

// An action ended only by its completion event has no kind name of its own.
const char* KindName(const st_GameAction& action) {
  const char* name = GetGameActionKindName(action.m_kind);
  return *name ? name : "event";
}

// A message box by the text it shows (its label is mostly empty), any other window by its label.
std::string ModalName(const base::cl_Window& window) {
  const auto* box = dynamic_cast<const cl_Messagebox*>(&window);
  if (!box) return window.m_Label.c_str();
  const base::tString<base::BaseUnicodeString>& shown = box->GetMessageText();
  base::tString<base::BaseString> text;
  // One line in the log (a character beyond the first plane shows as U+FFFD).
  for (int i = 0; i < shown.size(); ++i) base::AppendUtf8(text, shown[i] == u'\n' ? U' ' : char32_t{shown[i]});
  return text.c_str();
}

std::string ScriptShown(const GameThread* thread) {
  if (!thread) return "none";
  return cl_GameActionQueue::IsThreadAlive(thread) ? thread->GetName().c_str() : "ended";
}

}  // namespace

void cl_Session::LogPressFate(en_InputGate gate, const base::ICMD& cmd) {
  using enum cl_ClickRules::en_Did;
  const cl_ClickRules::st_Taken& sequence = m_fate.sequence;
  const char* world = m_fate.world.empty() ? "started nothing" : m_fate.world.c_str();
  auto heldBack = [](const std::string& press, const std::string& state) {
    base::sys::Output("Input: %s held back by %s: %s\n", press.c_str(), InputGateName(en_InputGate::SEQUENCE),
                      state.c_str());
  };
  if (cmd.type == base::ICMD::DOUBLE_CLICK) {
    const char* skipped = sequence.did == SKIPPED_CUTSCENE   ? "cutscene"
                          : sequence.did == SKIPPED_SEQUENCE ? "running sequence"
                                                             : "";
    m_skippedBy = skipped;  // the pair's second press, next, is part of the skip
    if (m_heldPress.empty()) return;
    const std::string held = std::exchange(m_heldPress, {}), state = std::exchange(m_heldState, {});
    if (*skipped)
      base::sys::Output("Input: %s began a double click that skipped the %s (%s)\n", held.c_str(), skipped,
                        state.c_str());
    else
      heldBack(held, state);
    return;
  }
  if (cmd.type == base::ICMD::CLICK) {
    if (m_heldPress.empty()) {
      // The click of a press the queue let by, or that skipped a line: it aborts on its own.
      if (sequence.did == ABORTED)
        base::sys::Output("Input: the click at %d,%d aborted the running sequence and %s\n", int(cmd.mouseX),
                          int(cmd.mouseY), world);
      return;
    }
    const std::string held = std::exchange(m_heldPress, {}), state = std::exchange(m_heldState, {});
    if (sequence.heldClick && sequence.did == ABORTED)
      base::sys::Output("Input: %s aborted the running sequence (%s) and %s\n", held.c_str(), state.c_str(), world);
    else if (sequence.heldClick && sequence.did == ENDED && !m_fate.world.empty())
      base::sys::Output("Input: %s waited for the running sequence's end (%s) and %s\n", held.c_str(), state.c_str(),
                        world);
    else
      heldBack(held, state);  // its click was taken without effect, or by a receiver before the queue
    return;
  }
  const std::string press = DescribePress(cmd);
  if (press.empty()) return;
  // A press before the held one's click came: the held one did nothing.
  if (!m_heldPress.empty()) heldBack(std::exchange(m_heldPress, {}), std::exchange(m_heldState, {}));
  const std::string skipped = std::exchange(m_skippedBy, {});
  if (gate == en_InputGate::SEQUENCE) {
    switch (sequence.did) {
      case HELD:
        m_heldPress = press;
        m_heldState = GateState(gate, cmd);
        return;
      case SKIP_PART:
        base::sys::Output("Input: %s ended a double click that skipped the cutscene\n", press.c_str());
        return;
      case SKIPPED_ACTION:
        base::sys::Output("Input: %s skipped the action on show (%s)\n", press.c_str(), GateState(gate, cmd).c_str());
        return;
      case CANCELLED:
        base::sys::Output("Input: %s cancelled the running sequence (%s)\n", press.c_str(),
                          GateState(gate, cmd).c_str());
        return;
      default:
        if (!skipped.empty() && cmd.type == base::ICMD::LEFT_DOWN) {
          base::sys::Output("Input: %s ended a double click that skipped the %s\n", press.c_str(), skipped.c_str());
          return;
        }
        break;
    }
  }
  if (gate != en_InputGate::NONE)
    base::sys::Output("Input: %s held back by %s: %s\n", press.c_str(), InputGateName(gate),
                      GateState(gate, cmd).c_str());
}

std::string cl_Session::GateState(en_InputGate gate, const base::ICMD& cmd) const {
  char text[400];
  std::string state;
  switch (gate) {
    case en_InputGate::PAUSED: state = "only Pause resumes"; break;
    case en_InputGate::MINIGAME: {
      // ORDER FADESTATE
      static constexpr const char* kPhases[] = {"fading in", "fading out", "running"};
      const int phase = m_minigames->GetState();
      const char* name = m_minigames->GetRunningName();
      std::snprintf(text, sizeof text, "\"%s\" %s", name ? name : "",
                    phase >= 0 && phase < 3 ? kPhases[phase] : "in an unknown phase");
      state = text;
      break;
    }
    case en_InputGate::MODAL:
      for (const base::cl_Window* window : m_gameGUI->GetModalWindows()) {
        if (!state.empty()) state += ", ";
        state += "\"" + ModalName(*window) + "\"";
      }
      state = "shown: " + state;
      break;
    case en_InputGate::SEQUENCE: {
      std::snprintf(
          text, sizeof text, "%s, scene script %s, dialogue script %s, cutscene %s, %d actions, first foreground ",
          cl_GameActionQueue::GetStateName(m_actionQueue.GetState()),
          ScriptShown(m_actionQueue.GetSceneScript()).c_str(), ScriptShown(m_actionQueue.GetDialogScript()).c_str(),
          YesNo(m_actionQueue.IsInCutscene()), m_actionQueue.GetActionCount());
      state = text;
      const st_GameAction* action = m_actionQueue.GetFirstForegroundAction();
      if (!action) {
        state += "none";
      } else {
        state += "\"" + std::string(KindName(*action)) + "\"";
        if (!action->m_object.empty()) state += " of " + std::string(action->m_object.c_str());
      }
      break;
    }
    case en_InputGate::TOKENS_MOVE: state = DescribeMovingTokens(*GetTokenBar()); break;
    case en_InputGate::TALK: {
      const cl_TokenBar* bar = GetTokenBar();
      std::snprintf(text, sizeof text,
                    "a talk takes only its topics (partner %s, %d dialogue calls pending, the bar takes tokens: %s)",
                    m_dialogCtrl.m_Partner.c_str(), m_dialogCtrl.m_nPendingCalls, YesNo(bar && bar->CanInteract()));
      state = text;
      break;
    }
    case en_InputGate::GONE_OVERLAY: {
      const st_ShownOverlay* seen = OverlayUnderPress(cmd);
      state = std::string("the picture showed ") + (seen ? OverlayName(seen->kind) : "an overlay") + " there";
      break;
    }
    case en_InputGate::WAITING: {
      std::snprintf(text, sizeof text, "scene change waiting %s, %d queued calls, movement locked %s, scene script %s",
                    YesNo(m_transitPending), m_actionQueue.GetPendingEventCount(),
                    YesNo(m_actionQueue.IsMovementLocked()), ScriptShown(m_actionQueue.GetSceneScript()).c_str());
      state = text;
      break;
    }
    case en_InputGate::NONE: break;
  }
  return state;
}

}  // namespace quillane
