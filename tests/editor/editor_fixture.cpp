/*
 * Sets up and drives the editor for tests. SetUp builds a scratch data folder under the fixture's
 * directory, copies demo data into it, makes it the working folder, starts the frame in editor
 * mode and loads resources, and TearDown restores the working folder and the globals SetUp saved.
 * Input helpers build ICMD commands and pass them to Input; Mouse records the last pointer
 * position, and Key reuses it. Clicks go through PressMiddle, which aims at the centre of a
 * window's last drawn rectangle, so a window must have been laid out by a Step before it can be
 * pressed. Several helpers switch on gfx::TraceDrawnText around one Step, switch it off, and then
 * inspect what was drawn.
 */
#include "editor_fixture.h"

#include <fstream>
#include <functional>
#include <sstream>

#include "../support/DemoResources.h"
#include "base/app/KeyCode.h"
#include "base/gui/GUI.h"
#include "base/gui/GUIBasicControls.h"
#include "base/gui/GUIScrollControls.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/mesh/Mesh.h"
#include "quillane/editor/DialogBox.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/scene/Scene.h"
#include "quillane/settings/TweakSettings.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace editortest {

namespace fs = std::filesystem;

void EditorTest::SetUp() {
  FrameTest::SetUp();
  // The check runs after FrameTest::SetUp, so a skip the base already decided returns before any
  // folder is made.
  if (IsSkipped()) return;
  const fs::path data = QUILLANE_DATA_DIR;
  if (!fs::exists(data / "Scenes/Test/Test.bmp") || !fs::exists(data / "Scenes/Office/desk.tga"))
    GTEST_SKIP() << "no generated demo data (run demogen)";
  // The two debug globals are saved here and written back in TearDown, since tests may change
  // them.
  m_keysEnabled = Debug_KeysEnabled;
  m_lazyCompile = Editor_LazyCompile;
  m_data = m_dir / "data";
  fs::create_directories(m_data);
  m_cwd = fs::current_path();
  // Relative paths the editor reads and writes now land in the scratch copy; m_cwd keeps the old
  // folder for TearDown.
  fs::current_path(m_data);
  for (const char* part : {"GUI.xml", "scenes/scenes.xml", "editor", "Scenes/Office", "Scenes/Test",
                           "Scenes/Quay/ProjectFile.xml", "Scenes/Stage/ProjectFile.xml", "Scripts/initialgamestate.xml"})
    CopyFromData(part);
  // Both registrations come before StartFrame, because the editor start-up loads resources that
  // need them.
  quillane::InstallEditorServices();
  base::RegisterMeshResourceType();  // as the program does before start-up: "axis" is a mesh file
  StartFrame("<DevTools QuickLaunch=\"editor\"/>");
  ASSERT_EQ(testsupport::LoadDemoResources(data, m_data, {}, {"system"}, "fonts.xml"), 1);
  m_editor = quillane::cl_Editor::GetEditor();
  ASSERT_NE(m_editor, nullptr);
  ASSERT_EQ(StateName(), "Editor");
}

void EditorTest::TearDown() {
  // The working folder is restored first, and only when SetUp got far enough to record it, so an
  // early skip leaves it alone.
  if (!m_cwd.empty()) fs::current_path(m_cwd);
  FrameTest::TearDown();
  Debug_KeysEnabled = m_keysEnabled;
  Editor_LazyCompile = m_lazyCompile;
  // Scene display settings and the selected label are globals; resetting them keeps one test from
  // leaking into the next.
  quillane::SceneDisplay() = quillane::st_SceneDisplay();
  quillane::g_SelectedElementLabel.clear();
}

void EditorTest::CopyFromData(const std::string& relative) {
  const fs::path from = fs::path(QUILLANE_DATA_DIR) / relative, to = m_data / relative;
  // The parent of the target is created first so the copy has somewhere to go; a folder copies
  // recursively, and existing files are overwritten.
  fs::create_directories(to.parent_path());
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Digest(const std::string& bytes) {
  // Joins the size and std::hash, e.g. a 3-byte file gives "3:" followed by the hash digits; equal
  // digests suggest equal bytes but do not prove it.
  return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
}

std::map<std::string, std::string> FolderSnapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  // Only regular files directly in folder are taken; subfolders and their contents are not walked.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = Digest(Slurp(entry.path()));
  return files;
}

std::string EditorTest::ReadText(const std::string& relative) const { return Slurp(m_data / relative); }

void EditorTest::Key(uint8_t key, uint16_t modifiers, bool down) {
  base::ICMD cmd;
  cmd.type = down ? base::ICMD::KEY_PRESSED : 1;
  cmd.key = key;
  cmd.modifiers = modifiers;
  // Key carries the position Mouse last recorded, cut to 16 bits.
  cmd.mouseX = static_cast<uint16_t>(m_mouseX);
  cmd.mouseY = static_cast<uint16_t>(m_mouseY);
  Input(cmd);
}

void EditorTest::Mouse(int type, int x, int y, int dx, int dy, uint16_t modifiers) {
  m_mouseX = x;
  m_mouseY = y;
  base::ICMD cmd = frametest::Mouse(type, x, y);
  // Relative motion travels in extra as a signed 16-bit value read as unsigned, e.g. dx = -3
  // becomes 0xFFFD; values outside -32768 to 32767 wrap.
  cmd.extra[0] = static_cast<uint16_t>(static_cast<int16_t>(dx));
  cmd.extra[1] = static_cast<uint16_t>(static_cast<int16_t>(dy));
  cmd.modifiers = modifiers;
  Input(cmd);
}

namespace {

// The fixture's window, 1024 x 768.
constexpr float kWindowWidth = 1024.0f, kWindowHeight = 768.0f;

bool Inside(float left, float top, float right, float bottom) {
  // A text's outline passes lie one pixel beyond it.
  constexpr float kSlack = 1.0f;
  // With the slack, a text spanning -1 to 1025 across still counts as inside, while one starting
  // at -1.5 does not.
  return left >= -kSlack && top >= -kSlack && right <= kWindowWidth + kSlack && bottom <= kWindowHeight + kSlack;
}

void CollectOutside(const base::cl_Window& w, std::vector<std::string>& out) {
  // A hidden window and everything below it are ignored.
  if (w.HasFlag(base::WF_HIDDEN)) return;
  const base::st_ScreenRect& r = w.m_AbsRect;
  // Empty or inverted rectangles are never reported, so windows without a size do not count as
  // outside.
  if (r.right > r.left && r.bottom > r.top && !Inside(r.left, r.top, r.right, r.bottom))
    out.push_back("window " + std::string(w.m_Label.c_str()));
  // Scroll areas clip their rows, so their children are not visited; the area itself was already
  // checked above.
  if (dynamic_cast<const base::cl_ScrollArea*>(&w)) return;
  for (const base::cl_Window* child : w.m_Children) CollectOutside(*child, out);
}

}  // namespace

std::vector<std::string> EditorTest::OutsideTheWindow() {
  std::vector<gfx::st_DrawnText> texts;
  gfx::TraceDrawnText(&texts);
  // Step(0.0f) draws a frame without advancing time, and tracing stops right after so later frames
  // are not collected.
  Step(0.0f);
  gfx::TraceDrawnText(nullptr);
  std::vector<std::string> out;
  for (const base::cl_Window* top : m_frame->GetSystemGUI()->m_Children) CollectOutside(*top, out);
  for (const gfx::st_DrawnText& t : texts)
    if (!Inside(t.left, t.top, t.right, t.bottom)) out.push_back("text \"" + t.text + "\"");
  return out;
}

std::string EditorTest::FrameTexts() {
  std::vector<gfx::st_DrawnText> texts;
  gfx::TraceDrawnText(&texts);
  Step();
  gfx::TraceDrawnText(nullptr);
  std::string drawn;
  for (const gfx::st_DrawnText& t : texts) drawn += t.text + "\n";
  return drawn;
}

std::vector<std::string> EditorTest::TextsUnderTheStatusLine(const std::string& text, bool* shown) {
  quillane::ShowEditorStatus(text, true);
  std::vector<gfx::st_DrawnText> texts;
  gfx::TraceDrawnText(&texts);
  Step(0.0f);
  gfx::TraceDrawnText(nullptr);
  std::vector<std::string> under;
  *shown = false;
  for (const gfx::st_DrawnText& line : texts) {
    // For each drawn copy of the status text, every other text whose rectangle strictly overlaps
    // it is listed; touching edges do not count.
    if (line.text != text) continue;
    *shown = true;
    for (const gfx::st_DrawnText& t : texts)
      if (t.text != text && t.left < line.right && line.left < t.right && t.top < line.bottom && line.top < t.bottom)
        under.push_back(t.text);
  }
  return under;
}

base::cl_Window* EditorTest::Window(const char* label) const {
  // Null when no frame runs.
  return m_frame ? m_frame->GetSystemGUI()->FindByLabel(label) : nullptr;
}

// Depth first: a child's whole subtree is searched before its next sibling, so a deep match in an
// earlier sibling wins over a shallow one in a later sibling.
base::cl_Window* Below(base::cl_Window* root, const char* label) {
  for (base::cl_Window* child : root->m_Children) {
    if (child->m_Label == label) return child;
    if (base::cl_Window* found = Below(child, label)) return found;
  }
  return nullptr;
}

std::vector<std::string> RowsOf(const base::cl_Window& list) {
  std::vector<std::string> rows;
  // Each element of the list's value with a label attribute gives one row; elements without one
  // are skipped.
  if (!list.m_Value.is_element()) return rows;
  for (int i = 0; i < list.m_Value.size(); ++i) {
    base::tString<base::BaseString> label;
    if (list.m_Value[i].get_attribute_string("label", label)) rows.emplace_back(label.c_str());
  }
  return rows;
}

bool EditorTest::ClickEntry(const char* control, const char* row) {
  base::cl_Window* list = Window(control);
  // A missing list or row hands PressMiddle null, so the result is false.
  return PressMiddle(list ? Below(list, row) : nullptr);
}

namespace {

// The arrow of the branch labelled branch in the list control list; null when none.
base::cl_TreeToggle* BranchArrow(base::cl_Window* list, const char* branch) {
  base::cl_Window* tree = list ? Below(list, branch) : nullptr;
  // With no tree an empty list is walked, so the loop does not run.
  for (base::cl_Window* child : tree ? tree->m_Children : base::tWindowList())
    if (auto* arrow = dynamic_cast<base::cl_TreeToggle*>(child)) return arrow;
  return nullptr;
}

}  // namespace

bool EditorTest::OpenBranch(const char* control, const char* branch) {
  base::cl_TreeToggle* arrow = BranchArrow(Window(control), branch);
  if (!arrow) return false;
  // A press on an open arrow would close it, so an open branch returns at once.
  if (arrow->IsOpen()) return true;
  if (!PressMiddle(arrow)) return false;
  Step();
  Step();  // the rows are placed in the frame after the one that builds them
  // The press built the rows anew: the arrow pressed is gone.
  arrow = BranchArrow(Window(control), branch);
  return arrow && arrow->IsOpen();
}

bool EditorTest::AnswerQuestion(bool yes) {
  base::cl_Window* box = Window("DialogBox");
  if (!box) return false;
  Step(0.0f);  // drawn, where its buttons take the pointer
  if (yes) {
    // The result of PressMiddle is not checked; the method returns true once the box was found.
    PressMiddle(Below(box, "button0"));
  } else {
    Key(base::key::Escape);
  }
  Step(0.0f);
  return true;
}

bool EditorTest::Menu(const char* button, int x, int y) {
  // The move puts the pointer at (x, y) before the right button goes down; the Step lays the menu
  // out so Click can find its button's rectangle.
  Mouse(base::ICMD::MOUSE_MOVE, x, y);
  Mouse(base::ICMD::RIGHT_DOWN, x, y);
  Mouse(base::ICMD::RIGHT_UP, x, y);
  Step();
  return Click(button);
}

std::vector<std::string> EditorTest::Rows(const char* control) const {
  base::cl_Window* list = Window(control);
  return list ? RowsOf(*list) : std::vector<std::string>();
}

bool EditorTest::Click(const char* label) { return PressMiddle(Window(label)); }

bool EditorTest::PressMiddle(const base::cl_Window* w) {
  // A window whose right edge is not past its left has no drawn width and cannot be pressed.
  if (!w || w->m_AbsRect.right <= w->m_AbsRect.left) return false;
  // The centre is truncated, e.g. a rectangle from 10 to 21 gives x = 15.
  const int x = static_cast<int>((w->m_AbsRect.left + w->m_AbsRect.right) / 2);
  const int y = static_cast<int>((w->m_AbsRect.top + w->m_AbsRect.bottom) / 2);
  Mouse(base::ICMD::MOUSE_MOVE, x, y);
  Mouse(base::ICMD::LEFT_DOWN, x, y);
  Mouse(base::ICMD::LEFT_UP, x, y);
  return true;
}

std::string EditorTest::WhyRefused() const {
  const base::cl_Window* why = Window("Why");
  // Empty when no window is labelled Why.
  return why ? why->m_Text.c_str() : "";
}

std::string EditorTest::Question() const {
  base::cl_Window* box = Window("DialogBox");
  // As asked: the box wraps a line wider than the window.
  if (const auto* dialog = dynamic_cast<const quillane::cl_DialogBox*>(box ? box->GetParent() : nullptr))
    return dialog->GetText();
  // When the box's parent is not a dialog, the text child as laid out is read instead.
  const base::cl_Window* text = box ? Below(box, "text") : nullptr;
  return text ? text->m_Text.c_str() : "";
}

std::string EditorTest::DrawnWords() {
  std::vector<gfx::st_DrawnText> texts;
  gfx::TraceDrawnText(&texts);
  Step(0.0f);
  gfx::TraceDrawnText(nullptr);
  std::string words;
  for (const gfx::st_DrawnText& t : texts) words += t.text + " ";
  // Newlines become blanks, so a phrase that is wrapped over lines can still be found with find.
  for (char& c : words) c = c == '\n' ? ' ' : c;
  return words;
}

quillane::cl_Scene* EditorTest::Open(const char* name) {
  // Null when OpenScene refuses the name; otherwise one Step runs before the edited scene is
  // returned.
  if (!m_editor->OpenScene(base::tString<base::BaseString>(name))) return nullptr;
  Step();
  return quillane::cl_Editor::GetEditedScene();
}

void EditorTest::ExpectQuitAskedAndEscapeKeepsRunning() {
  ASSERT_NE(Window("DialogBox"), nullptr) << "the question";
  EXPECT_FALSE(m_system->GetQuit());
  // Escape is sent while the question is open, and the Step lets the box close before the checks.
  Key(base::key::Escape);
  Step();
  EXPECT_EQ(Window("DialogBox"), nullptr);
  EXPECT_FALSE(m_system->GetQuit()) << "Escape is No";
}

base::Variant Button(const char* label) {
  base::Variant event;
  // The event has the element ButtonPressed with ctrl_label set to the label, the shape the tests
  // feed to a panel's ProcessEvent.
  event.set_element("ButtonPressed");
  event.attribute("ctrl_label")->set_string(label);
  return event;
}

}  // namespace editortest
