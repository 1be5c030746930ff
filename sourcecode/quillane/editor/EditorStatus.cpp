// The editor status line.
#include "quillane/editor/EditorStatus.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/file/DataPath.h"
#include "base/gui/GUIBasicControls.h"
#include "base/math/Color.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "quillane/editor/DialogBox.h"
#include "quillane/editor/Editor.h"
#include "quillane/minigames/Minigame.h"
#include "quillane/scene/Scene.h"

namespace quillane {

namespace {

using base::kFailureRed;
using base::kOutline;
using base::kWhite;
constexpr float kMargin = 8.0f;
constexpr float kBand = 24.0f;     // pixels above the window's foot
constexpr float kTextDrop = 4.0f;  // the text below the band's top, its outline inside

struct st_State {
  st_EditorStatus status;
  int shown = 0;  // lines shown so far (a cleared one too)
  int failedStore = -1;  // the number of the line a failed project save showed
  // FollowEditorWindows' last look: the GUI's windows then, and the lines shown by then.
  int windows = -1;
  int shownThen = 0;
  gfx::cl_WrappedText lines;  // a long line wraps upward: a file name cut short could not be found
};

st_State& State() {
  static st_State state;
  return state;
}

// The GUI's windows other than popup menus, question boxes (the work that asks goes on) and those
// closing (they go at its next render), hidden ones too (a tool hides the panel it replaces).
int CountWindows(const base::cl_GUI& gui) {
  int n = 0;
  for (const base::cl_Window* w : gui.m_Children)
    n += w->IsAutoClose() || dynamic_cast<const cl_DialogBox*>(w) ||
                 std::ranges::find(gui.GetCloseQueue(), w) != gui.GetCloseQueue().end()
             ? 0
             : 1;
  return n;
}

// A shown window below parent that reaches into r. A scroll area's rows count as far as it shows
// them; a mini-game panel draws over the whole window, whatever its rectangle.
bool AnyShownWindowMeets(const base::cl_Window& parent, const base::st_ScreenRect& r) {
  for (const base::cl_Window* w : parent.m_Children) {
    if (w->HasFlag(base::WF_HIDDEN)) continue;
    const base::st_ScreenRect& a = w->m_AbsRect;
    if (dynamic_cast<const i_Minigame*>(w) ||
        (a.left < r.right && r.left < a.right && a.top < r.bottom && r.top < a.bottom))
      return true;
    if (!dynamic_cast<const base::cl_ScrollArea*>(w) && AnyShownWindowMeets(*w, r)) return true;
  }
  return false;
}

}  // namespace

void ShowEditorStatus(const std::string& text, bool failure, const std::string& about) {
  st_State& state = State();
  // The log keeps what the window said, once: the line goes with the next piece of work.
  if (!text.empty() && (text != state.status.text || failure != state.status.failure))
    base::sys::Output("Editor status%s: %s\n", failure ? " (red)" : "", text.c_str());
  state.status.text = text;
  state.status.failure = failure;
  state.status.about = about;
  ++state.shown;
}

void ForgetEditorStatusAbout(const std::string& about) {
  if (!about.empty() && State().status.about == about) ClearEditorStatus();
}

void ClearEditorStatus() { ShowEditorStatus(std::string(), false); }

const st_EditorStatus& GetEditorStatus() { return State().status; }

void FollowEditorWindows(const base::cl_GUI& gui) {
  st_State& state = State();
  const int windows = CountWindows(gui);
  if (state.windows >= 0 && windows > state.windows && state.shown == state.shownThen) ClearEditorStatus();
  state.windows = windows;
  state.shownThen = state.shown;
}

float GetEditorStatusTop() { return static_cast<float>(base::sys::GetWindowHeight()) - kBand; }

void RenderEditorStatus(const base::cl_Window* windows) {
  st_State& state = State();
  if (state.status.text.empty()) return;
  const float room = static_cast<float>(base::sys::GetWindowWidth()) - 2.0f * kMargin;
  // Kept between frames: wrapping a long line anew each frame measured it over and over. The
  // lines past the first rise above the band.
  const std::string& shown = state.lines.Get(state.status.text.c_str(), room);
  const base::tVector2<float> size = gfx::GetTextSize(shown.c_str());
  const float above = std::max(0.0f, size.y - gfx::GetTextSize("Ag").y);
  const base::st_ScreenRect band{kMargin - 1.0f, GetEditorStatusTop() - above, kMargin + 1.0f + size.x,
                                 static_cast<float>(base::sys::GetWindowHeight())};
  if (windows && AnyShownWindowMeets(*windows, band)) return;
  gfx::DrawTextOutlined(static_cast<int>(kMargin), static_cast<int>(band.top + kTextDrop), shown.c_str(),
                        state.status.failure ? kFailureRed : kWhite, kOutline);
}

bool StoreProjectFile(cl_Scene& scene, const char* what) {
  st_State& state = State();
  const std::string project = std::string(scene.GetScenePath().c_str()) + "ProjectFile.xml";
  const base::st_WriteResult saved = scene.SaveProjectFile();
  if (saved) {
    // The failure of an earlier save still shown is over (the file was mended), and so is any
    // outcome of earlier work (a failed compile): this change is the work now. A warning about the
    // change just saved (shown this frame) stays, and so does one about an element still there.
    const bool earlier = state.shown == state.shownThen && state.status.about.empty();
    if (!saved.note.empty())
      ShowEditorStatus(saved.note, false);
    else if (state.failedStore == state.shown || earlier)
      ClearEditorStatus();
    return true;
  }
  // The description went back to the file (SaveProjectFile); the scene shown follows it, so the
  // window shows what the file holds. Not under a test run, whose character stands on the scene.
  if (cl_Editor* editor = cl_Editor::GetEditor(); editor && editor->runScene && cl_Editor::GetEditedScene() == &scene)
    editor->ShowProjectAsRead();
  if (scene.IsProjectFileDeleted()) {
    AskAboutDeletedFile(project, [watch = cl_EditedSceneWatch(), change = std::string(what)] {
      cl_Scene* edited = cl_Editor::GetEditedScene();
      if (watch.IsGone() || !edited) return false;
      edited->AcceptProjectFileDeleted();
      return StoreProjectFile(*edited, change.c_str());
    });
    state.failedStore = state.shown;
    return false;
  }
  ShowWriteRefusal(saved, (std::string(what) + " could not be saved").c_str());
  state.failedStore = state.shown;
  base::sys::Output("ERROR: %s: %s could not be saved; the old file stays\n", project.c_str(), what);
  return false;
}

bool IsStoreRefusalShown() {
  const st_State& state = State();
  return state.failedStore == state.shown && state.status.failure;
}

std::string LeftOutEntriesLine(const char* file, const std::vector<st_LeftOutEntry>& leftOut) {
  if (leftOut.empty()) return std::string();
  std::string line =
      std::string(file) + ": " +
      (leftOut.size() == 1 ? std::string("1 entry is") : std::to_string(leftOut.size()) + " entries are") +
      " left out, kept in the file: ";
  // An entry without a label is told by its problem alone ("element 4 has no label").
  for (size_t i = 0; i < leftOut.size(); ++i) {
    line += i ? "; " : "";
    if (!leftOut[i].label.empty()) line += "\"" + base::EscapedText(leftOut[i].label) + "\" ";
    line += leftOut[i].problem;
  }
  return line;
}

std::string ListingsText(const char* label, int listings) {
  std::string text = label ? label : "";
  if (listings == 2) text += " (listed twice)";
  if (listings > 2) text += " (listed " + std::to_string(listings) + " times)";
  return text;
}

std::string EntriesNote(int listings) {
  if (listings == 2) return " (both of its entries)";
  return listings > 2 ? " (its " + std::to_string(listings) + " entries)" : std::string();
}

std::string KeptLinesNote(int leftOut, const base::xml::st_ListRest& rest, const char* entry) {
  std::vector<std::string> parts;
  const auto count = [&parts](int n, const char* one, const char* many) {
    if (n > 0) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many));
  };
  count(leftOut, "entry left out", "entries left out");
  count(rest.comments, "comment", "comments");
  const std::string one = std::string("element that names no ") + entry, many = std::string("elements that name no ") + entry;
  count(rest.otherElements, one.c_str(), many.c_str());
  if (parts.empty()) return std::string();
  std::string note = "kept ";
  for (size_t i = 0; i < parts.size(); ++i)
    note += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return note;
}

void ShowWriteRefusal(const base::st_WriteResult& result, const char* what) {
  if (!result)
    ShowEditorStatus(base::RefusalLine(result, what), true);
  else if (!result.note.empty())
    ShowEditorStatus(result.note, false);
}

void ShowFailure(const base::cl_ErrorCatcher& errors, const char* fallback) {
  ShowEditorStatus(errors.Cause(fallback), true);
}

}  // namespace quillane
