// cl_DanceMinigameEditor: the level editor of the dance game. It is the game itself with extra
// keys: Enter starts the music and records every tap of Q, A, W, S as a move on tracks 0 to 3
// until F (whatever the song does) ends the recording and opens the side panel cl_DanceMenu, whose
// "ok" names and writes the move list; after a "cancel" F opens it again, until the recording is
// saved or dropped. It also loads and plays a list (L), changes the note speed (Up, Down), picks
// the music (P) and plays three random presets (F1 to F3); a key that would replace a recording
// not yet saved asks first, and so does closing the editor. Main thread only.
#pragma once

#include <string>

#include "base/file/FileWatch.h"
#include "base/gui/GUI.h"
#include "graphics/draw/Draw.h"
#include "quillane/editor/levels/LevelEditorTools.h"
#include "quillane/minigames/dance/DanceMinigame.h"

namespace quillane {

class cl_DanceMinigameEditor : public cl_DanceMinigame {
 public:
  static constexpr float kMinSpeed = 0.1f;

  // The texts the save panel's numbers were typed as, each written for the number taken from it;
  // empty: a number handed in, written with its fewest digits.
  struct st_NumberTexts {
    std::string speed, needed, length;
  };

  // The side panel "DanceEditor": the name, speed, needed score, length, animation and variation
  // of the list to write.
  class cl_DanceMenu : public base::cl_Panel {
   public:
    explicit cl_DanceMenu(cl_DanceMinigameEditor* editor);
    // The speed, the taps, the length; needed, animation and variation as the list loaded or last
    // saved here holds them (a recording replaces the moves, not the rest of the list).
    void Fill(float speed, int moves, float time);
    bool ProcessInput(base::ICMD& cmd) override;  // takes every command while it exists
    // "ok" saves (and closes on success), first asking before another move list, or the own one
    // changed by another program, is written over (QuestionBeforeSaving); "cancel" closes; always
    // true.
    bool ProcessEvent(const base::Variant& event) override;

   private:
    // The values taken at "ok" to SaveMoveList under target; closes on success.
    void Save(const st_TypedName& target);
    // The fields' values into m_Values, or false with the first refused one said in red (the
    // field named); a Needed above the recording's best score that the loaded list gave is cut,
    // m_CutFrom holding it, to be asked about.
    bool TakeFields(const st_TypedName& target);

    cl_DanceMinigameEditor* m_Editor;  // not owned
    st_TypedName m_Asked;              // the move list the open question names: Yes writes that one
    float m_Speed = 0.0f, m_Length = 0.0f;  // the values "ok" took, which Yes writes
    int m_Needed = 0;
    st_NumberTexts m_Typed;  // and their texts
    int m_CutFrom = -1;  // the loaded list's Needed that m_Needed cuts; -1: none
    std::string m_Animation, m_Variation;
  };

  static i_Minigame* Create();

  // The game's start without its skip button: the editor is no game to skip, and the button
  // would stand over the counters.
  using cl_DanceMinigame::Init;
  bool Init(base::Variant* mission, bool restart) override;
  void CreateAudience(const std::list<st_DanceViewer>& viewers) override;  // the editor has none
  void StartDance() override;  // the dancer to her mark, the music from the start, then the game's
  void Update(float dt) override;
  // Over the whole window (what the editor drew before does not show beside the stage), the
  // game, then the overlay.
  void Render(float x, float y) override;
  bool HandleInput(base::ICMD& cmd) override;
  void RequestClose() override;  // over a recording not yet saved, asks first
  bool ProcessEvent(const base::Variant& event) override;                               // the file browser's answers
  bool TriggerTutorial(base::String prefix, base::String trigger, bool once) override;  // no marks

  // Writes the recording as the move list name stands for (ResolveTypedName: "demo", "Demo" and
  // "demo.xml" all write gui/minigames/dance/demo.xml when that is on disk), with animation and
  // variation (null: those of the list loaded or last saved here), keeping what stands around the
  // list in the file there (the declaration, a comment above it); "Saved <file>" goes to the
  // overlay and the log. False (the overlay says why in red, the panel stays open) for a recording
  // without moves, a refused name, a value the game cannot play (ValueProblem), or a failed write.
  bool SaveMoveList(const char* name, float speed, int needed, float length);
  // The same for a name resolved already (ResolveName), whose refusal is said here; the numbers
  // written as typed.
  bool SaveMoveList(const st_TypedName& target, float speed, int needed, float length, const char* animation = nullptr,
                    const char* variation = nullptr, const st_NumberTexts& typed = st_NumberTexts());
  // The recording holds no move: says so (the overlay, the error sound, a log line) and true.
  bool RefuseEmptyRecording();
  // Why the game could not play the recording with these values, naming the field ("Speed",
  // "Needed", "Length", "Animation", "Variation"): a speed that is not a finite number above 0, a
  // needed score outside 0 to the recording's best (BestScore), a length that is not a finite
  // number from 0, an animation or variation that is empty or no clip of the dancer (who would
  // stand idle); empty when it could.
  std::string ValueProblem(float speed, int needed, float length, const char* animation, const char* variation) const;
  // The best score the recording can reach: ten points a move.
  int BestScore() const;
  // Says the refusal of a value for the move list at path in red (the overlay, a log line).
  void RefuseValue(const base::String& path, const std::string& problem);
  // The needed score, animation and variation the panel starts with (the list loaded or last
  // saved here, else the game's own).
  int GetKeptNeeded() const { return m_KeptNeeded; }
  // The move list a typed name stands for, asked without a log line.
  static st_TypedName ResolveName(const char* name);
  // The move list target stands for exists and is not the one loaded or last saved here.
  bool WouldWriteOver(const st_TypedName& target) const;
  // target is the move list loaded or last saved here.
  bool IsOwnList(const st_TypedName& target) const;
  // What to ask before the recording is written as target: another existing list, the own one
  // changed by another program since (read again, CheckOwnFile), or the own one holding more moves
  // than the recording (how many would be lost, also with the change); empty: nothing. False,
  // the overlay saying why, when the own list changed so that it no longer reads: nothing is
  // written.
  bool QuestionBeforeSaving(const st_TypedName& target, std::string& question);
  // Plays the move list file (its name in the dance folder) and makes it the editor's own; a
  // file that cannot be read is not: the overlay says why, the list and name stay as they were.
  // A sample it names that leads out of the data folder is said in red (GetSampleRefusal).
  bool LoadOwnMoveList(const base::String& file);
  // The text overlay's lines (counters and the last message), one per line.
  base::String GetOverlayText() const;

  // Taps recorded that no "ok" has written yet: closing or quitting asks before they are lost.
  bool HasUnsavedTaps() const { return m_Recorded && m_TotalMoves > 0; }
  bool IsMenuOpen() const { return m_MenuOpen; }
  void SetMenuOpen(bool open) { m_MenuOpen = open; }
  const base::String& GetDanceName() const { return m_DanceName; }
  const base::String& GetMessage() const { return m_Message; }
  int GetWeightMode() const { return m_WeightMode; }

 private:
  // Whether the key pressed now would replace the recording (Enter, R, L, P, a preset).
  bool ReplacesRecording(uint8_t key) const;
  void Record(int track);
  void Preset(float speed, int moves, int pattern, int needed);
  void ToggleMenu();
  void DrawSeats();
  // The needed score, animation and variation the panel starts with: the list's just loaded or
  // saved, or the game's own without one.
  void KeepListHead();
  int RecordedMoves() const;  // the notes the recording holds, as a save writes them
  // The outcome line says nothing.
  void ClearMessage();
  // The outcome line says line, a write refused or failed (base::RefusalLine: the file, what was
  // not saved, the cause), drawn in red, with the error sound.
  void SayRefusal(const std::string& line);

  bool m_MenuOpen = false;
  // The move list is a recording F can still save: from Enter until it is saved, dropped or
  // played (a dance started plays the list, which uses it up).
  bool m_Recorded = false;
  float m_RecordedLength = 0.0f;  // from Enter to the F that ended the recording
  uint8_t m_PendingKey = 0;  // the key that asked before dropping the recording (0: closing)
  base::String m_Message;    // the outcome of the last action (a save, a load, a refused tap), until the next
  bool m_MessageRefusal = false;  // m_Message says a write refused or failed (SayRefusal): drawn in red
  base::cl_FileWatch m_OwnList;  // the move list of m_DanceName as last loaded or saved here
  gfx::cl_WrappedText m_MessageShown;  // m_Message wrapped left of the key help
  int m_KeptNeeded = 0;              // KeepListHead's
  base::String m_KeptAnimation;
  base::String m_KeptVariation;
};

}  // namespace quillane
