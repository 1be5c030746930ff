// The scene list's file, entries and edits.
#include "quillane/editor/SceneList.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/FileTools.h"
#include "base/data/Variant.h"
#include "base/data/VariantTools.h"
#include "base/data/Xml.h"
#include "base/file/DataPath.h"
#include "base/gui/GUIEdit.h"
#include "base/system.h"
#include "platform/os/Path.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/NameRules.h"

namespace quillane {

namespace {

// The child's "label" as text (a number the reader made of it prints as it was written).
bool ReadLabel(const base::Variant& child, base::tString<base::BaseString>& out) {
  return child.is_element() && child.get_attribute_string("label", out);
}

}  // namespace

std::string SceneNameProblem(const char* label) {
  if (const char* problem = base::PlainNameProblem(label)) return problem;
  return BlankOrDotProblem(label);
}

std::string SceneNameLengthProblem(const char* name) {
  // The longest of the files named after the scene beside it in the scenes folder.
  constexpr const char* kLongestSuffix = "_protocol.txt";
  const size_t longest = platform::os::LongestNameBeside(std::string(kScenesFolder) + "/x");
  const size_t length = std::strlen(name ? name : "");
  if (length + std::strlen(kLongestSuffix) <= longest) return std::string();
  return "is " + std::to_string(length) + " bytes long: its compiled file Scenes/<name>.dat and its protocol <name>" +
         kLongestSuffix + " need a name of at most " + std::to_string(longest - std::strlen(kLongestSuffix)) +
         " bytes";
}

base::xml::en_OptionalRead ReadSceneList(base::Variant& out, const base::FileName& name,
                                         std::vector<st_LeftOutEntry>* leftOut, bool log) {
  const char* file = name.c_str();
  base::Variant list;
  const base::xml::en_OptionalRead read = base::xml::read_optional_file(list, name);
  if (read != base::xml::READ_OK) return read;
  if (leftOut) leftOut->clear();
  // The labels become folder and file names: one that leaves the scenes folder is no scene, nor
  // is one the modder could not tell on a row.
  for (int i = 0; i < list.size(); ++i) {
    base::tString<base::BaseString> label;
    if (!ReadLabel(list[i], label)) continue;
    if (const std::string problem = SceneNameProblem(label.c_str()); !problem.empty()) {
      if (log)
        base::sys::Output("ERROR: %s: the scene label \"%s\" %s; the scene is left out\n", file,
                          base::EscapedText(label.c_str()).c_str(), problem.c_str());
      if (leftOut) leftOut->push_back({label.c_str(), problem});
      list[i].set_nil();
    }
  }
  base::variant_remove_elements_nil(list);
  out.cut(list);
  return base::xml::READ_OK;
}

namespace {

// The list's folder, made when it is missing.
void MakeListFolder(const base::FileName& file) {
  const base::FileName folder = base::ReadBeside(file, base::ExtractPath(file.c_str()).c_str(), "folder");
  if (!folder.empty() && !base::IsFolder(folder)) base::EagerMkdir(folder);
}

}  // namespace

base::st_WriteResult WriteSceneList(const base::Variant& list, const base::FileName& file) {
  MakeListFolder(file);
  base::SetFileWriteProtection(file, false);
  return base::xml::write_file(list, file);
}

base::st_WriteResult WriteSceneListChange(const base::Variant& list, const base::FileName& file, const char* label,
                                          bool add, base::xml::st_ListRest* rest) {
  MakeListFolder(file);
  base::Variant entry;
  entry.set_element("Scene");
  entry.attribute("label")->set_string(label);
  return base::xml::write_list_entry(file, list, {"label", label, add ? &entry : nullptr}, rest);
}

void FillSceneEntries(const base::Variant& list, base::Variant& out) {
  out.set_element("List");
  for (int i = 0; i < list.size(); ++i) {
    base::tString<base::BaseString> label;
    // Two rows of one label would be one scene whose Remove takes both.
    if (!ReadLabel(list[i], label) || IsSceneListed(out, label.c_str())) continue;
    base::AddStringEntry(out, label.c_str());
    const int listings = CountListings(list, label.c_str());
    if (listings > 1) out[out.size() - 1].attribute("value")->set_string(ListingsText(label.c_str(), listings).c_str());
  }
}

void FillNewSceneEntries(const base::Variant& folders, const base::Variant& list, base::Variant& out,
                         std::vector<st_LeftOutEntry>* refused) {
  out.set_element("List");
  for (int i = 0; i < folders.size(); ++i) {
    const base::Variant& entry = folders[i];
    const char* kind = entry.get_label();
    base::tString<base::BaseString> name;
    if (!kind || std::strcmp(kind, "Folder") != 0 || !entry.get_attribute_string("name", name)) continue;
    // What Edit would refuse ("." and "..", a "\" in the name), and a name the modder could not
    // tell on its row (" lead", blanks only), is not offered.
    if (const std::string problem = SceneNameProblem(name.c_str()); !problem.empty()) {
      if (refused && name != "." && name != "..") refused->push_back({name.c_str(), problem});
      continue;
    }
    if (!IsSceneListed(list, name.c_str())) base::AddStringEntry(out, name.c_str());
  }
}

bool IsSceneListed(const base::Variant& list, const char* label) { return CountListings(list, label) > 0; }

int CountListings(const base::Variant& list, const char* label) {
  int n = 0;
  for (int i = 0; i < list.size(); ++i) {
    base::tString<base::BaseString> listed;
    n += ReadLabel(list[i], listed) && listed == label ? 1 : 0;
  }
  return n;
}

bool AddScene(base::Variant& list, const char* name) {
  // A scene listed twice would show two rows and be exported twice.
  if (!name || !*name || IsSceneListed(list, name)) return false;
  if (!list.is_element()) list.set_element("Scenes");
  list.add_element("Scene").attribute("label")->set_string(name);
  SortSceneList(list);
  return true;
}

int RemoveScene(base::Variant& list, const char* label) {
  if (!list.is_element()) return 0;
  const int before = list.size();
  base::variant_remove_elements_by_attribute_value(list, "label", label ? label : "");
  return before - list.size();
}

void SortSceneList(base::Variant& list) {
  // Neighbouring pairs swapped until none is out of order, a child without a label never moving:
  // that is a stable sort of each run of labelled children between the unlabelled ones.
  struct st_Entry {
    base::tString<base::BaseString> label;
    base::Variant child;
  };
  const int n = list.size();
  for (int start = 0; start < n;) {
    base::tString<base::BaseString> label;
    if (!ReadLabel(list[start], label)) {
      ++start;
      continue;
    }
    int end = start;
    std::vector<st_Entry> run;
    while (end < n && ReadLabel(list[end], label)) {
      run.push_back(st_Entry{label, std::move(list[end])});
      ++end;
    }
    std::stable_sort(run.begin(), run.end(), [](const st_Entry& a, const st_Entry& b) {
      return std::strcmp(a.label.c_str(), b.label.c_str()) < 0;
    });
    for (int i = start; i < end; ++i) list[i] = std::move(run[static_cast<size_t>(i - start)].child);
    start = end;
  }
}

}  // namespace quillane
