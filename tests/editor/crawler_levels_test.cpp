// The editor while a level editor runs, walked under the crawler's rules (crawler_fixture.h):
// every entry of the editor menu over each level editor holding work not yet saved; the scene
// manager's buttons in the bare editor and under each level editor; the window's close button
// over each level editor's unsaved work and over the scene editor. The dance editor lets the
// pointer reach the menu; the train editor takes every click, so there the menu and the manager
// are pressed as their events.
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
#include "quillane/editor/SceneManager.h"
#include "quillane/scene/Scene.h"
#include "quillane/settings/TweakSettings.h"

namespace editortest {

// A step may open no window over a running level editor nor change the scene under it: its own
// entry and "Quit" ask first, every other window is refused in a box.
TEST_F(EditorCrawl, EveryMenuEntryOverARunningLevelEditor) {
  const std::vector<std::string> entries = Entries("TestMenu", 600, 300);
  ASSERT_GE(entries.size(), 14u);
  ASSERT_NE(Open("Office"), nullptr) << Log();
  const std::set<base::cl_Window*> bare = Shown();
  for (const std::string editor : {"Dance", "TrainTravel"}) {
    for (const std::string& entry : entries)
      for (const bool ok : {true, false}) {
        ASSERT_NO_FATAL_FAILURE(WithUnsavedWork(editor));
        Walk(editor + " runs, " + entry, ok,
             [&] {
               if (editor == "Dance") {
                 ASSERT_TRUE(Menu(entry.c_str())) << entry;
               } else {
                 MenuEvent(entry);
               }
             },
             MenuEntryStep(entry));
        std::set<base::cl_Window*> keep = bare;
        for (const char* label : {"DanceGame", "TrainTravelGame"})
          if (base::cl_Window* running = Window(label)) keep.insert(running);
        CloseAllBut(keep);
      }
    CloseAllBut(bare);
  }
  RecordProperty("steps", Steps());
}

// "Add" (its dialog answered both ways), "Edit" and "Remove" with no scene chosen and with one,
// and the lazy compile box: only the scene list may change, and over a level editor "Edit" opens
// nothing.
TEST_F(EditorCrawl, EverySceneManagerButtonBareAndUnderALevelEditor) {
  const std::set<base::cl_Window*> bare = Shown();
  st_Step listed;
  listed.own = {"data/scenes/scenes\\.xml"};  // the manager's own list, written after every change
  struct st_Press {
    const char* button;
    const char* row;  // the scene chosen first; "": none; "added": the one "Add" listed
  };
  const st_Press presses[] = {{"Add", ""}, {"Edit", ""}, {"Remove", ""}, {"Remove", "added"}, {"LazyCompile", ""},
                              {"LazyCompile", ""}, {"Edit", "Stage"}};
  const std::vector<std::string> shipped = {"Office", "Quay", "Stage"};  // scenes/scenes.xml
  for (const std::string under : {"", "Dance", "TrainTravel"}) {
    CloseAllBut(bare);
    ASSERT_TRUE(Menu("Manager"));  // before the level editor: the menu refuses it over one
    Step();
    if (!under.empty()) {
      ASSERT_NO_FATAL_FAILURE(WithUnsavedWork(under));
    }
    for (const st_Press& press : presses)
      for (const bool ok : {true, false}) {
        const std::string button = press.button;
        if (!ok && button != "Add") continue;  // no dialog to answer
        if (!under.empty() && button == "LazyCompile") continue;  // a box, which takes no event
        auto* manager = dynamic_cast<quillane::cl_SceneManagerPanel*>(Gui().FindChild("Scene Manager"));
        ASSERT_NE(manager, nullptr) << "the manager closed before " << press.button;
        base::cl_Window* list = manager->FindByLabel("SceneList");
        ASSERT_NE(list, nullptr);
        list->ClearSelection();
        std::string row = press.row;
        if (row == "added") {
          const std::vector<std::string> rows = RowsOf(*list);
          const auto added = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) {
            return std::find(shipped.begin(), shipped.end(), r) == shipped.end();
          });
          ASSERT_NE(added, rows.end()) << "Add listed no scene";
          row = *added;
        }
        if (!row.empty()) list->Select(base::tString<base::BaseString>(row.c_str()), true);
        Walk((under.empty() ? "bare" : under + " runs") + ", " + button + " " + row, ok,
             [&] {
               if (under.empty()) {
                 ASSERT_TRUE(Click(press.button)) << press.button;
               } else {
                 manager->ProcessEvent(Button(press.button));
               }
             },
             listed);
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
  // The locator "Start" dragged on the floor, chosen as the panel's selection chooses it.
  quillane::cl_SceneLocator* start = scene->FindLocator("Start");
  ASSERT_NE(start, nullptr);
  quillane::g_SelectedElementLabel = "Start";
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
