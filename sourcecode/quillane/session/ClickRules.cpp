// The click rules against the action queue.
#include "quillane/session/ClickRules.h"

#include <utility>

#include "base/app/ICMD.h"
#include "base/system.h"
#include "quillane/session/GameActionQueue.h"

namespace quillane {

cl_ClickRules::st_Taken cl_ClickRules::Take(uint8_t type, bool paused) {
  // A double click that skipped a cutscene is the skip's whole: its own press, which comes right
  // after it, and its first press's click, which comes later (before any further press, or not
  // here at all), also when nothing runs any more.
  using enum en_Did;
  if (std::exchange(m_skipPress, false) && type == base::ICMD::LEFT_DOWN) return {true, false, SKIP_PART};
  if (type == base::ICMD::LEFT_DOWN) m_skipClick = false;
  if (type == base::ICMD::CLICK && std::exchange(m_skipClick, false)) return {true, false, SKIP_PART};
  // A press is held for its click only while a sequence runs (below); each click ends the hold.
  const bool held = m_pressHeld && type == base::ICMD::CLICK;
  if (type == base::ICMD::LEFT_DOWN || type == base::ICMD::CLICK) m_pressHeld = false;
  if (!m_queue.IsBusy()) {
    // The sequence that held the press ended before its click came: the click is the player's
    // first word to the world, as the press would have been.
    return {false, held, held ? ENDED : PASSED, held};
  }
  switch (type) {
    case base::ICMD::DOUBLE_CLICK:
      m_pressHeld = false;  // the pair's click belongs to the skip, or to nothing
      // A cutscene locks the player out of the skip a sequence allows: it goes as with Escape.
      if (m_queue.IsInCutscene()) {
        base::sys::Output("Session: a double click skips the cutscene\n");
        m_queue.SkipSequence();
        m_skipPress = m_skipClick = true;
        return {true, false, SKIPPED_CUTSCENE};
      }
      if (m_queue.CanSkip()) {
        // Said in the log: a skipped sequence shows none of its lines.
        base::sys::Output("Session: a double click skips the running sequence\n");
        m_queue.StartSkip();
        return {true, false, SKIPPED_SEQUENCE};
      }
      return {true, false, NOTHING};
    case base::ICMD::LEFT_DOWN:
      if (m_queue.IsCurrentActionSkippable()) {
        m_queue.SkipCurrentAction();
        return {true, false, SKIPPED_ACTION};
      }
      if (m_queue.IsSkipping()) return {true, false, NOTHING};
      m_pressHeld = true;
      return {true, false, HELD};
    case base::ICMD::CLICK:
      // A second click on what started the sequence must not abort it again.
      if (!m_pick.empty() && (m_pick == "walk" || m_pick != m_lastPick) && m_queue.CanCancel()) {
        m_queue.Abort();
        return {false, true, ABORTED, held};
      }
      return {true, false, NOTHING, held};
    case base::ICMD::RIGHT_DOWN:
      if (paused) return {true, false, NOTHING};
      if (m_queue.IsCurrentActionSkippable()) {
        m_queue.SkipCurrentAction();
        return {true, false, SKIPPED_ACTION};
      }
      if (m_queue.CanCancel()) {
        m_queue.Abort();
        return {true, false, CANCELLED};
      }
      return {true, false, NOTHING};
    default: return {true, false, NOTHING};
  }
}

cl_ClickRules::en_WorldAct cl_ClickRules::WorldAct(bool press, bool aborted, bool transitPending) {
  if (!(press || aborted) || m_queue.IsInCutscene()) return en_WorldAct::NONE;
  if (m_pick != "walk") {
    m_queue.AllowSkipAndCancel();
    m_lastPick = m_pick;
    // Clicks while a scene change or queued calls wait are consumed without a trigger.
    const bool free = !transitPending && m_queue.IsIdle() && !m_queue.HasPendingEvents();
    if (m_pick.empty()) return en_WorldAct::NONE;
    return free ? en_WorldAct::TRIGGER : en_WorldAct::WAITS;
  }
  if (m_queue.IsMovementLocked()) return en_WorldAct::WAITS;
  m_lastPick = "walk";
  return transitPending || m_queue.HasPendingEvents() ? en_WorldAct::WAITS : en_WorldAct::WALK;
}

}  // namespace quillane
