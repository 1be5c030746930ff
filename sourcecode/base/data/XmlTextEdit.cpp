// Attributes set in an XML document's text: the document is walked once by the readers' own
// grammar (so what they refuse is refused here too), its elements indexed by where their parts
// stand, and the changes spliced into a copy in one pass.
#include "base/data/XmlTextEdit.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "base/data/XmlScan.h"

namespace base::xml {

namespace {

using xml_scan::st_Error;

// ---- the index of a document's elements

struct st_Attr {
  std::string name;
  size_t value = 0, length = 0;  // the value between its quotes
  char quote = '"';
};

struct st_Element {
  std::string name;
  int depth = 0;
  size_t attrEnd = 0;   // just past the name or the last attribute
  size_t tagClose = 0;  // the start tag's "/>" or '>'
  bool empty = false;   // written as "<name/>"
  size_t closeTag = 0;  // the closing tag's '<' (not empty)
  std::vector<st_Attr> attrs;
  std::vector<int> children;
};

class cl_Index {
 public:
  std::vector<st_Element> elements;

  bool build(const char* text, std::string& why) {
    m_text = text;
    const char* p = text;
    st_Error misc;
    if (!xml_scan::skip_prolog(p, misc) || !element(p, 0, -1) || !xml_scan::only_misc_after_root(p, misc)) {
      why = xml_scan::error_text(text, misc.what ? misc : m_error);
      return false;
    }
    return true;
  }

  int child(int parent, const std::string& name) const {
    for (int c : elements[static_cast<size_t>(parent)].children)
      if (elements[static_cast<size_t>(c)].name == name) return c;
    return -1;
  }

 private:
  // The reader xml_scan::element tells the parts of one element.
  struct st_Reader {
    cl_Index& index;
    int self;
    bool open(const char* lt, const char* name, int length, uint32_t) {
      st_Element& e = index.elements[static_cast<size_t>(self)];
      e.name.assign(name, static_cast<size_t>(length));
      e.attrEnd = static_cast<size_t>(name + length - index.m_text);
      (void)lt;
      return true;
    }
    bool attribute(const xml_scan::st_Attribute& a) {
      st_Element& e = index.elements[static_cast<size_t>(self)];
      for (const st_Attr& known : e.attrs) {
        if (known.name.size() == static_cast<size_t>(a.nameLength) &&
            std::memcmp(known.name.data(), a.name, known.name.size()) == 0)
          return xml_scan::fail_about(index.m_error, a.name, "attribute \"{}\" given twice", a.name, a.nameLength);
      }
      st_Attr attr;
      attr.name.assign(a.name, static_cast<size_t>(a.nameLength));
      attr.value = static_cast<size_t>(a.value - index.m_text);
      attr.length = static_cast<size_t>(a.valueLength);
      attr.quote = a.value[-1];
      e.attrs.push_back(attr);
      e.attrEnd = attr.value + attr.length + 1;
      return true;
    }
    bool child(const char*& p, int depth) { return index.element(p, depth, self); }
    bool text(const char*, int, bool) { return true; }
  };

  bool element(const char*& p, int depth, int parent) {
    const int self = static_cast<int>(elements.size());
    elements.emplace_back();
    elements.back().depth = depth;
    if (parent >= 0) elements[static_cast<size_t>(parent)].children.push_back(self);
    st_Reader reader{*this, self};
    if (!xml_scan::element(p, depth, reader, m_error)) return false;
    st_Element& e = elements[static_cast<size_t>(self)];
    e.tagClose = static_cast<size_t>(xml_scan::skip_blanks(m_text + e.attrEnd) - m_text);
    // A closing tag never ends in "/>", nor holds a '<' past its first character.
    e.empty = p[-2] == '/';
    if (!e.empty) {
      const char* lt = p - 1;
      while (*lt != '<') --lt;
      e.closeTag = static_cast<size_t>(lt - m_text);
    }
    return true;
  }

  const char* m_text = nullptr;
  st_Error m_error;
};

// ---- what is written

bool is_name(const std::string& s) {
  uint32_t ignored;
  return !s.empty() && xml_scan::name_end(s.c_str(), ignored) == s.c_str() + s.size();
}

// s as an attribute value between quote characters; a character past latin1's range as a
// reference when limit is 0xFF. False for bytes that are no UTF-8 or a character XML cannot hold.
bool escape_value(const std::string& s, char quote, uint32_t limit, std::string& out) {
  for (const char* p = s.c_str(); *p;) {
    const char c = *p;
    switch (c) {
      case '&': out += "&amp;"; ++p; continue;
      case '<': out += "&lt;"; ++p; continue;
      case '\t': out += "&#9;"; ++p; continue;
      case '\n': out += "&#10;"; ++p; continue;
      case '\r': out += "&#13;"; ++p; continue;
      default: break;
    }
    if (c == quote) {
      out += quote == '"' ? "&quot;" : "&apos;";
      ++p;
      continue;
    }
    uint32_t code;
    const int n = xml_scan::utf8_char(p, code);
    if (n == 0 || !xml_scan::is_xml_char(code)) return false;
    if (code > limit) out += "&#" + std::to_string(code) + ";";
    else out.append(p, static_cast<size_t>(n));
    p += n;
  }
  return true;
}

// Elements the document lacks, to be added under one that it has.
struct st_NewElement {
  std::string name;
  std::vector<tAttributeSetting> attrs;
  std::vector<st_NewElement> children;

  st_NewElement& child(const std::string& label) {
    for (st_NewElement& c : children)
      if (c.name == label) return c;
    children.push_back({label, {}, {}});
    return children.back();
  }
  void set(const std::string& attr, const std::string& value) {
    for (tAttributeSetting& a : attrs)
      if (a.first == attr) return void(a.second = value);
    attrs.emplace_back(attr, value);
  }
  bool render(int depth, const std::string& newline, uint32_t limit, std::string& out) const {
    out.append(static_cast<size_t>(depth), '\t');
    out += '<' + name;
    for (const tAttributeSetting& a : attrs) {
      out += ' ' + a.first + "=\"";
      if (!escape_value(a.second, '"', limit, out)) return false;
      out += '"';
    }
    if (children.empty()) {
      out += "/>" + newline;
      return true;
    }
    out += '>' + newline;
    for (const st_NewElement& c : children)
      if (!c.render(depth + 1, newline, limit, out)) return false;
    out.append(static_cast<size_t>(depth), '\t');
    out += "</" + name + '>' + newline;
    return true;
  }
};

struct st_Splice {
  size_t at, erase;
  std::string insert;
};

std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
    parts.push_back(path.substr(start, slash - start));
  parts.push_back(path.substr(start));
  return parts;
}

}  // namespace

bool set_attributes(const std::string& text, const std::vector<tAttributeSetting>& settings, std::string& out,
                    std::string& why) {
  // A latin1 document is edited as UTF-8 and turned back, so that each of its bytes comes back.
  std::string converted;
  const char* utf8 = xml_scan::as_utf8(text.c_str(), converted);
  const bool latin1 = utf8 != text.c_str();
  const std::string doc = latin1 ? converted : text;
  const uint32_t limit = latin1 ? 0xFF : 0x10FFFF;
  const std::string newline = doc.find("\r\n") != std::string::npos ? "\r\n" : "\n";

  if (std::strlen(doc.c_str()) != doc.size()) return why = "a NUL byte in the text", false;
  cl_Index index;
  if (!index.build(doc.c_str(), why)) return false;

  // The later setting of one place holds.
  std::map<std::string, size_t> last;
  for (size_t i = 0; i < settings.size(); ++i) last[settings[i].first] = i;

  std::vector<st_Splice> splices;
  std::map<int, std::vector<tAttributeSetting>> addedAttrs;  // by element, in order
  std::map<int, st_NewElement> addedElements;                // by the element they go under
  for (size_t i = 0; i < settings.size(); ++i) {
    if (last[settings[i].first] != i) continue;
    const std::vector<std::string> parts = split_path(settings[i].first);
    for (const std::string& part : parts)
      if (!is_name(part)) return why = "\"" + settings[i].first + "\" is no attribute's place", false;
    const std::string& attr = parts.back();
    const std::string& value = settings[i].second;
    int at = 0;
    size_t k = 0;
    for (; k + 1 < parts.size(); ++k) {
      const int next = index.child(at, parts[k]);
      if (next < 0) break;
      at = next;
    }
    if (k + 1 < parts.size()) {
      st_NewElement& root = addedElements[at];
      st_NewElement* made = &root;
      for (; k + 1 < parts.size(); ++k) made = &made->child(parts[k]);
      made->set(attr, value);
      continue;
    }
    const st_Element& e = index.elements[static_cast<size_t>(at)];
    const auto known = std::find_if(e.attrs.begin(), e.attrs.end(), [&](const st_Attr& a) { return a.name == attr; });
    if (known == e.attrs.end()) {
      addedAttrs[at].emplace_back(attr, value);
      continue;
    }
    std::string escaped;
    if (!escape_value(value, known->quote, limit, escaped))
      return why = "the value of \"" + settings[i].first + "\" holds a character XML cannot hold", false;
    splices.push_back({known->value, known->length, escaped});
  }
  for (const auto& [at, attrs] : addedAttrs) {
    std::string added;
    for (const tAttributeSetting& a : attrs) {
      added += ' ' + a.first + "=\"";
      if (!escape_value(a.second, '"', limit, added))
        return why = "the value of \"" + a.first + "\" holds a character XML cannot hold", false;
      added += '"';
    }
    splices.push_back({index.elements[static_cast<size_t>(at)].attrEnd, 0, added});
  }
  for (const auto& [at, holder] : addedElements) {
    const st_Element& e = index.elements[static_cast<size_t>(at)];
    std::string children;
    for (const st_NewElement& c : holder.children)
      if (!c.render(e.depth + 1, newline, limit, children))
        return why = "a value under \"" + c.name + "\" holds a character XML cannot hold", false;
    const std::string indent(static_cast<size_t>(e.depth), '\t');
    if (e.empty) {
      splices.push_back({e.tagClose, 2, '>' + newline + children + indent + "</" + e.name + '>'});
      continue;
    }
    // Before the closing tag's line when it stands alone on it, so the new lines take its layout.
    size_t lineStart = e.closeTag;
    while (lineStart > 0 && (doc[lineStart - 1] == ' ' || doc[lineStart - 1] == '\t')) --lineStart;
    if (lineStart > 0 && doc[lineStart - 1] == '\n')
      splices.push_back({lineStart, 0, children});
    else
      splices.push_back({e.closeTag, 0, newline + children + indent});
  }

  std::stable_sort(splices.begin(), splices.end(), [](const st_Splice& a, const st_Splice& b) { return a.at < b.at; });
  std::string result;
  result.reserve(doc.size() + 256);
  size_t from = 0;
  for (const st_Splice& s : splices) {
    result.append(doc, from, s.at - from);
    result += s.insert;
    from = s.at + s.erase;
  }
  result.append(doc, from, std::string::npos);
  // A latin1 document's edit holds only characters of its own bytes and references for the rest.
  if (!latin1) out = std::move(result);
  else if (!xml_scan::to_latin1(result, out)) return why = "a character ISO-8859-1 has not", false;
  return true;
}

}  // namespace base::xml
