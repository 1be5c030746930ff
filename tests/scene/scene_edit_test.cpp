// Editing a shown scene: every add, update, remove and move keeps the description and the live
// lists alike, and both survive SaveProjectFile and a rebuild; a saved description is its file
// to the letter; the locator and sort-line picks.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/data/Xml.h"
#include "base/text/Text.h"
#include "scene_test_support.h"

namespace scenetest {
namespace {

using quillane::cl_Scene;

// The fixture adds nothing to SceneTest; it only groups these tests under one name.
class SceneEdit : public SceneTest {};

// Labels of a description group's children.
std::string GroupLabels(cl_Scene& scene, const char* group) {
  std::string out;
  // A missing group gives a null pointer, and the loop checks it before calling size, so an absent
  // group yields an empty string.
  const base::Variant* g = scene.GetSettings().get_element(group);
  // A child without a label still adds its comma and an empty entry, so labels a, none, b give
  // "a,,b", and positions stay comparable with the live list.
  for (int i = 0; g && i < g->size(); ++i)
    out += (out.empty() ? "" : ",") + std::string(base::get_string((*g)[i].get_attribute("label")) ? base::get_string((*g)[i].get_attribute("label")) : "");
  return out;
}

// Works for any container of pointers whose elements have a name member; locators are compared
// through it.
template <class List>
std::string Names(const List& list) {
  std::string out;
  for (auto* e : list) out += (out.empty() ? "" : ",") + std::string(e->name.c_str());
  return out;
}

// Hotspots carry a label rather than a name, so they need their own joiner.
std::string HotspotLabels(const cl_Scene& scene) {
  std::string out;
  for (auto* h : scene.HotSpots) out += (out.empty() ? "" : ",") + std::string(h->label.c_str());
  return out;
}

// Description and live lists of the layer groups, locators and hotspots agree.
void ExpectAlike(cl_Scene& scene) {
  // Comparing joined strings checks both the members and their order in one step.
  EXPECT_EQ(GroupLabels(scene, "BackgroundElements"), Labels(scene.BackgroundElements));
  EXPECT_EQ(GroupLabels(scene, "StageElements"), Labels(scene.StageElements));
  EXPECT_EQ(GroupLabels(scene, "ForegroundElements"), Labels(scene.ForegroundElements));
  EXPECT_EQ(GroupLabels(scene, "Locators"), Names(scene.Locators));
  EXPECT_EQ(GroupLabels(scene, "HotSpots"), HotspotLabels(scene));
}

TEST_F(SceneEdit, EditsKeepDescriptionAndLiveListsAlikeThroughASaveAndReload) {
  WriteTinyScene();
  cl_Scene scene;
  scene.LoadProjectFile("Tiny");
  scene.ReadFromVariant(true);
  ExpectAlike(scene);

  // Tiny starts with stage "post,flame"; adding crate with the final true should append it to the
  // live list as well as to the description.
  scene.AddElement("StageElements", Xml(R"(<L label="crate" file="post.tga" x="16" y="8" w="16" h="30"/>)"), true);
  scene.AddElement("Locators", Xml(R"(<L label="Door" x="4" z="5"/>)"), true);
  scene.AddElement("HotSpots", Xml(R"(<H label="crate"><P x="1" y="1"/><P x="9" y="1"/><P x="9" y="9"/></H>)"), true);
  scene.AddElement("NavMeshes", Xml(R"(<N file="later.xml"/>)"), true);  // the description only
  EXPECT_EQ(Labels(scene.StageElements), "post,flame,crate");
  // NavMeshes is edited in the description only, so ExpectAlike leaves it out.
  EXPECT_TRUE(scene.NavMeshes.empty());
  EXPECT_EQ(scene.GetSettings().get_element("NavMeshes")->size(), 1);
  ExpectAlike(scene);

  scene.UpdateElement("StageElements", Xml(R"(<L label="post" file="post.tga" x="16" y="8" w="16" h="30" ysort="99"/>)"), true);
  EXPECT_EQ(Labels(scene.StageElements), "post,flame,crate");  // rebuilt in its place
  EXPECT_EQ(scene.FindLayer("post")->GetYSort(), 99);
  scene.UpdateElement("Locators", Xml(R"(<L label="Door" x="40" z="5"/>)"), true);
  EXPECT_EQ(scene.FindLocator("Door")->locator.GetPos().x, 40.0f);
  // An update naming no existing child leaves both sides untouched, which the next check confirms.
  scene.UpdateElement("StageElements", Xml(R"(<L label="nothing" file="post.tga"/>)"), true);  // no such child
  ExpectAlike(scene);

  // Moving with true shifts one place toward the front: crate at index 2 goes to 1, giving
  // "post,crate,flame".
  scene.MoveElement("StageElements", "crate", true);
  EXPECT_EQ(Labels(scene.StageElements), "post,crate,flame");
  scene.MoveElement("StageElements", "post", true);  // first stays first
  scene.MoveElement("StageElements", "flame", false);  // last stays last
  EXPECT_EQ(Labels(scene.StageElements), "post,crate,flame");
  // Door was added after Start, so one step up puts it first.
  scene.MoveElement("Locators", "Door", true);
  EXPECT_EQ(Names(scene.Locators), "Door,Start");
  ExpectAlike(scene);

  // A label in the stage group and, alike, in the background list: only the stage one goes.
  scene.AddElement("BackgroundElements", Xml(R"(<L label="crate" file="post.tga"/>)"), true);
  scene.RemoveElement("StageElements", "crate");
  EXPECT_EQ(Labels(scene.StageElements), "post,flame");
  EXPECT_EQ(Labels(scene.BackgroundElements), "bg,crate");
  // Only the hotspot labelled crate goes, leaving the "post" hotspot that the reload expects.
  scene.RemoveElement("HotSpots", "crate");
  // Removing a locator that does not exist changes neither side.
  scene.RemoveElement("Locators", "nobody");
  ExpectAlike(scene);

  ASSERT_TRUE(scene.SaveProjectFile());
  // A second scene read from the saved file shows that every edit, including the ysort of 99,
  // reached disk.
  cl_Scene reloaded;
  reloaded.LoadProjectFile("Tiny");
  reloaded.ReadFromVariant(true);
  EXPECT_EQ(Labels(reloaded.StageElements), "post,flame");
  EXPECT_EQ(Labels(reloaded.BackgroundElements), "bg,crate");
  EXPECT_EQ(Names(reloaded.Locators), "Door,Start");
  EXPECT_EQ(HotspotLabels(reloaded), "post");
  EXPECT_EQ(reloaded.FindLayer("post")->GetYSort(), 99);
  ExpectAlike(reloaded);
}

// After a save the description is what a fresh load of the file gives, to the letter: a number
// the save did not change keeps its text as written ("016", "8.0", "0.90"), a new one takes the
// file's six digits.
TEST_F(SceneEdit, ASavedDescriptionIsTheFileAsAFreshLoadReadsIt) {
  WriteTinyScene();
  std::string project = ReadBytes("Scenes/Tiny/ProjectFile.xml");
  for (auto [from, to] : {std::pair<std::string, std::string>{R"(<P x="16" y="8"/><P x="32")", R"(<P x="016" y="8.0"/><P x="32")"},
                          {R"(exposure="0.9")", R"(exposure="0.90")"}}) {
    ASSERT_NE(project.find(from), std::string::npos) << from;
    // The ASSERT above ends the test before replace could be handed npos; only the first match is
    // rewritten.
    project.replace(project.find(from), from.size(), to);
  }
  WriteBytes("Scenes/Tiny/ProjectFile.xml", project);
  cl_Scene scene;
  scene.LoadProjectFile("Tiny");
  scene.ReadFromVariant(true);
  base::Variant door = Xml(R"(<L label="Door" z="5"/>)");
  // One third as a float, with no text of its own, is written with six digits, as "0.333333".
  door.attribute("x")->set_float(1.0f / 3.0f);
  scene.AddElement("Locators", door, true);
  ASSERT_TRUE(scene.SaveProjectFile());

  // Serialising both trees to XML text lets them be compared as strings, attribute text included.
  const auto text = [](const base::Variant& tree) {
    base::Text out;
    EXPECT_TRUE(base::xml::write_text(tree, out));
    return std::string(out.c_str());
  };
  cl_Scene fresh;
  fresh.LoadProjectFile("Tiny");
  // This is only the loaded description, without ReadFromVariant, exactly as the file reads.
  const std::string stored = text(fresh.GetSettings());
  EXPECT_EQ(text(scene.GetSettings()), stored);
  for (const char* written : {R"(x="016" y="8.0")", R"(exposure="0.90")", R"(x="0.333333")"})
    EXPECT_NE(stored.find(written), std::string::npos) << written;
}

TEST_F(SceneEdit, UpdatingALightFindsTheFirstOnlyWithoutALabel) {
  WriteTinyScene();
  cl_Scene scene;
  scene.LoadProjectFile("Tiny");
  scene.ReadFromVariant(true);
  // With no label, the update replaces the first of the two lights, turning it into a point light
  // in both the live list and the description.
  scene.UpdateElement("Lights", Xml(R"(<Light type="point" nx="1" ny="2" nz="3"/>)"), true);
  ASSERT_EQ(scene.Lights.size(), 2u);
  EXPECT_EQ(scene.Lights.front()->kind, quillane::LIGHT_POINT);
  EXPECT_EQ(base::get_string(scene.GetSettings().get_element("Lights")->child(0)->get_attribute("type")), std::string("point"));
  // A label that matches no light updates nothing, so the first light stays a point light.
  scene.UpdateElement("Lights", Xml(R"(<Light label="named" type="directional"/>)"), true);
  EXPECT_EQ(scene.Lights.front()->kind, quillane::LIGHT_POINT);
}

TEST_F(SceneEdit, LocatorAndSortLinePicksStopShortOfTheirLimits) {
  CopyDemoScene("Office");
  cl_Scene scene;
  scene.LoadProjectFile("Office");
  scene.ReadFromVariant(true);
  scene.GetCamera().GetProjectionMatrix();
  const base::tVector3<float> at = scene.GetCamera().World2Screen(scene.FindLocator("Start")->locator.GetPos());
  // A 14.9 offset on both axes still hits, about 21 pixels away diagonally, so the pick is a
  // square of half-width 15 with an open edge, not a circle.
  EXPECT_EQ(scene.PickLocator(at.x + 14.9f, at.y - 14.9f), scene.FindLocator("Start"));
  EXPECT_EQ(scene.PickLocator(at.x + 15.0f, at.y), nullptr);
  EXPECT_EQ(scene.PickLocator(at.x, at.y - 15.5f), nullptr);

  const quillane::cl_Layer* desk = scene.FindLayer("desk");
  const float y = static_cast<float>(desk->GetYSort()), mid = desk->GetX() + desk->GetW() * 0.5f;
  // The sort line catches points less than 5 below or above it, so 4.9 hits and 5.0 misses.
  EXPECT_EQ(scene.PickStageSortLine(mid, y + 4.9f), desk);
  EXPECT_EQ(scene.PickStageSortLine(mid, y - 5.0f), nullptr);
  // The layer's exact left and right edges miss; only points strictly between them count.
  EXPECT_EQ(scene.PickStageSortLine(desk->GetX(), y), nullptr);
  EXPECT_EQ(scene.PickStageSortLine(desk->GetX() + desk->GetW(), y), nullptr);
}

}  // namespace
}  // namespace scenetest
