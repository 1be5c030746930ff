// Every number field of every editor panel walked with the texts a modder leaves in one: a word,
// nothing, "nan", "inf", numbers past a float's range and below it, a negative one, hexadecimal,
// an exponent, a long one, blanks around one, a sign, a fraction without its 0, then a good value.
// Each is either refused in red, naming its field, the file holding what it held, or taken as the
// very number typed, written as typed, as the game reads the file back. The fields walked are the
// editors' table of them (EditorNumberFields.h), which the layout's edit controls are checked
// against: a number field added to a panel without its entry fails here. A text saved as another
// number ("abc" and "" as 0, "1e39" as inf, "-1" cut to 0, "0x10" as 16, "1e-50" as 0) or in
// another notation ("5e5" as 500000, "1000000" as 1e+06) was the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "base/file/DataPath.h"
#include "base/gui/GUI.h"
#include "dance_editor_fixture.h"
#include "quillane/editor/EditorNumberFields.h"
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

using quillane::st_NumberField;
namespace fields = quillane::numberfields;

// The panels the walks below open, each by its layout's label.
const std::set<std::string> kWalkedPanels = {"HeavenEditor", "TextureStripEditor", "DanceEditor",
                                             "TrainTravelPlayOptions", "TrainTravelNodeOptions"};
// The layout's edit controls that hold no number: names, lists and the toolkit's own test layout.
const std::set<std::string> kTextControls = {"GuiSelfTest/Rows",
                                             "GuiSelfTest/Picks",
                                             "GuiSelfTest/Places",
                                             "Scene Manager/SceneList",
                                             "Scene Editor/ResourceList",
                                             "SelectItem/Items",
                                             "SelectLightType/LightTypeList",
                                             "NewScene/SceneNames",
                                             "NewCharacter/CharacterNames",
                                             "SetupCharacter/MeshList",
                                             "SetupCharacter/SkeletonList",
                                             "SetupCharacter/MaterialList",
                                             "SetupCharacter/CategoryList",
                                             "SetupCharacter/Materials",
                                             "SetupCharacter/Textures",
                                             "EnterLabel/Label",
                                             "ImageLoad/FileNames",
                                             "ImageLoad/label",
                                             "TrainTravelNodeOptions/NodeName",
                                             "DanceEditor/dance_name",
                                             "DanceEditor/animation",
                                             "DanceEditor/variation"};

// Every "Edit" below node, as "<layout>/<control>", the layout being the top element it stands in.
void CollectEdits(const base::Variant& node, const std::string& layout, std::set<std::string>& out) {
  for (int i = 0; i < node.size(); ++i) {
    const base::Variant& child = node[i];
    if (!child.is_element()) continue;
    base::tString<base::BaseString> label;
    child.get_attribute_string("label", label);
    const std::string own = layout.empty() ? label.c_str() : layout;
    if (std::string(child.get_label()) == "Edit") out.insert(own + "/" + label.c_str());
    CollectEdits(child, own, out);
  }
}

// The editors' layouts (data/GUI.xml) hold a number field where the table lists one, and only
// there; every panel of the table has its walk below.
TEST(FieldWalk, TheTableOfNumberFieldsIsTheLayoutsNumberControls) {
  base::Variant layouts;
  ASSERT_TRUE(base::xml::read_file(layouts, base::ToolPath(std::string(QUILLANE_DATA_DIR) + "/GUI.xml")));
  std::set<std::string> edits;
  CollectEdits(layouts, "", edits);
  std::set<std::string> numbers;
  for (const st_NumberField* field : fields::kAll) {
    const std::string key = std::string(field->panel) + "/" + field->control;
    EXPECT_TRUE(numbers.insert(key).second) << key << " listed twice";
    EXPECT_EQ(edits.count(key), 1u) << key << ": no such edit control in the layout";
    EXPECT_EQ(kWalkedPanels.count(field->panel), 1u) << field->panel << ": no walk opens it";
  }
  for (const std::string& edit : edits)
    EXPECT_TRUE(numbers.count(edit) || kTextControls.count(edit))
        << edit << ": an edit control neither listed as a number field nor known as a text";
}

// What the game reads back of a field: its value, and its text where a file holds one as written.
struct st_Read {
  std::optional<double> value;
  std::optional<std::string> text;  // none: the number is the editor's own (a board, a mission)
};

// A panel under the walk: shown (opened where it is not; null when it cannot be), its Ok pressed,
// the red line it shows, the value the game reads back of a field where the panel took it (none:
// not there), and the highest value a field takes where the recording decides it.
struct st_WalkedPanel {
  std::function<base::cl_Window*()> show;
  std::function<void()> ok;
  std::function<std::string()> refusal;
  std::function<st_Read(const st_NumberField&)> read;
  std::function<double(const st_NumberField&)> high = [](const st_NumberField& f) { return f.high; };
};

// The good values every field holds while another is walked; a pair of pauses stays a range.
std::string Good(const st_NumberField& field) {
  if (&field == &fields::kPauseMax) return "1000000";
  if (&field == &fields::kPauseMin) return "0.5";
  if (&field == &fields::kDanceLength) return "12.5";
  return field.whole ? "1" : "1.25";
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The number the game would read of text, were it taken: decimals only (a sign, digits, one point,
// an exponent; a whole field digits and a sign) inside the field's range; none for any other text
// (hexadecimal, a float's infinity, a number that only reads as 0).
std::optional<double> Meant(const std::string& typed, const st_NumberField& field, double high) {
  const std::string text = Trim(typed);
  static const std::regex decimal("[+-]?[0-9]+(\\.[0-9]*)?([eE][+-]?[0-9]+)?");
  static const std::regex whole("[+-]?[0-9]+");
  if (!std::regex_match(text, field.whole ? whole : decimal)) return std::nullopt;
  double value = 0.0;
  if (field.whole) {
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    if (n < INT_MIN || n > INT_MAX) return std::nullopt;
    value = static_cast<double>(n);
  } else {
    const float f = static_cast<float>(std::strtod(text.c_str(), nullptr));
    const std::string mantissa = text.substr(0, text.find_first_of("eE"));
    if (!std::isfinite(f) || (f == 0.0f && mantissa.find_first_of("123456789") != std::string::npos))
      return std::nullopt;
    value = f;
  }
  const bool low = field.aboveLow ? value > field.low : value >= field.low;
  if (!low || value > high) return std::nullopt;
  return value;
}

void Walk(const st_WalkedPanel& panel, const std::string& layout) {
  std::vector<const st_NumberField*> walked;
  for (const st_NumberField* field : fields::kAll)
    if (layout == field->panel) walked.push_back(field);
  ASSERT_FALSE(walked.empty()) << layout;
  for (const st_NumberField* field : walked) {
    // The good value first: the file holds a number that a refused text must leave there.
    for (const std::string& text :
         {Good(*field), std::string("abc"), std::string(), std::string("nan"), std::string("inf"), std::string("1e39"),
          std::string("-1"), std::string("0x10"), std::string("1e-50"), std::string("5e5"), std::string("1000000"),
          std::string(" 2 "), std::string("+3"), std::string(".5")}) {
      SCOPED_TRACE(std::string(field->name) + " \"" + text + "\"");
      base::cl_Window* shown = panel.show();
      ASSERT_NE(shown, nullptr) << "the panel does not open";
      // Every other field good: only this one can be refused.
      for (const st_NumberField* other : walked) Below(shown, other->control)->m_Value.set_string(Good(*other).c_str());
      const st_Read before = panel.read(*field);
      Below(shown, field->control)->m_Value.set_string(text.c_str());
      panel.ok();
      if (::testing::Test::HasFatalFailure()) return;
      // As one line: a narrow panel wraps it.
      std::string said = panel.refusal();
      std::replace(said.begin(), said.end(), '\n', ' ');
      const st_Read now = panel.read(*field);
      const std::optional<double> meant = Meant(text, *field, panel.high(*field));
      if (!meant) {
        EXPECT_NE(said.find(std::string(field->name) + " "), std::string::npos)
            << "not refused naming the field, though no number of it; the game reads "
            << (now.value ? std::to_string(*now.value) : "nothing") << "\nsaid: " << said;
        EXPECT_EQ(now.value, before.value) << "refused, and written all the same";
        EXPECT_EQ(now.text, before.text) << "refused, and written all the same";
        continue;
      }
      EXPECT_EQ(said, "") << "a number of the field refused";
      EXPECT_EQ(now.value, meant) << "the game reads another number";
      if (now.text) {
        EXPECT_EQ(*now.text, Trim(text)) << "not written as typed";
      }
    }
  }
}

// The dance editor's save panel: speed, needed score and length of one tap's recording, saved as
// walk.xml and read back as the game reads a move list.
TEST_F(DanceEditorTest, EveryNumberOfTheSavePanelIsTakenAsTypedOrRefusedNamingItsField) {
  const st_WalkedPanel panel{
      .show =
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
      // The outcome line, where a refusal is said in red.
      .refusal =
          [&] {
            const std::string line = S(m_dance->GetMessage());
            return line.starts_with("Error: ") ? line : std::string();
          },
      .read = [&](const st_NumberField& field) -> st_Read {
        base::Variant list;
        if (!m_dance->ReadMinigameData(list, "gui/minigames/dance/walk.xml")) return {};
        const char* attribute = &field == &fields::kDanceNeeded   ? "needed"
                                : &field == &fields::kDanceLength ? "length"
                                                                  : "speed";
        const base::Variant* held = list.get_attribute(attribute);
        if (!held) return {};
        // As the game takes the list's head (cl_DanceMinigame::SetMoveList): a speed not above 0 as
        // 1, a needed score past the one tap's ten points as ten.
        const std::string text = AttributeText(list, attribute);
        if (&field == &fields::kDanceNeeded) return {std::clamp(held->get_int(), 0, 10), text};
        const float value = held->get_float();
        return {&field == &fields::kDanceSpeed && !(std::isfinite(value) && value > 0.0f) ? 1.0f : value, text};
      },
      // One tap's best score.
      .high = [](const st_NumberField& field) { return &field == &fields::kDanceNeeded ? 10.0 : field.high; }};
  Walk(panel, "DanceEditor");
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
  } menus[] = {{"HeavenElements", "sky", quillane::cl_HeavenMenu::kLabel},
               {"StageElements", "lamp", quillane::cl_TextureStripMenu::kLabel}};
  // ORDER NUMBERFIELDS: the menus' fields and their attributes in the project file.
  const std::pair<const st_NumberField*, const char*> attributes[] = {{&fields::kSkySpeed, "scroll_step"},
                                                                      {&fields::kFrameStep, "frame_step"},
                                                                      {&fields::kPauseMin, "min_time"},
                                                                      {&fields::kPauseMax, "max_time"},
                                                                      {&fields::kDetailLevel, "LOD_level"}};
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
        .read = [&](const st_NumberField& field) -> st_Read {
          base::Variant project;
          if (!base::xml::read_file(project, base::ToolPath((m_data / "Scenes/Office/ProjectFile.xml").string()),
                                    quillane::ProjectFileRules()))
            return {};
          const base::Variant* group = project.get_element(m.group);
          for (const auto& [walked, attribute] : attributes) {
            if (walked != &field) continue;
            for (int e = 0; group && e < group->size(); ++e) {
              const base::Variant* held = (*group)[e].get_attribute(attribute);
              if (AttributeText((*group)[e], "label") == m.label && held)
                return {held->get_float(), AttributeText((*group)[e], attribute)};
            }
          }
          return {};
        }};
    Walk(panel, m.menu);
  }
}

// The train editor's station options (the distances, saved with the level and read back as the
// game reads a level) and play options (the numbers the play-test starts with). The board holds
// its numbers as counts: a level is written from the board, "+3" as 3.
TEST_F(TrainEditorTest, EveryNumberOfTheStationAndPlayOptionsIsTakenAsTypedOrRefusedNamingItsField) {
  Command("AddNode", 200.0f, 300.0f);
  const int h = Half();
  // The line under the panel that refused, the only one open, when it is drawn in red.
  const auto why = [this] {
    base::cl_Window* open = Window("TrainTravelNodeOptions");
    if (!open) open = Window("TrainTravelPlayOptions");
    const base::cl_Window* line = open ? Below(open, "Why") : nullptr;
    return line && line->HasFlag(base::WF_FAILURE) ? std::string(line->m_Text.c_str()) : std::string();
  };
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
                               .read = [&](const st_NumberField& field) -> st_Read {
                                 base::Variant level;
                                 if (!m_train->ReadMinigameData(level, "gui/minigames/traintravel/walk.xml")) return {};
                                 for (int i = 0; i < level.size(); ++i) {
                                   int value = 0;
                                   if (level[i].is_element() && std::string(level[i].get_label()) == "Node" &&
                                       level[i].get_attribute_int(field.control, value))
                                     return {value, std::nullopt};
                                 }
                                 return {};
                               }};
  Walk(options, "TrainTravelNodeOptions");
  if (Window("TrainTravelNodeOptions")) {
    Key(base::key::Escape);  // the panel left open by the last text refused
    Step();
  }

  const st_WalkedPanel playOptions{.show =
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
                                   .read = [&](const st_NumberField& field) -> st_Read {
                                     // As the game's start takes them (cl_TrainTravelPanel::Init and LoadGraph).
                                     int value = 0;
                                     if (!m_train->GetMissionElement().get_attribute_int(field.control, value))
                                       return {};
                                     const bool agents = &field == &fields::kAgents;
                                     return {std::clamp(value, 0,
                                                        agents ? quillane::cl_TrainTravelEditor::kMaxAgents
                                                               : quillane::cl_TrainTravelEditor::kMaxNodes),
                                             std::nullopt};
                                   }};
  Walk(playOptions, "TrainTravelPlayOptions");
}

}  // namespace
}  // namespace editortest
