// The W3C XML 1.0 conformance suite's two parts (James Clark's cases and NIST's, as OASIS
// collected them), read where the project's corpora stand ($QUILLANE_CORPORA/xmlconf, which
// scripts/test.sh sets when ../shared/corpora is there), never copied into the project. Every
// case is read by file through both readers, which must agree on it, and checked against the
// suite's verdict and against expat, run here as the outside reader:
// - a case not well-formed is refused, the error line naming the file, a line and a column;
// - a well-formed one is read to expat's tree (under the dialect's rules, xml_expat_oracle.h), or
//   refused for what the dialect does not take on purpose, the error line naming it and the case
//   seen to hold it: those are counted apart;
// - one refused for its DTD is read again with its DOCTYPE cut out, where expat reads the same
//   tree without the DTD as with it, and compared again.
// The counts are printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "base/data/StaticVariant.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "test_support.h"
#include "xml_expat_oracle.h"
#include "xml_test_dump.h"

namespace {

namespace fs = std::filesystem;

struct st_Case {
  std::string id, type, file;
};

// The cases a listing names (its TEST elements), read with expat.
std::vector<st_Case> listed_cases(const fs::path& listing) {
  std::ifstream in(listing, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct st_Listing {
    fs::path folder;
    std::vector<st_Case> cases;
  } out{listing.parent_path(), {}};
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &out);
  XML_SetStartElementHandler(p, [](void* data, const XML_Char* name, const XML_Char** attributes) {
    if (std::string(name) != "TEST") return;
    auto& list = *static_cast<st_Listing*>(data);
    st_Case c;
    for (int i = 0; attributes[i]; i += 2) {
      const std::string key = attributes[i];
      if (key == "ID") c.id = attributes[i + 1];
      if (key == "TYPE") c.type = attributes[i + 1];
      if (key == "URI") c.file = (list.folder / attributes[i + 1]).string();
    }
    list.cases.push_back(c);
  });
  EXPECT_EQ(XML_Parse(p, bytes.data(), static_cast<int>(bytes.size()), 1), XML_STATUS_OK) << listing;
  XML_ParserFree(p);
  return out.cases;
}

std::string case_bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What both readers make of a file (or of a text, with a name), which must be the same: the tree's
// dump, or the error line.
struct st_Reading {
  bool ok = false;
  std::string tree;
  std::string error;  // the first log line
};

st_Reading read_both(const std::string& file, const std::string* text = nullptr) {
  st_Reading r[2];
  for (int k = 0; k < 2; ++k) {
    testsupport::LogCapture log;
    base::Variant v;
    if (k == 0) {
      r[k].ok =
          text ? base::xml::read_text(v, text->c_str(), file.c_str()) : base::xml::read_file(v, base::ToolPath(file));
    } else {
      base::StaticVariant sv;
      r[k].ok =
          text ? base::xml::read_text(sv, text->c_str(), file.c_str()) : base::xml::read_file(sv, base::ToolPath(file));
      if (r[k].ok) sv.copy_to(v);
    }
    if (r[k].ok) r[k].tree = xmltest::dump(v);
    if (!log.get().empty()) r[k].error = log.get()[0];
  }
  EXPECT_EQ(r[0].ok, r[1].ok) << file;
  EXPECT_EQ(r[0].tree, r[1].tree) << file;
  EXPECT_EQ(r[0].error, r[1].error) << file;
  return r[0];
}

// The dialect's refusals of well-formed XML, by the cause its error line gives, and whether the
// case holds what the cause says (seen by expat, or in its bytes).
const char* on_purpose(const std::string& error, const xmltest::cl_ExpatTree& expat, const std::string& bytes) {
  const auto says = [&](const char* cause) { return error.find(cause) != std::string::npos; };
  if (says("': DOCTYPE with a DTD (its declarations are not read) at ")) return expat.dtd ? "a DTD" : nullptr;
  if (says("': UTF-16 text (the reader reads UTF-8) at ")) {
    const bool utf16 =
        bytes.size() >= 2 && (bytes[0] == '\xff' || bytes[0] == '\xfe' || bytes[0] == 0 || bytes[1] == 0);
    return utf16 ? "UTF-16" : nullptr;
  }
  if (says("': '>' in an element's text (a tag whose '<' was lost?) at "))
    return expat.gtInText ? "a '>' in a text" : nullptr;
  if (says("': encoding \"")) return expat.encoding.empty() ? nullptr : "another encoding";
  if (says("': XML version \"")) return expat.version != "1.0" ? "another XML version" : nullptr;
  return nullptr;
}

bool names_place(const std::string& error, const std::string& file) {
  static const std::regex place(" at line [0-9]+, column [0-9]+\n$");
  return error.rfind("ERROR: xml-file '" + file + "': ", 0) == 0 && std::regex_search(error, place);
}

TEST(XmlConformance, TheW3cSuiteIsReadAsItSays) {
  const char* corpora = std::getenv("QUILLANE_CORPORA");
  const fs::path suite = corpora ? fs::path(corpora) / "xmlconf" : fs::path();
  if (!corpora || !fs::exists(suite / "xmltest" / "xmltest.xml") || !fs::exists(suite / "oasis" / "oasis.xml"))
    GTEST_SKIP() << "the W3C XML suite is not here: QUILLANE_CORPORA (set by scripts/test.sh when "
                    "../shared/corpora is there) must name a folder holding xmlconf/xmltest and xmlconf/oasis";

  std::vector<st_Case> cases = listed_cases(suite / "xmltest" / "xmltest.xml");
  const std::vector<st_Case> oasis = listed_cases(suite / "oasis" / "oasis.xml");
  cases.insert(cases.end(), oasis.begin(), oasis.end());
  ASSERT_GT(cases.size(), 700u);

  int notWf = 0, refused = 0, refusedForDtd = 0;
  int wellFormed = 0, readRight = 0;
  std::map<std::string, int> apart;
  int cutCompared = 0, cutRight = 0, cutApart = 0;
  for (const st_Case& c : cases) {
    SCOPED_TRACE(c.id + " " + c.file);
    const std::string bytes = case_bytes(c.file);
    xmltest::cl_ExpatTree expat;
    const bool expatReads = expat.parse(bytes);
    const st_Reading ours = read_both(c.file);
    if (c.type == "not-wf") {
      ++notWf;
      EXPECT_FALSE(ours.ok) << "a case not well-formed was read: " << ours.tree;
      if (ours.ok) continue;
      EXPECT_TRUE(names_place(ours.error, c.file)) << ours.error;
      ++refused;
      refusedForDtd += ours.error.find("DOCTYPE with a DTD") != std::string::npos;
      continue;
    }
    ++wellFormed;
    ASSERT_TRUE(expatReads) << "expat refuses a well-formed case: " << expat.error;
    if (ours.ok) {
      EXPECT_EQ(ours.tree, expat.dump);
      readRight += ours.tree == expat.dump;
      continue;
    }
    EXPECT_TRUE(names_place(ours.error, c.file)) << ours.error;
    const char* why = on_purpose(ours.error, expat, bytes);
    EXPECT_NE(why, nullptr) << "a well-formed case refused: " << ours.error;
    if (!why) continue;
    ++apart[why];
    if (std::string(why) != "a DTD" || expat.doctypeBegin < 0 || expat.doctypeEnd <= expat.doctypeBegin) continue;

    // Its DOCTYPE cut out, where the DTD changes nothing expat reads.
    const std::string cut =
        bytes.substr(0, static_cast<size_t>(expat.doctypeBegin)) + bytes.substr(static_cast<size_t>(expat.doctypeEnd));
    xmltest::cl_ExpatTree without;
    if (!without.parse(cut) || without.dump != expat.dump) continue;
    ++cutCompared;
    const st_Reading again = read_both(c.file + " (its DOCTYPE cut out)", &cut);
    if (again.ok) {
      EXPECT_EQ(again.tree, without.dump) << cut;
      cutRight += again.tree == without.dump;
      continue;
    }
    const char* whyCut = on_purpose(again.error, without, cut);
    EXPECT_NE(whyCut, nullptr) << "a well-formed case refused once its DTD is cut out: " << again.error;
    cutApart += whyCut != nullptr;
  }

  std::printf("W3C XML suite (xmltest, oasis): %zu cases\n", cases.size());
  std::printf("  not well-formed: %d, refused by name with line and column: %d (%d of them for their DTD)\n", notWf,
              refused, refusedForDtd);
  std::printf("  well-formed: %d, read right: %d, counted apart:", wellFormed, readRight);
  int apartTotal = 0;
  for (const auto& [why, n] : apart) {
    std::printf(" %d for %s,", n, why.c_str());
    apartTotal += n;
  }
  std::printf(" %d in all\n", apartTotal);
  std::printf("  with the DOCTYPE cut out where the DTD changes nothing (%d): read right %d, counted apart %d\n",
              cutCompared, cutRight, cutApart);
  EXPECT_EQ(refused, notWf);
  EXPECT_EQ(readRight + apartTotal, wellFormed);
}

}  // namespace
