// Private to the XML readers: XML 1.0's characters as the scanners test them (one table look-up
// per ASCII character, a UTF-8 sequence checked where a byte past ASCII stands), its names, its
// references, and the decoding of a text or an attribute value once it is known to be well-formed.
#pragma once

#include <cstdint>
#include <cstring>

namespace base::xml_scan {

struct st_Error {
  const char* at = nullptr;       // where in the text
  const char* what = nullptr;     // static description; "{}" stands for the subject
  const char* open = nullptr;     // a closing tag's element, which it does not name (its '<')
  const char* subject = nullptr;  // what the description names (a name, an entity)
  int subjectLength = 0;
};

inline bool fail(st_Error& e, const char* at, const char* what) {
  if (!e.what) {
    e.at = at;
    e.what = what;
  }
  return false;
}

inline bool fail_about(st_Error& e, const char* at, const char* what, const char* subject, int length) {
  if (!e.what) {
    e.subject = subject;
    e.subjectLength = length;
  }
  return fail(e, at, what);
}

// ---- character classes

enum en_CharClass : unsigned char {
  CC_BLANK = 1,        // ' ' '\t' '\r' '\n' (str::is_space)
  CC_NAME_START = 2,   // [A-Za-z_:]: an ASCII character that may start a name
  CC_NAME = 4,         // those and [0-9.-]: one that may stand in a name
  CC_CHECK = 8,        // NUL, a control character XML does not allow, or a byte past ASCII
  CC_TEXT_STOP = 16,   // where a text's scan stops: '<' '&' '>' '\r' and CC_CHECK
  CC_VALUE_STOP = 32,  // where a value's scan stops: '<' '&' '"' '\'' '\t' '\n' '\r' and CC_CHECK
};

struct st_CharClasses {
  unsigned char c[256];
  constexpr st_CharClasses() : c() {
    for (int i = 0; i < 256; ++i) {
      const bool start = (i >= 'A' && i <= 'Z') || (i >= 'a' && i <= 'z') || i == '_' || i == ':';
      if (start) c[i] |= CC_NAME_START | CC_NAME;
      if ((i >= '0' && i <= '9') || i == '.' || i == '-') c[i] |= CC_NAME;
      if ((i < 0x20 && i != '\t' && i != '\n' && i != '\r') || i >= 0x80)
        c[i] |= CC_CHECK | CC_TEXT_STOP | CC_VALUE_STOP;
    }
    for (const char* b = " \t\r\n"; *b; ++b) c[static_cast<unsigned char>(*b)] |= CC_BLANK;
    for (const char* s = "<&>\r"; *s; ++s) c[static_cast<unsigned char>(*s)] |= CC_TEXT_STOP;
    for (const char* s = "<&\"'\t\n\r"; *s; ++s) c[static_cast<unsigned char>(*s)] |= CC_VALUE_STOP;
  }
};
inline constexpr st_CharClasses kClasses;

inline bool has_class(char c, unsigned char classes) {
  return (kClasses.c[static_cast<unsigned char>(c)] & classes) != 0;
}

inline const char* skip_blanks(const char* p) {
  while (has_class(*p, CC_BLANK)) ++p;
  return p;
}

// ---- characters past ASCII

inline bool is_xml_char(uint32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the UTF-8 sequence at p and its character in code; 0 for bytes that are no such
// sequence (a NUL among them ends it), an overlong form or a surrogate among them.
inline int utf8_char(const char* p, uint32_t& code) {
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  const unsigned lead = s[0];
  int n;
  uint32_t least;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, least = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, least = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, least = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  for (int i = 1; i < n; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (s[i] & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

// At a character of class CC_CHECK other than NUL: its length when XML allows it, else 0 with e
// telling why.
inline int check_char(const char* p, st_Error& e) {
  uint32_t code;
  const int n = utf8_char(p, code);
  if (n == 0) return fail(e, p, "bytes that are not UTF-8"), 0;
  if (!is_xml_char(code)) return fail(e, p, "a character XML does not allow"), 0;
  return n;
}

// Past the characters XML allows from p up to the first stop or the text's NUL; null (e says
// why) at one it does not allow.
inline const char* scan_chars(const char* p, char stop, st_Error& e) {
  for (;;) {
    const char c = *p;
    if (c == stop || c == 0) return p;
    if (!has_class(c, CC_CHECK)) {
      ++p;
    } else {
      const int n = check_char(p, e);
      if (!n) return nullptr;
      p += n;
    }
  }
}

// ---- names

inline bool is_name_start_code(uint32_t c) {
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

inline bool is_name_code(uint32_t c) {
  return is_name_start_code(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The name hash the readers compute while they scan a name, so that interning it needs no second
// pass over its characters.
inline uint32_t hash_step(uint32_t h, char c) { return (h ^ static_cast<unsigned char>(c)) * 0x01000193u; }
constexpr uint32_t kHashStart = 0x811c9dc5u;

// The length of the character past ASCII at p when it may start a name (start) or stand in one,
// its bytes hashed into h; else 0. Kept out of line: the rare case, and name_end stays small
// enough to be inlined where names are scanned.
[[gnu::noinline]] inline int name_code_at(const char* p, bool start, uint32_t& h) {
  uint32_t code;
  const int n = utf8_char(p, code);
  if (n == 0 || !(start ? is_name_start_code(code) : is_name_code(code))) return 0;
  for (int i = 0; i < n; ++i) h = hash_step(h, p[i]);
  return n;
}

// name -> NameStartChar NameChar*
// The end of the name at p (p itself when none starts there), its hash in hash. ASCII names, the
// usual ones, take one table look-up a character. Inlined by force: the readers' element loops
// grow past what the compiler inlines by itself, and a call for every name costs them more.
[[gnu::always_inline]] inline const char* name_end(const char* p, uint32_t& hash) {
  uint32_t h = kHashStart;
  const char* q = p;
  if (has_class(*q, CC_NAME_START)) {
    h = hash_step(h, *q++);
  } else {
    const int n = static_cast<unsigned char>(*q) < 0x80 ? 0 : name_code_at(q, true, h);
    if (n == 0) {
      hash = h;
      return p;
    }
    q += n;
  }
  for (;;) {
    while (has_class(*q, CC_NAME)) h = hash_step(h, *q++);
    const int n = static_cast<unsigned char>(*q) < 0x80 ? 0 : name_code_at(q, false, h);
    if (n == 0) break;
    q += n;
  }
  hash = h;
  return q;
}

inline bool starts_name(const char* p) {
  uint32_t ignored;
  return name_end(p, ignored) != p;
}

// ---- references

inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct st_Entity {
  const char* text;  // as written, '&' to ';'
  int length;
  char c;
};
inline constexpr st_Entity kEntities[] = {
    {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};

// reference -> '&' name ';' | '&#' [0-9]+ ';' | '&#x' [0-9a-fA-F]+ ';'
// At a '&': the character a character reference stands for in code (a predefined entity's is
// kEntities' character) and the end past its ';'; null (e says why) for a '&' that starts no
// reference, an entity other than the five XML declares, or a character XML does not allow.
inline const char* scan_reference(const char* p, uint32_t& code, st_Error& e) {
  if (p[1] == '#') {
    const bool hex = p[2] == 'x';
    const char* q = p + (hex ? 3 : 2);
    const char* digits = q;
    uint32_t v = 0;
    for (;; ++q) {
      const int d = hex ? hex_digit(*q) : (*q >= '0' && *q <= '9' ? *q - '0' : -1);
      if (d < 0) break;
      v = v > 0x10FFFF ? v : v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    }
    if (q == digits || *q != ';') return fail(e, p, "malformed character reference"), nullptr;
    if (!is_xml_char(v)) return fail(e, p, "character reference to a character XML does not allow"), nullptr;
    code = v;
    return q + 1;
  }
  uint32_t ignored;
  const char* end = name_end(p + 1, ignored);
  if (end == p + 1 || *end != ';') return fail(e, p, "'&' that starts no reference (write &amp;)"), nullptr;
  const int length = static_cast<int>(end + 1 - p);
  for (const st_Entity& entity : kEntities) {
    if (entity.length == length && std::memcmp(p, entity.text, static_cast<size_t>(length)) == 0) {
      code = static_cast<unsigned char>(entity.c);
      return end + 1;
    }
  }
  return fail_about(e, p, "unknown entity \"{}\" (a DTD's entities are not read)", p, length), nullptr;
}

// ---- decoding what was checked

inline void put_utf8(uint32_t c, char*& out) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The reference at p (checked) as UTF-8 at out; returns its end.
inline const char* decode_reference(const char* p, char*& out) {
  st_Error unused;
  uint32_t code = 0;
  const char* end = scan_reference(p, code, unused);
  put_utf8(code, out);
  return end;
}

// A text (value false) or an attribute value as read from [p, p + n), which scan_text or
// scan_attribute checked: references decoded; in a text the content of CDATA sections as it
// stands and a CR LF or a lone CR as LF; in a value each tab, LF or CR written as it stands as a
// space (a CR LF as one), as XML reads the value of an attribute no DTD declares. Returns the
// length written at out, at most n: nothing decoded is longer than what it was written as.
inline int decode(const char* p, int n, char* out, bool value) {
  const char* end = p + n;
  char* o = out;
  while (p < end) {
    const char c = *p;
    if (c == '&') {
      p = decode_reference(p, o);
    } else if (c == '<') {  // only a CDATA section stands in a text
      const char* close = std::strstr(p + 9, "]]>");
      for (const char* q = p + 9; q < close; ++q) {
        if (*q != '\r')
          *o++ = *q;
        else if (q + 1 == close || q[1] != '\n')
          *o++ = '\n';
      }
      p = close + 3;
    } else if (c == '\r' || (value && (c == '\t' || c == '\n'))) {
      *o++ = value ? ' ' : '\n';
      p += c == '\r' && p + 1 < end && p[1] == '\n' ? 2 : 1;
    } else {
      *o++ = c;
      ++p;
    }
  }
  return static_cast<int>(o - out);
}

inline int decode_text(const char* p, int n, char* out) { return decode(p, n, out, false); }
inline int decode_value(const char* p, int n, char* out) { return decode(p, n, out, true); }

}  // namespace base::xml_scan
