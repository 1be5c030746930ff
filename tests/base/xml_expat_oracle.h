// expat (the parser Python's xml.etree reads with) as the XML tests' outside reader: a text's tree
// in xmltest::dump's form, taken under the dialect's rules so that it compares with the engine's
// readers: the blanks written at a text's start are layout (a CDATA section's or a reference's
// are not), a text left empty is none, processing instructions and comments are no children,
// and an attribute value that reads as a number is one. Also what the text holds that the dialect
// refuses on purpose: a DTD, a '>' written in a text.
#pragma once

#include <expat.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/String.h"

namespace xmltest {

// The dialect's typing of an attribute value (wholly a number, optionally followed by blanks, that
// begins with a digit or a sign), in dump's form.
inline std::string typed_value(const std::string& v) {
  const int n = static_cast<int>(v.size());
  if (base::str::is_whole_number(v.c_str(), n)) {
    const float f = static_cast<float>(base::str::ascii_to_real(v.c_str()));
    return base::str::prints_as_float(v.c_str(), n, f) ? "f:" + std::to_string(f) : "w:" + v;
  }
  return "'" + v + "'";
}

class cl_ExpatTree {
 public:
  // Parses bytes whole; false when expat refuses them (error then says why).
  bool parse(const std::string& bytes) {
    m_bytes = &bytes;
    XML_Parser p = XML_ParserCreate(nullptr);
    m_parser = p;
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &cl_ExpatTree::on_start, &cl_ExpatTree::on_end);
    XML_SetCharacterDataHandler(p, &cl_ExpatTree::on_text);
    XML_SetCdataSectionHandler(p, &cl_ExpatTree::on_cdata_start, &cl_ExpatTree::on_cdata_end);
    XML_SetCommentHandler(p, &cl_ExpatTree::on_comment);
    XML_SetProcessingInstructionHandler(p, &cl_ExpatTree::on_pi);
    XML_SetDoctypeDeclHandler(p, &cl_ExpatTree::on_doctype_start, &cl_ExpatTree::on_doctype_end);
    XML_SetXmlDeclHandler(p, &cl_ExpatTree::on_declaration);
    const bool ok = XML_Parse(p, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    if (!ok) error = XML_ErrorString(XML_GetErrorCode(p));
    XML_ParserFree(p);
    return ok;
  }

  std::string dump;        // the root element's tree
  std::string error;       // why expat refused the text
  bool dtd = false;        // a DOCTYPE with an external DTD or declarations of its own
  long doctypeBegin = -1;  // the DOCTYPE's bytes [begin, end)
  long doctypeEnd = -1;
  bool gtInText = false;  // a '>' written as it stands in a text
  std::string version;    // of the XML declaration
  std::string encoding;

 private:
  struct st_Node {
    std::string head;  // "e(name)[attributes]"
    std::vector<std::string> children;
  };

  static cl_ExpatTree& self(void* data) { return *static_cast<cl_ExpatTree*>(data); }
  long here() const { return static_cast<long>(XML_GetCurrentByteIndex(m_parser)); }

  void end_text() {
    if (!m_text.empty() && !m_open.empty()) m_open.back().children.push_back("'" + m_text + "'");
    m_text.clear();
    m_leading = true;
  }

  static void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    cl_ExpatTree& t = self(data);
    t.end_text();
    std::string head = "e(" + std::string(name) + ")[";
    for (int i = 0; attributes[i]; i += 2)
      head += (i ? "," : "") + std::string(attributes[i]) + "=" + typed_value(attributes[i + 1]);
    t.m_open.push_back({head + "]", {}});
  }
  static void on_end(void* data, const XML_Char*) {
    cl_ExpatTree& t = self(data);
    t.end_text();
    st_Node node = std::move(t.m_open.back());
    t.m_open.pop_back();
    std::string text = node.head + "(";
    for (size_t i = 0; i < node.children.size(); ++i) text += (i ? "," : "") + node.children[i];
    text += ")";
    if (t.m_open.empty())
      t.dump = text;
    else
      t.m_open.back().children.push_back(text);
  }
  static void on_text(void* data, const XML_Char* s, int length) {
    cl_ExpatTree& t = self(data);
    const long at = t.here();
    // Expat reports a reference's character on its own, where the text holds its '&'.
    const bool literal = !t.m_inCdata && at >= 0 && static_cast<size_t>(at) < t.m_bytes->size() &&
                         (*t.m_bytes)[static_cast<size_t>(at)] != '&';
    int from = 0;
    if (literal) {
      if (std::memchr(s, '>', static_cast<size_t>(length))) t.gtInText = true;
      if (t.m_leading)
        while (from < length && base::str::is_space(s[from])) ++from;
    }
    if (from < length || !literal) t.m_leading = false;
    t.m_text.append(s + from, static_cast<size_t>(length - from));
  }
  static void on_cdata_start(void* data) {
    self(data).m_inCdata = true;
    self(data).m_leading = false;
  }
  static void on_cdata_end(void* data) { self(data).m_inCdata = false; }
  static void on_comment(void* data, const XML_Char*) { self(data).end_text(); }
  static void on_pi(void* data, const XML_Char*, const XML_Char*) { self(data).end_text(); }
  static void on_doctype_start(void* data, const XML_Char*, const XML_Char* system, const XML_Char* publicId,
                               int subset) {
    cl_ExpatTree& t = self(data);
    t.dtd = system || publicId || subset;
    // Expat reports the DOCTYPE at its '[' or '>': its start is the "<!DOCTYPE" before.
    const size_t start = t.m_bytes->rfind("<!DOCTYPE", static_cast<size_t>(t.here()));
    t.doctypeBegin = start == std::string::npos ? -1 : static_cast<long>(start);
  }
  static void on_doctype_end(void* data) {
    cl_ExpatTree& t = self(data);
    t.doctypeEnd = t.here() + XML_GetCurrentByteCount(t.m_parser);
  }
  static void on_declaration(void* data, const XML_Char* version, const XML_Char* encoding, int) {
    cl_ExpatTree& t = self(data);
    if (version) t.version = version;
    if (encoding) t.encoding = encoding;
  }

  const std::string* m_bytes = nullptr;
  XML_Parser m_parser = nullptr;
  std::vector<st_Node> m_open;
  std::string m_text;
  bool m_leading = true;
  bool m_inCdata = false;
};

}  // namespace xmltest
