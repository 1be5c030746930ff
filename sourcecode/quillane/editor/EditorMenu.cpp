// The editor menu: its buttons, the launchers and the string-file self-test.
#include "quillane/editor/EditorMenu.h"

#include <string>

#include "base/File.h"
#include "base/FileTools.h"
#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "base/data/Variant.h"
#include "base/data/VariantTools.h"
#include "base/data/Xml.h"
#include "base/file/DataPath.h"
#include "base/system.h"
#include "quillane/actor/ActorRegistry.h"
#include "quillane/editor/DialogBox.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorLaunchers.h"
#include "quillane/editor/EditorQuit.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/SceneManager.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/minigames/Minigame.h"
#include "quillane/minigames/MinigameRegistry.h"
#include "quillane/scene/Scene.h"

namespace quillane {

namespace {

// The self-test's file name, resolved through base::BuildName in RunStringFileTest and also shown
// in the log and status lines.
constexpr const char* kStringFile = "test.txt";
// Read only for the wiretap launch; when it cannot be read or holds no element, a bare "GameState"
// element is used instead.
constexpr const char* kGameStateFile = "scripts/initialgamestate.xml";

// Every actor compiled (or its compiled file found sound); the outcome on the status line, as the
// scenes' export has it.
void ExportAllCharacters(cl_ActorRegistry& actors) {
  // Declared before the export so that what the export reports is caught; Cause("") below is empty
  // when nothing was.
  base::cl_ErrorCatcher errors;
  actors.ExportAllCharacters();
  // The count is of every registered actor ("Export all characters: 12 ready"), whether or not
  // errors follow it.
  std::string line = "Export all characters: " + std::to_string(actors.GetActors().size()) + " ready";
  const std::string cause = errors.Cause("");
  if (!cause.empty()) line += ", with errors (" + cause + ")";
  ShowEditorStatus(line, !cause.empty());
}

}  // namespace

bool cl_EditorMenu::Init(base::StaticVariantIterator) { return LoadFromFile(base::OwnName("GUI.xml"), "TestMenu"); }

bool cl_EditorMenu::ProcessInput(base::ICMD& cmd) {
  // Controls get the input first, so a press on a button is handled there and does not close the
  // menu here.
  if (cl_Panel::ProcessInput(cmd)) return true;
  if (cmd.type == base::ICMD::KEY_PRESSED && cmd.key == base::key::Escape) {
    Close();
    return true;
  }
  // Only presses close the menu; keys other than Escape pass through untouched.
  if (cmd.type == base::ICMD::LEFT_DOWN || cmd.type == base::ICMD::RIGHT_DOWN) Close();
  return false;
}

bool cl_EditorMenu::ProcessEvent(const base::Variant& event) {
  base::tString<base::BaseString> button;
  if (!IsButtonPressed(event, button)) return true;
  cl_Editor* editor = cl_Editor::GetEditor();
  cl_GameFrame* frame = GetGameFrame();
  // The launcher tables are searched before the fixed labels below, so a launcher button with one
  // of those labels would take the press.
  if (const st_GameLauncher* game = FindGameLauncher(button.c_str())) {
    Launch(*game);
  } else if (const st_ToolLauncher* tool = FindToolLauncher(button.c_str())) {
    Launch(*tool);
  } else if (button == "Manager") {
    ToggleSceneManager();
  } else if (button == "ExportAllCharacters") {
    // Without a frame or a registry the press does nothing, not even a status line.
    if (cl_ActorRegistry* actors = frame ? frame->GetActorRegistry() : nullptr) ExportAllCharacters(*actors);
  } else if (button == "ExportAllScenes") {
    if (editor) editor->ExportAllScenes();
  } else if (button == "VideoPlayer") {
    std::string problem;
    const int bytes = RunStringFileTest(kStringFile, &problem);
    // Logged whatever the outcome, so a refusal appears in the log as -1 bytes.
    base::sys::Output("Editor: string file test: %d bytes of %s read back\n", bytes, kStringFile);
    // Said where it was asked for: a modder's file of that name is kept, and the test not run.
    if (bytes < 0)
      ShowEditorStatus(std::string("String file test: ") + kStringFile + " " + problem, true);
    else
      ShowEditorStatus("String file test: " + std::to_string(bytes) + " bytes of " + kStringFile +
                           " written, read back and deleted",
                       false);
  } else if (button == "Exit") {
    // Either quits at once or opens a question over a level editor's unsaved work.
    QuitOrAsk(GetGUI());
  }
  return true;
}

void cl_EditorMenu::ToggleSceneManager() {
  base::cl_GUI* gui = GetGUI();
  if (!gui) return;
  // A second press on the entry closes the open manager, which is found by its label.
  if (base::cl_Window* open = gui->FindChild(cl_SceneManagerPanel::kLabel)) {
    open->Close();
    return;
  }
  // The refusal is consulted only when opening; EntryText gives the box the menu's own wording of
  // the entry.
  if (RefuseOverView(*gui, EntryText("Manager"))) return;
  auto* manager = new cl_SceneManagerPanel();
  gui->AddChild(manager);
  manager->Init(base::StaticVariantIterator());
}

void cl_EditorMenu::Launch(const st_GameLauncher& launcher) {
  base::cl_GUI* gui = GetGUI();
  // Its own entry closes a running level editor; every other one would open over it.
  if (gui && !gui->FindChild(launcher.windowLabel) && RefuseOverView(*gui, EntryText(launcher.button))) return;
  // The status is hidden before anything else, even when no GUI is found.
  if (launcher.hidesStatus) {
    if (cl_Editor* editor = cl_Editor::GetEditor()) editor->SetShowStatus(false);
    ClearEditorStatus();  // the scene editor's last outcome would cover the game's counters
  }
  // A temporary manager holds just this one game, so CompileMissing looks at no other; a launcher
  // with no data file skips compiling.
  if (const char* dataFile = launcher.compilesData ? GameDataFile(launcher.name) : nullptr) {
    cl_MinigameManager compiler;
    compiler.Register(launcher.name, dataFile, launcher.factory);
    compiler.CompileMissing();
  }
  // Without a GUI the status and compile steps above have still run, but nothing opens.
  if (!gui) return;
  if (base::cl_Window* open = gui->FindChild(launcher.windowLabel)) {
    // A level editor asks before it drops work not yet saved.
    if (auto* running = dynamic_cast<i_Minigame*>(open))
      running->RequestClose();
    else
      open->Close();
    return;
  }
  // Once added, the window belongs to the GUI; after a failed Init it is deleted here instead.
  i_Minigame* game = launcher.factory();
  if (!game) return;
  game->SetDataFile(GameDataFile(launcher.name));
  // The scale is relative to a 1024-pixel-wide layout: a 1280-wide window gives 1.25.
  game->m_Scale = static_cast<float>(base::sys::GetWindowWidth()) / 1024.0f;
  if (launcher.init == LAUNCH_NO_INIT) {
    gui->AddChild(game);
    return;
  }
  base::Variant state;
  base::Variant* mission = nullptr;
  if (launcher.init == LAUNCH_INIT_WIRETAP) {
    if (!base::xml::read_file(state, base::OwnName(kGameStateFile)) || !state.is_element())
      state.set_element("GameState");
    // The trailing true creates any missing path parts; Filename is set to grid1.xml whatever the
    // file held.
    base::variant_get_attribute_by_path(state, "Missions/Minigames/Wiretap/Filename", true)->set_string("grid1.xml");
    // mission points into state, which lives until Init below returns.
    mission = base::variant_get_element_by_path(state, "Missions/Minigames/Wiretap", true);
  }
  // mission is null for every launch kind except the wiretap one.
  if (game->Init(mission, false)) {
    gui->AddChild(game);
  } else {
    delete game;
  }
}

void cl_EditorMenu::Launch(const st_ToolLauncher& launcher) {
  base::cl_GUI* gui = GetGUI();
  cl_Editor* editor = cl_Editor::GetEditor();
  if (!gui) return;
  // A tool with no window label cannot be toggled closed: each press opens another.
  if (launcher.windowLabel)
    if (base::cl_Window* open = gui->FindChild(launcher.windowLabel)) {
      open->Close();
      return;
    }
  if (RefuseOverView(*gui, EntryText(launcher.button))) return;
  // Checked after the refusal, so a refused press shows the box rather than this line.
  if (launcher.needsScene && !cl_Editor::GetEditedScene()) {
    ShowEditorStatus("No scene is open: open one with \"Edit\" in the scene manager", true);
    return;
  }
  if (const cl_Scene* open = cl_Editor::GetEditedScene(); launcher.closesScene && editor && open) {
    // Said, not only done: after the tool the modder would meet "no active scene" with no cause.
    const std::string name = open->GetName().c_str();
    editor->CloseScene();
    ShowEditorStatus("The scene \"" + name + "\" was closed for the " + launcher.title +
                         ": open it again with \"Edit\" in the scene manager",
                     false);
  }
  base::cl_Window* window = launcher.factory();
  if (!window) return;
  gui->AddChild(window);
  // The window is already in the GUI when Init runs; launchers with init false are never
  // initialised.
  if (launcher.init) window->Init(base::StaticVariantIterator());
}

std::string cl_EditorMenu::EntryText(const char* button) {
  const base::cl_Window* entry = FindByLabel(button);
  // A button that exists but has empty text also falls back to the label, e.g. "Manager".
  return entry && !entry->m_Text.empty() ? entry->m_Text.c_str() : button;
}

// The narrow "Test" record first (the wide one follows).
bool cl_EditorMenu::IsOwnStringFileHead(const unsigned char* head, int headSize, int64_t fileSize) {
  base::cl_OwnHead read(head, headSize, fileSize);
  // The three checks must pass in turn; a head that is too short or differs at any one of them is
  // not the test's file.
  return read.Word(4, 4) && read.Text("Test") && read.Word(4, 4);
}

int cl_EditorMenu::RunStringFileTest(const char* file, std::string* problem) {
  // The file is written and deleted: never one of the modder's that bears its name, nor one a link
  // there leads to.
  const char* outcome = "the test does not run";
  std::string why;
  const base::DataName built = base::BuildName("Editor", "string file test", file ? file : "", "string test file",
                                               IsOwnStringFileHead, outcome, &why);
  // Both checks fill why, which reaches the caller through problem.
  if (built.refused() || !base::MayBuildAt(built, &why)) {
    if (problem) *problem = why;
    return -1;
  }
  base::tString<base::BaseString> narrow("Test");
  base::tString<base::BaseUnicodeString> wide(u"Test");
  base::File out;
  const auto failed = [&] {
    if (problem) *problem = "cannot be written; the test does not run";
    return -1;
  };
  if (!out.open(built, base::File::STATUS_WRITE)) return failed();
  // Narrow before wide; the read below must use the same order.
  const bool written = out.archive(narrow) && out.archive(wide);
  // close is evaluated before written is tested, so the file is closed even when a write failed.
  if (!out.close() || !written) return failed();
  base::File in;
  int bytes = 0;
  // If the file cannot be read back or does not match, the result stays 0 rather than -1.
  if (in.open(built, base::File::STATUS_READ)) {
    base::tString<base::BaseString> narrowBack;
    base::tString<base::BaseUnicodeString> wideBack;
    if (in.archive(narrowBack) && in.archive(wideBack) && narrowBack == narrow && wideBack == wide)
      bytes = in.get_current_position();
    in.close();
  }
  // Deleted after the read, whether or not it matched.
  base::DeleteFile(built);
  return bytes;
}

}  // namespace quillane
