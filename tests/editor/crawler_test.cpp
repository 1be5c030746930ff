// The editors walked entry by entry: every button of the editor menu, of the train board's two
// popups, every key the dance editor takes, every button of the scene panel and every element its
// "Add" offers (the placement tools), each pressed twice over the demo's own levels, dances and
// scene project: its dialogs answered once with Ok, once with Escape. After each entry every file
// of the working folder (data and user folder) is compared with how it was before: one that is not
// the entry's own file may change only after a question on the screen, and a new one only where
// the entry names it; a level editor's unsaved work may go only with a question or into a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../support/DemoResources.h"
#include "../support/FolderSnapshot.h"
#include "base/app/KeyCode.h"
#include "base/gui/GUI.h"
#include "editor_fixture.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/levels/DanceEditor.h"
#include "quillane/editor/levels/TrainTravelEditor.h"
#include "quillane/frame/GameFrame.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using quillane::cl_DanceMinigameEditor;
using quillane::cl_TrainTravelEditor;

constexpr const char* kDances = "gui/minigames/dance/";

// The number of stations the train editor's info line counts.
int BoardStations(cl_TrainTravelEditor& train) {
  const std::string info = train.GetEditorInfo().c_str();
  const size_t at = info.find("Num o Nodes: ");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 13);
}

void CollectLists(base::cl_Window* root, std::vector<base::cl_Window*>& out) {
  for (base::cl_Window* child : root->m_Children) {
    if (!RowsOf(*child).empty()) out.push_back(child);
    CollectLists(child, out);
  }
}

class EditorCrawl : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!fs::exists(fs::path(QUILLANE_DATA_DIR) / kLevels / "demo.xml"))
      GTEST_SKIP() << "no generated train-travel level (run demogen)";
    // The demo's own levels, dances, stage and scenes, and a level and a dance of the modder's.
    for (const char* part : {"gui/minigames", "Scenes/Stage", "Scenes/ParisTheater", "Scenes/Quay"}) CopyFromData(part);
    fs::create_directories(m_data / kDances);
    fs::copy_file(m_data / kLevels / "demo.xml", m_data / kLevels / "mine.xml", fs::copy_options::overwrite_existing);
    std::ofstream(m_data / kDances / "mine.xml") << "<Dance speed=\"1\" needed=\"1\"><Move dir=\"0\" time=\"1\"/></Dance>";
    ASSERT_GT(testsupport::LoadDemoResources(QUILLANE_DATA_DIR, m_data, {kLevels}, {"train_travel"},
                                             "train_resources.xml"),
              0);
    Step();
  }

  base::cl_GUI& Gui() const { return *m_frame->GetSystemGUI(); }

  // The dialog on top: the newest modal window, or the dance editor's save panel.
  base::cl_Window* Dialog() const {
    const base::tWindowList& modal = Gui().GetModalWindows();
    if (!modal.empty()) return modal.front();
    return Window("DanceEditor");
  }

  // Answers the dialog on top once; false when none is open. A question box counts as asked.
  bool Answer(bool ok, const std::string& avoid) {
    base::cl_Window* dialog = Dialog();
    if (!dialog) return false;
    if (Below(dialog, "button0") && Below(dialog, "button1")) m_asked = true;
    if (!ok) {
      Key(base::key::Escape);
      Step();
      return true;
    }
    // A list's row first: the first one that is not the file the editor has open.
    std::vector<base::cl_Window*> lists;
    CollectLists(dialog, lists);
    for (base::cl_Window* list : lists) {
      const std::vector<std::string> rows = RowsOf(*list);
      auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) { return avoid.empty() || r != avoid; });
      if (row == rows.end()) row = rows.begin();
      if (base::cl_Window* w = Below(list, row->c_str())) PressMiddle(w);
      Step(0.0f);
    }
    for (const char* label : {"Ok", "ok", "button0", "Start", "SaveNodeSettings"})
      if (base::cl_Window* button = Below(dialog, label)) {
        PressMiddle(button);
        Step();
        return true;
      }
    Key(base::key::Enter);
    Step();
    return true;
  }

  // What a step may write without a question: its own files (a path from the working folder,
  // matched whole).
  struct st_Own {
    std::vector<std::string> patterns;
    bool Has(const std::string& file) const {
      return std::any_of(patterns.begin(), patterns.end(),
                         [&](const std::string& p) { return std::regex_match(file, std::regex(p)); });
    }
  };

  // One entry: act, then its dialogs answered (ok or Escape) until none is left; the files and the
  // unsaved work checked against how they were before.
  void Walk(const std::string& entry, bool ok, const std::function<void()>& act, const st_Own& own,
            const std::string& avoid = "") {
    SCOPED_TRACE(entry + (ok ? " / Ok" : " / Escape"));
    ++m_entries;
    const auto before = testsupport::FolderSnapshot(m_dir);
    const bool unsavedBefore = Unsaved();
    const int stationsBefore = m_train ? BoardStations(*m_train) : 0;
    m_asked = false;
    act();
    Step();
    for (int i = 0; i < 8 && Answer(ok, avoid); ++i) {
    }
    // A dialog that an answer does not close is left with Escape.
    for (int i = 0; i < 4 && Dialog(); ++i) {
      Key(base::key::Escape);
      Step();
    }
    ASSERT_EQ(Dialog(), nullptr) << "a dialog that Escape does not close";
    const auto after = testsupport::FolderSnapshot(m_dir);
    bool written = false;
    for (const auto& [file, bytes] : after) {
      const auto old = before.find(file);
      if (old != before.end() && old->second == bytes) continue;
      written = true;
      if (own.Has(file)) continue;
      if (old == before.end())
        ADD_FAILURE() << "made " << file << ", which this entry does not name";
      else if (!m_asked)
        ADD_FAILURE() << "replaced " << file << " without a question";
    }
    for (const auto& [file, bytes] : before)
      if (!after.count(file) && !own.Has(file)) ADD_FAILURE() << "removed " << file;
    // Unsaved work goes only with a question or into a file; an entry may take one station away
    // ("Remove"), not the board.
    const bool kept = Unsaved() || (m_train && BoardStations(*m_train) > 0 && BoardStations(*m_train) >= stationsBefore - 1);
    EXPECT_TRUE(kept || !unsavedBefore || m_asked || written) << "unsaved work dropped without a question";
  }

  bool Unsaved() {
    m_train = dynamic_cast<cl_TrainTravelEditor*>(Window("TrainTravelGame"));
    m_dance = dynamic_cast<cl_DanceMinigameEditor*>(Window("DanceGame"));
    return (m_train && m_train->HasUnsavedChanges() && BoardStations(*m_train) > 0) || (m_dance && m_dance->HasUnsavedTaps());
  }

  // The windows opened since `keep` are closed without a word, so the next entry starts as this one.
  void CloseAllBut(const std::set<base::cl_Window*>& keep) {
    for (int i = 0; i < 8 && Dialog(); ++i) {
      Dialog()->Close();
      Step(0.0f);
    }
    for (base::cl_Window* w : std::vector<base::cl_Window*>(Gui().m_Children.begin(), Gui().m_Children.end()))
      if (!keep.count(w)) w->Close();
    Step();
    m_train = nullptr;
    m_dance = nullptr;
  }
  std::set<base::cl_Window*> Shown() const { return {Gui().m_Children.begin(), Gui().m_Children.end()}; }

  // The labels of the entries of the popup labelled menu, opened by a right click at (x, y).
  std::vector<std::string> Entries(const char* menu, int x, int y) {
    RightClick(x, y);
    std::vector<std::string> labels;
    if (base::cl_Window* popup = Window(menu))
      for (const base::cl_Window* entry : popup->m_Children) labels.emplace_back(entry->m_Label.c_str());
    Key(base::key::Escape);
    Step();
    return labels;
  }
  void RightClick(int x, int y) {
    Mouse(base::ICMD::MOUSE_MOVE, x, y);
    Mouse(base::ICMD::RIGHT_DOWN, x, y);
    Mouse(base::ICMD::RIGHT_UP, x, y);
    Step();
  }
  void PopupEntry(int x, int y, const std::string& entry) {
    RightClick(x, y);
    ASSERT_TRUE(Click(entry.c_str())) << entry;
  }

  // The train editor over the level name from its folder, with two stations more not yet saved.
  void OpenBoard(const char* level) {
    if (!Window("TrainTravelGame")) {
      ASSERT_TRUE(Menu("TrainTravel"));
      Step();
    }
    m_train = dynamic_cast<cl_TrainTravelEditor*>(Window("TrainTravelGame"));
    ASSERT_NE(m_train, nullptr) << Log();
    base::Variant event;
    event.set_element("SelectXML");
    event.attribute("file")->set_string(level);
    event.attribute("category")->set_string("MinigameLoadXML");
    m_train->ProcessEvent(event);
    for (int i = 0; i < 4 && Dialog(); ++i) Answer(true, "");
    Step();
    ASSERT_STREQ(m_train->GetGraphFile().c_str(), level) << Log();
    for (const int x : {kStationX, kStationX + 150}) PopupEntry(x, kStationY, "AddNode");
    Step();
    ASSERT_TRUE(m_train->HasUnsavedChanges());
  }

  static constexpr int kStationX = 120, kStationY = 620;
  bool m_asked = false;
  int m_entries = 0;
  cl_TrainTravelEditor* m_train = nullptr;
  cl_DanceMinigameEditor* m_dance = nullptr;
};

// The editor menu's entries from the bare editor, each window they open closed again after.
TEST_F(EditorCrawl, EditorMenu) {
  const std::vector<std::string> entries = Entries("TestMenu", 600, 300);
  ASSERT_GE(entries.size(), 14u);
  const std::set<base::cl_Window*> bare = Shown();
  for (const std::string& entry : entries)
    for (const bool ok : {true, false}) {
      st_Own own;
      if (entry == "ExportAllScenes") own.patterns = {"data/Scenes/[^/]+\\.dat", "data/Scenes/([^/]+)/\\1_protocol\\.txt"};
      if (entry == "ExportAllCharacters") own.patterns = {"data/Characters/.*"};
      if (entry == "TrainTravel" || entry == "Book" || entry == "Wiretap" || entry == "Decoder" || entry == "Sabotage")
        own.patterns = {"data/gui/minigames/[^/]+\\.dat"};  // a game's data, compiled when missing
      Walk(entry, ok, [&] { ASSERT_TRUE(Menu(entry.c_str())) << entry; }, own);
      CloseAllBut(bare);
    }
  RecordProperty("entries", m_entries);
}

// Every entry of the board's popup and of a station's, over a level loaded from the folder with
// two stations added and not saved. "Save" may write the board's own file; "Save as" and the
// scenario's save a new one.
TEST_F(EditorCrawl, TrainBoardMenus) {
  ASSERT_NO_FATAL_FAILURE(OpenBoard("demo.xml"));
  const std::set<base::cl_Window*> bare = [&] {
    std::set<base::cl_Window*> open = Shown();
    open.erase(m_train);
    return open;
  }();
  const std::vector<std::string> board = Entries("TrainTravelContextMenu", 900, 300);
  const std::vector<std::string> station = Entries("TrainTravelContextMenuNode", kStationX + 10, kStationY + 10);
  ASSERT_GE(board.size(), 13u);
  ASSERT_GE(station.size(), 10u);
  for (const bool onStation : {false, true})
    for (const std::string& entry : onStation ? station : board)
      for (const bool ok : {true, false}) {
        ASSERT_NO_FATAL_FAILURE(OpenBoard("demo.xml"));
        st_Own own{{std::string("data/") + kLevels + "demo\\.xml"}};
        if (entry == "Play" || entry == "PlayQuick")  // the play-test's copy of the board
          own.patterns.push_back(std::string("data/") + kLevels + "__tmp\\.xml");
        if (entry == "SaveAs" || entry == "SaveScenario")
          own.patterns.push_back(std::string("data/") + kLevels + "[^/]+\\.(xml|scr)");
        const int x = onStation ? kStationX + 10 : 900, y = onStation ? kStationY + 10 : 300;
        Walk(entry, ok, [&] { PopupEntry(x, y, entry); }, own, "demo.xml");
        if (m_train && m_train->IsPlaying()) m_train->StopPlayTest();
        CloseAllBut(bare);
      }
  RecordProperty("entries", m_entries);
}

// Every key the dance editor takes, over a recording not yet saved; F's panel saves under the
// name it shows.
TEST_F(EditorCrawl, DanceKeys) {
  const std::set<base::cl_Window*> bare = Shown();
  const uint8_t keys[] = {base::key::Enter, 'Q', 'A', 'W', 'S', 'F', 'R', 'L', 'P', 'D', base::key::Up,
                          base::key::Down, base::key::F1, base::key::F2, base::key::F3, base::key::Escape};
  for (const uint8_t key : keys)
    for (const bool ok : {true, false}) {
      ASSERT_TRUE(Menu("Dance"));
      Step();
      m_dance = dynamic_cast<cl_DanceMinigameEditor*>(Window("DanceGame"));
      ASSERT_NE(m_dance, nullptr) << Log();
      Key(base::key::Enter);
      Step(5.0f);
      Key('Q');
      Step(0.0f);
      ASSERT_TRUE(m_dance->HasUnsavedTaps());
      char name[16];
      std::snprintf(name, sizeof name, "key %d", key);
      Walk(name, ok, [&] { Key(key); }, {{std::string("data/") + kDances + "[^/]+\\.xml"}}, "mine.xml");
      CloseAllBut(bare);
    }
  RecordProperty("entries", m_entries);
}

// The scene panel over the Office: "Add" on each of its groups (the placement tools, the light
// type dialog and the file browser for the layers), then every other button over an element of
// the first group that has one. The scene's own project, compiled scene and protocol may be
// written.
TEST_F(EditorCrawl, ScenePanelAndPlacementTools) {
  const std::set<base::cl_Window*> bare = Shown();
  const st_Own own{{"data/Scenes/Office/.*", "data/Scenes/Office\\.dat"}};
  const auto openPanel = [&] {
    CopyFromData("Scenes/Office");  // each entry over the scene as shipped
    ASSERT_NE(Open("Office"), nullptr) << Log();
    if (!Window("ResourceList")) {
      ASSERT_TRUE(Menu("Editor"));
    }
    Step();
    ASSERT_NE(Window("ResourceList"), nullptr) << Log();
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
  CloseAllBut(bare);
  m_editor->CloseScene();

  const auto walk = [&](const std::string& name, const std::function<void()>& choose, const char* button) {
    for (const bool ok : {true, false}) {
      ASSERT_NO_FATAL_FAILURE(openPanel());
      choose();
      Walk(name, ok, [&] { ASSERT_TRUE(Click(button)) << button; }, own);
      CloseAllBut(bare);
      m_editor->CloseScene();
      Step();
    }
  };
  for (const std::string& g : groups)
    walk("Add to " + g, [&] { ASSERT_TRUE(ClickEntry("ResourceList", g.c_str())) << g; Step(); }, "Add");
  for (const char* button : {"Remove", "Edit", "Up", "Down", "Test", "Compile"})
    walk(button,
         [&] {
           // The group opened as its arrow opens it, then the element's row pressed.
           base::cl_Window* tree = Window("ResourceList");
           for (int i = 0; i < tree->m_Value.size(); ++i) {
             base::tString<base::BaseString> g;
             if (tree->m_Value[i].get_attribute_string("label", g) && group == g.c_str())
               tree->m_Value[i].attribute("_open")->set_int(1);
           }
           tree->SetFlag(base::WF_REBUILD, true);
           Step();
           Step();  // the rows are placed in the frame after the one that builds them
           ASSERT_TRUE(ClickEntry("ResourceList", element.c_str())) << element;
           Step();
         },
         button);
  RecordProperty("entries", m_entries);
}

}  // namespace
}  // namespace editortest
