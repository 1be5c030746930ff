// The zones of the demo scenes can be walked into: in each scene of the game's scene list, the
// player stands where the scene's script puts her, a click on each zone's floor is picked as a
// floor click is, and her walk there on the nav mesh she stands on takes her into the zone. All
// of it is read from the game's own files (scene list, projects, nav meshes, scene scripts), so a
// zone a nav mesh leaves cut off is found whichever scene holds it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <list>
#include <regex>
#include <string>
#include <vector>

#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "quillane/actor/MovementCtrl.h"
#include "quillane/scene/SceneElements.h"
#include "quillane/scene/SceneFloorWorld.h"
#include "scene_test_support.h"

namespace scenetest {
namespace {

using quillane::cl_Scene;
using quillane::cl_SceneLocator;
using ZoneV2 = base::tVector2<float>;
using ZoneV3 = base::tVector3<float>;

class SceneZones : public SceneTest {};

// The scenes of the game's list (scenes/scenes.xml), in its order.
std::vector<std::string> ListedScenes() {
  base::Variant list;
  EXPECT_TRUE(base::xml::read_file(list, base::ToolPath((std::string(QUILLANE_DATA_DIR) + "/scenes/scenes.xml"))));
  std::vector<std::string> names;
  for (int i = 0; i < list.size(); ++i) {
    base::String label;
    if (list[i].is_element() && list[i].get_attribute_string("label", label)) names.emplace_back(label.c_str());
  }
  return names;
}

// The locator where the scene's script adds its player character ("" when it names none).
std::string PlayerEntry(const std::string& scene) {
  const std::string script = ReadBytes(std::string(QUILLANE_DATA_DIR) + "/Scripts/Scenes/" + scene + ".lua");
  std::smatch player, added;
  if (!std::regex_search(script, player, std::regex(R"re(SetPlayerCharacter\("(\w+)"\))re"))) return "";
  const std::regex add("AddCharacter\\(\"" + player[1].str() + R"re(",\s*"[^"]*",\s*"(\w+)"\))re");
  return std::regex_search(script, added, add) ? added[1].str() : "";
}

bool InZone(cl_Scene& scene, const ZoneV3& p, const cl_SceneLocator* zone) {
  std::list<cl_SceneLocator*> zones;
  scene.GetLocatorsAt(p.x, p.z, zones);
  for (const cl_SceneLocator* z : zones)
    if (z == zone) return true;
  return false;
}

// Walks from start to where a click on the zone's floor picks, in steps of a few centimetres as
// the frames take it; true when a step ends inside the zone. out: where the walk ended.
bool WalkInto(cl_Scene& scene, const ZoneV3& start, const cl_SceneLocator* zone, ZoneV3& end) {
  // The zone's own point when it stands inside the area, else the area's middle.
  const ZoneV3 own = zone->locator.GetPos();
  const ZoneV2 middle = zone->areaPolygon.GetCenter();
  const ZoneV3 aim = zone->areaPolygon.Contains(own.x, own.z) ? own : ZoneV3(middle.x, 0.0f, middle.y);
  const ZoneV2 onScene = scene.WorldToScene(aim), screen = scene.SceneToScreen(onScene.x, onScene.y);
  ZoneV3 clicked;
  if (!scene.PickFloorPoint(screen.x, screen.y, clicked)) return false;
  quillane::cl_SceneFloorWorld floor(&scene);
  quillane::cl_MovementCtrl walker;
  walker.stageWorld = &floor;
  walker.navMesh = scene.FindNavMeshAt(start.x, start.y, start.z);
  walker.locator.SetPos(start);
  walker.WalkTo("player", clicked, nullptr);
  bool entered = InZone(scene, start, zone);
  for (int step = 0; step < 10000 && !walker.waypoints.empty(); ++step) {
    const ZoneV3 before = walker.GetPosition();
    walker.FollowPath(10.0f, 0.1f);
    entered = entered || InZone(scene, walker.GetPosition(), zone);
    if (walker.GetPosition() == before) break;
  }
  end = walker.GetPosition();
  return entered;
}

TEST_F(SceneZones, EveryZoneIsReachedByAWalkFromWhereThePlayerEnters) {
  const std::vector<std::string> scenes = ListedScenes();
  ASSERT_FALSE(scenes.empty());
  int zonesWalked = 0;
  for (const std::string& name : scenes) {
    SCOPED_TRACE(name);
    CopyDemoScene(name.c_str());
    cl_Scene scene;
    ASSERT_TRUE(scene.LoadProjectFile(name.c_str()));
    scene.ReadFromVariant(true);
    std::vector<const cl_SceneLocator*> zones;
    for (const cl_SceneLocator* l : scene.Locators)
      if (l->areaPolygon.size() >= 3) zones.push_back(l);
    if (zones.empty()) continue;
    const std::string entry = PlayerEntry(name);
    ASSERT_FALSE(entry.empty()) << "the scene's script adds no player character, yet the scene has zones";
    const cl_SceneLocator* from = scene.FindLocator(entry.c_str());
    ASSERT_NE(from, nullptr) << entry;
    const ZoneV3 start = from->locator.GetPos();
    ASSERT_NE(scene.FindNavMeshAt(start.x, start.y, start.z), nullptr) << entry << " stands on no nav mesh";
    for (const cl_SceneLocator* zone : zones) {
      ZoneV3 end;
      EXPECT_TRUE(WalkInto(scene, start, zone, end))
          << "zone " << zone->name.c_str() << " is not reached from " << entry << ": the walk ends at (" << end.x
          << ", " << end.z << ")";
      ++zonesWalked;
    }
  }
  EXPECT_GE(zonesWalked, 2) << "the Office's window and the Quay's pier end at least";
}

}  // namespace
}  // namespace scenetest
