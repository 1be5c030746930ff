// The level editors' shared dialogs, file listing and name check.
#include "quillane/editor/levels/LevelEditorTools.h"

#include <cstring>

#include "base/ErrorCatcher.h"
#include "base/FileTools.h"
#include "base/file/FileWatch.h"
#include "base/file/FileFinder.h"
#include "base/gui/GUI.h"
#include "base/system.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Path.h"
#include "quillane/editor/DialogBox.h"
#include "quillane/editor/EnterLabelDialog.h"
#include "quillane/editor/LoadImageDialog.h"
#include "quillane/minigames/Minigame.h"

namespace quillane {

namespace {

bool Show(base::cl_Window* listener, base::cl_Window* dialog, float x, float y, bool place) {
  base::cl_GUI* gui = listener ? listener->GetGUI() : nullptr;
  if (!dialog) return false;
  if (!gui) {
    delete dialog;
    return false;
  }
  if (place) {
    dialog->m_Rect.x = x;
    dialog->m_Rect.y = y;
    // The layout's own offset comes on top: near the right or bottom edge it would be cut off.
    base::KeepInside(*dialog, static_cast<float>(base::sys::GetWindowWidth()),
                     static_cast<float>(base::sys::GetWindowHeight()));
  }
  gui->AddModalWindow(dialog);
  return true;
}

// The name dialog of a file name: "Ok" with the field empty answers too, with the empty name,
// so that the editor says why it refuses that name as it says it for every other; the dialog
// alone would stay open without a word.
class cl_FileNameDialog : public cl_EnterLabelDialog {
 public:
  cl_FileNameDialog(base::cl_Window* listener, const base::Variant& answer, const char* text)
      : cl_EnterLabelDialog(listener, answer, text), m_listener(listener), m_answer(answer) {}

  bool ProcessEvent(const base::Variant& event) override {
    base::tString<base::BaseString> button;
    const base::cl_Window* field = FindByLabel("Label");
    const char* typed = field ? field->m_Value.get_string() : nullptr;
    if (!IsButtonPressed(event, button) || button != "Ok" || (typed && *typed))
      return cl_EnterLabelDialog::ProcessEvent(event);
    m_answer.attribute("label")->set_string("");
    Close();  // before the answer, as the dialog closes: the listener may open the next one
    if (m_listener) m_listener->ProcessEvent(m_answer);
    return true;
  }

 private:
  base::cl_Window* m_listener;  // not owned
  base::Variant m_answer;
};

}  // namespace

void ListLevelFiles(base::Variant& out, const char* folder, const char* pattern) {
  base::Variant listing;
  base::ListDirectory(listing, folder, pattern, false);
  out.set_element("List");
  for (int i = 0; i < listing.size(); ++i) {
    const base::Variant& entry = listing[i];
    const char* label = entry.get_label();
    base::tString<base::BaseString> name;
    if (!label || std::strcmp(label, "File") != 0 || !entry.get_attribute_string("name", name)) continue;
    base::Variant& row = out.add_element("String");
    row.attribute("value")->set_string(name.c_str());
    row.attribute("label")->set_string(name.c_str());
  }
}

bool OpenNameDialog(base::cl_Window* listener, const char* answer, const char* text, float x, float y) {
  base::Variant element;
  element.set_element(answer);
  return Show(listener, cl_EnterLabelDialog::Open(listener, element, text ? text : ""), x, y, x >= 0.0f);
}

bool OpenFileNameDialog(base::cl_Window* listener, const char* answer, const char* text) {
  base::Variant element;
  element.set_element(answer);
  return Show(listener, new cl_FileNameDialog(listener, element, text ? text : ""), 0.0f, 0.0f, false);
}

bool OpenFileBrowser(base::cl_Window* listener, const char* mode, const char* folder, const char* pattern,
                     const char* previewPath, const char* name) {
  cl_LoadImageDialog* dialog = cl_LoadImageDialog::Open(listener, mode, base::Variant());
  if (!dialog) return false;
  // Without a preview path the files are no pictures: the box shows none, not the placeholder.
  if (!previewPath) dialog->ShowNoPicture();
  if (base::cl_Window* files = dialog->FindByLabel("FileNames")) {
    ListLevelFiles(files->m_Value, folder, pattern);
    if (previewPath) files->m_Value.attribute("path")->set_string(previewPath);
    files->SetFlag(base::WF_REBUILD, true);
  }
  if (base::cl_Window* label = dialog->FindByLabel("label")) label->m_Value.set_string(name ? name : "");
  // The layout's title reads "Open file": a save must not look like a load.
  if (std::strcmp(mode, "MinigameSaveXML") == 0)
    if (base::cl_Window* title = dialog->FindByLabel("TitleBar")) title->m_Text = "Save level";
  return Show(listener, dialog, 0.0f, 0.0f, false);
}

bool OpenQuestion(base::cl_Window* listener, const char* title, const char* text) {
  return Show(listener, cl_DialogBox::Open(listener, title, text, "Yes", "No"), 0.0f, 0.0f, false);
}

st_TypedName ResolveTypedName(const char* folder, const char* typed, const char* extension, const char* what) {
  st_TypedName out;
  std::string stem = typed ? typed : "";
  const size_t extensionLength = std::strlen(extension);
  // Letter case as the lookup below takes it.
  if (stem.size() >= extensionLength &&
      platform::os::FoldCase(stem.substr(stem.size() - extensionLength)) == platform::os::FoldCase(extension))
    stem.resize(stem.size() - extensionLength);
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += stem + extension;
  if (const char* problem = base::PlainNameProblem(stem.c_str())) {
    out.problem = stem.empty() ? "the name is empty" : "\"" + stem + "\" " + problem;
  } else if (stem.find_first_not_of(" \t") == std::string::npos) {
    // A name of blanks reads as none in a listing, and no modder means it.
    out.problem = "the name is only blanks";
  } else if (stem.size() + extensionLength > platform::os::LongestNameBeside(path)) {
    // Refused before the question: a question about a file that cannot be written asks for nothing.
    out.problem = "the name is too long (at most " + std::to_string(platform::os::LongestNameBeside(path)) +
                  " bytes with \"" + extension + "\")";
  }
  std::string resolved, standing;
  out.exists = out.problem.empty() && platform::os::ResolvePath(path.c_str(), resolved);
  // Only the last part can differ from what was typed: the folder is the editor's own.
  out.file = out.exists ? resolved.substr(resolved.rfind('/') + 1).c_str() : (stem + extension).c_str();
  // A question about a folder in its place would ask to replace what no save can.
  if (out.exists && platform::os::InspectEntry(resolved.c_str(), standing) == platform::os::ENTRY_OTHER)
    out.problem = "\"" + std::string(out.file.c_str()) + "\" is " + standing + ", not a file";
  if (!out.problem.empty() && what)
    base::sys::Output("ERROR: %s: file name refused: %s; nothing written\n", what, out.problem.c_str());
  return out;
}

st_OwnFileCheck CheckOwnFile(const base::cl_FileWatch& own, i_Minigame& game, const char* what) {
  st_OwnFileCheck out;
  if (own.path().empty() || !own.is_changed()) return out;
  const char* path = own.path().c_str();
  base::Variant ignored;
  base::cl_ErrorCatcher errors;
  if (!game.ReadMinigameData(ignored, path)) {
    out.problem = path + std::string(" was changed by another program and cannot be read (") +
                  errors.CauseOf(path, "not a file") + "); not written over: mend it, or save under another name";
    base::sys::Output("ERROR: %s\n", out.problem.c_str());
    return out;
  }
  out.changed = true;
  out.question = path + std::string(" was changed by another program since the editor read it. Write ") + what +
                 " over it?";
  return out;
}

}  // namespace quillane
