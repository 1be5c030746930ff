// The train-travel editor's popups and option panels: closed as a cancel, kept inside the window
// with the status lines, and the station and play options shown and written back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/app/KeyCode.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/frame/GameFrame.h"
#include "train_editor_fixture.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace editortest {
namespace {

using quillane::cl_TrainTravelEditor;
using quillane::st_TrainNode;

// Escape, a right click and a press outside close a popup or the play options as a cancel; a
// press inside the play options does not.
TEST_F(TrainEditorTest, PopupsAndThePlayOptionsCloseOnEscapeARightClickAndAPressOutside) {
  Command("AddNode", 300.0f, 300.0f);
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"Escape", [this] { Key(base::key::Escape); }},
      {"right click", [this] { Mouse(base::ICMD::RIGHT_DOWN, 400, 100), Mouse(base::ICMD::RIGHT_UP, 400, 100); }},
      {"press outside", [this] { Mouse(base::ICMD::LEFT_DOWN, 10, 10), Mouse(base::ICMD::LEFT_UP, 10, 10); }}};
  for (const auto& [name, leave] : ways) {
    SCOPED_TRACE(name);
    Mouse(base::ICMD::MOUSE_MOVE, 800, 500);
    Mouse(base::ICMD::RIGHT_DOWN, 800, 500);
    Mouse(base::ICMD::RIGHT_UP, 800, 500);
    Step();
    ASSERT_NE(Window("TrainTravelContextMenu"), nullptr);
    leave();
    Step();
    EXPECT_EQ(Window("TrainTravelContextMenu"), nullptr);
    EXPECT_TRUE(m_frame->GetSystemGUI()->GetModalWindows().empty());
    EXPECT_EQ(m_train->GetNodeCount(), 1);

    Popup(900, 650, "Play");
    ASSERT_NE(Window("TrainTravelPlayOptions"), nullptr);
    ASSERT_TRUE(PressMiddle(Window("NumOfAgents")));
    Step();
    ASSERT_NE(Window("TrainTravelPlayOptions"), nullptr) << "a press inside";
    leave();
    Step();
    EXPECT_EQ(Window("TrainTravelPlayOptions"), nullptr);
    EXPECT_FALSE(m_train->IsPlaying());
  }
}

// At 1024 x 768 the popup opened at the bottom right corner, the panels and the status lines,
// a long one too, stay inside the window.
TEST_F(TrainEditorTest, MenusAndStatusLinesStayInsideTheWindow) {
  for (int i = 0; i < 12; ++i) Command("AddNode", 60.0f * i, 60.0f);
  ASSERT_TRUE(SelectFile(std::string(120, 'n').append(".xml").c_str(), "MinigameLoadXML"));
  for (const auto& [x, y] : {std::pair{1020, 764}, {1020, 5}, {5, 764}}) {
    SCOPED_TRACE(x + y);
    Mouse(base::ICMD::MOUSE_MOVE, x, y);
    Mouse(base::ICMD::RIGHT_DOWN, x, y);
    Mouse(base::ICMD::RIGHT_UP, x, y);
    Step();
    ASSERT_NE(Window("TrainTravelContextMenu"), nullptr);
    EXPECT_EQ(OutsideTheWindow(), std::vector<std::string>{});
    bool shown = false;
    EXPECT_EQ(TextsUnderTheStatusLine("Scenes/Office.dat: the scene could not be compiled", &shown),
              std::vector<std::string>{});
    quillane::ClearEditorStatus();
    CloseModal();
  }
  // The name dialog of a station low on the board opens whole in the window.
  Popup(600, 380, "AddNode");
  Popup(600 + Half(), 380 + Half(), "SetName");
  ASSERT_NE(Window("Label"), nullptr);
  EXPECT_EQ(OutsideTheWindow(), std::vector<std::string>{});
}

// The station options show the station's role and flags and write them back; the play options
// keep what they were given for the next play-test; a popup closes on any button.
TEST_F(TrainEditorTest, TheOptionPanelsShowAndWriteTheStationAndThePlayOptions) {
  for (int i = 0; i < 3; ++i) Command("AddNode", 200.0f + 200.0f * i, 300.0f);
  const int h = Half();
  m_train->GetNode(0).AddLink(1), m_train->GetNode(1).AddLink(0);
  Command("SetDestination", 400.0f + h, 300.0f + h);
  Popup(400 + h, 300 + h, "NodeSettings");
  ASSERT_NE(Window("TrainTravelNodeOptions"), nullptr);
  EXPECT_EQ(Window("Destination")->m_Value.get_int(), 1);
  EXPECT_EQ(Window("None")->m_Value.get_int(), 0);
  Window("Destination")->m_Value.set_int(0);
  Window("None")->m_Value.set_int(1);
  Window("SetNoAgent")->m_Value.set_int(1);
  Window("NodeName")->m_Value.set_string("Harbour");
  ASSERT_TRUE(Click("SaveNodeSettings"));
  Step();
  EXPECT_EQ(Window("TrainTravelNodeOptions"), nullptr);
  EXPECT_EQ(m_train->GetDestinationNode(), -1);
  EXPECT_TRUE(Node(1).HasFlags(st_TrainNode::NoAgent));
  EXPECT_EQ(std::string(Node(1).m_Name.c_str()), "Harbour");
  // "Origin" chosen on a plain station makes it the origin with its exit beside it.
  Popup(600 + h, 300 + h, "NodeSettings");
  Window("None")->m_Value.set_int(0);
  Window("Origin")->m_Value.set_int(1);
  ASSERT_TRUE(Click("SaveNodeSettings"));
  Step();
  EXPECT_EQ(m_train->GetOriginNode(), 2);
  const int exit = m_train->FindNodeByName("Exit");
  ASSERT_GT(exit, -1);
  EXPECT_TRUE(Node(exit).HasLink(2));

  Popup(900, 650, "Play");
  ASSERT_NE(Window("TrainTravelPlayOptions"), nullptr);
  Window("NumOfAgents")->m_Value.set_string("1");
  Window("NumOfOutOfOrder")->m_Value.set_string("0");
  Window("SetDoubleTurn")->m_Value.set_int(1);
  ASSERT_TRUE(Click("SavePlayOptions"));
  Step();
  EXPECT_EQ(Window("TrainTravelPlayOptions"), nullptr);
  EXPECT_FALSE(m_train->IsPlaying());
  int agents = 0, doubleTurn = 0;
  m_train->GetMissionElement().get_attribute_int("NumOfAgents", agents);
  m_train->GetMissionElement().get_attribute_int("SetDoubleTurn", doubleTurn);
  EXPECT_EQ(agents, 1);
  EXPECT_EQ(doubleTurn, 1);
  Popup(900, 650, "Play");
  EXPECT_EQ(std::string(Window("NumOfAgents")->m_Value.get_string()), "1");
  EXPECT_EQ(Window("SetDoubleTurn")->m_Value.get_int(), 1);
  ASSERT_TRUE(Click("Start"));
  Step();
  EXPECT_TRUE(m_train->IsPlaying());
  EXPECT_TRUE(m_train->IsItemAvailable(cl_TrainTravelEditor::ItemDoubleTurn));
}

}  // namespace
}  // namespace editortest
