/*
 * Tests cl_Skeleton set-up from an XML element and skeletons loaded as resources. A Fixture writes
 * a character's source files into a scratch folder and works from it. Each test builds an element
 * string, parses it into a StaticVariant with Element and passes it to Init or to a resource
 * manager. The first test compares the written protocol file, with CRLF line ends, against the
 * expected step log, then checks the clips, repositioning and subsets left behind. The others
 * check that failed sources leave no protocol and that skeletons found by label vanish with their
 * manager.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "animation_test_support.h"
#include "base/data/StaticVariant.h"
#include "base/data/Xml.h"
#include "base/resource/ResourceMgr.h"

namespace {

using namespace animtest;

// The text goes through Quoted before parsing. A parse failure only marks the test failed, and the
// variant is returned either way so the caller carries on.
base::StaticVariant Element(const std::string& xml) {
  base::StaticVariant sv;
  EXPECT_TRUE(base::xml::read_text(sv, Quoted(xml).c_str()));
  return sv;
}

// Three-bone clips: every track keyed like the root's.
std::string Clip3(const std::string& name, const std::string& keys, const std::string& length) {
  return Clip(name, Track("root", keys) + Track("arm", keys) + Track("hand", keys), length);
}

// A three-bone chain, indices 0 to 2, with hand under arm and arm under root; the subset checks
// rely on arm being 1 and hand 2.
const std::string kChainBones = Bone(0, "root") + Bone(1, "arm") + Bone(2, "hand");
const std::string kChainHierarchy = Parent("arm", "root") + Parent("hand", "arm");

// A character's source files in a scratch folder: the skeleton, an animation set, a set made for
// another skeleton and a subset file.
struct Fixture {
  testsupport::TempDir dir;
  // The sources lie in the data folder, the working one, as a resource table's names do.
  testsupport::InFolder inFolder{dir.path("")};
  // The skeleton resource type is registered before anything is loaded. hero_face.xml shares the
  // chain's bones, so its clips can be added. other.xml has one bone, so its clip cannot fit. The
  // subsets file holds a repeated bone, an unknown bone, a bone with no label, a second 'upper'
  // and a non-Subset element.
  Fixture() {
    base::RegisterSkeletonResourceType();
    dir.write("hero_skeleton.xml",
              SkeletonXml(kChainBones, kChainHierarchy,
                          "<animations>" + Clip3("walk", kKey0 + kKey1, "1") + Clip3("talk", kKey0 + kKey1, "1") +
                              Clip3("Idle", kKey0 + kKey1, "2") + "</animations>"));
    dir.write("hero_face.xml", SkeletonXml(kChainBones, kChainHierarchy,
                                           "<animations>" + Clip3("smile", kKey0, "0.5") +
                                               Clip3("walk", kKey0, "7") + "</animations>"));
    dir.write("other.xml", SkeletonXml(Bone(0, "x"), "", "<animations>" + Clip("wave", Track("x", kKey0)) +
                                                             "</animations>"));
    dir.write("hero_subsets.xml", Quoted(
        "<Subsets><Subset label='upper'><Bone label='arm' weight='0.5'/><Bone label='tail' weight='1'/>"
        "<Bone label='hand' weight='1'/><Bone label='arm' weight='0.75'/><Bone weight='1'/></Subset>"
        "<Subset label='face'><Bone label='root' weight='0.3'/></Subset>"
        "<Subset label='upper'><Bone label='root' weight='1'/></Subset><Other label='x'/></Subsets>"));
  }
  // Returns the name unchanged, because the sources are named relative to the working folder.
  std::string path(const char* name = "") const { return name; }
  // The protocol file's name is the skeleton source's name with "_protocol.txt" in place of
  // ".xml".
  std::string protocol() const { return dir.read("hero_skeleton_protocol.txt"); }
};

// Puts a '\r' before each '\n', so "a\nb\n" becomes "a\r\nb\r\n", matching the protocol's line
// ends.
std::string Crlf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(SkeletonInit, ProtocolRecordsEverySetUpStepWithCrlfLines) {
  Fixture fx;
  // Covers each child kind with failing cases: an unknown reposition target, a UseReposition with
  // no label, a set for another skeleton, renames of a missing clip, onto a taken name and onto
  // itself, a missing subsets file and an unknown element. Init must still succeed.
  const std::string element = "<Skeleton label='hero' file='" + fx.path("hero_skeleton.xml") + "'>" +
                              "<UseReposition label='walk'/><UseReposition label='run'/><UseReposition/>" +
                              "<AnimationSet file='" + fx.path("hero_face.xml") + "'/>" +
                              "<AnimationSet file='" + fx.path("other.xml") + "'/>" +
                              "<Rename from='talk' to='Speak'/><Rename from='nope' to='x'/>" +
                              "<Rename from='Idle' to='walk'/><Rename from='smile' to='smile'/>" +
                              "<Subsets file='" + fx.path("hero_subsets.xml") + "'/>" +
                              "<Subsets file='" + fx.path("none.xml") + "'/><Unknown file='x'/></Skeleton>";
  cl_Skeleton s;
  testsupport::LogCapture log;
  ASSERT_TRUE(s.Init(Element(element)));
  // Clips are listed in byte order, so 'Idle' comes before 'talk'. The label-less UseReposition
  // and the Unknown element leave no line. The face set's 7 s 'walk' is listed, but the skeleton's
  // own 1 s walk is the one kept.
  const std::string expected =
      "#basic animations:\n"
      "  'Idle' (2.00s)\n"
      "  'talk' (1.00s)\n"
      "  'walk' (1.00s)\n"
      "#repositioning: 'walk'\n"
      "!!!repositioning failed: run unknown\n"
      "#anim set '" + fx.path("hero_face.xml") + "':\n"
      "  'smile' (0.50s)\n"
      "  'walk' (7.00s)\n"
      "#anim set '" + fx.path("other.xml") + "':\n"
      "  'wave' (1.00s)\n"
      "!!!anim set '" + fx.path("other.xml") + "': 'wave' has 1 tracks for 3 bones, dropped\n"
      "#rename from 'talk' to 'Speak':\n"
      "  ERROR: could not rename from nope to x\n"
      "  ERROR: could not rename from Idle to walk: the name is taken\n"
      "#rename from 'smile' to 'smile':\n"
      "ERROR: unknown bone tail in subset upper\n"
      "adding subset upper.\n"
      "adding subset face.\n"
      "adding subset upper.\n"
      "ERROR: could not open subset file " + fx.path("none.xml") + "\n";
  EXPECT_EQ(fx.protocol(), Crlf(expected));

  std::vector<std::string> names;
  // Every kept clip must be compressed with its raw tracks released, and stored under its own
  // name, so a rename updates both the key and the clip.
  for (const auto& a : s.animations) {
    names.push_back(a.first.c_str());
    EXPECT_NE(a.second->compressed, nullptr) << a.first.c_str();
    EXPECT_TRUE(a.second->tracks.empty());
    EXPECT_EQ(a.first, a.second->name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Idle", "Speak", "smile", "walk"}));
  EXPECT_FLOAT_EQ(s.GetAnimation("walk")->length, 1.0f);  // the skeleton's own clip stays
  ExpectNear(s.GetAnimation("walk")->repositioning, V3(0, 0, 4));
  // The root's drift is gone from the compressed walk: it samples at its start at the end.
  cl_Pose p(3);
  p.Set(s.GetAnimation("walk"), 0.999f);
  EXPECT_NEAR(p[0].translation.z, 0.0f, 1e-3f);
  EXPECT_NEAR(p[1].translation.z, 3.996f, 1e-3f);

  const base::cl_SkeletonSubset* upper = s.GetSubset("upper");
  ASSERT_NE(upper, nullptr);
  // 'tail' and the label-less bone are skipped. The later 'upper' holding root leaves this subset
  // as it was, even though "adding subset upper." is logged twice.
  EXPECT_EQ(upper->bones, (std::vector<int>{1, 2}));
  EXPECT_EQ(upper->weights, (std::vector<float>{0.75f, 1.0f}));  // a bone given twice keeps its last weight
  EXPECT_EQ(s.subsets.size(), 2u);
  EXPECT_TRUE(log.contains("ERROR: unknown bone tail in subset upper\n"));
  // The first weight of arm is still logged before 0.75 replaces it.
  EXPECT_TRUE(log.contains("subset upper, bone arm, w 0.50\n"));
}

TEST(SkeletonInit, UnreadableSourceFailsWithoutProtocol) {
  Fixture fx;
  struct Case {
    const char* name;
    std::string element;
    const char* message;
  };
  // Neither an unknown extension nor a missing file is opened. Without a label the message shows
  // '<unknown label>'.
  const Case cases[] = {
      {"no importer", "<Skeleton label='hero' file='" + fx.path("hero_skeleton.obj") + "'/>",
       "for mesh or unknown file format'hero'"},
      {"broken source, no label", "<Skeleton file='" + fx.path("missing.xml") + "'/>",
       "for mesh or unknown file format'<unknown label>'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cl_Skeleton s;
    testsupport::LogCapture log;
    EXPECT_FALSE(s.Init(Element(c.element)));
    // On failure the last logged line is printed to show what was logged instead.
    EXPECT_TRUE(log.contains("ERROR: could not open file ")) << (log.get().empty() ? "" : log.get().back());
    EXPECT_TRUE(log.contains(c.message));
    EXPECT_FALSE(std::filesystem::exists(fx.path("hero_skeleton_protocol.txt")));
    EXPECT_FALSE(std::filesystem::exists(fx.path("missing_protocol.txt")));
  }
}

TEST(SkeletonResource, LoadedByTheManagerAndFoundByLabel) {
  Fixture fx;
  fx.dir.write("resources.xml", Quoted("<Resources><Skeleton label='hero' file='hero_skeleton.xml'>"
                                       "<Subsets file='hero_subsets.xml'/></Skeleton>"
                                       "<Skeleton label='bad' file='nothing.xml'/></Resources>"));
  const auto old = std::filesystem::current_path();
  // The resource table names files relative to the working folder, so the test runs from the
  // scratch folder.
  std::filesystem::current_path(fx.dir.path(""));
  {
    base::cl_ResourceMgr mgr;
    ASSERT_NE(mgr.GetResourceType("Skeleton"), nullptr);
    testsupport::LogCapture log;
    // The 'bad' skeleton fails to load, yet AddResources still reports true.
    EXPECT_TRUE(mgr.AddResources(base::ToolPath("resources.xml")));
    cl_Skeleton* hero = base::GetSkeleton("hero");
    ASSERT_NE(hero, nullptr);
    // One entry for each of the three chain bones.
    EXPECT_EQ(hero->size(), 3);
    EXPECT_NE(hero->GetSubset("face"), nullptr);
    EXPECT_EQ(base::GetSkeleton("bad"), nullptr);
    EXPECT_EQ(base::GetSkeleton("never"), nullptr);
    EXPECT_TRUE(std::filesystem::exists("hero_skeleton_protocol.txt"));
  }
  // Once the manager is destroyed, lookups by label no longer find the skeleton.
  EXPECT_EQ(base::GetSkeleton("hero"), nullptr);
  std::filesystem::current_path(old);
}

}  // namespace
