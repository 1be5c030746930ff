// What the action queue drives, handed to it by its owner (the session): the fader that covers a
// skip, the characters its actions concern (by name), the spoken lines and their sound, the picture
// a script shows and the world a skip steps. The queue reaches nothing else of the game, so it is
// tested on a stand-in. Main thread only.
#pragma once

#include "base/String.h"

namespace quillane {

struct st_GameAction;

class i_GameActionHost {
 public:
  virtual ~i_GameActionHost() = default;

  // ---- the fader
  virtual void ClearScreen() = 0;  // uncovered at once: the end of every skip
  // Covered after seconds: fading to black when fade, else counting the time down unseen.
  virtual void CoverScreen(float seconds, bool fade) = 0;
  virtual bool IsScreenCovered() const = 0;  // the cover a skip waits for is complete

  // ---- the characters, by name; a name no character on the stage has is passed over
  // The character stops speaking line, and lets go of it when it is the action it performs;
  // false when no character of that name stands on the stage.
  virtual bool StopSpeaking(const base::String& character, const st_GameAction* line) = 0;
  virtual void EndTurn(const base::String& character) = 0;  // faces its target at once
  // It stops walking; the completion event of walk it holds goes without being executed.
  virtual void StopWalk(const base::String& character, const st_GameAction* walk) = 0;
  virtual void ForgetAction(const st_GameAction* action) = 0;  // no character points at it after

  // ---- lines, the picture and the world
  virtual void ShowSpeech(const st_GameAction& line) = 0;  // the bubble of a "speak" action, drawn now
  virtual void StopSpeechSound() = 0;                      // the line's sample fades out over a second
  virtual void RemovePicture() = 0;                        // the picture ShowImage put up goes
  virtual void StepWorld(float dt) = 0;                    // one simulated frame of the stage in a skip
  // Queued scene calls wait while false: the loading screen runs in the game's place.
  virtual bool IsShown() const = 0;
  virtual void OnQueueSettled() = 0;  // nothing runs and no scene call waits: a scene change is over
};

}  // namespace quillane
