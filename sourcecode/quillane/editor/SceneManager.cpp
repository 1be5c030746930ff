// The scene manager panel and its new-scene dialog.
#include "quillane/editor/SceneManager.h"

#include <string>
#include <vector>

#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "base/file/DataPath.h"
#include "base/file/FileFinder.h"
#include "base/system.h"
#include "graphics/image/Image.h"
#include "quillane/editor/CropTool.h"
#include "quillane/editor/DialogBox.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorLaunchers.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/NameRules.h"
#include "quillane/editor/SceneEditorPanel.h"
#include "quillane/editor/SceneList.h"
#include "quillane/scene/Scene.h"
#include "quillane/settings/TweakSettings.h"

namespace quillane {

namespace {

constexpr const char* kRemoveSceneQuestion = "Remove scene";  // the question's title, under which Yes comes back

// The event's "ctrl_label" when it is a "ButtonPressed"; empty otherwise.
base::tString<base::BaseString> PressedButton(const base::Variant& event) {
  base::tString<base::BaseString> button;
  const char* name = event.get_label();
  if (name && base::str::compare(name, "ButtonPressed") == 0) event.get_attribute_string("ctrl_label", button);
  return button;
}

// What opening the scene will read for long, by the picture headers its project names: "reading
// <file> (W x H)..." for its largest picture past the crop tool's quick side; empty when none is.
std::string LongReadNote(const base::tString<base::BaseString>& scene) {
  const base::tString<base::BaseString> folder = cl_Scene::GetScenePath(scene.c_str());
  base::tString<base::BaseString> projectFile = folder;
  projectFile += "ProjectFile.xml";
  base::Variant project;
  if (!base::xml::read_file(project, cl_Scene::FileOf(scene.c_str(), "project", projectFile)))
    return std::string();  // the opening says why
  std::string largest;
  long long area = 0;
  for (const char* group : {"BackgroundElements", "StageElements", "ForegroundElements", "SpecialFX", "HeavenElements"}) {
    const base::Variant* layers = project.get_element(group);
    for (int i = 0; layers && i < layers->size(); ++i) {
      base::tString<base::BaseString> file;
      if (!(*layers)[i].is_element() || !(*layers)[i].get_attribute_string("file", file) || file.empty()) continue;
      base::tString<base::BaseString> path = folder;
      path += file;
      int w = 0, h = 0;
      if (!gfx::ReadPictureSize(base::ReadNameQuietly(path.c_str()), w, h) ||
          (w <= cl_CropTool::kQuickSide && h <= cl_CropTool::kQuickSide))
        continue;
      if (static_cast<long long>(w) * h <= area) continue;
      area = static_cast<long long>(w) * h;
      largest = "reading " + std::string(path.c_str()) + " (" + std::to_string(w) + " x " + std::to_string(h) + ")...";
    }
  }
  return largest;
}

// What the line that asks for a row speaks of: a row picked ends it.
constexpr const char* kNoSceneSelected = "the scene list's selection";

// The row selected in the panel's scene list; empty without one. An empty selection is named on
// the status line for the button pressed: pressed without a row, the button would do nothing.
base::tString<base::BaseString> SelectedScene(base::cl_Window& panel, const char* button) {
  base::tString<base::BaseString> name;
  if (base::cl_Window* list = panel.FindByLabel("SceneList")) name = list->GetSelectedLabel();
  if (name.empty())
    ShowEditorStatus(std::string("No scene is selected: select one in the list, then \"") + button + "\"", true,
                     kNoSceneSelected);
  return name;
}

// Shows list in the edit control labelled control, as selectable rows built at the next render.
void ShowList(base::cl_Window& panel, const char* control, base::Variant& list) {
  base::cl_Window* edit = panel.FindByLabel(control);
  if (!edit) return;
  edit->m_Value.cut(list);
  edit->SetFlag(base::WF_REBUILD | base::WF_SELECTABLE, true);
}

}  // namespace

// ---- the manager

bool cl_SceneManagerPanel::Init(base::StaticVariantIterator) {
  m_Label = kLabel;
  LoadFromFile(base::OwnName("GUI.xml"), kLabel);
  FillSceneList();
  return true;
}

void cl_SceneManagerPanel::FillSceneList(const char* select) {
  base::Variant entries;
  FillSceneEntries(cl_Editor::GetSceneList(), entries);
  // The row asked for, else the one selected before, where it stands in the list now.
  base::tString<base::BaseString> selected(select ? select : "");
  if (selected.empty())
    if (base::cl_Window* list = FindByLabel("SceneList")) selected = list->GetSelectedLabel();
  for (int i = 0; i < entries.size() && !selected.empty(); ++i) {
    base::tString<base::BaseString> label;
    if (entries[i].get_attribute_string("label", label) && label == selected)
      entries[i].attribute("selected")->set_int(1);
  }
  ShowList(*this, "SceneList", entries);
  if (base::cl_Window* lazy = FindByLabel("LazyCompile")) lazy->m_Value.set_int(Editor_LazyCompile ? 1 : 0);
  if (const cl_Editor* editor = cl_Editor::GetEditor()) m_readings = editor->GetSceneListReadings();
}

void cl_SceneManagerPanel::Update(float dt) {
  cl_Panel::Update(dt);
  // The note of a long read has been drawn (a hidden manager draws no frame to wait for): the
  // read may hold the window now.
  if (!m_pendingOpen.empty() && (m_noteDrawn || HasFlag(base::WF_HIDDEN))) {
    const base::tString<base::BaseString> scene = m_pendingOpen;
    m_pendingOpen.clear();
    OpenScene(scene);
    return;  // the manager is closed
  }
  // The list was read again from disk (another program changed it): the rows show it.
  if (const cl_Editor* editor = cl_Editor::GetEditor(); editor && editor->GetSceneListReadings() != m_readings)
    FillSceneList();
}

bool cl_SceneManagerPanel::ProcessEvent(const base::Variant& event) {
  const base::tString<base::BaseString> button = PressedButton(event);
  const char* name = event.get_label();
  if (button == "Add") {
    OfferNewScenes();
  } else if (button == "Remove") {
    AskRemove();
  } else if (button == "Edit") {
    EditSelected();
  } else if (name && base::str::compare(name, "SelectionChanged") == 0) {
    ForgetEditorStatusAbout(kNoSceneSelected);
  } else if (name && base::str::compare(name, "NewScene") == 0) {
    AddNewScene(event);
  } else if (name && base::str::compare(name, kRemoveSceneQuestion) == 0) {
    base::tString<base::BaseString> answer;
    if (event.get_attribute_string("ctrl_label", answer) && answer == "button0") RemovePending();
    m_pendingRemoval.clear();
  }
  return false;
}

bool cl_SceneManagerPanel::ProcessInput(base::ICMD& cmd) {
  // Left as every view the menu opens: its menu entry, its close box, Escape.
  if (cmd.type == base::ICMD::KEY_PRESSED && cmd.key == base::key::Escape) {
    Close();
    return true;
  }
  return TakeRowDoubleClick(*this, "SceneList", "Edit", cmd) || cl_Panel::ProcessInput(cmd);
}

void cl_SceneManagerPanel::AskRemove() {
  // The list file loses the entry at once, and with it the scene's place in the export and the
  // manager: asked first, naming both. The scene's folder is not touched.
  const base::tString<base::BaseString> scene = SelectedScene(*this, "Remove");
  base::cl_GUI* gui = GetGUI();
  if (scene.empty() || !gui) return;
  m_pendingRemoval = scene;
  std::string text = std::string("Remove the scene \"") + scene.c_str() + "\" from " + cl_Editor::kSceneListFile + "?";
  // Its row stands for every entry of the label, and Remove takes them all.
  if (const int listings = CountListings(cl_Editor::GetSceneList(), scene.c_str()); listings > 1)
    text += "\nIt is listed " + std::to_string(listings) + " times: every entry goes.";
  text += std::string("\nIts folder ") + cl_Scene::GetScenePath(scene.c_str()).c_str() + " stays on disk.";
  gui->AddModalWindow(cl_DialogBox::Open(this, kRemoveSceneQuestion, text.c_str(), "Yes", "No"));
}

void cl_SceneManagerPanel::RemovePending() {
  cl_Editor* editor = cl_Editor::GetEditor();
  if (!editor || m_pendingRemoval.empty()) return;
  // From the list as it stands on disk: what another program added or took out since stays so.
  editor->ReadChangedSceneList();
  const std::string scene = m_pendingRemoval.c_str();
  if (!editor->IsSceneListUnreadable() && !IsSceneListed(editor->GetSceneList(), scene.c_str())) {
    ShowEditorStatus("\"" + scene + "\" is no longer listed in " + cl_Editor::kSceneListFile +
                         " (another program took it out); nothing written",
                     false);
  } else {
    const std::string entries = EntriesNote(CountListings(editor->GetSceneList(), scene.c_str()));
    editor->ChangeSceneList(scene, false, "Removed \"" + scene + "\"" + entries + " from " + cl_Editor::kSceneListFile);
  }
  FillSceneList();
}

void cl_SceneManagerPanel::OfferNewScenes() {
  // The dialog offers the folders the list on disk does not name.
  if (cl_Editor* editor = cl_Editor::GetEditor()) editor->ReadChangedSceneList();
  base::Variant folders;
  base::ListDirectory(folders, base::OwnName(kScenesFolder), "*.*", false);
  base::Variant entries;
  std::vector<st_LeftOutEntry> refused;
  FillNewSceneEntries(folders, cl_Editor::GetSceneList(), entries, &refused);
  auto* dialog = new cl_NewScene(this);
  ShowList(*dialog, "SceneNames", entries);
  // A folder not offered is named, or the modder would look for it in vain.
  std::string why;
  for (const st_LeftOutEntry& folder : refused) {
    const std::string named = std::string(kScenesFolder) + "/" + base::EscapedText(folder.label);
    base::sys::Output("Warning: Editor: the folder \"%s\" is not offered: its name %s\n", named.c_str(),
                      folder.problem.c_str());
    why += (why.empty() ? "Not offered: \"" : "; \"") + named + "\" (its name " + folder.problem + ")";
  }
  ShowRefusal(*dialog, why);
  if (base::cl_GUI* gui = GetGUI()) {
    gui->AddModalWindow(dialog);
  } else {
    delete dialog;
  }
}

void cl_SceneManagerPanel::EditSelected() {
  // Before the scene opens: a refusal leaves the editor as it was.
  if (base::cl_GUI* gui = GetGUI(); gui && RefuseOverView(*gui, "Edit")) return;
  const base::cl_Window* lazy = FindByLabel("LazyCompile");
  Editor_LazyCompile = lazy && lazy->m_Value.is_number() && lazy->m_Value.get_int() == 1;
  const base::tString<base::BaseString> scene = SelectedScene(*this, "Edit");
  if (!cl_Editor::GetEditor() || scene.empty() || !m_pendingOpen.empty()) return;
  // A picture of thousands of pixels a side holds the window still for seconds: the window says so
  // in a frame drawn before the read, which the next Update begins.
  if (const std::string note = LongReadNote(scene); !note.empty()) {
    base::sys::Output("Editor: %s\n", note.c_str());
    ShowEditorStatus(note, false);
    m_pendingOpen = scene;
    m_noteDrawn = false;
    return;
  }
  OpenScene(scene);
}

void cl_SceneManagerPanel::Render(float x, float y) {
  cl_Panel::Render(x, y);
  if (!m_pendingOpen.empty()) m_noteDrawn = true;
}

void cl_SceneManagerPanel::OpenScene(const base::tString<base::BaseString>& scene) {
  cl_Editor* editor = cl_Editor::GetEditor();
  if (!editor || !editor->OpenScene(scene)) return;
  base::cl_GUI* gui = GetGUI();
  Close();
  if (!gui) return;
  // An older panel closes itself: its scene is gone.
  base::cl_Window* panel = cl_SceneEditorPanel::Create();
  gui->AddChild(panel);
  panel->Init(base::StaticVariantIterator());
}

void cl_SceneManagerPanel::AddNewScene(const base::Variant& answer) {
  base::tString<base::BaseString> name;
  answer.get_attribute_string("name", name);
  cl_Editor* editor = cl_Editor::GetEditor();
  // "Ok" with nothing chosen: a scene without a name has no folder to open or export.
  if (name.empty()) {
    base::sys::Output("Warning: Editor: no scene was chosen; the list is unchanged\n");
    ShowEditorStatus("New scene: no scene was chosen; the list is unchanged", true);
    return;
  }
  if (!editor) return;
  // From the list as it stands on disk now: another program (or a hand) may have listed the
  // scene while the dialog was open.
  editor->ReadChangedSceneList();
  if (!editor->IsSceneListUnreadable() && IsSceneListed(editor->GetSceneList(), name.c_str())) {
    base::sys::Output("Warning: Editor: \"%s\" is listed already in %s; nothing written\n", name.c_str(),
                      cl_Editor::kSceneListFile);
    ShowEditorStatus(std::string("\"") + name.c_str() + "\" is listed already in " + cl_Editor::kSceneListFile +
                         "; nothing written",
                     false);
    FillSceneList(name.c_str());
    return;
  }
  // A name no compiled file can bear would be refused by every Compile.
  if (const std::string problem = SceneNameLengthProblem(name.c_str()); !problem.empty()) {
    const std::string refused = std::string(cl_Editor::kSceneListFile) + ": the scene name \"" +
                                base::EscapedText(name.c_str()) + "\" " + problem + "; not added";
    base::sys::Output("ERROR: %s\n", refused.c_str());
    ShowEditorStatus(refused, true);
    return;
  }
  // A list that cannot be read gains nothing: the change is refused, saying why.
  editor->ChangeSceneList(name.c_str(), true, std::string("Added \"") + name.c_str() + "\" to " + cl_Editor::kSceneListFile);
  // The new row selected where the sorted list put it: "Edit" then opens it, not the row below.
  FillSceneList(name.c_str());
}

// ---- the new-scene dialog

cl_NewScene::cl_NewScene(base::cl_Window* listener) : m_listener(listener) {
  LoadFromFile(base::OwnName("GUI.xml"), "NewScene");
}

bool cl_NewScene::ProcessInput(base::ICMD& cmd) {
  return TakeRowDoubleClick(*this, "SceneNames", "Ok", cmd) || cl_Panel::ProcessInput(cmd);
}

bool cl_NewScene::ProcessEvent(const base::Variant& event) {
  const base::tString<base::BaseString> button = PressedButton(event);
  if (button == "Ok") {
    base::Variant answer;
    answer.set_element("NewScene");
    base::cl_Window* names = FindByLabel("SceneNames");
    answer.attribute("name")->set_string(names ? names->GetSelectedLabel().c_str() : "");
    Close();
    if (m_listener) m_listener->ProcessEvent(answer);
  } else if (button == "Cancel") {
    Close();
  }
  return true;
}

}  // namespace quillane
