// The level editors' shared dialogs, file listing and name check.
#include "quillane/editor/levels/LevelEditorTools.h"

#include <cstring>
#include <functional>
#include <utility>

#include "base/FileTools.h"
#include "base/file/DataPath.h"
#include "base/file/FileFinder.h"
#include "base/file/FileWatch.h"
#include "base/file/WriteResult.h"
#include "base/gui/GUI.h"
#include "base/system.h"
#include "platform/os/Path.h"
#include "quillane/editor/DialogBox.h"
#include "quillane/editor/EnterLabelDialog.h"
#include "quillane/editor/LoadImageDialog.h"
#include "quillane/editor/NameRules.h"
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

// A dialog's check of the name of a file of folder: ResolveTypedName's cause, as a sentence.
std::function<std::string(const char*)> FileNameCheck(const char* folder, const char* extension) {
  return [folder = std::string(folder), extension = std::string(extension)](const char* typed) {
    return FileNameRefusal(folder.c_str(), typed, extension.c_str());
  };
}

}  // namespace

void ListLevelFiles(base::Variant& out, const char* folder, const char* pattern, std::string* leftOut) {
  base::Variant listing;
  base::ListDirectory(listing, base::ReadName("level editor", "folder", folder ? folder : ""), pattern, false);
  out.set_element("List");
  for (int i = 0; i < listing.size(); ++i) {
    const base::Variant& entry = listing[i];
    const char* label = entry.get_label();
    base::tString<base::BaseString> name;
    if (!label || std::strcmp(label, "File") != 0 || !entry.get_attribute_string("name", name)) continue;
    // A name no one could type (the editors refuse it) would show as another one, or as none.
    std::string problem = BlankOrDotProblem(name.c_str());
    if (problem.empty()) problem = BlankOrDotProblem(base::StripExtension(name).c_str());
    if (!problem.empty()) {
      const std::string file = std::string(folder) + "/" + base::EscapedText(name.c_str());
      base::sys::Output("Warning: %s: not listed: its name %s\n", file.c_str(), problem.c_str());
      if (leftOut) *leftOut += (leftOut->empty() ? "Not listed: \"" : "; \"") + file + "\" (its name " + problem + ")";
      continue;
    }
    base::Variant& row = out.add_element("String");
    row.attribute("value")->set_string(name.c_str());
    row.attribute("label")->set_string(name.c_str());
  }
}

bool OpenNameDialog(base::cl_Window* listener, const char* answer, const char* text, float x, float y,
                    std::function<std::string(const char*)> check) {
  base::Variant element;
  element.set_element(answer);
  return Show(listener, cl_EnterLabelDialog::Open(listener, element, text ? text : "", std::move(check)), x, y,
              x >= 0.0f);
}

bool OpenFileNameDialog(base::cl_Window* listener, const char* answer, const char* text, const char* folder,
                        const char* extension) {
  base::Variant element;
  element.set_element(answer);
  // A name refused (an empty one too) is refused in the dialog with its cause: it stays open.
  return Show(listener,
              cl_EnterLabelDialog::Open(listener, element, text ? text : "", FileNameCheck(folder, extension)), 0.0f,
              0.0f, false);
}

bool OpenFileBrowser(base::cl_Window* listener, const char* mode, const char* title, const char* folder,
                     const char* pattern, const char* previewPath, const char* name) {
  cl_LoadImageDialog* dialog = cl_LoadImageDialog::Open(listener, mode, base::Variant());
  if (!dialog) return false;
  const bool save = std::strcmp(mode, "MinigameSaveXML") == 0;
  // Only a save takes a typed name; without a preview path the files are no pictures.
  dialog->HideUnusedFields(save, previewPath != nullptr);
  if (base::cl_Window* files = dialog->FindByLabel("FileNames")) {
    std::string leftOut;
    ListLevelFiles(files->m_Value, folder, pattern, &leftOut);
    ShowRefusal(*dialog, leftOut, false);
    if (previewPath) files->m_Value.attribute("path")->set_string(previewPath);
    files->SetFlag(base::WF_REBUILD, true);
  }
  if (base::cl_Window* label = dialog->FindByLabel("label")) label->m_Value.set_string(save && name ? name : "");
  // A name typed for a save is the folder's file of the pattern's extension.
  if (save && pattern && pattern[0] == '*') dialog->SetNameCheck(FileNameCheck(folder, pattern + 1));
  // The sheet's bar shows the title, not the sheet's own text.
  if (base::cl_Window* bar = dialog->FindByLabel("TitleBar")) bar->m_Text = title;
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
    out.problem = stem.empty() ? "the name is empty" : "\"" + base::EscapedText(stem) + "\" " + problem;
  } else if (const std::string blank = BlankOrDotProblem(stem.c_str()); !blank.empty()) {
    // A name of blanks reads as none in a listing, one with a blank at an end as the name without
    // it ("demo " beside "demo.xml"), and one beginning with a dot is a hidden file.
    out.problem = blank == "is only blanks" ? "the name is only blanks" : "\"" + stem + "\" " + blank;
  } else if (stem.size() + extensionLength > platform::os::LongestNameBeside(path)) {
    // Refused before the question: a question about a file that cannot be written asks for nothing.
    out.problem = "the name is too long (at most " + std::to_string(platform::os::LongestNameBeside(path)) +
                  " bytes with \"" + extension + "\")";
  }
  std::string resolved, standing;
  // A plain name in the editor's own folder: the door's rule holds it inside.
  const base::DataName file = base::ReadNameQuietly(path);
  const bool named = out.problem.empty() && base::ResolvedPath(file, resolved);
  // A link to nothing is no file to write over: the write makes the file it names, or says why not.
  const base::en_Entry entry = named ? base::InspectEntry(file, standing) : base::ENTRY_MISSING;
  out.exists = named && entry != base::ENTRY_MISSING;
  // Only the last part can differ from what was typed: the folder is the editor's own.
  out.file = named ? resolved.substr(resolved.rfind('/') + 1).c_str() : (stem + extension).c_str();
  // A question about a folder in its place would ask to replace what no save can.
  if (entry == base::ENTRY_OTHER)
    out.problem = "\"" + std::string(out.file.c_str()) + "\" is " + standing + ", not a file";
  if (!out.problem.empty() && what)
    base::sys::Output("ERROR: %s: file name refused: %s; nothing written\n", what, out.problem.c_str());
  return out;
}

st_OwnFileCheck CheckOwnFile(const base::cl_FileWatch& own, i_Minigame& game, const char* what) {
  st_OwnFileCheck out;
  if (own.path().empty()) return out;
  const char* path = own.path().c_str();
  // Deleted by hand since: written anew only when the modder says so.
  std::string standing;
  if (own.was_on_disk() && base::InspectEntry(own.path(), standing) == base::ENTRY_MISSING) {
    out.changed = true;
    // A link to a missing file was put there, not a deletion: Yes makes the file it names.
    if (const std::string target = base::DanglingLinkTarget(own.path()); !target.empty())
      out.question = path + std::string(" is now a symbolic link to ") + target + ", which is missing. Write " +
                     what + " there?";
    else
      out.question = path + std::string(" was deleted by another program since the editor read it. Write ") +
                     what + " anew?";
    return out;
  }
  if (!own.is_changed()) return out;
  base::Variant ignored;
  if (std::string problem; !game.ReadMinigameData(ignored, path, &problem)) {
    // The reader's cause names the line and column the hand edit broke.
    const base::st_WriteResult refused =
        base::st_WriteResult::Refused(path, "changed by another program and cannot be read (" + problem + ")");
    out.problem = base::RefusalLine(refused, "not written over") + "; mend it, or save under another name";
    base::sys::Output("ERROR: %s\n", out.problem.c_str());
    return out;
  }
  out.changed = true;
  out.question = path + std::string(" was changed by another program since the editor read it. Write ") + what +
                 " over it?";
  return out;
}

std::string FileNameRefusal(const char* folder, const char* typed, const char* extension) {
  const std::string problem = ResolveTypedName(folder, typed, extension, nullptr).problem;
  return problem.empty() ? problem : "File name refused: " + problem;
}

}  // namespace quillane
