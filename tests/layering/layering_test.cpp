// The source tree keeps its layers, and the check itself catches an upward include.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "LayerCheck.h"
#include "NameTwins.h"

namespace {

const std::string kDir = QUILLANE_TEST_DIR;

layering::cl_LayerRules Rules() {
  layering::cl_LayerRules rules;
  EXPECT_TRUE(rules.Load(kDir + "/layers.txt")) << rules.GetError();
  return rules;
}

std::string Describe(const std::vector<layering::st_Violation>& found) {
  std::string text;
  for (const auto& v : found) text += v.text + "\n";
  return text;
}

TEST(Layering, SourceTreeIncludesOnlyDownward) {
  const auto found = layering::CheckTree(kDir + "/../../sourcecode", Rules());
  EXPECT_TRUE(found.empty()) << Describe(found);
}

TEST(Layering, RulesAreTransitiveAndWildcardsCoverTheirFolders) {
  const layering::cl_LayerRules rules = Rules();
  EXPECT_TRUE(rules.MayInclude("libkrx", "platform/net"));  // through base and platform/*
  EXPECT_TRUE(rules.MayInclude("quillane", "graphics/mesh"));
  EXPECT_TRUE(rules.MayInclude("graphics", "platform/gpu"));
  EXPECT_FALSE(rules.MayInclude("base", "libkrx"));
  EXPECT_FALSE(rules.MayInclude("platform/gpu", "platform/gpux"));
  EXPECT_FALSE(rules.MayInclude("graphics/mesh", "win32dx9"));
  EXPECT_FALSE(rules.MayInclude("_h/dds", "base"));
  EXPECT_EQ(rules.LibraryOf("graphics/mesh/Mesh.h"), "graphics/mesh");
  EXPECT_EQ(rules.LibraryOf("graphics/Model.h"), "graphics");
  EXPECT_EQ(rules.LibraryOf("base/data/Variant.h"), "base");
  EXPECT_EQ(rules.LibraryOf("elsewhere/x.h"), "");
}

// The game's areas: each reaches the areas its line names and what those reach, never one above
// it or one beside it; the program beside the areas reaches them all.
TEST(Layering, GameAreasIncludeOnlyTheAreasTheyName) {
  const layering::cl_LayerRules rules = Rules();
  EXPECT_TRUE(rules.MayInclude("quillane/minigames", "quillane/core"));
  EXPECT_TRUE(rules.MayInclude("quillane/bindings", "quillane/session"));
  EXPECT_TRUE(rules.MayInclude("quillane/gui", "win32dx9/SystemGUI"));
  EXPECT_TRUE(rules.MayInclude("quillane/menu", "quillane/screen"));  // through gui
  EXPECT_TRUE(rules.MayInclude("quillane", "quillane/session"));  // through app
  EXPECT_FALSE(rules.MayInclude("quillane/minigames", "quillane/session"));
  EXPECT_FALSE(rules.MayInclude("quillane/session", "quillane/bindings"));
  EXPECT_FALSE(rules.MayInclude("quillane/savegame", "quillane/menu"));
  EXPECT_FALSE(rules.MayInclude("quillane/settings", "quillane/text"));
  EXPECT_FALSE(rules.MayInclude("quillane/core", "quillane/settings"));
  // Below, but not used: a ladder of floors would allow these.
  EXPECT_FALSE(rules.MayInclude("quillane/gui", "quillane/savegame"));
  EXPECT_FALSE(rules.MayInclude("quillane/gui", "quillane/world"));
  EXPECT_FALSE(rules.MayInclude("quillane/hud", "quillane/script"));
  EXPECT_FALSE(rules.MayInclude("quillane/options", "quillane/actor"));
  EXPECT_EQ(rules.LibraryOf("quillane/main.cpp"), "quillane");
  EXPECT_EQ(rules.LibraryOf("quillane/menu/RootMenu.h"), "quillane/menu");
  EXPECT_TRUE(rules.IsUnlistedArea("quillane/newarea/Loose.h"));
  EXPECT_FALSE(rules.IsUnlistedArea("quillane/main.cpp"));
}

// A small tree with an upward include between libraries, one between game areas and one to an
// area below that the includer's line does not name, a folder without a layer and a game area without one, a file
// that reaches through a header one it stands under, and allowed ones (downward, inside a library or
// area, through an include root, and a third-party header).
TEST(Layering, CheckFindsAnUpwardIncludeInAFixtureTree) {
  const auto found = layering::CheckTree(kDir + "/fixture", Rules());
  ASSERT_EQ(found.size(), 6u) << Describe(found);
  EXPECT_EQ(found[0].file, "base/data/Upward.h");
  EXPECT_EQ(found[0].line, 4);
  EXPECT_EQ(found[0].include, "win32dx9/Platform.h");
  EXPECT_NE(found[0].text.find("base may not include win32dx9"), std::string::npos) << found[0].text;
  EXPECT_EQ(found[1].file, "quillane/gui/Sideways.h");
  EXPECT_EQ(found[1].line, 4);
  EXPECT_NE(found[1].text.find("quillane/gui/Sideways.h:4: includes \"quillane/savegame/SaveFile.h\" "
                               "(quillane/gui may not include quillane/savegame)"),
            std::string::npos)
      << found[1].text;
  EXPECT_EQ(found[2].file, "quillane/minigames/Climb.cpp");
  EXPECT_EQ(found[2].line, 5);
  EXPECT_EQ(found[2].include, "quillane/session/Session.h");
  EXPECT_NE(found[2].text.find("quillane/minigames/Climb.cpp:5: includes \"quillane/session/Session.h\" "
                               "(quillane/minigames may not include quillane/session)"),
            std::string::npos)
      << found[2].text;
  EXPECT_EQ(found[3].file, "quillane/newarea/Loose.h");
  EXPECT_NE(found[3].text.find("folder 'quillane/newarea' has no line in layers.txt"), std::string::npos)
      << found[3].text;
  EXPECT_EQ(found[4].file, "stray/Loose.h");
  EXPECT_NE(found[4].text.find("no line in layers.txt"), std::string::npos) << found[4].text;
  EXPECT_EQ(found[5].text,
            "quillane/editor/Editor.cpp:4: includes \"quillane/editor/Tool.h\" "
            "(quillane/editor/Editor.cpp stands under quillane/editor/LayerMenus.h)");
}

// The device's GL calls that may end a scene go through its door, which takes the scene fences'
// step for each: one added anywhere else in the device is refused at its line, whatever the
// comments and strings around it say; the door itself, the fences' own file, a GL call that
// ends nothing and a library outside the device may make theirs.
TEST(Layering, CallsKeptBehindADoorAreRefusedElsewhereInItsLibrary) {
  const layering::cl_LayerRules rules = Rules();
  const std::string draw = R"cpp(// glDrawArrays(GL_TRIANGLES, 0, 3) in a comment
void Frame() {
  const char* said = "glClear(GL_COLOR_BUFFER_BIT)";
  glClearColor(0, 0, 0, 1);
  /* glReadPixels( */ glBindTexture(GL_TEXTURE_2D, 1);
  glDrawArrays (GL_TRIANGLES, 0, 3);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, said);
}
)cpp";
  const auto found = layering::CheckCalls("platform/gpu/Draw.cpp", draw, rules);
  ASSERT_EQ(found.size(), 2u) << Describe(found);
  EXPECT_EQ(found[0].line, 6);
  EXPECT_EQ(found[0].text,
            "platform/gpu/Draw.cpp:6: calls glDrawArrays (only platform/gpu/SceneCalls.cpp, "
            "platform/gpu/SceneFences.cpp may)");
  EXPECT_EQ(found[1].line, 7);
  EXPECT_NE(found[1].text.find("calls glTexSubImage2D"), std::string::npos) << found[1].text;
  EXPECT_TRUE(layering::CheckCalls("platform/gpu/SceneCalls.cpp", draw, rules).empty());
  EXPECT_TRUE(layering::CheckCalls("platform/gpu/SceneFences.cpp", draw, rules).empty());
  EXPECT_TRUE(layering::CheckCalls("platform/gpux/Stats.cpp", draw, rules).empty());
  EXPECT_TRUE(layering::CheckCalls("graphics/draw/Draw.cpp", draw, rules).empty());
}

// Libraries and test programs compile their files in batches: a name private to one file that
// another file of the same library or program defines as well breaks the build as soon as an
// added file puts the two into one batch. What each compiles is what the build lists.
TEST(NameTwins, NoLibraryOrTestProgramDefinesAFileScopeNameTwice) {
  const auto groups = layering::ReadSourceLists(QUILLANE_SOURCE_LISTS, kDir + "/../..");
  std::set<std::string> folders;
  for (const auto& group : groups) folders.insert(group.kind + " " + group.folder);
  // The lists of the build are there: a library's, with its headers, this program's own and the
  // generator's, which is compiled in batches too.
  ASSERT_TRUE(folders.count("library sourcecode/base")) << "no lists in " << QUILLANE_SOURCE_LISTS;
  ASSERT_TRUE(folders.count("test program tests/layering"));
  ASSERT_TRUE(folders.count("program sourcecode/tools/demogen"));
  for (const auto& group : groups) {
    if (group.folder == "sourcecode/base") {
      EXPECT_FALSE(group.headers.empty());
    }
  }
  std::string text;
  for (const auto& twin : layering::CheckNameTwins(groups, kDir + "/../..")) text += twin.text + "\n";
  EXPECT_EQ(text, "");
}

// Sample lists: twins inside one library (a file's own type of a header's class name among them)
// and one test program (a file from another folder among its own) are named with both files; the
// same names in a file the library does not list, in a library below its folder and in another
// library are not twins.
TEST(NameTwins, CheckNamesBothFilesOfATwinInSampleLists) {
  const std::string fixture = kDir + "/fixture-twins";
  const auto twins = layering::CheckNameTwins(layering::ReadSourceLists(fixture + "/lists", fixture), fixture);
  std::string text;
  for (const auto& twin : twins) text += twin.text + "\n";
  EXPECT_EQ(text,
            "twin name 'Finite': sourcecode/lib/A.cpp and sourcecode/lib/B.cpp (both in library sourcecode/lib)\n"
            "twin name 'cl_Scope': sourcecode/lib/A.h and sourcecode/lib/B.cpp (both in library sourcecode/lib)\n"
            "twin name 'kLimit': sourcecode/lib/A.cpp and sourcecode/lib/B.cpp (both in library sourcecode/lib)\n"
            "twin name 'kWhite': sourcecode/lib/A.cpp and sourcecode/lib/B.cpp (both in library sourcecode/lib)\n"
            "twin name 'Text': tests/prog/a_test.cpp and tests/shared/b_fixture.cpp (both in test program tests/prog)\n");
}

// What counts as a file's own name, and what is left to the linker or belongs to a class.
TEST(NameTwins, FileScopeNamesAreTheDefinitionsWithInternalLinkage) {
  const std::set<std::string> names = layering::FileScopeNames(R"cpp(
#include "x.h"
#define NOT_A_NAME(a) { a }
namespace fs = std::filesystem;
namespace outer {
namespace {
using Alias = std::map<int, std::pair<int, int>>;
using std::swap;
constexpr int kFirst = 1, kSecond{2}, kThird[] = {3};
struct st_Made {
  int Member() { return 0; }
  static int s_member;
};
struct st_Declared;
enum class en_Kind { A, B };
template <class T>
T Twice(T v) { return v + v; }
int Declared(int);
const auto kLambda = [](int v) { return v; };
std::function<void(int)> g_callback;
const char* const kRaw = R"(namespace { int kHidden = 0; })";
}  // namespace
static int CountCalls() { return 0; }
constexpr double kRatio = 0.5;
const char* g_notConst = "x";
extern const int kElsewhere;
inline constexpr int kShared = 1;
int External() { return 0; }
int st_Made::s_member = 0;
void cl_Thing::Method() {}
bool operator==(const A&, const A&) { return true; }
TEST(Suite, Name) { int kLocal = 0; }
extern "C" {
static void CCallback() {}
}
}  // namespace outer
)cpp");
  EXPECT_EQ(names, (std::set<std::string>{"Alias", "CCallback", "CountCalls", "Twice", "en_Kind", "g_callback",
                                          "kFirst", "kLambda", "kRatio", "kRaw", "kSecond", "kThird", "st_Made"}));
}

}  // namespace
