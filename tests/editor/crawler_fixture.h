// The crawler's fixture: the editor mode over a copy of the demo's levels, dances and scenes, with
// a level and a dance of the modder's ("mine.xml" in each folder), and one walk step: an act, the
// dialogs it opens answered (with Ok pressed twice at once, or with Escape) until none is left,
// then every file of the working folder (data and user folder) compared with how it was before.
// The walk's hands are the modder's: presses where a window was drawn, keys, typing; no event is
// sent to a window. A step may write without a question only the files its rule names (the level
// editor's own file, compiled files); a file a name typed or chosen in its dialogs stands for (as
// the game finds it, whatever its letter case) may be made, and a file a dialog names by its path
// from the data folder ("scenes/scenes.xml") or a question names as existing may be written after
// that dialog was answered Ok or Yes; every other change fails the walk, as does a question that
// names a file which is not on disk as it names it, a window opened over a running level editor,
// and unsaved work or the program ended without a question. (The editor menu, the way out of a
// level editor, may open over it.)
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/gui/GUI.h"
#include "editor_fixture.h"

namespace quillane {
class cl_DanceMinigameEditor;
class cl_TrainTravelEditor;
}  // namespace quillane

namespace editortest {

// The dance editor's move lists under the data folder.
constexpr const char* kDances = "gui/minigames/dance/";

// What a name typed or chosen in a step's dialog stands for: a file of folder (from the data
// folder) with extension, or, as a family, a new file "<name>_<n><extension>".
struct st_NameRule {
  std::string folder;
  std::string extension;
  bool family = false;
};

// What one step may do besides its answers.
struct st_Step {
  // Files (paths from the working folder, matched whole) the step may write without a question:
  // compiled caches, exports, the play-test's copy of the board.
  std::vector<std::string> own;
  std::optional<st_NameRule> names;  // what its dialogs' name fields stand for; none: no file
  // Typed into the first name field the step opens, which is then answered with Ok whatever the
  // step's answer (it is the question after it that is answered both ways).
  std::optional<std::string> typed;
  std::string avoid;  // a list row not to choose (the file the editor has open)
};

// The editor menu's entry as a step: what opening its window or its export may write without a
// question, the compiled files it makes.
st_Step MenuEntryStep(const std::string& entry);

class EditorCrawl : public EditorTest {
 protected:
  void SetUp() override;

  base::cl_GUI& Gui() const;
  // The dialog on top: the newest modal window, or the dance editor's save panel.
  base::cl_Window* Dialog() const;
  std::set<base::cl_Window*> Shown() const;  // the GUI's top-level windows

  // After a dialog's "Ok" pressed twice: the refusal the log's last ERROR line since logged
  // says (one that names a file by its path) is still said on the status line or in the window.
  void ExpectRefusalStillSaid(size_t logged);
  // One step: act, then its dialogs answered (ok: Ok or Yes; else Escape) until none is left, and
  // the rules above checked.
  void Walk(const std::string& name, bool ok, const std::function<void()>& act, const st_Step& step = {});
  int Steps() const { return m_steps; }
  // The dialogs the last step answered (Escape on a dialog that stays open not counted).
  int Answered() const { return m_answered; }
  // Why the dialog the last step typed its name into refused it, as the dialog said; empty when
  // it took the name.
  const std::string& Refusal() const { return m_refusal; }
  // The last step ended the program (its quit flag, cleared again for the next step).
  bool Ended() const { return m_ended; }
  // The files below the data folder's part (a folder of it) that the last step made, changed or
  // removed, put back as the demo's data has them: the next step starts from the same files
  // without copying the whole part again. False when there was none to put back.
  bool RestoreFromData(const std::string& part);

  // The windows opened since `keep` are closed without a word, so the next step starts as this one.
  void CloseAllBut(const std::set<base::cl_Window*>& keep);
  // The labels of the entries of the popup labelled menu, opened by a right click at (x, y).
  std::vector<std::string> Entries(const char* menu, int x, int y);
  void RightClick(int x, int y);
  void PopupEntry(int x, int y, const std::string& entry);
  // The text typed into the edit field as the keyboard types it, over what it held.
  void Type(base::cl_Window* field, const std::string& text);
  // The file's row pressed in the file browser on top, then its "Ok".
  void Choose(const std::string& file);
  // The question box open now, if any, answered Yes with the pointer.
  void AnswerYesIfAsked();
  // What the platform does with the window's close request: the quit module takes it, and
  // without one the program ends.
  void CloseWindow();

  // The train editor (opened when it is not) over the level of its folder, with two stations more
  // not yet saved.
  void OpenBoard(const char* level);
  // The dance editor (opened when it is not) recording, one tap not yet saved; with list, after
  // it played that move list of its folder, which is then its own.
  void OpenRecording(const char* list = nullptr);
  bool Unsaved();  // a level editor holds work not yet saved
  // The level editor of that menu entry ("Dance", "TrainTravel") with work not yet saved: as it
  // is where it holds some, else OpenRecording or OpenBoard("demo.xml").
  void WithUnsavedWork(const std::string& editor);

  static constexpr int kStationX = 120, kStationY = 620;
  quillane::cl_TrainTravelEditor* m_train = nullptr;
  quillane::cl_DanceMinigameEditor* m_dance = nullptr;

 private:
  // The level editor window labelled label, opened by its menu entry when it is not open; null,
  // the test failed, when none opens.
  template <class T>
  T* Opened(const char* entry, const char* label);
  // Answers the dialog on top once; false when none is open.
  bool Answer(bool ok, const st_Step& step);
  // Every file below the working folder with a digest of its bytes, read again only where its
  // stamp (size, time, inode) changed: a step costs a look at each file, not a read.
  std::map<std::string, std::string> Files();
  // The name field's text taken as rule says: the file (path from the working folder) it stands
  // for as the game finds it in files, the one whose name differs only in letter case when there
  // is one, or the pattern of its family's new files; nothing for a name no file can have.
  void Name(const st_NameRule& rule, const std::string& text);
  std::string OwnFile();  // the open level editor's own file; empty without one

  std::map<std::string, std::pair<std::string, std::string>> m_digests;  // path: stamp, digest
  std::map<std::string, std::string> m_before;  // the files when the step began
  std::vector<std::string> m_named;             // the files the step's names stood for
  std::vector<std::string> m_families;          // patterns of the new files its family names stood for
  std::vector<std::string> m_changed;           // the files it made, changed or removed
  base::cl_Window* m_typedInto = nullptr;       // the dialog the step's name was typed into
  std::string m_refusal;                         // what that dialog said when it refused the name
  bool m_asked = false;
  int m_answered = 0;
  bool m_ended = false;
  int m_steps = 0;
};

}  // namespace editortest
