// The layer property menus opened by the panel's Edit: the sky's scroll, the strip's play mode,
// detail level and pauses, the layer's flags; a second press closes a menu, and one whose element
// is gone says so and closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/app/KeyCode.h"
#include "base/data/Variant.h"
#include "graphics/image/TextureStrip.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/LayerMenus.h"
#include "quillane/editor/SceneEditorPanel.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/scene/Scene.h"
#include "scene_editor_fixture.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace editortest {
namespace {

using quillane::cl_SceneEditorPanel;

TEST_F(SceneEditor, HeavenMenuScrollsTheSkyTogglesAndClosesOnceTheSkyIsGone) {
  AddSky("default");
  ASSERT_EQ(m_scene->HeavenElements.size(), 1u);
  Select("HeavenElements", "default");
  m_panel->ProcessEvent(Button("Edit"));
  Step();
  base::cl_Window* menu = m_frame->GetSystemGUI()->FindChild(quillane::cl_HeavenMenu::kLabel);
  ASSERT_NE(menu, nullptr);
  menu->FindByLabel("Scroll")->m_Value.set_int(1);
  menu->FindByLabel("speedvalue")->m_Value.set_string("0.5");
  menu->ProcessEvent(Button("Ok"));
  EXPECT_TRUE(m_scene->HeavenElements.front()->IsScrolling());
  EXPECT_EQ(m_scene->HeavenElements.front()->GetScrollStep(), 0.5f);
  EXPECT_NE(ReadText("Scenes/Office/ProjectFile.xml").find("scroll_step=\"0.5\""), std::string::npos);
  m_panel->ProcessEvent(Button("Edit"));  // a second press closes it
  Step();
  EXPECT_EQ(m_frame->GetSystemGUI()->FindChild(quillane::cl_HeavenMenu::kLabel), nullptr);

  m_panel->ProcessEvent(Button("Edit"));
  Step();
  menu = m_frame->GetSystemGUI()->FindChild(quillane::cl_HeavenMenu::kLabel);
  ASSERT_NE(menu, nullptr);
  m_scene->ReadFromVariant(true);  // every layer built anew: the menu must not hold the old one
  menu->ProcessEvent(Button("Ok"));
  EXPECT_EQ(m_frame->GetSystemGUI()->FindChild(quillane::cl_HeavenMenu::kLabel), menu) << "found again by label";
  m_panel->ProcessEvent(Button("Remove"));
  AnswerQuestion(true);
  menu->ProcessEvent(Button("Ok"));
  Step();
  EXPECT_NE(Log().find("the sky layer 'default' is no longer in the scene"), std::string::npos);
  EXPECT_EQ(m_frame->GetSystemGUI()->FindChild(quillane::cl_HeavenMenu::kLabel), nullptr);
}

TEST_F(SceneEditor, StripMenuDrivesTheStripAndAGoneElementClosesIt) {
  Select("StageElements", "lamp");
  m_panel->ProcessEvent(Button("Edit"));
  Step();
  base::cl_Window* menu = m_frame->GetSystemGUI()->FindChild(quillane::cl_TextureStripMenu::kLabel);
  ASSERT_NE(menu, nullptr);
  menu->FindByLabel("playmode")->m_Value.set_string("stop");
  menu->FindByLabel("LOD_level")->m_Value.set_string("2");
  menu->FindByLabel("max_time")->m_Value.set_string("2.5");
  menu->ProcessEvent(Button("Ok"));
  const gfx::cl_TextureStrip* strip = m_scene->FindLayer("lamp")->GetStrip();
  EXPECT_FALSE(strip->IsPlaying());
  EXPECT_EQ(strip->GetPlayMode(), 3);
  EXPECT_EQ(strip->GetPauseMax(), 2.5f);
  EXPECT_EQ(m_scene->FindLayer("lamp")->GetLodLevel(), 2);
  const std::string file = ReadText("Scenes/Office/ProjectFile.xml");
  EXPECT_NE(file.find("playmode=\"3\""), std::string::npos);
  EXPECT_NE(file.find("LOD_level=\"2\""), std::string::npos);

  // Remove the strip under the open menu: "Ok" finds it gone, says so and closes.
  m_panel->ProcessEvent(Button("Remove"));
  AnswerQuestion(true);
  menu->ProcessEvent(Button("Ok"));
  Step();
  EXPECT_NE(Log().find("the texture strip 'lamp' is no longer in the scene"), std::string::npos);
  EXPECT_EQ(m_frame->GetSystemGUI()->FindChild(quillane::cl_TextureStripMenu::kLabel), nullptr);

  // The layer menu answers the panel, which updates the element.
  Select("StageElements", "desk");
  m_panel->ProcessEvent(Button("Edit"));
  Step();
  menu = m_frame->GetSystemGUI()->FindChild(quillane::cl_LayerMenu::kLabel);
  ASSERT_NE(menu, nullptr);
  menu->FindByLabel("UseBackgroundPixel")->m_Value.set_int(1);
  menu->ProcessEvent(Button("Ok"));
  EXPECT_EQ(AttributeText((*Description().get_element("StageElements"))[0], "use_background_pixels"), "1");
  m_panel->ProcessEvent(Button("Edit"));  // a second press closes it
  Step();
  EXPECT_EQ(m_frame->GetSystemGUI()->FindChild(quillane::cl_LayerMenu::kLabel), nullptr);
}

// A strip's pauses are a range: a least pause above the most is refused in red naming both, the
// file as it was; equal ones are taken. A number the file holds in its own notation ("1e-1") shows
// so in the reopened menu, and an "Ok" that changed another field writes it back unchanged.
TEST_F(SceneEditor, TheStripsPausesAreARangeAndAFieldLeftAloneKeepsItsText) {
  const auto open = [&] {
    if (!m_frame->GetSystemGUI()->FindChild(quillane::cl_TextureStripMenu::kLabel)) {
      Select("StageElements", "lamp");
      m_panel->ProcessEvent(Button("Edit"));
      Step();
    }
    return m_frame->GetSystemGUI()->FindChild(quillane::cl_TextureStripMenu::kLabel);
  };
  const auto ok = [&](base::cl_Window* menu, const char* step, const char* low, const char* high) {
    if (step) menu->FindByLabel("speedvalue")->m_Value.set_string(step);
    menu->FindByLabel("min_time")->m_Value.set_string(low);
    menu->FindByLabel("max_time")->m_Value.set_string(high);
    menu->ProcessEvent(Button("Ok"));
    Step();
  };
  base::cl_Window* menu = open();
  ASSERT_NE(menu, nullptr);
  ok(menu, "1e-1", "2", "2");
  const std::string taken = ReadText("Scenes/Office/ProjectFile.xml");
  EXPECT_NE(taken.find("frame_step=\"1e-1\""), std::string::npos) << taken;
  EXPECT_NE(taken.find("min_time=\"2\""), std::string::npos) << taken;
  EXPECT_NE(taken.find("max_time=\"2\""), std::string::npos) << taken;
  ok(menu, nullptr, "3", "2.5");
  const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
  EXPECT_TRUE(status.failure);
  EXPECT_NE(status.text.find("Pause min \"3\" is above Pause max \"2.5\""), std::string::npos) << status.text;
  EXPECT_EQ(ReadText("Scenes/Office/ProjectFile.xml"), taken) << "written though refused";
  Key(base::key::Escape);
  Step();
  menu = open();
  ASSERT_NE(menu, nullptr);
  EXPECT_STREQ(menu->FindByLabel("speedvalue")->m_Value.get_string(), "1e-1") << "not shown as the file holds it";
  ok(menu, nullptr, "0.5", "1.5");
  const std::string kept = ReadText("Scenes/Office/ProjectFile.xml");
  EXPECT_NE(kept.find("frame_step=\"1e-1\""), std::string::npos) << kept;
  EXPECT_NE(kept.find("min_time=\"0.5\""), std::string::npos) << kept;
  EXPECT_NE(kept.find("max_time=\"1.5\""), std::string::npos) << kept;
}

// A value the project file cannot hold is refused in red, naming its field and the file, and the
// menu keeps it beside the line: a second "Ok" (a double click) repeats the refusal rather than
// writing the file's value and wiping the line. Escape closes a menu as its close box does.
TEST_F(SceneEditor, ARefusedValueStaysSaidThroughASecondOkAndEscapeClosesTheMenu) {
  AddSky("sky");
  struct st_Case {
    const char* group;
    const char* element;
    const char* menu;
    const char* value;
    const char* said;  // the refusal's words after the file
  };
  for (const st_Case& c : {st_Case{"StageElements", "lamp", quillane::cl_TextureStripMenu::kLabel, "nan",
                                   "Frame step \"nan\" is not a number from 0 to 1000000"},
                           st_Case{"HeavenElements", "sky", quillane::cl_HeavenMenu::kLabel, "1e9",
                                   "Speed \"1e9\" is not a number from -1000000 to 1000000"}}) {
    SCOPED_TRACE(c.menu);
    Select(c.group, c.element);
    m_panel->ProcessEvent(Button("Edit"));
    Step();
    base::cl_Window* menu = m_frame->GetSystemGUI()->FindChild(c.menu);
    ASSERT_NE(menu, nullptr);
    const std::string before = ReadText("Scenes/Office/ProjectFile.xml");
    menu->FindByLabel("speedvalue")->m_Value.set_string(c.value);
    for (int press = 1; press <= 2; ++press) {
      menu->ProcessEvent(Button("Ok"));
      Step();  // the menu follows the scene read again
      const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
      EXPECT_TRUE(status.failure) << press;
      EXPECT_EQ(status.text, std::string("Scenes/Office/ProjectFile.xml: the change could not be saved: ") + c.said);
      EXPECT_STREQ(menu->FindByLabel("speedvalue")->m_Value.get_string(), c.value) << press;
      EXPECT_EQ(ReadText("Scenes/Office/ProjectFile.xml"), before) << press;
    }
    Key(base::key::Escape);
    Step();
    EXPECT_EQ(m_frame->GetSystemGUI()->FindChild(c.menu), nullptr) << "Escape";
  }
  // An "Ok" logs what it refused, and nothing else: no bare line for each element of the group.
  Select("StageElements", "desk");
  m_panel->ProcessEvent(Button("Edit"));
  Step();
  base::cl_Window* menu = m_frame->GetSystemGUI()->FindChild(quillane::cl_LayerMenu::kLabel);
  ASSERT_NE(menu, nullptr);
  menu->ProcessEvent(Button("Ok"));
  for (const char* bare : {"\nlamp\n", "\nsky\n", "\ndesk\n"}) EXPECT_EQ(Log().find(bare), std::string::npos) << bare;
}

}  // namespace
}  // namespace editortest
