// The editor's table and the entries that forward to it.
#include "quillane/core/EditorServices.h"

st_EditorServices& EditorServices() {
  // Built on first use, so callers that come before the editor installs its entries see the empty
  // defaults.
  static st_EditorServices services;
  return services;
}

base::cl_Module* CreateEditorModule() { return EditorServices().CreateEditor ? EditorServices().CreateEditor() : nullptr; }

bool HandleEditorToggleKeys(base::ICMD& cmd) {
  // An empty entry gives false without a call.
  return EditorServices().HandleToggleKeys && EditorServices().HandleToggleKeys(cmd);
}

std::string EditorQuitQuestion() {
  return EditorServices().QuitQuestion ? EditorServices().QuitQuestion() : std::string();
}
