// base::Variant: datatypes and their conversions, deep copies and moves, children and attributes.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "base/Memory.h"
#include "base/data/Variant.h"
#include "base/data/VariantTypes.h"

using base::Variant;

namespace {

// Tests of base::Variant, each built on small trees made in place: scalar conversions checked row
// by row against expected int, double, text and print results, then type tests, null-tolerant free
// getters, the shared number-text buffer, whole-tree text and number conversion, indexing and
// growth, attributes, element lookup, deep copies and moves, tree measures, direct datatype
// installation, and the bytes requested when children are appended. The text helper maps a null
// pointer to "<null>", so a getter that returns null is told apart from one that returns an empty
// text when two results are compared as std::string.
std::string text(const char* p) { return p ? p : "<null>"; }

// The buffer starts as "stale", so the exact expectations below, such as "1" for an int, also show
// that print_to replaces the buffer's content rather than appending to it.
std::string printed(const Variant& v) {
  base::tString<base::BaseString> out("stale");
  v.print_to(out);
  return out.c_str();
}

}  // namespace

// Truncation runs toward zero (2.75 gives 2, -2.75 gives -2), a float beyond int range clamps to
// INT_MAX, and a string is read from its leading blanks and sign up to the first non-digit ("
// -12abc" gives -12).
TEST(VariantConversion, ScalarsConvertWithTheEngineTexts) {
  struct row {
    const char* what;
    Variant v;
    int i;
    double d;
    const char* s;
    const char* print;
  };
  // Builds each row's Variant through a setter lambda, so the table can be initialised in one
  // aggregate while each row still holds a const Variant.
  auto make = [](auto set) {
    Variant v;
    set(v);
    return v;
  };
  // Texts of non-atomic values and of the empty string come back null, yet print_to writes "void"
  // for nil, arrays and elements and "" for the empty string.
  const row rows[] = {
      {"nil", Variant(), 0, 0.0, nullptr, "void"},
      {"int", make([](Variant& v) { v.set_int(-17); }), -17, -17.0, "-17", "-17"},
      {"bool", make([](Variant& v) { v.set_bool(true); }), 1, 1.0, "1", "1"},
      {"float", make([](Variant& v) { v.set_float(2.75f); }), 2, 2.75, "2.75", "2.75"},
      {"negative float", make([](Variant& v) { v.set_float(-2.75f); }), -2, -2.75, "-2.75", "-2.75"},
      {"float 3", make([](Variant& v) { v.set_float(3.0f); }), 3, 3.0, "3", "3"},
      {"huge float", make([](Variant& v) { v.set_float(1e20f); }), INT_MAX, 1e20f, "1e+20", "1e+20"},
      {"double", make([](Variant& v) { v.set_double(0.5); }), 0, 0.5, "0.5", "0.5"},
      {"string 42", make([](Variant& v) { v.set_string("42"); }), 42, 42.0, "42", "42"},
      {"string blanks sign", make([](Variant& v) { v.set_string("  -12abc"); }), -12, -12.0, "  -12abc", "  -12abc"},
      {"string beyond int", make([](Variant& v) { v.set_string("99999999999"); }), INT_MAX, 99999999999.0,
       "99999999999", "99999999999"},
      {"string below int", make([](Variant& v) { v.set_string("-99999999999"); }), INT_MIN, -99999999999.0,
       "-99999999999", "-99999999999"},
      {"string words", make([](Variant& v) { v.set_string("abc"); }), 0, 0.0, "abc", "abc"},
      {"empty string", make([](Variant& v) { v.set_string(""); }), 0, 0.0, nullptr, ""},
      {"array", make([](Variant& v) { v.set_array(2); }), 0, 0.0, nullptr, "void"},
      {"element", make([](Variant& v) { v.set_element("a"); }), 0, 0.0, nullptr, "void"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.v.get_int(), r.i);
    // The bool expectation follows the truncated int, not the double: the "double" row's 0.5
    // becomes int 0 and so reads false, while 2.75 becomes 2 and reads true.
    EXPECT_EQ(r.v.get_bool(), r.i != 0);
    EXPECT_DOUBLE_EQ(r.v.get_double(), r.d);
    // The float expectation is the row's double narrowed to float; for the huge-float row that
    // double was itself taken from 1e20f, so the two agree exactly.
    EXPECT_FLOAT_EQ(r.v.get_float(), static_cast<float>(r.d));
    EXPECT_EQ(text(r.v.get_string()), text(r.s));
    EXPECT_EQ(printed(r.v), r.print);
  }
}

TEST(VariantConversion, TypeTestsFollowTheDatatype) {
  Variant v;
  EXPECT_TRUE(v.is_void());
  EXPECT_FALSE(v.is_atomic());
  EXPECT_EQ(v.size(), 0);
  v.set_bool(true);
  EXPECT_TRUE(v.is_int() && v.is_bool() && v.is_number() && v.is_atomic());
  // A null text makes the value void rather than an empty string.
  v.set_string(nullptr);
  EXPECT_TRUE(v.is_void());
  v.set_string("abc", 2);
  EXPECT_EQ(text(v.get_string()), "ab");
  EXPECT_EQ(v.size(), 2);
  int x = 0;
  v.set_pointer(&x);
  EXPECT_TRUE(v.is_pointer());
  EXPECT_EQ(v.get_pointer(), &x);
  EXPECT_EQ(v.get_int(), 0);
  // A pointer reads as int 0, yet its text is its address printed in decimal.
  EXPECT_EQ(std::stoll(v.get_string()), reinterpret_cast<long long>(&x));
  v.set_element("e");
  EXPECT_TRUE(v.is_element() && v.is_array());
  EXPECT_FALSE(v.is_atomic());
}

// The free getters take a possibly null pointer and return zero, false or null for it, so a lookup
// that misses can be passed straight on without a check.
TEST(VariantConversion, NullLookupsChainThroughTheFreeGetters) {
  Variant e;
  e.set_element("Options");
  const Variant* missing = e.get_attribute("Width");
  EXPECT_EQ(base::get_int(missing), 0);
  EXPECT_FALSE(base::get_bool(missing));
  EXPECT_EQ(base::get_float(missing), 0.0f);
  EXPECT_EQ(base::get_string(missing), nullptr);
  EXPECT_EQ(base::get_label(e.get_element("none")), nullptr);
  e.attribute("Width")->set_int(800);
  EXPECT_EQ(base::get_int(e.get_attribute("Width")), 800);
}

// Number texts share one buffer per datatype class; the interface keeps that, so a second text
// of the same class replaces the first, while other classes and print_to are unaffected.
TEST(VariantConversion, NumberTextsOfOneClassShareTheirBuffer) {
  Variant a, b, f;
  a.set_int(1);
  b.set_int(2);
  f.set_float(0.25f);
  // ta is kept as a raw pointer into the buffer shared by int texts; tf belongs to the float class
  // and is not overwritten by b.
  const char* ta = a.get_string();
  const char* tf = f.get_string();
  EXPECT_STREQ(ta, "1");
  EXPECT_STREQ(b.get_string(), "2");
  EXPECT_STREQ(ta, "2");  // documented: copy a number text before taking the next one
  EXPECT_STREQ(tf, "0.25");
  EXPECT_EQ(printed(a), "1");
}

// text_to_number reaches attributes and children at every depth: a text that begins with a number
// becomes a double ("12abc" gives 12.0), while "abc" stays a string.
TEST(VariantConversion, TextToNumberAndBackConvertWholeTrees) {
  Variant tree;
  tree.set_element("Level");
  tree.attribute("speed")->set_string("12abc");
  tree.attribute("name")->set_string("abc");
  tree.add_element("Point").attribute("x")->set_string("-0.5");
  tree.add_element("Raw").set_string("7");  // a string child of an element (not an attribute)
  tree.text_to_number();
  EXPECT_TRUE(tree.get_attribute("speed")->is_double());
  EXPECT_DOUBLE_EQ(tree.get_attribute("speed")->get_double(), 12.0);
  EXPECT_TRUE(tree.get_attribute("name")->is_string());
  EXPECT_DOUBLE_EQ(tree[0].get_attribute("x")->get_double(), -0.5);
  EXPECT_TRUE(tree[1].is_double());

  tree.attribute("f")->set_float(3.0f);
  // Calling attribute() alone adds a void attribute; number_to_text leaves it void.
  tree.attribute("nil");
  tree.number_to_text();
  EXPECT_TRUE(tree.is_element());
  EXPECT_EQ(text(tree.get_attribute("speed")->get_string()), "12");
  EXPECT_EQ(text(tree.get_attribute("f")->get_string()), "3");
  EXPECT_TRUE(tree.get_attribute("f")->is_string());
  EXPECT_TRUE(tree.get_attribute("nil")->is_void());
  EXPECT_EQ(text(tree[0].get_attribute("x")->get_string()), "-0.5");
}

// Non-const indexing past the end turns the value into an array and grows it to index plus one:
// v[3] gives size 4, with slots 0 to 2 void.
TEST(VariantTree, IndexingTurnsValuesIntoArraysAndGrowsThem) {
  Variant v;
  v[3].set_int(9);
  ASSERT_TRUE(v.is_array());
  EXPECT_FALSE(v.is_element());
  EXPECT_EQ(v.size(), 4);
  EXPECT_TRUE(v[0].is_void());

  Variant e;
  e.set_element("root");
  e.attribute("id")->set_int(5);
  e.add_element("first");
  // On an element, growing the children keeps the label and the attributes.
  e[3].set_int(1);
  EXPECT_EQ(e.size(), 4);
  EXPECT_EQ(text(e.get_label()), "root");
  EXPECT_EQ(e.get_attribute("id")->get_int(), 5);
  EXPECT_EQ(text(e[0].get_label()), "first");

  const Variant& c = e;
  // Out of range, the const [] returns a void value and child() returns null, both without
  // growing.
  EXPECT_TRUE(c[10].is_void());  // const access never grows
  EXPECT_EQ(c.size(), 4);
  EXPECT_EQ(c.child(10), nullptr);
  Variant scalar;
  scalar.set_int(1);
  EXPECT_EQ(static_cast<const Variant&>(scalar).child(0), nullptr);

  // resize cuts children only; the attribute stays. On a scalar it makes an array of the given
  // size.
  e.resize(1);
  EXPECT_EQ(e.size(), 1);
  EXPECT_EQ(e.attribute_cnt(), 1);
  scalar.resize(2);
  EXPECT_TRUE(scalar.is_array());
  EXPECT_EQ(scalar.size(), 2);
}

// The reference to Missions and the pointer to its first attribute must stay valid while 100
// siblings and 100 attributes are added, so nodes do not move as their lists grow. The count 102
// is "a", the 100 numbered names and "count".
TEST(VariantTree, ChildReferencesSurviveSiblingGrowth) {
  Variant root;
  root.set_element("GameState");
  Variant& missions = root.add_element("Missions");
  Variant* first = missions.attribute("a");
  for (int i = 0; i < 100; ++i) {
    root.add_element("x");
    missions.attribute(std::to_string(i).c_str())->set_int(i);
  }
  missions.attribute("count")->set_int(100);
  first->set_int(-1);
  EXPECT_EQ(root.get_element("Missions"), &missions);
  EXPECT_EQ(missions.get_attribute("a")->get_int(), -1);
  EXPECT_EQ(missions.attribute_cnt(), 102);
}

// attribute(name) adds a name only once and returns the same node after that; get_attribute never
// adds one.
TEST(VariantTree, AttributesKeepInsertionOrderAndAreAddedOnce) {
  Variant e;
  e.set_element("Token");
  Variant* a = e.attribute("label");
  EXPECT_TRUE(a->is_void());
  EXPECT_EQ(e.attribute("label"), a);
  e.attribute("count")->set_int(3);
  e.attribute("")->set_int(1);  // the empty name is a name like any other
  EXPECT_EQ(e.attribute_cnt(), 3);
  EXPECT_EQ(text(e.get_attribute_label(0)), "label");
  EXPECT_EQ(text(e.get_attribute_label(1)), "count");
  // The empty name is kept as a third attribute, but its label reads as null.
  EXPECT_EQ(e.get_attribute_label(2), nullptr);
  EXPECT_EQ(e.attribute(1)->get_int(), 3);
  EXPECT_EQ(e.get_attribute("missing"), nullptr);

  Variant nil;
  EXPECT_EQ(nil.attribute("x"), nullptr);
  EXPECT_EQ(nil.get_attribute("x"), nullptr);
  EXPECT_EQ(nil.attribute_cnt(), 0);

  base::tString<base::BaseString> s("untouched");
  int i = 7;
  float f = 7.0f;
  bool b = false;
  // On a missing name the typed getters return false and leave the output variable unchanged.
  EXPECT_FALSE(e.get_attribute_string("missing", s));
  EXPECT_FALSE(e.get_attribute_int("missing", i));
  EXPECT_EQ(s, "untouched");
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(e.get_attribute_string("label", s));  // nil reads as the empty text
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(e.get_attribute_string("count", s));
  EXPECT_EQ(s, "3");
  EXPECT_TRUE(e.get_attribute_float("count", f));
  EXPECT_EQ(f, 3.0f);
  EXPECT_TRUE(e.get_attribute_bool("count", b));
  EXPECT_TRUE(b);

  // Removed: the others keep their order; a second removal, or one from a nil, finds nothing.
  EXPECT_TRUE(e.remove_attribute("label"));
  EXPECT_FALSE(e.remove_attribute("label"));
  EXPECT_FALSE(nil.remove_attribute("label"));
  EXPECT_EQ(e.attribute_cnt(), 2);
  EXPECT_EQ(text(e.get_attribute_label(0)), "count");
  EXPECT_EQ(e.get_attribute("label"), nullptr);
}

// The children are e[0] a string, e[1] "b", e[2] the first "a", e[3] a second "a" and e[4] an
// element with a null label; get_element skips the string and returns e[2], and both "" and
// nullptr match e[4].
TEST(VariantTree, GetElementFindsTheFirstElementWithTheLabel) {
  Variant e;
  e.set_element("root");
  e[0].set_string("a");  // a string child, not an element
  e.add_element("b");
  Variant& second = e.add_element("a");
  e.add_element("a");
  e.add_element(nullptr);
  EXPECT_EQ(e.get_element("a"), &second);
  EXPECT_EQ(e.get_element(""), &e[4]);
  EXPECT_EQ(e.get_element(nullptr), &e[4]);
  EXPECT_EQ(e.get_element("ab"), nullptr);
  Variant arr;
  arr.add_element("a");
  EXPECT_EQ(arr.get_element("a"), nullptr);  // only elements have element children
  second.set_label("renamed");
  EXPECT_EQ(e.get_element("renamed"), &second);
  EXPECT_EQ(second.get_label(), std::string("renamed"));
}

TEST(VariantCopy, CopiesAreDeepAndMovesLeaveNil) {
  Variant src;
  src.set_element("Options");
  src.attribute("volume")->set_float(0.5f);
  src.add_element("Gfx").attribute("Quality")->set_string("high");
  src[0].add_element("Nested")[2].set_int(4);

  Variant dup(src);
  dup[0].attribute("Quality")->set_string("low");
  dup.attribute("volume")->set_int(1);
  EXPECT_EQ(text(src[0].get_attribute("Quality")->get_string()), "high");
  EXPECT_FLOAT_EQ(src.get_attribute("volume")->get_float(), 0.5f);
  EXPECT_EQ(dup[0][0].size(), 3);
  EXPECT_EQ(dup[0][0][2].get_int(), 4);

  // Copying a descendant over its ancestor must work: dup becomes Gfx, and dup[0] is Nested, whose
  // slot 2 still holds 4.
  dup.copy(dup);  // onto itself: unchanged
  EXPECT_EQ(dup.attribute_cnt(), 1);
  dup.copy(dup[0]);  // onto an ancestor of the source
  EXPECT_EQ(text(dup.get_label()), "Gfx");
  EXPECT_EQ(dup[0][2].get_int(), 4);

  Variant moved;
  // cut moves the subtree and leaves a void value in its old place.
  moved.cut(src[0]);
  EXPECT_TRUE(src[0].is_void());
  EXPECT_EQ(text(moved.get_label()), "Gfx");
  Variant holder;
  holder.set_element("h");
  Variant item;
  item.set_int(5);
  // push_back moves the item, which is left void, and returns a reference to the new last child.
  Variant& last = holder.push_back(item);
  EXPECT_TRUE(item.is_void());
  EXPECT_EQ(last.get_int(), 5);
  EXPECT_EQ(&holder.back(), &last);
  holder.cut(holder[0]);  // a descendant moved up over its parent
  EXPECT_EQ(holder.get_int(), 5);

  Variant a, b;
  a.set_int(1);
  b.set_string("two");
  a.swap(b);
  EXPECT_EQ(text(a.get_string()), "two");
  EXPECT_EQ(b.get_int(), 1);
}

// Each child is moved, not copied: the source keeps its two slots, now void, and the destination
// grows from 1 to 3.
TEST(VariantCopy, PushBackChildrenOfMovesEachChild) {
  Variant src, dst;
  src.set_element("s");
  src.add_element("a");
  src[1].set_int(2);
  dst.set_element("d");
  dst.add_element("old");
  dst.push_back_children_of(src);
  EXPECT_EQ(dst.size(), 3);
  EXPECT_EQ(text(dst[1].get_label()), "a");
  EXPECT_EQ(dst[2].get_int(), 2);
  EXPECT_EQ(src.size(), 2);
  EXPECT_TRUE(src[0].is_void() && src[1].is_void());
}

// Nil counts as one level and a scalar as none. The widest node is b, grown to 5 children by [4].
TEST(VariantMeasure, NestLevelAndWidestNode) {
  Variant v;
  EXPECT_EQ(base::variant_get_nest_level(v), 1);
  EXPECT_EQ(base::variant_get_max_element_size(v), 0);
  v.set_int(1);
  EXPECT_EQ(base::variant_get_nest_level(v), 0);
  v.set_element("r");
  v.add_element("a").add_element("b")[4].set_int(1);
  v.add_element("c");
  EXPECT_EQ(base::variant_get_nest_level(v), 4);  // r, a, b (array of scalars), scalar
  EXPECT_EQ(base::variant_get_max_element_size(v), 5);
}

// set_datatype takes a datatype made with new; passing nullptr installs the shared
// Variant::s_Void.
TEST(VariantCopy, DatatypesCanBeInstalledDirectly) {
  Variant v;
  v.set_datatype(new base::dt_float(1.5f));
  EXPECT_TRUE(v.is_float());
  v.set_datatype(nullptr);
  EXPECT_TRUE(v.is_void());
  EXPECT_EQ(v.get_datatype(), &Variant::s_Void);
}

// Children appended one at a time (text tables of 200,000 labels are built so) grow the child
// list geometrically: the bytes requested stay proportional to the count, not to its square.
TEST(VariantChildren, AppendingGrowsTheChildListGeometrically) {
#ifdef QUILLANE_SANITIZE
  GTEST_SKIP() << "sanitizer builds keep the standard allocator, which the counters do not see";
#else
  constexpr int kChildren = 4000;
  Variant list;
  Variant item;
  // Logging is switched on so the memory manager counts bandwidth; the difference of the two
  // readings is the bytes requested by the appends alone.
  EnableMemLog(true);
  const long long before = CMemoryMgr::GetStatistics().m_bandwidth;
  for (int i = 0; i < kChildren; ++i) {
    item.set_int(i);
    list.push_back(item);
  }
  const long long bytes = CMemoryMgr::GetStatistics().m_bandwidth - before;
  ExitMemLog();
  FlushMemLog();
  ASSERT_EQ(list.size(), kChildren);
  EXPECT_EQ(list.child(kChildren - 1)->get_int(), kChildren - 1);
  // The bound allows 200 bytes per child, 800,000 bytes for 4000 children, which only growth
  // proportional to the count keeps under.
  EXPECT_LT(bytes, 200LL * kChildren);  // an exact reserve per append: 4 * kChildren² bytes
#endif
}
