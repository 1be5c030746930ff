// The editor's name rules and the refusal line of its dialogs.
#include "quillane/editor/NameRules.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/String.h"
#include "base/gui/GUI.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/SheetText.h"
#include "quillane/scene/Scene.h"

namespace quillane {

namespace {

bool IsNameBlank(char c) { return c == ' ' || c == '\t'; }

// An element of the edited scene's group bears that label.
bool IsLabelTaken(const char* group, const char* label) {
  cl_Scene* scene = cl_Editor::GetEditedScene();
  const base::Variant* elements = scene ? scene->GetSettings().get_element(group) : nullptr;
  base::tString<base::BaseString> taken;
  for (int i = 0; elements && i < elements->size(); ++i)
    if ((*elements)[i].get_attribute_string("label", taken) && taken == label) return true;
  return false;
}

// Only letters A-Z, digits and "_" can stand in a script function's name.
bool CanEndFunctionName(const char* label) {
  if (!label || !*label) return false;
  for (const char* c = label; *c; ++c)
    if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_')) return false;
  return true;
}

}  // namespace

std::string BlankOrDotProblem(const char* name) {
  if (!name || !*name) return std::string();
  const size_t length = std::strlen(name);
  if (std::all_of(name, name + length, IsNameBlank)) return "is only blanks";
  if (IsNameBlank(name[0])) return "begins with a blank";
  if (IsNameBlank(name[length - 1])) return "ends with a blank";
  if (name[0] == '.') return "begins with a dot";
  return std::string();
}

std::string UncallableLabelNote(const char* group, const char* label) {
  const char* prefix = base::str::equals(group, "HotSpots")   ? "OnTrigger_"
                       : base::str::equals(group, "Locators") ? "OnEnter_"
                                                              : nullptr;
  if (!prefix || CanEndFunctionName(label)) return std::string();
  return std::string("no script can answer it: \"") + prefix + (label ? label : "") +
         "\" is no function name (letters A-Z, digits and _ only)";
}

std::string ElementNameRefusal(const char* group, const char* name) {
  if (!name || !*name) return "A name cannot be empty";
  if (const std::string problem = BlankOrDotProblem(name); !problem.empty())
    return "\"" + std::string(name) + "\" " + problem + ": the name is not taken";
  // A name, not a place: a layer's picture is the file picked, and a name that reads as a path
  // ("/home/me/sky") would pass for one in the project file and the panel's rows.
  if (std::strpbrk(name, "/\\"))
    return "\"" + std::string(name) + "\" holds a folder separator (\"/\" or \"\\\"): it names the element, not a place";
  if (const std::string note = UncallableLabelNote(group, name); !note.empty()) {
    std::string sentence = note;
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    return sentence;
  }
  if (IsLabelTaken(group, name))
    return std::string(group) + " already has an element \"" + name + "\": type another name";
  return std::string();
}

void ShowRefusal(base::cl_Window& dialog, const std::string& why, bool refusal) {
  base::cl_Window* text = dialog.FindByLabel("Why");
  base::cl_Window* frame = text ? text->m_Parent : nullptr;
  base::cl_Window* sheet = frame ? frame->m_Parent : nullptr;
  if (!text || !sheet) return;
  FitSheetText(*sheet, *text, why);
  text->SetFlag(base::WF_FAILURE, refusal);
}

}  // namespace quillane
