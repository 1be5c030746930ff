// The train-travel editor's board built by the pointer: stations by right-click menus and tracks by
// Ctrl-drags, saved and compared with a stored file and read back unchanged, its limits, the
// references that follow a removed station, and a click told late.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "base/app/KeyCode.h"
#include "base/math/Random.h"
#include "scene_editor_fixture.h"
#include "train_editor_fixture.h"
#include "write_faults.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using quillane::cl_TrainTravelEditor;
using quillane::st_TrainNode;

// Four stations by right-click menus, tracks by Ctrl-drags, origin and destination, saved as t1
// and compared with the stored file; the link rules; a refused name; a write-protected target.
TEST_F(TrainEditorTest, ABoardMadeByMouseAndMenusIsSavedAsTheStoredFile) {
  Popup(200, 300, "AddNode");
  ASSERT_GT(Size(), 0);
  Popup(200 + Half(), 300 + Half(), "SetName");
  Answer("A");
  Station(400, 300, "B");
  Station(600, 300, "C");
  Station(400, 480, "D");
  ASSERT_EQ(m_train->GetNodeCount(), 4);
  const int h = Half();
  CtrlDrag(200 + h, 300 + h, 400 + h, 300 + h);  // A-B
  CtrlDrag(400 + h, 300 + h, 600 + h, 300 + h);  // B-C
  CtrlDrag(400 + h, 480 + h, 400 + h, 300 + h);  // D-B
  CtrlDrag(200 + h, 300 + h, 600 + h, 300 + h);  // A-C, then again: gone both ways
  EXPECT_TRUE(Node(0).HasLink(2) && Node(2).HasLink(0));
  CtrlDrag(600 + h, 300 + h, 200 + h, 300 + h);
  EXPECT_FALSE(Node(0).HasLink(2) || Node(2).HasLink(0));
  CtrlDrag(200 + h, 300 + h, 200 + h + 2, 300 + h + 2);  // onto itself: nothing
  EXPECT_EQ(Node(0).m_LinkCount, 1);

  Popup(200 + h, 300 + h, "SetOrigin");
  const int exit = m_train->FindNodeByName("Exit");
  ASSERT_EQ(exit, 4);
  EXPECT_TRUE(Node(exit).HasFlags(st_TrainNode::ExitNode));
  EXPECT_EQ(Node(exit).m_X, 200.0f - Size() - 40.0f);
  EXPECT_TRUE(Node(exit).HasLink(0) && Node(0).HasLink(exit));
  CtrlDrag(400 + h, 300 + h, static_cast<int>(Node(exit).m_X) + h, static_cast<int>(Node(exit).m_Y) + h);
  EXPECT_FALSE(Node(1).HasLink(exit));  // the exit is joined to the origin only
  Popup(600 + h, 300 + h, "SetDestination");
  EXPECT_EQ(m_train->GetDestinationNode(), 2);
  Key(base::key::PageUp);
  Key(base::key::PageUp);
  Step();

  Popup(800, 600, "SaveAs");
  Answer("t1");
  EXPECT_EQ(Slurp(m_data / kLevels / "t1.xml"), Slurp(fs::path(QUILLANE_TEST_DIR) / "golden/t1.xml"));
  // No error, and the save is seen done until the next change.
  const std::string saved = std::string("Stations: 5; saved ") + kLevels + "t1.xml ---------------------------";
  EXPECT_NE(S(m_train->GetEditorInfo()).find(saved), std::string::npos) << m_train->GetEditorInfo().c_str();
  EXPECT_TRUE(S(m_train->GetEditorInfo()).ends_with("Errors: ")) << m_train->GetEditorInfo().c_str();
  Key(base::key::PageUp);
  EXPECT_EQ(S(m_train->GetEditorInfo()).find("saved"), std::string::npos) << m_train->GetEditorInfo().c_str();

  // Names that leave the folder or name none are refused in the dialog, the play-test's own file,
  // which every play-test writes over, by the editor; the name level.XML is level.xml, as the game
  // finds it.
  for (const char* name : {"../t2", ".", "..", "__tmp"}) {
    Popup(800, 600, "SaveAs");
    Answer(name);
    const std::string said = WhyRefused() + S(m_train->GetMessage());
    EXPECT_NE(said.find("refused"), std::string::npos) << name;
    if (Window("Label")) {
      Key(base::key::Escape);
      Step();
    }
  }
  EXPECT_FALSE(fs::exists(m_data / "gui/minigames/t2.xml"));
  EXPECT_FALSE(fs::exists(m_data / kLevels / "..xml"));
  EXPECT_FALSE(fs::exists(m_data / kLevels / "...xml"));
  EXPECT_FALSE(fs::exists(m_data / kLevels / "__tmp.xml"));
  Popup(800, 600, "SaveAs");
  Answer("level.XML");
  EXPECT_TRUE(fs::exists(m_data / kLevels / "level.xml"));
  EXPECT_FALSE(fs::exists(m_data / kLevels / "level.XML.xml"));

  // A write-protected target is reported and left as it was.
  const fs::path t1 = m_data / kLevels / "t1.xml";
  const std::string before = Slurp(t1);
  fs::permissions(t1, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Key(base::key::PageUp);
  ASSERT_TRUE(SelectFile("t1.xml", "MinigameSaveXML"));
  ASSERT_NO_FATAL_FAILURE(Yes()) << "another level than the board's";
  EXPECT_FALSE(m_train->GetMessage().empty());
  EXPECT_NE(S(m_train->GetMessage()).find("t1.xml"), std::string::npos);
  EXPECT_EQ(Slurp(t1), before);
  fs::permissions(t1, fs::perms::owner_write, fs::perm_options::add);

  // A failed save under a new name (a folder stands in its place; root writes through read-only
  // folders): "Filename:" keeps the name on disk, the message names the file and the cause.
  fs::create_directories(m_data / kLevels / "t3.xml");
  Popup(800, 600, "SaveAs");
  Answer("t3");
  const std::string info = S(m_train->GetEditorInfo()) + " " + WhyRefused();
  EXPECT_EQ(info.find("Filename: gui/minigames/traintravel/t3.xml"), std::string::npos) << info;
  EXPECT_NE(info.find("t3.xml"), std::string::npos) << "the message names the file: " << info;
  EXPECT_TRUE(fs::is_directory(m_data / kLevels / "t3.xml"));
}

// Removing a station renumbers the rest and every reference follows; a removed one becomes -1
// and every link to it goes, one-way ones too. "Clear" drops all references.
TEST_F(TrainEditorTest, RemovingAStationRemapsEveryReferenceAndClearDropsThem) {
  for (int i = 0; i < 5; ++i) Command("AddNode", 100.0f + 150.0f * i, 200.0f);
  const float h = static_cast<float>(Half());
  ASSERT_GT(h, 0.0f);
  auto at = [&](int i) { return 100.0f + 150.0f * i + h; };
  EXPECT_TRUE(Command("SetOrigin", at(4), 200.0f + h));  // adds "Exit" as 5
  EXPECT_TRUE(Command("SetDestination", at(3), 200.0f + h));
  Command("SetAgentNode", at(2), 200.0f + h);
  Command("SetAgentNode", at(1), 200.0f + h);
  Command("SetAgentNode", at(3), 200.0f + h);
  m_train->GetNode(0).AddLink(2);  // one way, into the station to be removed
  m_train->GetNode(3).AddLink(4);
  m_train->GetNode(4).AddLink(3);
  ASSERT_EQ(m_train->GetNodeCount(), 6);
  Command("RemoveNode", at(2), 200.0f + h);
  EXPECT_EQ(m_train->GetNodeCount(), 5);
  EXPECT_EQ(m_train->GetOriginNode(), 3);
  EXPECT_EQ(m_train->GetDestinationNode(), 2);
  EXPECT_EQ(m_train->GetPlayerNode(), 3);
  ASSERT_EQ(m_train->GetAgentCount(), 2);
  EXPECT_EQ(m_train->GetAgentNode(0), 1);
  EXPECT_EQ(m_train->GetAgentNode(1), 2);
  EXPECT_EQ(m_train->GetEditorAgentCount(), 2);
  EXPECT_EQ(m_train->GetEditorAgentNode(1), 2);
  EXPECT_EQ(m_train->GetSelectedNode(), -1);
  EXPECT_EQ(m_train->FindNodeByName("Exit"), 4);
  for (int i = 0; i < m_train->GetNodeCount(); ++i) {
    EXPECT_EQ(Node(i).m_Id, i);
    for (int l = 0; l < Node(i).m_LinkCount; ++l) {
      const int other = Node(i).m_Links[l];
      ASSERT_TRUE(other >= 0 && other < 5) << i;
      EXPECT_TRUE(Node(other).HasLink(i)) << i << "->" << other;
    }
  }
  EXPECT_TRUE(Node(2).HasLink(3) && Node(3).HasLink(2));
  EXPECT_EQ(Node(0).m_LinkCount, 0);
  // "SetOrigin" on the origin removes it and its exit.
  Command("SetOrigin", Node(3).m_X + h, Node(3).m_Y + h);
  EXPECT_EQ(m_train->GetOriginNode(), -1);
  EXPECT_EQ(m_train->FindNodeByName("Exit"), -1);
  EXPECT_EQ(m_train->GetNodeCount(), 4);

  Command("Clear", 900.0f, 600.0f);
  ASSERT_NO_FATAL_FAILURE(Yes());
  EXPECT_EQ(m_train->GetNodeCount(), 0);
  EXPECT_EQ(m_train->GetDestinationNode(), -1);
  EXPECT_EQ(m_train->GetPlayerNode(), -1);
  EXPECT_EQ(m_train->GetAgentCount(), 0);
  EXPECT_EQ(m_train->GetEditorAgentCount(), 0);
  const int next = cl_TrainTravelEditor::GetNewNodeCounter();
  Command("AddNode", 300.0f, 300.0f);
  EXPECT_EQ(std::string(Node(0).m_Name.c_str()), "New_" + std::to_string(next));
}

// The 51st station, the 11th track of a station and the 6th agent are refused with a line.
TEST_F(TrainEditorTest, TheBoardsLimitsAreRefusedWithAMessage) {
  for (int i = 0; i < 50; ++i) Command("AddNode", 20.0f + 19.0f * (i % 10) * 5, 20.0f + 110.0f * (i / 10));
  ASSERT_EQ(m_train->GetNodeCount(), 50);
  Command("AddNode", 900.0f, 600.0f);
  EXPECT_EQ(m_train->GetNodeCount(), 50);
  EXPECT_NE(S(m_train->GetMessage()).find("50 stations"), std::string::npos);
  const float h = static_cast<float>(Half());
  auto centre = [&](int i) { return std::pair(Node(i).m_X + h, Node(i).m_Y + h); };
  auto drag = [&](int a, int b) {
    base::ICMD cmd;
    auto send = [&](int type, std::pair<float, float> p) {
      cmd.type = static_cast<uint8_t>(type);
      cmd.mouseX = static_cast<uint16_t>(p.first);
      cmd.mouseY = static_cast<uint16_t>(p.second);
      m_train->HandleInput(cmd);
    };
    cmd.key = base::key::LeftCtrl;
    send(base::ICMD::KEY_PRESSED, centre(a));
    send(base::ICMD::LEFT_DOWN, centre(a));
    send(base::ICMD::LEFT_UP, centre(b));
    send(base::ICMD::KEY_RELEASED, centre(b));
  };
  for (int i = 1; i <= 11; ++i) drag(0, i);
  EXPECT_EQ(Node(0).m_LinkCount, 10);
  EXPECT_FALSE(Node(11).HasLink(0));
  EXPECT_NE(S(m_train->GetMessage()).find("10 tracks"), std::string::npos);
  for (int i = 20; i < 26; ++i) Command("SetAgentNode", centre(i).first, centre(i).second);
  EXPECT_EQ(m_train->GetAgentCount(), 5);
  EXPECT_NE(S(m_train->GetMessage()).find("5 agents"), std::string::npos);
  int agents = 0;
  m_train->GetMissionElement().get_attribute_int("NumOfAgents", agents);
  EXPECT_EQ(agents, 5);
}

// Random boards written by the editor read back and write again byte for byte.
TEST_F(TrainEditorTest, LoadThenSaveIsByteIdenticalOnRandomBoards) {
  base::RandSeed(68);
  for (int board = 0; board < 500; ++board) {
    Command("Clear");
    const int count = 2 + base::Random(20);
    for (int i = 0; i < count; ++i)
      Command("AddNode", static_cast<float>(base::Random(1000)), static_cast<float>(base::Random(600)));
    const int n = m_train->GetNodeCount();
    for (int k = 0; k < n; ++k) {
      const int a = base::Random(n), b = base::Random(n);
      if (a != b && !Node(a).HasLink(b) && Node(a).m_LinkCount < 10 && Node(b).m_LinkCount < 10) {
        m_train->GetNode(a).AddLink(b);
        m_train->GetNode(b).AddLink(a);
      }
      // One origin and one destination at most, as the editor keeps them.
      if (base::Random(4) == 0) m_train->GetNode(k).SetFlags(4u << base::Random(6));
    }
    m_train->SetDestinationNode(base::Random(n));
    // New files each time: another board's level would be asked about, not written.
    fs::remove(m_data / kLevels / "r1.xml");
    fs::remove(m_data / kLevels / "r2.xml");
    ASSERT_TRUE(SelectFile("r1.xml", "MinigameSaveXML"));
    ASSERT_TRUE(SelectFile("r1.xml", "MinigameLoadXML"));
    ASSERT_TRUE(SelectFile("r2.xml", "MinigameSaveXML"));
    const std::string first = Slurp(m_data / kLevels / "r1.xml");
    ASSERT_FALSE(first.empty()) << board;
    ASSERT_EQ(first, Slurp(m_data / kLevels / "r2.xml")) << board;
  }
}

// The click that added a station is told again once its double-click time has passed, at the
// place it was made: the pointer that left meanwhile leaves no station highlighted under it.
TEST_F(TrainEditorTest, AClickToldLateLeavesNoStationHighlighted) {
  Mouse(base::ICMD::MOUSE_MOVE, 200, 300);
  Mouse(base::ICMD::RIGHT_DOWN, 200, 300);
  Mouse(base::ICMD::RIGHT_UP, 200, 300);
  Step();
  // "Add station", pressed where the station will stand.
  Mouse(base::ICMD::MOUSE_MOVE, 220, 310);
  Mouse(base::ICMD::LEFT_DOWN, 220, 310);
  Mouse(base::ICMD::LEFT_UP, 220, 310);
  Mouse(base::ICMD::MOUSE_MOVE, 1000, 700);
  Step(1.0f);
  Step();
  const int s = Size();
  ASSERT_EQ(m_train->GetNodeCount(), 1);
  const std::vector<uint32_t> late = m_pixels;
  Mouse(base::ICMD::MOUSE_MOVE, 1001, 700);
  Step();
  EXPECT_EQ(Differ(late, m_pixels, 200, 300, 200 + s, 300 + s), 0) << "highlighted until the pointer moved again";
}

// Save and Save as on a board without stations say so in the window and open no dialog; the
// board's own level deleted by hand is asked about, naming it, and written anew only on Yes; a link
// to a missing file put in its place is asked about as such, and Yes makes that file.
TEST_F(TrainEditorTest, AnEmptyBoardsSaveSaysSoAndADeletedLevelIsWrittenAnewOnlyOnYes) {
  for (const char* save : {"Save", "SaveAs"}) {
    Popup(800, 600, save);
    EXPECT_NE(S(m_train->GetMessage()).find("no stations"), std::string::npos) << save << ": " << S(m_train->GetMessage());
    EXPECT_EQ(Window("Label"), nullptr) << save << ": no name dialog";
  }
  Station(200, 300, "A");
  Popup(800, 600, "SaveAs");
  Answer("t2");
  const fs::path t2 = m_data / kLevels / "t2.xml";
  ASSERT_TRUE(fs::exists(t2));
  fs::remove(t2);
  Station(400, 300, "B");
  for (const bool yes : {false, true}) {
    Popup(800, 600, "SaveAs");
    Answer("t2");
    EXPECT_NE(Question().find("t2.xml was deleted by another program"), std::string::npos) << Question();
    ASSERT_TRUE(AnswerQuestion(yes));
    EXPECT_EQ(fs::exists(t2), yes);
    EXPECT_EQ(m_train->HasUnsavedChanges(), !yes);
  }
  // A link to a missing file put in its place is no deletion: Yes makes the file it names, and the
  // link stays.
  fs::remove(t2);
  const fs::path made = m_data / kLevels / "kept" / "t2.xml";
  fs::create_directories(made.parent_path());
  fs::create_symlink("kept/t2.xml", t2);
  Station(600, 300, "C");
  Popup(800, 600, "SaveAs");
  Answer("t2");
  EXPECT_EQ(Question().find("deleted"), std::string::npos) << Question();
  EXPECT_NE(Question().find("t2.xml is now a symbolic link to "), std::string::npos) << Question();
  ASSERT_TRUE(AnswerQuestion(true));
  EXPECT_TRUE(fs::is_symlink(t2));
  EXPECT_TRUE(fs::is_regular_file(made));
  fs::remove_all(made.parent_path());
}


// Every write the editor makes, refused, is said in red on lines of its own below the status line,
// naming the file, what was not saved and the cause: the level saved again, the scenario and the
// play-test's board, with their folder read-only or a full disk (write_faults.h) and the writer's
// cause; a folder come into the level's place, and the level a hand edit left malformed (its line).
// A save then written, and a refusal that writes nothing (a board without stations), are said as
// before, not in red.
TEST_F(TrainEditorTest, ASaveNotWrittenIsSaidInRedWithItsFileAndCause) {
  const auto red = [this] {
    Step();
    return RedPixels([this](int x, int y) { return Pixel(x, y); }, 0, 640, kWidth, kHeight);
  };
  // The board's own level chosen in the save browser.
  const auto save = [this] {
    ASSERT_TRUE(SelectFile("t2.xml", "MinigameSaveXML"));
    Step();
  };
  const auto expectNotSaved = [&](const std::string& file, const char* what) {
    const std::string said = S(m_train->GetMessage());
    const std::string start = "gui/minigames/traintravel/" + file + ": " + what + ": ";
    EXPECT_EQ(said.rfind(start, 0), 0u) << said;
    EXPECT_FALSE(said.size() <= start.size() || said.ends_with("could not be written")) << "the cause: " << said;
    EXPECT_GT(red(), 50) << said;
  };
  Station(200, 300, "A");
  Popup(800, 600, "SaveAs");
  Answer("t2");
  const fs::path level = m_data / kLevels / "t2.xml";
  ASSERT_TRUE(fs::exists(level));
  for (const st_WriteFaultCase& way : WriteFaults()) {
    if (way.fault == en_WriteFault::Deleted) continue;  // asked about before it is written anew
    SCOPED_TRACE(way.name);
    cl_BrokenWrite broken(way.fault, level);
    if (!broken.Made()) {
      std::cout << "[ SKIPPED  ] " << way.name << ": " << broken.Why() << "\n";
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(save());
    if (way.fault == en_WriteFault::FolderInPlace) {
      EXPECT_EQ(S(m_train->GetMessage()), "file name refused: \"t2.xml\" is a folder, not a file");
      EXPECT_GT(red(), 50);
      continue;
    }
    expectNotSaved("t2.xml", "the level could not be saved");
    ASSERT_TRUE(Command("SaveScenario"));
    Step();
    ASSERT_NO_FATAL_FAILURE(Answer("sc"));
    expectNotSaved("sc_0.scr", "the scenario could not be saved");
    // The play-test writes no file: a folder that refuses writes still plays.
    Popup(900, 650, "PlayQuick");
    EXPECT_TRUE(m_train->IsPlaying()) << S(m_train->GetMessage());
    Popup(900, 650, "Stop");
    broken.PutBack();
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_NE(S(m_train->GetEditorInfo()).find("saved gui/minigames/traintravel/t2.xml"), std::string::npos);
    EXPECT_LT(red(), 5) << "a save written is not said in red";
  }
  std::ofstream(level, std::ios::trunc) << "<Nodes>\n<Node Name=Paris/>\n</Nodes>\n";
  ASSERT_NO_FATAL_FAILURE(save());
  const std::string said = S(m_train->GetMessage());
  EXPECT_EQ(said.rfind("gui/minigames/traintravel/t2.xml: not written over: ", 0), 0u) << said;
  EXPECT_NE(said.find("line 2"), std::string::npos) << said;
  EXPECT_GT(red(), 50) << said;
  ASSERT_TRUE(Command("Clear"));
  Step();
  ASSERT_TRUE(Command("Save"));
  EXPECT_NE(S(m_train->GetMessage()).find("no stations"), std::string::npos) << S(m_train->GetMessage());
  EXPECT_LT(red(), 5) << "no write refused";
}

}  // namespace
}  // namespace editortest
