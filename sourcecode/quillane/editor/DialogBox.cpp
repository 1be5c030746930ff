// The question box.
#include "quillane/editor/DialogBox.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/app/ICMD.h"
#include "base/data/Variant.h"
#include "base/file/DataPath.h"
#include "base/file/WriteResult.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/SheetText.h"

namespace quillane {

namespace {

constexpr float kTextMargin = 16.0f;      // right of the buttons, as a sheet leaves right of its contents
constexpr float kCaptionPadding = 20.0f;  // a button's room beside its caption, as the skin sizes one
constexpr float kTextToButtons = 8.0f;    // between the text's last line and the buttons

// The editor draws its windows in the "system" font; the current one may be another's.
gfx::cl_Font* EditorFont() {
  gfx::cl_Font* font = gfx::FontExists("system");
  return font ? font : gfx::GetFont();
}

// The layout's buttons are sized for its own captions ("Yes", "No"): each widens to the caption it
// was given, the second moving right to keep the layout's gap, and the box to hold them.
void FitButtons(cl_DialogBox& box) {
  base::cl_Window* sheet = box.FindByLabel("DialogBox");
  base::cl_Window* first = box.FindByLabel("button0");
  base::cl_Window* second = box.FindByLabel("button1");
  gfx::cl_Font* font = EditorFont();
  if (!sheet || !first || !font) return;
  const auto widen = [font](base::cl_Window& button) {
    const float caption = static_cast<float>(font->GetTextWidth(button.m_Text.c_str()));
    button.m_Rect.w = std::max(button.m_Rect.w, caption + kCaptionPadding);
  };
  const float gap = second ? std::max(8.0f, second->m_Rect.x - first->m_Rect.x - first->m_Rect.w) : 0.0f;
  widen(*first);
  base::cl_Window& last = second ? *second : *first;
  if (second) {
    second->m_Rect.x = std::max(second->m_Rect.x, first->m_Rect.x + first->m_Rect.w + gap);
    widen(*second);
  }
  sheet->m_Rect.w = std::max(sheet->m_Rect.w, last.m_Rect.x + last.m_Rect.w + kTextMargin);
}

// The layout's box is sized for an empty text: it widens to the text and to its buttons, as far
// as the window allows, a line wider still wrapping (a long file name and a count after it were
// cut off at the window's edge; FitSheetText), and the buttons move down below the text.
void FitText(cl_DialogBox& box, const base::tString<base::BaseString>& text) {
  FitButtons(box);
  base::cl_Window* sheet = box.FindByLabel("DialogBox");
  base::cl_Window* field = box.FindByLabel("text");
  if (!sheet || !field) return;
  const float layoutY = sheet->m_Rect.y, layoutHeight = sheet->m_Rect.h;
  const float height = FitSheetText(*sheet, *field, text.c_str());
  // The buttons below the text decide the box's height.
  sheet->m_Rect.y = layoutY;
  sheet->m_Rect.h = layoutHeight;
  // The buttons stand where the layout has them, or lower where the text reaches them.
  float lower = 0.0f;
  for (const char* label : {"button0", "button1"})
    if (const base::cl_Window* button = box.FindByLabel(label))
      lower = std::max(lower, field->m_Rect.y + height + kTextToButtons - button->m_Rect.y);
  if (lower <= 0.0f) return;
  for (const char* label : {"button0", "button1"})
    if (base::cl_Window* button = box.FindByLabel(label)) button->m_Rect.y += lower;
  sheet->m_Rect.h += lower;
  const float windowHeight = static_cast<float>(base::sys::GetWindowHeight());
  if (sheet->m_Rect.y + sheet->m_Rect.h > windowHeight)
    sheet->m_Rect.y = std::max(0.0f, windowHeight - sheet->m_Rect.h);
}

}  // namespace

cl_DialogBox* cl_DialogBox::Open(base::cl_Window* listener, base::tString<base::BaseString> title,
                                 base::tString<base::BaseString> text, base::tString<base::BaseString> button0,
                                 base::tString<base::BaseString> button1) {
  auto* box = new cl_DialogBox(listener);
  box->SetTexts(title, text, button0, button1);
  return box;
}

cl_DialogBox* cl_DialogBox::Ask(base::tString<base::BaseString> title, base::tString<base::BaseString> text,
                                base::tString<base::BaseString> button0, base::tString<base::BaseString> button1,
                                std::function<void(bool)> answer) {
  cl_DialogBox* box = Open(nullptr, title, text, button0, button1);
  box->m_answer = std::move(answer);
  return box;
}

cl_DialogBox* cl_DialogBox::Tell(base::tString<base::BaseString> title, base::tString<base::BaseString> text) {
  auto* box = new cl_DialogBox(nullptr);
  box->SetTexts(title, text, "Ok", "");
  if (base::cl_Window* ok = box->FindByLabel("button0")) ok->SetFlag(base::WF_DEFAULT | base::WF_CANCEL, true);
  // Gone, not hidden: a box with a second button is a question, and nothing is asked here.
  if (base::cl_Window* other = box->FindByLabel("button1");
      other && other->m_Parent && other->m_Parent->RemoveChild(other))
    delete other;
  return box;
}

void cl_DialogBox::SetTexts(const base::tString<base::BaseString>& title, const base::tString<base::BaseString>& text,
                            const base::tString<base::BaseString>& button0,
                            const base::tString<base::BaseString>& button1) {
  const struct {
    const char* label;
    const base::tString<base::BaseString>& text;
  } parts[] = {{"TitleBar", title}, {"text", text}, {"button0", button0}, {"button1", button1}};
  for (const auto& part : parts)
    if (base::cl_Window* w = FindByLabel(part.label)) w->m_Text = part.text;
  m_text = text.c_str();
  FitText(*this, text);
}

cl_DialogBox::cl_DialogBox(base::cl_Window* listener) : m_listener(listener) {
  LoadFromFile(base::OwnName("GUI.xml"), "DialogBox");
}

bool IsButtonPressed(const base::Variant& event, base::tString<base::BaseString>& label) {
  const char* name = event.get_label();
  return name && base::str::compare(name, "ButtonPressed") == 0 && event.get_attribute_string("ctrl_label", label);
}

bool cl_DialogBox::ProcessEvent(const base::Variant& event) {
  base::tString<base::BaseString> button;
  if (!IsButtonPressed(event, button)) return false;
  if (m_answer) {
    // Taken out first: the answer may close the box, or open another.
    const std::function<void(bool)> answer = std::move(m_answer);
    answer(button == "button0");
    return true;
  }
  const base::cl_Window* title = FindByLabel("TitleBar");
  base::Variant answer;
  answer.set_element(title ? title->m_Text.c_str() : "");
  answer.attribute("ctrl_label")->set_string(button.c_str());
  return m_listener && m_listener->ProcessEvent(answer);
}

namespace {

// The list the last press these lists saw went to (null: none of them): the system pairs two
// presses by time alone, and the first one of a pair on a dialog's "Ok" must not make the second,
// on the list the closed dialog lay over, a double click there.
const base::cl_Window* g_pressedList = nullptr;

}  // namespace

bool TakeRowDoubleClick(base::cl_Window& window, const char* list, const char* button, const base::ICMD& cmd) {
  base::cl_Window* rows = window.FindByLabel(list);
  const bool onRows = rows && rows->HitTest(cmd);
  if (cmd.type == base::ICMD::LEFT_DOWN) g_pressedList = onRows ? rows : nullptr;
  if (cmd.type != base::ICMD::DOUBLE_CLICK || !onRows || g_pressedList != rows) return false;
  // A button that cannot act on the row (disabled) is not pressed by the double click either.
  if (const base::cl_Window* pressed = window.FindByLabel(button); pressed && pressed->HasFlag(base::WF_DISABLED))
    return false;
  // The first press of the pair selected the row; a click beside the rows opens nothing.
  base::tWindowList chosen;
  rows->CollectSelected(chosen);
  const auto row = std::ranges::find_if(chosen, [&](base::cl_Window* w) { return w != rows; });
  if (row == chosen.end() || !(*row)->HitTest(cmd)) return false;
  base::Variant press;
  press.set_element("ButtonPressed");
  press.attribute("ctrl_label")->set_string(button);
  window.ProcessEvent(press);
  return true;
}

void AskAboutDeletedFile(const std::string& file, std::function<bool()> writeAnew) {
  base::sys::Output("ERROR: %s: deleted by another program since the editor read it; the change is not written\n",
                    file.c_str());
  ShowWriteRefusal(base::st_WriteResult::Refused(file, "deleted by another program since the editor read it"),
                   "the change is not written");
  base::cl_GUI* gui = GetEditorGUI();
  if (!gui) return;
  const std::string text = file + " was deleted by another program since the editor read it.\n" +
                           "Write it anew from what the editor shows? (The change just made is not in it.)";
  gui->AddModalWindow(cl_DialogBox::Ask("File deleted", text.c_str(), "Write anew", "Leave deleted",
                                        [write = std::move(writeAnew), file](bool yes) {
                                          if (!yes || !write()) return;
                                          // A note the write brought (a link's file made) says more.
                                          const st_EditorStatus& status = GetEditorStatus();
                                          if (status.failure || status.text.empty())
                                            ShowEditorStatus(file + " written anew", false);
                                        }));
}

}  // namespace quillane
