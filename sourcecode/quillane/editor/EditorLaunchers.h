// The editor menu's launchers: the buttons that open a mini-game, a level editor or an editor
// tool as a window of the editor's GUI. Each is one row of a table in EditorLaunchers.cpp, so a
// new window only adds its row.
#pragma once

#include <string>

#include "quillane/minigames/MinigameManager.h"

namespace base {
class cl_GUI;
class cl_Window;
}

namespace quillane {

// How a launched game starts (ORDER LAUNCHINIT).
enum en_LaunchInit {
  LAUNCH_INIT,          // Init without a mission element
  LAUNCH_INIT_WIRETAP,  // Init with "Missions/Minigames/Wiretap" of a fresh game state, grid "grid1.xml"
  LAUNCH_NO_INIT,       // added as made (the train-travel editor)
};

// How the editor menu is reached over a view the menu opened (ORDER MENUOVERVIEW): however the
// view takes its clicks, a right click there brings the menu, whose entry of the view closes it.
enum en_MenuOverView {
  MENU_ON_RIGHT_PRESS,  // the editor takes a right press before the view, which uses none
  MENU_ON_RIGHT_CLICK,  // the view drags with the right button: a right click without a move opens the menu
  MENU_IN_VIEW_MENU,    // the view's own right-click menu has an entry "Editor menu"
  MENU_AS_ANY_WINDOW,   // no cover: the press reaches the editor when the window leaves it
};

// A game or level editor: the game's data file (MinigameRegistry's) is compiled when missing
// (through a temporary manager), then the window labelled windowLabel is closed when open, else
// made and opened.
struct st_GameLauncher {
  const char* button;       // the menu button's label
  const char* title;        // what the window says of it (the menu entry's text)
  const char* name;         // the name the game is registered under
  bool compilesData;        // false: the window needs no data file (the dance editor)
  cl_MinigameManager::tFactory factory;
  const char* windowLabel;  // the label of the game's window
  en_LaunchInit init;
  bool hidesStatus;         // the editor's show flags and last outcome go (they cover the game's own)
  // The open window holds work not yet saved; null: never. The level editors are the rows that have it.
  bool (*unsaved)(base::cl_Window* window);
  en_MenuOverView menu;
};

// An editor tool window.
struct st_ToolLauncher {
  const char* button;
  const char* title;        // what a refusal over it calls it
  const char* windowLabel;  // pressed while a window of this label is open: it closes; null: never
  bool needsScene;          // nothing happens without an open scene
  bool closesScene;         // the open scene is closed first
  base::cl_Window* (*factory)();
  bool init;                // Init with an empty description once added
  en_MenuOverView menu;
};

// The row of a menu button; null when the button is no launcher.
const st_GameLauncher* FindGameLauncher(const char* button);
const st_ToolLauncher* FindToolLauncher(const char* button);
// The row of the first level editor open in gui with work not yet saved; null when none.
const st_GameLauncher* FindUnsavedWork(base::cl_GUI& gui);
// The row of the level editor open in gui; null when none.
const st_GameLauncher* FindOpenLevelEditor(base::cl_GUI& gui);
// Nothing opens over a view of the menu that takes the whole window (a mini-game, a level editor,
// the character viewer): it takes the pointer and the keys, a window over it would share them (a
// click beside the scene panel turning a knob of the game), and the dance editor stages a scene of
// its own that the scene panel would edit underneath. True when one is open in gui, after a box in
// the window that names it and what was not opened ("Scene editor") and a line in the log.
bool RefuseOverView(base::cl_GUI& gui, const std::string& what);

// The view a menu entry opened that lies on top of gui, nothing shown over it (no dialog, popup or
// panel of its own), with how the editor menu is reached over it; null when there is none.
base::cl_Window* FindViewOnTop(base::cl_GUI& gui, en_MenuOverView& menu);
// Leaves the view as Escape does: a game or the viewer closes, a level editor asks first over
// work not yet saved (i_Minigame::RequestClose).
void LeaveView(base::cl_Window& view);
// A game of the menu that has ended (left by its exit, by Escape, skipped or won: IsFinished)
// closes, as the game's own manager ends it in a session; the level editors do not end so.
void CloseEndedGames(base::cl_GUI& gui);

}  // namespace quillane
