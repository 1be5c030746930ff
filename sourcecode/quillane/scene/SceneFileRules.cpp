#include "quillane/scene/SceneFileRules.h"

#include <vector>

#include "quillane/scene/Scene.h"
#include "quillane/scene/SceneRecord.h"
#include "quillane/settings/OptionLevels.h"

namespace quillane {

namespace {

using base::xml::st_NumberRule;

constexpr double kPlace = kSaneCoordinate;    // a position, in scene pixels or room units
constexpr double kSide = kMaxSceneBitmapSide;  // a picture's side, the largest the editor takes
constexpr double kAngle = 1.0e4;               // radians or degrees: turned any number of times
constexpr double kCount = 2147483647.0;        // an index or a count the readers keep as an int

std::vector<st_NumberRule> MakeProjectRules() {
  std::vector<st_NumberRule> rules = {
      {"Project", nullptr, "w", 1, kSide},
      {"Project", nullptr, "h", 1, kSide},
      {"Project", nullptr, "character_scale", 0.001, 1000},
      {"Project", nullptr, "near_z", 0, kPlace},
      {"Project", nullptr, "far_z", 0, kPlace},
      {"Lights", nullptr, "exposure", 0, 100},
      {"*", "Lights", "nx", -kPlace, kPlace},
      {"*", "Lights", "ny", -kPlace, kPlace},
      {"*", "Lights", "nz", -kPlace, kPlace},
      {"*", "Lights", "x", -kPlace, kPlace},
      {"*", "Lights", "y", -kPlace, kPlace},
      {"*", "Lights", "z", -kPlace, kPlace},
      {"*", "Lights", "range", 0, kPlace},
      {"*", "Lights", "intensity", 0, 1000},
      {"*", "Lights", "color_r", 0, 255, true},
      {"*", "Lights", "color_g", 0, 255, true},
      {"*", "Lights", "color_b", 0, 255, true},
      {"*", "Lights", "color_a", 0, 255, true},
      {"*", "Locators", "x", -kPlace, kPlace},
      {"*", "Locators", "y", -kPlace, kPlace},
      {"*", "Locators", "z", -kPlace, kPlace},
      {"*", "Locators", "yaw", -kAngle, kAngle},
      {"*", "Locators", "pitch", -kAngle, kAngle},
      {"*", "Locators", "roll", -kAngle, kAngle},
      // The corners of a hotspot (x, y) and of a locator's area (x, z).
      {"Point", nullptr, "x", -kPlace, kPlace},
      {"Point", nullptr, "y", -kPlace, kPlace},
      {"Point", nullptr, "z", -kPlace, kPlace},
  };
  // ORDER SCENEGROUPS: the first five groups hold layers.
  for (int g = 0; g < 5; ++g) {
    const char* group = kSceneGroups[g];
    const st_NumberRule layer[] = {
        {"*", group, "x", -kPlace, kPlace},
        {"*", group, "y", -kPlace, kPlace},
        {"*", group, "w", 1, kSide},
        {"*", group, "h", 1, kSide},
        {"*", group, "ysort", -kPlace, kPlace},
        {"*", group, "zref", -kPlace, kPlace},
        {"*", group, "use_background_pixels", 0, 1, true},
        {"*", group, "scroll", 0, 1, true},
        {"*", group, "scroll_step", -kPlace, kPlace},
        {"*", group, "playmode", 0, 3, true},
        {"*", group, "frame_step", 0, kPlace},
        {"*", group, "min_time", 0, kPlace},
        {"*", group, "max_time", 0, kPlace},
        {"*", group, "use_blur", 0, 1, true},
        {"*", group, "LOD_level", 0, kMaxDetailLevel, true},
        {"*", group, "LOD_show_first_frame", 0, 1, true},
    };
    rules.insert(rules.end(), std::begin(layer), std::end(layer));
  }
  return rules;
}

std::vector<st_NumberRule> MakeNavMeshRules() {
  return {
      {"position", nullptr, "x", -kPlace, kPlace},
      {"position", nullptr, "y", -kPlace, kPlace},
      {"position", nullptr, "z", -kPlace, kPlace},
      {"normal", nullptr, "x", -kPlace, kPlace},
      {"normal", nullptr, "y", -kPlace, kPlace},
      {"normal", nullptr, "z", -kPlace, kPlace},
      {"texcoord", nullptr, "u", -kPlace, kPlace},
      {"texcoord", nullptr, "v", -kPlace, kPlace},
      {"face", nullptr, "v1", 0, kCount, true},
      {"face", nullptr, "v2", 0, kCount, true},
      {"face", nullptr, "v3", 0, kCount, true},
      {"faces", nullptr, "count", 0, kCount, true},
      {"geometry", nullptr, "vertexcount", 0, kCount, true},
      // The camera the scene is seen through: its angles in degrees, its view wider than nothing
      // and narrower than a half turn.
      {"rotation", nullptr, "x", -kAngle, kAngle},
      {"rotation", nullptr, "y", -kAngle, kAngle},
      {"rotation", nullptr, "z", -kAngle, kAngle},
      {"fov", nullptr, "horizontal", 0.01, 179},
      {"fov", nullptr, "vertical", 0.01, 179},
  };
}

}  // namespace

base::xml::tNumberRules ProjectFileRules() {
  static const std::vector<st_NumberRule> rules = MakeProjectRules();
  return rules;
}

base::xml::tNumberRules NavMeshFileRules() {
  static const std::vector<st_NumberRule> rules = MakeNavMeshRules();
  return rules;
}

}  // namespace quillane
