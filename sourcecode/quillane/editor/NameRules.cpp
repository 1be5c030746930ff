// The editor's name rules and the refusal line of its dialogs.
#include "quillane/editor/NameRules.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/String.h"
#include "base/gui/GUI.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "quillane/editor/Editor.h"
#include "quillane/scene/Scene.h"

namespace quillane {

namespace {

constexpr float kSheetMargin = 16.0f;  // room a sheet leaves right of and below its contents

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
  if (const std::string note = UncallableLabelNote(group, name); !note.empty()) {
    std::string sentence = note;
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    return sentence;
  }
  if (IsLabelTaken(group, name))
    return std::string(group) + " already has an element \"" + name + "\": type another name";
  return std::string();
}

void ShowRefusal(base::cl_Window& dialog, const std::string& why) {
  base::cl_Window* text = dialog.FindByLabel("Why");
  base::cl_Window* frame = text ? text->m_Parent : nullptr;
  base::cl_Window* sheet = frame ? frame->m_Parent : nullptr;
  if (!text || !sheet) return;
  // The dialogs draw in the "system" font; the current one may be another's.
  gfx::cl_Font* before = gfx::GetFont();
  if (gfx::cl_Font* system = gfx::FontExists("system")) gfx::SetFont(system);
  const float width = std::max(40.0f, sheet->m_Rect.w - frame->m_Rect.x - text->m_Rect.x - kSheetMargin);
  const std::string wrapped = why.empty() ? std::string() : gfx::WrapText(why.c_str(), width);
  const float height = wrapped.empty() ? 0.0f : gfx::GetTextSize(wrapped.c_str()).y;
  if (before) gfx::SetFont(before);
  // As the caption: a value would be drawn after it and a blank.
  text->m_Text = wrapped.c_str();
  text->m_Rect.w = width;
  text->m_Rect.h = height;
  sheet->m_Rect.h = std::max(sheet->m_Rect.h, frame->m_Rect.y + text->m_Rect.y + height + kSheetMargin);
  const float window = static_cast<float>(base::sys::GetWindowHeight());
  if (sheet->m_Rect.y + sheet->m_Rect.h > window) sheet->m_Rect.y = std::max(0.0f, window - sheet->m_Rect.h);
}

}  // namespace quillane
