// The editors' number fields: a typed text taken whole as the number the game reads, or refused;
// and written as it was typed.
#include "quillane/editor/FieldNumbers.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/String.h"
#include "base/data/VariantTypes.h"
#include "base/file/DataPath.h"
#include "base/gui/GUI.h"

namespace quillane {

namespace {

// A bound as a modder reads it: "1000000", not "1e+06".
std::string Bound(double value) {
  char text[32];
  if (std::fabs(value) < 1e15 && value == std::trunc(value))
    std::snprintf(text, sizeof text, "%.0f", value);
  else
    std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// "<name> \"<text>\" is not a <kind> number <range>": the kind and the range the field takes.
std::string FieldRefusal(const char* text, const st_NumberField& field) {
  std::string why = std::string(field.name) + " " + QuotedField(text) + " is not a ";
  if (field.whole)
    why += "whole number";
  else
    why += field.high == st_NumberField::kNoBound ? "finite number" : "number";
  why += (field.aboveLow ? " above " : " from ") + Bound(field.low);
  if (field.high != st_NumberField::kNoBound) why += " to " + Bound(field.high);
  return why;
}

// The text without the blanks around it.
std::string Trimmed(const char* text) {
  const std::string s(text ? text : "");
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// decimal -> [+-]? digit+ ('.' digit*)? ([eE] [+-]? digit+)?   (whole: [+-]? digit+)
// What the files' reader takes as a number, and strtod reads as the same one: strtod alone also
// reads hexadecimal, "inf" and "nan", and the reader takes ".5" as text. nonZero: a digit of the
// number before its exponent is not 0.
bool IsDecimal(const std::string& s, bool whole, bool& nonZero) {
  size_t at = 0;
  nonZero = false;
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
  const size_t first = at;
  for (; at < s.size() && IsDigit(s[at]); ++at) nonZero |= s[at] != '0';
  if (at == first) return false;
  if (whole) return at == s.size();
  if (at < s.size() && s[at] == '.')
    for (++at; at < s.size() && IsDigit(s[at]); ++at) nonZero |= s[at] != '0';
  if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
    ++at;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
    const size_t exponent = at;
    while (at < s.size() && IsDigit(s[at])) ++at;
    if (at == exponent) return false;
  }
  return at == s.size();
}

// A text that reads as a number to the C library but is no decimal ("0x10", ".5", "5e"): the
// refusal says what is taken.
bool LooksLikeNumber(const std::string& s) {
  return !s.empty() && (IsDigit(s[0]) || s[0] == '.' || ((s[0] == '+' || s[0] == '-') && s.size() > 1));
}

std::string NotDecimal(const char* text, const std::string& s, const st_NumberField& field) {
  std::string why = FieldRefusal(text, field);
  if (LooksLikeNumber(s)) why += field.whole ? ": digits only" : ": decimals only (digits, one point, an exponent)";
  return why;
}

bool WithinField(double value, const st_NumberField& field) {
  return (field.aboveLow ? value > field.low : value >= field.low) && value <= field.high;
}

// value with the fewest digits that read back as the same float.
std::string Shortest(float value) {
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

// The field's control's text: a string as typed, a number as it prints; empty without a value.
std::string ControlText(const base::cl_Window& control) {
  if (control.m_Value.is_string()) {
    const char* text = control.m_Value.get_string();
    return text ? text : "";
  }
  if (!control.m_Value.is_number()) return std::string();
  base::tString<base::BaseString> printed;
  control.m_Value.print_to(printed);
  return printed.c_str();
}

template <class T>
std::string TakeFromPanel(base::cl_Window& panel, const st_NumberField& field, T& value, std::string* typed) {
  const base::cl_Window* control = panel.FindByLabel(field.control);
  if (!control) return std::string();
  const std::string text = ControlText(*control);
  const std::string why = TakeNumber(text.c_str(), field, value);
  if (why.empty() && typed) *typed = Trimmed(text.c_str());
  return why;
}

// text set on attribute as the files' reader would read it: a float where a float prints it so,
// else a number with its text (a float to every reader, its text to every writer). A compiled
// scene holds the same then, whether compiled from the editor or from the file.
// The value is the text's own: "-0" typed into a whole field is the int 0, and a float 0 would
// print "0".
void SetWritten(base::Variant& attribute, const std::string& text) {
  const int length = static_cast<int>(text.size());
  const double value = std::strtod(text.c_str(), nullptr);
  if (base::str::prints_as_float(text.c_str(), length, static_cast<float>(value)))
    attribute.set_float(static_cast<float>(value));
  else
    attribute.set_datatype(new base::dt_written_number(text.c_str(), length, value));
}

}  // namespace

void SetFieldNumber(base::Variant& attribute, float value, const std::string& typed) {
  SetWritten(attribute, typed.empty() ? Shortest(value) : typed);
}

void SetFieldNumber(base::Variant& attribute, int value, const std::string& typed) {
  if (typed.empty() || typed == std::to_string(value))
    attribute.set_int(value);
  else
    SetWritten(attribute, typed);
}

std::string FieldNumberText(const base::Variant* attribute, float value) {
  if (!attribute || !attribute->is_number()) return Shortest(value);
  base::tString<base::BaseString> printed;
  attribute->print_to(printed);
  return printed.c_str();
}

std::string QuotedField(const char* text) {
  constexpr size_t kShown = 40;
  std::string shown = base::EscapedText(text ? text : "");
  if (shown.size() > kShown) shown = shown.substr(0, kShown) + "...";
  return "\"" + shown + "\"";
}

std::string TakeNumber(const char* text, const st_NumberField& field, float& value) {
  if (field.whole) {
    int whole = 0;
    const std::string why = TakeNumber(text, field, whole);
    if (why.empty()) value = static_cast<float>(whole);
    return why;
  }
  const std::string s = Trimmed(text);
  bool nonZero = false;
  if (!IsDecimal(s, false, nonZero)) return NotDecimal(text, s, field);
  // The game reads the float: a number past its range is infinity there, whatever the double says,
  // and one below its smallest is 0.
  const float read = static_cast<float>(std::strtod(s.c_str(), nullptr));
  if (!std::isfinite(read) || !WithinField(read, field)) return FieldRefusal(text, field);
  if (nonZero && read == 0.0f) return FieldRefusal(text, field) + ": a number this small reads as 0";
  value = read;
  return std::string();
}

std::string TakeNumber(const char* text, const st_NumberField& field, int& value) {
  const std::string s = Trimmed(text);
  bool nonZero = false;
  if (!IsDecimal(s, true, nonZero)) return NotDecimal(text, s, field);
  const bool negative = s[0] == '-';
  long long whole = 0;
  // Past an int's range it is no number the game holds: counting stops there.
  for (size_t at = s[0] == '+' || negative ? 1 : 0; at < s.size() && whole <= INT_MAX; ++at)
    whole = whole * 10 + (s[at] - '0');
  whole = negative ? -whole : whole;
  if (whole > INT_MAX || whole < INT_MIN || !WithinField(static_cast<double>(whole), field))
    return FieldRefusal(text, field);
  value = static_cast<int>(whole);
  return std::string();
}

std::string TakeNumber(base::cl_Window& panel, const st_NumberField& field, float& value, std::string* typed) {
  return TakeFromPanel(panel, field, value, typed);
}

std::string TakeNumber(base::cl_Window& panel, const st_NumberField& field, int& value, std::string* typed) {
  return TakeFromPanel(panel, field, value, typed);
}

}  // namespace quillane
