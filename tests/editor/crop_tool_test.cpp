// The crop tool: its sizes in powers of two, its clamp and its answer, its red rectangle over the
// scene, the drag that moves it; a large picture shows its work on every frame from the browser to
// the tool, and one too large is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/app/KeyCode.h"
#include "base/data/Variant.h"
#include "quillane/editor/CropTool.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/LoadImageDialog.h"
#include "quillane/editor/SceneEditorPanel.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/scene/Scene.h"
#include "scene_editor_fixture.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using quillane::cl_SceneEditorPanel;

TEST_F(SceneEditor, CropToolStepsInPowersOfTwoClampsAndAnswersWithTheSortLine) {
  cl_Listener listener;
  base::Variant answer = Event("AddElement", "StageElements");
  base::Variant& layer = answer.add_element("Layer");
  layer.attribute("w")->set_int(1024), layer.attribute("h")->set_int(100);
  layer.attribute("y")->set_float(300.0f);
  layer.attribute("file")->set_string("crate.tga");
  auto* tool = quillane::cl_CropTool::Create(&listener, answer);
  std::vector<int> widths;
  for (uint8_t key : {base::key::Left, base::key::Left, base::key::Right, base::key::Right, base::key::Right}) {
    base::ICMD cmd = KeyPress(key);
    tool->ProcessInput(cmd);
    widths.push_back(tool->GetCropW());
  }
  EXPECT_EQ(widths, (std::vector<int>{512, 256, 512, 1024, 1024}));
  EXPECT_TRUE(tool->IsPictureRead()) << "the picture was loaded from the scene folder";
  // Enter's answer goes once a frame has said that the layer is being added.
  base::ICMD enter = KeyPress(base::key::Enter);
  tool->ProcessInput(enter);
  EXPECT_EQ(listener.events.size(), 0u);
  m_frame->GetSystemGUI()->AddModalWindow(tool);  // which deletes it once it closes
  Step();
  Step();
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(AttributeText(listener.events[0][0], "ysort"), "380");
  EXPECT_EQ(AttributeText(listener.events[0][0], "y"), "300");

  // Larger than the scene: cut to it, and the position stays inside.
  layer.attribute("w")->set_int(5000), layer.attribute("h")->set_int(5000);
  tool = quillane::cl_CropTool::Create(&listener, answer);
  base::ICMD move;
  move.type = base::ICMD::MOUSE_MOVE;
  tool->ProcessInput(move);
  EXPECT_EQ(static_cast<float>(tool->GetCropW()), m_scene->GetWidth());
  EXPECT_EQ(tool->GetCropX(), 0.0f);
  EXPECT_EQ(tool->GetCropY(), 0.0f);
  base::ICMD escape = KeyPress(base::key::Escape);
  tool->ProcessInput(escape);
  EXPECT_EQ(listener.events.size(), 1u) << "Escape sends nothing";
  delete tool;
}

// The rectangle is red at 64 / 255 over the frame drawn without the tool; outside it nothing
// changes (a picture that does not load leaves the rectangle alone).
TEST_F(SceneEditor, CropRectangleBlendsRedOverTheSceneAndLeavesTheRestAlone) {
  Step(0.0f);
  const base::tRectf view = quillane::GetEditorViewportRect();
  const float zoom = m_scene->GetEffectiveZoom();
  const float sx = m_scene->GetScroll()[0], sy = m_scene->GetScroll()[1];
  const int inX = static_cast<int>(view.min.x + (632.0f - sx) * zoom),
            inY = static_cast<int>(view.min.y + (132.0f - sy) * zoom);
  const int outX = inX + static_cast<int>(100.0f * zoom), outY = inY;
  const uint32_t inBefore = Pixel(inX, inY), outBefore = Pixel(outX, outY);

  cl_Listener listener;
  base::Variant answer = Event("AddElement", "StageElements");
  base::Variant& layer = answer.add_element("Layer");
  layer.attribute("x")->set_float(600.0f), layer.attribute("y")->set_float(100.0f);
  layer.attribute("w")->set_int(64), layer.attribute("h")->set_int(64);
  layer.attribute("file")->set_string("missing.tga");
  m_frame->GetSystemGUI()->AddModalWindow(quillane::cl_CropTool::Create(&listener, answer));
  Step(0.0f);
  const uint32_t inAfter = Pixel(inX, inY);
  for (int shift : {16, 8, 0}) {
    const int before = static_cast<int>((inBefore >> shift) & 0xFF),
              after = static_cast<int>((inAfter >> shift) & 0xFF);
    const int red = shift == 16 ? 255 : 0;
    EXPECT_NEAR(after, before + (red - before) * 64 / 255, 2) << "channel at bit " << shift;
  }
  EXPECT_EQ(Pixel(outX, outY), outBefore);
}

// Only the pointer's way between press and release moves the rectangle, once (the input device
// sends a move's x in both its x and its y command; the press's click comes late with the press's
// place), Shift a tenth of it.
TEST_F(SceneEditor, CropRectangleFollowsOnlyTheDraggedWay) {
  cl_Listener listener;
  base::Variant answer = Event("AddElement", "BackgroundElements");
  base::Variant& layer = answer.add_element("Layer");
  layer.attribute("w")->set_int(64), layer.attribute("h")->set_int(64);
  auto* tool = quillane::cl_CropTool::Create(&listener, answer);
  m_frame->GetSystemGUI()->AddModalWindow(tool);
  Mouse(base::ICMD::MOUSE_MOVE, 300, 300, 200, 200);  // to where the drag starts
  Mouse(base::ICMD::LEFT_DOWN, 300, 300, 200, 200);
  Mouse(base::ICMD::MOUSE_MOVE, 340, 300, 40, 0);
  Mouse(base::ICMD::CLICK, 300, 300, 200, 200);
  Mouse(base::ICMD::MOUSE_MOVE, 340, 320, 40, 20);
  Mouse(base::ICMD::MOUSE_MOVE, 350, 320, 10, 0, base::ICMD::MOD_SHIFT);
  Mouse(base::ICMD::LEFT_UP, 350, 320);
  Mouse(base::ICMD::MOUSE_MOVE, 400, 400, 50, 80);
  EXPECT_FLOAT_EQ(tool->GetCropX(), 41.0f);
  EXPECT_FLOAT_EQ(tool->GetCropY(), 20.0f);
}

// A picture larger than the browser reads at once, chosen for a new scene's background: no frame
// passes without a word while work goes on, from the click on its row until the crop tool shows it
// whole (the browser says it reads it, then the tool names each part it makes, with a bar), the
// preview is a copy sampled down, and the layer Enter adds is added once a frame has said so, of
// the picture's own size. One larger than a scene picture may be is refused in the window before
// it is read, and "Ok" leaves the browser open.
TEST_F(NewScene, ALargePictureShowsTheWorkOnEveryFrameAndATooLargeOneIsRefused) {
  constexpr int kW = 2100, kH = 1100;  // two parts of 1024 rows
  constexpr uint32_t kColour = 0x28A0C8;
  fs::create_directories(m_data / "Scenes/Wide");
  WriteTga(m_data / "Scenes/Wide/wide.tga", kW, kH, kColour);
  WriteTga(m_data / "Scenes/Wide/huge.tga", 9000, 8, 0, true);
  ASSERT_NE(Open("Wide"), nullptr);
  ASSERT_TRUE(Menu("Editor"));
  Step();
  base::cl_GUI& gui = *m_frame->GetSystemGUI();
  const auto openBrowser = [&] {
    EXPECT_TRUE(ClickEntry("ResourceList", "BackgroundElements"));
    Step();
    EXPECT_TRUE(Click("Add"));
    Step();
    return gui.GetModalWindows().empty() ? nullptr
                                         : dynamic_cast<quillane::cl_LoadImageDialog*>(gui.GetModalWindows().front());
  };
  const auto field = [&](const char* label) {
    const base::cl_Window* w = Window(label);
    return std::string(w && w->m_Value.get_string() ? w->m_Value.get_string() : "");
  };

  quillane::cl_LoadImageDialog* browser = openBrowser();
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(ClickEntry("FileNames", "wide.tga"));
  std::string drawn = FrameTexts();
  EXPECT_TRUE(browser->IsReading());
  EXPECT_NE(drawn.find("Reading wide.tga..."), std::string::npos) << drawn;
  EXPECT_EQ(field("Width"), std::to_string(kW)) << "the size from the file's head, before the read";
  drawn = FrameTexts();
  ASSERT_FALSE(browser->IsReading());
  EXPECT_EQ(browser->GetPictureWidth(), kW);
  EXPECT_EQ(browser->GetPreview().GetWidth(), quillane::cl_LoadImageDialog::kPreviewSide) << "sampled down";
  ASSERT_TRUE(Click("Ok"));
  auto* crop = dynamic_cast<quillane::cl_CropTool*>(gui.GetModalWindows().front());
  ASSERT_NE(crop, nullptr);
  EXPECT_TRUE(crop->IsPictureRead()) << "handed over, not read again";
  std::vector<std::string> parts;
  while (crop->GetBandsMade() < crop->GetBandCount() && parts.size() < 4) {
    drawn = FrameTexts();
    const std::string note = "Preparing Scenes/Wide/wide.tga to be shown: ";
    const size_t part = drawn.find(note);
    const bool done = crop->GetBandsMade() == crop->GetBandCount();
    EXPECT_EQ(part == std::string::npos, done) << drawn;
    parts.push_back(part == std::string::npos
                        ? "done"
                        : drawn.substr(part + note.size(), drawn.find('\n', part) - part - note.size()));
  }
  EXPECT_EQ(parts, (std::vector<std::string>{"part 2 of 2", "done"}));
  // The picture under the red rectangle, at a scene point of the first part.
  const base::tRectf view = quillane::GetEditorViewportRect();
  quillane::cl_Scene* scene = quillane::cl_Editor::GetEditedScene();
  const float zoom = scene->GetEffectiveZoom();
  const int x = static_cast<int>(view.min.x + (300.0f - scene->GetScroll()[0]) * zoom);
  const int y = static_cast<int>(view.min.y + (300.0f - scene->GetScroll()[1]) * zoom);
  for (const int shift : {16, 8, 0}) {
    const int picture = static_cast<int>((kColour >> shift) & 0xFF), red = shift == 16 ? 255 : 0;
    EXPECT_NEAR(static_cast<int>((Pixel(x, y) >> shift) & 0xFF), picture + (red - picture) * 64 / 255, 3) << shift;
  }
  Key(base::key::Enter);
  drawn = FrameTexts();
  EXPECT_NE(drawn.find("Adding the layer to the scene..."), std::string::npos) << drawn;
  EXPECT_EQ(Labels(scene->GetSettings().get_element("BackgroundElements")), std::vector<std::string>{});
  FrameTexts();
  const base::Variant* backgrounds = scene->GetSettings().get_element("BackgroundElements");
  ASSERT_TRUE(backgrounds && backgrounds->size() == 1);
  EXPECT_EQ(AttributeText((*backgrounds)[0], "w"), std::to_string(kW));
  EXPECT_EQ(AttributeText((*backgrounds)[0], "h"), std::to_string(kH));
  EXPECT_NE(ReadText("Scenes/Wide/ProjectFile.xml").find("wide.tga"), std::string::npos);

  browser = openBrowser();
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(ClickEntry("FileNames", "huge.tga"));
  drawn = FrameTexts();
  const char* refusal = "Scenes/Wide/huge.tga is 9000 x 8 pixels: a scene picture has at most 8192 a side; not taken";
  EXPECT_NE(drawn.find(refusal), std::string::npos) << drawn;
  EXPECT_FALSE(browser->IsReading());
  ASSERT_TRUE(Click("Ok"));
  Step();
  EXPECT_EQ(gui.GetModalWindows().front(), browser) << "the browser stays for another choice";
  EXPECT_EQ(backgrounds->size(), 1);
  EXPECT_NE(Log().find(std::string("ERROR: Editor: ") + refusal), std::string::npos);
}

// A background of 1 x 1 pixels removed leaves the scene no size: the next picture is taken whole
// and shown in the crop tool, as in a new scene; while a background gives the scene its size, a
// larger picture is cut to it and the tool says so.
TEST_F(SceneEditor, ATinyBackgroundRemovedLeavesTheSceneToTheNextPicture) {
  constexpr uint32_t kColour = 0x28A0C8;
  WriteTga(m_data / "Scenes/Office/tiny.tga", 1, 1, 0xFFFFFF);
  WriteTga(m_data / "Scenes/Office/wide.tga", 1500, 900, kColour);
  m_scene->RemoveElement("BackgroundElements", "background");
  EXPECT_EQ(m_scene->GetWidth(), 0.0f) << "no background, no sky: no size";
  EXPECT_EQ(Description().get_attribute("w"), nullptr);
  base::Variant tiny = Event("AddElement", "BackgroundElements");
  base::Variant& layer = tiny.add_element("Layer");
  layer.attribute("label")->set_string("tiny"), layer.attribute("file")->set_string("tiny.tga");
  layer.attribute("w")->set_float(1.0f), layer.attribute("h")->set_float(1.0f);
  m_panel->ProcessEvent(tiny);
  ASSERT_EQ(m_scene->GetWidth(), 1.0f);

  // A picture larger than the scene: cut to it, and said.
  cl_Listener listener;
  const auto crop = [&](const char* group) {
    base::Variant answer = Event("AddElement", group);
    base::Variant& wide = answer.add_element("Layer");
    wide.attribute("file")->set_string("wide.tga");
    wide.attribute("w")->set_int(1500), wide.attribute("h")->set_int(900);
    auto* tool = quillane::cl_CropTool::Create(&listener, answer);
    m_frame->GetSystemGUI()->AddModalWindow(tool);
    for (int i = 0; i < 8 && tool->GetBandsMade() < tool->GetBandCount(); ++i) Step(0.0f);
    return tool;
  };
  quillane::cl_CropTool* tool = crop("StageElements");
  EXPECT_NE(DrawnWords().find("The picture is 1500 x 900 pixels, the scene 1 x 1: the layer is cut to the scene"),
            std::string::npos);
  Key(base::key::Escape);
  Step(0.0f);

  m_scene->RemoveElement("BackgroundElements", "tiny");
  EXPECT_EQ(m_scene->GetWidth(), 0.0f) << "the tiny background took its size along";
  EXPECT_EQ(Description().get_attribute("w"), nullptr);
  tool = crop("BackgroundElements");
  base::ICMD move;
  move.type = base::ICMD::MOUSE_MOVE;
  tool->ProcessInput(move);
  EXPECT_EQ(tool->GetCropW(), 1500) << "taken whole";
  EXPECT_EQ(DrawnWords().find("cut to the scene"), std::string::npos);
  // The picture under the red rectangle, at a scene point inside it.
  const base::tRectf view = quillane::GetEditorViewportRect();
  const float zoom = m_scene->GetEffectiveZoom();
  const int x = static_cast<int>(view.min.x + (200.0f - m_scene->GetScroll()[0]) * zoom);
  const int y = static_cast<int>(view.min.y + (200.0f - m_scene->GetScroll()[1]) * zoom);
  Step(0.0f);
  for (const int shift : {16, 8, 0}) {
    const int picture = static_cast<int>((kColour >> shift) & 0xFF), red = shift == 16 ? 255 : 0;
    EXPECT_NEAR(static_cast<int>((Pixel(x, y) >> shift) & 0xFF), picture + (red - picture) * 64 / 255, 3) << shift;
  }
  Key(base::key::Enter);
  Step(0.0f);
  Step(0.0f);
  EXPECT_EQ(listener.events.size(), 1u);
}

}  // namespace
}  // namespace editortest
