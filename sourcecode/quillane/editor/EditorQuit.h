// Ending the program from the editor mode: the editor menu's "Quit", and the window's close
// request where the game's quit confirmation does not take it (the editor started by QuickLaunch
// installs none; where it does, its box asks QuitQuestion). Over a level editor's unsaved work
// each asks first, as closing that editor does; otherwise the program ends at once. Main thread
// only.
#pragma once

#include <string>

#include "base/app/Module.h"

namespace base {
class cl_GUI;
}

namespace quillane {

// The question before the program ends over a level editor's unsaved work in gui, naming that
// editor; empty when there is none. The game's quit confirmation asks it too, in its own box.
std::string QuitQuestion(base::cl_GUI* gui);

// Ends the program, or over a level editor's unsaved work in gui asks first: Yes ends it, No
// (Escape) keeps the editor and its work. While that question is open, nothing more is asked.
void QuitOrAsk(base::cl_GUI* gui);

// The engine's quit module while the editor runs without the game's: the window's close request
// reaches Enable, which never makes it active (the question is a window of the editor's GUI, which
// an active quit module would keep from its frames and input).
class cl_EditorCloseRequest : public base::cl_Module {
 public:
  cl_EditorCloseRequest();  // inactive
  // On: QuitOrAsk over the editor's GUI. Returns true; the module stays inactive.
  bool Enable(bool on) override;
};

}  // namespace quillane
