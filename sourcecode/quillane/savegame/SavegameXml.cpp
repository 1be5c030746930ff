// The savegame's XML side file.
#include "quillane/savegame/SavegameXml.h"

#include "base/FileTools.h"
#include "base/String.h"
#include "base/data/VariantTools.h"
#include "base/data/Xml.h"
#include "base/file/DataPath.h"

namespace quillane {

namespace {

// A number's word the XML dialect reads as text: "inf", "-inf", "nan" as the side file writes a
// value that is no finite number ("infinity" and a '+' as a hand may write it), in any case.
bool IsNonFiniteWord(const char* text) {
  if (!text) return false;
  if (*text == '+' || *text == '-') ++text;
  return base::str::compare_nocase(text, "inf") == 0 || base::str::compare_nocase(text, "infinity") == 0 ||
         base::str::compare_nocase(text, "nan") == 0;
}

// XML writes the string "0815" and a number alike, and reads both back as numbers, and reads
// "inf" and "nan" back as strings: a value the saved state holds as a string takes the side
// file's text as a string, and one it holds as a number takes such a word as that number, so
// that each keeps its kind. Elements are paired as variant_merge_variant pairs them.
void KeepKinds(base::Variant& side, const base::Variant& saved) {
  for (int i = 0; i < side.attribute_cnt(); ++i) {
    base::Variant& value = *side.attribute(i);
    const base::Variant* was = saved.get_attribute(side.get_attribute_label(i));
    if (!was || !value.is_atomic()) continue;
    if (was->is_string() && !value.is_string()) {
      base::tString<base::BaseString> text;
      value.print_to(text);  // a number read from text prints as it was written
      value.set_string(text.c_str(), text.size());
    } else if (was->is_number() && value.is_string() && IsNonFiniteWord(value.get_string())) {
      value.set_float(value.get_float());  // the C library's reading: inf, -inf, nan
    }
  }
  for (int i = 0; i < side.size(); ++i) {
    base::Variant& child = side[i];
    if (!child.is_element()) continue;
    if (const base::Variant* was = saved.get_element(child.get_label())) KeepKinds(child, *was);
  }
}

}  // namespace

base::String SavegameSideFileName(const char* path) {
  base::String name(path ? path : "");
  base::ReplaceFileExtension(name, base::String("xml"));
  return name;
}

bool WriteSavegameXml(const base::FileName& path, const base::Variant& gameState) {
  // Every digit: a load with the side file gives the state the savegame holds.
  return static_cast<bool>(
      base::xml::write_file(gameState, base::ReadBeside(path, SavegameSideFileName(path.c_str()).c_str(), "side file"),
                            base::xml::NUMBERS_EXACT));
}

bool MergeSavegameXml(const base::FileName& path, base::Variant& gameState) {
  const base::FileName name = base::ReadBeside(path, SavegameSideFileName(path.c_str()).c_str(), "side file");
  if (!base::FileExists(name)) return false;
  base::Variant side;
  if (!base::xml::read_file(side, name) || !side.is_element()) return false;
  if (gameState.is_element()) KeepKinds(side, gameState);
  base::variant_merge_variant(gameState, side);
  return true;
}

}  // namespace quillane
