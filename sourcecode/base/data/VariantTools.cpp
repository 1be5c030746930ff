// Variant paths and tree utilities.

#include "base/data/VariantTools.h"

#include <cstring>
#include <vector>

#include "base/data/VariantTypes.h"

namespace base {

namespace {

// Forward and back slashes both split a path, so "a/b" and "a\b" walk the same elements.
inline bool is_separator(char c) { return c == '/' || c == '\\'; }

// Cuts the next non-empty component from *p: start and length; false at the end of the path.
bool next_component(const char*& p, const char*& start, int& length) {
  while (*p && is_separator(*p)) ++p;
  // Leading and repeated separators are skipped first, so "//a//b" yields "a" and then "b". A path
  // made only of separators ends here with false.
  if (!*p) return false;
  start = p;
  while (*p && !is_separator(*p)) ++p;
  // The length runs up to the next separator or the terminator. p is left on that separator, ready
  // for the next call.
  length = static_cast<int>(p - start);
  return true;
}

// The check goes by kind(), so plain arrays and atomic values give null. Callers use this to
// refuse anything but an element.
dt_element* element_of(Variant& v) {
  Variant::datatype* d = v.get_datatype();
  return d->kind() == Variant::datatype::K_ELEMENT ? static_cast<dt_element*>(d) : nullptr;
}

// Elements pass too: dt_element is built on dt_array (its number_to_text calls dt_array's), so the
// cast serves both kinds.
dt_array* as_array(Variant& v) {
  Variant::datatype* d = v.get_datatype();
  const auto k = d->kind();
  return k == Variant::datatype::K_ARRAY || k == Variant::datatype::K_ELEMENT ? static_cast<dt_array*>(d) : nullptr;
}

// Walks the element components of path[0, end) from v.
Variant* walk(Variant& v, const char* path, const char* end, bool create) {
  // With an empty path, or one made only of separators, the loop never runs and v itself is
  // returned.
  Variant* node = &v;
  const char* p = path;
  const char* start;
  int length;
  while (p < end && next_component(p, start, length)) {
    // next_component stops only at a separator or the terminator, so a component running past end
    // is cut back to it. For example, "a/bc" with end after "a/b" gives "b".
    if (start + length > end) length = static_cast<int>(end - start);
    if (length <= 0) break;
    dt_element* e = element_of(*node);
    // Only element children can match. A node that is not an element has none, so in create mode
    // it always gets a new child.
    Variant* next = e ? e->find_child_element(start, length) : nullptr;
    if (!next) {
      if (!create) return nullptr;
      // Index 0 when the node is not an array, else its current size, so a new child goes after
      // the existing ones. It is then labelled with the component.
      next = &(*node)[node->is_array() ? node->size() : 0];
      next->set_element(start, length);
    }
    node = next;
  }
  return node;
}

// The text of a value as get_attribute_string gives it, without the shared number buffers:
// numbers print into scratch. Null for nil and nodes.
const char* value_text(const Variant& v, tString<BaseString>& scratch) {
  // A string is returned as its own buffer, with no copy. A number lives in scratch and holds only
  // until the next print into the same scratch.
  if (v.is_string()) return v.get_string();
  if (!v.is_atomic()) return nullptr;
  v.print_to(scratch);
  return scratch.get_buffer();
}

// Whether the child element c has attribute attr (length n) with the text value.
bool attribute_text_equals(const Variant& c, const char* attr, int n, const char* value, bool nocase,
                           tString<BaseString>& scratch) {
  // The cast assumes c is an element; both callers check is_element before calling.
  const auto* e = static_cast<const dt_element*>(c.get_datatype());
  const int i = e->find_attribute_index(attr, n);
  if (i < 0) return false;
  const char* text = value_text(e->m_attributes[static_cast<size_t>(i)]->value, scratch);
  return (nocase ? str::compare_nocase(text, value) : str::compare(text, value)) == 0;
}

inline bool is_element(const Variant* c) { return c->get_datatype()->kind() == Variant::datatype::K_ELEMENT; }

// Only direct children are searched, in order, and the first match wins. One scratch serves every
// child, each print replacing the last.
Variant* find_by_attribute(Variant& v, const char* attr, const char* value, bool nocase) {
  dt_element* e = element_of(v);
  if (!e) return nullptr;
  // The attribute name is measured once and reused for every child.
  const int n = str::len(attr);
  tString<BaseString> scratch;
  for (Variant* c : e->m_children)
    if (is_element(c) && attribute_text_equals(*c, attr, n, value, nocase, scratch)) return c;
  return nullptr;
}

}  // namespace

// ---- paths

Variant* Variant::operator()(const char* path) {
  // A null path gives null here, while variant_get_element_by_path gives v itself. This form never
  // creates.
  if (!path) return nullptr;
  return walk(*this, path, path + std::strlen(path), false);
}

// Casting away const works here because walk with create false only reads the tree.
const Variant* Variant::operator()(const char* path) const { return const_cast<Variant&>(*this)(path); }

Variant* variant_get_element_by_path(Variant& v, const char* path, bool create) {
  if (!path) return &v;
  return walk(v, path, path + std::strlen(path), create);
}

// Gives the text after the last separator: "a/b/c" gives "c", a path with no separator gives all
// of it, and "a/" gives an empty text.
tString<BaseString> path_get_attribute_label(const char* path) {
  const int n = str::len(path);
  int i = n;
  while (i > 0 && !is_separator(path[i - 1])) --i;
  return tString<BaseString>(path ? path + i : nullptr);
}

Variant* variant_get_attribute_by_path(Variant& v, const char* path, bool create) {
  const int n = str::len(path);
  int i = n;
  while (i > 0 && !is_separator(path[i - 1])) --i;
  // The element part is path[0, i), trailing separator included: "a/b/name" walks "a/b/". With no
  // separator, the attribute is looked up on v itself.
  Variant* e = i > 0 ? walk(v, path, path + i, create) : &v;
  if (!e) return nullptr;
  const char* name = path ? path + i : "";
  // In create mode a missing attribute is added; otherwise a missing one gives null.
  return create ? e->attribute(name) : e->get_attribute(name);
}

// ---- searches

Variant* variant_find_or_add_element(Variant& v, const char* label) {
  // The first element child with this label is returned; a new child is added only when there is
  // none.
  if (Variant* e = v.get_element(label)) return e;
  return &v.add_element(label);
}

Variant* variant_find_element_by_attribute_value(Variant& v, const char* attr, const char* value) {
  return find_by_attribute(v, attr, value, false);
}

Variant* variant_find_element_by_attribute_value_case_insensitiv(Variant& v, const char* attr, const char* value) {
  return find_by_attribute(v, attr, value, true);
}

// ---- removal

void variant_remove_elements_nil(Variant& v) {
  // Works for plain arrays and elements alike; other values are left untouched.
  if (dt_array* a = as_array(v)) a->remove_nil_children();
}

void variant_remove_elements(Variant& v, const char* label) {
  dt_element* e = element_of(v);
  if (!e) return;
  // Matches are only marked nil here and all dropped in one pass afterwards. Removing them inside
  // the loop would shift m_children under it.
  for (Variant* c : e->m_children)
    if (c->is_element() && str::compare(c->get_label(), label) == 0) c->set_nil();
  e->remove_nil_children();
}

void variant_remove_elements_by_attribute_value(Variant& v, const char* attr, const char* value) {
  dt_element* e = element_of(v);
  if (!e) return;
  const int n = str::len(attr);
  tString<BaseString> scratch;
  // Same mark-then-remove pattern, with the exact, case-sensitive comparison.
  for (Variant* c : e->m_children)
    if (is_element(c) && attribute_text_equals(*c, attr, n, value, false, scratch)) c->set_nil();
  e->remove_nil_children();
}

// ---- edits

void variant_add_attribute_recursive(Variant& v, const char* name, const Variant& value) {
  // The recursion stops at any child that is not an element, because element_of returns null for
  // it.
  dt_element* e = element_of(v);
  if (!e) return;
  e->attribute(name)->copy(value);
  // The attribute is set on v and on every element below it, each getting its own copy of value.
  for (Variant* c : e->m_children) variant_add_attribute_recursive(*c, name, value);
}

void variant_merge_variant(Variant& dst, const Variant& src) {
  // A node merged into itself, or either side not an element, leaves dst unchanged.
  if (&dst == &src || !dst.is_element() || !src.is_element()) return;
  const int attributes = src.attribute_cnt();
  // Attributes are matched by label, so a same-named attribute in dst is overwritten.
  for (int i = 0; i < attributes; ++i) dst.attribute(src.get_attribute_label(i))->copy(*src.attribute(i));
  const int children = src.size();
  for (int i = 0; i < children; ++i) {
    const Variant& c = src[i];
    // An element child replaces the first dst child with the same label as a whole. If src has two
    // "x" children, both copy into that one target and the second wins. Other children are
    // appended.
    Variant* target = c.is_element() ? dst.get_element(c.get_label()) : nullptr;
    if (target)
      target->copy(c);
    else
      variant_append_variant(dst, c);
  }
}

Variant& variant_append_variant(Variant& dst, const Variant& src) {
  Variant copy(src);  // src may be dst itself or one of its children
  Variant& c = dst[dst.is_array() ? dst.size() : 0];
  c.cut(copy);
  return c;
}

// The walk is pre-order: fn sees v before its children.
void variant_for_each(Variant& v, const char* label, void (*fn)(Variant&)) {
  if (!v.is_element()) return;
  if (str::compare(v.get_label(), label) == 0) fn(v);
  // fn may add or remove children of v: re-read the size on every step.
  for (int i = 0; i < v.size() && v.is_element(); ++i) variant_for_each(*v.child(i), label, fn);
}

// A stable bubble sort on the attribute text. Comparison is textual, so "10" sorts before "9".
void variant_sort_by_attribute(Variant& v, const char* attr) {
  dt_array* a = as_array(v);
  if (!a || a->m_children.size() < 2) return;
  // The keys are taken once; a child without a key never moves past a neighbour.
  struct key {
    bool present = false;
    tString<BaseString> text;
  };
  const size_t n = a->m_children.size();
  std::vector<key> keys(n);
  for (size_t i = 0; i < n; ++i) {
    const Variant* c = a->m_children[i];
    // Children that are not elements, or lack the attribute, get no key.
    const Variant* value = c->is_element() ? c->get_attribute(attr) : nullptr;
    if (!value) continue;
    keys[i].present = true;
    tString<BaseString> scratch;
    keys[i].text = value_text(*value, scratch);
  }
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (size_t i = 0; i + 1 < n; ++i) {
      // A pair with a keyless side never swaps, so keyless children split the list into runs
      // sorted separately. For example, "b", (none), "a" stays as it is.
      if (!keys[i].present || !keys[i + 1].present) continue;
      if (str::compare(keys[i].text, keys[i + 1].text) <= 0) continue;
      // Child and key are swapped together so the two lists stay aligned.
      std::swap(a->m_children[i], a->m_children[i + 1]);
      std::swap(keys[i], keys[i + 1]);
      exchanged = true;
    }
  }
}

// Kinds are compared first through the is_* flags, so an int 1 and a double 1.0 are unequal.
bool variant_equal(const Variant& a, const Variant& b) {
  if (&a == &b) return true;
  if (a.is_void() || b.is_void()) return a.is_void() && b.is_void();
  if (a.is_int() != b.is_int() || a.is_float() != b.is_float() || a.is_double() != b.is_double() ||
      a.is_string() != b.is_string() || a.is_pointer() != b.is_pointer() || a.is_array() != b.is_array() ||
      a.is_element() != b.is_element())
    return false;
  if (a.is_int()) return a.get_int() == b.get_int();
  if (a.is_float()) return a.get_float() == b.get_float();
  if (a.is_double()) return a.get_double() == b.get_double();
  if (a.is_string()) return str::compare(a.get_string(), b.get_string()) == 0;
  if (a.is_pointer()) return a.get_pointer() == b.get_pointer();
  if (!a.is_array()) return false;  // a datatype of its own kind: no way to compare it
  // Elements must match in label, attribute count and child count before the contents are checked.
  if (str::compare(a.get_label(), b.get_label()) != 0 || a.attribute_cnt() != b.attribute_cnt() ||
      a.size() != b.size())
    return false;
  // Attributes are compared by position, so the same attributes in another order make the nodes
  // unequal.
  for (int i = 0; i < a.attribute_cnt(); ++i)
    if (str::compare(a.get_attribute_label(i), b.get_attribute_label(i)) != 0 ||
        !variant_equal(*a.attribute(i), *b.attribute(i)))
      return false;
  for (int i = 0; i < a.size(); ++i)
    if (!variant_equal(a[i], b[i])) return false;
  return true;
}

// ---- conversions

Variant variant_labeled_element(const char* label, const char* text) {
  // A null text is stored as an empty string value.
  Variant v;
  v.set_element(label);
  v.attribute("label")->set_string(text ? text : "");
  return v;
}

void variant_stringlist_to_variant(Variant& v, const list<tString<BaseString>>& items) {
  // The list is built in a local Variant and cut into v at the end, so v is replaced in a single
  // step.
  Variant result;
  result.set_element("List");
  for (const tString<BaseString>& item : items) result.add_element("String").attribute("value")->set_string(item.c_str());
  v.cut(result);
}

void variant_variant_to_stringlist(list<tString<BaseString>>& items, const Variant& v) {
  // items is emptied first, so a v that is not an element yields an empty list.
  items.clear();
  if (!v.is_element()) return;
  const int n = v.size();
  for (int i = 0; i < n; ++i) {
    const Variant& c = v[i];
    // Only children labelled "String" count, and only those whose "value" attribute gives a text.
    if (!c.is_element() || str::compare(c.get_label(), "String") != 0) continue;
    tString<BaseString> text;
    if (c.get_attribute_string("value", text)) items.push_back(text);
  }
}

}  // namespace base
