// The session as its action queue's host: what the queue's actions do to the fader, to the
// characters on the stage, to the spoken line's sound and the picture on show, and the world a
// skip steps.
#include "quillane/character/Character.h"
#include "quillane/hud/OverlayMgr.h"
#include "quillane/session/Session.h"
#include "quillane/session/Stage.h"
#include "sound/Sfx.h"

namespace quillane {

void cl_Session::ClearScreen() { m_fader.Start(false, 0.0f, "", 0); }

void cl_Session::CoverScreen(float seconds, bool fade) {
  if (fade)
    m_fader.Start(true, seconds, "", 0);
  else
    m_fader.FadeFromFull(seconds);
}

bool cl_Session::IsScreenCovered() const { return m_fader.m_state == cl_Fader::STATE_COVERED; }

bool cl_Session::StopSpeaking(const base::String& character, const st_GameAction* line) {
  cl_Character* speaker = m_stage ? m_stage->GetCharacter(character.c_str()) : nullptr;
  if (speaker) speaker->StopSpeaking(line);
  return speaker != nullptr;
}

void cl_Session::EndTurn(const base::String& character) {
  if (cl_Character* turner = m_stage ? m_stage->GetCharacter(character.c_str()) : nullptr)
    turner->yaw = turner->targetYaw;
}

void cl_Session::StopWalk(const base::String& character, const st_GameAction* walk) {
  cl_Character* walker = m_stage ? m_stage->GetCharacter(character.c_str()) : nullptr;
  if (!walker) return;
  // Only this walk's own completion event goes: another one still has a waiter behind it.
  auto* event = dynamic_cast<cl_GameActionCompletionEvent*>(walker->onDone);
  if (event && event->GetAction() == walk) {
    delete walker->onDone;
    walker->onDone = nullptr;
  }
  walker->Stop();
}

void cl_Session::ForgetAction(const st_GameAction* action) {
  if (!m_stage) return;
  for (cl_Character* character : m_stage->GetCharacters())
    if (character->pendingAction == action) character->pendingAction = nullptr;
}

void cl_Session::StopSpeechSound() { sfx::StopSound("speech", 1.0f); }

void cl_Session::RemovePicture() {
  if (m_overlays) m_overlays->RemoveOverlay("image");
}

void cl_Session::StepWorld(float dt) {
  // The scripts may have changed the scene: the stage is looked up again.
  if (m_stage && m_stage->GetScene()) m_stage->Update(dt);
}

bool cl_Session::IsShown() const {
  // A session driven without a game frame (tools, tests) counts as shown.
  const base::i_GameFrame* frame = base::GetFrameInterface();
  return !frame || frame->GetState() == static_cast<const base::cl_Module*>(this);
}

void cl_Session::OnQueueSettled() { m_transitPending = false; }

}  // namespace quillane
