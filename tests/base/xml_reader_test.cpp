// The XML dialect as both readers take it: every case runs through the Variant reader and the word
// reader, and the word tree expanded with copy_to must equal the Variant tree.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/File.h"
#include "base/data/Binary.h"
#include "base/data/StaticVariant.h"
#include "base/text/Text.h"
#include "base/data/Variant.h"
#include "base/data/VariantTypes.h"
#include "base/text/Vocable.h"
#include "base/data/Xml.h"
#include "test_support.h"
#include "xml_test_dump.h"

namespace {

using base::StaticVariant;
using base::Variant;

using xmltest::dump;
using xmltest::parse_both;

TEST(XmlReader, DialectCases) {
  const std::string f15 = std::to_string(1.5f), f12 = std::to_string(12.0f);
  struct {
    const char* text;
    std::string tree;
  } cases[] = {
      {"<a x=\"1.5\" t=\"7  \" y=\"abc\" z=\"  7\" w=\"\"/>",
       "e(a)[x=f:" + f15 + ",t=w:7  ,y='abc',z='  7',w='']()"},
      {"<a n=\"12\"/>", "e(a)[n=f:" + f12 + "]()"},
      {"<a n=\"12px\"/>", "e(a)[n='12px']()"},
      {"<a n=\".5\"/>", "e(a)[n='.5']()"},
      {"<a> hello <b/> world </a>", "e(a)[]('hello ',e(b)[](),'world ')"},
      {"<a><!-- note --><b/></a>", "e(a)[](e(b)[]())"},
      // Comments before the root (with markup inside) are not the root.
      {"<?xml version=\"1.0\"?>\n<!-- <b/> --> <!-- x --><a/>", "e(a)[]()"},
      {"<!-- lead --><a><b/></a>", "e(a)[](e(b)[]())"},
      {"<a></a >", "e(a)[]()"},
      {"junk before <a/>", "FAIL"},
      // After the root only comments, processing instructions and blanks.
      {"<a/> <!-- end --> <?pi x?>\n", "e(a)[]()"},
      {"<a\n\tx = \"1\"\n/>", "e(a)[x=f:" + std::to_string(1.0f) + "]()"},
      {"<a><></></a>", "FAIL"},
      {"<a s=\"&quot;q&quot; &lt;&gt; &amp;amp; &apos;\">x &lt; y &amp; z</a>",
       "e(a)[s='\"q\" <> &amp; '']('x < y & z')"},
      // What may stand between the prolog and the root is skipped, never taken as the root.
      {"<?xml version=\"1.0\"?>\n<!-- note <b/> -->\n<a x=\"q\"/>", "e(a)[x='q']()"},
      {"<!-- one --><!-- two --> <?style href=\"x\"?>\n<a/>", "e(a)[]()"},
      {"<?xml version=\"1.0\"?><!DOCTYPE a>\n<a/>", "e(a)[]()"},
      {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a/>", "e(a)[]()"},  // a subset of UTF-8
      {"<!DOCTYPE a [ <!ELEMENT a (b)> <!ENTITY e \"x\"> ]><a><b/></a>", "FAIL"},
      // Failures.
      {"<!-- not closed <a/>", "FAIL"},
      {"<?pi not closed <a/>", "FAIL"},
      {"<!DOCTYPE a [ <a/>", "FAIL"},
      {"<a>text", "FAIL"},
      {"<a><b></a>", "FAIL"},
      // An element left open, or its tag: never read in part.
      {"<a></b>", "FAIL"},
      {"<a><b x=\"1\"\n<c y=\"2\"/></a>", "FAIL"},
      {"<a><b x=\"1\" z\n<c y=\"2\"/></a>", "FAIL"},
      {"<a x>=\"1\"/>", "FAIL"},
      {"<a></a x>", "FAIL"},
      {"<a x=1/>", "FAIL"},
      // A value without quotes took the next attribute's value; a name with a blank inside it
      // took the attribute before it for its own first word.
      {"<a label=room file=\"room.tga\"/>", "FAIL"},
      {"<a x y=\"1\"/>", "FAIL"},
      {"<a x\"1\" y=\"2\"/>", "FAIL"},
      {"<a x= \"1\"/>", "e(a)[x=f:" + std::to_string(1.0f) + "]()"},
      {"<a x=\"1/>", "FAIL"},
      {"<a x/>", "FAIL"},
      {"<a / >", "FAIL"},
      {"<a><!-- open </a>", "FAIL"},
      {"<a></a", "FAIL"},
      {"no element", "FAIL"},
      {"", "FAIL"},
      {"<?xml version=\"1.0\"", "FAIL"},
      // Nothing of a file is read in part: what stands after its root, or a tag whose '<' is lost.
      {"<a/> and after", "FAIL"},
      {"<a/><b/>", "FAIL"},
      {"<a/><!-- open", "FAIL"},
      {"<a><b>>text</b></a>", "FAIL"},
      {"<a>> text</a>", "FAIL"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_both(c.text), c.tree) << c.text;
}

TEST(XmlReader, ErrorsAreLoggedWithPlace) {
  testsupport::LogCapture log;
  Variant v;
  EXPECT_FALSE(base::xml::read_text(v, "<a>\n  <b x=\"1\">\n  <c/>", "scene.xml"));
  ASSERT_EQ(log.get().size(), 1u);
  EXPECT_EQ(log.get()[0], "ERROR: xml-file 'scene.xml': element not closed before the end of the text at line 2, column 3\n");
  // A tag or an element left open among ten is named by its own line, in both readers.
  const auto list = [](const char* third) {
    std::string text = "<Dance speed=\"1\">\n";
    for (int i = 0; i < 10; ++i) text += i == 2 ? third : "\t<Note dir=\"0\" time=\"" + std::to_string(i) + "\"/>\n";
    return text + "</Dance>\n";
  };
  const struct {
    std::string text;
    const char* line;
  } open[] = {
      {list("\t<Note dir=\"1\" time=\"2\"\n"), "tag not closed before the next '<' at line 4, column 2"},
      {list("\t<Note dir=\"1\" time=\"2\">\n"),
       "element <Note> opened at line 4, column 2 is not closed: </Dance> at line 12, column 1"},
      {list("\t<Note dir=\"1\" time=\"2\"/>>\n"),
       "'>' in an element's text (a tag whose '<' was lost?) at line 4, column 26"},
      {list("\t<Note dir=\"1\" time=\"2\"/>\n") + "<Dance/>\n",
       "an element after the root element at line 13, column 1"},
      {list("\t<Note dir=\"1\" time=\"2\"/>\n") + "\n  more", "text after the root element at line 14, column 3"},
  };
  for (const auto& o : open) {
    log.clear();
    SCOPED_TRACE(o.line);
    StaticVariant sv;
    EXPECT_FALSE(base::xml::read_text(v, o.text.c_str(), "dance.xml")) << o.text;
    EXPECT_FALSE(base::xml::read_text(sv, o.text.c_str(), "dance.xml")) << o.text;
    ASSERT_EQ(log.get().size(), 2u);
    for (const std::string& line : log.get())
      EXPECT_EQ(line, std::string("ERROR: xml-file 'dance.xml': ") + o.line + "\n");
  }
}

TEST(XmlReader, DenseMarkupNeverOverrunsTheWordBlock) {
  // Each "<a/>" is 4 characters and 8 words; "x<a/>" is 5 characters and 12 words.
  for (const char* unit : {"<a/>", "x<a/>", "<a b=''/>", "<a></a>"}) {
    std::string text = "<r>";
    for (int i = 0; i < 5000; ++i) text += unit;
    text += "</r>";
    StaticVariant sv;
    ASSERT_TRUE(base::xml::read_text(sv, text.c_str())) << unit;
    int bad;
    const char* why;
    EXPECT_TRUE(base::static_variant_validate(sv.get_words(), sv.get_size(), nullptr, nullptr, bad, why)) << unit;
  }
  // The bounded form refuses what does not fit instead of writing past the end.
  int words[16];
  int* cursor = words;
  const char* text = "<a><b/></a>";
  EXPECT_FALSE(base::xml_parse_static_variant(cursor, words + 14, text));  // needs 15
  cursor = words;
  const char* small = "<a/> rest";
  ASSERT_TRUE(base::xml_parse_static_variant(cursor, words + 16, small));
  EXPECT_EQ(cursor - words, 7);
  EXPECT_STREQ(small, " rest");
}

TEST(XmlReader, NestingIsBounded) {
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<n>";
    for (int i = 0; i < depth; ++i) s += "</n>";
    return s;
  };
  testsupport::LogCapture log;
  Variant v;
  StaticVariant sv;
  EXPECT_TRUE(base::xml::read_text(v, nested(base::kMaxTreeDepth).c_str()));
  EXPECT_TRUE(base::xml::read_text(sv, nested(base::kMaxTreeDepth).c_str()));
  EXPECT_FALSE(base::xml::read_text(v, nested(100000).c_str()));
  EXPECT_FALSE(base::xml::read_text(sv, nested(100000).c_str()));
  EXPECT_TRUE(log.contains("nested too deep"));
  EXPECT_EQ(sv.get_words(), nullptr);
}

TEST(XmlReader, PositionalParse) {
  base::String text("<x/><y a=\"1\"/>");
  Variant v;
  const int next = base::xml_parse_variant(text, v, 0);
  EXPECT_EQ(next, 4);
  EXPECT_EQ(base::xml_parse_variant(text, v, next), text.size());
  EXPECT_STREQ(v.get_label(), "y");
  EXPECT_EQ(base::xml_parse_variant(text, v, text.size()), -1);
  EXPECT_EQ(base::xml_parse_variant(text, v, 99), -1);
}

TEST(XmlFiles, PrologRootsAndMissingFiles) {
  testsupport::TempDir dir;
  dir.write("plain.xml", "<a x=\"1\"/>");
  dir.write("prolog.xml", "\xef\xbb\xbf<?xml version=\"1.0\"?><a x=\"2\"/>");
  dir.write("multi.xml", "<Other/>\n<Scene a=\"1\"/><Scene><Layer/></Scene>");
  dir.write("empty.xml", "");
  Variant v;
  StaticVariant sv;
  ASSERT_TRUE(base::xml::read_file(v, base::ToolPath(dir.path("plain.xml"))));
  EXPECT_EQ(base::get_int(v.get_attribute("x")), 1);
  ASSERT_TRUE(base::xml::read_file(sv, base::ToolPath(dir.path("prolog.xml"))));
  EXPECT_EQ(sv.get_attribute("x").get_int(), 2);
  ASSERT_TRUE(base::xml::read_multi_root_file(sv, base::ToolPath(dir.path("multi.xml")), "Scene"));
  EXPECT_EQ(sv.get_label(), base::vocable::find("Scene"));
  EXPECT_TRUE(sv.get_element("Layer"));
  base::Binary bytes;
  bytes.set(10, "<m k=\"v\"/>");
  ASSERT_TRUE(base::xml::read_binary(v, bytes, "member"));
  EXPECT_STREQ(v.get_label(), "m");

  testsupport::LogCapture log;
  EXPECT_FALSE(base::xml::read_file(v, base::ToolPath(dir.path("missing.xml"))));
  EXPECT_TRUE(log.get().empty());  // the Variant form is silent: callers probe
  EXPECT_FALSE(base::xml::read_file(sv, base::ToolPath(dir.path("missing.xml"))));
  ASSERT_EQ(log.get().size(), 1u);
  EXPECT_EQ(log.get()[0], "xml-file " + dir.path("missing.xml") + " not found.\n");
  EXPECT_FALSE(base::xml::read_file(v, base::ToolPath(dir.path("empty.xml"))));
  EXPECT_FALSE(base::xml::read_multi_root_file(sv, base::ToolPath(dir.path("multi.xml")), "Nothing"));

  // A file of several roots (a nav mesh: the mesh, then its cameras) gives its first; the others
  // must be whole, with nothing but comments between them.
  dir.write("roots.xml",
            "<?xml version=\"1.0\"?>\n<mesh n=\"1\"/>\n<!-- its camera -->\n<cameras><camera/></cameras>\n");
  dir.write("open.xml", "<mesh n=\"1\"/>\n<cameras><camera></cameras>\n");
  dir.write("stray.xml", "<mesh n=\"1\"/>\nstray <cameras/>\n");
  ASSERT_TRUE(base::xml::read_first_root_file(sv, base::ToolPath(dir.path("roots.xml"))));
  EXPECT_EQ(sv.get_label(), base::vocable::find("mesh"));
  EXPECT_EQ(sv.get_attribute("n").get_int(), 1);
  EXPECT_FALSE(base::xml::read_file(sv, base::ToolPath(dir.path("roots.xml"))));
  log.clear();
  EXPECT_FALSE(base::xml::read_first_root_file(sv, base::ToolPath(dir.path("open.xml"))));
  EXPECT_FALSE(base::xml::read_first_root_file(sv, base::ToolPath(dir.path("stray.xml"))));
  ASSERT_EQ(log.get().size(), 2u);
  EXPECT_EQ(log.get()[0], "ERROR: xml-file '" + dir.path("open.xml") +
                              "': element <camera> opened at line 2, column 10 is not closed: </cameras> at line 2, "
                              "column 18\n");
  EXPECT_EQ(log.get()[1],
            "ERROR: xml-file '" + dir.path("stray.xml") + "': text after the root element at line 2, column 1\n");
}

// A NUL byte ends the text a reader scans: anywhere in a file or an archive member it fails the
// read with its place, on every road, instead of the reader taking what stands before it as the
// whole file.
TEST(XmlFiles, ANulByteFailsTheFileOnEveryRoad) {
  testsupport::TempDir dir;
  using namespace std::string_literals;
  const std::string after = "<a><c/></a>\n\0<b/>"s, inside = "<a>\n<b/>\0</a>"s;
  base::Binary member;
  member.set(static_cast<int>(after.size()), after.data());
  testsupport::LogCapture log;
  for (const std::string& text : {after, inside}) {
    dir.write("nul.xml", text);
    const std::string path = dir.path("nul.xml");
    Variant v;
    StaticVariant sv;
    log.clear();
    EXPECT_FALSE(base::xml::read_file(v, base::ToolPath(path)));
    EXPECT_FALSE(base::xml::read_file(sv, base::ToolPath(path)));
    EXPECT_FALSE(base::xml::read_first_root_file(sv, base::ToolPath(path)));
    EXPECT_FALSE(base::xml::read_multi_root_file(sv, base::ToolPath(path), "a"));
    EXPECT_EQ(base::xml::read_optional_file(v, base::ToolPath(path)), base::xml::READ_FAILED);
    const std::string where = text == after ? "line 2, column 1" : "line 2, column 5";
    EXPECT_EQ(log.get().size(), 5u) << log.text();
    for (const std::string& line : log.get())
      EXPECT_EQ(line, "ERROR: xml-file '" + path + "': a NUL byte in the text at " + where + "\n");
  }
  log.clear();
  Variant v;
  EXPECT_FALSE(base::xml::read_binary(v, member, "member"));
  EXPECT_EQ(log.text(), "ERROR: xml-file 'member': a NUL byte in the text at line 2, column 1\n");
}

// Every XML file the game ships (demogen's output among them, the train's ".scr" levels too) reads
// whole in both readers; a mesh file through the reader of a file's first root, as the mesh loader
// reads it (a nav mesh carries its scene's cameras after the mesh).
TEST(XmlFiles, EveryShippedFileReadsWhole) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(QUILLANE_DATA_DIR)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    std::ifstream in(path, std::ios::binary);
    char start[5] = {};
    in.read(start, sizeof start);
    if (entry.path().extension() != ".xml" && std::string(start, 5) != "<?xml") continue;
    in.seekg(0);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++files;
    testsupport::LogCapture log;
    StaticVariant sv;
    if (text.find("<mesh>") != std::string::npos) {
      EXPECT_TRUE(base::xml::read_first_root_file(sv, base::ToolPath(path))) << log.text();
      continue;
    }
    Variant v;
    EXPECT_TRUE(base::xml::read_file(v, base::ToolPath(path))) << log.text();
    EXPECT_TRUE(base::xml::read_file(sv, base::ToolPath(path))) << log.text();
  }
  EXPECT_GT(files, 60);
}

// A text may hold 65,536 elements, attributes and texts and one more for each 8 of its bytes (a tree
// of empty elements took 33 bytes of memory a byte of the file): past that both readers refuse it
// with its place; as many nodes with the bytes real elements have are read.
TEST(XmlReader, NodesAreBoundedByTheTextsSize) {
  const auto many = [](const char* node, int n) {
    std::string text = "<r>";
    for (int i = 0; i < n; ++i) text += node;
    return text + "</r>";
  };
  std::string error;
  const std::string flat = many("<a/>", 140000);
  EXPECT_EQ(xmltest::parse_both(flat.c_str(), &error), "FAIL");
  EXPECT_NE(error.find("more elements, attributes and texts than a file of its size may hold"), std::string::npos)
      << error;
  const size_t budget = 65536 + flat.size() / 8;  // the root and budget - 1 empty elements fit
  EXPECT_NE(error.find("line 1, column " + std::to_string(3 + (budget - 1) * 4 + 1)), std::string::npos) << error;
  EXPECT_EQ(xmltest::parse_both(many("<a/>x", 140000).c_str()), "FAIL");  // texts count too
  Variant v;
  EXPECT_TRUE(base::xml::read_text(v, many("<item name=\"lamp\"/>\n", 140000).c_str()));
  EXPECT_EQ(v.size(), 140000);
  testsupport::TempDir dir;
  const std::string path = dir.path("flat.xml");
  std::ofstream(path, std::ios::binary) << flat;
  testsupport::LogCapture log;
  StaticVariant sv;
  EXPECT_FALSE(base::xml::read_file(v, base::ToolPath(path)));
  EXPECT_FALSE(base::xml::read_file(sv, base::ToolPath(path)));
  EXPECT_NE(log.text().find("ERROR: xml-file '" + path + "': more elements"), std::string::npos) << log.text();
}

// Numbers checked against rules as a file is read: the first one broken is named by its line,
// attribute and element, in the text and in a tree alike; every root of a text is checked.
TEST(XmlFiles, NumberRulesNameTheLineAndAttributeOfTheFirstBrokenOne) {
  const base::xml::st_NumberRule rules[] = {{"Point", nullptr, "x", -10, 10},
                                            {"*", "Layers", "w", 1, 64, true},
                                            {"fov", nullptr, "horizontal", 0.01, 179}};
  const struct {
    const char* text;
    std::string cause;
  } cases[] = {
      {"<S><Point x=\"1\"/><Layers><L w=\"64\"/></Layers></S>", ""},
      {"<S>\n<Point x=\"7e99\" y=\"-\"/></S>",
       "line 2: attribute \"x\" of <Point>: \"7e99\" is not a number from -10 to 10"},
      {"<S><Layers>\n\n<L w=\"abc\"/></Layers></S>",
       "line 3: attribute \"w\" of <L>: \"abc\" is not a whole number from 1 to 64"},
      {"<S><L w=\"0\"/></S>", ""},  // not in Layers: no rule
      {"<mesh/>\n<cameras><fov horizontal=\"0\"/></cameras>",
       "line 2: attribute \"horizontal\" of <fov>: \"0\" is not a number from 0.01 to 179"},
      {"<S><Point x=\"1\" z=\"2/></S>", ""},  // not well-formed: its reader tells that
      // Text before the root, which the readers pass over, hides nothing from the rules.
      {"# <S><Point x=\":\"/></S>", ""},  // text before the root: its reader tells that
  };
  for (const auto& c : cases) EXPECT_EQ(base::xml::check_numbers(c.text, rules), c.cause) << c.text;

  Variant tree;
  ASSERT_TRUE(base::xml::read_text(tree, "<S><Layers><L label=\"sky\" w=\"2\"/></Layers><H><Point x=\"3\"/></H></S>"));
  EXPECT_EQ(base::xml::check_numbers(tree, rules), "");
  tree.get_element("H")->get_element("Point")->attribute("x")->set_float(INFINITY);
  tree.get_element("H")->attribute("label")->set_string("chest");
  EXPECT_EQ(base::xml::check_numbers(tree, rules), "attribute \"x\" of <Point> in <H label=\"chest\">: inf is not a number from -10 to 10");
  tree.get_element("Layers")->get_element("L")->attribute("w")->set_float(2.5f);
  EXPECT_EQ(base::xml::check_numbers(tree, rules), "attribute \"w\" of <L label=\"sky\">: 2.5 is not a whole number from 1 to 64");

  // Read from a file with rules: refused with the file, nothing kept.
  testsupport::TempDir dir;
  dir.write("scene.xml", "<S>\n<Point x=\"11\"/></S>");
  testsupport::LogCapture log;
  EXPECT_FALSE(base::xml::read_file(tree, base::ToolPath(dir.path("scene.xml")), rules));
  EXPECT_EQ(log.get(), std::vector<std::string>{"ERROR: " + dir.path("scene.xml") +
                                                ": line 2: attribute \"x\" of <Point>: \"11\" is not a number from -10 to 10\n"});
  EXPECT_TRUE(base::xml::read_file(tree, base::ToolPath(dir.path("scene.xml"))));
}

}  // namespace

namespace {

// The reader converts plain decimals itself; every form must give the value of the general
// text-to-number conversion, narrowed to float.
TEST(XmlReader, NumbersMatchTheGeneralConversion) {
  const char* texts[] = {"0", "-0", "+4", "12", "-3.5", "0.1", "1.", "+.5", "-.25", "123456789012345", "1234567890123456789",
                         "0.000000000000000000001", "3.14159265358979", "16777217", "0.30000001192092896", "1e3",
                         "-2.5E-3", "7  ", "9\t\r\n"};
  for (const char* t : texts) {
    const std::string xml = std::string("<a v=\"") + t + "\"/>";
    base::Variant v;
    ASSERT_TRUE(base::xml::read_text(v, xml.c_str())) << t;
    ASSERT_TRUE(v.get_attribute("v")->is_float()) << t;
    const float expected = static_cast<float>(base::str::ascii_to_real(t));
    const float got = v.get_attribute("v")->get_float();
    EXPECT_EQ(std::memcmp(&got, &expected, 4), 0) << t << " " << got << " " << expected;
  }
  // Values only part of which is a number stay text.
  for (const char* t : {"-", "+", "-.", "1.2.3", "1x", "--1", "0x10", "inf", "nan", "1e", "12e", "3219e", "1e+"}) {
    const std::string xml = std::string("<a v=\"") + t + "\"/>";
    EXPECT_EQ(xmltest::parse_both(xml.c_str()), std::string("e(a)[v='") + t + "']()");
  }
}

// Whether a number keeps its text is decided from its characters (while a plain decimal is
// scanned, else by str::prints_as_float), never by printing it: the decision must be the float's
// own print ("%g") compared with the text, for every form a number is written in.
TEST(XmlReader, ANumberKeepsItsTextExactlyWhenItsFloatPrintsOtherwise) {
  std::mt19937 rng(7);
  std::vector<std::string> texts = {"0", "-0", "0.0001", "0.00001", "-0.00012345", "999999", "1000000", "100000",
                                    "0.1234567", "123456.5", "1e+06", "1e+6", "1e-05", "1.5e+10", "3.40282e+38", "1e+39"};
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    const unsigned sign = rng() % 8;
    if (sign == 0) t += '-';
    if (sign == 1) t += '+';
    // Digits drawn mostly from 0 and 1, so that leading and trailing zeros are common.
    auto digits = [&](unsigned most) {
      for (unsigned n = rng() % (most + 1); n > 0; --n) t += "0123456789"[rng() % (rng() % 2 ? 10 : 2)];
    };
    digits(8);
    if (rng() % 2) {
      t += '.';
      digits(7);
    }
    if (rng() % 8 == 0) {
      t += rng() % 2 ? 'e' : 'E';
      t += "+-"[rng() % 2];
      digits(3);
    }
    texts.push_back(t);
  }
  // Exponents as exporters print them: every kind of float's own print (random bit patterns, so
  // subnormals and the limits too) and near misses of it, and texts at the float's limits.
  for (const char* t : {"1e5", "1E+05", "1.0e-7", "1e-07", "-1.5e-05", "1e-04", "1.5e+05", "1.5e+06", "1e+00", "1e-00", "0e+00", "-0e+07", "1.17549e-38",
                        "1.4013e-45", "1e-45", "1e-46", "9.99999e+37", "3.40282e+38", "3.40283e+38", "1e+40", "1e+038"})
    texts.push_back(t);
  for (int i = 0; i < 3000; ++i) {
    const uint32_t bits = rng();
    float f;
    std::memcpy(&f, &bits, 4);
    if (f != f) continue;
    char print[48];
    std::snprintf(print, sizeof print, "%g", static_cast<double>(f));
    const std::string t = print;
    texts.push_back(t);
    std::snprintf(print, sizeof print, "%.*e", static_cast<int>(rng() % 9), static_cast<double>(f));
    texts.push_back(print);  // any value with an exponent, trailing zeros kept
    const size_t e = t.find('e');
    if (e == std::string::npos) continue;
    texts.push_back(t.substr(0, e) + "E" + t.substr(e + 1));                // a capital E
    texts.push_back(t.substr(0, e + 1) + t.substr(e + 2));                  // no sign
    texts.push_back(t.substr(0, e + 2) + "0" + t.substr(e + 2));            // three digits
    texts.push_back(t.substr(0, e) + "0123456789"[rng() % 10] + t.substr(e));  // a digit more
    texts.push_back((t[0] == '-' ? "-0" + t.substr(1) : "+" + t));           // a leading 0, a '+'
  }
  int kept = 0, floats = 0;
  for (const std::string& t : texts) {
    const int length = static_cast<int>(t.size());
    if (!base::str::is_whole_number(t.c_str(), length)) continue;
    const double exact = std::strtod(t.c_str(), nullptr);
    const float number = static_cast<float>(exact);
    char printed[32];
    std::snprintf(printed, sizeof printed, "%g", static_cast<double>(number));
    const bool asWritten = t == printed;
    (asWritten ? floats : kept) += 1;
    EXPECT_EQ(base::str::prints_as_float(t.c_str(), length, number), asWritten) << t;
    const std::string xml = "<a v=\"" + t + "\"/>";
    Variant v;
    StaticVariant words;
    ASSERT_TRUE(base::xml::read_text(v, xml.c_str())) << t;
    ASSERT_TRUE(base::xml::read_text(words, xml.c_str())) << t;
    const Variant* value = v.get_attribute("v");
    EXPECT_EQ(value->is_float() && !dynamic_cast<const base::dt_written_number*>(value->get_datatype()), asWritten) << t;
    EXPECT_EQ(words.get_attribute("v").is_float(), asWritten) << t;
    // The value is the C library's, to the last bit: a kept text's in double precision.
    const double expected = asWritten ? static_cast<double>(number) : exact, read = value->get_double();
    EXPECT_EQ(std::memcmp(&read, &expected, 8), 0) << t << " read " << read;
    const float word = words.get_attribute("v").get_float();
    EXPECT_EQ(std::memcmp(&word, &number, 4), 0) << t << " read " << word;
  }
  EXPECT_GT(floats, 3000);
  EXPECT_GT(kept, 3000);
}

// One value, one number, whichever road it takes: the Variant reader, the words (the iterator and
// copy_to), a record of either tree read back, and a script's string of the same text through a
// record. Each road keeps the value's kind (a float, a number kept as written, text) and its
// text; a text reads as the number it begins with (blanks first, not hexadecimal) and as the
// decimal integer it begins with.
TEST(XmlReader, EveryRoadGivesAValueOneNumber) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  struct {
    const char* text;
    char kind;  // 'f' float, 'w' number kept as written, 't' text
    double number;
    int integer;
  } values[] = {
      {"12", 'f', 12, 12},           {"-3.5", 'f', -3.5, -3},         {"0.25", 'f', 0.25, 0},       {"0", 'f', 0, 0},
      {"-0", 'f', 0, 0},             {"0.0001", 'f', 0.0001, 0},      {"123456", 'f', 123456, 123456},
      {"3.14159", 'f', 3.14159, 3},  {"1e+06", 'f', 1e6, 1000000},    {"007", 'w', 7, 7},           {"0815", 'w', 815, 815},
      {"10.50", 'w', 10.5, 10},      {"1.0", 'w', 1, 1},              {"+5", 'w', 5, 5},            {"1e3", 'w', 1000, 1000},
      {"5 ", 'w', 5, 5},             {"1.", 'w', 1, 1},               {"+.5", 'w', 0.5, 0},         {"-.25", 'w', -0.25, 0},
      {"0.00001", 'w', 0.00001, 0},  {"1234567", 'w', 1234567, 1234567}, {"123456789", 'w', 123456789, 123456789},
      {"16777217", 'w', 16777217, 16777217}, {"-2.5E-3", 'w', -0.0025, 0}, {"1e39", 'w', 1e39, 2147483647},
      {"99999999999", 'w', 99999999999.0, 2147483647}, {"-0.0", 'w', 0, 0}, {"12345.67", 'w', 12345.67, 12345},
      {" 12", 't', 12, 12},          {"  12  ", 't', 12, 12},         {"3219e", 't', 3219, 3219},   {"12e", 't', 12, 12},
      {"1e+", 't', 1, 1},            {"1.5e", 't', 1.5, 1},           {"1e3x", 't', 1000, 1},       {"1_000", 't', 1, 1},
      {"1,5", 't', 1, 1},            {"0x10", 't', 0, 0},             {"-0x1p3", 't', 0, 0},        {"nan", 't', nan, 0},
      {"inf", 't', inf, 0},          {"-inf", 't', -inf, 0},          {"12px", 't', 12, 12},        {".5", 't', 0.5, 0},
      {"-", 't', 0, 0},              {"+", 't', 0, 0},                {"-.", 't', 0, 0},            {"abc", 't', 0, 0},
      {"", 't', 0, 0},               {"--1", 't', 0, 0},              {"1.2.3", 't', 1.2, 1},       {"- 1", 't', 0, 0},
  };
  std::string xml = "<a";
  Variant strings;
  strings.set_element("s");
  for (size_t i = 0; i < std::size(values); ++i) {
    const std::string name = "v" + std::to_string(i);
    xml += " " + name + "=\"" + values[i].text + "\"";
    strings.attribute(name.c_str())->set_string(values[i].text);
  }
  xml += "/>";
  testsupport::TempDir dir;
  auto throughRecord = [&](auto write, auto& back) {
    {
      base::File out(base::ToolPath(dir.path("rec.bin")), base::File::STATUS_WRITE);
      ASSERT_TRUE(write(&out));
    }
    base::File in(base::ToolPath(dir.path("rec.bin")), base::File::STATUS_READ);
    ASSERT_TRUE(back.Read(&in));
  };
  Variant read, fromWords, readBack, wordsBack, stringsBack;
  StaticVariant words, recordWords, stringWords;
  ASSERT_TRUE(base::xml::read_text(read, xml.c_str()));
  ASSERT_TRUE(base::xml::read_text(words, xml.c_str()));
  words.copy_to(fromWords);
  throughRecord([&](base::File* f) { return read.Write(f); }, readBack);
  throughRecord([&](base::File* f) { return words.Write(f); }, recordWords);
  recordWords.copy_to(wordsBack);
  throughRecord([&](base::File* f) { return strings.Write(f); }, stringsBack);
  stringWords = strings;

  for (size_t i = 0; i < std::size(values); ++i) {
    const auto& c = values[i];
    const std::string name = "v" + std::to_string(i);
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // The float, NaN included.
    auto number = [&](float got) { return got == static_cast<float>(c.number) || (got != got && c.number != c.number); };
    // A string's integer is the decimal one it begins with, as the C library reads it.
    const long leading = std::strtol(c.text, nullptr, 10);
    const int textInteger = leading > INT_MAX ? INT_MAX : leading < INT_MIN ? INT_MIN : static_cast<int>(leading);
    auto expectValue = [&](const Variant* v, char kind, const char* road) {
      ASSERT_NE(v, nullptr) << road;
      const bool written = dynamic_cast<const base::dt_written_number*>(v->get_datatype()) != nullptr;
      EXPECT_EQ(written ? 'w' : v->is_float() ? 'f' : v->is_string() ? 't' : '?', kind) << road;
      EXPECT_STREQ(v->get_string() ? v->get_string() : "", c.text) << road;
      EXPECT_TRUE(number(v->get_float())) << road << " " << v->get_float();
      EXPECT_EQ(v->get_int(), kind == 't' ? textInteger : c.integer) << road;
    };
    expectValue(read.get_attribute(name.c_str()), c.kind, "Variant reader");
    expectValue(fromWords.get_attribute(name.c_str()), c.kind, "words expanded");
    expectValue(readBack.get_attribute(name.c_str()), c.kind, "record of the Variant");
    expectValue(wordsBack.get_attribute(name.c_str()), c.kind, "record of the words");
    expectValue(stringsBack.get_attribute(name.c_str()), 't', "record of a string");
    for (const StaticVariant* w : {&words, &recordWords, &stringWords}) {
      const base::StaticVariantIterator v = w->get_attribute(name.c_str());
      const char kind = w == &stringWords ? 't' : c.kind;
      EXPECT_EQ(v.is_float() ? 'f' : v.is_written_number() ? 'w' : v.is_string() ? 't' : '?', kind);
      if (kind != 'f') {
        EXPECT_STREQ(v.get_string(), c.text);
      }
      EXPECT_TRUE(number(v.get_float())) << v.get_float();
      EXPECT_EQ(v.get_int(), kind == 't' ? textInteger : c.integer);
    }
  }
}

}  // namespace

namespace {

// A tag with very many attributes must not cost quadratic time in either reader or in copy_to
// (a quadratic scan of this one would run for minutes), nor in finding one given twice.
TEST(XmlReader, ManyAttributesStayLinear) {
  std::string text = "<a";
  for (int i = 0; i < 200000; ++i) text += " k" + std::to_string(i) + "=\"" + std::to_string(i % 7) + "\"";
  Variant v;
  ASSERT_TRUE(base::xml::read_text(v, (text + "/>").c_str()));
  EXPECT_EQ(v.attribute_cnt(), 200000);
  EXPECT_EQ(base::get_int(v.get_attribute("k199999")), 199999 % 7);
  StaticVariant sv;
  ASSERT_TRUE(base::xml::read_text(sv, (text + "/>").c_str()));
  EXPECT_EQ(sv.get_attribute_cnt(), 200000);
  Variant expanded;
  sv.copy_to(expanded);
  EXPECT_EQ(expanded.attribute_cnt(), 200000);
  EXPECT_EQ(base::get_int(expanded.get_attribute("k5")), 5);
  testsupport::LogCapture log;
  text += " k5=\"again\"/>";
  EXPECT_FALSE(base::xml::read_text(v, text.c_str()));
  EXPECT_FALSE(base::xml::read_text(sv, text.c_str()));
  EXPECT_EQ(log.get().size(), 2u);
  EXPECT_TRUE(log.contains("attribute \"k5\" given twice"));
}

}  // namespace
