// The train-travel editor's questions before work is lost: closing the editor, quitting, loading
// and clearing over unsaved stations, and saving over another level.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/app/KeyCode.h"
#include "quillane/editor/EditorMenu.h"
#include "quillane/frame/GameFrame.h"
#include "train_editor_fixture.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using quillane::cl_TrainTravelEditor;

// "Close editor" asks before unsaved stations are dropped: No keeps the editor, Yes closes it; a
// board just saved closes at once.
TEST_F(TrainEditorTest, ClosingAsksBeforeDroppingUnsavedWork) {
  Command("AddNode", 300.0f, 300.0f);
  Popup(900, 700, "Exit");
  ASSERT_NE(Window("DialogBox"), nullptr) << "the question";
  ASSERT_TRUE(Click("button1"));
  Step();
  EXPECT_EQ(Window("DialogBox"), nullptr);
  ASSERT_EQ(Window("TrainTravelGame"), m_train) << "No keeps the board";
  EXPECT_EQ(m_train->GetNodeCount(), 1);

  ASSERT_TRUE(SelectFile("kept.xml", "MinigameSaveXML"));
  EXPECT_FALSE(m_train->HasUnsavedChanges());
  Command("AddNode", 500.0f, 300.0f);
  EXPECT_TRUE(m_train->HasUnsavedChanges());
  Popup(900, 700, "Exit");
  ASSERT_TRUE(Click("button0"));
  Step();
  EXPECT_EQ(Window("TrainTravelGame"), nullptr) << "Yes drops the board";

  ASSERT_TRUE(Menu("TrainTravel"));
  Step();
  m_train = dynamic_cast<cl_TrainTravelEditor*>(Window("TrainTravelGame"));
  ASSERT_NE(m_train, nullptr);
  ASSERT_TRUE(SelectFile("kept.xml", "MinigameLoadXML"));
  Popup(900, 700, "Exit");
  EXPECT_EQ(Window("DialogBox"), nullptr) << "nothing to lose: no question";
  Step();
  EXPECT_EQ(Window("TrainTravelGame"), nullptr);
}

// "Quit" in the editor's menu over unsaved stations asks as closing the editor does: Escape is No
// and keeps the program and the board, Yes quits; a saved board quits at once.
TEST_F(TrainEditorTest, QuitOverAnUnsavedBoardAsks) {
  Command("AddNode", 300.0f, 300.0f);
  const auto quit = [this] {
    // The board takes every right click: the menu is opened over it as a right click opens it.
    auto* menu = new quillane::cl_EditorMenu();
    m_frame->GetSystemGUI()->AddChild(menu);
    ASSERT_TRUE(menu->Init(base::StaticVariantIterator()));
    Step();
    ASSERT_TRUE(Click("Exit"));
    Step();
  };
  quit();
  ExpectQuitAskedAndEscapeKeepsRunning();
  ASSERT_EQ(Window("TrainTravelGame"), m_train);
  EXPECT_EQ(m_train->GetNodeCount(), 1);
  quit();
  ASSERT_TRUE(Click("button0"));
  EXPECT_TRUE(m_system->GetQuit()) << "Yes quits";

  m_system->SetQuit(false);
  Step();
  ASSERT_TRUE(SelectFile("kept.xml", "MinigameSaveXML"));
  quit();
  EXPECT_EQ(Window("DialogBox"), nullptr) << "nothing to lose: no question";
  EXPECT_TRUE(m_system->GetQuit());
}

// "Load level" over unsaved stations and "Save as" onto another level ask first: No keeps the
// board and the other level, Yes goes on; the board's own file is saved again without a question.
TEST_F(TrainEditorTest, LoadingOverUnsavedWorkAndSavingOverAnotherLevelAskFirst) {
  Command("AddNode", 300.0f, 300.0f);
  Popup(800, 600, "SaveAs");
  Answer("other");
  ASSERT_EQ(Window("DialogBox"), nullptr) << "a new level: no question";
  const fs::path other = m_data / kLevels / "other.xml";
  const std::string saved = Slurp(other);
  ASSERT_FALSE(saved.empty());

  Command("AddNode", 500.0f, 300.0f);
  Popup(900, 700, "Load");
  ASSERT_NE(Window("DialogBox"), nullptr) << "the question";
  EXPECT_EQ(Window("FileNames"), nullptr);
  ASSERT_TRUE(Click("button1"));
  Step();
  EXPECT_EQ(Window("FileNames"), nullptr) << "No: no level is chosen";
  EXPECT_EQ(m_train->GetNodeCount(), 2);
  Popup(900, 700, "Load");
  ASSERT_TRUE(Click("button0"));
  Step();
  ASSERT_NE(Window("FileNames"), nullptr) << "Yes: the browser";
  ASSERT_TRUE(Click("Cancel"));
  Step();

  Command("Clear");
  ASSERT_NO_FATAL_FAILURE(Yes());
  Command("AddNode", 100.0f, 100.0f);
  Popup(800, 600, "SaveAs");
  Answer("other");
  ASSERT_NE(Window("DialogBox"), nullptr) << "another board's level";
  ASSERT_TRUE(Click("button1"));
  Step();
  EXPECT_EQ(Slurp(other), saved) << "No keeps it";
  EXPECT_TRUE(m_train->HasUnsavedChanges());
  Popup(800, 600, "SaveAs");
  Answer("other");
  ASSERT_TRUE(Click("button0"));
  Step();
  EXPECT_NE(Slurp(other), saved) << "Yes writes over it";
  EXPECT_FALSE(m_train->HasUnsavedChanges());
  Command("AddNode", 200.0f, 200.0f);
  Popup(800, 600, "SaveAs");
  Answer("other");
  EXPECT_EQ(Window("DialogBox"), nullptr) << "the board's own file";
  EXPECT_FALSE(m_train->HasUnsavedChanges());
}

// The board written over its own level with fewer stations than the file holds (the demo's six,
// one removed) asks first, naming the file and how many would be lost: Escape keeps it byte for
// byte, Yes writes the five.
TEST_F(TrainEditorTest, SavingFewerStationsOverTheOwnLevelAsksFirst) {
  const fs::path demo = m_data / kLevels / "demo.xml";
  const std::string before = Slurp(demo);
  ASSERT_TRUE(SelectFile("demo.xml", "MinigameLoadXML"));
  Step();
  ASSERT_EQ(m_train->GetNodeCount(), 6) << S(m_train->GetMessage());
  const float h = static_cast<float>(Half());
  ASSERT_TRUE(Command("RemoveNode", 420.0f + h, 100.0f + h));  // B
  ASSERT_EQ(m_train->GetNodeCount(), 5);
  for (const bool yes : {false, true}) {
    Popup(800, 600, "SaveAs");
    Answer("demo");
    EXPECT_EQ(Question(), "gui/minigames/traintravel/demo.xml holds 6 stations, the board 5: 1 would be lost. "
                          "Write over it?");
    if (!yes) {
      Key(base::key::Escape);
      Step();
      EXPECT_EQ(Slurp(demo), before);
      continue;
    }
    ASSERT_TRUE(Click("button0"));
    Step();
  }
  EXPECT_NE(Slurp(demo), before);
  EXPECT_FALSE(m_train->HasUnsavedChanges());
}

// "Save" on a board with its own file offers the level folder: another level chosen there, the
// game's own demo too, is asked about first (Escape and No keep it byte for byte, Yes writes over
// it and makes it the board's file); the board's own file is written at once.
TEST_F(TrainEditorTest, SaveOntoAnotherLevelAsksFirst) {
  Command("AddNode", 300.0f, 300.0f);
  Popup(800, 600, "SaveAs");
  Answer("mine");
  const fs::path demo = m_data / kLevels / "demo.xml", mine = m_data / kLevels / "mine.xml";
  const std::string demoBefore = Slurp(demo);
  const auto stations = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("<Node\n"); at != std::string::npos; at = text.find("<Node\n", at + 1)) ++n;
    return n;
  };
  const auto save = [this](const char* file) {
    Popup(800, 600, "Save");
    ASSERT_NE(Window("TitleBar"), nullptr);
    EXPECT_EQ(S(Window("TitleBar")->m_Text), "Save level");
    ASSERT_TRUE(ClickEntry("FileNames", file)) << file;
    ASSERT_TRUE(Click("Ok"));
    Step();
  };
  Command("AddNode", 500.0f, 300.0f);
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "No");
    ASSERT_NO_FATAL_FAILURE(save("demo.xml"));
    ASSERT_NE(Window("DialogBox"), nullptr) << "another level: the question";
    if (escape)
      Key(base::key::Escape);
    else
      ASSERT_TRUE(Click("button1"));
    Step();
    EXPECT_EQ(Window("DialogBox"), nullptr);
    EXPECT_EQ(Slurp(demo), demoBefore);
    EXPECT_EQ(S(m_train->GetGraphFile()), "mine.xml");
    EXPECT_TRUE(m_train->HasUnsavedChanges());
  }
  ASSERT_NO_FATAL_FAILURE(save("mine.xml"));
  EXPECT_EQ(Window("DialogBox"), nullptr) << "the board's own file";
  EXPECT_EQ(stations(Slurp(mine)), 2u);
  EXPECT_FALSE(m_train->HasUnsavedChanges());
  Command("AddNode", 700.0f, 300.0f);
  ASSERT_NO_FATAL_FAILURE(save("demo.xml"));
  ASSERT_TRUE(Click("button0"));
  Step();
  EXPECT_EQ(stations(Slurp(demo)), 3u) << "Yes writes over it";
  EXPECT_EQ(stations(Slurp(mine)), 2u);
  EXPECT_EQ(S(m_train->GetGraphFile()), "demo.xml");
  EXPECT_FALSE(m_train->HasUnsavedChanges());
}

// "Clear" over unsaved stations asks as "Load level" does; a saved board clears at once.
TEST_F(TrainEditorTest, ClearOverUnsavedWorkAsksFirst) {
  for (const float x : {100.0f, 300.0f, 500.0f, 700.0f}) Command("AddNode", x, 100.0f);
  Popup(900, 700, "Clear");
  ASSERT_NE(Window("DialogBox"), nullptr) << "unsaved stations: the question";
  Key(base::key::Escape);
  Step();
  EXPECT_EQ(m_train->GetNodeCount(), 4) << "Escape keeps the board";
  Popup(900, 700, "Clear");
  ASSERT_TRUE(Click("button1"));
  Step();
  EXPECT_EQ(m_train->GetNodeCount(), 4) << "No keeps the board";
  Popup(900, 700, "Clear");
  ASSERT_TRUE(Click("button0"));
  Step();
  EXPECT_EQ(m_train->GetNodeCount(), 0) << "Yes clears it";
  EXPECT_FALSE(m_train->HasUnsavedChanges()) << "an empty board has nothing to lose";
  ASSERT_TRUE(SelectFile("demo.xml", "MinigameLoadXML"));
  ASSERT_GT(m_train->GetNodeCount(), 0);
  Popup(900, 700, "Clear");
  EXPECT_EQ(Window("DialogBox"), nullptr) << "a saved board: no question";
  EXPECT_EQ(m_train->GetNodeCount(), 0);
}

}  // namespace
}  // namespace editortest
