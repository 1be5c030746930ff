// Variant trees in their pools: texts on both sides of the inside/outside boundary, texts set
// from themselves, long texts a leak checker can see are owned, trees built on one thread and
// freed on another, and trees that outlive the thread that built them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/data/Variant.h"
#include "base/data/VariantTypes.h"
#include "base/data/Xml.h"
#include "base/text/Text.h"
#include "xml_test_dump.h"

using base::Variant;

namespace {

// A label, attribute name or value of n characters, each position telling its own place.
std::string name_of(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 7 + n) % 26);
  return s;
}

// An element whose label, attribute names, attribute values and text child have every length
// from 1 to 40, so each crosses the point where texts move out of the node.
Variant tree_of_all_lengths(int salt) {
  Variant root;
  root.set_element("Root");
  for (int n = 1; n <= 40; ++n) {
    Variant& e = root.add_element(name_of(n).c_str());
    e.attribute(name_of(n + salt % 3).c_str())->set_string(name_of(n + 1).c_str());
    e.attribute("n")->set_int(n);
    e[e.size()].set_string(name_of(n * 2).c_str());
  }
  return root;
}

TEST(VariantPool, TextsOfEveryLengthSurviveCopiesAndTheXmlRoundTrip) {
  const Variant tree = tree_of_all_lengths(0);
  for (int n = 1; n <= 40; ++n) {
    const Variant& e = tree[n - 1];
    EXPECT_EQ(std::string(e.get_label()), name_of(n));
    EXPECT_EQ(std::string(e.get_attribute_label(0)), name_of(n));
    EXPECT_EQ(std::string(e.attribute(0)->get_string()), name_of(n + 1));
    EXPECT_EQ(e[0].size(), n * 2);
  }
  Variant copy(tree);
  EXPECT_EQ(xmltest::dump(copy), xmltest::dump(tree));

  base::Text text;
  ASSERT_TRUE(base::xml::write_text(tree, text));
  Variant back;
  ASSERT_TRUE(base::xml::read_text(back, text.c_str()));
  // The reader turns the int into a float; everything else reads back as written.
  EXPECT_EQ(std::string(back[39].get_label()), name_of(40));
  EXPECT_EQ(std::string(back[10].attribute(0)->get_string()), name_of(12));
  EXPECT_EQ(std::string(back[11][0].get_string()), name_of(24));
}

TEST(VariantPool, LabelsSetFromTheirOwnTextAndEmbeddedNuls) {
  for (int n : {1, 5, 11, 12, 13, 30}) {
    Variant e;
    e.set_element(name_of(n).c_str());
    const std::string tail = name_of(n).substr(1);
    e.set_label(e.get_label() + 1);  // reads from the text it replaces
    EXPECT_EQ(std::string(e.get_label() ? e.get_label() : ""), tail) << n;
  }
  Variant e;
  e.set_element("Label");
  e.set_label("");
  EXPECT_EQ(e.get_label(), nullptr);  // an empty label reads as null, as before

  const char bytes[] = "ab\0cd\0efghijklmnop";
  for (int n : {5, 11, 12, 18}) {
    Variant s;
    s.set_string(bytes, n);
    ASSERT_EQ(s.size(), n);
    EXPECT_EQ(std::string(s.get_string(), static_cast<size_t>(n)), std::string(bytes, static_cast<size_t>(n)));
    Variant copy(s);
    EXPECT_EQ(std::string(copy.get_string(), static_cast<size_t>(n)), std::string(bytes, static_cast<size_t>(n)));
  }
}

// Whether a pointer-aligned word of the block [block, block + size) holds target: a leak checker
// reads blocks only that way, and a text whose address it does not find there counts as leaked.
bool owns_through_aligned_word(const void* block, std::size_t size, const void* target) {
  const auto begin = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t step = alignof(void*);
  for (std::uintptr_t at = (begin + step - 1) / step * step; at + sizeof(void*) <= begin + size; at += step) {
    const void* word;
    std::memcpy(&word, reinterpret_cast<const void*>(at), sizeof word);
    if (word == target) return true;
  }
  return false;
}

// A live text table kept its long attribute values and texts at an address a leak checker never
// reads, so a run that ended with one loaded reported them as leaked. Every node that keeps a text
// out of line: element label, attribute label, attribute value and text child.
TEST(VariantPool, LongTextsAreHeldWhereALeakCheckerLooks) {
  for (int n : {12, 13, 40}) {
    const std::string xml = "<" + name_of(n) + " " + name_of(n + 1) + "=\"" + name_of(n + 2) + "\">" + name_of(n + 3) +
                            "</" + name_of(n) + ">";
    Variant tree;
    ASSERT_TRUE(base::xml::read_text(tree, xml.c_str())) << xml;
    const auto* element = static_cast<const base::dt_element*>(tree.get_datatype());
    ASSERT_TRUE(tree.is_element() && element->m_attributes.size() == 1 && tree.size() == 1) << xml;
    const base::dt_element::attribute_record* record = element->m_attributes[0];
    EXPECT_TRUE(owns_through_aligned_word(element, sizeof *element, element->get_label())) << n;
    EXPECT_TRUE(owns_through_aligned_word(record, sizeof *record, record->label.c_str())) << n;
    for (const Variant* text : {&record->value, std::as_const(tree).child(0)}) {
      ASSERT_TRUE(text->is_string() && text->size() > 11) << n;
      EXPECT_TRUE(owns_through_aligned_word(text->get_datatype(), sizeof(base::dt_string), text->get_string())) << n;
    }
  }
}

// A loader thread builds the trees and the main thread frees them (and the other way round):
// blocks move between the threads' pools, and every tree must read back whole.
TEST(VariantPool, TreesBuiltOnOneThreadAndFreedOnAnotherStayIntact) {
  const std::string expected = xmltest::dump(tree_of_all_lengths(0));
  // The first round frees more blocks of a kind than one thread keeps, so they pass through the
  // shared store.
  for (int round = 0; round < 6; ++round) {
    std::vector<Variant> trees(round == 0 ? 3000 : 300);
    std::thread builder([&] {
      for (Variant& t : trees) t = tree_of_all_lengths(0);
    });
    builder.join();
    for (const Variant& t : trees) ASSERT_EQ(xmltest::dump(t), expected);
    trees.clear();  // freed here, on the main thread

    for (int i = 0; i < 300; ++i) trees.push_back(tree_of_all_lengths(0));
    std::thread freer([&] { trees.clear(); });
    freer.join();
  }
  // What the exited threads handed back is reused here.
  std::vector<Variant> more(300);
  for (Variant& t : more) t = tree_of_all_lengths(0);
  for (const Variant& t : more) ASSERT_EQ(xmltest::dump(t), expected);
}

// A thread-local tree is freed when its thread ends, after the thread's own pools have closed.
TEST(VariantPool, TreesFreedAtThreadExitAndTreesThatOutliveTheirThread) {
  Variant kept;
  std::thread worker([&] {
    thread_local Variant local;
    local = tree_of_all_lengths(1);
    kept = tree_of_all_lengths(2);
  });
  worker.join();
  EXPECT_EQ(xmltest::dump(kept), xmltest::dump(tree_of_all_lengths(2)));
  kept.set_nil();
  Variant again = tree_of_all_lengths(1);
  EXPECT_EQ(again.size(), 40);
}

}  // namespace
