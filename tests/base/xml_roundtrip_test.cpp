// Round trips over a generated corpus of documents in the dialect: text -> Variant -> text ->
// Variant, and text -> record_words -> binary record -> record_words, all compared whole.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/File.h"
#include "base/data/StaticVariant.h"
#include "base/text/Text.h"
#include "base/data/Variant.h"
#include "base/data/VariantTools.h"
#include "base/data/Xml.h"
#include "test_support.h"
#include "xml_test_dump.h"

namespace {

using base::StaticVariant;
using base::Variant;

// Builds random documents from fixed lists of labels, names, values and texts, so one seed always
// yields the same sequence of documents, because std::mt19937 is deterministic for a given seed.
class Generator {
 public:
  explicit Generator(unsigned seed) : m_rng(seed) {}

  // One document in three starts with an XML declaration, followed by exactly one root element.
  std::string document() {
    std::string s;
    if (pick(3) == 0) s += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    element(s, 0);
    return s;
  }

 private:
  // N is deduced from the array's size, so the pick always falls inside the list.
  template <size_t N>
  const char* any(const char* const (&list)[N]) {
    return list[pick(static_cast<int>(N))];
  }
  // Returns a value in [0, n); n must be at least 1, since zero would divide by zero.
  int pick(int n) { return static_cast<int>(m_rng() % static_cast<unsigned>(n)); }

  // Appends one element and its children recursively; at depth 6 the element is always
  // self-closing, so the root at depth 0 has at most six levels below it.
  void element(std::string& s, int depth) {
    static const char* const labels[] = {"Scene",     "Layer",   "Hotspot", "a",   "_x1",
                                         "Character", "my-list", "ns:item", "v1.2"};
    static const char* const names[] = {"name", "x",    "y",     "file",    "label",
                                        "z",    "flag", "tex_0", "data-id", "xlink:href"};
    static const char* const values[] = {"0",
                                         "12",
                                         "-3.5",
                                         "1e3",
                                         "0.001",
                                         "7  ",
                                         "+4",
                                         "123456",
                                         "abc",
                                         "12px",
                                         ".5",
                                         "  7",
                                         "",
                                         "say &quot;hi&quot;",
                                         "a&lt;b",
                                         "R&amp;D",
                                         "&amp;lt;",
                                         "it&apos;s",
                                         "x>y",
                                         "path\\to/file.dds",
                                         "&#65;&#x263A;",
                                         "line\nbreak",
                                         "tab\there",
                                         "7\r\n",
                                         "caf\xc3\xa9"};
    static const char* const equals[] = {"=", " = ", "\t=", "=\n\t"};
    static const char* const blanks[] = {"", " ", "\n", "\n\t\t", "  \r\n"};
    static const char* const texts[] = {"hello",
                                        "two words ",
                                        "x &lt; y",
                                        "tail\n\t",
                                        "a&gt;b",
                                        "R &amp; D",
                                        "#Lo_12 text",
                                        "<![CDATA[a < b > c & d]]>",
                                        "&#32;lead",
                                        "cr\r\nlf",
                                        "one <![CDATA[ two]]>"};
    const char* label = any(labels);
    s += "<";
    s += label;
    // Marks each attribute name already written, so a name never appears twice in a tag, which the
    // readers would refuse; a repeated pick is skipped, so a tag gets fewer attributes than the
    // loop count.
    bool used[10] = {};
    for (int i = pick(6); i > 0; --i) {
      const int n = pick(10);
      if (used[n]) continue;
      used[n] = true;
      // A blank before each attribute is required, and a line break with a tab tests that any
      // blank counts.
      s += pick(2) ? " " : "\n\t";
      s += names[n];
      s += any(equals);
      // No value holds a literal quote of either kind (quotes appear only as &quot; and &apos;),
      // so either quote character can enclose any value.
      const char* quote = pick(2) ? "\"" : "'";
      s += quote;
      s += any(values);
      s += quote;
    }
    // Optional blanks before '/>' or '>' are allowed after the last attribute.
    s += any(blanks);
    if (depth > 5 || pick(4) == 0) {
      s += "/>";
      return;
    }
    s += ">";
    // Keeps two texts from being written one after another, since the readers would read them as a
    // single text child.
    bool lastWasText = false;
    for (int i = pick(6); i > 0; --i) {
      s += any(blanks);
      // Kinds 0 to 2 write a child element, so about half of all picks nest. Kinds 3 and 4 write
      // text unless the last child was text; in that case, and for kind 5, a comment is written
      // instead.
      const int kind = pick(6);
      if (kind < 3) {
        element(s, depth + 1);
        lastWasText = false;
      } else if (kind < 5 && !lastWasText) {
        s += any(texts);
        lastWasText = true;
      } else {
        s += "<!-- a comment <with> \"quotes\" -->";
        lastWasText = false;  // a text after a comment is a child of its own
      }
    }
    s += any(blanks);
    // The closing tag repeats the label picked for the start tag, so every generated document is
    // well-formed.
    s += std::string("</") + label + ">";
  }

  std::mt19937 m_rng;
};

// A failed write is reported through EXPECT_TRUE, but whatever text was produced is still
// returned, so the comparisons that follow can show it.
std::string write_xml(const Variant& v) {
  base::Text t;
  EXPECT_TRUE(base::xml::write_text(v, t));
  return t.c_str();
}

// Copies get_size() words starting at get_words() into a vector, so two records are compared whole
// with one ASSERT_EQ.
std::vector<int> record_words(const StaticVariant& sv) { return {sv.get_words(), sv.get_words() + sv.get_size()}; }

// With a fixed seed the 400 documents are the same on every run, and SCOPED_TRACE prints the
// document that failed.
TEST(XmlRoundTrip, GeneratedCorpus) {
  testsupport::TempDir dir;
  Generator gen(20261207);
  for (int doc = 0; doc < 400; ++doc) {
    const std::string text = gen.document();
    SCOPED_TRACE(text);
    // The two readers agree.
    Variant v1;
    StaticVariant sv1;
    ASSERT_TRUE(base::xml::read_text(v1, text.c_str()));
    ASSERT_TRUE(base::xml::read_text(sv1, text.c_str()));
    Variant expanded;
    // The word form is expanded into a Variant, so both readers' results are compared through the
    // same dump.
    sv1.copy_to(expanded);
    ASSERT_EQ(xmltest::dump(expanded), xmltest::dump(v1));

    // Text -> Variant -> text -> Variant.
    const std::string text2 = write_xml(v1);
    Variant v2;
    ASSERT_TRUE(base::xml::read_text(v2, text2.c_str())) << text2;
    ASSERT_EQ(xmltest::dump(v2), xmltest::dump(v1)) << text2;
    ASSERT_TRUE(base::variant_equal(v2, v1));
    // Writing the reread tree must reproduce text2 exactly, so the writer's output is stable after
    // its first pass.
    ASSERT_EQ(write_xml(v2), text2);

    // Words built from the Variant equal the record_words read from the text.
    StaticVariant fromVariant;
    // Assigning a Variant builds the words; they must match the words the text reader built
    // directly.
    fromVariant = v1;
    ASSERT_EQ(record_words(fromVariant), record_words(sv1));

    // Words -> record -> record_words.
    {
      base::File f(base::ToolPath(dir.path("t.bin")), base::File::STATUS_WRITE);
      ASSERT_TRUE(sv1.Write(&f));
    }
    base::File f(base::ToolPath(dir.path("t.bin")), base::File::STATUS_READ);
    StaticVariant sv2;
    ASSERT_TRUE(sv2.Read(&f));
    ASSERT_EQ(record_words(sv2), record_words(sv1));
  }
}

// The same path is reused and overwritten for each of the 20 documents.
TEST(XmlRoundTrip, ThroughFiles) {
  testsupport::TempDir dir;
  Generator gen(7);
  for (int doc = 0; doc < 20; ++doc) {
    Variant v1;
    ASSERT_TRUE(base::xml::read_text(v1, gen.document().c_str()));
    const std::string path = dir.path("doc.xml");
    ASSERT_TRUE(base::xml::write_file(v1, base::ToolPath(path)));
    Variant v2;
    StaticVariant sv;
    ASSERT_TRUE(base::xml::read_file(v2, base::ToolPath(path)));
    ASSERT_TRUE(base::xml::read_file(sv, base::ToolPath(path)));
    EXPECT_EQ(xmltest::dump(v2), xmltest::dump(v1));
    Variant v3;
    sv.copy_to(v3);
    EXPECT_EQ(xmltest::dump(v3), xmltest::dump(v1));
  }
}

// A value that only looks like a number, or whose float would print otherwise, reads back as
// written from either reader and through the writer; a number keeps its value (whole numbers past
// a float's 24 bits too), and a value of which only a part is a number is text.
TEST(XmlRoundTrip, NumberLikeValuesReadAndWriteBackAsWritten) {
  // Each row gives the value's text, whether it reads as a number, and the expected double. For
  // example, "9007199254740993" expects 9007199254740992.0, because that is the nearest double.
  // "3219e" and "12e" are only partly numbers, so they are text. "4 " with a trailing blank still
  // counts as a number.
  struct {
    const char* text;
    bool number;
    double value;
  } values[] = {{"007", true, 7},          {"10.50", true, 10.5},           {"123456789", true, 123456789},
                {"-0.0", true, 0},         {"1.0", true, 1},                {"+2", true, 2},
                {"1e3", true, 1000},       {"0.00001", true, 0.00001},      {"9007199254740993", true, 9007199254740992.0},
                {"3219e", false, 3219},    {"12e", false, 12},              {"5", true, 5},
                {"0.25", true, 0.25},      {"4 ", true, 4}};
  std::string xml = "<a";
  // Puts every case on a single element as attributes v0, v1 and so on.
  for (size_t i = 0; i < std::size(values); ++i) xml += " v" + std::to_string(i) + "=\"" + values[i].text + "\"";
  xml += "/>\n";
  testsupport::TempDir dir;
  const std::string path = dir.path("values.xml");
  // Binary mode writes the bytes unchanged; the temporary stream is destroyed, flushing its
  // output, before the readers open the file.
  std::ofstream(path, std::ios::binary) << xml;
  Variant fromText;
  StaticVariant words;
  ASSERT_TRUE(base::xml::read_file(fromText, base::ToolPath(path)));
  ASSERT_TRUE(base::xml::read_file(words, base::ToolPath(path)));
  Variant fromWords;
  words.copy_to(fromWords);
  // Reads attributes straight from the words, without expanding them into a Variant.
  const base::StaticVariantIterator root(words.get_words());
  for (size_t i = 0; i < std::size(values); ++i) {
    const auto& c = values[i];
    const std::string name = "v" + std::to_string(i);
    SCOPED_TRACE(c.text);
    for (const Variant* tree : {&fromText, &fromWords}) {
      const Variant* v = tree->get_attribute(name.c_str());
      ASSERT_NE(v, nullptr);
      // The string keeps the text exactly as written, so "007" stays "007" and "10.50" stays
      // "10.50", even though both are numbers.
      EXPECT_EQ(v->is_float(), c.number);
      EXPECT_STREQ(v->get_string(), c.text);
      if (!c.number) continue;
      EXPECT_EQ(v->get_double(), c.value);
      // Values below 2e9 truncate to int. The one above, 9007199254740992, expects 2147483647, so
      // get_int saturates.
      EXPECT_EQ(v->get_int(), c.value < 2e9 ? static_cast<int>(c.value) : 2147483647);
    }
    const base::StaticVariantIterator w = root.get_attribute(name.c_str());
    // The words hold a float, so the expected value is rounded the same way: 123456789 becomes
    // 123456792.
    EXPECT_EQ(w.get_float(), static_cast<float>(c.value));
    EXPECT_EQ(w.get_int(), c.value < 2e9 ? static_cast<int>(c.value) : 2147483647);
  }
  // Written back by the game's writer, from either tree: the same values, character for character.
  for (const Variant* tree : {&fromText, &fromWords}) {
    const std::string again = dir.path("again.xml");
    ASSERT_TRUE(base::xml::write_file(*tree, base::ToolPath(again)));
    Variant back;
    ASSERT_TRUE(base::xml::read_file(back, base::ToolPath(again)));
    for (size_t i = 0; i < std::size(values); ++i)
      EXPECT_STREQ(back.get_attribute(("v" + std::to_string(i)).c_str())->get_string(), values[i].text);
  }
}

}  // namespace
