// A number typed into an editor field is taken as a decimal (a sign, digits, one point, an
// exponent) or refused naming the field; taken, it is written as typed, and every reader of the
// files it goes into reads that text as the value the field took: the tree reader, the word reader
// the compiled files are read by, and a tree turned into words. "0x10" read as 16 and "1e-50" as 0
// were written without a word; "5e5" was written "500000" and "1000000" "1e+06".
#include <gtest/gtest.h>

#include <string>

#include "base/data/StaticVariant.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "base/text/Text.h"
#include "quillane/editor/FieldNumbers.h"

namespace editortest {
namespace {

using quillane::st_NumberField;

constexpr st_NumberField kStep{.name = "Frame step", .high = 1.0e6};
constexpr st_NumberField kSpeed{.name = "Speed", .aboveLow = true};
constexpr st_NumberField kLevel{.name = "Detail level", .high = 2, .whole = true};
constexpr st_NumberField kCount{.name = "Needed", .whole = true};

// The attribute "v" of the one element of text, as each reader reads it.
struct st_ReadBack {
  float tree = -1.0f, words = -1.0f, treeToWords = -1.0f;
  int treeInt = -1;
};
st_ReadBack ReadBack(const std::string& text) {
  st_ReadBack out;
  base::Variant tree;
  base::StaticVariant words, converted;
  if (base::xml::read_text(tree, text.c_str())) {
    tree.get_attribute_float("v", out.tree);
    tree.get_attribute_int("v", out.treeInt);
    converted = tree;
    converted.get_attribute_float("v", out.treeToWords);
  }
  if (base::xml::read_text(words, text.c_str())) words.get_attribute_float("v", out.words);
  return out;
}

TEST(FieldNumbers, ATextTakenIsWrittenAsTypedAndEveryReaderReadsItsValue) {
  const struct {
    const char* typed;
    const st_NumberField& field;
    const char* written;  // blanks around it off
    float value;
  } taken[] = {
      {"5e5", kStep, "5e5", 5e5f},  {"1000000", kStep, "1000000", 1e6f},  {" 2 ", kStep, "2", 2.0f},
      {"+3", kStep, "+3", 3.0f},    {"1.5E-3", kStep, "1.5E-3", 1.5e-3f}, {"0.1234567", kStep, "0.1234567", 0.1234567f},
      {"7.", kStep, "7.", 7.0f},    {"0e5", kStep, "0e5", 0.0f},          {"1e-40", kSpeed, "1e-40", 1e-40f},
      {"-0", kStep, "-0", 0.0f},    {"+2", kLevel, "+2", 2.0f},           {"\t1 ", kLevel, "1", 1.0f},
      {"007", kCount, "007", 7.0f}, {"-0", kLevel, "-0", 0.0f},           {"1234567", kCount, "1234567", 1234567.0f},
  };
  for (const auto& c : taken) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    base::Variant element;
    element.set_element("e");
    std::string why;
    if (c.field.whole) {
      int value = -1;
      why = quillane::TakeNumber(c.typed, c.field, value);
      EXPECT_EQ(static_cast<float>(value), c.value);
      quillane::SetFieldNumber(*element.attribute("v"), value, c.written);
    } else {
      float value = -1.0f;
      why = quillane::TakeNumber(c.typed, c.field, value);
      EXPECT_EQ(value, c.value);
      quillane::SetFieldNumber(*element.attribute("v"), value, c.written);
    }
    ASSERT_EQ(why, "");
    base::Text text;
    ASSERT_TRUE(base::xml::write_text(element, text));
    EXPECT_NE(std::string(text.c_str()).find(std::string("v=\"") + c.written + "\""), std::string::npos)
        << text.c_str();
    const st_ReadBack read = ReadBack(text.c_str());
    EXPECT_EQ(read.tree, c.value);
    EXPECT_EQ(read.words, c.value);
    EXPECT_EQ(read.treeToWords, c.value);
    if (c.field.whole) {
      EXPECT_EQ(read.treeInt, static_cast<int>(c.value));
    }
    // A field left alone shows what the file holds, and writes it back so.
    base::Variant again;
    ASSERT_TRUE(base::xml::read_text(again, text.c_str()));
    EXPECT_EQ(quillane::FieldNumberText(again.get_attribute("v"), c.value), c.written);
  }
}

TEST(FieldNumbers, ATextTheGameWouldReadAsAnotherNumberIsRefusedNamingTheField) {
  const struct {
    const char* typed;
    const st_NumberField& field;
    const char* said;
  } refused[] = {
      {"0x10", kStep, "Frame step \"0x10\" is not a number from 0 to 1000000: decimals only"},
      {"1e-50", kStep, "Frame step \"1e-50\" is not a number from 0 to 1000000: a number this small reads as 0"},
      {"1e-50", kSpeed, "Speed \"1e-50\" is not a finite number above 0"},
      {".5", kStep, "Frame step \".5\" is not a number from 0 to 1000000: decimals only"},
      {"inf", kStep, "Frame step \"inf\" is not a number from 0 to 1000000"},
      {"nan", kSpeed, "Speed \"nan\" is not a finite number above 0"},
      {"1e39", kSpeed, "Speed \"1e39\" is not a finite number above 0"},
      {"1000001", kStep, "Frame step \"1000001\" is not a number from 0 to 1000000"},
      {"5e", kStep, "Frame step \"5e\" is not a number"},
      {"1.2.3", kStep, "Frame step \"1.2.3\" is not a number"},
      {"1 2", kStep, "Frame step \"1 2\" is not a number"},
      {"+", kStep, "Frame step \"+\" is not a number"},
      {"5e5", kCount, "Needed \"5e5\" is not a whole number from 0: digits only"},
      {"2.0", kLevel, "Detail level \"2.0\" is not a whole number from 0 to 2: digits only"},
      {"0x1", kLevel, "Detail level \"0x1\" is not a whole number from 0 to 2"},
      {"2147483648", kCount, "Needed \"2147483648\" is not a whole number from 0"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    float value = 42.0f;
    const std::string why = quillane::TakeNumber(c.typed, c.field, value);
    EXPECT_EQ(why.rfind(c.said, 0), 0u) << why;
    EXPECT_EQ(value, 42.0f) << "changed though refused";
  }
}

}  // namespace
}  // namespace editortest
