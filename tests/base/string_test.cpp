/*
 * Tests base::String and base::UnicodeString against gtest expectations: empty and null forms,
 * construction from numbers and characters, appending printf-style output, appends and assignments
 * whose source lies inside the string itself, searching and slicing, replace and insert, byte
 * ordering, concatenation and Latin-1 conversion.
 */
#include "base/String.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using base::String;
using base::UnicodeString;

namespace {

// Copies into std::string so EXPECT_EQ compares and prints text, not pointers.
std::string Str(const String& s) { return s.c_str(); }
std::u16string U(const UnicodeString& s) { return s.c_str(); }

// All three forms hold no buffer: the char* conversion is null, size is 0, back() is 0, and each
// compares equal to "" and to the others.
TEST(String, EmptyFormsAreNullAndEqual) {
  String fromNull(static_cast<const char*>(nullptr)), fromEmpty(""), made;
  for (const String* s : {&fromNull, &fromEmpty, &made}) {
    EXPECT_EQ(static_cast<char*>(*s), nullptr);
    EXPECT_EQ(s->size(), 0);
    EXPECT_TRUE(*s == "");
    EXPECT_TRUE(*s == made);
    EXPECT_EQ(s->back(), 0);
  }
  String x("abc");
  // A count of 0 drops the buffer rather than keeping an empty one; _realloc(0) does the same
  // below.
  x.set("q", 0);
  EXPECT_EQ(static_cast<char*>(x), nullptr);
  x = "abc";
  x._realloc(0);
  EXPECT_EQ(static_cast<char*>(x), nullptr);
}

TEST(String, ConstructorsFormatNumbersAndCharacters) {
  EXPECT_EQ(Str(String(-7)), "-7");
  // Floats come out as %f does, with six decimals.
  EXPECT_EQ(Str(String(1.5f)), "1.500000");
  // The whole text however long: no fixed-size buffer cuts a large value.
  EXPECT_EQ(Str(String(1e30f)), "1000000015047466219876688855040.000000");
  // The NUL character still counts as one character.
  String zero('\0');
  EXPECT_EQ(zero.size(), 1);
  EXPECT_EQ(Str(String('x')), "x");
}

TEST(String, PrintAppends) {
  String s("a");
  s.print("%d", 5);
  EXPECT_EQ(Str(s), "a5");
  s.print("%s", "");
  EXPECT_EQ(Str(s), "a5");
  String big;
  // 1 + 1 + 300 characters give 302, so print must grow past any small buffer; the zero-padded
  // number ends in '1'.
  big.print("%s|%0300d", "x", 1);
  EXPECT_EQ(big.size(), 302);
  EXPECT_EQ(big.back(), '1');
}

TEST(String, AppendingAndAssigningThemselves) {
  String s("ab");
  // The source is read while the string grows, and the text doubles.
  s += s;
  EXPECT_EQ(Str(s), "abab");
  const String& itself = s;  // through a reference: the compiler would warn of a plain s = s
  s = itself;
  EXPECT_EQ(Str(s), "abab");
  // Appends "ab" taken from inside its own buffer.
  s += s.c_str() + 2;  // a piece of itself
  EXPECT_EQ(Str(s), "ababab");
  // Takes 3 characters from offset 1, "bab", out of the buffer being replaced.
  s.set(s.c_str() + 1, 3);
  EXPECT_EQ(Str(s), "bab");
  // Inserts a copy of the whole "bab" at position 1: "b" + "bab" + "ab".
  s.insert(s.c_str(), 1);
  EXPECT_EQ(Str(s), "bbabab");
  String m(std::move(s));
  EXPECT_EQ(Str(m), "bbabab");
  EXPECT_EQ(s.size(), 0);
}

TEST(String, SearchesAndPieces) {
  EXPECT_EQ(String("abc").find("bc", 0), 1);
  // From position 2 only "c" remains, so "bc" is not found.
  EXPECT_EQ(String("abc").find("bc", 2), -1);
  EXPECT_EQ(String("abc").find(static_cast<const char*>(nullptr), 0), -1);
  EXPECT_EQ(String("aab").find_string("ab"), 1);
  EXPECT_EQ(String("aab").find_string(""), -1);
  EXPECT_EQ(String().find_string("a"), -1);
  EXPECT_EQ(String("a/b/c").find('/', 2), 3);
  // A start past the length yields -1.
  EXPECT_EQ(String("a/b/c").find('/', 9), -1);
  EXPECT_EQ(String("a/b/c").find_last('/'), 3);
  EXPECT_EQ(String().find_last('/'), -1);

  const String s("abcdef");
  EXPECT_EQ(Str(s.left(3, 0)), "abc");
  // 4 + 3 = 7 exceeds the length 6, so the whole string comes back rather than a piece.
  EXPECT_EQ(Str(s.left(3, 4)), "abcdef");
  EXPECT_EQ(Str(s.left(3, 3)), "abcdef");  // start + count must stay below the length
  EXPECT_EQ(Str(s.right(2)), "ef");
  // A count equal to the length returns everything.
  EXPECT_EQ(Str(s.right(6)), "abcdef");
  EXPECT_EQ(Str(s.mid(4)), "ef");
  EXPECT_EQ(s.mid(6).size(), 0);
  // Only ASCII letters are lowered; the byte 0xC4 passes through.
  EXPECT_EQ(Str(String("AbZ\xC4_").lower()), "abz\xC4_");
}

TEST(String, ReplaceAndInsert) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
  } cases[] = {
      {"\nx\n", "\n", "|", "|x|"},
      {"aaa", "aa", "b", "ba"},
      {"abc", "b", nullptr, "ac"},
      {"abc", "", "z", "abc"},
      {"abc", nullptr, "z", "abc"},
      {"abc", "q", "z", "abc"},
      {"a\nb", "\n", "\r\n", "a\r\nb"},
  };
  // Matches are replaced left to right without overlap ("aaa" gives "ba"), and the inserted text
  // is not searched again ("\n" to "\r\n"). A null replacement deletes; an empty or null pattern
  // changes nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(Str(String(c.text).replace(c.from, c.to)), c.expected) << c.text << " " << (c.from ? c.from : "null");
  }
  String s("ace");
  s.insert("b", 1);
  s.insert("d", 3);
  // A position past the end appends.
  s.insert("f", 99);
  s.insert("", 0);
  EXPECT_EQ(Str(s), "abcdef");
}

TEST(String, OrderingIsUnsignedBytewise) {
  std::map<String, int> m;
  m[String("b")] = 2;
  m[String("a")] = 1;
  m[String("\xE4")] = 4;  // above every ASCII character
  m[String("ab")] = 3;
  std::string order;
  for (auto& [k, v] : m) order += std::to_string(v);
  // Keys sort as "a", "ab", "b", "\xE4", giving values 1, 3, 2, 4.
  EXPECT_EQ(order, "1324");
  EXPECT_TRUE(String("abc") != "abd");
  EXPECT_TRUE("abc" == String("abc"));
  // A null pointer compares as an empty string.
  EXPECT_EQ(base::str::compare(nullptr, ""), 0);
  EXPECT_EQ(base::str::compare("a", nullptr), 1);
  EXPECT_EQ(base::str::compare("ab", "abc"), -1);
  EXPECT_EQ(base::str::compare_nocase("Config.XML", "config.xml"), 0);
  EXPECT_EQ(base::str::compare(u"b", u"ab"), 1);
  EXPECT_EQ(base::str::compare(static_cast<const char16_t*>(nullptr), u""), 0);
}

TEST(String, ConcatenationOperators) {
  EXPECT_EQ(Str(String("a") + "b"), "ab");
  EXPECT_EQ(Str("x" + String("y")), "xy");
  // Adding a null pointer adds nothing.
  EXPECT_EQ(Str(String("a") + nullptr), "a");
  EXPECT_EQ(U(UnicodeString(u"a") + u"\u00e9"), u"a\u00e9");
}

TEST(UnicodeString, SharesTheNarrowOperations) {
  UnicodeString w(u"Hello World");
  EXPECT_EQ(w.size(), 11);
  EXPECT_EQ(U(w.left(5, 0)), u"Hello");
  EXPECT_EQ(U(w.mid(6)), u"World");
  EXPECT_EQ(U(w.right(5)), u"World");
  EXPECT_EQ(w.find(u'W', 0), 6);
  EXPECT_EQ(*w.get_buffer(6), u'W');
  UnicodeString c(u'\u00df');
  EXPECT_EQ(c.size(), 1);
  w += c;
  EXPECT_EQ(U(w), u"Hello World\u00df");
  EXPECT_TRUE(UnicodeString(u"a") < UnicodeString(u"b"));
}

TEST(UnicodeString, Latin1Conversions) {
  const UnicodeString w = base::str::convert_string_to_unicode(String("A\xE4\xFF"));
  EXPECT_EQ(U(w), u"A\u00e4\u00ff");
  EXPECT_EQ(Str(base::str::convert_unicode_to_string(w)), "A\xE4\xFF");
  // Characters above U+00FF become '?'; Latin-1 ones map one to one.
  EXPECT_EQ(Str(base::str::convert_unicode_to_string(UnicodeString(u"a\u20acb"))), "a?b");
  EXPECT_EQ(base::str::convert_string_to_unicode(String()).size(), 0);
}

}  // namespace
