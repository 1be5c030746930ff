// The player's clicks against the action queue: which left press a running sequence holds for its
// click, which click aborts the sequence (and goes on to the world, so the same click walks), and
// when a press or such a click acts on the world, a scene trigger or a walk. The session's input
// and the tests' stand-in for the session both ask here, so the random plays of the queue hold it
// to the rules the game plays by. Main thread only.
#pragma once

#include <cstdint>

#include "base/String.h"

namespace quillane {

class cl_GameActionQueue;

class cl_ClickRules {
 public:
  explicit cl_ClickRules(cl_GameActionQueue& queue) : m_queue(queue) {}

  // What a left press found under the pointer: an object's name, "walk" for the floor, "" for
  // nothing. Set before its command is taken.
  void SetPick(const base::String& name) { m_pick = name; }
  const base::String& GetPick() const { return m_pick; }
  const base::String& GetLastPick() const { return m_lastPick; }  // of the last press that acted on the world

  // The queue's turn at a command (a base::ICMD type). While a sequence runs it takes every
  // command: a double click skips a cutscene (its press is taken too), or the sequence where it
  // may, a left press skips the action on show or is held for its click, a click aborts the
  // sequence when it picked something else than what started it (or the floor) and the sequence
  // may be cancelled, a right press skips or cancels. consumed: nothing after the queue sees the
  // command. aborted: the click ended the sequence, or came for a press a sequence held that has
  // ended since; it goes on to the world.
  // What the queue did with the command, for the developer's line of what became of a press: to
  // a press or a double click at once; to a click, what became of the press it held for it.
  enum class en_Did {
    PASSED,            // the command went by the queue (nothing runs)
    NOTHING,           // taken without effect
    HELD,              // a left press held for its click, which decides
    SKIPPED_ACTION,    // the action on show (a line) was skipped
    SKIPPED_SEQUENCE,  // a double click started the skip of the sequence
    SKIPPED_CUTSCENE,  // a double click skipped the cutscene
    SKIP_PART,         // the press or click of a double click that skipped the cutscene
    CANCELLED,         // a right press aborted the sequence
    ABORTED,           // the click of a held press aborted the sequence and goes on to the world
    ENDED,             // the click of a held press whose sequence ended since goes on to the world
  };
  struct st_Taken {
    bool consumed = false;
    bool aborted = false;
    en_Did did = en_Did::PASSED;
    bool heldClick = false;  // a click whose press the sequence held: the press's fate is decided now
  };
  st_Taken Take(uint8_t type, bool paused);

  // The world's turn, once everything else let the command pass: a press, or a click that
  // aborted, outside a cutscene. A pick other than the floor makes the sequence it starts
  // skippable and cancellable, and runs the picked trigger when nothing runs or waits
  // (transitPending: a scene change waits); the floor is walked to unless movement is locked or a
  // scene change or queued call waits. WAITS: a press on something or the floor that one of those
  // kept from acting.
  enum class en_WorldAct { NONE, TRIGGER, WALK, WAITS };
  en_WorldAct WorldAct(bool press, bool aborted, bool transitPending);

 private:
  cl_GameActionQueue& m_queue;
  base::String m_pick;
  base::String m_lastPick;
  // A left press that a running sequence held without effect: its single click decides what it
  // does, also when the sequence has ended before that click arrives.
  bool m_pressHeld = false;
  // A double click skipped a cutscene: its press, next, and its first press's click act on nothing.
  bool m_skipPress = false, m_skipClick = false;
};

}  // namespace quillane
