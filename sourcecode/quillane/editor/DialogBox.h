// cl_DialogBox: the editors' question box (layout "DialogBox"): a title, a text and two buttons
// whose texts the caller chooses. The pressed button reaches the listener as an event labelled
// with the title, so one listener tells several questions apart; the layout's buttons close the
// box. The caller makes it modal. With one button it tells what was refused and why.
#pragma once

#include <functional>
#include <string>

#include "base/String.h"
#include "base/gui/GUI.h"

namespace quillane {

// True when event is a "ButtonPressed" naming its control; label := the control's "ctrl_label".
bool IsButtonPressed(const base::Variant& event, base::tString<base::BaseString>& label);

// A double click on the selected row of the list labelled list below window is answered as a
// press of its button labelled button (a modder opens a row so), unless that button is disabled;
// true when cmd was one.
bool TakeRowDoubleClick(base::cl_Window& window, const char* list, const char* button, const base::ICMD& cmd);

class cl_DialogBox : public base::cl_Panel {
 public:
  // A new box (not yet in a GUI) with the title on "TitleBar", the text on "text" and the button
  // texts on "button0" and "button1"; listener is not owned and must outlive it.
  static cl_DialogBox* Open(base::cl_Window* listener, base::tString<base::BaseString> title,
                            base::tString<base::BaseString> text, base::tString<base::BaseString> button0,
                            base::tString<base::BaseString> button1);
  // A new box with the title, the text and one button "Ok", which Enter and Escape press too;
  // nobody hears the answer.
  static cl_DialogBox* Tell(base::tString<base::BaseString> title, base::tString<base::BaseString> text);
  // A new box whose answer goes to answer (true: button0) instead of a listener; Escape answers
  // button1, as the layout's cancel button.
  static cl_DialogBox* Ask(base::tString<base::BaseString> title, base::tString<base::BaseString> text,
                           base::tString<base::BaseString> button0, base::tString<base::BaseString> button1,
                           std::function<void(bool)> answer);
  explicit cl_DialogBox(base::cl_Window* listener);  // loads "DialogBox"

  // A "ButtonPressed" with "ctrl_label" goes to the listener as <title> {ctrl_label}; the
  // listener's answer is the result. Other events: false.
  bool ProcessEvent(const base::Variant& event) override;
  // The text as given, before it was wrapped to the window's width.
  const std::string& GetText() const { return m_text; }

 protected:
  // The title on "TitleBar", the text on "text" (the box widened to it, the text wrapped where the
  // window is narrower) and the button texts.
  void SetTexts(const base::tString<base::BaseString>& title, const base::tString<base::BaseString>& text,
                const base::tString<base::BaseString>& button0, const base::tString<base::BaseString>& button1);

 private:
  base::cl_Window* m_listener;
  std::function<void(bool)> m_answer;  // Ask's; empty for a box with a listener
  std::string m_text;
};

// A file an editor keeps, deleted by another program since the editor read it, at the editor's
// next change: the change is not written, and a modal box in the editor's GUI asks, naming the
// file, whether to write it anew from what the editor shows (writeAnew on Yes, true once written,
// which the status line then says); No leaves it deleted, and the next change asks again. The
// status line says so meanwhile.
void AskAboutDeletedFile(const std::string& file, std::function<bool()> writeAnew);

}  // namespace quillane
