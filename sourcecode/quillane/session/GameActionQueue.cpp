// The game action queue: actions, their two events, and the sequencer's skip, abort and clear.
#include "quillane/session/GameActionQueue.h"

#include <cstdio>

#include "KRX/ScriptSystem.h"
#include "KRX/runtime/ThreadList.h"
#include "base/data/Variant.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "libkrx/AID/AIDNetwork.h"
#include "quillane/script/GameThread.h"
#include "quillane/session/GameActionHost.h"
#include "quillane/settings/TweakSettings.h"

namespace quillane {
namespace {

uint64_t g_nextActionSerial = 0;

// The kinds the queue counts down; the others wait for their completion.
bool IsTimed(en_GameActionKind kind) {
  return kind == ACTION_SPEAK || kind == ACTION_SLEEP || kind == ACTION_SKIPPABLE_SLEEP || kind == ACTION_TURN;
}

}  // namespace

// ---- st_GameAction

st_GameAction::st_GameAction(GameThread* owner) : m_owner(owner), m_serial(++g_nextActionSerial) {
  if (owner) {
    m_ownerSerial = owner->GetSerial();
    owner->Pause();
  }
}

bool st_GameAction::IsOwnerAlive() const { return GameThread::IsLive(m_owner, m_ownerSerial); }

// ---- events

st_ScriptStopEvent::st_ScriptStopEvent(cl_GameActionQueue& queue, GameThread* thread)
    : m_thread(thread), m_queue(queue.GetLink()) {}

void st_ScriptStopEvent::Execute() {
  if (cl_GameActionQueue* queue = *m_queue) queue->OnScriptStopped(m_thread);
}

cl_GameActionCompletionEvent::cl_GameActionCompletionEvent(cl_GameActionQueue& queue, st_GameAction* action)
    : m_queue(queue.GetLink()), m_action(action), m_serial(action ? action->m_serial : 0) {}

void cl_GameActionCompletionEvent::Execute() {
  st_GameAction* action = m_action;
  m_action = nullptr;
  if (cl_GameActionQueue* queue = *m_queue) queue->CompleteAction(action, m_serial);
}

// ---- the queue: queries

cl_GameActionQueue::cl_GameActionQueue(i_GameActionHost& host)
    : m_host(host), m_link(std::make_shared<cl_GameActionQueue*>(this)) {
  Reset();
}

cl_GameActionQueue::~cl_GameActionQueue() {
  *m_link = nullptr;
  for (st_GameAction* action : m_actions) delete action;
  for (i_Event* event : m_pendingEvents) delete event;
}

bool cl_GameActionQueue::IsSkipping() const {
  return m_state == STATE_FADE_BEFORE_SKIPPING_SEQUENCE || m_state == STATE_SKIPPING_SEQUENCE;
}

bool cl_GameActionQueue::IsIdle() const { return !m_sceneScript && !m_dialogScript; }
bool cl_GameActionQueue::IsBusy() const { return HasForegroundAction() || !IsIdle(); }
bool cl_GameActionQueue::HasForegroundAction() const { return GetFirstForegroundAction() != nullptr; }

st_GameAction* cl_GameActionQueue::GetFirstForegroundAction() const {
  for (st_GameAction* action : m_actions)
    if (!action->m_background) return action;
  return nullptr;
}

bool cl_GameActionQueue::IsCurrentActionSkippable() const {
  const st_GameAction* action = GetFirstForegroundAction();
  return action && (action->m_kind == ACTION_SPEAK || action->m_kind == ACTION_SKIPPABLE_SLEEP) && !m_dialogLocked;
}

bool cl_GameActionQueue::CanSkip() const {
  return !m_playerLocked && !m_dialogScript && m_sceneScript && m_skipAllowed && m_state == STATE_SEQUENCE_RUNNING;
}

bool cl_GameActionQueue::CanCancel() const {
  return !m_playerLocked && m_cancelAllowed && !m_dialogScript && m_sceneScript && m_state == STATE_SEQUENCE_RUNNING;
}

bool cl_GameActionQueue::HoldsAction(const st_GameAction* action) const { return m_where.count(action) != 0; }

bool cl_GameActionQueue::HoldsAction(const st_GameAction* action, uint64_t serial) const {
  return HoldsAction(action) && action->m_serial == serial;
}

bool cl_GameActionQueue::IsBackgroundThread(const GameThread* thread) const {
  for (const GameThread* background : m_backgroundThreads)
    if (background == thread) return true;
  return false;
}

bool cl_GameActionQueue::IsThreadAlive(const GameThread* thread) { return GameThread::IsLive(thread); }

const char* cl_GameActionQueue::GetStateName(int state) {
  // ORDER QUEUE_STATE
  static const char* const kNames[] = {"STATE_IDLE", "STATE_SEQUENCE_RUNNING", "STATE_FADE_BEFORE_SKIPPING_SEQUENCE",
                                       "STATE_SKIPPING_SEQUENCE"};
  return state >= 0 && state < 4 ? kNames[state] : "";
}

bool cl_GameActionQueue::HasSequenceLeft() const {
  return m_sceneScript || m_dialogScript || !m_backgroundThreads.empty() || HasForegroundAction();
}

// ---- permissions and locks

void cl_GameActionQueue::Reset() {
  m_state = STATE_IDLE;
  m_sceneScript = m_dialogScript = nullptr;
  m_dialogLocked = m_cancelAllowed = m_skipAllowed = m_inCutscene = m_movementLocked = false;
}

void cl_GameActionQueue::AllowSkipAndCancel() {
  m_playerLocked = m_dialogLocked = false;
  m_skipAllowed = m_cancelAllowed = true;
}

// A background thread (a character's round) is no part of the sequence the player started: its
// waits and lines must not keep a click from cancelling that sequence.
bool cl_GameActionQueue::CalledFromBackground() const {
  const auto* thread = dynamic_cast<const GameThread*>(KRX::ScriptSystem::GetCurrentThread());
  return thread && IsBackgroundThread(thread);
}

void cl_GameActionQueue::ForbidCancel() {
  if (!CalledFromBackground()) m_cancelAllowed = false;
}

void cl_GameActionQueue::ForbidSkipAndCancel() {
  if (!CalledFromBackground()) m_cancelAllowed = m_skipAllowed = false;
}

void cl_GameActionQueue::SetCutscene(bool on) { m_inCutscene = m_playerLocked = m_dialogLocked = on; }

// ---- actions

st_GameAction* cl_GameActionQueue::Add(GameThread* owner) {
  auto* action = new st_GameAction(owner);
  action->m_background = owner && IsBackgroundThread(owner);
  m_actions.push_back(action);
  m_where.emplace(action, std::prev(m_actions.end()));
  return action;
}

void cl_GameActionQueue::Finish(st_GameAction* action) {
  if (action->m_done) return;
  if (action->m_kind == ACTION_SPEAK) {
    m_host.StopSpeaking(action->m_object, action);
    m_host.StopSpeechSound();
  } else if (action->m_kind == ACTION_SKIPPABLE_SLEEP) {
    // The picture goes with its wait, also when clicked away before its time.
    m_host.RemovePicture();
  } else if (action->m_kind == ACTION_TURN) {
    m_host.EndTurn(action->m_object);
  }
  action->m_done = true;
  GameThread* owner = action->m_owner;
  const bool alive = action->IsOwnerAlive();
  action->m_owner = nullptr;
  // Waiting 0 s: the owner goes on at the thread list's next update, not inside this call.
  if (alive) owner->Sleep(0.0f);
}

void cl_GameActionQueue::Cancel(st_GameAction* action) {
  if (!action->m_done) {
    if (action->m_kind == ACTION_SPEAK) {
      // The line of a speaker gone from the stage (a scene left) ended with him: nobody stops.
      if (m_host.StopSpeaking(action->m_object, action)) base::sys::Output("end speak\n");
    } else if (action->m_kind == ACTION_WALK) {
      m_host.StopWalk(action->m_object, action);
    }
  }
  GameThread* owner = action->m_owner;
  const bool alive = action->IsOwnerAlive();
  action->m_owner = nullptr;
  action->m_done = true;
  // Marked done first: the owner's end events may look at the queue.
  if (alive) GameThread::Release(owner, nullptr);
}

void cl_GameActionQueue::FinishAction(st_GameAction* action) {
  if (action && HoldsAction(action)) Finish(action);
}

void cl_GameActionQueue::CompleteAction(st_GameAction* action, uint64_t serial) {
  if (!HoldsAction(action, serial) || action->IsDone()) return;
  RemoveAction(action);
  Finish(action);
  DeleteAction(action);
}

void cl_GameActionQueue::RemoveAction(st_GameAction* action) {
  const auto at = m_where.find(action);
  if (at == m_where.end()) return;
  m_actions.erase(at->second);
  m_where.erase(at);
}

void cl_GameActionQueue::DeleteAction(st_GameAction* action) {
  if (!action) return;
  RemoveAction(action);
  // A speaking or animating character points at its action; it must not outlive it.
  m_host.ForgetAction(action);
  delete action;
}

void cl_GameActionQueue::SkipCurrentAction() {
  st_GameAction* action = GetFirstForegroundAction();
  if (!action) return;
  RemoveAction(action);
  Finish(action);
  DeleteAction(action);
}

// ---- sequences

void cl_GameActionQueue::AddBackgroundThread(GameThread* thread) {
  if (!thread) return;
  thread->SetName("Background");
  m_backgroundThreads.push_back(thread);
}

void cl_GameActionQueue::AddPendingEvent(i_Event* event) {
  if (event) m_pendingEvents.push_back(event);
}

void cl_GameActionQueue::OnScriptStopped(GameThread* thread) {
  for (auto it = m_backgroundThreads.begin(); it != m_backgroundThreads.end(); ++it) {
    if (*it == thread) {
      m_backgroundThreads.erase(it);
      return;
    }
  }
  // Only the end of the registered sequence ends it. A thread it replaced (the trigger that
  // handed its walk on with CallScene, the player's sequence a zone handler took over) may end
  // later: what runs in its place must stay cancellable and skippable, and queued calls must
  // still wait for it.
  if (thread && thread == m_sceneScript) EndSceneScript();
}

GameThread* cl_GameActionQueue::StartSequence(const char* module, const char* function, const base::Variant& args) {
  // The event knows its thread before the thread runs, so that a function that ends at once
  // reports that very thread's end.
  auto* stop = new st_ScriptStopEvent(*this);
  GameThread* thread = GameThread::CreateForFunction(module, function, stop);
  if (!thread) return nullptr;  // the module did not load; the event has run
  stop->m_thread = thread;
  GameThread* const caller = m_sceneScript;
  const uint64_t callerSerial = GameThread::IsLive(caller) ? caller->GetSerial() : 0;
  const en_State state = m_state;
  const uint64_t serial = thread->GetSerial();
  const uint64_t aborts = m_aborts;
  m_sceneScript = thread;
  // A skip under way goes on into the new function.
  if (m_state == STATE_IDLE) m_state = STATE_SEQUENCE_RUNNING;
  base::Variant ignored;
  GameThread::Run(ignored, thread, function, args);
  if (GameThread::IsLive(thread, serial)) return thread;
  // Its end left the queue idle while the caller goes on. Not after the sequence was cancelled or
  // the scene changed meanwhile: the caller then belongs to no sequence.
  if (!callerSerial || m_sceneScript || m_aborts != aborts || !GameThread::IsLive(caller, callerSerial)) return nullptr;
  m_sceneScript = caller;
  // That end let the fader go: a skip still fading to black starts its fade again.
  if (state == STATE_FADE_BEFORE_SKIPPING_SEQUENCE)
    BeginSkipFade();
  else
    m_state = state;
  return nullptr;
}

void cl_GameActionQueue::EndSceneScript() {
  if (IsSkipping()) m_host.ClearScreen();
  m_sceneScript = nullptr;
  m_state = STATE_IDLE;
}

void cl_GameActionQueue::BeginDialogueCall(GameThread* waiting) {
  if (waiting) m_dialogScript = waiting;
  m_dialogLocked = m_skipAllowed = m_cancelAllowed = false;
}

void cl_GameActionQueue::EndDialogueScript(const GameThread* thread) {
  if (thread && thread == m_dialogScript) m_dialogScript = nullptr;
}

// ---- skip, abort and scene change

void cl_GameActionQueue::StartSkip() {
  if (CanSkip()) BeginSkipFade();
}

void cl_GameActionQueue::BeginSkipFade() {
  m_state = STATE_FADE_BEFORE_SKIPPING_SEQUENCE;
  // Either way the screen is covered after the delay; only the fade to black is visible.
  m_host.CoverScreen(Skip_Delay + 0.01f, Skip_UseFading);
}

void cl_GameActionQueue::EndSkip() {
  if (IsSkipping()) {
    m_state = (m_sceneScript || m_dialogScript) ? STATE_SEQUENCE_RUNNING : STATE_IDLE;
    m_host.ClearScreen();
  }
  m_skipAllowed = false;
}

void cl_GameActionQueue::EndSkipForStep() {
  if (!CalledFromBackground()) EndSkip();
}

void cl_GameActionQueue::SkipSequence() {
  // A script the skip runs could ask for another skip; the running one covers it.
  if (m_inSkip) return;
  m_inSkip = true;
  int steps = 0;
  if (m_inCutscene) {
    // Until the script leaves the cutscene, or nothing is left that could ever leave it.
    while (m_inCutscene && HasSequenceLeft() && steps < kMaxSkipSteps) {
      Step(kSkipStep);
      ++steps;
    }
  } else {
    do {
      Step(kSkipStep);
      ++steps;
    } while (m_state == STATE_SKIPPING_SEQUENCE && m_sceneScript && steps < kMaxSkipSteps);
  }
  if (steps >= kMaxSkipSteps)
    base::sys::Output("Warning: skipping the sequence stopped after %d steps (%s still running)\n", steps,
                      m_inCutscene ? "a cutscene" : "a scene script");
  m_lastSkipSteps = steps;
  // The skip is over however it ended: a sequence the step bound or the cutscene's end left
  // running plays on, cancellable again, instead of staying marked as skipped.
  if (m_state == STATE_SKIPPING_SEQUENCE) EndSkip();
  m_host.ClearScreen();
  m_inSkip = false;
}

void cl_GameActionQueue::Abort() {
  ++m_aborts;
  if (st_GameAction* action = GetFirstForegroundAction()) Cancel(action);
  // A skip still fading to black ends with its sequence: nothing would uncover the screen after.
  if (IsSkipping()) m_host.ClearScreen();
  // Cleared before the releases: the threads' end events may start newer scripts, which stay.
  GameThread* scene = m_sceneScript;
  GameThread* dialog = m_dialogScript;
  m_sceneScript = m_dialogScript = nullptr;
  m_state = STATE_IDLE;
  // A cutscene's own end never comes once its script is let go: left marked, it would bar every
  // click of the player for good.
  if (m_inCutscene) SetCutscene(false);
  if (IsThreadAlive(scene)) GameThread::Release(scene, nullptr);
  if (dialog != scene && IsThreadAlive(dialog)) GameThread::Release(dialog, nullptr);
}

void cl_GameActionQueue::ChangeScene() {
  EndSkip();
  Abort();
  Clear();
  // Calls queued for the scene left would run in the next one.
  DropPendingEvents();
}

void cl_GameActionQueue::Clear() {
  // Releasing a thread runs its end events at once, and they come back to this queue: both lists
  // are taken over first, so no event ever meets a list that is being walked.
  std::list<st_GameAction*> actions;
  actions.swap(m_actions);
  m_where.clear();
  for (st_GameAction* action : actions) {
    // Cancelled, so that a paused owner is ended rather than left waiting for ever, and deleted
    // (characters let go of it first).
    Cancel(action);
    DeleteAction(action);
  }
  std::list<GameThread*> threads;
  threads.swap(m_backgroundThreads);
  for (GameThread* thread : threads)
    if (IsThreadAlive(thread)) GameThread::Release(thread, nullptr);
  // Whatever ran is gone with them: the queue is left idle, as at the end of a sequence.
  if (!threads.empty()) EndSceneScript();
}

// ---- per frame

void cl_GameActionQueue::UpdateActions(float dt) {
  for (st_GameAction* action : m_actions) {
    if (action->m_done || !IsTimed(action->m_kind)) continue;
    action->m_time -= dt;
    // Strictly below: a time of exactly 0 waits one more frame.
    if (action->m_time < 0.0f) Finish(action);
  }
  RemoveFinished();
}

void cl_GameActionQueue::RemoveFinished() {
  std::list<st_GameAction*> done;
  for (auto it = m_actions.begin(); it != m_actions.end();) {
    auto next = std::next(it);
    if ((*it)->IsDone()) {
      m_where.erase(*it);
      done.splice(done.end(), m_actions, it);
    }
    it = next;
  }
  for (st_GameAction* action : done) DeleteAction(action);
}

void cl_GameActionQueue::DropPendingEvents() {
  std::list<i_Event*> events;
  events.swap(m_pendingEvents);
  for (i_Event* event : events) delete event;
}

void cl_GameActionQueue::EndFinishedScripts() {
  // The thread list lets a script that ran its last line go only at its next update; its end is
  // told here, so that a click in between is not taken for one made while the sequence or the
  // conversation still ran. A thread destroyed while the game quits has dropped its stop event
  // unrun: it is only let go, never touched.
  if (GameThread* scene = m_sceneScript; scene && !IsThreadAlive(scene)) {
    if (GameThread::Exists(scene)) GameThread::Release(scene, nullptr);  // its stop event ends the sequence
    if (m_sceneScript == scene) EndSceneScript();
  }
  if (GameThread* dialog = m_dialogScript; dialog && !IsThreadAlive(dialog)) {
    if (GameThread::Exists(dialog)) GameThread::Release(dialog, nullptr);  // the dialogue control hears it
    if (m_dialogScript == dialog) m_dialogScript = nullptr;
  }
}

void cl_GameActionQueue::RunPendingEvents() {
  // An event may start a new scene script, which ends the run until that script is over, or
  // change the scene, which hands the frame to the loading screen until the new scene is shown.
  while (IsIdle() && !m_pendingEvents.empty() && m_host.IsShown()) {
    i_Event* event = m_pendingEvents.front();
    m_pendingEvents.pop_front();
    event->Execute();
    delete event;
  }
}

void cl_GameActionQueue::Update(float dt) {
  if (m_state == STATE_FADE_BEFORE_SKIPPING_SEQUENCE && m_host.IsScreenCovered()) {
    m_state = STATE_SKIPPING_SEQUENCE;
    SkipSequence();
  }
  UpdateActions(dt);
  EndFinishedScripts();
  if (!m_host.IsShown()) return;
  RunPendingEvents();
  if (!m_dialogScript && !m_sceneScript && m_pendingEvents.empty()) m_host.OnQueueSettled();
}

void cl_GameActionQueue::StepScriptThreads(float dt) {
  if (AID::AIDNetwork* link = AID::GetNetwork()) link->ProcessMessages();
  KRX::ThreadList::Update(dt);
}

void cl_GameActionQueue::Step(float dt) {
  StepScriptThreads(dt);
  m_host.StepWorld(dt);
  UpdateActions(dt);
  // The session's overlays, interface bar and in-game GUI join the step once the session has them.
}

void cl_GameActionQueue::Render() {
  if (gfx::cl_Font* font = gfx::FontExists("system")) gfx::SetFont(font);
  for (const st_GameAction* action : m_actions)
    if (action->m_kind == ACTION_SPEAK) m_host.ShowSpeech(*action);
  if (!m_showDebugList) return;
  constexpr uint32_t kWhite = 0xFFFFFFFFu, kYellow = 0xFFFFFF00u;
  int y = 0;
  char line[512];
  for (const st_GameAction* action : m_actions) {
    std::snprintf(line, sizeof line, "action=%s (t=%.02f, obj=%s, text=%s)", GetGameActionKindName(action->m_kind),
                  double(action->m_time), action->m_object.c_str(), action->m_text.c_str());
    gfx::DrawText(0, y, line, kWhite);
    y += 20;
  }
  gfx::DrawText(0, y, GetStateName(m_state), kYellow);
  y += 20;
  if (IsThreadAlive(m_sceneScript)) {
    std::snprintf(line, sizeof line, "SCENE_SCRIPT_RUNNING (%s)", m_sceneScript->GetName().c_str());
    gfx::DrawText(0, y, line, kWhite);
    y += 20;
  }
  if (IsThreadAlive(m_dialogScript)) {
    std::snprintf(line, sizeof line, "DIALOG_SCRIPT_RUNNING (%s)", m_dialogScript->GetName().c_str());
    gfx::DrawText(0, y, line, kWhite);
  }
}

}  // namespace quillane
