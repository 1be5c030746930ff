// Arbitrary bytes typed into an editor's number fields, a decimal one and a whole one: a text
// refused is refused naming its field and leaves the value as it was; a text taken is written as
// typed (blanks around it off), and the files' tree reader and word reader both read the written
// text back as the very value taken.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../BaseFuzz.h"
#include "base/data/StaticVariant.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "base/text/Text.h"
#include "quillane/editor/FieldNumbers.h"

namespace {

constexpr quillane::st_NumberField kDecimal{.name = "Speed", .low = -1.0e6, .high = 1.0e6};
constexpr quillane::st_NumberField kWhole{.name = "Needed", .whole = true};

// The written text of the attribute and what both readers read of it.
void CheckWritten(const base::Variant& attribute, const std::string& typed, float value) {
  base::Variant element;
  element.set_element("e");
  *element.attribute("v") = attribute;
  base::Text text;
  if (!base::xml::write_text(element, text)) std::abort();
  if (std::string(text.c_str()).find("v=\"" + typed + "\"") == std::string::npos) std::abort();
  base::Variant tree;
  base::StaticVariant words;
  float fromTree = NAN, fromWords = NAN;
  if (!base::xml::read_text(tree, text.c_str()) || !base::xml::read_text(words, text.c_str())) std::abort();
  tree.get_attribute_float("v", fromTree);
  words.get_attribute_float("v", fromWords);
  if (fromTree != value || fromWords != value) std::abort();
}

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzzsupport::BeginBaseInput(size, 256)) return 0;
  const std::string typed(reinterpret_cast<const char*>(data), size);
  if (typed.find('\0') != std::string::npos) return 0;  // a field holds no NUL
  float decimal = 42.0f;
  const std::string why = quillane::TakeNumber(typed.c_str(), kDecimal, decimal);
  if (!why.empty()) {
    if (why.rfind("Speed \"", 0) != 0 || decimal != 42.0f) std::abort();
  } else {
    base::Variant attribute;
    quillane::SetFieldNumber(attribute, decimal, Trimmed(typed));
    CheckWritten(attribute, Trimmed(typed), decimal);
  }
  int whole = 42;
  const std::string wholeWhy = quillane::TakeNumber(typed.c_str(), kWhole, whole);
  if (!wholeWhy.empty()) {
    if (wholeWhy.rfind("Needed \"", 0) != 0 || whole != 42) std::abort();
  } else {
    base::Variant attribute;
    quillane::SetFieldNumber(attribute, whole, Trimmed(typed));
    // A float holds an int exactly up to 2^24: beyond, the readers' float is the int's nearest.
    CheckWritten(attribute, Trimmed(typed), static_cast<float>(whole));
  }
  return 0;
}
