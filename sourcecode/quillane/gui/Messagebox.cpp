// The message box: layout, fade, input and the one answer.
#include "quillane/gui/Messagebox.h"

#include <algorithm>
#include <string>

#include "base/String.h"
#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "base/data/StaticVariant.h"
#include "base/math/Color.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/gfx.h"
#include "graphics/image/Image.h"
#include "quillane/gui/GameControls.h"
#include "quillane/screen/FontScope.h"
#include "quillane/screen/InterfaceSounds.h"
#include "quillane/screen/ScreenDraw.h"

namespace {

constexpr uint32_t kMessageColour = 0xFFFFEBDCu;
constexpr uint32_t kMessageOutline = 0xFF000000u;
constexpr float kEditWidth = 200, kEditHeight = 30;

// The size of the image, (0, 0) when it does not exist.
void ImageSize(const char* label, float& w, float& h) {
  gfx::cl_Image* image = gfx::ImageExists(label);
  w = image ? static_cast<float>(image->GetWidth()) : 0.0f;
  h = image ? static_cast<float>(image->GetHeight()) : 0.0f;
}

}  // namespace

// ---- cl_Messagebox

cl_Messagebox::cl_Messagebox() : m_pFont(gfx::FontExists("messagebox")) {
  // Only when the "messagebox" font exists: its alignment is set to centre through a properties
  // variant.
  if (m_pFont) {
    base::Variant props;
    props.set_element("props");
    props.attribute("alignment")->set_string("center");
    m_pFont->SetProperties(props);
  }
}

cl_Messagebox::~cl_Messagebox() = default;

// Show opens a box without a cause. ShowFailure always opens an "MB_OK" box whose cause key is
// drawn below the message in the failure colour.
cl_Messagebox* cl_Messagebox::Show(const char* type, const char* textKey, const char* id,
                                   const char16_t* editDefault, base::cl_GUI* parent, base::cl_Window* listener) {
  return Open(type, textKey, nullptr, id, editDefault, parent, listener);
}

cl_Messagebox* cl_Messagebox::ShowFailure(const char* textKey, const char* causeKey, const char* id,
                                          base::cl_GUI* parent, base::cl_Window* listener) {
  return Open("MB_OK", textKey, causeKey, id, nullptr, parent, listener);
}

cl_Messagebox* cl_Messagebox::Open(const char* type, const char* textKey, const char* causeKey, const char* id,
                                   const char16_t* editDefault, base::cl_GUI* parent, base::cl_Window* listener) {
  // Nothrow allocation, so a failed allocation returns null to the caller rather than throwing.
  auto* box = new (std::nothrow) cl_Messagebox;
  if (!box) return nullptr;
  base::cl_GUI* gui = parent ? parent : box->GetGUI();
  if (!gui) {
    // Nothing would own the box or ever answer: better no box than a lost one.
    base::sys::Output("Warning: message box '%s': no GUI to show it in\n", id ? id : "");
    delete box;
    return nullptr;
  }
  // The cause key must be set before Layout, because Layout calls SetText, which reads m_CauseKey
  // to split the text.
  gui->AddModalWindow(box);
  box->m_CauseKey = causeKey ? causeKey : "";
  box->Layout(type, textKey, id, editDefault, kShowWidth, listener);
  return box;
}

void cl_Messagebox::SetText(const char* textKey) {
  if (!textKey) return;
  m_MessageText.clear();
  base::sys::Localize(textKey, m_MessageText);
  cl_FontScope font(m_pFont);
  // The split is reset first, so a call without a cause key draws the text as one block.
  m_CauseAt = -1;
  m_CauseTop = 0.0f;
  if (!m_CauseKey.empty()) {
    // The cause goes below the message, drawn apart in its own colour.
    if (!m_MessageText.empty()) m_CauseTop = gfx::GetWrappedTextHeightW(m_MessageText.c_str(), m_TextWidth);
    m_MessageText += u"\n";
    // m_CauseAt is the index just after the added newline. Render draws left(m_CauseAt - 1), the
    // message without that newline, and mid(m_CauseAt), the cause.
    m_CauseAt = m_MessageText.size();
    base::sys::Localize(m_CauseKey.c_str(), m_MessageText);
  }
  const float height = m_MessageText.empty() ? 0.0f : gfx::GetWrappedTextHeightW(m_MessageText.c_str(), m_TextWidth);
  // The height is truncated to whole pixels and a negative value becomes 0. For example, 37.8
  // becomes 37.
  m_TextHeight = static_cast<float>(static_cast<int>(std::max(height, 0.0f)));
  m_Rect.w = m_TextWidth;
  m_Rect.h = m_TextHeight;
}

bool cl_Messagebox::Layout(const char* type, const char* textKey, const char* id, const char16_t* editDefault,
                           int width, base::cl_Window* listener) {
  // The text is laid out 10 pixels narrower than the requested width.
  m_TextWidth = static_cast<float>(width - 10);
  m_pListener = listener;
  m_Id = id;
  m_Type = type;
  SetText(textKey);
  // The box is 60 wider and 80 taller than the text.
  float w = m_Rect.w + 60, h = m_Rect.h + 80;
  float iw = 0, ih = 0;
  if (base::str::equals(type, "MB_EDIT")) {
    // For example, with a text height of 40: h = 120, then 100; the edit field sits at y = 100 -
    // 30 - 10 = 60; h grows to 150.
    h -= 20;
    base::Variant desc;
    desc.set_element("Edit");
    desc.attribute("label")->set_string("Edit");
    desc.attribute("x")->set_int(static_cast<int>((w - kEditWidth) * 0.5f));
    desc.attribute("y")->set_int(static_cast<int>(h - kEditHeight - 10));
    desc.attribute("w")->set_int(static_cast<int>(kEditWidth));
    desc.attribute("h")->set_int(static_cast<int>(kEditHeight));
    h += 50;
    base::StaticVariant compiled;
    compiled = desc;
    m_pEdit = dynamic_cast<cl_GameEdit*>(CreateFromDescription(compiled));
    // The text, the maximum length and the focus are set only when a default text is given.
    if (m_pEdit && editDefault) {
      m_pEdit->SetText(editDefault);
      m_pEdit->m_MaxLength = kEditMaxLength;
      m_pEdit->SetFocus();
    }
    // The Clear button's top is h - 90 (60 in the example), level with the edit field, and it
    // stands 10 pixels right of the field.
    AddChild(new cl_MessageboxButton("Clear", "mb_clear", (w - kEditWidth) * 0.5f + kEditWidth + 10,
                                     h - 30 - 20 - 30 - 10, 205, 35, this));
  } else if (base::str::equals(type, "MB_OK")) {
    // A box that only tells something is closed with "OK", not "Yes" (data without that picture
    // keeps the yes button).
    const char* ok = gfx::ImageExists("mb_ok_default") ? "mb_ok" : "mb_yes";
    // The button takes its size from the chosen picture's "_default" image. The size is (0, 0)
    // when that image is missing.
    ImageSize((std::string(ok) + "_default").c_str(), iw, ih);
    // The button is centred and stands 10 pixels above the bottom. Its label is "Ok" with either
    // picture, so the answer reads the same.
    AddChild(new cl_MessageboxButton("Ok", ok, (w - iw - 10) * 0.5f, h - ih - 10, iw + 5, ih + 5, this));
  } else if (base::str::equals(type, "MB_YESNO")) {
    ImageSize("mb_yes_default", iw, ih);
    const float y = h - ih - 15;
    // Both buttons take the yes picture's size and stand 50 pixels either side of the centre.
    // Their labels "Ok" and "Cancel" match what Enter and Escape send. A type matching none of
    // these branches gets no buttons, so only the keys can answer it.
    AddChild(new cl_MessageboxButton("Ok", "mb_yes", w * 0.5f - iw - 50, y, iw + 5, ih + 5, this));
    AddChild(new cl_MessageboxButton("Cancel", "mb_no", w * 0.5f + 50, y, iw + 5, ih + 5, this));
  }
  m_Rect.x = m_Rect.y = 0;
  m_Rect.w = w;
  m_Rect.h = h;
  // Placed once for the window as it is now; Render does not move it again.
  m_AbsRect.left = (static_cast<float>(base::sys::GetWindowWidth()) - w) * 0.5f;
  m_AbsRect.top = (static_cast<float>(base::sys::GetWindowHeight()) - h) * 0.5f;
  m_AbsRect.right = m_AbsRect.left + w;
  m_AbsRect.bottom = m_AbsRect.top + h;
  return true;
}

base::tString<base::BaseUnicodeString> cl_Messagebox::GetEditText() const {
  // Returns an empty string for boxes without an edit field.
  return m_pEdit ? m_pEdit->GetText() : base::tString<base::BaseUnicodeString>();
}

void cl_Messagebox::Render(float px, float py) {
  const float windowW = static_cast<float>(base::sys::GetWindowWidth());
  const float windowH = static_cast<float>(base::sys::GetWindowHeight());
  gfx::SetBlendAlpha(true);
  // Written so that a NaN target (a caller's bad number) dims nothing rather than casting NaN.
  const uint32_t dim = static_cast<uint32_t>(m_Alpha > 0.0f ? std::min(m_Alpha, 255.0f) : 0.0f);
  gfx::FillRect(0, 0, windowW, windowH, dim << 24);
  // Until the fade reaches its target only the dimming is drawn. The frame, text and buttons
  // appear once it is reached.
  if (m_TargetAlpha <= m_Alpha) {
    const float x1 = m_AbsRect.left, y1 = m_AbsRect.top, x2 = m_AbsRect.right, y2 = m_AbsRect.bottom;
    {
      cl_FontScope font(m_pFont);
      gfx::FillRect(x1 + 2, y1 + 2, x2 - 2, y2 - 2, 200u << 24);
      DrawRoundFrame(x1, y1, x2, y2, 255);
      gfx::SetBlendNone();
      gfx::SetBlendAlpha(true);
      static const struct {
        const char* label;
        bool right, bottom;
      } kCorners[] = {{"dialog_ul", false, false}, {"dialog_ur", true, false}, {"dialog_ll", false, true},
                      {"dialog_lr", true, true}};
      for (const auto& corner : kCorners) {
        if (gfx::cl_Image* image = gfx::ImageExists(corner.label))
          gfx::DrawImage(image, corner.right ? x2 - 31 : x1 - 2, corner.bottom ? y2 - 30 : y1 - 2, 1.0f);
      }
      // Centres the text column horizontally inside the box.
      const float textX = x1 + (m_Rect.w - m_TextWidth) * 0.5f;
      if (m_CauseAt < 0) {
        gfx::DrawTextBoxOutlinedW(textX, y1 + 10, m_TextWidth, m_TextHeight, m_MessageText.c_str(), kMessageColour,
                                  kMessageOutline);
      } else {
        gfx::DrawTextBoxOutlinedW(textX, y1 + 10, m_TextWidth, m_CauseTop, m_MessageText.left(m_CauseAt - 1).c_str(),
                                  kMessageColour, kMessageOutline);
        gfx::DrawTextBoxOutlinedW(textX, y1 + 10 + m_CauseTop, m_TextWidth, m_TextHeight - m_CauseTop,
                                  m_MessageText.mid(m_CauseAt).c_str(), base::kFailureRed, kMessageOutline);
      }
    }
    RenderChildren(x1 + px, y1 + py);
  }
  // A self-updating box advances its fade by a fixed 0.01 each time it is drawn.
  if (m_bSelfUpdate) Update(0.01f);
}

void cl_Messagebox::Update(float dt) {
  if (m_State == STATE_FADING_IN) {
    // Fading in snaps to the target and opens the box once the alpha reaches it.
    m_Alpha += dt * kFadeSpeed;
    if (m_Alpha >= m_TargetAlpha) {
      m_Alpha = m_TargetAlpha;
      m_State = STATE_OPEN;
    }
  } else if (m_State == STATE_CLOSING) {
    m_Alpha -= dt * kFadeSpeed;
    if (m_Alpha <= 0) {
      // The box is updated by its GUI, by its own Render and maybe by its opener until the GUI
      // deletes it: only the first of those answers.
      m_State = STATE_ANSWERED;
      // The answer goes to the listener before the GUI closes the window. The state is already
      // STATE_ANSWERED, so later updates skip this branch.
      if (m_pListener) m_pListener->ProcessEvent(m_Answer);
      if (base::cl_GUI* gui = GetGUI()) gui->CloseWindow(this);
    }
  }
  cl_Window::Update(dt);
}

void cl_Messagebox::Withdraw() {
  // The listener is dropped and the state set to answered, so no answer is ever sent and there is
  // no fade-out.
  m_pListener = nullptr;
  m_State = STATE_ANSWERED;
  if (base::cl_GUI* gui = GetGUI()) gui->CloseWindow(this);
}

void cl_Messagebox::Answer(const base::Variant& answer) {
  // The answer is copied, relabelled and given any edit text, then delivered only when the
  // fade-out in Update ends.
  m_Answer.copy(answer);
  PrepareAnswer();
  m_State = STATE_CLOSING;
}

bool cl_Messagebox::ProcessInput(base::ICMD& cmd) {
  // Escape answers "Cancel" and Enter answers "Ok", the same labels the buttons send. Both keys
  // are consumed even after an answer.
  if (cmd.type == base::ICMD::KEY_PRESSED && (cmd.key == base::key::Escape || cmd.key == base::key::Enter)) {
    // A box that has answered keeps its first answer.
    if (m_State != STATE_CLOSING && m_State != STATE_ANSWERED) {
      base::Variant answer;
      answer.set_element("ButtonPressed");
      answer.attribute("ctrl_label")->set_string(cmd.key == base::key::Escape ? "Cancel" : "Ok");
      Answer(answer);
    }
    return true;
  }
  return ProcessInputChildren(cmd);
}

bool cl_Messagebox::ProcessEvent(const base::Variant& event) {
  // Events other than button presses are swallowed without effect.
  if (!base::str::equals(event.get_label(), "ButtonPressed")) return true;
  PlayClickSound();
  if (!event.get_attribute("ctrl_label")) return true;
  base::tString<base::BaseString> pressed;
  event.get_attribute_string("ctrl_label", pressed);
  // Clear empties the field and leaves the box open.
  if (pressed == "Clear") {
    if (m_pEdit) m_pEdit->SetText(u"");
    return true;
  }
  // While a box with an edit field holds no text, button presses give no answer. The keys go
  // through ProcessInput and are not held back here.
  if (m_pEdit && m_pEdit->GetText().empty()) return true;
  if (m_State != STATE_CLOSING && m_State != STATE_ANSWERED) Answer(event);
  return true;
}

void cl_Messagebox::PrepareAnswer() {
  // The answer's label becomes the box id, so a listener can tell boxes apart. Its "ctrl_label"
  // attribute names the button.
  m_Answer.set_label(m_Id.c_str());
  // Only "MB_EDIT" boxes have a child labelled "Edit". Its value is printed to text and stored as
  // the "text" attribute.
  if (base::cl_Window* edit = FindByLabel("Edit")) {
    base::Variant value;
    edit->GetValue(value);
    base::tString<base::BaseString> text;
    value.print_to(text);
    m_Answer.attribute("text")->set_string(text.c_str());
  }
}

// ---- cl_MessageboxButton

cl_MessageboxButton::cl_MessageboxButton(const char* label, const char* imageBase, float x, float y, float w,
                                         float h, cl_Messagebox* owner)
    : m_pOwner(owner) {
  m_Label = label;
  // m_Text holds the picture base name, not a caption; Render appends the state suffix to it.
  m_Text = imageBase;
  m_Rect = {x, y, w, h};
  m_Flags = base::WF_CENTER_TEXT;
  m_Pressed = false;
}

void cl_MessageboxButton::Render(float px, float py) {
  UpdateRect(px, py);
  gfx::SetBlendNone();
  gfx::SetBlendAlpha(true);
  // The hover test uses the unscaled system mouse position.
  const float mx = static_cast<float>(base::sys::MouseX()), my = static_cast<float>(base::sys::MouseY());
  const bool over = m_AbsRect.left <= mx && mx < m_AbsRect.right && m_AbsRect.top <= my && my < m_AbsRect.bottom;
  base::tString<base::BaseString> name = m_Text;
  // For example, base "mb_yes" when hovered becomes "mb_yes_highlight". Pressed beats hover.
  name += m_Pressed ? "_pressed" : over ? "_highlight" : "_default";
  if (gfx::cl_Image* image = gfx::ImageExists(name.c_str())) gfx::DrawImage(image, m_AbsRect.left, m_AbsRect.top, 1.0f);
}

bool cl_MessageboxButton::ProcessInput(base::ICMD& cmd) {
  const bool wasHovered = m_Hovered;
  const bool taken = base::cl_Button::ProcessInput(cmd);
  // The sound plays only on the update where the base button turns hover on.
  if (!wasHovered && m_Hovered) PlayMouseOverSound();
  return taken;
}
