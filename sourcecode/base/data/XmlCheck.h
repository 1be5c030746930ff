// The numbers one kind of file must hold, checked against the file's text as it is read: a value
// the reader takes but its user cannot (a size "abc", a corner at 7e99) is refused with its line
// and attribute instead of being read as 0 or infinity and written back so. The same rules check a
// tree in memory before it is written.
#pragma once

#include <span>
#include <string>

namespace base {

class Variant;

namespace xml {

// Where an attribute stands, it must hold a number from low to high (a whole one with whole).
struct st_NumberRule {
  const char* element;  // the element holding it; "*" any
  const char* parent;   // that element's parent; null any
  const char* attribute;
  double low, high;
  bool whole = false;
};
using tNumberRules = std::span<const st_NumberRule>;

// The first attribute of text (every root element in turn) that breaks its rule, told as
// 'line 12: attribute "x" of <Point>: "7e99" is not a number from -100000 to 100000'. Empty when
// all hold; the check ends quietly where the text is not well-formed, which its reader tells.
std::string check_numbers(const char* text, tNumberRules rules);
// The same over a tree in memory, the attribute's element named by its label:
// 'attribute "x" of <Point> in <HotSpot label="chest">: inf is not a number from ...'.
std::string check_numbers(const Variant& tree, tNumberRules rules);

}  // namespace xml
}  // namespace base
