// The character viewer's dialogs for the actor list: cl_NewCharacter (layout "NewCharacter") picks
// the folder of a character to set up and answers the viewer with "AddCharacter" {name};
// cl_SetupCharacterDialog (layout "SetupCharacter") puts a character together from the mesh,
// skeleton and material script in "characters/<name>/" and writes it into the list on "Import".
// Both are modal windows of the GUI.
#pragma once

#include "base/String.h"
#include "base/data/Variant.h"
#include "base/gui/GUI.h"

namespace quillane {

class cl_CharacterViewer;

class cl_NewCharacter : public base::cl_Panel {
 public:
  explicit cl_NewCharacter(cl_CharacterViewer* owner);  // loads "NewCharacter"
  // "Ok" sends the owner "AddCharacter" {name = the selected entry of "CharacterNames", "" for
  // none}, then closes; "Cancel" closes. Every event is consumed.
  bool ProcessEvent(const base::Variant& event) override;
  // A double click on a folder's row is its "Ok".
  bool ProcessInput(base::ICMD& cmd) override;

  cl_CharacterViewer* m_owner;
};

class cl_SetupCharacterDialog : public base::cl_Panel {
 public:
  static constexpr int kMaxShownLabel = 36;  // longer material labels are cut to 33 and "..."

  explicit cl_SetupCharacterDialog(cl_CharacterViewer* owner);  // loads "SetupCharacter"

  // m_character and the file names from the list entry labelled m_name; a new element when the
  // list has none. Nothing when the list cannot be read.
  void LoadCharacter();
  // m_character into the list file's text (replacing the entries of its label where the first
  // stood, else at its sorted place, every other line kept), written crash-safe; the owner then
  // shows it. Refused in red, nothing written, for an empty name and for a mesh or skeleton
  // picked here that the viewer would refuse (outside the data folder, no file there).
  void SaveCharacter();
  // The six lists from a fresh listing of the folder, with a row for each name of the entry that
  // names no file of the folder; the chosen files into m_character. A name of the entry stays as
  // it was written until another row is picked in its list, and only a new character takes the
  // folder's files by itself (its material script imported).
  void UpdateLists();
  // Selections of files rebuild the lists, a category becomes "animations"; "Import" saves. False
  // for buttons and other events.
  bool ProcessEvent(const base::Variant& event) override;

  void AddListEntry(base::tString<base::BaseString> list, base::tString<base::BaseString> text);
  // Selects the entry in the list; "GUI: <list> does not exist" when the layout lacks it.
  void SelectListEntry(const char* list, const char* entry);

  cl_CharacterViewer* m_owner;
  base::tString<base::BaseString> m_name;
  base::tString<base::BaseString> m_folder;
  base::Variant m_character;
  // The rows chosen: a file of the folder by its lower-case name, else an entry's name as written.
  base::tString<base::BaseString> m_materialFile;
  base::tString<base::BaseString> m_meshFile;
  base::tString<base::BaseString> m_skeletonFile;
  base::tString<base::BaseString> m_category;

 private:
  using tText = base::tString<base::BaseString>;

  base::cl_Window* List(const char* label);  // logs when missing
  void ShowMaterials();
  // The row that stands for a name of the entry: its lower-case file name when it lies in the
  // character's folder, else the name as written.
  tText RowFor(const tText& name) const;
  // The file name the row chosen stands for: the entry's own name as written (listed) when the
  // row is the one that stands for it, else the row's file in the character's folder.
  tText NameFor(const tText& row, const tText& listed) const;
  // Why the mesh or skeleton the dialog would write in place of the entry's cannot be taken, as
  // the viewer says it; empty when none.
  std::string PickedNamesProblem() const;

  bool m_listed = false;  // the list held the entry: its names stand until another row is picked
  tText m_listedMesh, m_listedSkeleton, m_listedMaterial;  // its names as written, "" for none
};

}  // namespace quillane
