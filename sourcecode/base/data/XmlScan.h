// Private to the XML readers: the document grammar and the scanning steps both parsers share, so
// that the Variant reader and the word reader take and refuse exactly the same text. The grammar
// is XML 1.0's for a document without a DTD, in UTF-8, with the dialect's two rules on text (a
// text's leading blanks are layout; a '>' in it is a tag whose '<' was lost). Every step stops at
// the text's NUL.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/String.h"
#include "base/data/StaticVariant.h"
#include "base/data/XmlChars.h"
#include "base/system.h"
#include "base/text/Vocable.h"

namespace base::xml_scan {

// Names are interned for the life of the process: a longer one is refused as malformed rather
// than kept forever.
constexpr int kMaxNameLength = 1024;

// What a document may hold for its length: kFreeNodes elements, attributes and texts, and one more
// for each kBytesPerNode bytes of its text. A node of a Variant tree costs about a hundred bytes,
// so a file of empty elements (four bytes each) took 33 bytes of memory a byte of text; bounded so,
// it takes at most about a dozen, while the data files hold a node for every 12 bytes or more.
constexpr long long kFreeNodes = 1 << 16;
constexpr long long kBytesPerNode = 8;
inline long long node_budget(size_t textBytes) { return kFreeNodes + static_cast<long long>(textBytes) / kBytesPerNode; }
// Takes one node of the budget left; false (e says where) when none is left.
inline bool take_node(long long& left, st_Error& e, const char* at) {
  return --left >= 0 || fail(e, at, "more elements, attributes and texts than a file of its size may hold "
                                   "(65,536 and one for each 8 bytes)");
}

// Runs read, turning a failed allocation into the readers' error line and a false result: a
// document too large for the memory left is bad input like any other, not a crash.
template <class Read>
bool guard_memory(const char* name, Read&& read) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    sys::Output("ERROR: xml-file '%s': out of memory\n", name ? name : "");
    return false;
  }
}

// Powers of ten that are exact doubles, for the number conversions below.
inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The usual attribute value, a plain decimal ([+-]digits[.digits], at most 15 digits) directly
// before the closing quote, converted while the quote is searched; v is the value's first
// character. Returns the closing quote, or null for any other value, which the caller then scans
// and converts the general way (number_value, which gives these values the same result).
// asWritten: whether a float prints the value as written, decided on the way as
// str::prints_as_float decides it from the text: no '+', no leading zero, no '.' without digits
// after it nor a fraction ending in 0, at most six significant digits and three zeros after "0.".
// Inlined by force into every attribute's scan, as name_end is.
[[gnu::always_inline]] inline const char* quoted_number(const char* v, char quote, double& out, bool& asWritten) {
  const char* q = v;
  if (!(str::is_digit(*q) || *q == '+' || *q == '-')) return nullptr;  // ".5" is text
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  const char first = *q;
  unsigned long long mantissa = 0;
  int digits = 0;
  int fraction = 0;
  for (; str::is_digit(*q); ++q, ++digits) mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
  if (*q == '.') {
    for (++q; str::is_digit(*q); ++q, ++digits, ++fraction) mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
  }
  if (*q != quote || digits == 0 || digits > 15) return nullptr;
  double value = static_cast<double>(mantissa);
  if (fraction) value /= kPowersOfTen[fraction];
  out = negative ? -value : value;
  const char last = q[-1];
  const int integerDigits = digits - fraction;
  asWritten = mantissa < 1000000 && *v != '+' && (fraction ? last != '0' : last != '.') &&
              (first == '0' ? integerDigits == 1 && (fraction <= 4 || mantissa >= kPowersOfTen[fraction - 4])
                            : integerDigits > 0);
  return q;
}

// ---- attributes

// attribute -> name blanks '=' blanks ('"' value '"' | "'" value "'")
// The value holds no '<', and a '&' in it starts a reference. p stands on the first character of
// the name; afterwards just past the closing quote. A name followed by anything but '=' is refused
// (tag: the tag's '<'): a value left without quotes (label=room) would otherwise run to the next
// attribute's quote and take its value, and a tag left without its '>' or "/>" would take the
// next tag's name for an attribute's; the element would be read in part without a word.
struct st_Attribute {
  const char* name;
  int nameLength;
  uint32_t nameHash;
  const char* value;  // as written: decode_value gives it as read unless plain
  int valueLength;
  bool plain;        // no reference, tab, LF or CR in it: the value reads as written
  bool numberKnown;  // number holds the value's conversion (else ask number_value)
  bool numberAsWritten;  // with numberKnown: a float prints the number as written
  double number;
};

// The end of the value that opens at v (the closing quote), or null (e says why).
inline const char* scan_value(const char* v, char quote, bool& plain, st_Error& e) {
  for (const char* q = v;;) {
    while (!has_class(*q, CC_VALUE_STOP)) ++q;
    const char c = *q;
    if (c == quote) return q;
    switch (c) {
      case '"':
      case '\'': ++q; break;
      case '<': return fail(e, q, "'<' in an attribute value (write &lt;)"), nullptr;
      case '&': {
        uint32_t ignored;
        q = scan_reference(q, ignored, e);
        if (!q) return nullptr;
        plain = false;
        break;
      }
      case '\t':
      case '\n':
      case '\r':
        plain = false;
        ++q;
        break;
      case 0: return fail(e, v - 1, "attribute value without closing quote"), nullptr;
      default: {
        const int n = check_char(q, e);
        if (!n) return nullptr;
        q += n;
      }
    }
  }
}

inline bool scan_attribute(const char*& p, const char* tag, st_Attribute& a, st_Error& e) {
  const char* nameEnd = name_end(p, a.nameHash);
  if (nameEnd == p) return fail(e, p, "attribute name expected");
  if (nameEnd - p > kMaxNameLength) return fail(e, p, "attribute name too long");
  const char* eq = skip_blanks(nameEnd);
  if (*eq != '=') {
    if (*eq == '<') return fail(e, tag, "tag not closed before the next '<'");
    return fail(e, p, "attribute without '='");
  }
  const char* open = skip_blanks(eq + 1);
  const char quote = *open;
  if (quote != '"' && quote != '\'') return fail(e, open, "attribute value without opening quote");
  a.plain = true;
  const char* close = quoted_number(open + 1, quote, a.number, a.numberAsWritten);
  a.numberKnown = close != nullptr;
  if (!close && !(close = scan_value(open + 1, quote, a.plain, e))) return false;
  a.name = p;
  a.nameLength = static_cast<int>(nameEnd - p);
  a.value = open + 1;
  a.valueLength = static_cast<int>(close - open - 1);
  p = close + 1;
  return true;
}

// ---- what stands between elements

// comment -> '<!--' (characters without "--")* '-->'
// p on its '<'; returns its end, or null (e says why).
inline const char* scan_comment(const char* p, st_Error& e) {
  for (const char* q = p + 4;; ++q) {
    q = scan_chars(q, '-', e);
    if (!q) return nullptr;
    if (*q == 0) return fail(e, p, "comment not closed"), nullptr;
    if (q[1] == '-') {
      if (q[2] == '>') return q + 3;
      return fail(e, q, "\"--\" inside a comment"), nullptr;
    }
  }
}

// processing-instruction -> '<?' name (blank characters)? '?>', its name not "xml" in any case
// (the declaration, which stands only at the text's start). p on its '<'; returns its end, or
// null (e says why).
inline const char* scan_pi(const char* p, st_Error& e) {
  uint32_t ignored;
  const char* name = p + 2;
  const char* q = name_end(name, ignored);
  if (q == name) return fail(e, p, "processing instruction without a name"), nullptr;
  if (q - name == 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l')
    return fail_about(e, p, "processing instruction named \"{}\" (reserved)", name, 3), nullptr;
  if (q[0] == '?' && q[1] == '>') return q + 2;
  if (!has_class(*q, CC_BLANK)) return fail(e, q, "processing instruction's name not followed by a blank"), nullptr;
  for (;; ++q) {
    q = scan_chars(q, '?', e);
    if (!q) return nullptr;
    if (*q == 0) return fail(e, p, "processing instruction without '?>'"), nullptr;
    if (q[1] == '>') return q + 2;
  }
}

// text -> (characters | reference | CDATA section)*, up to the next markup that is no CDATA section
// cdata -> '<![CDATA[' characters ']]>'
// p on the text's first character; returns its end (the next markup's '<' or the text's NUL), or
// null (e says why). plain stays true while nothing in it needs decoding. A '>' is refused: it is
// what is left of a tag whose '<' went missing, and reading on would drop its element as text.
inline const char* scan_text(const char* p, bool& plain, st_Error& e) {
  for (;;) {
    while (!has_class(*p, CC_TEXT_STOP)) ++p;
    switch (*p) {
      case 0: return p;
      case '<': {
        if (std::strncmp(p, "<![CDATA[", 9) != 0) return p;
        const char* q = p + 9;
        for (;; ++q) {
          q = scan_chars(q, ']', e);
          if (!q) return nullptr;
          if (*q == 0) return fail(e, p, "CDATA section without \"]]>\""), nullptr;
          if (q[1] == ']' && q[2] == '>') break;
        }
        p = q + 3;
        plain = false;
        break;
      }
      case '&': {
        uint32_t ignored;
        p = scan_reference(p, ignored, e);
        if (!p) return nullptr;
        plain = false;
        break;
      }
      case '>': return fail(e, p, "'>' in an element's text (a tag whose '<' was lost?)"), nullptr;
      case '\r':
        plain = false;
        ++p;
        break;
      default: {
        const int n = check_char(p, e);
        if (!n) return nullptr;
        p += n;
      }
    }
  }
}

// The ids of the names one parse has met, by the hash computed while scanning: a document
// repeats a few dozen names many thousand times, and the interned-name table is only asked on a
// miss. Ids come out exactly as find_or_add_id gives them, in the same order. Lives for one parse
// only, so it never outlasts the table (which fuzz builds empty between inputs).
class cl_NameCache {
 public:
  unsigned id(const char* name, int length, uint32_t hash) {
    // Up to four neighbouring entries, so two names meeting in one entry do not evict each other.
    const uint32_t home = hash ^ (hash >> 13);
    st_Entry* free = nullptr;
    for (uint32_t k = 0; k < 4; ++k) {
      st_Entry& e = m_entries[(home + k) & (kEntries - 1)];
      if (!e.id) {
        free = &e;
        break;
      }
      if (e.hash == hash && e.length == length && same_text(e.text, name, length)) return e.id;
    }
    const unsigned id = vocable::find_or_add_id(name, length);
    const unsigned char* text = vocable::from_id(id);
    // A name cut short by a NUL is interned as the shorter name: not cached under the longer one.
    if (vocable::length_of(text) == length) *(free ? free : &m_entries[home & (kEntries - 1)]) = {hash, length, id, text};
    return id;
  }

 private:
  // Names are short: a plain loop beats the library call.
  static bool same_text(const unsigned char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i)
      if (a[i] != static_cast<unsigned char>(b[i])) return false;
    return true;
  }

  static constexpr int kEntries = 256;
  struct st_Entry {
    uint32_t hash;
    int length;
    unsigned id;
    const unsigned char* text;
  };
  st_Entry m_entries[kEntries] = {};
};

// element -> '<' name (blanks attribute)* blanks? ('/>' | '>' content '</' name blanks? '>')
// content -> (blanks? (element | comment | processing-instruction | text))* blanks?
// The grammar both readers walk. p stands anywhere before the element's '<'; afterwards just
// past the element. The reader is told the parts through:
//   bool open(const char* lt, const char* name, int length, uint32_t hash)   the tag's name
//   bool attribute(const st_Attribute& a)          each attribute, in order (it refuses a repeated one)
//   bool child(const char*& p, int depth)          a nested element, p on its '<'
//   bool text(const char* p, int length, bool plain)  a text as written (decode_text reads it
//                                                  unless plain), its leading blanks left out
template <class Reader>
bool element(const char*& p, int depth, Reader& reader, st_Error& e) {
  const char* lt = std::strchr(p, '<');
  if (!lt) return fail(e, p, "no element where one must start");
  if (depth >= kMaxTreeDepth) return fail(e, lt, "elements nested too deep");
  const char* name = lt + 1;
  uint32_t hash;
  p = name_end(name, hash);
  if (p == name) return fail(e, lt, "'<' that starts no tag (write &lt;)");
  const int nameLength = static_cast<int>(p - name);
  if (nameLength > kMaxNameLength) return fail(e, name, "element name too long");
  if (!reader.open(lt, name, nameLength, hash)) return false;

  for (;;) {
    const char* before = p;
    p = skip_blanks(p);
    if (*p == '>') {
      ++p;
      break;
    }
    if (*p == '/') {
      if (p[1] != '>') return fail(e, p, "'/' in a tag not followed by '>'");
      p += 2;
      return true;
    }
    if (*p == '<') return fail(e, lt, "tag not closed before the next '<'");
    if (*p == 0) return fail(e, lt, "tag not closed before the end of the text");
    if (p == before && starts_name(p)) return fail(e, p, "no blank before an attribute");
    st_Attribute a;
    if (!scan_attribute(p, lt, a, e) || !reader.attribute(a)) return false;
  }

  for (;;) {
    p = skip_blanks(p);
    if (*p == 0) return fail(e, lt, "element not closed before the end of the text");
    if (*p == '<') {
      if (p[1] == '/') {
        // A closing tag names its element: one naming another means an element between them was
        // left open (or a name mistyped), and reading on would make the rest that one's content.
        uint32_t ignored;
        const char* closeName = p + 2;
        const char* closeEnd = name_end(closeName, ignored);
        const char* end = skip_blanks(closeEnd);
        if (*end != '>')
          return fail(e, p, std::strchr(end, '>') ? "closing tag holds more than a name" : "closing tag without '>'");
        if (closeEnd - closeName != nameLength || std::memcmp(closeName, name, static_cast<size_t>(nameLength)) != 0) {
          if (!e.what) e.open = lt;
          return fail(e, p, "closing tag does not close the element");
        }
        p = end + 1;
        return true;
      }
      if (p[1] == '!') {
        if (p[2] == '-' && p[3] == '-') {
          if (!(p = scan_comment(p, e))) return false;
          continue;
        }
        if (std::strncmp(p + 2, "[CDATA[", 7) != 0) return fail(e, p, "'<!' that starts no comment or CDATA section");
      } else if (p[1] == '?') {
        if (!(p = scan_pi(p, e))) return false;
        continue;
      } else {
        if (!reader.child(p, depth + 1)) return false;
        continue;
      }
    }
    bool plain = true;
    const char* end = scan_text(p, plain, e);
    if (!end || !reader.text(p, static_cast<int>(end - p), plain)) return false;
    p = end;
  }
}

// A value is a number when the whole of it is one, blanks after it allowed (str::is_whole_number):
// "3219e" and "12e" are text.
inline bool rest_blank(const char* p, const char* end) {
  for (; p < end; ++p) {
    if (!str::is_space(*p)) return false;
  }
  return true;
}

inline bool number_value_slow(const char* v, int length, double& out) {
  if (!str::is_whole_number(v, length)) return false;
  out = str::ascii_to_real(v);
  return true;
}

// Plain decimals ([+-]digits[.digits], at most 15 digits) are converted here: the digits form an
// exact double and so does the power of ten, so one division gives the correctly rounded double,
// the same value the text-to-double conversion gives. So are those with an exponent that leaves
// the power of ten within 22 either way (what exporters write: "1.52587891e-05"), by one
// multiplication or division. Everything else takes the general path.
inline bool number_value(const char* v, int length, double& out) {
  const char* q = v;
  const char* end = v + length;
  if (length == 0 || !(str::is_digit(*q) || *q == '+' || *q == '-')) return false;  // ".5" is text
  bool negative = false;
  if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
  if (q == end || !(str::is_digit(*q) || *q == '.')) return number_value_slow(v, length, out);
  unsigned long long mantissa = 0;
  int digits = 0;
  int fraction = 0;
  while (q < end && str::is_digit(*q)) {
    mantissa = mantissa * 10 + static_cast<unsigned>(*q++ - '0');
    ++digits;
  }
  if (q < end && *q == '.') {
    ++q;
    while (q < end && str::is_digit(*q)) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*q++ - '0');
      ++digits;
      ++fraction;
    }
  }
  if (digits == 0 || digits > 15) return number_value_slow(v, length, out);
  int power = -fraction;
  if (q < end && (*q == 'e' || *q == 'E')) {
    ++q;
    const bool down = q < end && *q == '-';
    if (q < end && (*q == '+' || *q == '-')) ++q;
    int exponent = 0;
    const char* first = q;
    for (; q < end && str::is_digit(*q) && exponent < 100; ++q) exponent = exponent * 10 + (*q - '0');
    if (q == first || (q < end && str::is_digit(*q))) return number_value_slow(v, length, out);
    power += down ? -exponent : exponent;
    if (power < -22 || power > 22) return number_value_slow(v, length, out);
  }
  if (!rest_blank(q, end)) return false;
  double value = static_cast<double>(mantissa);
  if (power < 0) value /= kPowersOfTen[-power];
  else if (power > 0) value *= kPowersOfTen[power];
  out = negative ? -value : value;
  return true;
}

// The number an attribute's value reads as, if it does: the value as written when plain, else
// as decoded into buffer (where the value's text then is).
inline bool attribute_number(const st_Attribute& a, double& out) {
  if (a.numberKnown) {
    out = a.number;
    return true;
  }
  return a.plain && number_value(a.value, a.valueLength, out);
}

// ---- a value's type: the one rule of both readers

// TYPE_FLOAT: wholly a number that a float prints as written ("5", "0.25"); TYPE_WRITTEN_NUMBER:
// wholly one that a float prints otherwise ("007", "10.50", "123456789", "7 "), kept as its text
// with its value in double precision; TYPE_TEXT: anything else ("12e", " 7", ".5").
enum en_ValueType { TYPE_TEXT, TYPE_FLOAT, TYPE_WRITTEN_NUMBER };

// The type of the value text [v, v + length) as read; number its value when it is a number.
inline en_ValueType value_type(const char* v, int length, double& number) {
  if (!number_value(v, length, number)) return TYPE_TEXT;
  return str::prints_as_float(v, length, static_cast<float>(number)) ? TYPE_FLOAT : TYPE_WRITTEN_NUMBER;
}

// The type of an attribute's value as written, its number known from the scan where it is a
// plain decimal; TYPE_TEXT for a value that is not plain too, which is typed once decoded.
inline en_ValueType attribute_type(const st_Attribute& a, double& number) {
  if (a.numberKnown) {
    number = a.number;
    return a.numberAsWritten ? TYPE_FLOAT : TYPE_WRITTEN_NUMBER;
  }
  return a.plain ? value_type(a.value, a.valueLength, number) : TYPE_TEXT;
}

// ---- the document around the root

// The BOM of a UTF-16 text (or its first '<' followed or led by a zero byte): not read.
inline bool utf16_start(const char* text, size_t size) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  if (size < 2) return false;
  return (s[0] == 0xFF && s[1] == 0xFE) || (s[0] == 0xFE && s[1] == 0xFF) || (s[0] == '<' && s[1] == 0) ||
         (s[0] == 0 && s[1] == '<');
}

// misc -> (blanks | comment | processing-instruction)*
// What may stand around the root element. p stands anywhere before it; afterwards on what
// follows (a '<' of something else, text, or the text's end). False (e says why) for one that is
// not well-formed.
inline bool skip_misc(const char*& p, st_Error& e) {
  for (;;) {
    p = skip_blanks(p);
    if (p[0] != '<') return true;
    if (p[1] == '!' && p[2] == '-' && p[3] == '-') {
      if (!(p = scan_comment(p, e))) return false;
    } else if (p[1] == '?') {
      if (!(p = scan_pi(p, e))) return false;
    } else {
      return true;
    }
  }
}

// One part of the XML declaration: blanks name blanks '=' blanks quoted value, its value of
// [A-Za-z0-9._-] only. q moves past it; false (q as it was) when it does not stand there.
inline bool declaration_part(const char*& q, const char* name, const char*& value, int& length) {
  const char* r = skip_blanks(q);
  const size_t n = std::strlen(name);
  if (r == q || std::strncmp(r, name, n) != 0) return false;
  r = skip_blanks(r + n);
  if (*r != '=') return false;
  r = skip_blanks(r + 1);
  const char quote = *r;
  if (quote != '"' && quote != '\'') return false;
  const char* v = ++r;
  while (str::is_label_char(*r) || *r == '.' || *r == '-') ++r;
  if (*r != quote) return false;
  value = v;
  length = static_cast<int>(r - v);
  q = r + 1;
  return true;
}

// Whether [p, p + length) is word, ASCII letters in either case.
inline bool same_letters(const char* p, int length, const char* word) {
  if (static_cast<int>(std::strlen(word)) != length) return false;
  for (int i = 0; i < length; ++i)
    if ((str::is_letter(p[i]) ? p[i] | 0x20 : p[i]) != word[i]) return false;
  return true;
}

// The encodings read: UTF-8 (and US-ASCII, its first 128 characters), and ISO-8859-1, which older
// data files declare (as_utf8 reads them as UTF-8 before they are parsed).
enum en_Encoding { ENC_UTF8, ENC_LATIN1 };

// declaration -> '<?xml' version ('encoding' ...)? ('standalone' ...)? blanks? '?>'
// p on its '<'; afterwards past it. The document's version must be 1.0 and its encoding one of
// en_Encoding's (the one named in encoding).
inline bool scan_declaration(const char*& p, st_Error& e, en_Encoding& encoding) {
  const char* q = p + 5;
  const char* value;
  int length;
  if (!declaration_part(q, "version", value, length)) return fail(e, skip_blanks(q), "malformed XML declaration");
  if (length < 3 || std::strncmp(value, "1.", 2) != 0 || !str::is_digit(value[2]))
    return fail(e, value, "malformed XML declaration");
  if (length != 3 || value[2] != '0')
    return fail_about(e, value, "XML version \"{}\" (the reader reads 1.0)", value, length);
  const char* named = skip_blanks(q);
  encoding = ENC_UTF8;
  if (declaration_part(q, "encoding", value, length)) {
    if (length == 0 || !str::is_letter(value[0])) return fail(e, value, "malformed XML declaration");
    if (same_letters(value, length, "iso-8859-1") || same_letters(value, length, "latin1"))
      encoding = ENC_LATIN1;
    else if (!same_letters(value, length, "utf-8") && !same_letters(value, length, "us-ascii") &&
             !same_letters(value, length, "ascii"))  // ASCII is UTF-8's first 128 characters
      return fail_about(e, named, "encoding \"{}\" (the reader reads UTF-8, US-ASCII and ISO-8859-1)", value,
                        length);
  }
  if (declaration_part(q, "standalone", value, length) && !(length == 3 && std::strncmp(value, "yes", 3) == 0) &&
      !(length == 2 && std::strncmp(value, "no", 2) == 0))
    return fail(e, value, "malformed XML declaration");
  q = skip_blanks(q);
  if (q[0] != '?' || q[1] != '>') return fail(e, q, "malformed XML declaration");
  p = q + 2;
  return true;
}

// doctype -> '<!DOCTYPE' blanks name blanks? '>'
// A DOCTYPE naming its root and nothing more; one with an external DTD or declarations of its own
// is refused: a DTD can give an attribute its default or a name its text, and a reader that does
// not read it would read the document otherwise than the DTD says, without a word.
inline bool scan_doctype(const char*& p, st_Error& e) {
  const char* q = p + 9;
  const char* name = skip_blanks(q);
  uint32_t ignored;
  const char* end = name_end(name, ignored);
  if (name == q || end == name) return fail(e, p, "malformed DOCTYPE");
  end = skip_blanks(end);
  if (*end != '>') return fail(e, p, "DOCTYPE with a DTD (its declarations are not read)");
  p = end + 1;
  return true;
}

inline bool starts_declaration(const char* p) {
  return std::strncmp(p, "<?xml", 5) == 0 && (has_class(p[5], CC_BLANK) || p[5] == '?');
}

// A text whose declaration names ISO-8859-1, as UTF-8 in converted (each byte the character of
// its value); text itself otherwise, for the parse to read or refuse.
inline const char* as_utf8(const char* text, std::string& converted) {
  const char* p = text;
  st_Error ignored;
  en_Encoding encoding;
  if (!starts_declaration(p) || !scan_declaration(p, ignored, encoding) || encoding != ENC_LATIN1) return text;
  converted.clear();
  converted.reserve(std::strlen(text) + 64);
  for (p = text; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      converted += static_cast<char>(c);
    } else {
      converted += static_cast<char>(0xC0 | (c >> 6));
      converted += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return converted.c_str();
}

// as_utf8's way back: UTF-8 text whose every character is one ISO-8859-1 has, as those bytes.
// False (out incomplete) at the first character past U+00FF or a byte that begins none.
inline bool to_latin1(const std::string& utf8, std::string& out) {
  out.clear();
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80)
      out += static_cast<char>(c);
    else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size())
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    else
      return false;
  }
  return true;
}

// prolog -> BOM? declaration? misc (doctype misc)?
// What stands before the root element: p on the text's start; afterwards on the root's '<'.
// False (e says where) for text, a declaration that is malformed or not first, a DOCTYPE with a
// DTD, or no root at all.
inline bool skip_prolog(const char*& p, st_Error& e) {
  if (utf16_start(p, strnlen(p, 2))) return fail(e, p, "UTF-16 text (the reader reads UTF-8)");
  if (std::strncmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
  en_Encoding ignored;
  if (starts_declaration(p) && !scan_declaration(p, e, ignored)) return false;
  bool doctype = false;
  for (;;) {
    if (!skip_misc(p, e)) return false;
    if (std::strncmp(p, "<!DOCTYPE", 9) == 0) {
      if (doctype) return fail(e, p, "a second DOCTYPE");
      if (!scan_doctype(p, e)) return false;
      doctype = true;
      continue;
    }
    if (*p == '<') return true;
    return fail(e, p, std::strchr(p, '<') ? "text before the root element" : "no element where one must start");
  }
}

// What may follow the root element: comments, processing instructions and blanks up to the text's
// end. False (e says where) for anything else, text or a second element: the file would be read in
// part, what follows its root silently dropped.
inline bool only_misc_after_root(const char* p, st_Error& e) {
  if (!skip_misc(p, e)) return false;
  if (std::strncmp(p, "<!DOCTYPE", 9) == 0) return fail(e, p, "DOCTYPE after the root element");
  if (*p == '<') return fail(e, p, "an element after the root element");
  if (*p != 0) return fail(e, p, "text after the root element");
  return true;
}

// Line and column (from 1) of at within text, for messages.
inline void locate(const char* text, const char* at, int& line, int& column) {
  line = 1;
  column = 1;
  for (const char* p = text; p < at && *p; ++p) {
    if (*p == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

// The error's part of the log line: what and where ("... at line 3, column 5"). A closing tag
// that names another element is told from the element it would close, whose opening tag is
// where a tag was most likely left open.
inline std::string error_text(const char* text, const st_Error& e) {
  int line, column;
  locate(text, e.at, line, column);
  char out[240];
  if (e.open) {
    uint32_t ignored;
    const char* close = e.at + 2;
    const char* open = e.open + 1;
    const int closeLength = static_cast<int>(name_end(close, ignored) - close);
    const int openLength = static_cast<int>(name_end(open, ignored) - open);
    int openLine, openColumn;
    locate(text, e.open, openLine, openColumn);
    std::snprintf(out, sizeof out,
                  "element <%.*s> opened at line %d, column %d is not closed: </%.*s> at line %d, column %d",
                  openLength > 40 ? 40 : openLength, open, openLine, openColumn, closeLength > 40 ? 40 : closeLength,
                  close, line, column);
    return out;
  }
  std::string what = e.what ? e.what : "syntax error";
  if (const size_t at = what.find("{}"); at != std::string::npos)
    what.replace(at, 2, std::string(e.subject, static_cast<size_t>(e.subjectLength > 40 ? 40 : e.subjectLength)));
  std::snprintf(out, sizeof out, " at line %d, column %d", line, column);
  return what + out;
}

// Whether the size bytes of a file or an archive member are text the readers take to their end:
// UTF-16 is not read, and a NUL byte ends the text they scan, what follows it going unread, the
// file read in part. False, e saying where, for either.
inline bool whole_text(const char* text, size_t size, st_Error& e) {
  if (utf16_start(text, size)) return fail(e, text, "UTF-16 text (the reader reads UTF-8)");
  if (const char* nul = static_cast<const char*>(std::memchr(text, 0, size)))
    return fail(e, nul, "a NUL byte in the text");
  return true;
}
// The same, with the readers' error line naming name and the place.
inline bool whole_text(const char* text, size_t size, const char* name) {
  st_Error e;
  if (whole_text(text, size, e)) return true;
  sys::Output("ERROR: xml-file '%s': %s\n", name ? name : "", error_text(text, e).c_str());
  return false;
}

}  // namespace base::xml_scan
