// The XML reader that builds Variant trees: the same grammar as the word reader.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/File.h"
#include "base/FileTools.h"
#include "base/data/Binary.h"
#include "base/data/Variant.h"
#include "base/data/VariantTypes.h"
#include "base/data/Xml.h"
#include "base/data/XmlAttributeIndex.h"
#include "base/data/XmlScan.h"
#include "base/system.h"
#include "base/text/Text.h"

namespace base {

namespace {

using xml_scan::st_Error;

class cl_VariantParser {
 public:
  // At most node_budget(textBytes) nodes (unbounded until called).
  explicit cl_VariantParser(size_t textBytes = SIZE_MAX / 2) : m_nodesLeft(xml_scan::node_budget(textBytes)) {}
  bool element(const char*& p, Variant& out, int depth);
  const st_Error& error() const { return m_error; }

 private:
  // A text or value as read, decoded into the buffer; its length there.
  template <class Decode>
  int decoded(const char* p, int length, Decode decode) {
    m_buffer.resize(static_cast<size_t>(length) + 1);
    length = decode(p, length, m_buffer.data());
    m_buffer[static_cast<size_t>(length)] = 0;
    return length;
  }
  void set_value(Variant& v, const xml_scan::st_Attribute& a) {
    double number;
    const char* p = a.value;
    int length = a.valueLength;
    xml_scan::en_ValueType type = xml_scan::attribute_type(a, number);
    if (type == xml_scan::TYPE_TEXT && !a.plain) {
      length = decoded(p, length, xml_scan::decode_value);
      p = m_buffer.data();
      type = xml_scan::value_type(p, length, number);
    }
    if (type == xml_scan::TYPE_FLOAT)
      v.set_float(static_cast<float>(number));
    else if (type == xml_scan::TYPE_WRITTEN_NUMBER)
      v.set_datatype(new dt_written_number(p, length, number));
    else
      v.set_string(p, length);
  }

  st_Error m_error;
  std::string m_buffer;
  long long m_nodesLeft;
};

bool cl_VariantParser::element(const char*& p, Variant& out, int depth) {
  // The reader of one element: the element's Variant and its attribute index.
  struct st_Node {
    cl_VariantParser& parser;
    Variant& out;
    dt_element* e = nullptr;
    xml_scan::cl_AttributeIndex attributes{nullptr};

    bool open(const char* lt, const char* name, int length, uint32_t) {
      if (!xml_scan::take_node(parser.m_nodesLeft, parser.m_error, lt)) return false;
      e = new dt_element(name, length);
      out.set_datatype(e);
      attributes = xml_scan::cl_AttributeIndex(e);
      return true;
    }
    bool attribute(const xml_scan::st_Attribute& a) {
      if (!xml_scan::take_node(parser.m_nodesLeft, parser.m_error, a.name)) return false;
      bool added;
      Variant* value = attributes.find_or_add(a.name, a.nameLength, &added);
      if (!added)
        return xml_scan::fail_about(parser.m_error, a.name, "attribute \"{}\" given twice", a.name, a.nameLength);
      parser.set_value(*value, a);
      return true;
    }
    bool child(const char*& p, int depth) { return parser.element(p, e->append(), depth); }
    bool text(const char* p, int length, bool plain) {
      if (!xml_scan::take_node(parser.m_nodesLeft, parser.m_error, p)) return false;
      if (!plain) {
        length = parser.decoded(p, length, xml_scan::decode_text);
        p = parser.m_buffer.data();
      }
      if (length) e->append().set_string(p, length);  // an empty CDATA section is no text
      return true;
    }
  };
  st_Node node{*this, out};
  return xml_scan::element(p, depth, node, m_error);
}

}  // namespace

int xml_parse_variant(const tString<BaseString>& text, Variant& out, int position) {
  if (position < 0 || position > text.size()) return -1;
  const char* start = text.c_str();
  const char* p = start + position;
  cl_VariantParser parser(static_cast<size_t>(text.size()));
  if (!parser.element(p, out, 0)) return -1;
  return static_cast<int>(p - start);
}

namespace xml {

namespace {

// A refused read: the line "ERROR: " + shape (which names the file, then the cause) logged, and
// the cause kept in *problem when the caller asked for it, so that it names the file itself.
bool refuse_read(std::string* problem, const char* shape, const char* file, const std::string& cause) {
  sys::Output(shape, file ? file : "", cause.c_str());
  if (problem) *problem = cause;
  return false;
}
constexpr const char* kNamed = "ERROR: %s: %s\n";                 // "<file>: <cause>"
constexpr const char* kQuoted = "ERROR: xml-file '%s': %s\n";     // "xml-file '<file>': <cause>"
constexpr const char* kQuotedBare = "ERROR: xml-file '%s' %s\n";  // "xml-file '<file>' <cause>"

// The readers proper; the public functions run them under guard_memory, which tells of memory
// running out.
bool read_text_unguarded(Variant& out, const char* text, const char* name, std::string* problem);
bool read_file_unguarded(Variant& out, const FileName& file, tNumberRules rules, std::string* problem);

// guard_memory's refusal for problem too.
template <class Read>
bool guarded(const char* name, std::string* problem, Read&& read) {
  if (xml_scan::guard_memory(name, read)) return true;
  if (problem && problem->empty()) *problem = "out of memory";
  return false;
}

}  // namespace

bool read_text(Variant& out, const char* text, const char* name) {
  return xml_scan::guard_memory(name, [&] { return read_text_unguarded(out, text, name, nullptr); });
}

namespace {
bool read_text_unguarded(Variant& out, const char* text, const char* name, std::string* problem) {
  if (!text) return false;
  std::string converted;
  text = xml_scan::as_utf8(text, converted);
  const char* p = text;
  cl_VariantParser parser(std::strlen(text));
  st_Error misc;
  if (!xml_scan::skip_prolog(p, misc) || !parser.element(p, out, 0) || !xml_scan::only_misc_after_root(p, misc)) {
    const st_Error& e = misc.what ? misc : parser.error();
    return refuse_read(problem, kQuoted, name, xml_scan::error_text(text, e));
  }
  return true;
}

// The whole of text, size bytes, read: no NUL byte or UTF-16 in it, then the document.
bool read_whole_text(Variant& out, const char* text, size_t size, const char* name, std::string* problem) {
  st_Error e;
  if (!xml_scan::whole_text(text, size, e)) return refuse_read(problem, kQuoted, name, xml_scan::error_text(text, e));
  return read_text_unguarded(out, text, name, problem);
}
}  // namespace

bool read_file(Variant& out, const FileName& file, tNumberRules rules, std::string* problem) {
  if (problem) problem->clear();
  return guarded(file.c_str(), problem, [&] { return read_file_unguarded(out, file, rules, problem); });
}

namespace {
bool read_file_unguarded(Variant& out, const FileName& file, tNumberRules rules, std::string* problem) {
  File f(file, File::STATUS_READ);
  const char* name = file.c_str();
  if (!f.is_open()) {
    // Callers probe for optional files: not logged here (a folder in its place logs its line).
    if (problem) *problem = FileProblem(file);
    if (problem && problem->empty()) *problem = "cannot be read";  // no size (past 2 GiB)
    return false;
  }
  if (f.get_size() > kMaxFileSize)
    return refuse_read(
        problem, kNamed, name,
        "too large (" + std::to_string(f.get_size()) + " bytes, at most " + std::to_string(kMaxFileSize) + ")");
  Text text;
  if (!f.read_textfile(text)) {
    if (f.get_size() == 0)
      return refuse_read(problem, kQuoted, name,
                         "no element where one must start (the file is empty) at line 1, column 1");
    return refuse_read(problem, kQuotedBare, name, "could not be read");
  }
  if (!read_whole_text(out, text.c_str(), static_cast<size_t>(text.size()), name, problem)) return false;
  if (rules.empty()) return true;
  const std::string broken = check_numbers(text.c_str(), rules);
  return broken.empty() || refuse_read(problem, kNamed, name, broken);
}
}  // namespace

en_OptionalRead read_optional_file(Variant& out, const FileName& file, tNumberRules rules, std::string* problem) {
  // A name the door refused has been told; there is nothing to read.
  if (file.refused()) {
    if (problem) *problem = file.problem();
    return READ_FAILED;
  }
  std::string what;
  switch (InspectEntry(file, what)) {
    case ENTRY_MISSING: return READ_MISSING;
    case ENTRY_OTHER:
      refuse_read(problem, kNamed, file.c_str(), what + " stands in its place; not read");
      return READ_FAILED;
    case ENTRY_FILE: break;
  }
  // An unreadable file (no permission) opens as missing in read_file: it is there, so say so.
  File probe(file, File::STATUS_READ);
  if (!probe.is_open()) {
    refuse_read(problem, kNamed, file.c_str(), "cannot be opened for reading");
    return READ_FAILED;
  }
  probe.close();
  return read_file(out, file, rules, problem) ? READ_OK : READ_FAILED;
}

bool read_binary(Variant& out, const Binary& data, const char* name, std::string* problem) {
  if (problem) problem->clear();
  if (data.size() < 1) return refuse_read(problem, kQuotedBare, name, "is empty");
  return guarded(name, problem, [&] {
    std::string text(reinterpret_cast<const char*>(data.get_buffer()), static_cast<size_t>(data.size()));
    return read_whole_text(out, text.c_str(), text.size(), name ? name : "", problem);
  });
}

}  // namespace xml

}  // namespace base
