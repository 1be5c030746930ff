// A compact text form of a Variant tree for comparisons in the XML and tree tests:
// e(label)[name=value,...](children...), floats as f:<value> (w:<text> kept as written), strings
// quoted; and the reading of one text by both readers, which must agree.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/data/StaticVariant.h"
#include "base/data/Variant.h"
#include "base/data/VariantTypes.h"
#include "base/data/Xml.h"
#include "test_support.h"

namespace xmltest {

inline std::string dump(const base::Variant& v) {
  if (dynamic_cast<const base::dt_written_number*>(v.get_datatype())) return "w:" + std::string(v.get_string());
  if (v.is_float()) return "f:" + std::to_string(v.get_float());
  if (v.is_int()) return "i:" + std::to_string(v.get_int());
  if (v.is_string()) return "'" + std::string(v.get_string() ? v.get_string() : "") + "'";
  if (v.is_void()) return "nil";
  std::string s = "e(" + std::string(v.get_label() ? v.get_label() : "") + ")[";
  for (int i = 0; i < v.attribute_cnt(); ++i) {
    const char* name = v.get_attribute_label(i);
    s += (i ? "," : "") + std::string(name ? name : "") + "=" + dump(*v.attribute(i));
  }
  s += "](";
  for (int i = 0; i < v.size(); ++i) s += (i ? "," : "") + dump(*v.child(i));
  return s + ")";
}

// Parses with both readers, which must agree on success, on the tree and on the error line; the
// tree's dump, or "FAIL". error (when given) gets the error line without its "ERROR: xml-file
// 'memory': " head.
inline std::string parse_both(const char* text, std::string* error = nullptr) {
  base::Variant v;
  base::StaticVariant sv;
  testsupport::LogCapture log;
  const bool okV = base::xml::read_text(v, text);
  const std::string lineV = log.text();
  log.clear();
  const bool okS = base::xml::read_text(sv, text);
  EXPECT_EQ(okV, okS) << text;
  EXPECT_EQ(lineV, log.text()) << text;
  if (error) {
    const std::string head = "ERROR: xml-file 'memory': ";
    *error = lineV.rfind(head, 0) == 0 ? lineV.substr(head.size()) : lineV;
    if (!error->empty() && error->back() == '\n') error->pop_back();
  }
  if (!okV) return "FAIL";
  base::Variant expanded;
  sv.copy_to(expanded);
  EXPECT_EQ(dump(expanded), dump(v)) << text;
  int bad;
  const char* why;
  EXPECT_TRUE(base::static_variant_validate(sv.get_words(), sv.get_size(), nullptr, nullptr, bad, why)) << why;
  return dump(v);
}

}  // namespace xmltest
