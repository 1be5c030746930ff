// The new-character and set-up dialogs, and the set-up dialog's load and save of its character.
#include "quillane/editor/SetupCharacterDialog.h"

#include <string>

#include "base/FileTools.h"
#include "base/data/VariantTools.h"
#include "base/data/Xml.h"
#include "base/file/DataPath.h"
#include "base/file/FileFinder.h"
#include "base/file/WriteResult.h"
#include "base/gui/GUIEdit.h"
#include "base/system.h"
#include "quillane/actor/ActorDesc.h"
#include "quillane/actor/ActorRegistry.h"
#include "quillane/editor/CharacterList.h"
#include "quillane/editor/CharacterViewer.h"
#include "quillane/editor/DialogBox.h"
#include "quillane/editor/EditorStatus.h"

namespace quillane {

namespace {

using tDialogText = base::tString<base::BaseString>;

// UpdateLists empties and later rebuilds these lists. "Materials" and "Textures" show the
// character's own elements, "CategoryList" the two animation sets, and the others files of the
// folder.
constexpr const char* kEditLists[] = {"MeshList", "SkeletonList", "MaterialList", "CategoryList", "Materials",
                                      "Textures"};

tDialogText DialogAttribute(const base::Variant& v, const char* name) {
  tDialogText text;
  v.get_attribute_string(name, text);
  return text;
}

// Gives empty text for any event that is not "ButtonPressed", including one without a label, so no
// button name can match it.
tDialogText ButtonPressed(const base::Variant& event) {
  const char* tag = event.get_label();
  if (!tag || tDialogText(tag) != "ButtonPressed") return tDialogText();
  return DialogAttribute(event, "ctrl_label");
}

// The bare file name in lower case.
tDialogText BareLower(const tDialogText& path) { return base::StripPath(path.replace("\\", "/")).lower(); }

base::Variant* MeshOf(base::Variant& character) { return character.get_element("Mesh"); }

// The text after the last '.', "" without one.
tDialogText Extension(const tDialogText& name) {
  // With "mesh.v2.xml" the last dot gives "xml"; with "readme" there is no dot and the result is
  // "".
  const int dot = name.find_last('.');
  return dot < 0 ? tDialogText() : name.mid(dot + 1);
}

// Used with ForEachInTree and false to disable every window in a row.
void DisableRow(base::cl_Window* w, bool enable) { w->SetFlag(base::WF_DISABLED, !enable); }

}  // namespace

// ---- cl_NewCharacter

cl_NewCharacter::cl_NewCharacter(cl_CharacterViewer* owner) : m_owner(owner) {
  LoadFromFile(base::OwnName("GUI.xml"), "NewCharacter");
}

bool cl_NewCharacter::ProcessInput(base::ICMD& cmd) {
  return TakeRowDoubleClick(*this, "CharacterNames", "Ok", cmd) || cl_Panel::ProcessInput(cmd);
}

// "Ok" sends the owner AddCharacter {name = the selected row of "CharacterNames", "" without that
// list}, then closes. Every event returns true.
bool cl_NewCharacter::ProcessEvent(const base::Variant& event) {
  const tDialogText button = ButtonPressed(event);
  if (button == "Ok") {
    base::Variant answer;
    answer.set_element("AddCharacter");
    base::cl_Window* names = FindByLabel("CharacterNames");
    answer.attribute("name")->set_string(names ? names->GetSelectedLabel().c_str() : "");
    if (m_owner) m_owner->ProcessEvent(answer);
    Close();
  } else if (button == "Cancel") {
    Close();
  }
  return true;
}

// ---- cl_SetupCharacterDialog: the character

cl_SetupCharacterDialog::cl_SetupCharacterDialog(cl_CharacterViewer* owner) : m_owner(owner) {
  LoadFromFile(base::OwnName("GUI.xml"), "SetupCharacter");
}

// m_name must be set first. If the list file cannot be read, all state stays as it was. Otherwise
// the file fields are reset and the entry labelled m_name is looked up.
void cl_SetupCharacterDialog::LoadCharacter() {
  base::Variant list;
  if (!base::xml::read_file(list, CharacterListFile())) return;
  m_folder = "characters/" + m_name;
  m_materialFile.clear();
  m_meshFile.clear();
  m_skeletonFile.clear();
  m_listedMesh.clear();
  m_listedSkeleton.clear();
  m_listedMaterial.clear();
  const base::Variant* found = base::variant_find_element_by_attribute_value(list, "label", m_name.c_str());
  // m_listed decides whether names the entry already had are kept as they stood (NameFor,
  // PickedNamesProblem), and whether folder files fill empty choices (UpdateLists).
  m_listed = found != nullptr;
  // An unlisted name gets a fresh Character with animations "male" and empty Mesh and Skeleton
  // elements.
  if (!found) {
    m_character.set_element("Character");
    m_character.attribute("label")->set_string(m_name.c_str());
    m_character.attribute("animations")->set_string("male");
    m_character.add_element("Mesh");
    m_character.add_element("Skeleton");
    m_category = "male";
    return;
  }
  m_character = *found;
  if (const base::Variant* mesh = m_character.get_element("Mesh")) {
    mesh->get_attribute_string("file", m_listedMesh);
    mesh->get_attribute_string("material_file", m_listedMaterial);
  }
  if (const base::Variant* skeleton = m_character.get_element("Skeleton"))
    skeleton->get_attribute_string("file", m_listedSkeleton);
  // Listed names become rows. Inside the character's folder a name shows as its bare lower-case
  // file name; elsewhere it shows whole.
  m_meshFile = RowFor(m_listedMesh);
  m_skeletonFile = RowFor(m_listedSkeleton);
  m_materialFile = RowFor(m_listedMaterial);
  m_category = "male";
  // A missing "animations" attribute leaves the category "male".
  if (m_character.get_attribute("animations")) m_category = DialogAttribute(m_character, "animations");
}

// With m_folder "characters/Bob", "Characters\Bob\Mesh.XML" gives the folder part
// "Characters/Bob". It matches without regard to case, so the row is "mesh.xml". "shared/mesh.xml"
// stays as it is.
tDialogText cl_SetupCharacterDialog::RowFor(const tDialogText& name) const {
  const tDialogText slashed = name.replace("\\", "/");
  const int slash = slashed.find_last('/');
  if (slash >= 0 && slashed.left(slash).lower() == m_folder.lower()) return BareLower(name);
  return name;
}

// This turns a row back into a name. An empty row stays empty. For a listed character, a row that
// still matches the listed name returns that name with its case and slashes. Any other row is
// joined to the folder, e.g. "mesh.xml" gives "characters/Bob/mesh.xml".
tDialogText cl_SetupCharacterDialog::NameFor(const tDialogText& row, const tDialogText& listed) const {
  if (row.empty()) return row;
  if (m_listed && !listed.empty() && row == RowFor(listed)) return listed;
  return m_folder + "/" + row.c_str();
}

// Only the mesh and skeleton names are checked. Each problem is joined with "; ", and an empty
// result means the picks are acceptable.
std::string cl_SetupCharacterDialog::PickedNamesProblem() const {
  std::string problems;
  const struct {
    const char* what;
    const tDialogText& row;
    const tDialogText& listed;
  } names[] = {{"Mesh file", m_meshFile, m_listedMesh}, {"Skeleton file", m_skeletonFile, m_listedSkeleton}};
  for (const auto& name : names) {
    const tDialogText file = NameFor(name.row, name.listed);
    if (file.empty() || (m_listed && file == name.listed)) continue;  // the entry's own name, as it stood
    if (const std::string problem = SourceNameProblem(m_name, name.what, file); !problem.empty())
      problems += (problems.empty() ? "" : "; ") + problem;
  }
  return problems;
}

// The steps run in this order: refuse an empty name, check the picked names, read the list,
// replace or append the entry, sort, count the listings, write, report. Every refusal returns
// before the write.
void cl_SetupCharacterDialog::SaveCharacter() {
  if (m_name.empty()) {
    const std::string refused = std::string(kCharacterListFile) + ": a character without a name is not imported";
    base::sys::Output("ERROR: %s\n", refused.c_str());
    ShowEditorStatus(refused, true);
    return;
  }
  base::Variant list;
  const std::string refused = std::string(m_name.c_str()) + " is not imported";
  // A file picked here that the viewer would refuse is said now, with nothing written: written,
  // the character would stand in the list as nothing.
  if (const std::string problem = PickedNamesProblem(); !problem.empty()) {
    base::sys::Output("ERROR: %s: %s: %s\n", kCharacterListFile, refused.c_str(), problem.c_str());
    ShowWriteRefusal(base::st_WriteResult::Refused(kCharacterListFile, problem), refused.c_str());
    return;
  }
  if (std::string problem; !ReadCharacterList(list, &problem)) {
    ShowWriteRefusal(base::st_WriteResult::Refused(kCharacterListFile, problem), refused.c_str());
    return;
  }
  // A copy either way: the dialog stays open and later selections still edit this element.
  if (base::Variant* found = base::variant_find_element_by_attribute_value(list, "label", m_name.c_str())) {
    *found = m_character;
  } else {
    base::variant_append_variant(list, m_character);
  }
  // The list is ordered by label before it is written.
  base::variant_sort_by_attribute(list, "label");
  base::xml::st_ListRest rest;
  cl_ActorRegistry* registry = GetActorRegistry();
  // The count is taken before ShowSavedCharacter reads the list back.
  const int listings = registry ? registry->GetListings(m_name.c_str()) : 0;  // the entry takes every one's place
  const base::st_WriteResult written = WriteCharacterListEntry(list, m_name.c_str(), &m_character, &rest);
  if (!written) {
    ShowWriteRefusal(written, refused.c_str());
    return;
  }
  // With no owner, no note about kept files is added.
  const std::string keptFiles = m_owner ? m_owner->ShowSavedCharacter(m_name) : std::string();
  std::string done = std::string("Imported ") + m_name.c_str() + " into " + kCharacterListFile;
  // With three listings the status reads "Imported Bob into <list file> in place of its 3
  // entries".
  if (listings > 1) done += " in place of its " + std::to_string(listings) + " entries";
  if (!keptFiles.empty()) done += "; " + keptFiles;
  // The list read back (ShowSavedCharacter): what the file keeps that the rows do not show.
  const int leftOut = registry ? CountKeptLeftOut(*registry) : 0;
  if (const std::string kept = KeptLinesNote(leftOut, rest, "character"); !kept.empty()) done += "; " + kept;
  if (!written.note.empty()) done += "; " + written.note;
  ShowEditorStatus(done, false);
}

// ---- cl_SetupCharacterDialog: the lists

base::cl_Window* cl_SetupCharacterDialog::List(const char* label) {
  // A missing control is logged and gives null; every caller skips on null.
  base::cl_Window* w = FindByLabel(label);
  if (!w) base::sys::Output("GUI: %s does not exist\n", label);
  return w;
}

// The row is added to the control's value; it appears only after that list's Rebuild.
void cl_SetupCharacterDialog::AddListEntry(base::tString<base::BaseString> list, base::tString<base::BaseString> text) {
  if (base::cl_Window* w = List(list.c_str())) base::AddStringEntry(w->m_Value, text.c_str());
}

// The old selection is cleared first so that an earlier row does not stay marked.
void cl_SetupCharacterDialog::SelectListEntry(const char* list, const char* entry) {
  base::cl_Window* w = List(list);
  if (!w) return;
  w->ClearSelection();
  w->Select(entry, true);
}

// A material row is its label, cut to kMaxShownLabel characters with "..." at the end, then ",
// alpha" when alpha is 1, then the texture in parentheses. A texture row is its label and its
// quoted file.
void cl_SetupCharacterDialog::ShowMaterials() {
  if (base::Variant* mesh = MeshOf(m_character)) {
    for (int i = 0; i < mesh->size(); ++i) {
      const base::Variant& material = (*mesh)[i];
      const char* tag = material.get_label();
      if (!tag || tDialogText(tag) != "Material" || !material.get_attribute("label") || !material.get_attribute("texture"))
        continue;
      tDialogText text = DialogAttribute(material, "label");
      if (text.size() > kMaxShownLabel) text = text.left(kMaxShownLabel - 3) + "...";
      int alpha = 0;
      if (material.get_attribute_int("alpha", alpha) && alpha == 1) text += ", alpha";
      text += " (";
      text += DialogAttribute(material, "texture");
      text += ")";
      AddListEntry("Materials", text);
    }
  }
  for (int i = 0; i < m_character.size(); ++i) {
    const base::Variant& texture = m_character[i];
    const char* tag = texture.get_label();
    if (!tag || tDialogText(tag) != "Texture" || !texture.get_attribute("label") || !texture.get_attribute("file")) continue;
    AddListEntry("Textures", DialogAttribute(texture, "label") + " (\"" + DialogAttribute(texture, "file").c_str() + "\")");
  }
}

// Runs on each list selection except the category. It rebuilds all lists from the folder and the
// current choices, then writes the chosen names back into m_character.
void cl_SetupCharacterDialog::UpdateLists() {
  m_folder = "characters/" + m_name;
  if (base::cl_Window* actor = List("actor")) actor->m_Text = "Actor: " + m_name;

  base::Variant listing;
  // The character's folder, named by its label in the list.
  base::ListDirectory(listing, base::ReadName(kCharacterListFile, "character folder", m_folder.c_str()), "*.*", false);
  // Emptied first because this runs again on every selection; otherwise rows would repeat.
  for (const char* label : kEditLists)
    if (base::cl_Window* w = List(label)) w->m_Value.set_element("List");

  // The entry's own names are shown too where no file of the folder stands for them.
  const auto addRow = [&](const char* list, const tDialogText& row) {
    // Empty choices and rows already in the list are skipped, so a choice from outside the folder
    // still gets exactly one row.
    base::cl_Window* w = row.empty() ? nullptr : List(list);
    if (w && !base::variant_find_element_by_attribute_value(w->m_Value, "label", row.c_str())) AddListEntry(list, row);
  };
  tDialogText meshCandidate, skeletonCandidate, materialCandidate;
  // Names are compared in lower case. "skeleton" is tested before "mesh", so "mesh_skeleton.xml"
  // counts only as a skeleton. The last match in listing order becomes each candidate.
  for (int i = 0; i < listing.size(); ++i) {
    if (!listing[i].get_attribute("name")) continue;
    const tDialogText n = DialogAttribute(listing[i], "name").lower();
    const tDialogText e = Extension(n);
    if (e == "xml" && n.find("skeleton") >= 0) {
      AddListEntry("SkeletonList", n);
      skeletonCandidate = n;
    } else if (e == "xml" && n.find("mesh") >= 0) {
      AddListEntry("MeshList", n);
      meshCandidate = n;
    } else if (e == "txt" && n.find("material") >= 0) {
      AddListEntry("MaterialList", n);
      materialCandidate = n;
    }
  }
  addRow("MeshList", m_meshFile);
  addRow("SkeletonList", m_skeletonFile);
  addRow("MaterialList", m_materialFile);
  AddListEntry("CategoryList", "male");
  AddListEntry("CategoryList", "female");

  // A new character is put together from its folder; a listed one keeps its materials until a
  // script is picked (with none in the folder, the import would only have removed them).
  if (m_materialFile.empty() && !m_listed) {
    // m_materialFile becomes the last material script found, which is empty when there is none.
    m_materialFile = materialCandidate;
    cl_CharacterViewer::ImportMaterialScript(m_character, m_folder + "/" + m_materialFile.c_str(), m_folder);
  }
  ShowMaterials();

  // The rows must exist before the disabling loop and the selections below.
  for (const char* label : kEditLists)
    if (auto* edit = dynamic_cast<base::cl_Edit*>(List(label))) edit->Rebuild();
  // Materials and textures are shown, not picked: every window of every row is disabled.
  for (const char* label : {"Materials", "Textures"})
    if (auto* edit = dynamic_cast<base::cl_Edit*>(List(label)))
      for (base::cl_Window* row : edit->m_pRowParent->m_Children) row->ForEachInTree(DisableRow, false);

  // Folder candidates fill empty choices only for an unlisted character.
  if (!m_listed) {
    if (m_meshFile.empty()) m_meshFile = meshCandidate;
    if (m_skeletonFile.empty()) m_skeletonFile = skeletonCandidate;
  }
  SelectListEntry("MeshList", m_meshFile.c_str());
  SelectListEntry("SkeletonList", m_skeletonFile.c_str());
  if (!m_materialFile.empty()) SelectListEntry("MaterialList", m_materialFile.c_str());
  SelectListEntry("CategoryList", m_category.c_str());
  // A name no row was chosen for stays as the entry had it, or absent.
  const auto name = [&](const char* element, const char* attribute, const tDialogText& row, const tDialogText& listed) {
    if (!row.empty())
      base::variant_find_or_add_element(m_character, element)
          ->attribute(attribute)
          ->set_string(NameFor(row, listed).c_str());
  };
  name("Mesh", "material_file", m_materialFile, m_listedMaterial);
  name("Mesh", "file", m_meshFile, m_listedMesh);
  name("Skeleton", "file", m_skeletonFile, m_listedSkeleton);
}

// An event without a label returns false.
bool cl_SetupCharacterDialog::ProcessEvent(const base::Variant& event) {
  const char* tag = event.get_label();
  if (!tag) return false;
  // Both the list's label and the picked row's label must be present, or the event falls through
  // to the button check.
  if (tDialogText(tag) == "SelectionChanged" && event.get_attribute("ctrl_label") && event.get_attribute("element_label")) {
    const tDialogText list = DialogAttribute(event, "ctrl_label");
    const tDialogText entry = DialogAttribute(event, "element_label");
    if (list == "MeshList") {
      m_meshFile = entry;
      UpdateLists();
    } else if (list == "SkeletonList") {
      m_skeletonFile = entry;
      UpdateLists();
    } else if (list == "MaterialList") {
      m_materialFile = entry;
      // The script is imported under its full name before the lists refresh, so ShowMaterials
      // lists the materials it gave.
      cl_CharacterViewer::ImportMaterialScript(m_character, NameFor(entry, m_listedMaterial), m_folder);
      UpdateLists();
    } else if (list == "CategoryList") {
      // The choice offered is the one imported: dropped, "female" came back as "male".
      m_category = entry;
      m_character.attribute("animations")->set_string(entry.c_str());
    }
    return true;
  }
  // The import saves, but the event still returns false, like every event except a handled
  // "SelectionChanged".
  if (ButtonPressed(event) == "Import") SaveCharacter();
  return false;
}

}  // namespace quillane
