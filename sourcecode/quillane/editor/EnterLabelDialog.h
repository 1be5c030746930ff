// cl_EnterLabelDialog: the small modal dialog (layout "EnterLabel") through which the editors ask
// for one line of text, as a rule the name of a new element. The caller hands it a ready answer;
// on "Ok" with a text the dialog sends that answer with "label" = the text to the listener, on
// "Cancel" a bare "Cancel", and closes. The caller makes it modal (base::cl_GUI::AddModalWindow).
#pragma once

#include <functional>
#include <string>

#include "base/String.h"
#include "base/data/Variant.h"
#include "base/gui/GUI.h"

namespace quillane {

class cl_EnterLabelDialog : public base::cl_Panel {
 public:
  // Why a typed name is refused, as a sentence for the dialog; empty: taken.
  using tNameCheck = std::function<std::string(const char* name)>;

  // A new dialog (not yet in a GUI) showing text in its field "Label"; listener is not owned and
  // must outlive it. check holds the names to its rule (ElementNameRefusal); without one only an
  // empty name is refused.
  static cl_EnterLabelDialog* Open(base::cl_Window* listener, base::Variant answer,
                                   base::tString<base::BaseString> text, tNameCheck check = nullptr);
  cl_EnterLabelDialog(base::cl_Window* listener, base::Variant answer, base::tString<base::BaseString> text,
                      tNameCheck check = nullptr);

  // "Ok" with a name the check refuses (an empty one, kEmptyRefusal, without a check) leaves the
  // dialog open, saying why under its buttons (ShowRefusal); every event is consumed.
  bool ProcessEvent(const base::Variant& event) override;

  static constexpr const char* kEmptyRefusal = "A name cannot be empty";

  const base::tString<base::BaseString>& GetText() const { return m_text; }

 private:
  base::Variant m_answer;
  base::tString<base::BaseString> m_text;
  base::cl_Window* m_listener;
  tNameCheck m_check;
};

}  // namespace quillane
