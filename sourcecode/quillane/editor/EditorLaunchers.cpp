// The launcher tables of the editor menu.
#include "quillane/editor/EditorLaunchers.h"

#include <cstring>

#include "base/gui/GUI.h"
#include "base/system.h"
#include "quillane/editor/CharacterViewer.h"
#include "quillane/editor/DialogBox.h"
#include "quillane/editor/HeileWelt.h"
#include "quillane/editor/SceneEditorPanel.h"
#include "quillane/editor/levels/DanceEditor.h"
#include "quillane/editor/levels/TrainTravelEditor.h"
#include "quillane/minigames/bookshelf/BookShelf.h"
#include "quillane/minigames/decoder/Decoder.h"
#include "quillane/minigames/floorlights/FloorLights.h"
#include "quillane/minigames/sabotage/Sabotage.h"

namespace quillane {

namespace {

// Gives the pile grid's row a factory of the form the tool table takes.
base::cl_Window* MakePileGrid() { return cl_HeileWelt::Create(); }

// False for any window that is not a train travel editor, so the row's test holds for whatever
// window carries its label.
bool BoardUnsaved(base::cl_Window* window) {
  auto* editor = dynamic_cast<cl_TrainTravelEditor*>(window);
  return editor && editor->HasUnsavedChanges();
}

// As BoardUnsaved, for the dance editor's taps not yet saved.
bool RecordingUnsaved(base::cl_Window* window) {
  const auto* editor = dynamic_cast<const cl_DanceMinigameEditor*>(window);
  return editor && editor->HasUnsavedTaps();
}

// The "Wiretap" button opens Floor lights, which keeps the wire-tap panel's window label.
constexpr st_GameLauncher kGameLaunchers[] = {
    {"Book", "Bookshelf", "Bookshelf", true, cl_BookshelfPanel::Create, "BookshelfGame", LAUNCH_INIT, false, nullptr,
     MENU_ON_RIGHT_PRESS},
    {"Wiretap", "Floor lights", "FloorLights", true, cl_FloorLightsPanel::Create, "WiretapGame", LAUNCH_INIT_WIRETAP,
     false, nullptr, MENU_ON_RIGHT_PRESS},
    {"TrainTravel", "Train travel editor", "TrainTravel", true, cl_TrainTravelEditor::Create, "TrainTravelGame",
     LAUNCH_NO_INIT, false, BoardUnsaved, MENU_IN_VIEW_MENU},
    {"Dance", "Dance editor", "Dance", false, cl_DanceMinigameEditor::Create, "DanceGame", LAUNCH_INIT, true,
     RecordingUnsaved, MENU_ON_RIGHT_PRESS},
    {"Decoder", "Decoder", "Decoder", true, cl_DecoderPanel::Create, "DecoderGame", LAUNCH_INIT, false, nullptr,
     MENU_ON_RIGHT_PRESS},
    {"Sabotage", "Sabotage", "Sabotage", true, cl_Sabotage::Create, "SabotageGame", LAUNCH_INIT, false, nullptr,
     MENU_ON_RIGHT_PRESS},
};

// Of these rows only the scene editor needs an open scene and is given Init; the pile grid and the
// character viewer close the open scene first.
constexpr st_ToolLauncher kToolLaunchers[] = {
    {"Editor", "Scene editor", cl_SceneEditorPanel::kLabel, true, false, cl_SceneEditorPanel::Create, true,
     MENU_AS_ANY_WINDOW},
    {"HeileWelt", "Pile grid", cl_HeileWelt::kLabel, false, true, MakePileGrid, false, MENU_AS_ANY_WINDOW},
    {"CharacterViewer", "Character viewer", cl_CharacterViewer::kLabel, false, true, cl_CharacterViewer::Create,
     false, MENU_ON_RIGHT_CLICK},
};

// A straight search in table order: the first row whose button matches wins, and a null button
// matches no row.
template <class T, size_t N>
const T* FindRow(const T (&rows)[N], const char* button) {
  for (const T& row : rows)
    if (button && std::strcmp(row.button, button) == 0) return &row;
  return nullptr;
}

}  // namespace

const st_GameLauncher* FindGameLauncher(const char* button) { return FindRow(kGameLaunchers, button); }

const st_ToolLauncher* FindToolLauncher(const char* button) { return FindRow(kToolLaunchers, button); }

// Rows without an unsaved test are skipped before any window is looked up; with several level
// editors open, the table's order decides which one is reported.
const st_GameLauncher* FindUnsavedWork(base::cl_GUI& gui) {
  for (const st_GameLauncher& row : kGameLaunchers)
    if (base::cl_Window* open = row.unsaved ? gui.FindChild(row.windowLabel) : nullptr; open && row.unsaved(open))
      return &row;
  return nullptr;
}

// An open level editor counts here whether or not it holds unsaved work.
const st_GameLauncher* FindOpenLevelEditor(base::cl_GUI& gui) {
  for (const st_GameLauncher& row : kGameLaunchers)
    if (row.unsaved && gui.FindChild(row.windowLabel)) return &row;
  return nullptr;
}

namespace {

// The title of the view of the menu open in gui that covers the window; null when none. One being
// closed covers nothing: it goes before the next frame.
const char* FindCoveringView(base::cl_GUI& gui) {
  // A null label finds no window, and a window already closing counts as not shown.
  auto shown = [&gui](const char* label) {
    base::cl_Window* w = label ? gui.FindChild(label) : nullptr;
    return w && w->HasFlag(base::WF_COVER) && !gui.IsClosing(w);
  };
  // Game rows are asked before tool rows, so the first covering view in that order gives the
  // title.
  for (const st_GameLauncher& row : kGameLaunchers)
    if (shown(row.windowLabel)) return row.title;
  for (const st_ToolLauncher& row : kToolLaunchers)
    if (shown(row.windowLabel)) return row.title;
  return nullptr;
}

}  // namespace

// For example, with what "Scene editor" over the dance editor, the box says "Scene editor" is not
// opened over the Dance editor, and tells the modder to close it first through its entry in the
// editor menu.
bool RefuseOverView(base::cl_GUI& gui, const std::string& what) {
  const char* running = FindCoveringView(gui);
  if (!running) return false;
  base::sys::Output("Editor: not opened over the %s: %s\n", running, what.c_str());
  // The status line is not drawn over such a view: a box is the one place the modder reads it.
  const std::string title = running;
  const std::string text = "\"" + what + "\" is not opened over the " + title +
                           ".\nIt takes the whole window: close it first (\"" + title + "\" in the editor menu).";
  gui.AddModalWindow(cl_DialogBox::Tell("Not opened", text.c_str()));
  return true;
}

// Null while a modal window is up or nothing covers, so Escape and the right button then go their
// usual way.
base::cl_Window* FindViewOnTop(base::cl_GUI& gui, en_MenuOverView& menu) {
  base::cl_Window* cover = gui.GetCover();
  if (!cover || !gui.GetModalWindows().empty()) return nullptr;
  // What the view opened over itself (a popup, an options panel, the dance's save panel) is
  // asked first: Escape and the right button are its own there.
  bool onTop = false;
  // Any shown child that comes after the cover in m_Children and is not closing counts as lying
  // over it, and the way out then belongs to that child.
  for (const base::cl_Window* w : gui.m_Children) {
    if (w == cover) {
      onTop = true;
    } else if (onTop && !w->HasFlag(base::WF_HIDDEN) && !gui.IsClosing(w)) {
      return nullptr;
    }
  }
  // The cover must be the window of a launcher row; a cover of no row gives null and leaves menu
  // as it was passed.
  for (const st_GameLauncher& row : kGameLaunchers)
    if (cover->m_Label == row.windowLabel) {
      menu = row.menu;
      return cover;
    }
  for (const st_ToolLauncher& row : kToolLaunchers)
    if (row.windowLabel && cover->m_Label == row.windowLabel) {
      menu = row.menu;
      return cover;
    }
  return nullptr;
}

// A mini-game is asked to close so that it can ask first over its work; any other view closes at
// once.
void LeaveView(base::cl_Window& view) {
  if (auto* game = dynamic_cast<i_Minigame*>(&view))
    game->RequestClose();
  else
    view.Close();
}

// Level editor rows, the ones with an unsaved test, are skipped; a game already closing is not
// closed a second time.
void CloseEndedGames(base::cl_GUI& gui) {
  for (const st_GameLauncher& row : kGameLaunchers) {
    if (row.unsaved) continue;
    auto* game = dynamic_cast<i_Minigame*>(gui.FindChild(row.windowLabel));
    if (game && !gui.IsClosing(game) && game->IsFinished()) {
      base::sys::Output("Editor: %s ended; closed\n", row.title);
      game->Close();
    }
  }
}

}  // namespace quillane
