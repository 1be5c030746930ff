// The savegame's XML side file.
#include "quillane/savegame/SavegameXml.h"

#include "base/FileTools.h"
#include "base/data/VariantTools.h"
#include "base/data/Xml.h"

namespace quillane {

namespace {

// XML writes the string "0815" and a number alike, and reads both back as numbers: a value that
// the saved state holds as a string takes the side file's text as a string, so that it stays one.
// Elements are paired as variant_merge_variant pairs them.
void KeepStrings(base::Variant& side, const base::Variant& saved) {
  for (int i = 0; i < side.attribute_cnt(); ++i) {
    base::Variant& value = *side.attribute(i);
    const base::Variant* was = saved.get_attribute(side.get_attribute_label(i));
    if (!was || !was->is_string() || value.is_string() || !value.is_atomic()) continue;
    base::tString<base::BaseString> text;
    value.print_to(text);  // a number read from text prints as it was written
    value.set_string(text.c_str(), text.size());
  }
  for (int i = 0; i < side.size(); ++i) {
    base::Variant& child = side[i];
    if (!child.is_element()) continue;
    if (const base::Variant* was = saved.get_element(child.get_label())) KeepStrings(child, *was);
  }
}

}  // namespace

base::String SavegameSideFileName(const char* path) {
  base::String name(path ? path : "");
  base::ReplaceFileExtension(name, base::String("xml"));
  return name;
}

bool WriteSavegameXml(const char* path, const base::Variant& gameState) {
  return static_cast<bool>(base::xml::write_file(gameState, SavegameSideFileName(path).c_str()));
}

bool MergeSavegameXml(const char* path, base::Variant& gameState) {
  const base::String name = SavegameSideFileName(path);
  if (!base::FileExists(name)) return false;
  base::Variant side;
  if (!base::xml::read_file(side, name.c_str()) || !side.is_element()) return false;
  if (gameState.is_element()) KeepStrings(side, gameState);
  base::variant_merge_variant(gameState, side);
  return true;
}

}  // namespace quillane
