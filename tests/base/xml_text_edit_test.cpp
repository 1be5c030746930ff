// Attributes set in a document's text: the bytes around each change come back as they were.
#include <gtest/gtest.h>

#include "base/data/Variant.h"
#include "base/data/VariantTools.h"
#include "base/data/Xml.h"
#include "base/data/XmlTextEdit.h"

namespace {

struct st_EditCase {
  const char* what;
  const char* text;
  std::vector<base::xml::tAttributeSetting> settings;
  const char* expected;
};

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
  for (const st_EditCase& c : cases) {
    std::string out, why;
    ASSERT_TRUE(base::xml::set_attributes(c.text, c.settings, out, why)) << c.what << ": " << why;
    EXPECT_EQ(out, c.expected) << c.what;
    base::Variant back;
    EXPECT_TRUE(base::xml::read_text(back, out.c_str(), c.what)) << c.what;
  }
}

TEST(XmlTextEdit, RefusesWhatItCannotWriteSoThatItReadsBack) {
  const st_EditCase cases[] = {
      {"malformed", "<A>\n<B>\n</A>", {{"v", "1"}}, "line 3"},
      {"an attribute twice", "<A v=\"1\" v=\"2\"/>", {{"v", "1"}}, "twice"},
      {"text after the root", "<A/>x", {{"v", "1"}}, "after the root"},
      {"a place that is no name", "<A/>", {{"B//v", "1"}}, "no attribute's place"},
      {"a control character in a value", "<A/>", {{"v", "\x01"}}, "cannot hold"},
  };
  for (const st_EditCase& c : cases) {
    std::string out = "untouched", why;
    EXPECT_FALSE(base::xml::set_attributes(c.text, c.settings, out, why)) << c.what;
    EXPECT_EQ(out, "untouched") << c.what;
    EXPECT_NE(why.find(c.expected), std::string::npos) << c.what << ": " << why;
  }
}

}  // namespace
