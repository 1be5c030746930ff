// The XML reader that builds Variant trees: the same grammar as the word reader.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/data/Binary.h"
#include "base/File.h"
#include "base/text/Text.h"
#include "base/data/Variant.h"
#include "base/data/VariantTypes.h"
#include "base/data/Xml.h"
#include "base/data/XmlAttributeIndex.h"
#include "base/data/XmlScan.h"
#include "base/system.h"
#include "platform/os/FileSystem.h"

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
// The readers proper; the public functions run them under guard_memory.
bool read_text_unguarded(Variant& out, const char* text, const char* name);
bool read_file_unguarded(Variant& out, const char* file, tNumberRules rules);
}  // namespace

bool read_text(Variant& out, const char* text, const char* name) {
  return xml_scan::guard_memory(name, [&] { return read_text_unguarded(out, text, name); });
}

namespace {
bool read_text_unguarded(Variant& out, const char* text, const char* name) {
  if (!text) return false;
  std::string converted;
  text = xml_scan::as_utf8(text, converted);
  const char* p = text;
  cl_VariantParser parser(std::strlen(text));
  st_Error misc;
  if (!xml_scan::skip_prolog(p, misc) || !parser.element(p, out, 0) || !xml_scan::only_misc_after_root(p, misc)) {
    const st_Error& e = misc.what ? misc : parser.error();
    sys::Output("ERROR: xml-file '%s': %s\n", name, xml_scan::error_text(text, e).c_str());
    return false;
  }
  return true;
}
}  // namespace

bool read_file(Variant& out, const char* file, tNumberRules rules) {
  return xml_scan::guard_memory(file, [&] { return read_file_unguarded(out, file, rules); });
}

namespace {
bool read_file_unguarded(Variant& out, const char* file, tNumberRules rules) {
  File f(file, File::STATUS_READ);
  if (!f.is_open()) return false;  // callers probe for optional files
  if (f.get_size() > kMaxFileSize) {
    sys::Output("ERROR: %s: too large (%d bytes, at most %d)\n", file, f.get_size(), kMaxFileSize);
    return false;
  }
  Text text;
  if (!f.read_textfile(text)) {
    if (f.get_size() == 0)
      sys::Output("ERROR: xml-file '%s': no element where one must start (the file is empty) at line 1, column 1\n",
                  file);
    else
      sys::Output("ERROR: xml-file '%s' could not be read\n", file);
    return false;
  }
  if (!xml_scan::whole_text(text.c_str(), static_cast<size_t>(text.size()), file) || !read_text(out, text.c_str(), file))
    return false;
  if (rules.empty()) return true;
  const std::string broken = check_numbers(text.c_str(), rules);
  if (!broken.empty()) sys::Output("ERROR: %s: %s\n", file, broken.c_str());
  return broken.empty();
}
}  // namespace

en_OptionalRead read_optional_file(Variant& out, const char* file, tNumberRules rules) {
  std::string what;
  switch (platform::os::InspectEntry(file, what)) {
    case platform::os::ENTRY_MISSING: return READ_MISSING;
    case platform::os::ENTRY_OTHER:
      sys::Output("ERROR: %s: %s stands in its place; not read\n", file, what.c_str());
      return READ_FAILED;
    case platform::os::ENTRY_FILE: break;
  }
  // An unreadable file (no permission) opens as missing in read_file: it is there, so say so.
  File probe(file, File::STATUS_READ);
  if (!probe.is_open()) {
    sys::Output("ERROR: %s: cannot be opened for reading\n", file);
    return READ_FAILED;
  }
  probe.close();
  return read_file(out, file, rules) ? READ_OK : READ_FAILED;
}

bool read_binary(Variant& out, const Binary& data, const char* name) {
  if (data.size() < 1) {
    sys::Output("ERROR: xml-file '%s' is empty\n", name ? name : "");
    return false;
  }
  return xml_scan::guard_memory(name, [&] {
    std::string text(reinterpret_cast<const char*>(data.get_buffer()), static_cast<size_t>(data.size()));
    return xml_scan::whole_text(text.c_str(), text.size(), name) && read_text(out, text.c_str(), name ? name : "");
  });
}

}  // namespace xml

}  // namespace base
