// The editor module on a copy of the demo data: its toggle keys, F1, what it draws, the sort-line
// and locator drags on the Office written into its project file, edge scrolling, opening a scene
// and the batch export.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/FileTools.h"
#include "base/app/KeyCode.h"
#include "base/data/Variant.h"
#include "base/data/VariantTools.h"
#include "base/file/SafeFile.h"
#include "editor_fixture.h"
#include "graphics/draw/Draw.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/SceneEditorPanel.h"
#include "quillane/editor/SceneList.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/scene/Scene.h"
#include "quillane/settings/TweakSettings.h"
#include "support/ChildProcess.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using quillane::cl_Editor;
using quillane::cl_Scene;
using quillane::SceneDisplay;

// The sort-line tests compare dragged and saved values against this number, so it has to equal the
// desk's ysort in the copied demo project file.
constexpr int kDeskSortLine = 379;  // the desk's sort line in the demo's Office

// The element of the project file's group with that label, read back as a fresh scene reads it.
base::Variant ProjectElement(const char* scene, const char* group, const char* label) {
  // A new scene loads the file from disk, so the result is what was saved and not the edited
  // scene's layers held in memory.
  cl_Scene fresh;
  fresh.LoadProjectFile(scene);
  base::Variant* element = base::variant_find_element_by_attribute_value(*fresh.GetSettings().get_element(group), "label", label);
  // If no element has that label, the result is a default-constructed Variant.
  return element ? *element : base::Variant();
}

// Mixes each of the three low bytes linearly from under towards colour by alpha/255, and leaves
// the top byte zero; for example, under 0x000000, colour 0xFFFFFF and alpha 50 give 0 + 255*50/255
// = 50 in each channel.
uint32_t Blend(uint32_t under, uint32_t colour, int alpha) {
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const int a = (under >> shift) & 0xFF, b = (colour >> shift) & 0xFF;
    out |= static_cast<uint32_t>(a + (b - a) * alpha / 255) << shift;
  }
  return out;
}

// The largest absolute difference over the three low bytes, with the top byte ignored; the
// sort-line check allows 2 here to absorb rounding between this blend and the drawn one.
int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {16, 8, 0}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return worst;
}

// Each case presses H, N, L and B once on a fresh display state; checking both the AND and the OR
// of the four flags catches a case where only some of them toggled.
TEST_F(EditorTest, ToggleKeysActOnlyWithTheDebugKeysAndWithoutCtrl) {
  struct st_Case {
    bool keys;
    uint16_t modifiers;
    bool toggles;
  };
  for (const st_Case c : {st_Case{false, 0, false}, st_Case{true, 0, true}, st_Case{true, kShift, true},
                          st_Case{true, kCtrl, false}}) {
    Debug_KeysEnabled = c.keys;
    // Resetting to a default display before each case keeps one case's toggles from carrying into
    // the next.
    SceneDisplay() = quillane::st_SceneDisplay();
    for (uint8_t key : {'H', 'N', 'L', 'B'}) Key(key, c.modifiers);
    const quillane::st_SceneDisplay& d = SceneDisplay();
    EXPECT_EQ(d.showHotspots && d.showNavMesh && d.showLocators && d.showBoundaries, c.toggles)
        << "keys " << c.keys << ", modifiers " << c.modifiers;
    EXPECT_EQ(d.showHotspots || d.showNavMesh || d.showLocators || d.showBoundaries, c.toggles);
  }
  // The last case leaves the debug keys on, so a plain B here flips showBoundaries from the false
  // that the Ctrl case left.
  Key('B');
  EXPECT_TRUE(SceneDisplay().showBoundaries);
  Key('B');  // a second press switches back
  EXPECT_FALSE(SceneDisplay().showBoundaries);
}

TEST_F(EditorTest, F1LeavesForTheRootMenuAndTheSameEditorComesBack) {
  ASSERT_NE(Open("Office"), nullptr);
  Key(base::key::F1);
  EXPECT_EQ(StateName(), "RootMenu");
  // The debug keys are switched on only after leaving, and the root menu's F1 is pressed with them
  // on.
  Debug_KeysEnabled = true;
  Key(base::key::F1);  // the root menu's way in
  EXPECT_EQ(StateName(), "Editor");
  // The editor that comes back is the same object as before, and it still has Office as its edited
  // scene.
  EXPECT_EQ(cl_Editor::GetEditor(), m_editor);
  ASSERT_NE(cl_Editor::GetEditedScene(), nullptr);
  EXPECT_EQ(std::string(cl_Editor::GetEditedScene()->GetName().c_str()), "Office");
}

TEST_F(EditorTest, TheBackdropFramesTheViewportAndAPickedSortLineIsWhiteAtFiftyOverTheScene) {
  // Before any scene is opened, one step draws only the backdrop and the "no active scene" text.
  Step(0.0f);
  EXPECT_EQ(Pixel(300, 300), 0x3C4650u) << "no scene: the backdrop everywhere";
  // The green mark would stand on the "n" of "no active scene": without a scene it is not drawn.
  int green = 0, text = 0;
  // The 8x8 block at (8,8) is where the green mark goes; it must hold no pure green, yet some
  // pixels that differ from the backdrop, from the letter.
  for (int y = 8; y < 16; ++y)
    for (int x = 8; x < 16; ++x) green += Pixel(x, y) == 0x00FF00u, text += Pixel(x, y) != 0x3C4650u;
  EXPECT_EQ(green, 0);
  EXPECT_GT(text, 0) << "the \"n\"";
  cl_Scene* scene = Open("Office");
  ASSERT_NE(scene, nullptr);
  SceneDisplay().showBoundaries = true;
  Step(0.0f);
  // The viewport spans y 64 to 704, so rows 40 and 740 lie outside it and must still show the
  // backdrop.
  const base::tRectf view = quillane::GetEditorViewportRect();
  EXPECT_FLOAT_EQ(view.min.y, 64.0f);
  EXPECT_FLOAT_EQ(view.max.y, 704.0f);
  EXPECT_EQ(Pixel(300, 40), 0x3C4650u);
  EXPECT_EQ(Pixel(300, 740), 0x3C4650u);
  EXPECT_EQ(Pixel(12, 12), 0x00FF00u) << "the green mark";
  // The frame is copied before the press so that the highlighted line can be compared with the
  // same pixels as they were before it was picked.
  const std::vector<uint32_t> before = m_pixels;

  // The screen row of scene y 379 at the current zoom and scroll; the press at scene x 500 on that
  // row picks the desk's line.
  const int y = static_cast<int>(scene->SceneToScreen(0.0f, static_cast<float>(kDeskSortLine)).y);
  Mouse(base::ICMD::LEFT_DOWN, static_cast<int>(scene->SceneToScreen(500.0f, 0.0f).x), y);
  ASSERT_NE(m_editor->GetPickedSortLayer(), nullptr);
  Step(0.0f);
  int checked = 0;
  // Samples x = 20, 57, … 982, which is 27 columns; each must be within 2 of white blended at
  // 50/255 over the old pixel, while the row two below must be unchanged, so the line is thin.
  for (int x = 20; x < 1000; x += 37, ++checked) {
    const uint32_t expected = Blend(before[static_cast<size_t>(y) * kWidth + x], 0xFFFFFF, 50);
    EXPECT_LE(ChannelDistance(Pixel(x, y), expected), 2) << "x " << x;
    EXPECT_EQ(Pixel(x, y + 2), before[static_cast<size_t>(y + 2) * kWidth + x]) << "x " << x;
  }
  EXPECT_GT(checked, 20);
}

// The first screen says where the menu is; the scene editor panel's title names its scene.
TEST_F(EditorTest, TheFirstScreenNamesTheMenuAndThePanelItsScene) {
  std::vector<gfx::st_DrawnText> texts;
  // Installs a trace buffer for one step to collect every string drawn, then removes it so that
  // later steps are not traced.
  auto hinted = [&] {
    texts.clear();
    gfx::TraceDrawnText(&texts);
    Step(0.0f);
    gfx::TraceDrawnText(nullptr);
    return std::any_of(texts.begin(), texts.end(),
                       [](const gfx::st_DrawnText& t) { return t.text.starts_with("Right click: the editor menu"); });
  };
  EXPECT_TRUE(hinted());
  ASSERT_NE(Open("Office"), nullptr);
  ASSERT_TRUE(Menu("Editor"));
  // Once a scene is open and the menu has been used, the right-click hint is no longer drawn.
  EXPECT_FALSE(hinted());
  base::cl_Window* panel = Window(quillane::cl_SceneEditorPanel::kLabel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(std::string(panel->FindByLabel("TitleBar")->m_Text.c_str()), "Scene editor: Office");
}

// A scene taller than the view is drawn inside the viewport only: the backdrop below it stays.
TEST_F(EditorTest, ASceneLargerThanTheViewStaysInsideTheViewport) {
  const int side = 1024;
  // Builds a 54-byte BMP header, a 14-byte file header plus a 40-byte info header, followed by
  // 24-bit pixels; put stores little-endian integers at the fixed header offsets.
  std::string bmp(54, '\0');
  const auto put = [&bmp](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<char>(value >> (8 * i));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  // The file size is 54 + 1024*1024*3 = 3145782 bytes; each row of 1024*3 = 3072 bytes is already
  // a multiple of four, so no row padding is needed.
  put(2, 54 + side * side * 3, 4), put(10, 54, 4), put(14, 40, 4), put(18, side, 4), put(22, side, 4);
  put(26, 1, 2), put(28, 24, 2);
  // Every pixel byte is 0xC0, so the whole picture is one grey that differs from the backdrop.
  bmp.append(static_cast<size_t>(side) * side * 3, static_cast<char>(0xC0));
  fs::create_directories(m_data / "Scenes/Tall");
  std::ofstream(m_data / "Scenes/Tall/tall.bmp", std::ios::binary) << bmp;
  std::ofstream(m_data / "Scenes/Tall/ProjectFile.xml")
      << "<Project w=\"1024\" h=\"1024\"><BackgroundElements><Layer label=\"bg\" file=\"tall.bmp\" x=\"0\" y=\"0\" "
         "w=\"1024\" h=\"1024\"/></BackgroundElements></Project>";
  ASSERT_NE(Open("Tall"), nullptr);
  Step(0.0f);
  EXPECT_NE(Pixel(300, 600), 0x3C4650u) << "the picture";
  int below = 0;
  // Rows 705 to 739 lie just below the viewport's bottom edge at 704; an unclipped 1024-high scene
  // would reach them.
  for (int y = 705; y < 740; ++y)
    for (int x = 0; x < kWidth; ++x) below += Pixel(x, y) != 0x3C4650u ? 1 : 0;
  EXPECT_EQ(below, 0);
}

TEST_F(EditorTest, ASortLineDraggedThirtyPixelsAtZoomTwoMovesByFifteenAndTheReleaseSavesIt) {
  cl_Scene* scene = Open("Office");
  ASSERT_NE(scene, nullptr);
  // At zoom 2 each scene pixel covers two screen pixels, so a 30-pixel mouse move is 15 scene
  // pixels: 379 becomes 394.
  scene->SetZoom(2.0f);
  scene->SetScroll(300.0f, 200.0f);
  // B is pressed with the debug keys off to show that it does nothing; the boundaries are then
  // switched on directly.
  Key('B');
  EXPECT_FALSE(SceneDisplay().showBoundaries) << "the debug keys are off";
  SceneDisplay().showBoundaries = true;
  const base::tVector2<float> at = scene->SceneToScreen(500.0f, static_cast<float>(kDeskSortLine));
  Mouse(base::ICMD::LEFT_DOWN, static_cast<int>(at.x), static_cast<int>(at.y));
  ASSERT_NE(m_editor->GetPickedSortLayer(), nullptr);
  Mouse(base::ICMD::MOUSE_MOVE, static_cast<int>(at.x), static_cast<int>(at.y) + 10);
  Mouse(base::ICMD::MOUSE_MOVE, static_cast<int>(at.x), static_cast<int>(at.y) + 30);
  EXPECT_EQ(scene->FindLayer("desk")->GetYSort(), kDeskSortLine + 15);
  // A fresh scene still reads 379 from the file while the button is held.
  EXPECT_EQ(ProjectElement("Office", "StageElements", "desk").get_attribute("ysort")->get_int(), kDeskSortLine)
      << "nothing is saved before the release";
  Mouse(base::ICMD::LEFT_UP, static_cast<int>(at.x), static_cast<int>(at.y) + 30);
  EXPECT_EQ(m_editor->GetPickedSortLayer(), nullptr);
  EXPECT_EQ(ProjectElement("Office", "StageElements", "desk").get_attribute("ysort")->get_int(), kDeskSortLine + 15);

  // Past the scene's foot or top the line stays on the scene, where it is drawn and found again.
  scene->SetZoom(1.0f);
  // Back at zoom 1 with no scroll, the line now at 394 is pressed again at its new screen row.
  scene->SetScroll(0.0f, 0.0f);
  const base::tVector2<float> moved = scene->SceneToScreen(500.0f, static_cast<float>(kDeskSortLine + 15));
  const base::tVector2<float> top = scene->SceneToScreen(500.0f, 0.0f);
  Mouse(base::ICMD::LEFT_DOWN, static_cast<int>(moved.x), static_cast<int>(moved.y));
  ASSERT_NE(m_editor->GetPickedSortLayer(), nullptr);
  // Forty pixels above the scene's top, the sort line is held at 1 rather than going to zero or
  // below.
  Mouse(base::ICMD::MOUSE_MOVE, static_cast<int>(moved.x), static_cast<int>(top.y) - 40);
  EXPECT_EQ(scene->FindLayer("desk")->GetYSort(), 1);
  // One scene height below the line's row is past the scene's foot; the saved value is clamped to
  // the scene height.
  const int below = static_cast<int>(moved.y) + static_cast<int>(scene->GetHeight());
  Mouse(base::ICMD::MOUSE_MOVE, static_cast<int>(moved.x), below);
  Mouse(base::ICMD::LEFT_UP, static_cast<int>(moved.x), below);
  EXPECT_EQ(ProjectElement("Office", "StageElements", "desk").get_attribute("ysort")->get_int(),
            static_cast<int>(scene->GetHeight()));
}

TEST_F(EditorTest, ShiftTurnsAPickedLocatorOneStepAMoveAndTheReleaseWritesItsPlace) {
  cl_Scene* scene = Open("Office");
  ASSERT_NE(scene, nullptr);
  SceneDisplay().showLocators = true;
  quillane::cl_SceneLocator* start = scene->FindLocator("Start");
  ASSERT_NE(start, nullptr);
  const base::tVector2<float> onScene = scene->WorldToScene(start->locator.GetPos());
  const base::tVector2<float> at = scene->SceneToScreen(onScene.x, onScene.y);
  const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
  Mouse(base::ICMD::LEFT_DOWN, x, y);
  ASSERT_EQ(m_editor->GetPickedLocator(), start);
  // Shift pressed while the locator is held makes later moves turn it; x, y is where the button
  // went down.
  Key(base::key::LeftShift, kShift);
  base::cl_Locator expected = start->locator;
  // Only the side of x decides the turn, not the distance: dx of -40 and -3 both turn by +0.08, 0
  // turns by nothing and 25 turns by -0.08, and the expected locator is turned in the same steps.
  for (int dx : {-40, -3, 0, 25}) {  // left of where Shift went down: +0.08, right: -0.08, level: none
    Mouse(base::ICMD::MOUSE_MOVE, x + dx, y, dx, 0, kShift);
    expected.TurnRight(dx < 0 ? 0.08f : dx > 0 ? -0.08f : 0.0f);
    EXPECT_NEAR(start->locator.GetYawAngle(), expected.GetYawAngle(), 1e-5f) << "dx " << dx;
  }
  EXPECT_NE(start->locator.GetYawAngle(), 0.0f);
  // The place to expect in the file is captured while the locator is still held.
  const base::tVector3<float> place = start->locator.GetPos();
  Key(base::key::LeftShift, 0, false);
  Mouse(base::ICMD::LEFT_UP, x, y);
  EXPECT_EQ(m_editor->GetPickedLocator(), nullptr);
  // Read back by a fresh scene, Start's x, y, z and yaw must match within 1e-3.
  const base::Variant saved = ProjectElement("Office", "Locators", "Start");
  for (auto [name, value] : {std::pair{"x", place.x}, {"y", place.y}, {"z", place.z},
                             {"yaw", start->locator.GetYawAngle()}})
    EXPECT_NEAR(saved.get_attribute(name)->get_float(), value, 1e-3f) << name;
}

TEST_F(EditorTest, ADraggedLocatorFollowsTheFloorAndStaysWhereTheRayMissesIt) {
  cl_Scene* scene = Open("Office");
  ASSERT_NE(scene, nullptr);
  // The press lands 4 and 3 pixels off the locator's screen point, with no display flag set.
  quillane::g_SelectedElementLabel = "Start";  // a selection picks with the displays off
  quillane::cl_SceneLocator* start = scene->FindLocator("Start");
  const base::tVector2<float> onScene = scene->WorldToScene(start->locator.GetPos());
  const base::tVector2<float> at = scene->SceneToScreen(onScene.x, onScene.y);
  Mouse(base::ICMD::LEFT_DOWN, static_cast<int>(at.x) + 4, static_cast<int>(at.y) + 3);
  ASSERT_EQ(m_editor->GetPickedLocator(), start);
  base::tVector3<float> floor;
  // This is the floor point under an offset of +60, +20 from the locator; moving the mouse to +64,
  // +23 keeps the 4, 3 grab offset, so the locator should land within 1 of that point.
  ASSERT_TRUE(scene->PickRay(at.x + 60.0f, at.y + 20.0f, floor));
  Mouse(base::ICMD::MOUSE_MOVE, static_cast<int>(at.x) + 64, static_cast<int>(at.y) + 23);
  EXPECT_NEAR(start->locator.GetPos().x, floor.x, 1.0f) << "the grab offset is kept";
  EXPECT_NEAR(start->locator.GetPos().z, floor.z, 1.0f);
  // With the camera looking up no ray meets the floor: the locator stays.
  const base::tVector3<float> kept = start->locator.GetPos();
  base::cl_Camera& camera = scene->GetCamera();
  // Pointing the camera straight up makes PickRay miss, which the next assertion confirms before
  // the move is tried.
  camera.LookAt(camera.GetPos() + base::tVector3<float>(0.0f, 1000.0f, 0.0f), base::tVector3<float>(0.0f, 0.0f, 1.0f));
  ASSERT_FALSE(scene->PickRay(at.x + 60.0f, at.y + 20.0f, floor));
  Mouse(base::ICMD::MOUSE_MOVE, static_cast<int>(at.x) + 64, static_cast<int>(at.y) + 23);
  // Exact equality: when the ray misses, x and z must not change at all.
  EXPECT_EQ(start->locator.GetPos().x, kept.x);
  EXPECT_EQ(start->locator.GetPos().z, kept.z);
}

TEST_F(EditorTest, APressOnASortLineAndALocatorDragsTheSortLine) {
  cl_Scene* scene = Open("Office");
  ASSERT_NE(scene, nullptr);
  SceneDisplay().showBoundaries = SceneDisplay().showLocators = true;
  const base::tVector2<float> at = scene->SceneToScreen(500.0f, static_cast<float>(kDeskSortLine));
  base::tVector3<float> floor;
  // The Start locator is placed on the floor point under the desk's sort line, so a single press
  // hits both.
  ASSERT_TRUE(scene->PickRay(at.x, at.y, floor));
  scene->FindLocator("Start")->locator.SetPos(floor);
  ASSERT_NE(scene->PickLocator(at.x, at.y), nullptr);
  Mouse(base::ICMD::LEFT_DOWN, static_cast<int>(at.x), static_cast<int>(at.y));
  EXPECT_NE(m_editor->GetPickedSortLayer(), nullptr);
  EXPECT_EQ(m_editor->GetPickedLocator(), nullptr);
  // After a move of 50 right and 20 down, the desk's line gains 20 and the locator's x is still
  // where it was placed.
  Mouse(base::ICMD::MOUSE_MOVE, static_cast<int>(at.x) + 50, static_cast<int>(at.y) + 20);
  EXPECT_EQ(scene->FindLocator("Start")->locator.GetPos().x, floor.x);
  EXPECT_EQ(scene->FindLayer("desk")->GetYSort(), kDeskSortLine + 20);
}

TEST_F(EditorTest, TheRightEdgeScrollsAWideSceneAndNeverBelowZero) {
  fs::create_directories(m_data / "Scenes/Narrow");
  // At x 1022, near the right edge, a step would scroll a wide scene; this 800-wide one must stay
  // at scroll 0.
  std::ofstream(m_data / "Scenes/Narrow/ProjectFile.xml") << "<Project name=\"Narrow\" w=\"800\" h=\"500\"/>";
  cl_Scene* scene = Open("Narrow");
  ASSERT_NE(scene, nullptr);
  Mouse(base::ICMD::MOUSE_MOVE, 1022, 300);
  Step();
  EXPECT_EQ(scene->GetScroll()[0], 0.0f) << "an 800 wide scene has nothing to scroll";
  scene = Open("Office");
  scene->SetScroll(0.0f, 0.0f);
  EXPECT_EQ(scene->GetWidth(), 1024.0f);
  // At the left edge with the scroll already at 0, a step must not take the scroll below zero.
  Mouse(base::ICMD::MOUSE_MOVE, 2, 300);
  Step();
  EXPECT_EQ(scene->GetScroll()[0], 0.0f);
}

TEST_F(EditorTest, AListedSceneWithoutItsFolderIsNotOpenedAndAnEmptyNameOpensNothing) {
  ASSERT_NE(Open("Office"), nullptr);
  EXPECT_FALSE(m_editor->OpenScene(base::tString<base::BaseString>("")));
  EXPECT_NE(cl_Editor::GetEditedScene(), nullptr) << "an empty name leaves the open scene alone";
  // Stage stays in the list but loses its folder; opening it fails, logs an error and creates
  // nothing for it.
  fs::remove_all(m_data / "Scenes/Stage");
  EXPECT_FALSE(m_editor->OpenScene(base::tString<base::BaseString>("Stage")));
  EXPECT_NE(cl_Editor::GetEditedScene(), nullptr) << "the scene open stays open";
  EXPECT_FALSE(fs::exists(m_data / "Scenes/Stage")) << "nothing written for it";
  EXPECT_NE(Log().find("ERROR: Editor: scene Stage has no folder"), std::string::npos);
  Step();  // draws "no active scene"
}

// A compile or a project save killed before its end leaves a temporary file beside the scene (of
// its compiled file, its protocol or its project file): opening the scene removes that scene's,
// and the editor's next start those of every listed scene, and nothing else of the folders.
TEST_F(EditorTest, TemporaryFilesOfKilledWritesGoAtTheNextStartOrOpen) {
  // Lists every path under Scenes whose name contains ".tmp", relative to the data folder and
  // sorted so the comparisons are stable.
  const auto leftovers = [&] {
    std::vector<std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(m_data / "Scenes"))
      if (e.path().filename().string().find(".tmp") != std::string::npos)
        files.push_back(fs::relative(e.path(), m_data).string());
    std::sort(files.begin(), files.end());
    return files;
  };
  // A writer of each file killed when it has begun: its temporary file stays, empty.
  for (const char* scene : {"Office", "Test"}) {
    // Three targets for each of two scenes give six leftovers: the compiled .dat beside the
    // folder, the protocol text and the project file.
    const std::string targets[] = {std::string("Scenes/") + scene + ".dat",
                                   std::string("Scenes/") + scene + "/" + scene + "_protocol.txt",
                                   std::string("Scenes/") + scene + "/ProjectFile.xml"};
    for (const std::string& target : targets) {
      // In the child, begin() starts the write and the process kills itself at once, so its
      // temporary file stays; if begin fails, _exit(1) ends the child without a signal and the
      // WIFSIGNALED check fails.
      const pid_t child = testsupport::ForkBound();
      ASSERT_GE(child, 0);
      if (child == 0) {
        base::cl_SafeFile out;
        if (out.begin(base::ToolPath(target))) ::kill(::getpid(), SIGKILL);
        _exit(1);
      }
      const int status = testsupport::Wait(child);
      ASSERT_TRUE(WIFSIGNALED(status)) << target;
    }
  }
  ASSERT_EQ(leftovers().size(), 6u);
  const std::string before = ReadText("Scenes/Office/ProjectFile.xml");
  // Opening Test, which is not listed, removes only Test's three leftovers, and Office's three
  // remain.
  ASSERT_NE(Open("Test"), nullptr) << "a scene not listed";
  for (const std::string& file : leftovers()) EXPECT_EQ(file.find("Test"), std::string::npos) << file;
  EXPECT_EQ(leftovers().size(), 3u);
  {
    // Constructing another editor runs the start-up sweep over the listed scenes, which removes
    // Office's leftovers but must not change its project file's bytes.
    cl_Editor restarted;  // Office is listed
  }
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
  EXPECT_EQ(ReadText("Scenes/Office/ProjectFile.xml"), before);
  EXPECT_NE(Log().find("Scene Office: removed 3 temporary file(s) of a write that was killed"), std::string::npos);
}

TEST_F(EditorTest, TheExportCompilesMissingScenesAndSkipsCompiledAndProjectlessOnes) {
  // Quay is removed from the list and Test, which has no project file here, is added; a planted
  // Stage.dat makes Stage count as already compiled.
  base::Variant& list = cl_Editor::GetSceneList();
  quillane::RemoveScene(list, "Quay");
  quillane::AddScene(list, "Test");
  std::ofstream(m_data / "Scenes/Stage.dat") << "compiled before";
  m_editor->ExportAllScenes();
  EXPECT_TRUE(fs::exists(m_data / "Scenes/Office.dat"));
  cl_Scene compiled;
  // The newly compiled Office loads, and the desk's sort line is still 379.
  EXPECT_TRUE(compiled.Load("Office"));
  EXPECT_EQ(compiled.FindLayer("desk")->GetYSort(), kDeskSortLine);
  EXPECT_EQ(ReadText("Scenes/Stage.dat"), "compiled before");
  EXPECT_FALSE(fs::exists(m_data / "Scenes/Test.dat"));
  const std::string log = Log();
  const size_t office = log.find("exporting Office\n"), stage = log.find("exporting Stage\n"),
               test = log.find("exporting Test\n");
  ASSERT_NE(office, std::string::npos);
  EXPECT_NE(log.find("scene complete.\n", office), std::string::npos);
  ASSERT_NE(stage, std::string::npos);
  ASSERT_NE(test, std::string::npos);
  // The skip message must come after Stage's export line and before Test's, which ties it to
  // Stage.
  EXPECT_LT(log.find("skipping... dat file exists.\n", stage), test) << "newer than its project, which it cannot be "
                                                                         "compared with";
  EXPECT_NE(log.find("Warning: Editor: Scenes/Test/ProjectFile.xml is missing", test), std::string::npos);
  // Each listed scene is in the outcome's counts.
  EXPECT_EQ(quillane::GetEditorStatus().text,
            "Export all scenes: 1 compiled, 1 already up to date, 1 without a project file");
  // The three counts add up to the three listed scenes, and a missing project file is counted
  // without setting the failure flag.
  EXPECT_FALSE(quillane::GetEditorStatus().failure);
}

}  // namespace
}  // namespace editortest
