// Attributes set and list entries edited in an XML document's text: the document is walked once by
// the readers' own grammar (so what they refuse is refused here too), its elements indexed by
// where their parts stand, and the changes spliced into a copy in one pass.
#include "base/data/XmlTextEdit.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "base/FileTools.h"
#include "base/data/Binary.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "base/data/XmlScan.h"
#include "base/file/SafeFile.h"
#include "base/system.h"
#include "base/text/Text.h"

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
  size_t start = 0;     // the start tag's '<'
  size_t end = 0;       // just past the element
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
      e.start = static_cast<size_t>(lt - index.m_text);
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
    e.end = static_cast<size_t>(p - m_text);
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

// The attribute's value as read (its references decoded).
std::string value_of(const std::string& doc, const st_Attr& a) {
  std::string value(a.length + 1, '\0');
  value.resize(static_cast<size_t>(xml_scan::decode_value(doc.c_str() + a.value, static_cast<int>(a.length), value.data())));
  return value;
}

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

// A document read as UTF-8 (a latin1 one converted), what it was written in, and its line ends.
struct st_Document {
  std::string doc;
  bool latin1 = false;
  uint32_t limit = 0x10FFFF;
  std::string newline = "\n";

  explicit st_Document(const std::string& text) {
    std::string converted;
    const char* utf8 = xml_scan::as_utf8(text.c_str(), converted);
    latin1 = utf8 != text.c_str();
    doc = latin1 ? converted : text;
    limit = latin1 ? 0xFF : 0x10FFFF;
    newline = doc.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  }
  bool index(cl_Index& index, std::string& why) const {
    if (std::strlen(doc.c_str()) != doc.size()) return why = "a NUL byte in the text", false;
    return index.build(doc.c_str(), why);
  }
  // The edited text in the document's own encoding.
  bool encode(std::string result, std::string& out, std::string& why) const {
    if (!latin1) return out = std::move(result), true;
    if (!xml_scan::to_latin1(result, out)) return why = "a character ISO-8859-1 has not", false;
    return true;
  }
};

struct st_Splice {
  size_t at, erase;
  std::string insert;
};

std::string apply(const std::string& doc, std::vector<st_Splice> splices) {
  // At one place what is put in comes before what is cut out after it.
  std::stable_sort(splices.begin(), splices.end(), [](const st_Splice& a, const st_Splice& b) {
    return a.at < b.at || (a.at == b.at && a.erase == 0 && b.erase > 0);
  });
  std::string result;
  result.reserve(doc.size() + 256);
  size_t from = 0;
  for (const st_Splice& s : splices) {
    result.append(doc, from, s.at - from);
    result += s.insert;
    from = s.at + s.erase;
  }
  result.append(doc, from, std::string::npos);
  return result;
}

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
  const st_Document document(text);
  const std::string& doc = document.doc;
  const uint32_t limit = document.limit;
  const std::string& newline = document.newline;
  cl_Index index;
  if (!document.index(index, why)) return false;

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

  // A latin1 document's edit holds only characters of its own bytes and references for the rest.
  return document.encode(apply(doc, std::move(splices)), out, why);
}

// ---- list entries

namespace {

// The blanks before `at` back to its line's start, when only blanks stand there: where the line
// begins; npos otherwise.
size_t line_start(const std::string& doc, size_t at) {
  size_t start = at;
  while (start > 0 && (doc[start - 1] == ' ' || doc[start - 1] == '\t')) --start;
  return start == 0 || doc[start - 1] == '\n' ? start : std::string::npos;
}

// Just past the line end after `at`, when only blanks stand before it; npos otherwise.
size_t line_end(const std::string& doc, size_t at) {
  size_t end = at;
  while (end < doc.size() && (doc[end] == ' ' || doc[end] == '\t' || doc[end] == '\r')) ++end;
  if (end == doc.size()) return end;
  return doc[end] == '\n' ? end + 1 : std::string::npos;
}

// The element's text on lines of their own, each beginning with indent and ending with newline;
// characters past limit as references (a latin1 document has no others).
bool render_entry(const Variant& entry, const std::string& indent, const std::string& newline, uint32_t limit,
                  std::string& out, std::string& why) {
  Text text;
  if (!xml_write_node(text, entry, 0)) return why = "the entry cannot be written as XML", false;
  std::string rendered;
  for (const char* p = text.c_str(); *p;) {
    if (*p == '\n') {
      rendered += newline;
      if (p[1]) rendered += indent;
      ++p;
      continue;
    }
    uint32_t code;
    const int n = xml_scan::utf8_char(p, code);
    if (n == 0) return why = "the entry holds bytes that are no UTF-8", false;
    if (code > limit) rendered += "&#" + std::to_string(code) + ";";
    else rendered.append(p, static_cast<size_t>(n));
    p += n;
  }
  out = indent + rendered;
  return true;
}

}  // namespace

bool edit_list_entry(const std::string& text, const st_ListEntryEdit& edit, std::string& out, std::string& why,
                     int* removed) {
  const st_Document document(text);
  const std::string& doc = document.doc;
  cl_Index index;
  if (!document.index(index, why)) return false;
  const st_Element& root = index.elements[0];

  // The entries of the value go; the first one's place is kept for its successor.
  std::vector<st_Splice> splices;
  size_t place = std::string::npos;  // where the new entry's line begins
  std::string indent;                // the layout of the line it stands beside
  bool ownLine = false;              // it is put at a line's start (else inline, on a line of its own)
  int gone = 0;
  size_t sortedPlace = std::string::npos;
  for (const int c : root.children) {
    const st_Element& e = index.elements[static_cast<size_t>(c)];
    const auto key = std::find_if(e.attrs.begin(), e.attrs.end(), [&](const st_Attr& a) { return a.name == edit.key; });
    if (key == e.attrs.end()) continue;
    const std::string value = value_of(doc, *key);
    const size_t start = line_start(doc, e.start), end = line_end(doc, e.end);
    if (value == edit.value) {
      ++gone;
      const bool wholeLine = start != std::string::npos && end != std::string::npos;
      if (place == std::string::npos) {
        place = wholeLine ? start : e.start;
        ownLine = wholeLine;
        indent = wholeLine ? doc.substr(start, e.start - start) : std::string();
      }
      splices.push_back(wholeLine ? st_Splice{start, end - start, {}} : st_Splice{e.start, e.end - e.start, {}});
      continue;
    }
    if (sortedPlace == std::string::npos && std::strcmp(value.c_str(), edit.value.c_str()) > 0) {
      sortedPlace = start != std::string::npos ? start : e.start;
      if (place == std::string::npos && gone == 0) {
        ownLine = start != std::string::npos;
        indent = ownLine ? doc.substr(start, e.start - start) : std::string();
      }
    }
  }
  if (removed) *removed = gone;

  if (edit.entry) {
    std::string rendered;
    if (place == std::string::npos && sortedPlace != std::string::npos) place = sortedPlace;
    if (place != std::string::npos) {
      if (!render_entry(*edit.entry, indent, document.newline, document.limit, rendered, why)) return false;
      if (!ownLine) rendered.resize(rendered.size() - document.newline.size());  // stands inline where the other did
      splices.push_back({place, 0, rendered});
    } else if (!root.children.empty()) {
      // After the last child: on a line of its own, laid out as that child's line.
      const st_Element& last = index.elements[static_cast<size_t>(root.children.back())];
      const size_t start = line_start(doc, last.start), end = line_end(doc, last.end);
      const std::string lastIndent = start != std::string::npos ? doc.substr(start, last.start - start)
                                                                : std::string(static_cast<size_t>(root.depth + 1), '\t');
      if (!render_entry(*edit.entry, lastIndent, document.newline, document.limit, rendered, why)) return false;
      if (end != std::string::npos && end > last.end && doc[end - 1] == '\n')
        splices.push_back({end, 0, rendered});
      else
        splices.push_back({last.end, 0, document.newline + rendered.substr(0, rendered.size() - document.newline.size())});
    } else {
      const std::string childIndent(static_cast<size_t>(root.depth + 1), '\t');
      if (!render_entry(*edit.entry, childIndent, document.newline, document.limit, rendered, why)) return false;
      if (root.empty) {
        splices.push_back({root.tagClose, 2, '>' + document.newline + rendered + "</" + root.name + '>'});
      } else {
        const size_t closeLine = line_start(doc, root.closeTag);
        if (closeLine != std::string::npos && closeLine > 0)
          splices.push_back({closeLine, 0, rendered});
        else
          splices.push_back({root.closeTag, 0, document.newline + rendered});
      }
    }
  }
  std::string edited;
  if (!document.encode(apply(doc, std::move(splices)), edited, why)) return false;
  // What is written must read back: a name the entry holds that a latin1 file cannot spell, say.
  cl_Index check;
  if (!st_Document(edited).index(check, why)) return why = "the edit would not read back: " + why, false;
  out = std::move(edited);
  return true;
}

st_ListRest list_rest(const std::string& text, const std::string& key) {
  st_ListRest rest;
  const st_Document document(text);
  cl_Index index;
  std::string why;
  if (!document.index(index, why)) return rest;
  for (const int c : index.elements[0].children) {
    const std::vector<st_Attr>& attrs = index.elements[static_cast<size_t>(c)].attrs;
    rest.otherElements += std::none_of(attrs.begin(), attrs.end(), [&](const st_Attr& a) { return a.name == key; });
  }
  // Outside tags and CDATA sections "<!--" can only open a comment.
  const std::string& doc = document.doc;
  for (size_t at = doc.find('<'); at != std::string::npos; at = doc.find('<', at + 1)) {
    if (doc.compare(at, 9, "<![CDATA[") == 0) {
      at = doc.find("]]>", at);
      if (at == std::string::npos) break;
    } else if (doc.compare(at, 4, "<!--") == 0) {
      ++rest.comments;
      at = doc.find("-->", at + 4);
      if (at == std::string::npos) break;
    }
  }
  return rest;
}

namespace {

// An edit of a document's text: the edited text, or false with why.
using tTextEdit = std::function<bool(const std::string& text, std::string& out, std::string& why)>;

// The document at name edited and written crash-safe through a temporary file, its write
// protection cleared first. Where nothing stands (or a link to nothing) whole is written; where
// the edit refuses the text, whole too with wholeOverBroken, else nothing (one "ERROR:" line).
st_WriteResult write_edited(const FileName& name, const Variant& whole, const tTextEdit& edit, bool wholeOverBroken) {
  const char* file = name.c_str();
  const auto refuse = [file](const std::string& cause) {
    sys::Output("ERROR: %s: %s\n", file, cause.c_str());
    return st_WriteResult::Refused(file, cause);
  };
  // A name the door refused has its line already.
  if (name.refused()) return st_WriteResult::Refused(file, name.problem());
  std::string what;
  const en_Entry entry = InspectEntry(name, what);
  if (entry == ENTRY_OTHER) return refuse(what + " stands there; not written");
  Binary bytes;
  if (entry == ENTRY_FILE && !LoadFile(name, bytes, KIND_XML)) return refuse("cannot be read; not written");
  std::string edited, why;
  const bool kept = entry == ENTRY_FILE && edit(std::string(reinterpret_cast<const char*>(bytes.get_buffer()),
                                                            static_cast<size_t>(bytes.size())),
                                                edited, why);
  if (entry == ENTRY_FILE && !kept && !wholeOverBroken) return refuse("not written: " + why);
  SetFileWriteProtection(name, false);
  // Nothing there (or a link to a file not made yet): no line of a hand to keep.
  if (!kept) return write_file(whole, name);
  if (std::string cause; !SaveFileSafely(name, edited.data(), edited.size(), &cause))
    return st_WriteResult::Refused(file, cause);
  // What a save killed before its rename left beside the file goes with the next one that worked.
  RemoveStaleTempFiles(name);
  return st_WriteResult::Written(file);
}

}  // namespace

st_WriteResult write_list_entry(const FileName& name, const Variant& whole, const st_ListEntryEdit& edit,
                                st_ListRest* rest) {
  if (rest) *rest = {};
  return write_edited(
      name, whole,
      [&](const std::string& text, std::string& out, std::string& why) {
        if (!edit_list_entry(text, edit, out, why)) return false;
        if (rest) *rest = list_rest(text, edit.key);
        return true;
      },
      false);
}

bool replace_root(const std::string& text, const Variant& root, std::string& out, std::string& why) {
  const st_Document document(text);
  cl_Index index;
  if (!document.index(index, why)) return false;
  std::string rendered;
  if (!render_entry(root, std::string(), document.newline, document.limit, rendered, why)) return false;
  // The line end after the old root's end tag is the document's, and stays.
  rendered.resize(rendered.size() - document.newline.size());
  const st_Element& old = index.elements[0];
  std::string edited;
  if (!document.encode(apply(document.doc, {{old.start, old.end - old.start, rendered}}), edited, why)) return false;
  cl_Index check;
  if (!st_Document(edited).index(check, why)) return why = "the edit would not read back: " + why, false;
  out = std::move(edited);
  return true;
}

st_WriteResult write_root(const FileName& file, const Variant& root) {
  return write_edited(
      file, root,
      [&root](const std::string& text, std::string& out, std::string& why) {
        return replace_root(text, root, out, why);
      },
      true);
}

}  // namespace base::xml
