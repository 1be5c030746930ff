// The numbers typed into the editors' fields. Every panel and menu reads its number fields here, so
// that a text the game would read as another value ("abc" or nothing as 0, "1e39" as infinity, "-1"
// cut to 0, "2.5" as 2) is refused, naming the field as its caption does, before anything is
// asked, changed or written.
#pragma once

#include <limits>
#include <string>

namespace base {
class Variant;
class cl_Window;
}  // namespace base

namespace quillane {

// What one field may hold: a number from low to high, a whole one (an int) or a finite float.
struct st_NumberField {
  static constexpr double kNoBound = std::numeric_limits<double>::infinity();
  const char* name;  // as the refusal names it: the field's caption ("Speed", "Pause min")
  double low = 0.0;
  double high = kNoBound;  // kNoBound: up to the largest finite float or int
  bool whole = false;      // digits only, a sign before them allowed
  bool aboveLow = false;   // low itself is refused ("a finite number above 0")
};

// Why text (blanks around it aside) is no value of field, as "<name> \"<text>\" is not a finite
// number above 0" (the text quoted with control characters escaped, a long one cut); empty when it
// is one, value then holding what the game reads of it: the float, or for a whole field the int.
// value is left as it was on a refusal.
std::string TakeNumber(const char* text, const st_NumberField& field, float& value);
std::string TakeNumber(const char* text, const st_NumberField& field, int& value);
// The same for the text of the control labelled label below panel (a number set by code as it
// prints). A panel without that control leaves value as it is: empty.
std::string TakeNumber(base::cl_Window& panel, const char* label, const st_NumberField& field, float& value);
std::string TakeNumber(base::cl_Window& panel, const char* label, const st_NumberField& field, int& value);

// value set on attribute so that it is written with the fewest digits that read back as the same
// float: a file written as floats print ("%g") would hold 1.23457 for a typed 1.2345678.
void SetFieldNumber(base::Variant& attribute, float value);

// A typed text as a refusal quotes it: between quotes, control characters escaped, a long one cut.
std::string QuotedField(const char* text);

}  // namespace quillane
