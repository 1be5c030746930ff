// Attributes set, list entries edited and the root replaced in a document's text: the bytes around
// each change come back as they were.
#include <gtest/gtest.h>

#include "base/data/Variant.h"
#include "base/data/VariantTools.h"
#include "base/data/Xml.h"
#include "base/data/XmlTextEdit.h"

namespace {

struct st_EditCase {
  const char* what;
  const char* text;
  // Each setting is a path of element names below the root, ending in the attribute's name. A bare
  // "v" sets it on the root itself, and "B/b" sets b on the first child B.
  std::vector<base::xml::tAttributeSetting> settings;
  // For successful edits this is the whole output text. For refusals it is only a piece that the
  // reason must contain.
  const char* expected;
};

// Each case runs set_attributes on a whole text and compares the whole result. Worked case three:
// "B/C/D/v" finds no C under B, so it adds C and then D inside it. "B/C/w" then finds that new C
// and gives it w="2". "E/v" adds E under the root at B's indent. The new C sits at the indent of
// the comment it follows.
TEST(XmlTextEdit, ChangesOnlyTheSettingsAndReadsBackAsSet) {
  const st_EditCase cases[] = {
      {"a value replaced, the other quote kept", "<?xml version='1.0'?>\n<!-- c -->\n<A x = 'old' y=\"1\"><!--k--></A>\n",
       {{"x", "n\"ew"}, {"y", "2"}}, "<?xml version='1.0'?>\n<!-- c -->\n<A x = 'n\"ew' y=\"2\"><!--k--></A>\n"},
      {"an attribute added at its tag's end", "<A>\n\t<B a=\"1\" />\n</A>", {{"B/b", "2"}, {"B/c", "&"}},
       "<A>\n\t<B a=\"1\" b=\"2\" c=\"&amp;\" />\n</A>"},
      {"elements added under the nearest one there, indented as it",
       "<A>\n\t<B>\n\t\t<!-- keep -->\n\t</B>\n</A>\n", {{"B/C/D/v", "1"}, {"B/C/w", "2"}, {"E/v", "3"}},
       "<A>\n\t<B>\n\t\t<!-- keep -->\n\t\t<C w=\"2\">\n\t\t\t<D v=\"1\"/>\n\t\t</C>\n\t</B>\n\t<E v=\"3\"/>\n</A>\n"},
      {"an empty element opened for a child", "<A/>", {{"B/v", "1"}}, "<A>\n\t<B v=\"1\"/>\n</A>"},
      {"an element closed on the line of its content", "<A><B/></A>", {{"C/v", "1"}}, "<A><B/>\n\t<C v=\"1\"/>\n</A>"},
      {"line ends as the file has them", "<A>\r\n\t<B/>\r\n</A>\r\n", {{"C/v", "1"}}, "<A>\r\n\t<B/>\r\n\t<C v=\"1\"/>\r\n</A>\r\n"},
      {"the later setting of one place holds; the first of two alike elements", "<A><B v=\"0\"/><B v=\"0\"/></A>",
       {{"B/v", "1"}, {"B/v", "2"}}, "<A><B v=\"2\"/><B v=\"0\"/></A>"},
      {"latin1 kept byte for byte, a character past it as a reference",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A n=\"\xE9t\xE9\" v=\"x\"/>", {{"v", "\xC3\xA9\xE2\x82\xAC"}},
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A n=\"\xE9t\xE9\" v=\"\xE9&#8364;\"/>"},
  };
  // Matching the expected bytes is not enough. Each output must also read back through read_text,
  // so an edit that yields text the reader rejects still fails here.
  for (const st_EditCase& c : cases) {
    std::string out, why;
    ASSERT_TRUE(base::xml::set_attributes(c.text, c.settings, out, why)) << c.what << ": " << why;
    EXPECT_EQ(out, c.expected) << c.what;
    base::Variant back;
    EXPECT_TRUE(base::xml::read_text(back, out.c_str(), c.what)) << c.what;
  }
}

// Each input is either unreadable or an edit whose result could not be read back. Every such call
// must return false.
TEST(XmlTextEdit, RefusesWhatItCannotWriteSoThatItReadsBack) {
  const st_EditCase cases[] = {
      {"malformed", "<A>\n<B>\n</A>", {{"v", "1"}}, "line 3"},
      {"an attribute twice", "<A v=\"1\" v=\"2\"/>", {{"v", "1"}}, "twice"},
      {"text after the root", "<A/>x", {{"v", "1"}}, "after the root"},
      {"a place that is no name", "<A/>", {{"B//v", "1"}}, "no attribute's place"},
      {"a control character in a value", "<A/>", {{"v", "\x01"}}, "cannot hold"},
  };
  for (const st_EditCase& c : cases) {
    // out starts as "untouched" so that a refused call is seen to leave it alone, rather than
    // partly written.
    std::string out = "untouched", why;
    EXPECT_FALSE(base::xml::set_attributes(c.text, c.settings, out, why)) << c.what;
    EXPECT_EQ(out, "untouched") << c.what;
    EXPECT_NE(why.find(c.expected), std::string::npos) << c.what << ": " << why;
  }
}

// A list's entry added, replaced and taken out: the entries, comments and elements around it, and
// a hand's layout, come back byte for byte; the new line takes its neighbour's layout.
TEST(XmlTextEdit, AListEntryChangesAloneAndTheRestOfTheFileStays) {
  // hall's label holds UTF-8 characters. In the latin1 case ä becomes the byte \xE4 and € becomes
  // &#8364;, since latin1 has no byte for it.
  base::Variant attic, cellar, hall;
  cellar.set_element("Scene");
  cellar.attribute("label")->set_string("Cellar");
  attic.set_element("Scene");
  attic.attribute("label")->set_string("Attic");
  hall.set_element("Scene");
  hall.attribute("label")->set_string("H\xC3\xA4ll\xE2\x82\xAC");
  // The hand-written file has a comment outside the root and one inside it, plus a non-Scene
  // element. Its first label, "Attic/", lets sorting be seen.
  const std::string hand =
      "<?xml version=\"1.0\"?>\n<!-- mine -->\n<Scenes>\n  <Scene label=\"Attic/\"/>\n  <!-- keep -->\n"
      "  <Scene label=\"Jail\"/>\n  <Other x=\"1\"/>\n  <Scene label=\"Paris\"/>\n</Scenes>\n";
  // value is the label that picks the entry, and a null entry means take it out. removed is the
  // count reported back. It is 0 when adding, 1 when taking out "Jail", and 2 in the replace case,
  // where both "Attic" entries go and one new one stands in the first's place.
  struct st_Case {
    const char* what;
    std::string text;
    const char* value;
    const base::Variant* entry;
    std::string expected;
    int removed;
  } const cases[] = {
      {"added at its sorted place, laid out as the line it stands before", hand, "Cellar", &cellar,
       "<?xml version=\"1.0\"?>\n<!-- mine -->\n<Scenes>\n  <Scene label=\"Attic/\"/>\n  <!-- keep -->\n"
       "  <Scene label=\"Cellar\"/>\n  <Scene label=\"Jail\"/>\n  <Other x=\"1\"/>\n  <Scene label=\"Paris\"/>\n</Scenes>\n",
       0},
      {"taken out with its line, every other line kept", hand, "Jail", nullptr,
       "<?xml version=\"1.0\"?>\n<!-- mine -->\n<Scenes>\n  <Scene label=\"Attic/\"/>\n  <!-- keep -->\n"
       "  <Other x=\"1\"/>\n  <Scene label=\"Paris\"/>\n</Scenes>\n",
       1},
      {"replaced where it stood; a second of its value goes", "<L>\r\n\t<Scene label=\"Attic\" a=\"1\"/>\r\n\t<Scene label=\"Attic\"/>\r\n</L>",
       "Attic", &attic, "<L>\r\n\t<Scene label=\"Attic\"/>\r\n</L>", 2},
      {"after the last child", "<L><Scene label=\"A\"/></L>", "Attic", &attic,
       "<L><Scene label=\"A\"/>\n\t<Scene label=\"Attic\"/></L>", 0},
      {"into an empty list", "<L/>", "Attic", &attic, "<L>\n\t<Scene label=\"Attic\"/>\n</L>", 0},
      {"latin1 stays latin1, a character past it as a reference",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<L>\n\t<Scene label=\"\xE9\"/>\n</L>\n", "H\xC3\xA4ll\xE2\x82\xAC",
       &hall, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<L>\n\t<Scene label=\"H\xE4ll&#8364;\"/>\n\t<Scene label=\"\xE9\"/>\n</L>\n",
       0},
  };
  for (const st_Case& c : cases) {
    std::string out, why;
    // removed starts at -1, so matching the expected count also proves edit_list_entry wrote it.
    int removed = -1;
    // The braces give the attribute that names an entry, the value looked for, and the entry to
    // put there.
    ASSERT_TRUE(base::xml::edit_list_entry(c.text, {"label", c.value, c.entry}, out, why, &removed))
        << c.what << ": " << why;
    EXPECT_EQ(out, c.expected) << c.what;
    EXPECT_EQ(removed, c.removed) << c.what;
  }
  // In hand, list_rest finds the two comments ("mine" before the root, "keep" inside it) and the
  // one Other element.
  const base::xml::st_ListRest rest = base::xml::list_rest(hand, "label");
  EXPECT_EQ(rest.comments, 2);
  EXPECT_EQ(rest.otherElements, 1);
  std::string out = "untouched", why;
  // The Scene tag is never closed, so the text does not read. The edit is refused and out stays as
  // it was.
  EXPECT_FALSE(base::xml::edit_list_entry("<L><Scene label='a'></L>", {"label", "a", nullptr}, out, why));
  EXPECT_EQ(out, "untouched");
}

// The root replaced: what stands outside it (the declaration, comments before and after, their
// layout and line ends, a latin1 file's bytes) comes back byte for byte, the root written as the
// writer writes it; a document that does not read is refused, untouched.
TEST(XmlTextEdit, ARootReplacedKeepsEverythingAroundIt) {
  // The new root holds "été" in UTF-8 and one Note child. In the latin1 case the same name comes
  // out as latin1 bytes.
  base::Variant root;
  root.set_element("Dance");
  root.attribute("name")->set_string("\xC3\xA9t\xC3\xA9");
  root.add_element("Note").attribute("dir")->set_int(2);
  // The old root's own content goes with it. Dance's a="1" and its inner <!--in--> are not in the
  // result; only what stands outside the root is kept.
  const struct {
    const char* what;
    const char* text;
    const char* expected;
  } cases[] = {
      {"comments before and after",
       "<?xml version='1.0'?>\n<!-- head\n  two lines -->\n<Dance a=\"1\"><!--in--><Note/></Dance>\n<!-- foot -->\n",
       "<?xml version='1.0'?>\n<!-- head\n  two lines -->\n<Dance name=\"\xC3\xA9t\xC3\xA9\">\n\t<Note "
       "dir=\"2\"/>\n</Dance>\n<!-- foot -->\n"},
      {"an empty root, line ends as the file has them", "<!--x-->\r\n<Dance/>\r\n",
       "<!--x-->\r\n<Dance name=\"\xC3\xA9t\xC3\xA9\">\r\n\t<Note dir=\"2\"/>\r\n</Dance>\r\n"},
      {"latin1 stays latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- \xE9 -->\n<Dance/>",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- \xE9 -->\n<Dance name=\"\xE9t\xE9\">\n\t<Note "
       "dir=\"2\"/>\n</Dance>"},
  };
  for (const auto& c : cases) {
    std::string out, why;
    ASSERT_TRUE(base::xml::replace_root(c.text, root, out, why)) << c.what << ": " << why;
    EXPECT_EQ(out, c.expected) << c.what;
  }
  std::string out = "untouched", why;
  EXPECT_FALSE(base::xml::replace_root("<!-- x -->\n<Dance><Note></Dance>", root, out, why));
  EXPECT_EQ(out, "untouched");
  EXPECT_NE(why.find("line 2"), std::string::npos) << why;
}

}  // namespace
