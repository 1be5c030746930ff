// The editor while a level editor runs, walked under the crawler's rules (crawler_fixture.h):
// every entry of the editor menu over the dance editor's unsaved work (the train editor takes
// every click: the menu is not reached over it); the scene manager's buttons in the bare editor
// and where they were drawn under each level editor; the window's close button over each level
// editor's unsaved work and over the scene editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/app/ICMD.h"
#include "base/gui/GUI.h"
#include "crawler_fixture.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/SceneEditorPanel.h"
#include "quillane/scene/Scene.h"
#include "quillane/settings/TweakSettings.h"

namespace editortest {

// A step may open no window over a running level editor nor change the scene under it: its own
// entry and "Quit" ask first, every other window is refused in a box. The pointer reaches the
// menu over the dance editor; the train editor takes every click, its right click opening the
// board's own menu, so over it the editor menu is not reached at all.
TEST_F(EditorCrawl, EveryMenuEntryOverARunningLevelEditor) {
  const std::vector<std::string> entries = Entries("TestMenu", 600, 300);
  ASSERT_GE(entries.size(), 14u);
  ASSERT_NE(Open("Office"), nullptr) << Log();
  const std::set<base::cl_Window*> bare = Shown();
  for (const std::string& entry : entries)
    for (const bool ok : {true, false}) {
      ASSERT_NO_FATAL_FAILURE(WithUnsavedWork("Dance"));
      Walk(
          "Dance runs, " + entry, ok, [&] { ASSERT_TRUE(Menu(entry.c_str())) << entry; }, MenuEntryStep(entry));
      std::set<base::cl_Window*> keep = bare;
      if (base::cl_Window* running = Window("DanceGame")) keep.insert(running);
      CloseAllBut(keep);
    }
  CloseAllBut(bare);
  ASSERT_NO_FATAL_FAILURE(WithUnsavedWork("TrainTravel"));
  Walk("TrainTravel runs, a right click", false, [&] {
    RightClick(600, 300);
    EXPECT_EQ(Window("TestMenu"), nullptr) << "the editor menu opened over the train editor";
    EXPECT_FALSE(Gui().GetModalWindows().empty()) << "the board's menu did not open";
  });
  RecordProperty("steps", Steps());
}

// "Add" (its dialog answered both ways), "Edit" and "Remove" (its question answered both ways) with
// no scene chosen and with one, and the lazy compile box, pressed where the manager shows them: in
// the bare editor only the scene list may change, and only after a dialog that names it was
// answered Ok or Yes; under each level editor the presses land on that editor, which takes them.
TEST_F(EditorCrawl, EverySceneManagerButtonBareAndUnderALevelEditor) {
  const std::set<base::cl_Window*> bare = Shown();
  struct st_Press {
    const char* button;
    const char* row;  // the scene chosen first; "": none; "added": the one "Add" listed
  };
  const std::vector<std::string> shipped = {"Office", "Quay", "Stage"};  // scenes/scenes.xml
  for (const std::string under : {"", "Dance", "TrainTravel"}) {
    CloseAllBut(bare);
    ASSERT_TRUE(Menu("Manager"));  // before the level editor: the menu refuses it over one
    Step();
    if (!under.empty()) {
      ASSERT_NO_FATAL_FAILURE(WithUnsavedWork(under));
    }
    // Under a level editor nothing is added, so the scene removed is a shipped one.
    const char* removed = under.empty() ? "added" : "Quay";
    const st_Press presses[] = {{"Add", ""},         {"Edit", ""},        {"Remove", ""},   {"Remove", removed},
                                {"LazyCompile", ""}, {"LazyCompile", ""}, {"Edit", "Stage"}};
    for (const st_Press& press : presses)
      for (const bool ok : {false, true}) {
        const std::string button = press.button;
        const bool asks = button == "Add" || (button == "Remove" && *press.row);
        if (!ok && !asks) continue;  // no dialog to answer
        base::cl_Window* list = Window("SceneList");
        ASSERT_NE(list, nullptr) << "the manager closed before " << press.button;
        std::string row = press.row;
        if (row == "added") {
          const std::vector<std::string> rows = RowsOf(*list);
          const auto added = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) {
            return std::find(shipped.begin(), shipped.end(), r) == shipped.end();
          });
          ASSERT_NE(added, rows.end()) << "Add listed no scene";
          row = *added;
        }
        // The row chosen as the pointer chooses it; a row chosen before, let go with Ctrl.
        if (const std::string chosen = list->GetSelectedLabel().c_str(); !chosen.empty() && chosen != row) {
          base::cl_Window* was = Below(list, chosen.c_str());
          ASSERT_NE(was, nullptr);
          Mouse(base::ICMD::LEFT_DOWN, static_cast<int>(was->m_AbsRect.left) + 4,
                static_cast<int>(was->m_AbsRect.top) + 4, 0, 0, kCtrl);
          Mouse(base::ICMD::LEFT_UP, static_cast<int>(was->m_AbsRect.left) + 4,
                static_cast<int>(was->m_AbsRect.top) + 4);
        }
        if (!row.empty() && list->GetSelectedLabel() != row.c_str()) {
          ASSERT_TRUE(ClickEntry("SceneList", row.c_str())) << row;
        }
        Step();
        const std::string scenes = ReadText("scenes/scenes.xml");
        Walk((under.empty() ? "bare" : under + " runs") + ", " + button + " " + row, ok,
             [&] { ASSERT_TRUE(Click(press.button)) << press.button; });
        if (!under.empty()) {
          // What the level editor covers shows nothing and so asks nothing.
          EXPECT_EQ(Answered(), 0) << "a dialog opened from under the " << under << " editor";
          EXPECT_TRUE(ReadText("scenes/scenes.xml") == scenes) << "the scene list changed under the " << under;
        }
      }
    if (quillane::cl_Editor::GetEditedScene()) m_editor->CloseScene();
  }
  RecordProperty("steps", Steps());
}

// Closing the window over a level editor's unsaved work asks first: Yes ends the program, No
// keeps it and the work. The scene editor writes each change at once: closing ends the program
// with the change on disk.
TEST_F(EditorCrawl, ClosingTheWindowOverUnsavedWork) {
  const std::set<base::cl_Window*> bare = Shown();
  for (const std::string editor : {"TrainTravel", "Dance"}) {
    for (const bool ok : {true, false}) {
      ASSERT_NO_FATAL_FAILURE(WithUnsavedWork(editor));
      Walk("the window closed over the " + editor + " editor", ok, [&] { CloseWindow(); });
      EXPECT_EQ(Ended(), ok) << editor;
    }
    CloseAllBut(bare);
  }
  quillane::cl_Scene* scene = Open("Office");
  ASSERT_NE(scene, nullptr) << Log();
  ASSERT_TRUE(Menu("Editor"));
  Step();
  ASSERT_NE(Window(quillane::cl_SceneEditorPanel::kLabel), nullptr);
  // The locator "Start" chosen in the panel, then dragged on the floor.
  quillane::cl_SceneLocator* start = scene->FindLocator("Start");
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(OpenBranch("ResourceList", "Locators"));
  ASSERT_TRUE(ClickEntry("ResourceList", "Start"));
  Step();
  ASSERT_STREQ(quillane::g_SelectedElementLabel.c_str(), "Start");
  const base::tVector2<float> onScene = scene->WorldToScene(start->locator.GetPos());
  const base::tVector2<float> at = scene->SceneToScreen(onScene.x, onScene.y);
  const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
  const std::string project = ReadText("Scenes/Office/ProjectFile.xml");
  st_Step step;
  step.own = {"data/Scenes/Office/ProjectFile\\.xml"};
  Walk("the window closed over the scene editor", true,
       [&] {
         Mouse(base::ICMD::LEFT_DOWN, x, y);
         Mouse(base::ICMD::MOUSE_MOVE, x + 40, y + 10);
         Mouse(base::ICMD::LEFT_UP, x + 40, y + 10);
         Step();
         CloseWindow();
       },
       step);
  EXPECT_TRUE(Ended());
  EXPECT_NE(ReadText("Scenes/Office/ProjectFile.xml"), project) << "the moved locator is not on disk";
  RecordProperty("steps", Steps());
}

}  // namespace editortest
