// The numbers typed into the editors' fields. Every panel and menu reads its number fields here, so
// that a text the game would read as another value ("abc" or nothing as 0, "1e39" as infinity, "-1"
// cut to 0, "2.5" as 2, "0x10" as 16 or as 0, "1e-50" as 0) is refused, naming the field as its
// caption does, before anything is asked, changed or written; and a number taken is written as it
// was typed ("5e5" stays "5e5"), which every reader of the files reads as the same value.
#pragma once

#include <limits>
#include <string>

namespace base {
class Variant;
class cl_Window;
}  // namespace base

namespace quillane {

// One number field: the panel and control it is typed into, and what it may hold: a number from
// low to high, a whole one (an int) or a finite float. The fields themselves are listed in
// EditorNumberFields.h.
struct st_NumberField {
  static constexpr double kNoBound = std::numeric_limits<double>::infinity();
  const char* panel = "";    // the layout that holds the control (GUI.xml)
  const char* control = "";  // the control's label there
  const char* name = "";     // as the refusal names it: the field's caption ("Speed", "Pause min")
  double low = 0.0;
  double high = kNoBound;  // kNoBound: up to the largest finite float or int
  bool whole = false;      // digits only, a sign before them allowed
  bool aboveLow = false;   // low itself is refused ("a finite number above 0")
};

// Why text (blanks around it aside) is no value of field, as "<name> \"<text>\" is not a finite
// number above 0" (the text quoted with control characters escaped, a long one cut); empty when it
// is one, value then holding what the game reads of it: the float, or for a whole field the int.
// A field takes decimals only: a sign, digits, one point with digits before it, an exponent
// ("-2", "+3", "0.25", "5e5", "1.5E-3"); a whole field digits and a sign. Hexadecimal, "inf",
// "nan", ".5" (text to the file's reader) and a number that only reads as 0 ("1e-50") are
// refused. value is left as it was on a refusal.
std::string TakeNumber(const char* text, const st_NumberField& field, float& value);
std::string TakeNumber(const char* text, const st_NumberField& field, int& value);
// The same for the text of field's control below panel (a number set by code as it prints);
// typed, when given, gets the text taken without the blanks around it, to be written as it is
// (SetFieldNumber). A panel without that control leaves value and typed as they are: empty.
std::string TakeNumber(base::cl_Window& panel, const st_NumberField& field, float& value, std::string* typed = nullptr);
std::string TakeNumber(base::cl_Window& panel, const st_NumberField& field, int& value, std::string* typed = nullptr);

// value set on attribute as typed, the text a field took for it (TakeNumber), which every reader
// reads as value; without a text (a value the editor holds), with the fewest digits that read back
// as the same number: a file written as floats print ("%g") would hold 1.23457 for 1.2345678.
void SetFieldNumber(base::Variant& attribute, float value, const std::string& typed = std::string());
void SetFieldNumber(base::Variant& attribute, int value, const std::string& typed = std::string());

// The text a field shows for a number a file holds, as the file holds it ("5e5", "0.2"), so that
// an "Ok" on a field left alone writes it back unchanged; value's fewest digits where the file has
// none (attribute null or no number).
std::string FieldNumberText(const base::Variant* attribute, float value);

// A typed text as a refusal quotes it: between quotes, control characters escaped, a long one cut.
std::string QuotedField(const char* text);

}  // namespace quillane
