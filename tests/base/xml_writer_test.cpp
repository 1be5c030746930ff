// The XML writer's layout, its escaping, and its refusals and failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/data/StaticVariant.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "base/text/Text.h"
#include "test_support.h"
#include "xml_expat_oracle.h"
#include "xml_test_dump.h"

namespace {

using base::Variant;

// The write is checked inside the helper, so a failed write_text is reported in the test that
// called it. The text still comes back for comparison.
std::string written(const Variant& v) {
  base::Text t;
  EXPECT_TRUE(base::xml::write_text(v, t));
  return t.c_str();
}

// The input text goes into the failure message so a failing case can be told apart.
Variant read_xml(const std::string& text) {
  Variant v;
  EXPECT_TRUE(base::xml::read_text(v, text.c_str())) << text;
  return v;
}

// These cases show the layout. Two attributes stay on the tag's line, while three go one per line,
// indented one level deeper than the tag. An element whose only child is text stays on one line.
// Text that follows an element starts at column 0, as "t" does in the first case. Numbers read
// from attributes come out as they were written.
TEST(XmlWriter, Layout) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<a x=\"1\" y=\"2\"><b/>t</a>", "<a x=\"1\" y=\"2\">\n\t<b/>\nt</a>\n"},
      {"<a x=\"1\" y=\"2\"/>", "<a x=\"1\" y=\"2\"/>\n"},
      {"<a x=\"1\" y=\"2\" z=\"s\"/>", "<a\n\tx=\"1\"\n\ty=\"2\"\n\tz=\"s\"/>\n"},
      {"<a><b x=\"1\" y=\"2\" z=\"3\"><c/></b></a>",
       "<a>\n\t<b\n\t\tx=\"1\"\n\t\ty=\"2\"\n\t\tz=\"3\">\n\t\t<c/>\n\t</b>\n</a>\n"},
      {"<label>some text</label>", "<label>some text</label>\n"},
      {"<a><b><c/></b><d/></a>", "<a>\n\t<b>\n\t\t<c/>\n\t</b>\n\t<d/>\n</a>\n"},
      {"<a f=\"0.1\" g=\"1234567\"/>", "<a f=\"0.1\" g=\"1234567\"/>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(written(read_xml(c.in)), c.out) << c.in;
}

// v[1] and v[2] are indexed after only one child exists, yet the written text holds three
// children. A void attribute is written as "void", a void child as <nil/>, and the double as plain
// text.
TEST(XmlWriter, ValuesOfEveryKind) {
  Variant v;
  v.set_element("v");
  v.attribute("i")->set_int(-3);
  v.attribute("n")->set_nil();
  v.add_element("e");
  v[1].set_nil();
  v[2].set_double(2.5);
  EXPECT_EQ(written(v), "<v i=\"-3\" n=\"void\">\n\t<e/>\n<nil/>2.5</v>\n");
  // Read back: the void child is an element "nil", the number a text.
  Variant back = read_xml(written(v));
  // Reading back does not restore the kinds: the void child becomes an element labelled "nil", and
  // the number becomes the string "2.5".
  EXPECT_STREQ(back[1].get_label(), "nil");
  EXPECT_STREQ(back[2].get_string(), "2.5");
}

// Each text is written both as an attribute value and as a text child between the elements pre and
// post. Both readers must give it back unchanged.
TEST(XmlWriter, AwkwardTextsReadBackUnchanged) {
  const char* texts[] = {"say \"hi\"", "a<b", "x &lt; y", "&amp;", "& alone", "> leading", "tail >", "a&quot;b&",
                         "it's", "<!-- not a comment -->", "</a>"};
  for (const char* t : texts) {
    Variant v;
    v.set_element("a");
    v.attribute("value")->set_string(t);
    v.add_element("pre");
    v[1].set_string(t);
    v.add_element("post");
    const std::string text = written(v);
    Variant back = read_xml(text);
    EXPECT_STREQ(back.get_attribute("value")->get_string(), t) << text;
    ASSERT_EQ(back.size(), 3) << text;
    EXPECT_STREQ(back[1].get_string(), t) << text;
    base::StaticVariant sv;
    ASSERT_TRUE(base::xml::read_text(sv, text.c_str())) << text;
    EXPECT_STREQ(sv.get_attribute("value").get_string(), t) << text;
    EXPECT_STREQ(sv.get_element(1).get_string(), t) << text;
  }
  // Plain data is written exactly as it stands.
  Variant plain = read_xml("<a v=\"R and D > 2, it's\">Tom and Jerry: it's 'x'</a>");
  EXPECT_EQ(written(plain), "<a v=\"R and D > 2, it's\">Tom and Jerry: it's 'x'</a>\n");
}

// The texts "one " and "two\n\t" end in blanks that could pass for layout, yet they read back
// whole. The second write must equal the first.
TEST(XmlWriter, TextBeforeAnElementKeepsItsBlanks) {
  const char* in = "<a>\n\t<b/>one <c/>two\n\t<d/>\n</a>";
  Variant v = read_xml(in);
  ASSERT_EQ(v.size(), 5);
  const std::string once = written(v);
  Variant back = read_xml(once);
  ASSERT_EQ(back.size(), 5);
  EXPECT_STREQ(back[1].get_string(), "one ");
  EXPECT_STREQ(back[3].get_string(), "two\n\t");
  EXPECT_EQ(written(back), once);
}

// The reader drops the comments but keeps three separate texts. The writer puts an empty comment
// between adjacent texts so they do not merge when read back. The '>' that starts the second text
// comes out as &gt;.
TEST(XmlWriter, AdjacentTextsStaySeparate) {
  Variant v = read_xml("<a>one <!-- c -->&gt;two<!-- c -->3</a>");
  ASSERT_EQ(v.size(), 3);
  const std::string text = written(v);
  EXPECT_EQ(text, "<a>one <!---->&gt;two<!---->3</a>\n");
  Variant back = read_xml(text);
  ASSERT_EQ(back.size(), 3);
  EXPECT_STREQ(back[1].get_string(), ">two");
}

// Each name here would read back as something else or not at all. write_file must log exactly one
// error line and leave no file behind.
TEST(XmlWriter, UnreadableNamesAreRefused) {
  testsupport::TempDir dir;
  Variant bad;
  bad.set_element("two words");
  Variant badAttr;
  badAttr.set_element("a");
  badAttr.attribute("k=v")->set_int(1);
  Variant openTag;  // would read as a tag left open
  openTag.set_element("a");
  openTag.attribute("k<b")->set_int(1);
  Variant twoWords;  // would read as an attribute without '=' before another
  twoWords.set_element("a");
  twoWords.attribute("k v")->set_int(1);
  for (const Variant* v : {&bad, &badAttr, &openTag, &twoWords}) {
    testsupport::LogCapture log;
    EXPECT_FALSE(base::xml::write_file(*v, base::ToolPath(dir.path("out.xml"))));
    ASSERT_EQ(log.get().size(), 1u);
    EXPECT_NE(log.get()[0].find("ERROR: xml-file '"), std::string::npos) << log.get()[0];
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.xml")));
  }
}

// A successful write adds the utf-8 declaration. Exactly one entry in the folder afterwards means
// nothing else, such as a temporary, is left there. A missing folder is reported as "cannot be
// created".
TEST(XmlWriter, WriteFileReportsFailureAndLeavesNoTemporary) {
  testsupport::TempDir dir;
  Variant v = read_xml("<a x=\"1\"/>");
  ASSERT_TRUE(base::xml::write_file(v, base::ToolPath(dir.path("ok.xml"))));
  EXPECT_EQ(dir.read("ok.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a x=\"1\"/>\n");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
  testsupport::LogCapture log;
  EXPECT_FALSE(base::xml::write_file(v, base::ToolPath(dir.path("no/such/folder/x.xml"))));
  EXPECT_TRUE(log.contains("cannot be created"));
}

// write_log gives the same layout as write_text, without a declaration, as one log entry.
TEST(XmlWriter, LogGetsTheText) {
  testsupport::LogCapture log;
  base::xml::write_log(read_xml("<a><b/></a>"));
  ASSERT_EQ(log.get().size(), 1u);
  EXPECT_EQ(log.get()[0], "<a>\n\t<b/>\n</a>\n");
}

}  // namespace

namespace {

TEST(XmlWriter, NestingPastTheReadersLimitIsRefused) {
  Variant root;
  root.set_element("n");
  Variant* node = &root;
  // The loop starts at 1, so the chain counted with the root is exactly kMaxTreeDepth deep. One
  // added level then makes write_file refuse.
  for (int i = 1; i < base::kMaxTreeDepth; ++i) node = &node->add_element("n");
  base::Text ok;
  EXPECT_TRUE(base::xml::write_text(root, ok));  // exactly as deep as the readers take
  Variant back;
  EXPECT_TRUE(base::xml::read_text(back, ok.c_str()));
  node->add_element("n");
  testsupport::TempDir dir;
  testsupport::LogCapture log;
  EXPECT_FALSE(base::xml::write_file(root, base::ToolPath(dir.path("deep.xml"))));
  EXPECT_TRUE(log.contains("nested deeper"));
}

}  // namespace

namespace {

// Every character a value may hold, alone and in the company that makes it special, written as
// an attribute value and as two texts, reads back the same through both readers and through expat
// (under the dialect's rules on text, xml_expat_oracle.h), and what expat reads is well-formed.
TEST(XmlWriter, EveryCharacterReadsBackTheSameInBothReadersAndInExpat) {
  // The list covers entity-like texts, the CDATA end "]]>", both quotes, every kind of line end,
  // leading and trailing blanks, non-ASCII UTF-8 and texts that look like numbers.
  std::vector<std::string> values = {"&amp;",
                                     "R&D",
                                     "&lt;tag&gt;",
                                     "<tag>",
                                     "a]]>b",
                                     "]]>",
                                     "\"'",
                                     "'\"'",
                                     "a\r\nb\rc\n",
                                     "\r",
                                     " lead",
                                     "  two",
                                     "\ttab",
                                     "\nline",
                                     "trail \t\n",
                                     "&#65;",
                                     "&bogus;",
                                     "& alone",
                                     "<!-- x -->",
                                     "<![CDATA[x]]>",
                                     "?>",
                                     "--",
                                     "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd",
                                     "7",
                                     " 7 ",
                                     "-3.5e2"};
  // The list also takes every printable ASCII character alone, and the three blanks XML allows.
  for (int c = 0x20; c < 0x7f; ++c) values.push_back(std::string(1, static_cast<char>(c)));
  for (const char* blank : {"\t", "\n", "\r"}) values.push_back(blank);
  for (const std::string& value : values) {
    SCOPED_TRACE(testing::PrintToString(value));
    // The value stands as attribute v and as two texts, one on each side of the element b, so it
    // is tested next to a tag on both sides.
    Variant tree;
    tree.set_element("a");
    tree.attribute("v")->set_string(value.c_str());
    tree.add_element("t").set_string(value.c_str());
    tree.add_element("b");
    tree.add_element("t").set_string(value.c_str());
    const std::string text = written(tree);
    const std::string expected =
        "e(a)[v=" + xmltest::typed_value(value) + "]('" + value + "',e(b)[](),'" + value + "')";
    // parse_both also requires both readers to agree, and the StaticVariant form to validate.
    EXPECT_EQ(xmltest::parse_both(text.c_str()), expected) << text;
    xmltest::cl_ExpatTree expat;
    // Expat must accept the text as well-formed, and its dump must equal the same expected form.
    ASSERT_TRUE(expat.parse(text)) << expat.error << "\n" << text;
    EXPECT_EQ(expat.dump, expected) << text;
  }

  // A label read from "&amp;" was written back as a raw '&', which other XML tools refuse.
  const std::string back = written(read_xml("<Hotspot label=\"R&amp;D\">Tom &amp; Jerry</Hotspot>"));
  EXPECT_EQ(back, "<Hotspot label=\"R&amp;D\">Tom &amp; Jerry</Hotspot>\n");
  xmltest::cl_ExpatTree expat;
  EXPECT_TRUE(expat.parse(back)) << expat.error;
}

// What XML 1.0 cannot hold (a control character, bytes that are not UTF-8, U+FFFE) is not
// written: the file would be refused by every reader, the engine's among them.
TEST(XmlWriter, CharactersXmlCannotHoldAreRefused) {
  std::vector<std::string> values = {"\xff", "a\xc3", "\xed\xa0\x80", "\xef\xbf\xbe", "\x7f\x01"};
  // Every control character below 0x20 except tab, newline and carriage return is added, each
  // after an "a".
  for (int c = 1; c < 0x20; ++c)
    if (c != '\t' && c != '\n' && c != '\r') values.push_back(std::string("a") + static_cast<char>(c));
  testsupport::TempDir dir;
  for (const std::string& value : values) {
    SCOPED_TRACE(testing::PrintToString(value));
    // Each value is tried both as an attribute and as a text child, since the two are written
    // differently.
    for (bool inText : {false, true}) {
      Variant tree;
      tree.set_element("a");
      if (inText)
        tree.add_element("t").set_string(value.c_str());
      else
        tree.attribute("v")->set_string(value.c_str());
      testsupport::LogCapture log;
      // Each refusal must be logged with its reason and leave no file at the target path.
      EXPECT_FALSE(base::xml::write_file(tree, base::ToolPath(dir.path("out.xml"))));
      EXPECT_TRUE(log.contains("holds a character XML cannot hold")) << log.text();
      EXPECT_FALSE(std::filesystem::exists(dir.path("out.xml")));
    }
  }
}

}  // namespace
