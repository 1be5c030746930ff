// The names a modder types into every editor dialog that takes one, walked under the crawler's
// rules (crawler_fixture.h): the train editor's "Save as", the "Name:" field of its "Save" browser
// with no level chosen, its "Save scenario", the dance editor's save panel (each over work not yet
// saved and its own file, the modder's "mine.xml"), and the scene panel's name dialogs of a new
// hotspot and locator and the "Name:" of a new layer, over the Office. Each kind of name a modder
// may mistype is refused in the dialog with its reason: an empty one, one of blanks, one beginning
// or ending with a blank, one beginning with a dot, and for files one with a folder part or too
// long, for hotspots and locators one no script can answer ("a b", an extension, a folder part).
// A name an element of the group bears already is refused in the dialog too, not taken under
// another name. The good ones are taken: a file's name in another letter case or with its
// extension stands for the file on disk and is asked about (Yes, and in another step No), a fresh
// name is written, an element's name in another letter case is another name, and a layer takes
// any other text as its label but one holding a folder separator, which reads as a path.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "crawler_fixture.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/levels/DanceEditor.h"
#include "quillane/editor/levels/TrainTravelEditor.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

enum en_Outcome { REFUSED, ASKED, TAKEN };

struct st_Name {
  std::string text;
  en_Outcome outcome;
};

// The names typed into a file's save dialog; existing is the demo's file in another case.
std::vector<st_Name> FileNames(const std::string& existing, const std::string& fresh) {
  return {{existing, ASKED},        {"demo.xml", ASKED},        {"", REFUSED},
          {"   ", REFUSED},         {" demo", REFUSED},         {"demo ", REFUSED},
          {".hidden", REFUSED},     {"sub/x", REFUSED},         {std::string(255, 'x'), REFUSED},
          {fresh, TAKEN}};
}

TEST_F(EditorCrawl, EveryNameTypedIntoEverySaveDialog) {
  struct st_Dialog {
    const char* name;
    std::function<void()> open;  // the work not yet saved, the editor's own file "mine"
    std::function<void()> act;   // the dialog opened
    st_NameRule rule;
    std::function<std::string()> said;  // what the window says of the last save
  };
  const auto board = [this] { ASSERT_NO_FATAL_FAILURE(OpenBoard("mine.xml")); };
  const auto boardSays = [this] { return std::string(m_train->GetMessage().c_str()); };
  const st_Dialog dialogs[] = {
      {"Save as", board, [this] { PopupEntry(900, 300, "SaveAs"); }, {kLevels, ".xml"}, boardSays},
      {"Save, Name:", board, [this] { PopupEntry(900, 300, "Save"); }, {kLevels, ".xml"}, boardSays},
      {"Save scenario", board, [this] { PopupEntry(900, 300, "SaveScenario"); }, {kLevels, ".scr", true}, boardSays},
      {"Save dance", [this] { ASSERT_NO_FATAL_FAILURE(OpenRecording("mine.xml")); }, [this] { Key('F'); },
       {kDances, ".xml"}, [this] { return std::string(m_dance->GetOverlayText().c_str()); }},
  };
  int fresh = 0, refused = 0;
  const std::set<base::cl_Window*> bare = Shown();
  for (const st_Dialog& dialog : dialogs) {
    CloseAllBut(bare);  // the train editor takes every click: the dance editor's entry among them
    const std::string existing = dialog.rule.family ? "DEMO" : "Demo";
    for (st_Name name : FileNames(existing, "fresh" + std::to_string(++fresh))) {
      // A scenario's name names a family of new files: none is asked about.
      if (dialog.rule.family && name.outcome == ASKED) name.outcome = TAKEN;
      for (const bool ok : {true, false}) {
        if (!ok && name.outcome != ASKED) continue;
        SCOPED_TRACE(std::string(dialog.name) + " \"" + name.text.substr(0, 12) + "\"");
        ASSERT_NO_FATAL_FAILURE(dialog.open());
        st_Step step;
        step.names = dialog.rule;
        step.typed = name.text;
        Walk("typed", ok, dialog.act, step);
        if (name.outcome == REFUSED) {
          ++refused;
          EXPECT_NE(Refusal().find("refused"), std::string::npos) << "not refused in the dialog; " << dialog.said();
        } else {
          EXPECT_EQ(Refusal(), "") << "a good name refused";
        }
        if (name.text.starts_with("fresh")) {
          const fs::path folder = m_data / dialog.rule.folder;
          EXPECT_TRUE(dialog.rule.family ? fs::exists(folder / (name.text + "_0.scr"))
                                         : fs::exists(folder / (name.text + ".xml")))
              << "Ok on a fresh name wrote nothing; " << dialog.said();
        }
      }
    }
  }
  RecordProperty("steps", Steps());
  RecordProperty("refused", refused);
}

// The scene panel's names over the Office: a hotspot's (its corners clicked, then Enter) and a
// locator's (the floor clicked, then Enter) in their name dialogs, a layer's in the file browser's
// "Name:" (a picture chosen, the crop tool's rectangle taken). A refused name is said in the dialog
// and leaves the project as it was (the crawler's rule); a name taken is written into it.
TEST_F(EditorCrawl, EveryNameTypedIntoTheScenePanelsDialogs) {
  ASSERT_NE(Open("Office"), nullptr) << Log();
  ASSERT_TRUE(Menu("Editor"));
  Step();
  ASSERT_NE(Window("ResourceList"), nullptr) << Log();
  const std::set<base::cl_Window*> panel = Shown();
  const auto add = [this](const char* group) {
    ASSERT_TRUE(ClickEntry("ResourceList", group)) << group;
    Step();
    ASSERT_TRUE(Click("Add"));
    Step();
  };
  const auto click = [this](int x, int y) {
    Mouse(base::ICMD::MOUSE_MOVE, x, y);
    Mouse(base::ICMD::LEFT_DOWN, x, y);
    Mouse(base::ICMD::LEFT_UP, x, y);
    Step(0.0f);
  };
  struct st_Dialog {
    const char* group;
    std::function<void()> act;
    std::vector<st_Name> names;
  };
  const std::vector<st_Name> bad = {{"", REFUSED},      {"   ", REFUSED},  {" lamp2", REFUSED},
                                    {"lamp2 ", REFUSED}, {".lamp2", REFUSED}};
  const auto with = [&bad](std::vector<st_Name> more) {
    more.insert(more.begin(), bad.begin(), bad.end());
    return more;
  };
  const std::vector<st_Name> callable = {
      {"a b", REFUSED}, {"lamp2.xml", REFUSED}, {"sub/lamp2", REFUSED}, {"LAMP", TAKEN}, {"Lamp_2", TAKEN}};
  // A name of the group's element is refused (the scene would rename the new one); the same
  // letters in another case are another name, as the scene and the scripts look names up.
  const auto taken = [&with, &callable](const std::string& name, const std::string& otherCase) {
    std::vector<st_Name> names = with(callable);
    names.push_back({name, REFUSED});
    names.push_back({otherCase, TAKEN});
    return names;
  };
  const st_Dialog dialogs[] = {
      {"HotSpots",
       [&] {
         add("HotSpots");
         for (const auto& [x, y] : {std::pair{400, 300}, {500, 300}, {450, 400}}) click(x, y);
         Key(base::key::Enter);
       },
       taken("door", "DOOR")},
      {"Locators",
       [&] {
         add("Locators");
         click(500, 500);
         Key(base::key::Enter);
       },
       taken("door_walk", "Door_Walk")},
      {"BackgroundElements",
       [&] {
         add("BackgroundElements");
         // The picture's row: the name is typed over the file's name it puts in "Name:".
         base::cl_Window* files = Dialog() ? Below(Dialog(), "FileNames") : nullptr;
         ASSERT_NE(files, nullptr) << "no file browser";
         ASSERT_TRUE(PressMiddle(Below(files, "background.tga")));
         Step(0.0f);
       },
       with({{"LAMP", TAKEN}, {"wall.tga", TAKEN}, {"sub/wall", REFUSED}, {"wall left", TAKEN}, {"background", REFUSED}})},
  };
  st_Step step;
  step.own = {"data/Scenes/Office/.*", "data/Scenes/Office\\.dat"};
  int refused = 0;
  for (const st_Dialog& dialog : dialogs)
    for (const st_Name& name : dialog.names) {
      SCOPED_TRACE(std::string(dialog.group) + " \"" + name.text + "\"");
      RestoreFromData("Scenes/Office");
      CloseAllBut(panel);
      Step();
      const std::string before = ReadText("Scenes/Office/ProjectFile.xml");
      step.typed = name.text;
      Walk("named", true, dialog.act, step);
      const std::string after = ReadText("Scenes/Office/ProjectFile.xml");
      if (name.outcome == REFUSED) {
        ++refused;
        EXPECT_NE(Refusal(), "") << "not refused in the dialog";
        EXPECT_TRUE(after == before) << "the project changed";
      } else {
        EXPECT_EQ(Refusal(), "") << "a good name refused";
        EXPECT_NE(after.find("label=\"" + name.text + "\""), std::string::npos) << "not in the project";
      }
    }
  RecordProperty("steps", Steps());
  RecordProperty("refused", refused);
}

}  // namespace
}  // namespace editortest
