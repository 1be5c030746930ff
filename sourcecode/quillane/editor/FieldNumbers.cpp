// The editors' number fields: a typed text taken whole as the number the game reads, or refused.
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

bool WithinField(double value, const st_NumberField& field) {
  return (field.aboveLow ? value > field.low : value >= field.low) && value <= field.high;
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
std::string TakeFromPanel(base::cl_Window& panel, const char* label, const st_NumberField& field, T& value) {
  const base::cl_Window* control = panel.FindByLabel(label);
  return control ? TakeNumber(ControlText(*control).c_str(), field, value) : std::string();
}

}  // namespace

void SetFieldNumber(base::Variant& attribute, float value) {
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text - 1, value);
  *written.ptr = '\0';
  const int length = static_cast<int>(written.ptr - text);
  // As the file's reader takes the text back: a float where a float prints it so, else a number
  // with its text (a float to every reader, its text to every writer). A compiled scene holds the
  // same then, whether compiled from the editor or from the file.
  if (base::str::prints_as_float(text, length, value))
    attribute.set_float(value);
  else
    attribute.set_datatype(new base::dt_written_number(text, length, std::strtod(text, nullptr)));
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
  char* end = nullptr;
  // The game reads the float: a number past its range is infinity there, whatever the double says.
  const float read = s.empty() ? 0.0f : static_cast<float>(std::strtod(s.c_str(), &end));
  if (s.empty() || *end != '\0' || !std::isfinite(read) || !WithinField(read, field)) return FieldRefusal(text, field);
  value = read;
  return std::string();
}

std::string TakeNumber(const char* text, const st_NumberField& field, int& value) {
  const std::string s = Trimmed(text);
  size_t at = s.empty() || (s[0] != '-' && s[0] != '+') ? 0 : 1;
  const bool negative = at == 1 && s[0] == '-';
  long long whole = 0;
  bool digits = at < s.size();
  // Past an int's range it is no number the game holds: counting stops there.
  for (; at < s.size() && digits; ++at) {
    digits = s[at] >= '0' && s[at] <= '9' && whole <= INT_MAX;
    whole = whole * 10 + (s[at] - '0');
  }
  whole = negative ? -whole : whole;
  if (!digits || whole > INT_MAX || whole < INT_MIN || !WithinField(static_cast<double>(whole), field))
    return FieldRefusal(text, field);
  value = static_cast<int>(whole);
  return std::string();
}

std::string TakeNumber(base::cl_Window& panel, const char* label, const st_NumberField& field, float& value) {
  return TakeFromPanel(panel, label, field, value);
}

std::string TakeNumber(base::cl_Window& panel, const char* label, const st_NumberField& field, int& value) {
  return TakeFromPanel(panel, label, field, value);
}

}  // namespace quillane
