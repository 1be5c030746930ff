// The item selection dialog.
#include "quillane/editor/SelectItemDialog.h"

#include "base/data/Variant.h"
#include "base/file/DataPath.h"
#include "base/system.h"
#include "quillane/editor/DialogBox.h"

namespace quillane {

// Open builds the dialog and only then stores the category; the category is read only when "Ok"
// builds the answer, so setting it after construction is enough.
cl_SelectItemDialog* cl_SelectItemDialog::Open(base::cl_Window* opener, const char* category,
                                               const char* elementLabel) {
  auto* dialog = new cl_SelectItemDialog(opener, elementLabel);
  dialog->m_category = category;
  return dialog;
}

cl_SelectItemDialog::cl_SelectItemDialog(base::cl_Window* opener, const char* elementLabel)
    : m_elementLabel(elementLabel), m_opener(opener) {
  LoadFromFile(base::OwnName("GUI.xml"), "SelectItem");
  if (base::cl_Window* shown = FindByLabel("Selection")) shown->m_Value.set_string(m_selection.c_str());
}

bool cl_SelectItemDialog::ProcessInput(base::ICMD& cmd) {
  return TakeRowDoubleClick(*this, "Items", "Ok", cmd) || cl_Panel::ProcessInput(cmd);
}

bool cl_SelectItemDialog::ProcessEvent(const base::Variant& event) {
  const char* name = event.get_label();
  // The selection follows the "Items" list's selected label. An empty label, or a missing "Items"
  // control, empties m_selection but leaves the "Selection" display showing the earlier text.
  if (name && base::str::compare(name, "SelectionChanged") == 0) {
    base::cl_Window* items = FindByLabel("Items");
    m_selection = items ? items->GetSelectedLabel() : base::tString<base::BaseString>();
    if (!m_selection.empty())
      if (base::cl_Window* shown = FindByLabel("Selection")) shown->m_Value.set_string(m_selection.c_str());
    return true;
  }
  base::tString<base::BaseString> button;
  // Events that are not button presses also return true.
  if (!IsButtonPressed(event, button)) return true;
  // "Ok" builds AddElement {category} holding Node {label = the element label, file = the
  // selection}; file is empty when no row was picked.
  if (button == "Ok") {
    base::Variant answer;
    answer.set_element("AddElement");
    answer.attribute("category")->set_string(m_category.c_str());
    base::Variant& node = answer.add_element("Node");
    node.attribute("label")->set_string(m_elementLabel.c_str());
    node.attribute("file")->set_string(m_selection.c_str());
    Close();
    // The answer goes out only when an opener was given; "Cancel" sends nothing.
    if (m_opener) m_opener->ProcessEvent(answer);
  } else if (button == "Cancel") {
    Close();
  }
  return true;
}

}  // namespace quillane
