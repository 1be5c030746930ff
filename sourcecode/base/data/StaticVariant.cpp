// StaticVariant word blocks, the iterator's reads and the structural check of a word array.
#include "base/data/StaticVariant.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/text/Vocable.h"

namespace base {

namespace {

// Returned by get_string for any node that is not a string, so callers get printable text instead
// of null; get_attribute_string stores it as well.
const char kNotAString[] = "error: not a string";

// Reinterprets the bits of a float node's value word as a float; memcpy keeps this well defined
// where a pointer cast would break aliasing rules.
float word_float(int w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

// The characters of a string or written number node.
const char* node_text(const int* node) { return reinterpret_cast<const char*>(node + 2); }

}  // namespace

// ---- iterator: scalars

int StaticVariantIterator::get_int() const {
  if (!m_node) return 0;
  // Word 0 of every node is its kind, and word 1 holds an int, float bits or a string's byte
  // length. A float is truncated and text is parsed with its stored length, so a string "42" gives
  // 42.
  switch (m_node[0]) {
    case SV_INT: return m_node[1];
    case SV_FLOAT: return str::truncate_to_int(word_float(m_node[1]));
    case SV_STRING: return str::text_integer(node_text(m_node), m_node[1]);
    case SV_WRITTEN_NUMBER: return str::truncate_to_int(str::text_number(node_text(m_node), m_node[1]));
    default: return 0;
  }
}

// Same conversions as get_int, without truncation; other kinds, and a null node, read as 0.
float StaticVariantIterator::get_float() const {
  if (!m_node) return 0.0f;
  if (m_node[0] == SV_FLOAT) return word_float(m_node[1]);
  if (m_node[0] == SV_INT) return static_cast<float>(m_node[1]);
  if (is_string()) return static_cast<float>(str::text_number(node_text(m_node), m_node[1]));
  return 0.0f;
}

const char* StaticVariantIterator::get_string() const {
  if (is_string()) return node_text(m_node);
  return kNotAString;
}

int StaticVariantIterator::get_string_length() const { return is_string() ? m_node[1] : 0; }

// An element's word 2 is its name as a vocable id, turned back into the name's text; any other
// node has no label.
const unsigned char* StaticVariantIterator::get_label() const {
  return is_element() ? vocable::from_id(static_cast<unsigned>(m_node[2])) : nullptr;
}

// Counts words, not bytes. A string of length 5 takes 5/4+3 = 4 words: kind, length, and two words
// for the five characters and their terminating zero. An element stores its whole size, subtree
// included, in word 1.
int StaticVariantIterator::size() const {
  if (!m_node) return 0;
  switch (m_node[0]) {
    case SV_NIL: return 1;
    case SV_INT:
    case SV_FLOAT: return 2;
    case SV_STRING:
    case SV_WRITTEN_NUMBER: return m_node[1] / 4 + 3;
    case SV_ELEMENT: return m_node[1];
    default: return 0;
  }
}

// ---- iterator: children and attributes

int StaticVariantIterator::get_element_cnt() const { return is_element() ? m_node[5] : 0; }

// Word 6 is the offset of the child table from the node's start. Each entry is the offset of one
// child, again from the node's start, so child i is m_node plus that entry.
StaticVariantIterator StaticVariantIterator::get_element(int i) const {
  if (i < 0 || i >= get_element_cnt()) return {};
  return m_node + m_node[m_node[6] + i];
}

// Returns the n-th child, counting from 0, whose name matches. With n = 1 the first match only
// decrements n, and the second match is returned. Only element children are compared.
StaticVariantIterator StaticVariantIterator::get_element(const unsigned char* label, int n) const {
  const int k = get_element_cnt();
  if (k == 0) return {};
  const int word = static_cast<int>(vocable::id_of(label));
  const int* table = m_node + m_node[6];
  for (int i = 0; i < k; ++i) {
    const int* child = m_node + table[i];
    if (child[0] == SV_ELEMENT && child[2] == word && n-- == 0) return child;
  }
  return {};
}

// A name the vocable table does not know cannot be on any child, so the lookup ends there with a
// null iterator.
StaticVariantIterator StaticVariantIterator::get_element(const char* label, int n) const {
  const unsigned char* v = vocable::find(label);
  return v ? get_element(v, n) : StaticVariantIterator();
}

int StaticVariantIterator::get_attribute_cnt() const { return is_element() ? m_node[3] : 0; }

// Word 4 is the offset of the attribute table; its entry i points at the attribute's name word,
// which this returns for writing.
int& StaticVariantIterator::attribute_label_word(int i) { return m_node[m_node[m_node[4] + i]]; }

const unsigned char* StaticVariantIterator::get_attribute_label(int i) const {
  if (i < 0 || i >= get_attribute_cnt()) return nullptr;
  return vocable::from_id(static_cast<unsigned>(m_node[m_node[m_node[4] + i]]));
}

StaticVariantIterator StaticVariantIterator::get_attribute(int i) const {
  if (i < 0 || i >= get_attribute_cnt()) return {};
  // The value node follows directly after its name word, hence the extra 1.
  return m_node + m_node[m_node[4] + i] + 1;
}

StaticVariantIterator StaticVariantIterator::get_attribute(const unsigned char* name) const {
  const int a = get_attribute_cnt();
  if (a == 0 || !name) return {};
  const int word = static_cast<int>(vocable::id_of(name));
  const int* table = m_node + m_node[4];
  for (int i = 0; i < a; ++i) {
    if (m_node[table[i]] == word) return m_node + table[i] + 1;
  }
  return {};
}

// Unlike the other text-name lookups, this one uses find_or_add, so an unknown name is entered
// into the vocable table before the search.
StaticVariantIterator StaticVariantIterator::get_attribute(const char* name) const {
  return get_attribute(vocable::find_or_add(name));
}

bool StaticVariantIterator::get_attribute_int(const unsigned char* name, int& out) const {
  StaticVariantIterator v = get_attribute(name);
  if (v.is_nil()) return false;
  out = v.get_int();
  return true;
}

bool StaticVariantIterator::get_attribute_float(const unsigned char* name, float& out) const {
  StaticVariantIterator v = get_attribute(name);
  if (v.is_nil()) return false;
  out = v.get_float();
  return true;
}

// False only when the attribute is absent. A present attribute that is not a string still returns
// true, with out set to kNotAString.
bool StaticVariantIterator::get_attribute_string(const unsigned char* name, tString<BaseString>& out) const {
  StaticVariantIterator v = get_attribute(name);
  if (v.is_nil()) return false;
  out.clear();
  if (v.is_string())
    out.set(v.get_string(), v.get_string_length());
  else
    out = kNotAString;
  return true;
}

// These overloads return false without touching out when the name is unknown to the vocable table.
bool StaticVariantIterator::get_attribute_int(const char* name, int& out) const {
  const unsigned char* v = vocable::find(name);
  return v && get_attribute_int(v, out);
}

bool StaticVariantIterator::get_attribute_float(const char* name, float& out) const {
  const unsigned char* v = vocable::find(name);
  return v && get_attribute_float(v, out);
}

bool StaticVariantIterator::get_attribute_string(const char* name, tString<BaseString>& out) const {
  const unsigned char* v = vocable::find(name);
  return v && get_attribute_string(v, out);
}

// ---- iterator: name walks

namespace {

// Visits every name word of an element subtree by reference: the element's own name, its attribute
// names, then each child's names, depth first. Non-element nodes and subtrees deeper than
// kMaxTreeDepth are skipped.
template <class Fn>
void walk_names(int* node, int depth, Fn& fn) {
  if (!node || node[0] != SV_ELEMENT || depth > kMaxTreeDepth) return;
  fn(node[2]);
  const int* attributes = node + node[4];
  for (int i = 0; i < node[3]; ++i) fn(node[attributes[i]]);
  const int* children = node + node[6];
  for (int i = 0; i < node[5]; ++i) walk_names(node + children[i], depth + 1, fn);
}

}  // namespace

// fn receives the text of each name; context is passed through unchanged.
void StaticVariantIterator::for_each_name(void (*fn)(void*, const unsigned char*), void* context) const {
  auto visit = [&](int& word) { fn(context, vocable::from_id(static_cast<unsigned>(word))); };
  walk_names(m_node, 0, visit);
}

// Writes the id of whatever name fn returns back into the word array, so the tree then refers to
// the new names in place.
void StaticVariantIterator::remap_names(const unsigned char* (*fn)(void*, const unsigned char*), void* context) {
  auto visit = [&](int& word) {
    word = static_cast<int>(vocable::id_of(fn(context, vocable::from_id(static_cast<unsigned>(word)))));
  };
  walk_names(m_node, 0, visit);
}

// ---- StaticVariant: the block

StaticVariant::StaticVariant(const StaticVariant& other) : StaticVariantIterator() {
  *this = static_cast<const StaticVariantIterator&>(other);
}

// Takes over the block; other is left empty, so its destructor frees nothing.
StaticVariant::StaticVariant(StaticVariant&& other) noexcept
    : StaticVariantIterator(other.m_node), m_size(other.m_size), m_capacity(other.m_capacity) {
  other.m_node = nullptr;
  other.m_size = other.m_capacity = 0;
}

StaticVariant& StaticVariant::operator=(const StaticVariant& other) {
  if (this != &other) *this = static_cast<const StaticVariantIterator&>(other);
  return *this;
}

StaticVariant& StaticVariant::operator=(StaticVariant&& other) noexcept {
  if (this != &other) {
    clear();
    m_node = other.m_node;
    m_size = other.m_size;
    m_capacity = other.m_capacity;
    other.m_node = nullptr;
    other.m_size = other.m_capacity = 0;
  }
  return *this;
}

StaticVariant::~StaticVariant() { clear(); }

// Copies size() words of the iterator's node into a new block, so an element brings its whole
// subtree. A null node, an unknown kind or a failed allocation leaves this empty.
StaticVariant& StaticVariant::operator=(const StaticVariantIterator& it) {
  const int n = it.size();
  int* block = n > 0 ? static_cast<int*>(std::malloc(static_cast<size_t>(n) * 4)) : nullptr;
  if (block) std::memcpy(block, it.get_node(), static_cast<size_t>(n) * 4);
  // The source may lie in this block: release only after copying.
  clear();
  m_node = block;
  m_size = m_capacity = block ? n : 0;
  return *this;
}

void StaticVariant::clear() {
  std::free(m_node);
  m_node = nullptr;
  m_size = m_capacity = 0;
}

// Discards the contents before allocating; m_size stays 0, and capacity counts words, not bytes.
bool StaticVariant::reserve(int n) {
  clear();
  if (n < 1) return false;
  m_node = static_cast<int*>(std::malloc(static_cast<size_t>(n) * 4));
  if (!m_node) return false;
  m_capacity = n;
  return true;
}

// Keeps the contents and m_size. On failure realloc leaves the old block in place, so nothing is
// lost.
bool StaticVariant::grow(int n) {
  if (n <= m_capacity) return true;
  int* block = static_cast<int*>(std::realloc(m_node, static_cast<size_t>(n) * 4));
  if (!block) return false;
  m_node = block;
  m_capacity = n;
  return true;
}

// Shrinks the block to m_size words; an empty variant gives up its block entirely.
void StaticVariant::trim() {
  if (m_size == m_capacity) return;
  if (m_size < 1) {
    clear();
    return;
  }
  int* block = static_cast<int*>(std::realloc(m_node, static_cast<size_t>(m_size) * 4));
  if (!block) return;  // keeping the larger block is harmless
  m_node = block;
  m_capacity = m_size;
}

// ---- structural check

namespace {

// Walks a word array node by node, checking that every offset and size stays inside its parent,
// and rewrites name words through mapName as it goes. bad and why hold the first failure's word
// index and reason.
struct Checker {
  int* w;
  unsigned (*mapName)(void*, unsigned);
  void* context;
  int bad = 0;
  const char* why = nullptr;

  bool fail(int64_t at, const char* reason) {
    bad = static_cast<int>(at);
    why = reason;
    return false;
  }

  // With mapName the word is translated, and 0 rejects it; without mapName the word stays only if
  // the vocable table knows it. The result is written back, so a check also changes the array.
  bool name(int64_t at) {
    const unsigned word = static_cast<unsigned>(w[at]);
    const unsigned mapped = mapName ? mapName(context, word) : (vocable::from_id(word) ? word : 0u);
    if (mapped == 0) return fail(at, "name word not in the name table");
    w[at] = static_cast<int>(mapped);
    return true;
  }

  // Checks the node at pos that must end at or before end; gives its size.
  bool node(int64_t pos, int64_t end, int depth, bool atomOnly, int64_t& size) {
    if (pos >= end) return fail(pos, "node starts past the end of its parent");
    switch (w[pos]) {
      case SV_NIL: size = 1; return true;
      case SV_INT:
      case SV_FLOAT:
        size = 2;
        return pos + 2 <= end || fail(pos, "number node cut short");
      case SV_STRING:
      case SV_WRITTEN_NUMBER: {
        if (pos + 2 > end) return fail(pos, "string node cut short");
        const int length = w[pos + 1];
        if (length < 0) return fail(pos + 1, "negative string length");
        // Leaves room for the characters plus their terminating zero. For example, length 4 gives
        // 4 words, whose two text words hold four characters, the zero and three spare bytes.
        size = length / 4 + 3;
        if (pos + size > end) return fail(pos + 1, "string runs past the end of its parent");
        const char* text = reinterpret_cast<const char*>(w + pos + 2);
        // The byte at length must be the terminating zero; any bytes after it are padding and go
        // unchecked.
        if (text[length] != 0) return fail(pos, "string not terminated");
        if (w[pos] == SV_WRITTEN_NUMBER && !str::is_whole_number(text, length))
          return fail(pos, "written number that is no number");
        return true;
      }
      case SV_ELEMENT:
        // Attribute values must be single atoms, so walk_names never needs to descend into them.
        if (atomOnly) return fail(pos, "element as attribute value");
        return element(pos, end, depth, size);
      default: return fail(pos, "unknown node kind");
    }
  }

  // Positions are int64_t so that pos plus a size read from the array cannot overflow before it is
  // compared with end.
  bool element(int64_t pos, int64_t end, int depth, int64_t& size) {
    if (depth >= kMaxTreeDepth) return fail(pos, "elements nested too deep");
    if (pos + 7 > end) return fail(pos, "element header cut short");
    size = w[pos + 1];
    // Header words, all relative to pos: 1 size, 2 name, 3 attribute count, 4 attribute table
    // offset, 5 child count, 6 child table offset.
    const int64_t a = w[pos + 3], atTable = w[pos + 4], k = w[pos + 5], ctTable = w[pos + 6];
    if (size < 7 || pos + size > end) return fail(pos + 1, "element size outside its parent");
    if (a < 0 || k < 0) return fail(pos + 3, "negative attribute or child count");
    // The tables must close the element: the attribute table, then the child table, ending exactly
    // at size. For example, one int attribute and no children gives atTable 10 (a 7-word header, a
    // name word and a 2-word value), ctTable 11 and size 11.
    if (atTable < 7 || atTable + a != ctTable || ctTable + k != size)
      return fail(pos + 4, "element tables do not close the element");
    if (!name(pos + 2)) return false;
    const int64_t bodyEnd = pos + atTable;
    int64_t cur = 7;
    for (int64_t i = 0; i < a; ++i) {
      if (pos + cur >= bodyEnd) return fail(pos + cur, "attribute past the element body");
      // Attributes must lie in table order, each right after the one before. An entry pointing
      // anywhere else is rejected, even if it would land on a valid node.
      if (w[pos + atTable + i] != cur) return fail(pos + atTable + i, "attribute table entry out of place");
      if (!name(pos + cur)) return false;
      int64_t vsize = 0;
      if (!node(pos + cur + 1, bodyEnd, depth + 1, true, vsize)) return false;
      cur += 1 + vsize;
    }
    // Children follow the last attribute, in table order, and must stay inside the body.
    for (int64_t i = 0; i < k; ++i) {
      if (w[pos + ctTable + i] != cur) return fail(pos + ctTable + i, "child table entry out of place");
      int64_t csize = 0;
      if (!node(pos + cur, bodyEnd, depth + 1, false, csize)) return false;
      cur += csize;
    }
    // Any gap between the last child and the tables is an error, so the body holds no unchecked
    // words.
    if (pos + cur != bodyEnd) return fail(pos + 4, "element body does not end at its tables");
    return true;
  }
};

}  // namespace

// Checks and remaps a whole word array whose root node must fill exactly count words. On failure,
// bad is the word index and why is the reason.
bool static_variant_validate(int* words, int count, unsigned (*mapName)(void*, unsigned), void* context,
                             int& bad, const char*& why) {
  bad = 0;
  why = nullptr;
  if (!words || count < 1) {
    why = "no words";
    return false;
  }
  Checker c{words, mapName, context};
  int64_t size = 0;
  if (!c.node(0, count, 0, false, size)) {
    bad = c.bad;
    why = c.why;
    return false;
  }
  // bad then points at the first word past the root node.
  if (size != count) {
    why = "words left over after the root node";
    bad = static_cast<int>(size);
    return false;
  }
  return true;
}

}  // namespace base
