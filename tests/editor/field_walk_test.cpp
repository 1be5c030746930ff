// Every number field of every editor panel walked with the texts a modder leaves in one: a word,
// nothing, "nan", "inf", a number past a float's range and a negative one, then a good value. Each
// is either refused in red, naming its field with the text typed, the file holding what it held,
// or taken as the very number typed, as the game reads the file back. A text saved as another
// number ("abc" and "" as 0, "1e39" as inf, "-1" cut to 0) was the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "dance_editor_fixture.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/LayerMenus.h"
#include "quillane/editor/SceneEditorPanel.h"
#include "quillane/editor/levels/TrainTravelEditor.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/scene/SceneFileRules.h"
#include "scene_editor_fixture.h"
#include "train_editor_fixture.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace editortest {
namespace {

// One number field: the control it is typed into, the name its refusal gives it, a value it takes.
struct st_NumberCase {
  const char* control;
  const char* named;
  const char* good;
  bool whole = false;
};

// A panel under the walk: shown (opened where it is not; null when it cannot be), its Ok pressed,
// the red line it shows, and the value the game reads back of a field where the panel took it
// (none: not there).
struct st_WalkedPanel {
  std::function<base::cl_Window*()> show;
  std::function<void()> ok;
  std::function<std::string()> refusal;
  std::function<std::optional<double>(const char* control)> read;
};

// The number the game would read of text, were it taken; none for a text that is no number of the
// field (a float's infinity is none either).
std::optional<double> Meant(const std::string& text, bool whole) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  if (whole) {
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || text.find_first_of(" \t") != std::string::npos || value < INT_MIN || value > INT_MAX)
      return std::nullopt;
    return static_cast<double>(value);
  }
  const float value = static_cast<float>(std::strtod(text.c_str(), &end));
  if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

void Walk(const st_WalkedPanel& panel, const std::vector<st_NumberCase>& cases) {
  for (const st_NumberCase& field : cases) {
    // The good value first: the file holds a number that a refused text must leave there.
    for (const std::string& text : {std::string(field.good), std::string("abc"), std::string(), std::string("nan"),
                                    std::string("inf"), std::string("1e39"), std::string("-1")}) {
      SCOPED_TRACE(std::string(field.named) + " \"" + text + "\"");
      base::cl_Window* shown = panel.show();
      ASSERT_NE(shown, nullptr) << "the panel does not open";
      // Every other field good: only this one can be refused.
      for (const st_NumberCase& other : cases) Below(shown, other.control)->m_Value.set_string(other.good);
      const std::optional<double> before = panel.read(field.control);
      Below(shown, field.control)->m_Value.set_string(text.c_str());
      panel.ok();
      if (::testing::Test::HasFatalFailure()) return;
      // As one line: a narrow panel wraps it.
      std::string said = panel.refusal();
      std::replace(said.begin(), said.end(), '\n', ' ');
      const std::optional<double> now = panel.read(field.control);
      if (said.find(std::string(field.named) + " \"" + text + "\" is not a ") != std::string::npos) {
        EXPECT_EQ(now, before) << "refused, and written all the same";
        EXPECT_NE(text, field.good) << "a good value refused: " << said;
        continue;
      }
      const std::optional<double> meant = Meant(text, field.whole);
      ASSERT_TRUE(meant.has_value()) << "taken without a word, though no number of the field; the game reads "
                                     << (now ? std::to_string(*now) : "nothing") << "\nsaid: " << said;
      EXPECT_EQ(now, meant) << "the game reads another number";
    }
  }
}

// The dance editor's save panel: speed, needed score and length of one tap's recording, saved as
// walk.xml and read back as the game reads a move list.
TEST_F(DanceEditorTest, EveryNumberOfTheSavePanelIsTakenAsTypedOrRefusedNamingItsField) {
  const std::vector<st_NumberCase> cases = {
      {"speed", "Speed", "1.25"}, {"needed", "Needed", "10", true}, {"time", "Length", "12.5"}};
  const st_WalkedPanel panel{.show =
                                 [&] {
                                   if (!Window("DanceEditor")) {
                                     RecordOneTap();
                                     Tap('F');
                                   }
                                   if (base::cl_Window* name = Window("dance_name")) name->m_Value.set_string("walk");
                                   return Window("DanceEditor");
                                 },
                             .ok =
                                 [&] {
                                   ASSERT_TRUE(Click("ok"));
                                   Step();
                                 },
                             .refusal = [&] { return S(m_dance->GetOverlayText()); },
                             .read = [&](const char* control) -> std::optional<double> {
                               base::Variant list;
                               if (!m_dance->ReadMinigameData(list, "gui/minigames/dance/walk.xml"))
                                 return std::nullopt;
                               // As the game takes the list's head (cl_DanceMinigame::SetMoveList): a speed not above 0
                               // as 1, a needed score past the one tap's ten points as ten.
                               const std::string field = control;
                               if (field == "needed") {
                                 int needed = 0;
                                 if (!list.get_attribute_int("needed", needed)) return std::nullopt;
                                 return std::clamp(needed, 0, 10);
                               }
                               float value = 0.0f;
                               if (!list.get_attribute_float(field == "time" ? "length" : "speed", value))
                                 return std::nullopt;
                               return field == "speed" && !(std::isfinite(value) && value > 0.0f) ? 1.0f : value;
                             }};
  Walk(panel, cases);
  EXPECT_EQ(Question(), "") << "a refused value is asked about before it is refused";
}

// The scene panel's layer menus: the sky's speed and the strip's frame step, pauses and detail
// level, written into the project file and read back with its rules, as the game reads it.
TEST_F(SceneEditor, EveryNumberOfTheLayerMenusIsTakenAsTypedOrRefusedNamingItsField) {
  AddSky("sky");
  const struct {
    const char* group;
    const char* label;
    const char* menu;
    std::vector<st_NumberCase> cases;
    std::vector<const char*> attributes;  // the cases' in the project file
  } menus[] = {
      {"HeavenElements", "sky", quillane::cl_HeavenMenu::kLabel, {{"speedvalue", "Speed", "0.25"}}, {"scroll_step"}},
      {"StageElements",
       "lamp",
       quillane::cl_TextureStripMenu::kLabel,
       {{"speedvalue", "Frame step", "0.2"},
        {"min_time", "Pause min", "0.5"},
        {"max_time", "Pause max", "2.5"},
        {"LOD_level", "Detail level", "1", true}},
       {"frame_step", "min_time", "max_time", "LOD_level"}},
  };
  for (const auto& m : menus) {
    SCOPED_TRACE(m.menu);
    const auto menu = [&] { return m_frame->GetSystemGUI()->FindChild(m.menu); };
    const st_WalkedPanel panel{
        .show =
            [&] {
              if (!menu()) {
                Select(m.group, m.label);
                m_panel->ProcessEvent(Button("Edit"));
                Step();
              }
              return menu();
            },
        .ok =
            [&] {
              menu()->ProcessEvent(Button("Ok"));
              Step();
            },
        .refusal =
            [] {
              const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
              return status.failure ? status.text : std::string();
            },
        .read = [&](const char* control) -> std::optional<double> {
          base::Variant project;
          if (!base::xml::read_file(project, base::ToolPath((m_data / "Scenes/Office/ProjectFile.xml").string()),
                                    quillane::ProjectFileRules()))
            return std::nullopt;
          const base::Variant* group = project.get_element(m.group);
          for (size_t i = 0; group && i < m.cases.size(); ++i) {
            if (std::string(m.cases[i].control) != control) continue;
            for (int e = 0; e < group->size(); ++e) {
              float value = 0.0f;
              if (AttributeText((*group)[e], "label") == m.label &&
                  (*group)[e].get_attribute_float(m.attributes[i], value))
                return value;
            }
          }
          return std::nullopt;
        }};
    Walk(panel, m.cases);
  }
}

// The train editor's station options (the distances, saved with the level and read back as the
// game reads a level) and play options (the numbers the play-test starts with).
TEST_F(TrainEditorTest, EveryNumberOfTheStationAndPlayOptionsIsTakenAsTypedOrRefusedNamingItsField) {
  Command("AddNode", 200.0f, 300.0f);
  const int h = Half();
  // The line under the panel that refused, the only one open.
  const auto why = [this] {
    base::cl_Window* open = Window("TrainTravelNodeOptions");
    if (!open) open = Window("TrainTravelPlayOptions");
    const base::cl_Window* line = open ? Below(open, "Why") : nullptr;
    return line ? std::string(line->m_Text.c_str()) : std::string();
  };
  const std::vector<st_NumberCase> station = {{"OriginDistance", "Origin distance", "3", true},
                                              {"DestinationDistance", "Destination distance", "4", true}};
  const st_WalkedPanel options{.show =
                                   [&] {
                                     if (!Window("TrainTravelNodeOptions")) Popup(200 + h, 300 + h, "NodeSettings");
                                     return Window("TrainTravelNodeOptions");
                                   },
                               .ok =
                                   [&] {
                                     ASSERT_TRUE(Click("SaveNodeSettings"));
                                     Step();
                                     // Taken, the panel closes, and the level is saved with it.
                                     if (Window("TrainTravelNodeOptions")) return;
                                     Popup(800, 600, "SaveAs");
                                     Answer("walk");
                                   },
                               .refusal = why,
                               .read = [&](const char* control) -> std::optional<double> {
                                 base::Variant level;
                                 if (!m_train->ReadMinigameData(level, "gui/minigames/traintravel/walk.xml"))
                                   return std::nullopt;
                                 for (int i = 0; i < level.size(); ++i) {
                                   int value = 0;
                                   if (level[i].is_element() && std::string(level[i].get_label()) == "Node" &&
                                       level[i].get_attribute_int(control, value))
                                     return value;
                                 }
                                 return std::nullopt;
                               }};
  Walk(options, station);
  if (Window("TrainTravelNodeOptions")) {
    Key(base::key::Escape);  // the panel left open by the last text refused
    Step();
  }

  const std::vector<st_NumberCase> play = {{"NumOfAgents", "Agents", "1", true},
                                           {"NumOfOutOfOrder", "Closed stations", "1", true}};
  const st_WalkedPanel playOptions{
      .show =
          [&] {
            if (!Window("TrainTravelPlayOptions")) Popup(900, 650, "Play");
            return Window("TrainTravelPlayOptions");
          },
      .ok =
          [&] {
            ASSERT_TRUE(Click("SavePlayOptions"));
            Step();
          },
      .refusal = why,
      .read = [&](const char* control) -> std::optional<double> {
        // As the game's start takes them (cl_TrainTravelPanel::Init and LoadGraph).
        int value = 0;
        if (!m_train->GetMissionElement().get_attribute_int(control, value)) return std::nullopt;
        const bool agents = std::string(control) == "NumOfAgents";
        return std::clamp(
            value, 0, agents ? quillane::cl_TrainTravelEditor::kMaxAgents : quillane::cl_TrainTravelEditor::kMaxNodes);
      }};
  Walk(playOptions, play);
}

}  // namespace
}  // namespace editortest
