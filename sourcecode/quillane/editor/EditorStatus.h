// The editor's status line: the outcome of the last save, compile, import or export, drawn at the
// foot of the window until the next piece of work (another outcome, another scene, a window
// opened), so a failure is seen where the work is done and not only in the log: a write's
// refusal as the writer hands it up (base::st_WriteResult), the failure of other work (an export,
// a project that does not open) as a base::cl_ErrorCatcher caught its line.
#pragma once

#include <string>
#include <vector>

#include "base/ErrorCatcher.h"
#include "base/data/XmlTextEdit.h"
#include "base/file/WriteResult.h"
#include "quillane/core/LeftOutEntry.h"

namespace base {
class cl_GUI;
class cl_Window;
}

namespace quillane {

class cl_Scene;

struct st_EditorStatus {
  std::string text;
  bool failure = false;
  std::string about;  // what the line speaks of (an element, "<group>/<label>"); empty: the work
};

// Replaces the line; a failure is drawn in red. about names what the line speaks of, so that the
// line can go with it. A new line is also logged ("Editor status: ...", "Editor status (red): ...").
void ShowEditorStatus(const std::string& text, bool failure, const std::string& about = std::string());
// Clears the line when it speaks of about: what it says is no longer so once that is gone.
void ForgetEditorStatusAbout(const std::string& about);
void ClearEditorStatus();
const st_EditorStatus& GetEditorStatus();
// Once a frame with the editor's GUI: a window opened since the last call (a tool, a dialog, a
// game, the viewer; popup menus aside) begins new work, and a line shown before this frame goes.
// The outcome that came with it (the answer that ended a tool) stays.
void FollowEditorWindows(const base::cl_GUI& gui);
// The top of the band at the window's foot that the line takes: texts of windows stay above it
// (a line that wraps rises above it, and is not drawn where a window stands).
float GetEditorStatusTop();
// The line in that band, wrapped to the window's width, the lines past the first rising above it
// (a file name is never cut short); not drawn while a shown window below windows (null: none)
// reaches into it or a mini-game panel is open, so it never covers another text. Nothing without
// a text.
void RenderEditorStatus(const base::cl_Window* windows);

// Writes the scene's project file; a failure ("what could not be saved") is logged and shown on
// the status line with the cause the writer named (ShowWriteRefusal), and the edited scene is
// shown again as the file holds it (cl_Editor::ShowProjectAsRead); a success ends such a failure
// still shown, and any line of earlier work that speaks of no element; a note the write brought
// is shown in its place. False on failure.
bool StoreProjectFile(cl_Scene& scene, const char* what = "the change");
// The line shown is the refusal of a project save, and nothing was shown since: what follows from
// it (the file another program changed, read again) is said after it, not in its place.
bool IsStoreRefusalShown();

// The one door an editor's write not done takes to the window: base::RefusalLine (the file, what
// could not be done, the writer's cause) on the status line, in red. For one written, its note
// (a link's missing file made) in white, or nothing.
void ShowWriteRefusal(const base::st_WriteResult& result, const char* what);
// The window's line naming every entry of a list file the editor left out: "<file>: 2 entries are
// left out, kept in the file: "Attic/" holds a folder separator; ..."; empty for none.
std::string LeftOutEntriesLine(const char* file, const std::vector<st_LeftOutEntry>& leftOut);
// A list file's entry as its row shows it: the label, and for a label the file gives more than
// once how often, so that the one row tells of every entry behind it ("Quay (listed twice)").
std::string ListingsText(const char* label, int listings);
// For an outcome line of a change to a label the list gave listings times: " (both of its
// entries)", " (its 3 entries)"; empty for one.
std::string EntriesNote(int listings);
// What a write of a list file kept that the window does not show, as a clause for its outcome
// line ("kept 2 entries left out, 1 comment and 1 element that names no scene", entry "scene");
// empty when it kept nothing of that.
std::string KeptLinesNote(int leftOut, const base::xml::st_ListRest& rest, const char* entry);
// Shows the cause errors caught (or fallback) as a failure.
void ShowFailure(const base::cl_ErrorCatcher& errors, const char* fallback);

}  // namespace quillane
