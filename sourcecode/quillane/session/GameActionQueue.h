// The game action queue: the sequencer through which game scripts drive the world. A native
// script function that takes time queues an st_GameAction owned by the calling script thread,
// which waits until the action finishes. The queue counts timed actions down, keeps the state of
// the running sequence (scene script, dialogue script, background threads, skip and cancel
// permissions, cutscene), skips and aborts sequences, and runs pending events once no script
// runs. It alone changes that state, through the named operations below, and reaches the world
// only through the host its owner hands it. One queue per session. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "base/String.h"
#include "quillane/core/Event.h"
#include "quillane/core/GameActionKind.h"

class GameThread;
namespace base {
class Variant;
}

namespace quillane {

class cl_GameActionQueue;
class i_GameActionHost;

// What an event holds to reach its queue: null once the queue is gone, since a script thread may
// end, and a character finish its walk, after the session that made the event.
using tGameActionQueueLink = std::shared_ptr<cl_GameActionQueue*>;

// One queued action: a plain record. The queue counts it down, finishes and cancels it.
struct st_GameAction {
  explicit st_GameAction(GameThread* owner);  // pauses owner

  bool IsDone() const { return m_done; }
  bool IsOwnerAlive() const;  // the owner is still the live thread that queued the action

  GameThread* m_owner = nullptr;  // not referenced; IsOwnerAlive guards every use
  en_GameActionKind m_kind = ACTION_EVENT;
  float m_time = 0.0f;            // seconds left
  base::String m_object;          // as a rule the character concerned
  base::String m_text;            // the line key of a "speak" action
  int m_unused = -1;
  bool m_done = false;
  bool m_unusedFlag = true;
  bool m_background = false;      // the owner is a background thread
  uint64_t m_ownerSerial = 0;     // tells the owner from a later thread at the same address
  uint64_t m_serial;              // tells this action from a later one at the same address
};

// Reports the end of a scene-script or background thread to the queue.
struct st_ScriptStopEvent : public i_Event {
  explicit st_ScriptStopEvent(cl_GameActionQueue& queue, GameThread* thread = nullptr);
  void Execute() override;  // the queue's OnScriptStopped(m_thread), while the queue lives
  GameThread* m_thread;
  tGameActionQueueLink m_queue;
};

// Completes one action when the subsystem doing its work is done.
class cl_GameActionCompletionEvent : public i_Event {
 public:
  cl_GameActionCompletionEvent(cl_GameActionQueue& queue, st_GameAction* action);
  // When the queue lives and still holds the action, not done: removed, finished, deleted.
  void Execute() override;
  const st_GameAction* GetAction() const { return m_action; }  // for comparison only

 private:
  tGameActionQueueLink m_queue;
  st_GameAction* m_action;  // not owned
  uint64_t m_serial;        // the action's, so that a reused address is not mistaken for it
};

class cl_GameActionQueue {
 public:
  // ORDER QUEUE_STATE: GetStateName's names.
  enum en_State : int {
    STATE_IDLE = 0,  // no sequence: no scene script is registered
    STATE_SEQUENCE_RUNNING = 1,
    STATE_FADE_BEFORE_SKIPPING_SEQUENCE = 2,
    STATE_SKIPPING_SEQUENCE = 3,  // only inside SkipSequence
  };
  // A skip runs the rest of a sequence as frames of this length...
  static constexpr float kSkipStep = 0.1f;
  // ...and gives up, with a warning, after an hour of game time: a script that never ends its
  // cutscene or its sequence must not hang the game inside one frame.
  static constexpr int kMaxSkipSteps = 36000;

  explicit cl_GameActionQueue(i_GameActionHost& host);  // empty lists, then Reset
  ~cl_GameActionQueue();  // frees the actions and the pending events; events made for it go idle
  cl_GameActionQueue(const cl_GameActionQueue&) = delete;
  cl_GameActionQueue& operator=(const cl_GameActionQueue&) = delete;

  // ---- queries
  en_State GetState() const { return m_state; }
  bool IsSkipping() const;                                        // fading before a skip, or skipping
  GameThread* GetSceneScript() const { return m_sceneScript; }    // the running sequence; not owned
  GameThread* GetDialogScript() const { return m_dialogScript; }  // the dialogue's last waiting call
  bool IsIdle() const;  // no scene script and no dialogue script
  bool IsBusy() const;  // a foreground action, a scene script or a dialogue script
  bool HasForegroundAction() const;
  st_GameAction* GetFirstForegroundAction() const;
  bool IsCurrentActionSkippable() const;
  bool CanSkip() const;
  bool CanCancel() const;
  bool IsPlayerLocked() const { return m_playerLocked; }
  bool IsDialogLocked() const { return m_dialogLocked; }
  bool IsSkipAllowed() const { return m_skipAllowed; }
  bool IsCancelAllowed() const { return m_cancelAllowed; }
  bool IsInCutscene() const { return m_inCutscene; }
  bool IsMovementLocked() const { return m_movementLocked; }
  bool IsDebugListShown() const { return m_showDebugList; }
  bool HasPendingEvents() const { return !m_pendingEvents.empty(); }
  int GetPendingEventCount() const { return static_cast<int>(m_pendingEvents.size()); }
  bool HoldsAction(const st_GameAction* action) const;  // the action is in the list (the address only)
  bool HoldsAction(const st_GameAction* action, uint64_t serial) const;  // ... and is still that action
  bool IsBackgroundThread(const GameThread* thread) const;
  int GetActionCount() const { return int(m_actions.size()); }
  int GetBackgroundThreadCount() const { return int(m_backgroundThreads.size()); }
  int GetLastSkipSteps() const { return m_lastSkipSteps; }  // steps the last SkipSequence ran
  const tGameActionQueueLink& GetLink() const { return m_link; }  // for the events made for it
  static bool IsThreadAlive(const GameThread* thread);  // the thread is still a live script thread
  static const char* GetStateName(int state);  // "STATE_IDLE", ...
  // One frame of the script threads: the debugger link's received messages reach the debugger
  // first, so its commands are answered while the game runs; then the threads advance by dt.
  static void StepScriptThreads(float dt);

  // ---- permissions and locks: the script functions of the same names (on: 1 or no argument)
  void LockPlayer(bool on) { m_playerLocked = on; }  // neither skip nor cancel while set
  void LockDialog(bool on) { m_dialogLocked = on; }  // the line or picture cannot be clicked away
  void AllowSkip(bool on) { m_skipAllowed = on; }
  void AllowCancel(bool on) { m_cancelAllowed = on; }
  void LockMovement(bool on) { m_movementLocked = on; }  // a floor click does not walk the player
  // The player starts an interaction: no lock, and what it starts may be skipped and cancelled.
  // It marks nothing running: only StartSequence does, when a sequence starts.
  void AllowSkipAndCancel();
  // The sequence's next step may not be cancelled (a line, an animation, a value the story
  // keeps) until a script allows it again. Called from a background thread, neither changes
  // anything: its steps belong to no sequence.
  void ForbidCancel();
  // ...nor skipped (a sleep, a picture the player clicks away).
  void ForbidSkipAndCancel();
  void SetCutscene(bool on);  // the cutscene, the player lock and the dialogue lock together
  void ToggleDebugList() { m_showDebugList = !m_showDebugList; }

  // ---- actions
  st_GameAction* Add(GameThread* owner);  // the caller sets kind, time, object and text
  // A character is done with action: finished (it stays listed, done, until the next update),
  // when the queue still holds it; a character may keep a pointer to one that is gone.
  void FinishAction(st_GameAction* action);
  // The completion event's work: when the queue holds that action and it is not done, it is
  // taken off, finished and deleted.
  void CompleteAction(st_GameAction* action, uint64_t serial);
  void SkipCurrentAction();  // the first foreground action finished, taken off and deleted

  // ---- sequences
  // Runs function of module (loaded here) as the running sequence, in place of the scene script
  // held, and marks a sequence running when none ran; its end ends the sequence. A function that
  // ends before its first wait hands nothing on: the script it replaced, when it runs on (a
  // trigger that called it), stays the sequence. The thread while it still runs, else null.
  GameThread* StartSequence(const char* module, const char* function, const base::Variant& args);
  void AddBackgroundThread(GameThread* thread);  // named "Background"; its end is only its own
  void OnScriptStopped(GameThread* thread);      // from the thread's stop event
  // A dialogue-script call began: waiting (null when it already ended) becomes the dialogue
  // script; a call that ended leaves an earlier topic still running in place. The lines may be
  // clicked away, and the dialogue is neither skipped nor cancelled.
  void BeginDialogueCall(GameThread* waiting);
  // A dialogue-script thread ended: forgotten when it is the one held (a later call may hold it).
  void EndDialogueScript(const GameThread* thread);
  void StartSkip();  // the player's skip of a sequence that CanSkip: the fader covers, then SkipSequence
  void EndSkip();    // a running skip ends (the rest plays); skipping is no longer allowed
  // A step the player must see (a line, a mini-game, the interface settling) ends a running skip.
  // Called from a background thread it changes nothing: the skip is the player's sequence's.
  void EndSkipForStep();
  // Runs the rest of the sequence (or of the cutscene) at once, in steps of kSkipStep; the skip
  // is over when it returns.
  void SkipSequence();
  // The sequence is cancelled (the player's click, the player stepping into a zone, a scene
  // change): its current action and its scripts end, and a skip under way with them.
  void Abort();
  // A scene change (a transit, a loaded game): a running skip ends, the sequence, the dialogue
  // script and the background threads end, and every action and queued scene call is dropped;
  // the queue is left idle for the new scene's calls.
  void ChangeScene();
  void AddPendingEvent(i_Event* event);  // takes ownership; runs once no script runs
  // Every action cancelled and deleted and every background thread ended; the queue idle when
  // one was.
  void Clear();
  void Reset();  // idle, no scripts, locks and permissions off but the player lock

  void Update(float dt);
  void Render();  // the spoken lines, and the debug list while it is shown

 private:
  void Finish(st_GameAction* action);        // the kind's end step, then wakes the owner (once)
  void Cancel(st_GameAction* action);        // the kind's abort step, then ends the owner thread (once)
  void RemoveAction(st_GameAction* action);  // off the list (when there), not deleted
  // Off the list (when there) and deleted; characters that still point at it let go.
  void DeleteAction(st_GameAction* action);
  void BeginSkipFade();     // the fade a skip waits for
  void Step(float dt);      // one simulated frame of a skip
  void EndSceneScript();    // the registered sequence is over: no scene script, idle, no skip
  void UpdateActions(float dt);
  void RemoveFinished();
  // A skip can end once nothing of the sequence is left to run.
  bool HasSequenceLeft() const;
  bool CalledFromBackground() const;  // the running script thread is one of the background ones
  void EndFinishedScripts();          // registered scripts that ran their last line are over
  void RunPendingEvents();
  void DropPendingEvents();

  i_GameActionHost& m_host;
  tGameActionQueueLink m_link;
  en_State m_state = STATE_IDLE;
  GameThread* m_sceneScript = nullptr;   // not owned
  GameThread* m_dialogScript = nullptr;  // not owned
  bool m_playerLocked = false;
  bool m_dialogLocked = false;
  bool m_cancelAllowed = false;
  bool m_skipAllowed = false;
  bool m_inCutscene = false;
  bool m_movementLocked = false;
  bool m_showDebugList = false;  // the session's debug key switches it
  std::list<st_GameAction*> m_actions;
  // Where each listed action stands, so that one finishing among thousands is taken off at once.
  // Keyed by address: a completion event may ask about an action that is gone.
  std::unordered_map<const st_GameAction*, std::list<st_GameAction*>::iterator> m_where;
  std::list<GameThread*> m_backgroundThreads;
  std::list<i_Event*> m_pendingEvents;
  bool m_inSkip = false;  // SkipSequence is on the stack
  int m_lastSkipSteps = 0;
  uint64_t m_aborts = 0;  // Abort calls so far: a sequence cancelled while a call ran hands nothing back
};

}  // namespace quillane
