// The names a modder types into the level editors' save dialogs, walked under the crawler's rules
// (crawler_fixture.h): the train editor's "Save as", the "Name:" field of its "Save" browser with
// no level chosen, its "Save scenario", and the dance editor's save panel, each over work not yet
// saved and its own file (the modder's "mine.xml"). The names: one of the demo's files in another
// letter case, one with ".xml", an empty one, one of blanks, one with a folder, one of 255 bytes
// and a fresh one; where a question comes it is answered Yes and, in another step, No. A fresh
// name is written; a refused one, the empty one too, is said so in the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/app/KeyCode.h"
#include "crawler_fixture.h"
#include "quillane/editor/levels/DanceEditor.h"
#include "quillane/editor/levels/TrainTravelEditor.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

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
  int fresh = 0;
  const std::set<base::cl_Window*> bare = Shown();
  for (const st_Dialog& dialog : dialogs) {
    CloseAllBut(bare);  // the train editor takes every click: the dance editor's entry among them
    // The demo's own file in another letter case, with the extension, and names no file can have.
    const std::string existing = dialog.rule.family ? "DEMO" : "Demo";
    const std::string names[] = {
        existing, "demo.xml", "", "   ", "sub/x", std::string(255, 'x'), "fresh" + std::to_string(++fresh)};
    for (const std::string& name : names) {
      const bool refused =
          name.find_first_not_of(' ') == std::string::npos || name.find('/') != std::string::npos || name.size() > 200;
      const bool asks = !refused && !dialog.rule.family && !name.starts_with("fresh");
      for (const bool ok : {true, false}) {
        if (!ok && !asks) continue;
        SCOPED_TRACE(std::string(dialog.name) + " \"" + name.substr(0, 12) + "\"");
        ASSERT_NO_FATAL_FAILURE(dialog.open());
        st_Step step;
        step.names = dialog.rule;
        step.typed = name;
        Walk("typed", ok, dialog.act, step);
        if (refused) {
          EXPECT_NE(dialog.said().find("refused"), std::string::npos) << dialog.said();
        } else if (name.starts_with("fresh")) {
          const fs::path folder = m_data / dialog.rule.folder;
          EXPECT_TRUE(dialog.rule.family ? fs::exists(folder / (name + "_0.scr")) : fs::exists(folder / (name + ".xml")))
              << "Ok on a fresh name wrote nothing; " << dialog.said();
        }
      }
    }
  }
  RecordProperty("steps", Steps());
}

}  // namespace
}  // namespace editortest
