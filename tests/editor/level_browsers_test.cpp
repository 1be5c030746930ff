// The level editors' file browsers list levels, scenarios, move lists and songs: files that are no
// pictures. Each of them, opened as the modder opens it and a file chosen in it, shows no picture
// and no picture field (neither the picture browser's placeholder, a size nor an empty box's
// checkerboard), no "Name:" but in a save (no "Default" to pick a file by), and reads none, also
// while a scene is open (a level was looked up as a picture in that scene's folder: "ERROR:
// Scenes/Office/demo.xml: no loader for this file format") and when its row is pressed again (its
// empty path was: "ERROR: : no loader ..."). The log has no error.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/app/KeyCode.h"
#include "base/gui/GUI.h"
#include "crawler_fixture.h"
#include "quillane/editor/Editor.h"

namespace editortest {
namespace {

TEST_F(EditorCrawl, TheLevelBrowsersShowAndReadNoPicture) {
  const std::set<base::cl_Window*> bare = Shown();
  struct st_Browser {
    const char* name;
    std::function<void()> open;
    const char* file;  // the row chosen
  };
  const st_Browser browsers[] = {
      {"train: Load level", [this] { PopupEntry(900, 300, "Load"); }, "demo.xml"},
      {"train: Load scenario", [this] { PopupEntry(900, 300, "LoadScenario"); }, "demo_0.scr"},
      {"train: Save", [this] { PopupEntry(900, 300, "Save"); }, "demo.xml"},
      {"dance: L", [this] { Key('L'); }, "mine.xml"},
      {"dance: P", [this] { Key('P'); }, nullptr},
  };
  for (const bool scene : {false, true})
    for (const st_Browser& browser : browsers) {
      SCOPED_TRACE(std::string(browser.name) + (scene ? ", the Office open" : ""));
      if (scene && !quillane::cl_Editor::GetEditedScene()) {
        CloseAllBut(bare);
        ASSERT_NE(Open("Office"), nullptr) << Log();
      }
      if (std::string(browser.name).starts_with("train")) {
        ASSERT_NO_FATAL_FAILURE(OpenBoard("mine.xml"));
      } else {
        CloseAllBut(bare);
        ASSERT_NO_FATAL_FAILURE(OpenRecording());
      }
      const size_t logged = Log().size();
      browser.open();
      Step();
      ASSERT_NO_FATAL_FAILURE(AnswerYesIfAsked());
      ASSERT_NE(Window("FileNames"), nullptr) << "no browser";
      for (const bool chosen : {false, true}) {
        if (chosen) {
          const std::vector<std::string> rows = Rows("FileNames");
          if (rows.empty()) continue;  // no song shipped
          ASSERT_TRUE(ClickEntry("FileNames", browser.file ? browser.file : rows.front().c_str()));
          Step(0.5f);
          // A second press on the row chosen reads a picture again; a level has none to read.
          ASSERT_TRUE(ClickEntry("FileNames", browser.file ? browser.file : rows.front().c_str()));
          Step();
        }
        // No picture field: an empty preview box still draws a checkerboard that passes for a
        // picture. Only a save takes a typed name; the others pick a file and show no "Name:".
        const bool save = std::string(browser.name) == "train: Save";
        for (const std::string field : {"Width", "Height", "Preview", "ShowPreview", "NameCaption", "label"}) {
          const bool name = field == "NameCaption" || field == "label";
          EXPECT_EQ(Window(field.c_str())->HasFlag(base::WF_HIDDEN), !(save && name))
              << field << (chosen ? ", a file chosen" : ", opened");
        }
        const std::string drawn = DrawnWords();
        for (const char* word : {"Default", "Width:", "Height:"})
          EXPECT_EQ(drawn.find(word), std::string::npos) << word;
      }
      EXPECT_EQ(Log().find("ERROR", logged), std::string::npos) << Log().substr(logged);
      Key(base::key::Escape);
      Step();
    }
  CloseAllBut(bare);
}

}  // namespace
}  // namespace editortest
