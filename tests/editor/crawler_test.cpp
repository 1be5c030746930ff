// The editors walked entry by entry (the walk's rules in crawler_fixture.h): every button of the
// editor menu, of the train board's two popups, every key the dance editor takes, every button of
// the scene panel and every element its "Add" offers (the placement tools), each pressed twice over
// the demo's own levels, dances and scene project, its dialogs answered once with Ok, once with
// Escape. A name the step's dialog shows stands for the one file it may write. Every list that
// takes a row takes it by a double click.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "base/data/Variant.h"
#include "base/data/VariantTools.h"
#include "base/data/Xml.h"
#include "base/gui/GUI.h"
#include "crawler_fixture.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/SceneList.h"
#include "quillane/scene/Scene.h"
#include "quillane/editor/levels/DanceEditor.h"
#include "quillane/editor/levels/TrainTravelEditor.h"
#include "write_faults.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

// The editor menu's entries from the bare editor, each window they open closed again after.
TEST_F(EditorCrawl, EditorMenu) {
  const std::vector<std::string> entries = Entries("TestMenu", 600, 300);
  ASSERT_GE(entries.size(), 14u);
  const std::set<base::cl_Window*> bare = Shown();
  for (const std::string& entry : entries)
    for (const bool ok : {true, false}) {
      Walk(entry, ok, [&] { ASSERT_TRUE(Menu(entry.c_str())) << entry; }, MenuEntryStep(entry));
      CloseAllBut(bare);
    }
  RecordProperty("steps", Steps());
}

// Every entry of the board's popup and of a station's, over a level loaded from the folder with
// two stations added and not saved: a save writes the board's own file, or the one its dialog
// names; the play-test its own copy of the board.
TEST_F(EditorCrawl, TrainBoardMenus) {
  const std::set<base::cl_Window*> bare = Shown();
  ASSERT_NO_FATAL_FAILURE(OpenBoard("demo.xml"));
  const std::vector<std::string> board = Entries("TrainTravelContextMenu", 900, 300);
  const std::vector<std::string> station = Entries("TrainTravelContextMenuNode", kStationX + 10, kStationY + 10);
  ASSERT_GE(board.size(), 13u);
  ASSERT_GE(station.size(), 10u);
  for (const bool onStation : {false, true})
    for (const std::string& entry : onStation ? station : board)
      for (const bool ok : {true, false}) {
        ASSERT_NO_FATAL_FAILURE(OpenBoard("demo.xml"));
        st_Step step;
        step.avoid = "demo.xml";
        if (entry == "Play" || entry == "PlayQuick") step.own = {std::string("data/") + kLevels + "__tmp\\.xml"};
        if (entry == "Save" || entry == "SaveAs") step.names = st_NameRule{kLevels, ".xml"};
        if (entry == "SaveScenario") step.names = st_NameRule{kLevels, ".scr", true};
        const int x = onStation ? kStationX + 10 : 900, y = onStation ? kStationY + 10 : 300;
        Walk(entry, ok, [&] { PopupEntry(x, y, entry); }, step);
        std::set<base::cl_Window*> keep = bare;
        if (base::cl_Window* train = Window("TrainTravelGame")) keep.insert(train);
        CloseAllBut(keep);
      }
  RecordProperty("steps", Steps());
}

// Every key the dance editor takes, over a recording not yet saved; F's panel saves under the
// name it shows.
TEST_F(EditorCrawl, DanceKeys) {
  const std::set<base::cl_Window*> bare = Shown();
  const uint8_t keys[] = {base::key::Enter, 'Q', 'A', 'W', 'S', 'F', 'R', 'L', 'P', 'D', base::key::Up,
                          base::key::Down, base::key::F1, base::key::F2, base::key::F3, base::key::Escape};
  for (const uint8_t key : keys)
    for (const bool ok : {true, false}) {
      ASSERT_NO_FATAL_FAILURE(OpenRecording());
      char name[16];
      std::snprintf(name, sizeof name, "key %d", key);
      st_Step step;
      step.names = st_NameRule{kDances, ".xml"};
      step.avoid = "mine.xml";
      Walk(name, ok, [&] { Key(key); }, step);
      std::set<base::cl_Window*> keep = bare;
      if (base::cl_Window* dance = Window("DanceGame")) keep.insert(dance);
      CloseAllBut(keep);
    }
  RecordProperty("steps", Steps());
}

// The scene panel over the Office: "Add" on each of its groups (the placement tools, the light
// type dialog and the file browser for the layers), then every other button over an element of
// the first group that has one. The scene's own project, compiled scene and protocol may be
// written.
TEST_F(EditorCrawl, ScenePanelAndPlacementTools) {
  const std::set<base::cl_Window*> bare = Shown();
  st_Step step;
  step.own = {"data/Scenes/Office/.*", "data/Scenes/Office\\.dat"};  // the scene's own, written at each change
  std::set<base::cl_Window*> panel;
  // Each entry over the scene as shipped: the panel opened again where the last one changed a
  // file of the scene or left it.
  const auto openPanel = [&] {
    if (!RestoreFromData("Scenes/Office") && Window("ResourceList")) {
      CloseAllBut(panel);
      return;
    }
    CloseAllBut(bare);
    m_editor->CloseScene();
    Step();
    ASSERT_NE(Open("Office"), nullptr) << Log();
    ASSERT_TRUE(Menu("Editor"));
    Step();
    ASSERT_NE(Window("ResourceList"), nullptr) << Log();
    panel = Shown();
  };
  ASSERT_NO_FATAL_FAILURE(openPanel());
  const std::vector<std::string> groups = Rows("ResourceList");
  ASSERT_FALSE(groups.empty());
  // The first group with an element, and that element's row.
  std::string group, element;
  if (const base::cl_Window* tree = Window("ResourceList"))
    for (int i = 0; i < tree->m_Value.size() && element.empty(); ++i)
      if (tree->m_Value[i].size() > 0) {
        base::tString<base::BaseString> g, e;
        tree->m_Value[i].get_attribute_string("label", g);
        tree->m_Value[i][0].get_attribute_string("label", e);
        group = g.c_str(), element = e.c_str();
      }
  ASSERT_FALSE(element.empty()) << "no element in the Office";

  const auto walk = [&](const std::string& name, const std::function<void()>& choose, const char* button) {
    for (const bool ok : {true, false}) {
      ASSERT_NO_FATAL_FAILURE(openPanel());
      choose();
      Walk(name, ok, [&] { ASSERT_TRUE(Click(button)) << button; }, step);
    }
  };
  for (const std::string& g : groups)
    walk("Add to " + g, [&] { ASSERT_TRUE(ClickEntry("ResourceList", g.c_str())) << g; Step(); }, "Add");
  for (const char* button : {"Remove", "Edit", "Up", "Down", "Test", "Compile"}) {
    // "Remove" takes the element out of the project on disk: only after its question named the
    // file and was answered Yes.
    const st_Step kept = step;
    if (std::string(button) == "Remove") step.own = {};
    walk(
        button,
        [&] {
          // The group opened by its arrow, then the element's row pressed.
          ASSERT_TRUE(OpenBranch("ResourceList", group.c_str())) << group;
          ASSERT_TRUE(ClickEntry("ResourceList", element.c_str())) << element;
          Step();
        },
        button);
    step = kept;
  }
  RecordProperty("steps", Steps());
}

// Every list whose row a button takes takes it by a double click on the row, as a modder opens a
// row: the manager's scenes ("Edit") and its Add dialog's folders ("Ok"), the scene panel's
// elements ("Edit" of a layer), the nav mesh "Select" list, the light types and the light's
// picture, the character viewer's "New character" folders.
TEST_F(EditorCrawl, EveryListTakesItsRowByADoubleClick) {
  fs::create_directories(m_data / "Scenes/Attic");
  fs::create_directories(m_data / "characters/newcomer");  // a folder no character is set up from
  // Two presses on the row, the second within the double click's time.
  const auto pressTwice = [this](const char* control, const char* row) {
    base::cl_Window* list = Window(control);
    const base::cl_Window* line = list ? Below(list, row) : nullptr;
    ASSERT_NE(line, nullptr) << control << ": no row " << row;
    const int x = static_cast<int>(line->m_AbsRect.left) + 20;
    const int y = static_cast<int>((line->m_AbsRect.top + line->m_AbsRect.bottom) / 2);
    Mouse(base::ICMD::MOUSE_MOVE, x, y);
    for (int press = 0; press < 2; ++press) {
      Mouse(base::ICMD::LEFT_DOWN, x, y);
      Mouse(base::ICMD::LEFT_UP, x, y);
    }
    Step();
  };
  // A dialog's row taken: the dialog has closed.
  const auto twice = [&](const char* control, const char* row) {
    ASSERT_NO_FATAL_FAILURE(pressTwice(control, row));
    EXPECT_EQ(Window(control), nullptr) << control << ": the dialog did not take the row " << row;
  };
  // The open scene's group selected and its "Add" pressed.
  const auto addTo = [this](const char* group) {
    ASSERT_TRUE(ClickEntry("ResourceList", group));
    Step();
    ASSERT_TRUE(Click("Add"));
    Step();
  };
  const auto scenes = [] {
    base::Variant list;
    base::xml::read_file(list, base::ToolPath("scenes/scenes.xml"));
    return quillane::IsSceneListed(list, "Attic");
  };
  ASSERT_TRUE(Menu("Manager"));
  Step();
  ASSERT_TRUE(Click("Add"));
  Step();
  ASSERT_NO_FATAL_FAILURE(twice("SceneNames", "Attic"));
  EXPECT_TRUE(scenes()) << "the folder chosen was not added";
  Step();
  ASSERT_NO_FATAL_FAILURE(twice("SceneList", "Office"));
  ASSERT_NE(quillane::cl_Editor::GetEditedScene(), nullptr) << "Edit did not open the scene";
  Step();

  ASSERT_TRUE(OpenBranch("ResourceList", "BackgroundElements"));
  Step();
  ASSERT_NO_FATAL_FAILURE(pressTwice("ResourceList", "background"));
  EXPECT_NE(Window("LayerEditor"), nullptr) << "a layer's row is its Edit";
  Key(base::key::Escape);
  Step();

  const size_t navMeshes = quillane::cl_Editor::GetEditedScene()->NavMeshes.size();
  ASSERT_NO_FATAL_FAILURE(addTo("NavMeshes"));
  ASSERT_NO_FATAL_FAILURE(twice("Items", "navmesh.xml"));
  Step();
  EXPECT_EQ(quillane::cl_Editor::GetEditedScene()->NavMeshes.size(), navMeshes + 1) << Log();

  const size_t lights = quillane::cl_Editor::GetEditedScene()->Lights.size();
  ASSERT_NO_FATAL_FAILURE(addTo("Lights"));
  ASSERT_NO_FATAL_FAILURE(twice("LightTypeList", "ambient light"));
  ASSERT_NE(Window("FileNames"), nullptr) << "the light's picture is asked next";
  ASSERT_NO_FATAL_FAILURE(twice("FileNames", "light_office.tga"));
  Step();
  EXPECT_EQ(quillane::cl_Editor::GetEditedScene()->Lights.size(), lights + 1) << Log();

  CloseAllBut({});
  ASSERT_TRUE(Menu("CharacterViewer"));
  Step();
  ASSERT_TRUE(Click("New Character"));
  Step();
  const std::vector<std::string> folders = Rows("CharacterNames");
  ASSERT_FALSE(folders.empty()) << "no folder to set up";
  ASSERT_NO_FATAL_FAILURE(twice("CharacterNames", folders.front().c_str()));
  EXPECT_NE(Window("SetupCharacter"), nullptr) << "the folder's set-up did not open";
}

// The property menus the panel's "Edit" opens stay open after "Ok": each menu's check box turned
// and "Ok" pressed twice at once, then once, then once while the project cannot be written (each
// way a write fails) and once after it is put back. Each time the program goes on, and the project
// file holds what the box shows: after the refused write the box keeps what was pressed, which the
// next "Ok" writes.
// ERROR lines come only from the refused writes.
TEST_F(EditorCrawl, EveryPropertyMenuWritesWhatItShowsAtEachOk) {
  const fs::path project = m_data / "Scenes/Office/ProjectFile.xml";
  {
    // A sky, which the Office has none of, for the sky's menu.
    std::string text = ReadText("Scenes/Office/ProjectFile.xml");
    const std::string empty = "<HeavenElements/>";
    ASSERT_NE(text.find(empty), std::string::npos);
    text.replace(text.find(empty), empty.size(),
                 "<HeavenElements><Layer label=\"sky\" file=\"crate.tga\" x=\"0\" y=\"0\" w=\"1024\" h=\"640\" "
                 "scroll=\"0\" scroll_step=\"0.1\"/></HeavenElements>");
    std::ofstream(project, std::ios::trunc) << text;
  }
  ASSERT_NE(Open("Office"), nullptr) << Log();
  ASSERT_TRUE(Menu("Editor"));
  Step();
  ASSERT_NE(Window("ResourceList"), nullptr) << Log();
  struct st_Menu {
    const char* group;
    const char* element;
    const char* menu;
    const char* box;        // the check box turned
    const char* attribute;  // where the file keeps it
  };
  const st_Menu menus[] = {{"HeavenElements", "sky", "HeavenEditor", "Scroll", "scroll"},
                           {"BackgroundElements", "background", "LayerEditor", "UseBackgroundPixel", "use_background_pixels"},
                           {"StageElements", "desk", "LayerEditor", "UseBackgroundPixel", "use_background_pixels"},
                           {"StageElements", "lamp", "TextureStripEditor", "use_blur", "use_blur"}};
  // The attribute as the file holds it; "0" when absent, as the menus read it.
  const auto stored = [&](const st_Menu& m) {
    base::Variant tree;
    if (!base::xml::read_file(tree, base::ToolPath(project.string()))) return std::string("(unreadable)");
    base::Variant* group = tree.get_element(m.group);
    const base::Variant* element = group ? base::variant_find_element_by_attribute_value(*group, "label", m.element) : nullptr;
    base::tString<base::BaseString> value("0");
    if (element) element->get_attribute_string(m.attribute, value);
    return std::string(value.c_str());
  };
  const auto box = [&](const st_Menu& m) {
    base::cl_Window* menu = Window(m.menu);
    return menu ? Below(menu, m.box) : nullptr;
  };
  const auto shown = [&](const st_Menu& m) {
    const base::cl_Window* turned = box(m);
    return turned ? std::to_string(turned->m_Value.get_int()) : std::string("(no box)");
  };
  const auto ok = [&](const st_Menu& m, int presses) {
    base::cl_Window* menu = Window(m.menu);
    ASSERT_NE(menu, nullptr) << "the menu closed";
    const size_t logged = Log().size();
    ASSERT_TRUE(PressMiddle(Below(menu, "Ok")));
    for (int i = 1; i < presses; ++i) {
      Mouse(base::ICMD::LEFT_DOWN, m_mouseX, m_mouseY);
      Mouse(base::ICMD::LEFT_UP, m_mouseX, m_mouseY);
    }
    Step();
    Step();  // a menu follows a scene read again at its next frame
    ASSERT_NE(Window(m.menu), nullptr) << "the menu closed";
    if (presses > 1) ExpectRefusalStillSaid(logged);
  };
  // The log since `from` holds no ERROR line; where it ends now.
  const auto noError = [this](size_t from) {
    const std::string log = Log();
    EXPECT_EQ(log.find("ERROR:", from), std::string::npos) << log.substr(from);
    return log.size();
  };
  size_t logged = Log().size();
  for (const st_Menu& m : menus) {
    SCOPED_TRACE(std::string(m.group) + "/" + m.element);
    ASSERT_TRUE(OpenBranch("ResourceList", m.group));
    ASSERT_TRUE(ClickEntry("ResourceList", m.element));
    Step();
    ASSERT_TRUE(Click("Edit"));
    Step();
    ASSERT_NE(Window(m.menu), nullptr) << Log();
    for (const int presses : {2, 1}) {
      ASSERT_TRUE(PressMiddle(box(m)));
      ASSERT_NO_FATAL_FAILURE(ok(m, presses));
      EXPECT_EQ(stored(m), shown(m)) << presses << " presses";
    }
    for (const st_WriteFaultCase& way : WriteFaults()) {
      SCOPED_TRACE(way.name);
      const std::string before = stored(m);
      {
        cl_BrokenWrite broken(way.fault, project);
        if (!broken.Made()) continue;
        logged = noError(logged);
        ASSERT_TRUE(PressMiddle(box(m)));
        ASSERT_NO_FATAL_FAILURE(ok(m, 1));
        if (way.fault == en_WriteFault::Deleted) {
          EXPECT_TRUE(AnswerQuestion(false)) << "not asked";
        }
      }
      Step();
      logged = Log().size();  // the refused write says so
      EXPECT_EQ(stored(m), before) << "the refused write";
      EXPECT_NE(shown(m), before) << "the box after the refused write keeps what was pressed";
      ASSERT_NO_FATAL_FAILURE(ok(m, 1));
      EXPECT_NE(stored(m), before) << "after the file was put back";
      EXPECT_EQ(stored(m), shown(m)) << "after the file was put back";
    }
    logged = noError(logged);
    ASSERT_TRUE(Click("Edit"));  // the panel's second "Edit" closes the menu
    Step();
    EXPECT_EQ(Window(m.menu), nullptr);
  }
}

}  // namespace
}  // namespace editortest
