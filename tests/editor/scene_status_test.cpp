// What the scene editor shows in words: the status line's outcome until the next piece of work,
// the info line and the show flags inside the window, long names cut over the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/data/Variant.h"
#include "graphics/draw/Draw.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/LayerMenus.h"
#include "quillane/editor/SceneEditorPanel.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/scene/Scene.h"
#include "scene_editor_fixture.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using quillane::cl_SceneEditorPanel;

// At 1024 x 768 the show flags, the panel and a selected element's long info line stay inside
// the window; the element's menu opens clear of the info line.
TEST_F(SceneEditor, TheStatusTextsAndTheInfoLineStayInsideTheWindow) {
  Select("StageElements", "desk");
  EXPECT_EQ(OutsideTheWindow(), std::vector<std::string>{});
  m_panel->ProcessEvent(Button("Edit"));
  Step();
  const base::cl_Window* menu = m_frame->GetSystemGUI()->FindChild(quillane::cl_LayerMenu::kLabel);
  ASSERT_TRUE(menu && menu->GetChild(0));
  const base::st_ScreenRect& r = menu->GetChild(0)->m_AbsRect;
  std::vector<gfx::st_DrawnText> texts;
  gfx::TraceDrawnText(&texts);
  Step(0.0f);
  gfx::TraceDrawnText(nullptr);
  bool info = false;
  for (const gfx::st_DrawnText& t : texts) {
    if (!t.text.starts_with("ElementLabel: desk")) continue;
    info = true;
    EXPECT_FALSE(t.left < r.right && r.left < t.right && t.top < r.bottom && r.top < t.bottom) << "under the menu";
  }
  EXPECT_TRUE(info);
}

// The status line shows an outcome until the next piece of work: a later save that succeeds (the
// file mended, or after a failed compile), a tool opened, another scene opened. What comes in the frame a window opens (a
// tool's answer, a failure to open) stays. While the panel is open it is drawn, under no text.
TEST_F(SceneEditor, AnOutcomeStaysUntilTheNextPieceOfWork) {
  const auto& status = quillane::GetEditorStatus();
  const std::string project = ReadText("Scenes/Office/ProjectFile.xml");
  fs::remove(m_data / "Scenes/Office/ProjectFile.xml");
  fs::create_directories(m_data / "Scenes/Office/ProjectFile.xml");
  Select("StageElements", "desk");
  m_panel->ProcessEvent(Button("Down"));
  Step();
  ASSERT_TRUE(status.failure);
  // Mended: the file put back as it was.
  fs::remove(m_data / "Scenes/Office/ProjectFile.xml");
  std::ofstream(m_data / "Scenes/Office/ProjectFile.xml", std::ios::binary) << project;
  m_panel->ProcessEvent(Button("Down"));
  Step();
  EXPECT_EQ(status.text, "") << "the save after the mend succeeded";
  // So does a failure of other work (a compile) once a later change is saved.
  fs::create_directories(m_data / "Scenes/Office.dat");
  m_panel->ProcessEvent(Button("Compile"));
  Step();
  ASSERT_TRUE(status.failure);
  m_panel->ProcessEvent(Button("Down"));
  Step();
  EXPECT_EQ(status.text, "") << "a change saved after the failed compile";
  fs::remove(m_data / "Scenes/Office.dat");

  bool shown = false;
  EXPECT_EQ(TextsUnderTheStatusLine("Scenes/Office.dat: the scene could not be compiled", &shown),
            std::vector<std::string>{});
  EXPECT_TRUE(shown);
  auto* dialog = new cl_Listener();
  m_frame->GetSystemGUI()->AddModalWindow(dialog);
  quillane::ShowEditorStatus("came with the window", true);
  Step();
  EXPECT_EQ(status.text, "came with the window");
  dialog->Close();
  Step();
  EXPECT_EQ(status.text, "came with the window") << "a window closed ends nothing";

  base::cl_Window* tree = m_panel->FindByLabel("ResourceList");
  tree->ClearSelection();
  tree->Select("HotSpots", true);
  m_panel->ProcessEvent(Button("Add"));
  Step();
  ASSERT_TRUE(m_panel->HasFlag(base::WF_HIDDEN)) << "no hotspot tool";
  EXPECT_EQ(status.text, "") << "a tool opened";
  quillane::ShowEditorStatus("the last scene's outcome", true);
  Step();
  CopyFromData("Scenes/Quay");
  ASSERT_TRUE(m_editor->OpenScene("Quay"));
  Step();
  EXPECT_EQ(status.text, "") << "another scene opened";
}

// A refusal longer than the window wraps upward from the window's foot: its file name stands whole
// (it was cut in its middle, "Scen...xml"), every line inside the window, none under another text.
TEST_F(SceneEditor, ALongRefusalWrapsAndKeepsItsFileNameWhole) {
  const std::string file = "Scenes/TheLongestSceneNameAModderGaveItsFolder/ProjectFile.xml";
  const std::string text = "xml-file '" + file +
                           "': attribute value without opening quote at line 12, column 26; the project is kept as "
                           "it is on disk and nothing is written over it until it reads again";
  quillane::ShowEditorStatus(text, true);
  std::vector<gfx::st_DrawnText> texts;
  gfx::TraceDrawnText(&texts);
  Step(0.0f);
  gfx::TraceDrawnText(nullptr);
  // The line as drawn, its breaks read as the blanks they replace.
  std::string drawn;
  for (const gfx::st_DrawnText& t : texts) {
    std::string line = t.text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    if (line.size() < 10 || text.find(line.substr(0, 10)) == std::string::npos) continue;
    drawn += line;
    EXPECT_TRUE(t.left >= 0.0f && t.right <= 1024.0f && t.top >= 0.0f && t.bottom <= 768.0f) << t.text;
    for (const gfx::st_DrawnText& other : texts)  // the outline draws the line itself again
      EXPECT_FALSE(other.text != t.text && other.left < t.right && t.left < other.right && other.top < t.bottom &&
                   t.top < other.bottom)
          << "over \"" << other.text << "\"";
  }
  EXPECT_NE(drawn.find(file), std::string::npos) << "the file name is not drawn whole: " << drawn;
  EXPECT_EQ(drawn.find("..."), std::string::npos) << drawn;
}

// A long name typed for a hotspot or a layer is cut where the editor draws it over the scene.
TEST_F(SceneEditor, LongNamesAreCutOverTheScene) {
  const std::string name(300, 'h');
  base::Variant add = Event("AddElement", "HotSpots");
  base::Variant& hotspot = add.add_element("HotSpot");
  hotspot.attribute("label")->set_string(name.c_str());
  for (const auto& [x, y] : {std::pair{500, 300}, {560, 300}, {560, 360}}) {
    base::Variant& point = hotspot.add_element("Point");
    point.attribute("x")->set_float(static_cast<float>(x));
    point.attribute("y")->set_float(static_cast<float>(y));
  }
  m_panel->ProcessEvent(add);
  (*Description().get_element("StageElements"))[0].attribute("label")->set_string(name.c_str());
  m_scene->ReadFromVariant(true);
  quillane::SceneDisplay().showHotspots = quillane::SceneDisplay().showBoundaries = true;
  std::vector<gfx::st_DrawnText> texts;
  gfx::TraceDrawnText(&texts);
  Step();
  gfx::TraceDrawnText(nullptr);
  int names = 0;
  for (const gfx::st_DrawnText& text : texts)
    if (text.text.starts_with("hhhhhhhh")) {
      ++names;
      EXPECT_LE(text.right - text.left, 400.0f) << text.text.size() << " letters";
    }
  EXPECT_EQ(names, 2);
}

}  // namespace
}  // namespace editortest
