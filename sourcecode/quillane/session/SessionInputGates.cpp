// The developer's line for a press the session's input gates held back (QUILLANE_INPUT_GATES):
// the gate, and the state that keeps it closed, read where the gate reads it.
#include <cstdio>
#include <string>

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

void cl_Session::LogHeldPress(en_InputGate gate, const base::ICMD& cmd) const {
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
      std::snprintf(text, sizeof text, "%s, scene script %s, dialogue script %s, cutscene %s, %d actions, first foreground ",
                    cl_GameActionQueue::GetStateName(m_actionQueue.GetState()),
                    ScriptShown(m_actionQueue.GetSceneScript()).c_str(),
                    ScriptShown(m_actionQueue.GetDialogScript()).c_str(), YesNo(m_actionQueue.IsInCutscene()),
                    m_actionQueue.GetActionCount());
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
                    m_dialogCtrl.m_Partner.c_str(), m_dialogCtrl.m_nPendingCalls,
                    YesNo(bar && bar->CanInteract()));
      state = text;
      break;
    }
    case en_InputGate::GONE_OVERLAY: {
      const st_ShownOverlay* seen = OverlayUnderPress(cmd);
      state = std::string("the picture showed ") + (seen ? OverlayName(seen->kind) : "an overlay") + " there";
      break;
    }
    case en_InputGate::NONE: return;
  }
  base::sys::Output("Input: %s held back by %s: %s\n", DescribePress(cmd).c_str(), InputGateName(gate),
                    state.c_str());
}

}  // namespace quillane
