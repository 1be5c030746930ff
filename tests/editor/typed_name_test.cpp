// A name typed into a level editor stands for the file the game's lookup finds for it, for every
// letter whose case the lookup takes away, not A to Z only: "TÜR" stands for an existing "Tür.xml"
// as the lookup finds it, so a save asks before it writes over that file instead of making a
// second one. The letters' cases come from the C library's Unicode case mapping.
#include <gtest/gtest.h>

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/Path.h"
#include "quillane/editor/levels/LevelEditorTools.h"
#include "support/ScratchFolder.h"

namespace typednametest {
namespace {

namespace fs = std::filesystem;

std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
  }
  out += char(0x80 | (c & 0x3F));
  return out;
}

TEST(TypedNames, EveryLetterStandsForTheFileTheLookupFinds) {
  const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
  if (!unicode) GTEST_SKIP() << "no C.UTF-8 locale";
  const fs::path folder = testsupport::MakeScratchFolder("quillane_typed");
  // Each capital of the Latin, Greek and Cyrillic letters past ASCII, and its file in small letters.
  std::vector<std::pair<std::string, std::string>> names;  // typed, on disk
  std::vector<std::string> made;
  for (char32_t c = 0xC0; c < 0x530; ++c) {
    const char32_t small = char32_t(towlower_l(wint_t(c), unicode));
    if (small == c || small < 0x80) continue;
    const std::string onDisk = "x" + Utf8(small) + ".xml";
    if (std::find(made.begin(), made.end(), onDisk) != made.end()) continue;
    made.push_back(onDisk);
    std::ofstream(folder / onDisk) << "<Level/>";
    names.emplace_back("x" + Utf8(c), onDisk);
  }
  std::ofstream(folder / "Tür.xml") << "<Level/>";
  names.emplace_back("TÜR", "Tür.xml");
  names.emplace_back("tür.XML", "Tür.xml");
  ASSERT_GT(names.size(), 400u);
  int wrong = 0;
  // The editors' folders lie in the data folder, the working one.
  const fs::path was = fs::current_path();
  fs::current_path(folder);
  for (const auto& [typed, onDisk] : names) {
    const quillane::st_TypedName name = quillane::ResolveTypedName("", typed.c_str(), ".xml", nullptr);
    std::string found;
    const bool lookup =
        platform::os::ResolvePath((folder / (typed + (typed.ends_with(".XML") ? "" : ".xml"))).c_str(), found);
    if (name.exists && std::string(name.file.c_str()) == onDisk && lookup && found == (folder / onDisk).string())
      continue;
    if (++wrong <= 5)
      ADD_FAILURE() << "typed \"" << typed << "\": " << (name.exists ? "stands for " : "a new file ")
                    << name.file.c_str() << "; the lookup "
                    << (lookup ? "finds " + found : std::string("finds nothing")) << "; on disk " << onDisk;
  }
  fs::current_path(was);
  EXPECT_EQ(wrong, 0) << "of " << names.size() << " names";
  freelocale(unicode);
  fs::remove_all(folder);
}

// A typed name is one file of the level folder: one that reaches out of it or holds a control
// character (a line break pasted in) is refused, and the refusal shows it on one line.
TEST(TypedNames, ANameThatLeavesTheFolderOrHoldsAControlCharacterIsRefused) {
  const fs::path folder = testsupport::MakeScratchFolder("quillane_typed");
  const std::pair<const char*, const char*> refused[] = {
      {"../../x", "\"../../x\" holds a folder separator"},
      {"/tmp/x", "\"/tmp/x\" holds a folder separator"},
      {"..", "\"..\" is only dots"},
      {"new\nline", "\"new\\nline\" holds a control character"},
  };
  for (const auto& [typed, problem] : refused)
    EXPECT_EQ(quillane::ResolveTypedName(folder.c_str(), typed, ".xml", nullptr).problem, problem) << typed;
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace typednametest
