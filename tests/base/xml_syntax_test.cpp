// XML 1.0's syntax as both readers take it: blanks around '=', quotes of both kinds, names with
// '-', '.', ':' and letters past ASCII, references, CDATA sections, and every refusal of what is
// not well-formed with its cause and place. Each case runs through both readers, which must agree
// on the tree or on the error line.
#include <gtest/gtest.h>

#include <string>

#include "base/data/StaticVariant.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "test_support.h"
#include "xml_test_dump.h"

namespace {

using xmltest::parse_both;

std::string number(float f) { return "f:" + std::to_string(f); }

// A layer's file written `file = "bg.bmp"` was read as an attribute named "file " and the loader
// asking for "file" found none; `Height<TAB>="600"` alike.
TEST(XmlSyntax, BlanksAroundTheEqualsSignBelongToNoName) {
  EXPECT_EQ(parse_both("<Layer label=\"bg\" file = \"bg.bmp\" Height\t=\"600\"\n\tw\r\n=\n\t\"1\"/>"),
            "e(Layer)[label='bg',file='bg.bmp',Height=" + number(600) + ",w=" + number(1) + "]()");
  testsupport::TempDir dir;
  dir.write("project.xml", "<Project>\n\t<Layer file = \"bg.bmp\" Height\t=\"600\"/>\n</Project>\n");
  base::StaticVariant sv;
  ASSERT_TRUE(base::xml::read_file(sv, base::ToolPath(dir.path("project.xml"))));
  EXPECT_STREQ(sv.get_element("Layer").get_attribute("file").get_string(), "bg.bmp");
  EXPECT_EQ(sv.get_element("Layer").get_attribute("Height").get_int(), 600);
  base::Variant v;
  ASSERT_TRUE(base::xml::read_file(v, base::ToolPath(dir.path("project.xml"))));
  ASSERT_NE(v.get_element("Layer")->get_attribute("file"), nullptr);
  EXPECT_STREQ(v.get_element("Layer")->get_attribute("file")->get_string(), "bg.bmp");
}

// Values in single quotes, names with '-', '.', ':' and letters past ASCII, CDATA sections and
// character references: all XML that a modder's tool writes.
TEST(XmlSyntax, QuotesNamesCdataAndReferences) {
  const struct {
    const char* text;
    std::string tree;
  } cases[] = {
      {"<a x='1' y='say \"hi\"' z=\"it's\"/>", "e(a)[x=" + number(1) + ",y='say \"hi\"',z='it's']()"},
      {"<my-list a.b=\"1\" xlink:href=\"#x\" _c-2.d=\"\"/>",
       "e(my-list)[a.b=" + number(1) + ",xlink:href='#x',_c-2.d='']()"},
      {"<Straße größe=\"groß\"><日本 語=\"x\"/></Straße>", "e(Straße)[größe='groß'](e(日本)[語='x']())"},
      {"<a><![CDATA[<b>&amp; ]] > x]]></a>", "e(a)[]('<b>&amp; ]] > x')"},
      {"<a>one <![CDATA[two]]> three</a>", "e(a)[]('one two three')"},
      {"<a>\n\t<![CDATA[ lead]]></a>", "e(a)[](' lead')"},
      {"<a><![CDATA[]]></a>", "e(a)[]()"},
      {"<a x=\"&#65;&#x42;&#x10FFFF;&#233;\">&#x3c;tag&#62; &#32;</a>",
       "e(a)[x='AB\xf4\x8f\xbf\xbf\xc3\xa9']('<tag>  ')"},
      {"<a>&#32; lead</a>", "e(a)[]('  lead')"},
      // Line ends read as XML reads them: CR LF and a lone CR as LF; in a value every literal
      // tab, line end or CR as a space, a referenced one as itself.
      {"<a x=\"1\r\n2\t3\rz\" y=\"&#9;&#10;&#13;\">l1\r\nl2\rl3&#13;</a>",
       "e(a)[x='1 2 3 z',y='\t\n\r']('l1\nl2\nl3\r')"},
      {"<a x=\" 7\r\n\"/>", "e(a)[x=' 7 ']()"},
      // Processing instructions and a bare DOCTYPE around and inside the root: read past.
      {"<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n<!DOCTYPE a>\n<?pi data?><a><?pi in content?>x</a>",
       "e(a)[]('x')"},
      {"\xef\xbb\xbf<a/>", "e(a)[]()"},
      // ISO-8859-1, which older data files declare, read as UTF-8.
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<T\xfcr x=\"gr\xfc\xdf\">\xe4</T\xfcr>",
       "e(Tür)[x='grüß']('ä')"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_both(c.text), c.tree) << c.text;
}

// An element whose '<' was lost (`Texture label="logo" .../>` in a resource list) was read as the
// list's text and dropped without a word: the '>' that ends its tag fails the file with its place.
TEST(XmlSyntax, ATagWhoseLessThanIsLostFailsTheFileWithItsPlace) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"<Resources>\n\t<Texture label=\"a\" file=\"a.tga\"/>\n\tTexture label=\"logo\" "
       "file=\"logo.tga\"/>\n</Resources>",
       "'>' in an element's text (a tag whose '<' was lost?) at line 3, column 39"},
      {"<Resources>\n\tTexture label=\"logo\">\n\t\t<Frame/>\n\t</Texture>\n</Resources>",
       "'>' in an element's text (a tag whose '<' was lost?) at line 2, column 22"},
      {"<a>text/a>", "'>' in an element's text (a tag whose '<' was lost?) at line 1, column 10"},
      {"<a>>x</a>", "'>' in an element's text (a tag whose '<' was lost?) at line 1, column 4"},
      {"<a>x ]]> y</a>", "'>' in an element's text (a tag whose '<' was lost?) at line 1, column 8"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(parse_both(c.text, &error), "FAIL") << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// A tag giving one attribute twice was read with its last value (the words with its first).
TEST(XmlSyntax, AnAttributeGivenTwiceFailsTheFile) {
  std::string error;
  EXPECT_EQ(parse_both("<a>\n  <b k=\"x\" j=\"1\" k='y'/></a>", &error), "FAIL");
  EXPECT_EQ(error, "attribute \"k\" given twice at line 2, column 18");
  EXPECT_EQ(parse_both("<a k=\"x\" k =\"x\"/>", &error), "FAIL");
  // Past the short scan of a few attributes too.
  std::string many = "<a";
  for (int i = 0; i < 100; ++i) many += " k" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  EXPECT_NE(parse_both((many + "/>").c_str()), "FAIL");
  EXPECT_EQ(parse_both((many + " k57=\"again\"/>").c_str(), &error), "FAIL");
  EXPECT_EQ(error.substr(0, 28), "attribute \"k57\" given twice ");
}

// What XML 1.0 does not allow, refused by both readers with its cause, line and column.
TEST(XmlSyntax, WhatIsNotWellFormedIsRefusedWithItsPlace) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"<a x=\"1\"y=\"2\"/>", "no blank before an attribute at line 1, column 9"},
      {"<a x=\"a<b\"/>", "'<' in an attribute value (write &lt;) at line 1, column 8"},
      {"<a x=\"R&D\"/>", "'&' that starts no reference (write &amp;) at line 1, column 8"},
      {"<a>R & D</a>", "'&' that starts no reference (write &amp;) at line 1, column 6"},
      {"<a>&bogus;</a>", "unknown entity \"&bogus;\" (a DTD's entities are not read) at line 1, column 4"},
      {"<a>&#0;</a>", "character reference to a character XML does not allow at line 1, column 4"},
      {"<a>&#xD800;</a>", "character reference to a character XML does not allow at line 1, column 4"},
      {"<a>\x01</a>", "a character XML does not allow at line 1, column 4"},
      {"<a x=\"\xff\"/>", "bytes that are not UTF-8 at line 1, column 7"},
      {"<a>\xef\xbf\xbe</a>", "a character XML does not allow at line 1, column 4"},
      {"<1a/>", "'<' that starts no tag (write &lt;) at line 1, column 1"},
      {"<a><></></a>", "'<' that starts no tag (write &lt;) at line 1, column 4"},
      {"<a -x=\"1\"/>", "attribute name expected at line 1, column 4"},
      {"<a><!-- a -- b --></a>", "\"--\" inside a comment at line 1, column 11"},
      {"<a><!-- a ---></a>", "\"--\" inside a comment at line 1, column 11"},
      {"<a><![CDATA[x</a>", "CDATA section without \"]]>\" at line 1, column 4"},
      {"<a><!x></a>", "'<!' that starts no comment or CDATA section at line 1, column 4"},
      {"<a><?xml version=\"1.0\"?></a>", "processing instruction named \"xml\" (reserved) at line 1, column 4"},
      {"<a><? x?></a>", "processing instruction without a name at line 1, column 4"},
      {"junk <a/>", "text before the root element at line 1, column 1"},
      {" <?xml version=\"1.0\"?><a/>", "processing instruction named \"xml\" (reserved) at line 1, column 2"},
      {"<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><a/>",
       "malformed XML declaration at line 1, column 38"},
      {"<?xml encoding=\"UTF-8\"?><a/>", "malformed XML declaration at line 1, column 7"},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>",
       "encoding \"windows-1252\" (the reader reads UTF-8, US-ASCII and ISO-8859-1) at line 1, column 21"},
      {"<!DOCTYPE a [ <!ENTITY e \"x\"> ]><a>&e;</a>",
       "DOCTYPE with a DTD (its declarations are not read) at line 1, column 1"},
      {"<!DOCTYPE a SYSTEM \"a.dtd\"><a/>", "DOCTYPE with a DTD (its declarations are not read) at line 1, column 1"},
      {"<a/><!DOCTYPE a>", "DOCTYPE after the root element at line 1, column 5"},
      {"\xff\xfe<\x00", "UTF-16 text (the reader reads UTF-8) at line 1, column 1"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(parse_both(c.text, &error), "FAIL") << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
