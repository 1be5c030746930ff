// Number rules checked over a file's text (with the element grammar the readers walk, so each
// attribute is met where it stands) or over a tree in memory.
#include "base/data/XmlCheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/data/Variant.h"
#include "base/data/XmlScan.h"

namespace base::xml {

namespace {

using xml_scan::st_Error;

// The first rule in the span's order that matches wins. An element of "*" matches any element, and
// a null parent matches any parent, but the attribute name must match exactly. Null means no rule
// applies, and callers then pass the attribute over.
const st_NumberRule* find_rule(tNumberRules rules, std::string_view element, std::string_view parent,
                               std::string_view attribute) {
  for (const st_NumberRule& rule : rules) {
    if (attribute != rule.attribute) continue;
    if (std::strcmp(rule.element, "*") != 0 && element != rule.element) continue;
    if (rule.parent && parent != rule.parent) continue;
    return &rule;
  }
  return nullptr;
}

// NaN and infinities fail isfinite, so a value that did not read as a number always breaks its
// rule. With whole, 3.0 holds and 3.5 does not.
bool holds(const st_NumberRule& rule, double value) {
  return std::isfinite(value) && value >= rule.low && value <= rule.high && (!rule.whole || value == std::floor(value));
}

// A bound as a modder would write it: whole numbers without an exponent.
std::string bound_text(double v) {
  char out[40];
  // %.0f is kept to bounds below 1e15, which fit the buffer. Fractional or larger bounds take %g,
  // so 0.5 prints "0.5" and 1e20 prints "1e+20".
  if (v == std::floor(v) && std::fabs(v) < 1e15)
    std::snprintf(out, sizeof out, "%.0f", v);
  else
    std::snprintf(out, sizeof out, "%g", v);
  return out;
}

std::string broken(const st_NumberRule& rule, const std::string& where, const std::string& value) {
  return where + ": " + value + " is not " + (rule.whole ? "a whole number" : "a number") + " from " +
         bound_text(rule.low) + " to " + bound_text(rule.high);
}

// The value as written, quoted and cut to a length a line can hold.
std::string quoted(const char* text, int length) {
  // A value of 50 characters shows its first 40 followed by ...", and one of 40 or fewer shows
  // whole.
  constexpr int kShown = 40;
  return "\"" + std::string(text, static_cast<size_t>(length > kShown ? kShown : length)) +
         (length > kShown ? "...\"" : "\"");
}

// ---- over the text

struct st_TextCheck {
  tNumberRules rules;
  const char* text;
  std::string cause;  // a rule broken
  st_Error error;     // the grammar broken, at any depth: the readers tell that
};

// One node is made for each element met. parent and name view the scanned text, so they stay valid
// only while that text lives.
struct st_CheckNode {
  st_TextCheck& check;
  std::string_view parent;
  std::string_view name;

  bool open(const char*, const char* n, int length, uint32_t) {
    name = std::string_view(n, static_cast<size_t>(length));
    return true;
  }
  bool attribute(const xml_scan::st_Attribute& a) {
    const std::string_view attribute(a.name, static_cast<size_t>(a.nameLength));
    const st_NumberRule* rule = find_rule(check.rules, name, parent, attribute);
    if (!rule) return true;
    double number = 0.0;
    bool isNumber = xml_scan::attribute_number(a, number);
    if (!isNumber && !a.plain) {
      // A value that is not plain is decoded into a buffer one byte longer than its text, which is
      // then cut to the decoded length before it is read as a number.
      std::string value(static_cast<size_t>(a.valueLength) + 1, '\0');
      value.resize(static_cast<size_t>(xml_scan::decode_value(a.value, a.valueLength, value.data())));
      isNumber = xml_scan::number_value(value.c_str(), static_cast<int>(value.size()), number);
    }
    // The number is narrowed to float before the bounds test, so a value past float's range, such
    // as 7e99, becomes infinity and breaks the rule.
    if (isNumber && holds(*rule, static_cast<float>(number))) return true;
    int line, column;
    // The line reported is the one on which the attribute's name stands, counted from the start of
    // the text.
    xml_scan::locate(check.text, a.name, line, column);
    const std::string where = "line " + std::to_string(line) + ": attribute \"" + std::string(attribute) +
                              "\" of <" + std::string(name) + ">";
    check.cause = broken(*rule, where, quoted(a.value, a.valueLength));
    // False ends element's walk up through every depth. check_numbers then returns cause, which is
    // set only here.
    return false;
  }
  bool child(const char*& p, int depth) {
    // The child's parent is this element's name, and its own name is filled in by open.
    st_CheckNode node{check, name, {}};
    return xml_scan::element(p, depth, node, check.error);
  }
  bool text(const char*, int, bool) { return true; }
};

// ---- over a tree

std::string element_text(const Variant& e) {
  std::string text = std::string("<") + (e.get_label() ? e.get_label() : "");
  // The label is shown only when it holds a string.
  if (const Variant* label = e.get_attribute("label"); label && label->get_string())
    text += std::string(" label=\"") + label->get_string() + "\"";
  return text + ">";
}

std::string check_tree(const Variant& node, const Variant* parent, tNumberRules rules) {
  // The walk is depth-first, testing a node's attributes before its children, and the first broken
  // rule ends it. Non-elements pass.
  if (!node.is_element()) return std::string();
  const char* name = node.get_label() ? node.get_label() : "";
  const char* parentName = parent && parent->get_label() ? parent->get_label() : "";
  for (int i = 0; i < node.attribute_cnt(); ++i) {
    const char* attribute = node.get_attribute_label(i);
    const st_NumberRule* rule = find_rule(rules, name, parentName, attribute ? attribute : "");
    if (!rule) continue;
    const Variant& value = *node.attribute(i);
    // NAN stays when a text does not read as a number, so holds refuses it.
    double number = NAN;
    std::string shown;
    if (value.is_number()) {
      number = value.get_double();
      tString<BaseString> printed;
      value.print_to(printed);
      shown = printed.c_str();
    } else {
      const char* text = value.get_string() ? value.get_string() : "";
      const int length = static_cast<int>(std::strlen(text));
      double read = 0.0;
      if (xml_scan::number_value(text, length, read)) number = static_cast<float>(read);
      shown = quoted(text, length);
    }
    if (holds(*rule, number)) continue;
    std::string where = std::string("attribute \"") + attribute + "\" of " + element_text(node);
    // The parent is named only when no label tells the element apart.
    if (!node.get_attribute("label") && parent) where += " in " + element_text(*parent);
    return broken(*rule, where, shown);
  }
  for (int i = 0; i < node.size(); ++i)
    if (std::string cause = check_tree(node[i], &node, rules); !cause.empty()) return cause;
  return std::string();
}

}  // namespace

std::string check_numbers(const char* text, tNumberRules rules) {
  if (!text) return std::string();
  std::string converted;
  // text may now point into converted, so converted must outlive the scan.
  text = xml_scan::as_utf8(text, converted);
  const char* p = text;
  st_TextCheck check{rules, text, {}, {}};
  // A prolog that is not well-formed ends the check with an empty result, since cause is still
  // empty.
  if (!xml_scan::skip_prolog(p, check.error)) return std::string();
  for (;;) {
    // Each root of the text (a nav mesh holds its cameras after the mesh).
    if (!xml_scan::skip_misc(p, check.error) || !std::strchr(p, '<')) return std::string();
    st_CheckNode root{check, {}, {}};
    // A false result is either a broken rule, with cause set, or broken grammar, where cause is
    // empty and the result is quiet.
    if (!xml_scan::element(p, 0, root, check.error)) return check.cause;
  }
}

std::string check_numbers(const Variant& tree, tNumberRules rules) { return check_tree(tree, nullptr, rules); }

}  // namespace base::xml
