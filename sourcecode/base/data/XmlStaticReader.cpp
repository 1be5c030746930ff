// The XML word reader: parses the dialect straight into StaticVariant words, every node written
// once, the element tables filled in after the children by walking the written nodes.
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/File.h"
#include "base/data/StaticVariant.h"
#include "base/text/Text.h"
#include "base/text/Vocable.h"
#include "base/data/Xml.h"
#include "base/data/XmlScan.h"
#include "base/system.h"

namespace base {

namespace {

using xml_scan::st_Error;
using xml_scan::fail;

class cl_WordParser {
 public:
  // Writes into a block that grows with need (owner given) or into [words, words + capacity); at
  // most nodes elements, attributes and texts (xml_scan::node_budget).
  cl_WordParser(StaticVariant* owner, int* words, int capacity, long long nodes = LLONG_MAX)
      : m_owner(owner), m_words(words), m_capacity(capacity), m_nodesLeft(nodes) {}

  bool element(const char*& p, int depth);
  int used() const { return m_used; }
  long long nodes_left() const { return m_nodesLeft; }
  const st_Error& error() const { return m_error; }

 private:
  // Room for n more words (the block grown when it has an owner), or false (m_error says why).
  bool room(int n, const char* at) { return m_used + n <= m_capacity || grow(n, at); }
  bool grow(int n, const char* at);

  // string node -> [3, L, characters, NUL, zero padding]
  // The text or value [p, p + length) as read (through decode unless null); false when the words
  // do not fit. A written number is laid out the same with its own kind.
  bool string_node(const char* p, int length, int (*decode)(const char*, int, char*)) {
    if (!room(3 + length / 4, p)) return false;
    int* w = m_words + m_used;
    char* chars = reinterpret_cast<char*>(w + 2);
    int words = length / 4 + 1;
    if (decode) {
      length = decode(p, length, chars);
      words = length / 4 + 1;
      std::memset(chars + length, 0, static_cast<size_t>(words * 4 - length));
    } else {
      w[1 + words] = 0;  // the terminator and padding, then the characters
      std::memcpy(chars, p, static_cast<size_t>(length));
    }
    w[0] = SV_STRING;
    w[1] = length;
    m_used += 2 + words;
    return true;
  }

  // The node of an attribute's value that is no float as written: a written number, or text,
  // which once decoded may still be a number ("&#53;").
  bool value_node(const xml_scan::st_Attribute& a, xml_scan::en_ValueType type) {
    const int at = m_used;
    if (!string_node(a.value, a.valueLength, a.plain ? nullptr : xml_scan::decode_value)) return false;
    double number = 0.0;
    if (type == xml_scan::TYPE_TEXT && !a.plain)
      type = xml_scan::value_type(reinterpret_cast<const char*>(m_words + at + 2), m_words[at + 1], number);
    if (type == xml_scan::TYPE_FLOAT) {
      m_used = at;
      return float_node(static_cast<float>(number), a.value);
    }
    if (type == xml_scan::TYPE_WRITTEN_NUMBER) m_words[at] = SV_WRITTEN_NUMBER;
    return true;
  }

  // float node -> [2, bits]
  bool float_node(float number, const char* at) {
    if (!room(2, at)) return false;
    m_words[m_used] = SV_FLOAT;
    std::memcpy(m_words + m_used + 1, &number, 4);
    m_used += 2;
    return true;
  }

  // Whether the element whose attribute offsets stand on the stack from mark on (count of them,
  // its node at base) already has an attribute named id: a short scan for the usual few, a set
  // (built at the first need, in seen) past them.
  bool named_before(unsigned id, int base, size_t mark, int count,
                    std::unique_ptr<std::unordered_set<unsigned>>& seen) {
    constexpr int kScanLimit = 16;
    if (count < kScanLimit) {
      for (int i = 0; i < count; ++i)
        if (static_cast<unsigned>(m_words[base + m_offsets[mark + static_cast<size_t>(i)]]) == id) return true;
      return false;
    }
    if (!seen) {
      seen = std::make_unique<std::unordered_set<unsigned>>();
      for (int i = 0; i < count; ++i)
        seen->insert(static_cast<unsigned>(m_words[base + m_offsets[mark + static_cast<size_t>(i)]]));
    }
    return !seen->insert(id).second;
  }

  StaticVariant* m_owner;
  xml_scan::cl_NameCache m_names;
  std::vector<int> m_offsets;  // attribute and child offsets of the open elements, innermost last
  int* m_words;
  int m_capacity;
  int m_used = 0;
  st_Error m_error;
  long long m_nodesLeft;
};

bool cl_WordParser::grow(int n, const char* at) {
  if (!m_owner) return fail(m_error, at, "word block too small");
  const long long want = static_cast<long long>(m_used) + n + m_capacity + 64;
  if (want > 0x1fffffff || !m_owner->grow(static_cast<int>(want))) return fail(m_error, at, "tree too large");
  m_words = m_owner->get_words();
  m_capacity = m_owner->get_capacity();
  return true;
}

bool cl_WordParser::element(const char*& p, int depth) {
  // The reader of one element: where its node starts, and the offsets of its attributes and
  // children on the parser's stack from mark on, so the tables are written without reading the
  // nodes again (a large element's first children have long left the cache).
  struct st_Node {
    cl_WordParser& parser;
    int base = 0;
    size_t mark = 0;
    int attributes = 0;
    std::unique_ptr<std::unordered_set<unsigned>> seen;  // its attributes' names, past a few

    bool open(const char* lt, const char* name, int length, uint32_t hash) {
      if (!xml_scan::take_node(parser.m_nodesLeft, parser.m_error, lt)) return false;
      base = parser.m_used;
      mark = parser.m_offsets.size();
      if (!parser.room(7, lt)) return false;
      parser.m_words[base] = SV_ELEMENT;
      // An empty name still gets a non-zero id (the empty name), so the record's table stays whole.
      parser.m_words[base + 2] = static_cast<int>(parser.m_names.id(name, length, hash));
      parser.m_used += 7;
      return true;
    }
    bool attribute(const xml_scan::st_Attribute& a) {
      if (!xml_scan::take_node(parser.m_nodesLeft, parser.m_error, a.name) || !parser.room(1, a.name)) return false;
      const unsigned id = parser.m_names.id(a.name, a.nameLength, a.nameHash);
      if (parser.named_before(id, base, mark, attributes, seen))
        return xml_scan::fail_about(parser.m_error, a.name, "attribute \"{}\" given twice", a.name, a.nameLength);
      parser.m_offsets.push_back(parser.m_used - base);
      parser.m_words[parser.m_used++] = static_cast<int>(id);
      ++attributes;
      // A number a float prints as written is a float node; any other ("007", "10.50",
      // "123456789") a written number, its text as written.
      double number;
      const xml_scan::en_ValueType type = xml_scan::attribute_type(a, number);
      if (type == xml_scan::TYPE_FLOAT) return parser.float_node(static_cast<float>(number), a.value);
      return parser.value_node(a, type);
    }
    bool child(const char*& p, int depth) {
      parser.m_offsets.push_back(parser.m_used - base);
      return parser.element(p, depth);
    }
    bool text(const char* p, int length, bool plain) {
      if (!xml_scan::take_node(parser.m_nodesLeft, parser.m_error, p)) return false;
      const int at = parser.m_used;
      if (!parser.string_node(p, length, plain ? nullptr : xml_scan::decode_text)) return false;
      if (parser.m_words[at + 1] == 0)
        parser.m_used = at;  // an empty CDATA section is no text
      else
        parser.m_offsets.push_back(at - base);
      return true;
    }
  };
  st_Node node{*this, 0, 0, 0, nullptr};
  if (!xml_scan::element(p, depth, node, m_error)) return false;
  const int base = node.base;
  const int attributes = node.attributes;
  const int entries = static_cast<int>(m_offsets.size() - node.mark);
  const int children = entries - attributes;

  // The attribute table, then the child table, straight behind the nodes.
  if (!room(entries, p)) return false;
  int* w = m_words + base;
  const int table = m_used - base;
  w[3] = attributes;
  w[4] = table;
  w[5] = children;
  w[6] = table + attributes;
  if (entries) std::memcpy(w + table, m_offsets.data() + node.mark, static_cast<size_t>(entries) * 4);
  m_offsets.resize(node.mark);
  w[1] = table + entries;
  m_used = base + table + entries;
  return true;
}

// The error's line in the log, or, for a quiet read, into *problem.
void report(const char* file, const char* text, const st_Error& e, std::string* problem) {
  if (problem)
    *problem = xml_scan::error_text(text, e);
  else
    sys::Output("ERROR: xml-file '%s': %s\n", file, xml_scan::error_text(text, e).c_str());
}

// What parse_into takes after the element it reads: what may follow a file's one root element
// (only_misc_after_root), that and further whole root elements, or anything (the element sought
// in a file of several).
enum en_After { ONE_ROOT, FIRST_OF_ROOTS, ANYTHING };

// The roots after a file's first, each read whole into a scratch block and let go, with what may
// stand between them; false (e says where) for a root left open or text between them. nodes: what
// the budget of the text leaves for them.
bool only_roots_after(const char* p, st_Error& e, long long nodes) {
  for (;;) {
    if (!xml_scan::skip_misc(p, e)) return false;
    if (*p == 0) return true;
    if (*p != '<') return fail(e, p, "text after the root element");
    StaticVariant scratch;
    if (!scratch.reserve(64)) return fail(e, p, "no memory for the words");
    cl_WordParser parser(&scratch, scratch.get_words(), scratch.get_capacity(), nodes);
    if (!parser.element(p, 0)) {
      e = parser.error();
      return false;
    }
    nodes = parser.nodes_left();
  }
}

// Parses the element at p into out (replacing it), growing the block as needed, and checks what
// follows it as after says. A failure is reported as report does.
bool parse_into(StaticVariant& out, const char* text, const char* p, const char* name, en_After after,
                std::string* problem = nullptr) {
  const int length = static_cast<int>(std::strlen(p));
  // Five words for every eight characters hold the usual document (a scene full of numbers kept
  // as written takes a little more than four): a block grown while it is filled is a new one,
  // whose every page the system must first hand out, which took longer than the reading.
  const int words = length / 8 * 5 + 64;
  if (!out.reserve(words)) {
    if (problem)
      *problem = "no memory for " + std::to_string(words) + " words";
    else
      sys::Output("ERROR: xml-file '%s': no memory for %d words\n", name, words);
    return false;
  }
  cl_WordParser parser(&out, out.get_words(), out.get_capacity(), xml_scan::node_budget(std::strlen(text)));
  st_Error rest;
  const bool read = parser.element(p, 0);
  if (!read || (after == ONE_ROOT && !xml_scan::only_misc_after_root(p, rest)) ||
      (after == FIRST_OF_ROOTS && !only_roots_after(p, rest, parser.nodes_left()))) {
    report(name, text, read ? rest : parser.error(), problem);
    out.clear();
    return false;
  }
  out.set_size(parser.used());
  out.trim();
  return true;
}

bool load_text(const FileName& name, Text& text) {
  File f(name, File::STATUS_READ);
  const char* file = name.c_str();
  if (!f.is_open()) {
    sys::Output("xml-file %s not found.\n", file);
    return false;
  }
  if (f.get_size() > xml::kMaxFileSize) {
    sys::Output("ERROR: %s: too large (%d bytes, at most %d)\n", file, f.get_size(), xml::kMaxFileSize);
    return false;
  }
  if (!f.read_textfile(text)) {
    if (f.get_size() == 0)
      sys::Output("ERROR: xml-file '%s': no element where one must start (the file is empty) at line 1, column 1\n",
                  file);
    else
      sys::Output("ERROR: xml-file '%s' could not be read\n", file);
    return false;
  }
  return xml_scan::whole_text(text.c_str(), static_cast<size_t>(text.size()), file);
}

}  // namespace

bool xml_parse_static_variant(int*& cursor, int* end, const char*& text) {
  if (!cursor || !text || end < cursor) return false;
  cl_WordParser parser(nullptr, cursor, static_cast<int>(end - cursor));
  const char* p = text;
  if (!parser.element(p, 0)) return false;
  cursor += parser.used();
  text = p;
  return true;
}

namespace xml {

namespace {
// The readers proper; the public functions run them under guard_memory. after: what may follow the
// root element; problem: where a quiet read puts what it refuses, null to log it.
bool read_static_text_unguarded(StaticVariant& out, const char* text, const char* name, en_After after,
                                std::string* problem = nullptr);
bool read_multi_root_file_unguarded(StaticVariant& out, const FileName& file, const char* root);
}  // namespace

bool read_text(StaticVariant& out, const char* text, const char* name) {
  const bool ok = xml_scan::guard_memory(name, [&] { return read_static_text_unguarded(out, text, name, ONE_ROOT); });
  if (!ok) out.clear();
  return ok;
}

namespace {
bool read_static_text_unguarded(StaticVariant& out, const char* text, const char* name, en_After after,
                                std::string* problem) {
  out.clear();
  if (!text) return false;
  std::string converted;
  text = xml_scan::as_utf8(text, converted);
  const char* start = text;
  st_Error e;
  if (!xml_scan::skip_prolog(start, e)) {
    report(name, text, e, problem);
    return false;
  }
  return parse_into(out, text, start, name, after, problem);
}
}  // namespace

bool read_text_quietly(StaticVariant& out, const char* text, size_t size, std::string& problem) {
  out.clear();
  st_Error e;
  if (!xml_scan::whole_text(text, size, e)) {
    problem = xml_scan::error_text(text, e);
    return false;
  }
  try {
    if (read_static_text_unguarded(out, text, "", ONE_ROOT, &problem)) return true;
  } catch (const std::bad_alloc&) {
    problem = "out of memory";
  }
  out.clear();
  return false;
}

bool read_file(StaticVariant& out, const FileName& file) {
  out.clear();
  const bool ok = xml_scan::guard_memory(file.c_str(), [&] {
    Text text;
    if (!load_text(file, text)) return false;
    return read_text(out, text.c_str(), file.c_str());
  });
  if (!ok) out.clear();
  return ok;
}

bool read_first_root_file(StaticVariant& out, const FileName& file) {
  out.clear();
  const bool ok = xml_scan::guard_memory(file.c_str(), [&] {
    Text text;
    return load_text(file, text) && read_static_text_unguarded(out, text.c_str(), file.c_str(), FIRST_OF_ROOTS);
  });
  if (!ok) out.clear();
  return ok;
}

bool read_multi_root_file(StaticVariant& out, const FileName& file, const char* root) {
  const bool ok = xml_scan::guard_memory(file.c_str(), [&] { return read_multi_root_file_unguarded(out, file, root); });
  if (!ok) out.clear();
  return ok;
}

namespace {
bool read_multi_root_file_unguarded(StaticVariant& out, const FileName& file, const char* root) {
  out.clear();
  Text text;
  if (!load_text(file, text)) return false;
  tString<BaseString> pattern("<");
  pattern += root;
  pattern += ">";
  std::string converted;
  const char* utf8 = xml_scan::as_utf8(text.c_str(), converted);
  const char* start = std::strstr(utf8, pattern.c_str());
  if (!start) {
    sys::Output("ERROR: xml-file '%s': no element '%s'\n", file.c_str(), pattern.c_str());
    return false;
  }
  return parse_into(out, utf8, start, file.c_str(), ANYTHING);
}
}  // namespace

}  // namespace xml

}  // namespace base
