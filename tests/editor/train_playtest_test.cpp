// The train-travel editor's play-test: the game run on the edited board and won by clicks, the
// board restored when it stops, and the board and its legend drawn as the game draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../support/GoldenImage.h"
#include "graphics/draw/Draw.h"
#include "quillane/editor/EditorStatus.h"
#include "train_editor_fixture.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using quillane::cl_TrainTravelEditor;
using quillane::st_TrainNode;

// "PlayQuick" plays the edited board with the editor's player station and agents and is won by
// clicks, writing no file (a __tmp.xml in the level folder was listed among the levels); "Stop"
// rebuilds the edited board without random closures; "Reset" restarts the play-test. Escape in a
// play-test stops it, over unsaved stations too, where it asked to close the editor.
TEST_F(TrainEditorTest, APlayTestRunsTheEditedBoardAndStopRestoresIt) {
  for (int i = 0; i < 3; ++i) Command("AddNode", 200.0f + 200.0f * i, 300.0f);
  Command("AddNode", 400.0f, 500.0f);  // an island for the agent
  const float h = static_cast<float>(Half());
  m_train->GetNode(0).AddLink(1), m_train->GetNode(1).AddLink(0);
  m_train->GetNode(1).AddLink(2), m_train->GetNode(2).AddLink(1);
  Command("SetOrigin", 200.0f + h, 300.0f + h);
  Command("SetDestination", 600.0f + h, 300.0f + h);
  Command("SetAgentNode", 400.0f + h, 500.0f + h);
  Command("SavePlayOptions");  // without its panel: nothing
  const std::map<std::string, std::string> levels = FolderSnapshot(m_data / kLevels);
  Popup(900, 650, "PlayQuick");
  ASSERT_TRUE(m_train->IsPlaying()) << m_train->GetMessage().c_str();
  EXPECT_EQ(FolderSnapshot(m_data / kLevels), levels) << "no file written";
  EXPECT_EQ(m_train->GetPlayerNode(), 0);
  ASSERT_EQ(m_train->GetAgentCount(), 1);
  EXPECT_EQ(m_train->GetAgentNode(0), 3);
  // By name, as the play driver finds them; the new-station counter runs on across editors.
  for (int node : {1, 2}) {
    const std::string station = "station " + S(m_train->GetNode(node).m_Name);
    float x = 0, y = 0;
    for (int i = 0; i < 50 && !m_train->IsPlayCondition("idle"); ++i) Step();
    ASSERT_TRUE(m_train->GetPlayTarget(station.c_str(), x, y)) << station;
    Mouse(base::ICMD::MOUSE_MOVE, static_cast<int>(x), static_cast<int>(y));
    Mouse(base::ICMD::LEFT_DOWN, static_cast<int>(x), static_cast<int>(y));
    Mouse(base::ICMD::LEFT_UP, static_cast<int>(x), static_cast<int>(y));
    Step();
  }
  for (int i = 0; i < 50 && m_train->GetState() != cl_TrainTravelEditor::Over; ++i) Step();
  EXPECT_EQ(m_train->GetState(), cl_TrainTravelEditor::Over);
  EXPECT_EQ(m_train->GetPlayerNode(), 2);

  Popup(900, 650, "Reset");
  EXPECT_EQ(m_train->GetPlayerNode(), 0);
  EXPECT_NE(m_train->GetState(), cl_TrainTravelEditor::Over);
  Popup(900, 650, "Stop");
  EXPECT_FALSE(m_train->IsPlaying());
  EXPECT_EQ(m_train->GetNodeCount(), 5);
  EXPECT_EQ(m_train->GetPlayerNode(), 0);
  EXPECT_EQ(m_train->GetAgentNode(0), 3);
  for (int i = 0; i < m_train->GetNodeCount(); ++i) EXPECT_FALSE(Node(i).HasFlags(st_TrainNode::OutOfOrder)) << i;
  EXPECT_EQ(m_train->GetGraphFile().size(), 0);

  ASSERT_TRUE(m_train->HasUnsavedChanges());
  Popup(900, 650, "PlayQuick");
  ASSERT_TRUE(m_train->IsPlaying());
  Key(base::key::Escape);
  Step();
  EXPECT_EQ(Window("DialogBox"), nullptr) << Question();
  EXPECT_FALSE(m_train->IsPlaying());
  ASSERT_EQ(Window("TrainTravelGame"), m_train);
  EXPECT_EQ(m_train->GetNodeCount(), 5);
  EXPECT_EQ(m_train->GetPlayerNode(), 0);
  EXPECT_EQ(FolderSnapshot(m_data / kLevels), levels) << "no file written";
}

// The play-test draws the game's own board: the demo level with its scenario against the game's
// stored picture; and a board without a background, whose pictures the editor's flat marker
// colour once painted over, shows each station as the editing view does.
TEST_F(TrainEditorTest, APlayTestDrawsTheBoardAsTheGameDoes) {
  ASSERT_TRUE(SelectFile("demo.xml", "MinigameLoadXML"));
  ASSERT_TRUE(SelectFile("demo_0.scr", "MinigameLoadXML"));
  Popup(900, 700, "PlayQuick");
  ASSERT_TRUE(m_train->IsPlaying()) << m_train->GetMessage().c_str();
  Mouse(base::ICMD::MOUSE_MOVE, 1000, 700);
  for (int i = 0; i < 300 && m_train->IsAnimating(); ++i) Step();
  Step();
  EXPECT_TRUE(testsupport::MatchesGoldenPng(QUILLANE_TEST_DIR "/../minigames/golden/traintravel_demo.png",
                                            testsupport::Shrink(m_pixels, kWidth, kHeight), kWidth / 4, kHeight / 4));
  // Closer than the picture's tolerance: the first try, as the game counts it, and the black band
  // above the board with none of the editor's scene texts over it.
  EXPECT_EQ(m_train->GetTries(), 0);
  int lit = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < kWidth; ++x) lit += Pixel(x, y) == 0 ? 0 : 1;
  EXPECT_EQ(lit, 0);
  // The scene editor's last outcome is not drawn over the play-test's texts ("make your move").
  bool shown = false;
  EXPECT_EQ(TextsUnderTheStatusLine("Scenes/Office.dat: the scene could not be compiled", &shown),
            std::vector<std::string>{});
  quillane::ClearEditorStatus();
  Popup(900, 700, "Stop");

  std::string level = Slurp(m_data / kLevels / "demo.xml");
  const size_t from = level.find("<BackgroundImage");
  ASSERT_NE(from, std::string::npos);
  level.erase(from, level.find("/>", from) + 2 - from);
  std::ofstream(m_data / kLevels / "plain.xml") << level;
  ASSERT_TRUE(SelectFile("plain.xml", "MinigameLoadXML"));
  const st_TrainNode& plain = Node(1);  // "B": no role, no figure
  ASSERT_EQ(plain.m_Flags, 0u);
  const int x0 = static_cast<int>(plain.m_X), y0 = static_cast<int>(plain.m_Y);
  auto station = [&] {
    std::vector<uint32_t> square;
    for (int y = y0; y < y0 + Size(); ++y)
      for (int x = x0; x < x0 + Size(); ++x) square.push_back(Pixel(x, y));
    return square;
  };
  Mouse(base::ICMD::MOUSE_MOVE, 1000, 700);
  Step();
  const std::vector<uint32_t> editing = station();
  Popup(900, 700, "PlayQuick");
  ASSERT_TRUE(m_train->IsPlaying());
  Mouse(base::ICMD::MOUSE_MOVE, 1000, 700);
  for (int i = 0; i < 300 && m_train->IsAnimating(); ++i) Step();
  Step();
  const std::vector<uint32_t> playing = station();
  int off = 0;
  for (size_t i = 0; i < editing.size(); ++i) off += testsupport::RgbNear(playing[i], editing[i], 24) ? 0 : 1;
  EXPECT_LE(off * 50, static_cast<int>(editing.size())) << off << " of " << editing.size() << " pixels differ";
}

// The play-test of a board without a picture keeps the legend off the stations wherever they
// stand (the lower right corner, the legend's own, taken first, then the upper right), and its
// texts, the legend's, "make your move" and the try, stand out from the black board.
TEST_F(TrainEditorTest, ThePlayTestsLegendStaysOffTheStationsAndItsTextsCanBeRead) {
  const auto legend = [](const gfx::st_DrawnText& t) {
    return t.text.find("Out Of Order") != std::string::npos || t.text.find("Save Haven") != std::string::npos ||
           t.text.find("Doubleturn") != std::string::npos;
  };
  const std::vector<std::pair<float, float>> corners = {{900.0f, 580.0f}, {900.0f, 20.0f}};
  for (size_t taken = 1; taken <= corners.size(); ++taken) {
    SCOPED_TRACE(taken);
    Command("Clear");
    if (Window("DialogBox")) {
      ASSERT_NO_FATAL_FAILURE(Yes());
    }
    Command("AddNode", 100.0f, 300.0f);
    for (size_t i = 0; i < taken; ++i) Command("AddNode", corners[i].first, corners[i].second);
    const float h = static_cast<float>(Half());
    Command("SetOrigin", 100.0f + h, 300.0f + h);
    Command("SetDestination", corners[0].first + h, corners[0].second + h);
    Popup(500, 400, "PlayQuick");
    ASSERT_TRUE(m_train->IsPlaying()) << S(m_train->GetMessage());
    Mouse(base::ICMD::MOUSE_MOVE, 500, 400);
    for (int i = 0; i < 300 && m_train->IsAnimating(); ++i) Step();
    std::vector<gfx::st_DrawnText> texts;
    gfx::TraceDrawnText(&texts);
    Step();
    gfx::TraceDrawnText(nullptr);
    int rows = 0, readable = 0;
    for (const gfx::st_DrawnText& t : texts) {
      const bool row = legend(t);
      if (!row && t.text.find("make your move") == std::string::npos && t.text.find("Try:") == std::string::npos)
        continue;
      rows += row ? 1 : 0;
      // A row's picture stands left of its text.
      const float left = row ? t.left - 2.0f * Size() : t.left;
      for (int i = 0; i < m_train->GetNodeCount(); ++i) {
        const st_TrainNode& n = Node(i);
        EXPECT_FALSE(left < n.m_X + Size() && n.m_X < t.right && t.top < n.m_Y + Size() && n.m_Y < t.bottom)
            << "\"" << t.text << "\" over station " << i;
      }
      int bright = 0;
      for (int y = static_cast<int>(t.top); y < static_cast<int>(t.bottom); ++y)
        for (int x = static_cast<int>(t.left); x < static_cast<int>(t.right); ++x) {
          const uint32_t p = Pixel(std::clamp(x, 0, kWidth - 1), std::clamp(y, 0, kHeight - 1));
          bright += std::max({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF}) >= 160 ? 1 : 0;
        }
      readable += bright > 0 ? 1 : 0;
      EXPECT_GT(bright, 0) << "\"" << t.text << "\" on the black board";
    }
    EXPECT_EQ(rows, 3);
    EXPECT_GE(readable, 5);
    Popup(500, 400, "Stop");
  }
}

}  // namespace
}  // namespace editortest
