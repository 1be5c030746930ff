// The train-travel editor's file names and level files: a typed name stands for the one file the
// game finds, a level that cannot be read is never the board's own, a name too long is refused
// under the title.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/app/KeyCode.h"
#include "graphics/draw/Draw.h"
#include "train_editor_fixture.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

// Every way a name is typed into the board's saves ("Save as" and the "Save" browser's "Name:")
// stands for one file, the one the game's lookup finds whatever the letter case: a name that
// differs from the demo's demo.xml only in case, or carries ".xml" in any case, is asked about as
// demo.xml, and Escape leaves every level as it was; Yes writes demo.xml alone and the board
// takes it as its own. A name typed in the browser with nothing chosen is saved under that name;
// an empty one and the play-test's file in another case are refused with their causes.
TEST_F(TrainEditorTest, ATypedNameStandsForTheOneFileTheGameFinds) {
  const fs::path folder = m_data / kLevels;
  const auto levels = [&] { return FolderSnapshot(folder); };
  const auto type = [this](bool browser, const char* name) {
    if (browser) {
      Popup(800, 600, "Save");
      ASSERT_NE(Window("label"), nullptr) << "the browser's Name: field";
      Window("label")->m_Value.set_string(name);
      ASSERT_TRUE(Click("Ok"));
      Step();
    } else {
      Popup(800, 600, "SaveAs");
      Answer(name);
    }
  };
  Command("AddNode", 300.0f, 300.0f);
  ASSERT_NO_FATAL_FAILURE(type(false, "mine"));  // a board with its own file: "Save" offers the browser
  Command("AddNode", 500.0f, 300.0f);
  const std::map<std::string, std::string> before = levels();
  ASSERT_TRUE(before.contains("demo.xml"));
  for (const bool browser : {false, true})
    for (const char* name : {"Demo", "DEMO", "demo.XML", "Demo.Xml"}) {
      SCOPED_TRACE(std::string(browser ? "Save, Name: " : "Save as ") + name);
      ASSERT_NO_FATAL_FAILURE(type(browser, name));
      EXPECT_EQ(Question(), "demo.xml already exists. Write over it?");
      Key(base::key::Escape);
      Step();
      EXPECT_EQ(Window("DialogBox"), nullptr);
      EXPECT_EQ(levels(), before);
      EXPECT_EQ(S(m_train->GetGraphFile()), "mine.xml");
    }
  for (const auto& [browser, name, cause] :
       {std::tuple{false, "__TMP", "play-test"}, {true, "", "the name is empty"}}) {
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(type(browser, name));
    EXPECT_EQ(Window("DialogBox"), nullptr);
    // The empty name is refused in the browser, which stays; the play-test's file by the editor.
    const std::string said = WhyRefused() + S(m_train->GetMessage());
    EXPECT_NE(said.find(cause), std::string::npos) << said;
    EXPECT_EQ(levels(), before);
    if (Window("FileNames")) {
      Key(base::key::Escape);
      Step();
    }
  }

  ASSERT_NO_FATAL_FAILURE(type(true, "DEMO"));
  ASSERT_TRUE(Click("button0"));
  Step();
  std::map<std::string, std::string> after = levels();
  EXPECT_NE(after["demo.xml"], before.at("demo.xml")) << "Yes writes demo.xml";
  after["demo.xml"] = before.at("demo.xml");
  EXPECT_EQ(after, before) << "and no other file";
  EXPECT_EQ(S(m_train->GetGraphFile()), "demo.xml");
  EXPECT_NE(S(m_train->GetEditorInfo()).find("saved gui/minigames/traintravel/demo.xml"), std::string::npos);

  ASSERT_NO_FATAL_FAILURE(type(true, "fresh"));
  EXPECT_EQ(Window("DialogBox"), nullptr) << "a new name";
  EXPECT_TRUE(fs::exists(folder / "fresh.xml")) << "the name typed with nothing chosen";
  EXPECT_EQ(S(m_train->GetGraphFile()), "fresh.xml");
}

// A level that cannot be read, a tag or an element left open in it, is never the board's own:
// the status line says so with the line, the board stays as it was, and after a change a save
// under that name, typed or chosen, asks first; Escape keeps the file byte for byte.
TEST_F(TrainEditorTest, ALevelThatCannotBeReadIsNeverTheBoardsOwn) {
  const std::string demo = Slurp(m_data / kLevels / "demo.xml");
  const size_t node = demo.find("<Node ");
  ASSERT_NE(node, std::string::npos);
  const size_t end = demo.find("/>", node);
  std::string openTag = demo, openElement = demo;
  openTag.erase(end, 2);
  openElement.replace(end, 2, ">");
  for (const auto& [text, cause] : {std::pair{openTag, "tag not closed before the next '<' at line 6"},
                                    {openElement, "element <Node> opened at line 6, column 2 is not closed"}}) {
    SCOPED_TRACE(cause);
    const fs::path bad = m_data / kLevels / "bad.xml";
    std::ofstream(bad, std::ios::binary) << text;
    Command("Clear");
    if (Window("DialogBox")) {
      ASSERT_NO_FATAL_FAILURE(Yes());
    }
    Command("AddNode", 300.0f, 300.0f);
    Popup(900, 700, "Load");
    ASSERT_NO_FATAL_FAILURE(Yes()) << "the unsaved station";
    ASSERT_TRUE(ClickEntry("FileNames", "bad.xml"));
    ASSERT_TRUE(Click("Ok"));
    Step();
    const std::string shown = DrawnWords();
    EXPECT_NE(shown.find("bad.xml could not be read"), std::string::npos) << shown;
    EXPECT_NE(S(m_train->GetMessage()).find(cause), std::string::npos) << S(m_train->GetMessage());
    EXPECT_EQ(m_train->GetNodeCount(), 1) << "the board as it was";
    EXPECT_EQ(S(m_train->GetGraphFile()), "");
    Command("AddNode", 500.0f, 300.0f);
    for (const bool browser : {false, true}) {
      if (browser) {
        Popup(800, 600, "SaveAs");
        Answer(text == openTag ? "kept1" : "kept2");
        Command("AddNode", 700.0f, 300.0f);
        Popup(800, 600, "Save");
        ASSERT_TRUE(ClickEntry("FileNames", "bad.xml"));
        ASSERT_TRUE(Click("Ok"));
        Step();
      } else {
        Popup(800, 600, "SaveAs");
        Answer("bad");
      }
      EXPECT_EQ(Question(), "bad.xml already exists. Write over it?") << (browser ? "Save" : "Save as");
      Key(base::key::Escape);
      Step();
      EXPECT_EQ(Slurp(bad), text);
    }
  }
  // A scenario that cannot be read leaves the board's agents as they were.
  ASSERT_TRUE(SelectFile("demo.xml", "MinigameLoadXML"));
  ASSERT_TRUE(SelectFile("demo_0.scr", "MinigameLoadXML"));
  const int agents = m_train->GetAgentCount();
  ASSERT_GT(agents, 0);
  std::ofstream(m_data / kLevels / "bad_0.scr") << "<Nodes>\n\t<Node Name=\"B\" Agent=\"1\"\n</Nodes>\n";
  ASSERT_TRUE(SelectFile("bad_0.scr", "MinigameLoadXML"));
  EXPECT_EQ(m_train->GetAgentCount(), agents);
  EXPECT_NE(S(m_train->GetMessage()).find("bad_0.scr could not be read"), std::string::npos)
      << S(m_train->GetMessage());
}

// A name too long for the file system is refused in the dialog with its cause, drawn inside the
// dialog and the window; "Filename:" keeps the level's own name.
TEST_F(TrainEditorTest, ANameTooLongIsRefusedInTheDialogAndNotKept) {
  Command("AddNode", 300.0f, 300.0f);
  const std::string name(300, 'n');
  for (const char* own : {"", "mine.xml"}) {
    SCOPED_TRACE(own);
    if (*own) {
      Popup(800, 600, "SaveAs");
      Answer("mine");
    }
    Popup(800, 600, "SaveAs");
    Answer(name.c_str());
    EXPECT_NE(WhyRefused().find("too long"), std::string::npos) << "the cause: " << WhyRefused();
    std::vector<gfx::st_DrawnText> texts;
    gfx::TraceDrawnText(&texts);
    Step();
    gfx::TraceDrawnText(nullptr);
    const base::cl_Window* sheet = Window("EnterLabel");
    ASSERT_NE(sheet, nullptr);
    const base::st_ScreenRect& r = sheet->m_AbsRect;
    bool drawn = false;
    for (const gfx::st_DrawnText& t : texts) {
      if (t.text.find("too long") == std::string::npos) continue;
      drawn = true;
      EXPECT_TRUE(t.left >= r.left && t.top >= r.top && t.right <= r.right && t.bottom <= r.bottom)
          << "outside the dialog: " << t.text;
      EXPECT_TRUE(t.left >= 0.0f && t.top >= 0.0f && t.right <= kWidth && t.bottom <= kHeight) << t.text;
    }
    EXPECT_TRUE(drawn) << "the cause is drawn";
    Key(base::key::Escape);
    Step();
    const std::string info = S(m_train->GetEditorInfo());
    EXPECT_NE(info.find(std::string("Filename: gui/minigames/traintravel/") + own + " "), std::string::npos) << info;
  }
}

// A refusal on the status line speaks of the action refused: the next command done goes on
// without it, also one that leaves the board as it was; a command refused says its own.
TEST_F(TrainEditorTest, ARefusalGoesWithTheNextCommandDone) {
  Command("AddNode", 300.0f, 300.0f);
  Popup(800, 600, "SaveAs");
  Answer("__tmp");
  ASSERT_NE(S(m_train->GetEditorInfo()).find("file name refused"), std::string::npos) << S(m_train->GetEditorInfo());
  Popup(800, 600, "ShowText");
  EXPECT_EQ(S(m_train->GetEditorInfo()).find("refused"), std::string::npos) << S(m_train->GetEditorInfo());
  Popup(800, 600, "SaveAs");
  Answer("__TMP.xml");
  EXPECT_NE(S(m_train->GetEditorInfo()).find("file name refused: __tmp.xml is the play-test's own file"),
            std::string::npos)
      << S(m_train->GetEditorInfo());
}

// The scenarios and the play find a station by its name: one another station has ("A", as the
// game tells names apart, "a" being another) is refused where it is typed, in the name dialog
// and in the station options, which stay open saying why; the station keeps its name.
TEST_F(TrainEditorTest, AStationNameAnotherStationHasIsRefusedInTheDialog) {
  Station(200, 300, "A");
  Station(400, 300, "B");
  const std::string why = "Another station is named \"A\": every station needs a name of its own";
  const auto said = [this] {  // as one line: the dialog wraps it
    std::string text = WhyRefused();
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
  };
  Popup(400 + Half(), 300 + Half(), "SetName");
  ASSERT_NO_FATAL_FAILURE(Answer("A"));
  ASSERT_NE(Window("EnterLabel"), nullptr) << "the dialog stays";
  EXPECT_EQ(said(), why);
  EXPECT_EQ(S(Node(1).m_Name), "B");
  ASSERT_NO_FATAL_FAILURE(Answer("a"));
  EXPECT_EQ(Window("EnterLabel"), nullptr);
  EXPECT_EQ(S(Node(1).m_Name), "a");

  ASSERT_TRUE(Command("NodeSettings", 400.0f + Half(), 300.0f + Half()));
  Step();
  ASSERT_NE(Window("NodeName"), nullptr);
  Window("NodeName")->m_Value.set_string("A");
  ASSERT_TRUE(Click("SaveNodeSettings"));
  Step();
  ASSERT_NE(Window("NodeName"), nullptr) << "the options stay";
  EXPECT_EQ(said(), why);
  EXPECT_EQ(S(Node(1).m_Name), "a");
  Window("NodeName")->m_Value.set_string("C");
  ASSERT_TRUE(Click("SaveNodeSettings"));
  Step();
  EXPECT_EQ(Window("NodeName"), nullptr);
  EXPECT_EQ(S(Node(1).m_Name), "C");
}

}  // namespace
}  // namespace editortest
