// Text tables, key lookup, UTF-8 decoding and speech paths.
#include "base/text/Textsystem.h"

#include "base/file/DataPath.h"

#include <cstddef>
#include <vector>

#include "base/file/DataPath.h"
#include "base/file/FileFinder.h"
#include "base/data/Xml.h"
#include "base/system.h"

namespace base {

// Set by the constructor and cleared by the destructor only while it still points at that object;
// GetTextsystem creates an instance on demand when it is null.
cl_Textsystem* cl_Textsystem::s_pActiveTextsystem = nullptr;

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// A UTF-8 continuation byte has the bit pattern 10xxxxxx.
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

const char* AttributeString(const Variant& v, const char* name) { return get_string(v.get_attribute(name)); }

}  // namespace

// ---- UTF-8

void AppendUtf8(tString<BaseString>& out, char32_t c) {
  // Surrogates and values beyond U+10FFFF have no UTF-8 form, so they are written as U+FFFD
  // instead.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  char bytes[4];
  int n;
  // The lead byte marks the sequence length. For example, c = 0xE9 gives n = 2, with lead byte
  // 0xC0 | (0xE9 >> 6) = 0xC3.
  if (c < 0x80) {
    bytes[0] = static_cast<char>(c), n = 1;
  } else if (c < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (c >> 6)), n = 2;
  } else if (c < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (c >> 12)), n = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (c >> 18)), n = 4;
  }
  // Each continuation byte carries six bits, most significant first. For 0xE9 the second byte is
  // 0x80 | 0x29 = 0xA9, giving C3 A9.
  for (int i = 1; i < n; ++i) bytes[i] = static_cast<char>(0x80 | ((c >> (6 * (n - 1 - i))) & 0x3F));
  for (int i = 0; i < n; ++i) out += bytes[i];
}

namespace {

// UTF-8 to UTF-16 units appended to units; false when a byte starts no valid sequence. Such a
// byte becomes U+FFFD and decoding goes on with the next one, or, with stopAtFault, decoding
// stops there.
bool DecodeUtf8Units(const char* text, int length, std::vector<char16_t>& units, bool stopAtFault) {
  bool wellFormed = true;
  // Each input byte yields at most one unit, since a four-byte sequence gives two. The extra slot
  // is for the terminator the callers push.
  units.reserve(units.size() + static_cast<std::size_t>(length) + 1);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + length;
  while (p < end) {
    const unsigned char b0 = *p;
    int need = 0;
    unsigned cp = 0, min = 0;
    // Lead bytes 0x80–0xC1 and 0xF5–0xFF leave need at 0 and fail below. C0 and C1 could only
    // start overlong forms, and F5 and above would exceed U+10FFFF.
    if (b0 < 0x80) {
      units.push_back(b0);
      ++p;
      continue;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 3, cp = b0 & 0x07, min = 0x10000;
    }
    // The lead byte and all of its continuation bytes must lie inside length, so a sequence cut
    // off at the end is a fault.
    bool ok = need > 0 && end - p > need;
    for (int i = 1; ok && i <= need; ++i) {
      ok = IsContinuation(p[i]);
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The minimum rejects overlong encodings; for example, E0 80 80 decodes to 0, which is below
    // 0x800. Encoded surrogates are rejected as well.
    ok = ok && cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (!ok) {
      wellFormed = false;
      if (stopAtFault) return false;
      // One replacement per bad byte, then resynchronise on the next one.
      units.push_back(kReplacement);
      ++p;
      continue;
    }
    // Code points above the BMP become a surrogate pair. For example, U+1F600 leaves 0xF600,
    // giving D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(cp));
    }
    p += need + 1;
  }
  return wellFormed;
}

}  // namespace

// Null or empty text counts as UTF-8. Decoding stops at the first fault.
bool IsUtf8(const char* text, int length) {
  std::vector<char16_t> units;
  return !text || length <= 0 || DecodeUtf8Units(text, length, units, true);
}

// The whole text is taken either as UTF-8 or as Latin-1, never a mix of the two. Nothing is
// appended for null or empty text.
void DecodeNarrowText(const char* text, int length, tString<BaseUnicodeString>& out) {
  if (!text || length <= 0) return;
  // Only the decoder knows a bad sequence from a U+FFFD the text itself holds. At the first one
  // the whole text is taken as Latin-1 instead, and appended at once: growing the string a
  // character at a time copied it again for each (a long label took seconds).
  std::vector<char16_t> units;
  if (!DecodeUtf8Units(text, length, units, true)) {
    units.clear();
    for (int i = 0; i < length; ++i) units.push_back(static_cast<unsigned char>(text[i]));
  }
  // out += reads a NUL-terminated array, so the terminator must be pushed before it.
  units.push_back(0);
  out += units.data();
}

// Bad bytes become U+FFFD one for one. The return value tells whether any occurred, but the text
// is appended either way.
bool DecodeUtf8(const char* text, int length, tString<BaseUnicodeString>& out) {
  if (!text || length <= 0) return true;
  std::vector<char16_t> units;
  const bool wellFormed = DecodeUtf8Units(text, length, units, false);
  units.push_back(0);
  out += units.data();
  return wellFormed;
}

// Returns the text up to its first blank; with no blank, or a leading one, the whole text. For
// example, "MENU_START extra" gives "MENU_START".
tString<BaseString> TextKey(const char* text) {
  const int blank = tString<BaseString>(text).find(' ');
  if (blank <= 0) return tString<BaseString>(text);
  return tString<BaseString>(text).left(blank);
}

// ---- life cycle

cl_Textsystem::cl_Textsystem() { s_pActiveTextsystem = this; }

cl_Textsystem::~cl_Textsystem() {
  Cleanup();
  if (s_pActiveTextsystem == this) s_pActiveTextsystem = nullptr;
}

// Cleanup runs first, so a second Init drops the earlier tables and also deletes a parser set
// before it.
bool cl_Textsystem::Init(const Variant& config) {
  Cleanup();
  m_language = get_string(config.get_attribute("Language"));
  m_initialised = BuildLookup();
  return m_initialised;
}

// m_parser is owned and deleted here.
void cl_Textsystem::Cleanup() {
  m_lookup.clear();
  m_texts.set_nil();
  m_initialised = false;
  m_language = tString<BaseString>();
  delete m_parser;
  m_parser = nullptr;
}

// Lists "loca/" for files named "*" + language + ".xml"; for example, language "de" gives
// "*de.xml". A non-file entry, an unreadable table or no table at all fails the whole build.
bool cl_Textsystem::BuildLookup() {
  m_lookup.clear();
  m_texts.set_element("TextRoot");
  Variant listing;
  ListDirectory(listing, OwnName("loca/"), tString<BaseString>("*") + m_language.c_str() + ".xml", false);
  int tables = 0;
  for (int i = 0; i < listing.size(); ++i) {
    const Variant& entry = listing[i];
    const tString<BaseString> file = tString<BaseString>("loca/") + AttributeString(entry, "name");
    if (str::compare(entry.get_label(), "File") != 0) {
      sys::Output("ERROR: text table %s: not a regular file\n", file.c_str());
      return false;
    }
    if (!AddFileToLookup(file.c_str())) return false;
    ++tables;
  }
  if (tables == 0) {
    sys::Output("ERROR: no text table for language '%s' (loca/*%s.xml)\n", m_language.c_str(), m_language.c_str());
    return false;
  }
  // m_texts holds the children of the matching Language elements from every table, in listing
  // order.
  for (int i = 0; i < m_texts.size(); ++i) {
    Variant* label = m_texts.child(i);
    if (str::compare(label->get_label(), "Label") != 0) {
      sys::Output("Textsystem Error @ BuildLookup: False Label Label");
      continue;
    }
    const Variant* value = label->get_attribute("value");
    if (!value) sys::Output("Textsystem Error @ BuildLookup: Label has no value");
    // A later duplicate key replaces an earlier one.
    m_lookup[tString<BaseString>(get_string(value)).lower()] = label;
  }
  return true;
}

bool cl_Textsystem::AddFileToLookup(const char* file) {
  Variant table;
  // A table the listing of "loca/" found, or one a caller names: through the door either way.
  if (!xml::read_file(table, ReadName("text system", "text table", file ? file : "")) || table.size() == 0) {
    sys::Output("ERROR: text table %s cannot be read\n", file);
    return false;
  }
  // Only the first Language element whose value equals the current language is merged; any later
  // ones are ignored.
  for (int i = 0; i < table.size(); ++i) {
    Variant* language = table.child(i);
    const char* value = AttributeString(*language, "value");
    // A "Language" without "value" matches no language.
    if (str::compare(language->get_label(), "Language") != 0 || !value || m_language != value) continue;
    m_texts.push_back_children_of(*language);
    return true;
  }
  sys::Output("ERROR: text table %s has no language %s\n", file, m_language.c_str());
  return false;
}

// ---- lookups

const Variant* cl_Textsystem::FindLabel(const tString<BaseString>& key) const {
  auto it = m_lookup.find(key.lower());
  return it == m_lookup.end() ? nullptr : it->second;
}

// An unknown key returns kKeyNotFound and appends the text itself, decoded and parsed. A label
// without exactly one text child returns -1 and leaves out untouched. Otherwise the child's value
// is decoded as UTF-8, parsed and appended, and the call returns 0.
int cl_Textsystem::Localize(const char* text, tString<BaseUnicodeString>& out, Variant*, int) {
  const Variant* label = FindLabel(TextKey(text));
  if (!label) {
    if (const int n = str::len(text); n > 0) {
      tString<BaseUnicodeString> wide;
      DecodeNarrowText(text, n, wide);
      ParseText(wide.c_str(), out);
    }
    return kKeyNotFound;
  }
  if (label->size() != 1) return -1;
  const char* value = AttributeString((*label)[0], "value");
  const int n = str::len(value);
  if (n > 0) {
    tString<BaseUnicodeString> decoded;
    DecodeUtf8(value, n, decoded);
    ParseText(decoded.c_str(), out);
  }
  return 0;
}

// Without a parser the text is appended unchanged and the call reports success.
bool cl_Textsystem::ParseText(const char16_t* text, tString<BaseUnicodeString>& out) {
  if (m_parser) return m_parser->Parse(text, out);
  out += text;
  return true;
}

// A negative index is treated as 0. The index-th text child of the label is searched for a speaker
// whose value equals speaker.
bool cl_Textsystem::GetSfx(const tString<BaseString>& speaker, const tString<BaseString>& text,
                           tString<BaseString>& out, int index) {
  if (index < 0) index = 0;
  const tString<BaseString> key = TextKey(text.c_str());
  const Variant* label = FindLabel(key);
  if (!label || label->size() <= index) return false;
  const Variant& entry = (*label)[index];
  for (int i = 0; i < entry.size(); ++i) {
    if (str::compare(AttributeString(entry[i], "value"), speaker.c_str()) != 0) continue;
    // The key keeps its original case. For example, language "de", speaker "Bob" and text "INTRO_1
    // hi" give "loca/de/speech/Bob/INTRO_1.ogg".
    const tString<BaseString> path =
        tString<BaseString>("loca/") + m_language.c_str() + "/speech/" + speaker.c_str() + "/" + key.c_str() + ".ogg";
    // The speaker and the key are the text table's words: their file stays inside the data folder.
    if (ReadName("text table", "speech file", path.c_str(), "the line is not heard").refused()) return false;
    out = path;
    return true;
  }
  return false;
}

Variant* cl_Textsystem::FindAttribute(const char* key, const char* name) {
  auto it = m_lookup.find(tString<BaseString>(key).lower());
  if (it == m_lookup.end()) return nullptr;
  // Only the label's first text child is searched for the attribute.
  Variant* first = it->second->child(0);
  return first ? first->get_attribute(name) : nullptr;
}

// Takes ownership of parser. Passing the parser already held deletes nothing.
void cl_Textsystem::SetTextParser(i_TextParser* parser) {
  if (parser == m_parser) return;
  delete m_parser;
  m_parser = parser;
}

bool cl_Textsystem::AddCommand(const char*, void*, bool) { return true; }

void cl_Textsystem::LogLabels() {
  for (const auto& [key, label] : m_lookup) {
    sys::Output("\n*******************************************\nKey: %s", key.c_str());
    for (int i = 0; i < label->size(); ++i) {
      const Variant& t = (*label)[i];
      sys::Output("\nText: %s", AttributeString(t, "value"));
      for (int j = 0; j < t.size(); ++j) {
        sys::Output("\n\tSpeaker: %s, sfx: %s", AttributeString(t[j], "value"), AttributeString(t[j], "sfx"));
      }
    }
  }
  sys::Output("\n*******************************************");
}

// ---- facade

cl_Textsystem* GetTextsystem() {
  // The constructor registers the new object in s_pActiveTextsystem, so the result of new need not
  // be kept.
  if (!cl_Textsystem::s_pActiveTextsystem) new cl_Textsystem;
  return cl_Textsystem::s_pActiveTextsystem;
}

namespace sys {

bool InitTextsystem(const Variant& config) { return GetTextsystem()->Init(config); }

// The destructor clears s_pActiveTextsystem, so the next facade call creates a fresh instance that
// must be initialised again.
void CleanupTextsystem() { delete cl_Textsystem::s_pActiveTextsystem; }

int Localize(const char* text, tString<BaseUnicodeString>& out, Variant* unused1, int unused2) {
  return GetTextsystem()->Localize(text, out, unused1, unused2);
}

bool GetSfxPath(const char* speaker, const char* text, tString<BaseString>& out, int index) {
  return GetTextsystem()->GetSfx(speaker, text, out, index);
}

Variant* TextsystemGetAttribute(const char* key, const char* name) { return GetTextsystem()->FindAttribute(key, name); }

void TextsystemSetTextParser(i_TextParser* parser) { GetTextsystem()->SetTextParser(parser); }

tString<BaseString> GetLanguageString() { return GetTextsystem()->GetLanguage(); }

}  // namespace sys

}  // namespace base
