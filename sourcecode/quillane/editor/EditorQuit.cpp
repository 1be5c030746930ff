// Quitting the editor mode: the question over unsaved work and the close request's taker.
#include "quillane/editor/EditorQuit.h"

#include <string>

#include "base/app/GameFrame.h"
#include "base/data/Variant.h"
#include "base/gui/GUI.h"
#include "base/system.h"
#include "quillane/editor/DialogBox.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorLaunchers.h"

namespace quillane {

namespace {

void QuitProgram() {
  if (base::i_GameFrame* quit = base::GetFrameInterface()) quit->ShutDown();
}

// The question before quitting drops a level editor's unsaved work, as closing that editor asks:
// Yes quits; No (Escape) keeps the editor and its work. The box answers itself: the menu that
// asked is gone by then, and a close request has no window to answer.
class cl_QuitQuestion : public cl_DialogBox {
 public:
  explicit cl_QuitQuestion(const std::string& question) : cl_DialogBox(nullptr) {
    SetTexts("Quit", question.c_str(), "Yes", "No");
  }
  bool ProcessEvent(const base::Variant& event) override {
    base::tString<base::BaseString> button;
    if (!IsButtonPressed(event, button)) return false;
    if (button == "button0") QuitProgram();
    return true;
  }
};

}  // namespace

std::string QuitQuestion(base::cl_GUI* gui) {
  const st_GameLauncher* unsaved = gui ? FindUnsavedWork(*gui) : nullptr;
  return unsaved ? std::string(unsaved->title) + " has unsaved work. Quit and discard it?" : std::string();
}

void QuitOrAsk(base::cl_GUI* gui) {
  const std::string question = QuitQuestion(gui);
  if (question.empty()) {
    QuitProgram();
    return;
  }
  // The window manager repeats a close request a modder repeats: one question answers them all.
  for (base::cl_Window* open : gui->GetModalWindows())
    if (dynamic_cast<cl_QuitQuestion*>(open)) return;
  gui->AddModalWindow(new cl_QuitQuestion(question));
}

cl_EditorCloseRequest::cl_EditorCloseRequest() {
  SetName("EditorCloseRequest");
  SetActive(false);
}

bool cl_EditorCloseRequest::Enable(bool on) {
  if (on) QuitOrAsk(GetEditorGUI());
  return true;
}

}  // namespace quillane
