// What a view over the whole window hides takes no input. The scene manager is opened first, over
// the Office with its locators shown; then each view that covers the window (every game and
// level editor of the menu, the character viewer) is opened from the menu over it, and every kind
// of input the pointer and the keys give lands where the manager's scene row, its "Remove",
// "Edit", "Add" and lazy-compile box, and the scene's locator "Start" were drawn. Whatever the
// view does with them, the manager takes none: the scene list and the scene's project stay byte
// for byte, no box or dialog of the manager opens, its list keeps no selection and the box keeps
// its tick. Each view is then left by Escape, and the manager by its menu entry, as a modder
// leaves them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "base/gui/GUI.h"
#include "crawler_fixture.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/SceneManager.h"
#include "quillane/scene/Scene.h"

namespace editortest {
namespace {

constexpr uint8_t kWheelCommand = 11;  // the input device's wheel; its signed delta is the first extra word

struct st_Spot {
  std::string name;
  int x = 0, y = 0;
};

// The middle of where w was drawn last.
st_Spot SpotOf(const std::string& name, const base::cl_Window* w) {
  const base::st_ScreenRect& r = w->m_AbsRect;
  return {name, static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2)};
}

}  // namespace

TEST_F(EditorCrawl, WhatAViewOverTheWholeWindowHidesTakesNoInput) {
  const std::string list = ReadText("scenes/scenes.xml"), project = ReadText("Scenes/Office/ProjectFile.xml");
  quillane::SceneDisplay().showLocators = true;  // a press on a shown locator grabs it
  const std::vector<std::string> covers = {"Dance", "TrainTravel", "Book", "Wiretap", "Decoder", "Sabotage",
                                           "CharacterViewer"};
  for (const std::string& cover : covers) {
    SCOPED_TRACE("under " + cover);
    if (!quillane::cl_Editor::GetEditedScene()) {
      ASSERT_NE(Open("Office"), nullptr) << Log();
    }
    ASSERT_TRUE(Menu("Manager"));
    Step();
    auto* manager = dynamic_cast<quillane::cl_SceneManagerPanel*>(Gui().FindChild("Scene Manager"));
    ASSERT_NE(manager, nullptr);
    base::cl_Window* rows = Below(manager, "SceneList");
    ASSERT_NE(rows, nullptr);
    base::cl_Window* lazy = Below(manager, "LazyCompile");
    ASSERT_NE(lazy, nullptr);
    const int ticked = lazy->m_Value.get_int();
    std::vector<st_Spot> spots;
    for (const char* button : {"Remove", "Edit", "Add"}) spots.push_back(SpotOf(button, Below(manager, button)));
    spots.insert(spots.begin(), SpotOf("the row Office", Below(rows, "Office")));
    spots.push_back(SpotOf("lazy compile", lazy));
    if (quillane::cl_Scene* scene = quillane::cl_Editor::GetEditedScene()) {
      const quillane::cl_SceneLocator* start = scene->FindLocator("Start");
      ASSERT_NE(start, nullptr);
      const base::tVector2<float> onScene = scene->WorldToScene(start->locator.GetPos());
      const base::tVector2<float> at = scene->SceneToScreen(onScene.x, onScene.y);
      spots.push_back({"the locator Start", static_cast<int>(at.x), static_cast<int>(at.y)});
    }

    ASSERT_TRUE(Menu(cover.c_str()));
    Step();
    base::cl_Window* view = Gui().GetCover();
    ASSERT_NE(view, nullptr) << cover << " covers nothing";
    const auto expectNothingTaken = [&](const std::string& what) {
      SCOPED_TRACE(what);
      EXPECT_TRUE(ReadText("scenes/scenes.xml") == list) << "scenes/scenes.xml changed:\n"
                                                         << ReadText("scenes/scenes.xml");
      EXPECT_TRUE(ReadText("Scenes/Office/ProjectFile.xml") == project) << "the Office's project changed";
      for (const char* label : {"DialogBox", "NewScene", "Scene Editor"})
        EXPECT_EQ(Window(label), nullptr) << label << " opened";
      EXPECT_EQ(Gui().FindChild("Scene Manager"), manager) << "the manager closed";
      EXPECT_STREQ(rows->GetSelectedLabel().c_str(), "");
      EXPECT_EQ(lazy->m_Value.get_int(), ticked);
    };
    for (const st_Spot& spot : spots) {
      const int x = spot.x, y = spot.y;
      Mouse(base::ICMD::MOUSE_MOVE, x, y);
      Mouse(base::ICMD::LEFT_DOWN, x, y);
      Mouse(base::ICMD::MOUSE_MOVE, x + 30, y + 10);  // a drag, as on a locator
      Mouse(base::ICMD::LEFT_UP, x + 30, y + 10);
      Mouse(base::ICMD::MOUSE_MOVE, x, y);
      StepShown(1.0f);  // the root hands the click on once its double-click time has passed
      expectNothingTaken("a click at " + spot.name);
      for (int press = 0; press < 2; ++press) {  // the second press makes a double click
        Mouse(base::ICMD::LEFT_DOWN, x, y);
        Mouse(base::ICMD::LEFT_UP, x, y);
      }
      base::ICMD wheel = frametest::Mouse(kWheelCommand, x, y);
      wheel.extra[0] = static_cast<uint16_t>(-120);
      Input(wheel);
      Mouse(base::ICMD::MIDDLE_DOWN, x, y);
      Mouse(base::ICMD::MIDDLE_UP, x, y);
      StepShown(1.0f);
      expectNothingTaken("a double click, the wheel and the middle button at " + spot.name);
      // The right button opens the view's own menu, or the editor's: Escape leaves it.
      Mouse(base::ICMD::RIGHT_DOWN, x, y);
      Mouse(base::ICMD::RIGHT_UP, x, y);
      StepShown();
      if (!Gui().GetModalWindows().empty() || Window("TestMenu")) {
        Key(base::key::Escape);
        StepShown();
      }
      expectNothingTaken("a right click at " + spot.name);
    }
    // The keys a list or a button takes: moving the selection, pressing the one selected.
    Mouse(base::ICMD::MOUSE_MOVE, spots.front().x, spots.front().y);
    for (const uint8_t key : {base::key::Down, base::key::Up, base::key::Enter, base::key::Space, base::key::Delete,
                              base::key::Tab}) {
      Key(key);
      Key(key, 0, false);
      StepShown();
      expectNothingTaken("the key " + std::to_string(key));
    }
    if (HasFailure()) break;  // one view's failures tell the fault; the next would repeat them
    // Left as a modder leaves it: Escape on the view, then the manager's own menu entry.
    Mouse(base::ICMD::MOUSE_MOVE, 600, 300);
    Key(base::key::Escape);
    Step();
    ASSERT_EQ(Gui().GetCover(), nullptr) << cover << " is not left by Escape";
    ASSERT_TRUE(Menu("Manager"));
    Step();
    ASSERT_EQ(Gui().FindChild("Scene Manager"), nullptr) << "the manager's entry does not close it";
  }
}

}  // namespace editortest
