// The XML writer: the layout of the engine's data files (tab indentation, up to two attributes on
// the tag's line, more one per line), escaping what XML needs escaped, so that every reader of
// XML, the engine's among them, reads back what was written.
#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "base/File.h"
#include "base/FileTools.h"
#include "base/data/Binary.h"
#include "base/data/StaticVariant.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "base/data/XmlChars.h"
#include "base/data/XmlScan.h"
#include "base/file/SafeFile.h"
#include "base/file/WriteResult.h"
#include "base/system.h"
#include "base/text/Text.h"

namespace base {

namespace {

// The characters of s escaped as XML needs them in an attribute value (in_value) or a text: '&'
// and '<' always; '"' in a value; in a value each tab, LF and CR, which a reader would take for
// blanks and read as spaces; in a text every '>' (the readers take one for a tag whose '<' was
// lost, and "]]>" is refused by every reader), each CR (read as LF otherwise) and a leading blank
// (layout, which the readers leave out). False, at the first character XML cannot hold (a control
// character, bytes that are not UTF-8), with out holding a partial text.
bool append_escaped(std::string& out, const char* s, bool in_value) {
  if (!s) return true;
  const char* p = s;
  if (!in_value && *p == ' ') {
    out += "&#32;";
    ++p;
  }
  while (*p) {
    const char c = *p;
    if (!xml_scan::has_class(c, xml_scan::CC_CHECK | xml_scan::CC_VALUE_STOP | xml_scan::CC_TEXT_STOP)) {
      out += c;
      ++p;
      continue;
    }
    const char* escaped = nullptr;
    switch (c) {
      case '&': escaped = "&amp;"; break;
      case '<': escaped = "&lt;"; break;
      case '>': escaped = in_value ? nullptr : "&gt;"; break;
      case '"': escaped = in_value ? "&quot;" : nullptr; break;
      case '\r': escaped = "&#13;"; break;
      case '\t': escaped = in_value || p == s ? "&#9;" : nullptr; break;
      case '\n': escaped = in_value || p == s ? "&#10;" : nullptr; break;
      default: break;
    }
    if (escaped) {
      out += escaped;
      ++p;
      continue;
    }
    if (!xml_scan::has_class(c, xml_scan::CC_CHECK)) {
      out += c;
      ++p;
      continue;
    }
    uint32_t code;
    const int n = xml_scan::utf8_char(p, code);
    if (n == 0 || !xml_scan::is_xml_char(code)) return false;
    out.append(p, static_cast<size_t>(n));
    p += n;
  }
  return true;
}

// A name the readers take as it stands: one XML name.
bool name_readable(const char* s) {
  uint32_t ignored;
  return s && *s && *xml_scan::name_end(s, ignored) == 0;
}

bool element_like(const Variant& v) { return !v.is_atomic() && !v.is_void(); }

class Writer {
 public:
  explicit Writer(xml::en_Numbers numbers = xml::NUMBERS_PRINTED) : m_numbers(numbers) {}

  std::string out;
  tString<BaseString> problem;

  bool node(const Variant& v, int depth, bool indent) {
    if (v.is_string()) {
      if (append_escaped(out, v.get_string(), false)) return true;
      return refuse("a text in element '%s' holds a character XML cannot hold", m_element);
    }
    if (v.is_int()) {
      append_int(v.get_int());
      return true;
    }
    if (v.is_atomic()) {
      if (append_exact(v)) return true;
      v.print_to(m_scratch);
      out += m_scratch.c_str();
      return true;
    }
    if (v.is_void()) {
      out += "<nil/>";
      return true;
    }
    const char* label = v.get_label();
    if (depth >= kMaxTreeDepth) return refuse("elements nested deeper than %d", kMaxTreeDepth);
    if (!name_readable(label)) return refuse("element label '%s' is not an XML name", label ? label : "");
    m_element = label;
    if (indent) out.append(static_cast<size_t>(depth), '\t');
    out += '<';
    out += label;
    const int a = v.attribute_cnt();
    const int k = v.size();
    if (a == 0 && k == 0) {
      out += "/>\n";
      return true;
    }
    for (int i = 0; i < a; ++i) {
      const char* name = v.get_attribute_label(i);
      if (!name_readable(name))
        return refuse("attribute name '%s' of element '%s' is not an XML name", name ? name : "", label);
      if (a > 2) {
        out += '\n';
        out.append(static_cast<size_t>(depth + 1), '\t');
      } else {
        out += ' ';
      }
      out += name;
      out += "=\"";
      if (!append_attribute_value(*v.attribute(i)))
        return refuse("attribute '%s' of element '%s' holds a character XML cannot hold", name, label);
      out += '"';
    }
    if (k == 0) {
      out += "/>\n";
      return true;
    }
    out += '>';
    bool previousScalar = false;
    for (int i = 0; i < k; ++i) {
      const Variant& c = *v.child(i);
      if (element_like(c)) {
        if (i == 0) out += '\n';
        // After a text the tabs would become part of that text when read back.
        if (!node(c, depth + 1, !previousScalar)) return false;
        m_element = label;
      } else {
        // Two texts in a row would read back as one: an empty comment keeps them apart.
        if (previousScalar) out += "<!---->";
        if (!node(c, depth, false)) return false;
      }
      previousScalar = c.is_atomic();
    }
    if (element_like(*v.child(k - 1))) out.append(static_cast<size_t>(depth), '\t');
    out += "</";
    out += label;
    out += ">\n";
    return true;
  }

 private:
  // Ints and strings go straight into the output: a level file is mostly ints, and the text copy
  // that print_to makes costs a heap block each.
  void append_int(int value) {
    char text[16];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
  }
  // A float or double with the fewest digits that read back as it ("16777216", "1e-07", "inf"),
  // where the numbers are to be exact; false for any other value, and where they are printed.
  bool append_exact(const Variant& value) {
    if (m_numbers != xml::NUMBERS_EXACT) return false;
    char text[32];
    std::to_chars_result r;
    switch (value.get_datatype()->kind()) {
      case Variant::datatype::K_FLOAT: r = std::to_chars(text, text + sizeof text, value.get_float()); break;
      case Variant::datatype::K_DOUBLE: r = std::to_chars(text, text + sizeof text, value.get_double()); break;
      default: return false;
    }
    out.append(text, r.ptr);
    return true;
  }
  bool append_attribute_value(const Variant& value) {
    if (value.is_int()) {
      append_int(value.get_int());
      return true;
    }
    if (append_exact(value)) return true;
    if (value.is_string()) return append_escaped(out, value.get_string(), true);
    value.print_to(m_scratch);
    return append_escaped(out, m_scratch.c_str(), true);
  }

  bool refuse(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, fmt);
    problem.clear();
    problem.vprint(fmt, args);
    va_end(args);
    return false;
  }

  tString<BaseString> m_scratch;
  const char* m_element = "";  // the element being written, for messages
  xml::en_Numbers m_numbers;
};

}  // namespace

bool xml_write_node(Text& out, const Variant& node, int depth) {
  Writer w;
  const bool ok = w.node(node, depth, true);
  out += w.out.c_str();
  return ok;
}

namespace xml {

bool write_text(const Variant& tree, Text& out) { return xml_write_node(out, tree, 0); }

namespace {

// Not written: the line "xml-file '<file>' <cause>" logged, and the cause kept for the window.
st_WriteResult refuse_write(const char* file, std::string cause) {
  sys::Output("ERROR: xml-file '%s' %s\n", file ? file : "", cause.c_str());
  return st_WriteResult::Refused(file ? file : "", std::move(cause));
}

// The text through a temporary file renamed into place; then the temporary files killed saves of
// it left go.
st_WriteResult write_out(const std::string& text, const FileName& name) {
  const char* file = name.c_str();
  // A link to a missing file is written through, making that file: the result says where. A file
  // the program builds replaces a link at its name instead.
  const bool built = name.side() == FileName::SIDE_DATA && name.use() == DATA_BUILD;
  const std::string made = built ? std::string() : DanglingLinkTarget(name);
  File f;
  if (!f.open(name, File::STATUS_WRITE)) {
    // A name the door refused, or a build the door stopped at its open, has its line already.
    if (f.was_refused()) return st_WriteResult::Refused(file, f.cause());
    return refuse_write(file, f.write_open_problem());
  }
  if (!f.write(text.data(), static_cast<int>(text.size()))) {
    const std::string note = f.write_error_note();
    f.discard();
    return refuse_write(file, "could not be written" + note);
  }
  if (!f.close()) return st_WriteResult::Refused(file, f.cause());  // logged by the file
  // What a save killed before its rename left beside the file goes with the next one that worked.
  RemoveStaleTempFiles(name);
  return st_WriteResult::Written(file, made.empty() ? std::string() : LinkMadeNote(file, made));
}

// The file on disk opens with a declaration naming ISO-8859-1.
bool declares_latin1(const FileName& file) {
  // Quiet: what cannot be read here is the write's to report.
  Binary bytes;
  if (!IsRegularFile(file) || !LoadFile(file, bytes) || bytes.size() <= 0) return false;
  constexpr int kDeclarationRoom = 512;  // a declaration is far shorter
  const std::string head(reinterpret_cast<const char*>(bytes.get_buffer()),
                         static_cast<size_t>(std::min(bytes.size(), kDeclarationRoom)));
  const char* p = head.c_str();
  xml_scan::st_Error ignored;
  xml_scan::en_Encoding encoding = xml_scan::ENC_UTF8;
  return xml_scan::starts_declaration(p) && xml_scan::scan_declaration(p, ignored, encoding) &&
         encoding == xml_scan::ENC_LATIN1;
}

}  // namespace

st_WriteResult write_file(const Variant& tree, const FileName& file, en_Numbers numbers) {
  Writer w(numbers);
  w.out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  if (!w.node(tree, 0, true)) return refuse_write(file.c_str(), std::string("not written: ") + w.problem.c_str());
  return write_out(w.out, file);
}

st_WriteResult write_file_in_its_encoding(const Variant& tree, const FileName& file) {
  if (!declares_latin1(file)) return write_file(tree, file);
  Writer w;
  if (!w.node(tree, 0, true)) return refuse_write(file.c_str(), std::string("not written: ") + w.problem.c_str());
  std::string latin1;
  if (!xml_scan::to_latin1(w.out, latin1)) {
    sys::Output("Warning: xml-file '%s' holds characters ISO-8859-1 has not; written as UTF-8\n", file.c_str());
    return write_file(tree, file);
  }
  return write_out("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + latin1, file);
}

void write_log(const Variant& tree, const char*) {
  Writer w;
  if (!w.node(tree, 0, true)) w.out += "\n(not complete: " + std::string(w.problem.c_str()) + ")\n";
  sys::Output("%s", w.out.c_str());
}

}  // namespace xml

}  // namespace base
