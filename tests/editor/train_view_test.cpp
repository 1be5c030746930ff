// The train-travel editor's editing view drawn: every step of a board built from nothing, the
// level's background and a chosen one, the pictures of the data file handed over, and the board
// covering the scene edited under it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../support/GoldenImage.h"
#include "graphics/draw/Draw.h"
#include "graphics/image/Image.h"
#include "quillane/frame/GameFrame.h"
#include "train_editor_fixture.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using quillane::cl_TrainTravelEditor;

// A board built from nothing by right-click menus and a Ctrl-drag is drawn at every step, with no
// scene open and over the Office: each station in its square before any track (the board stayed
// black until the first one), then the track between them; a station added later leaves every
// track's curve as it was. The steps against reviewed pictures, and over the scene as without.
TEST_F(TrainEditorTest, EveryStepOfABoardBuiltFromNothingIsDrawn) {
  constexpr int kAx = 200, kAy = 300, kBx = 600, kBy = 200, kCx = 800, kCy = 450, kDx = 150, kDy = 520;
  const char* goldens[] = {"train_board_station.png", "train_board_stations.png", "train_board_track.png"};
  std::vector<std::vector<uint32_t>> alone;  // the steps with no scene open
  for (const bool overScene : {false, true}) {
    SCOPED_TRACE(overScene ? "over the Office" : "no scene open");
    if (overScene) {
      ASSERT_NO_FATAL_FAILURE(ReopenOverTheOffice());
    }
    std::vector<std::vector<uint32_t>> steps;
    auto shoot = [&] {
      Mouse(base::ICMD::MOUSE_MOVE, 1000, 700);  // below the board: no station under the pointer
      Step();
      steps.push_back(m_pixels);
    };
    Popup(kAx, kAy, "AddNode");
    shoot();
    const int s = Size();
    ASSERT_GT(s, 0);
    EXPECT_GE(Lit(kAx, kAy, kAx + s, kAy + s) * 4, s * s) << "the first station";
    Popup(kBx, kBy, "AddNode");
    shoot();
    EXPECT_GE(Lit(kBx, kBy, kBx + s, kBy + s) * 4, s * s) << "the second station";
    EXPECT_EQ(Differ(steps[0], steps[1], kAx, kAy, kAx + s, kAy + s), 0) << "the first station as it was";
    CtrlDrag(kAx + Half(), kAy + Half(), kBx + Half(), kBy + Half());
    ASSERT_TRUE(Node(0).HasLink(1));
    shoot();
    EXPECT_GT(BoardDiffer(steps[1], steps[2]) - Differ(steps[1], steps[2], kAx, kAy, kAx + s, kAy + s) -
                  Differ(steps[1], steps[2], kBx, kBy, kBx + s, kBy + s),
              kBx - kAx)
        << "the track";
    // A track from the second station (a track from the first kept its curve even then).
    Popup(kCx, kCy, "AddNode");
    CtrlDrag(kBx + Half(), kBy + Half(), kCx + Half(), kCy + Half());
    shoot();
    Popup(kDx, kDy, "AddNode");
    shoot();
    EXPECT_EQ(BoardDiffer(steps[3], steps[4]), Differ(steps[3], steps[4], kDx, kDy, kDx + s, kDy + s))
        << "a track's curve changed with the fourth station";
    for (size_t i = 0; i < std::size(goldens); ++i) {
      SCOPED_TRACE(goldens[i]);
      if (!overScene)
        EXPECT_TRUE(testsupport::MatchesGoldenPng(std::string(QUILLANE_TEST_DIR "/golden/") + goldens[i],
                                                  testsupport::Shrink(steps[i], kWidth, kHeight), kWidth / 4,
                                                  kHeight / 4));
      else
        EXPECT_EQ(BoardDiffer(alone[i], steps[i]), 0);
    }
    alone = steps;
  }
}

// The level's background picture shows in the editing view as the play-test shows it (there lower
// by the game's offset): it was drawn in the flat black of the fill before it.
TEST_F(TrainEditorTest, TheEditingViewShowsTheLevelsBackgroundAsThePlayTestDoes) {
  ASSERT_TRUE(SelectFile("demo.xml", "MinigameLoadXML"));
  Mouse(base::ICMD::MOUSE_MOVE, 1000, 700);
  Step();
  const std::vector<uint32_t> editing = m_pixels;
  Popup(900, 700, "PlayQuick");
  ASSERT_TRUE(m_train->IsPlaying()) << m_train->GetMessage().c_str();
  Mouse(base::ICMD::MOUSE_MOVE, 1000, 700);
  for (int i = 0; i < 300 && m_train->IsAnimating(); ++i) Step();
  Step();
  const int offset = static_cast<int>(m_train->GetOffsetY());
  ASSERT_GT(offset, 0);
  // The game's texts, legend and figures stand on a few of the board's pixels.
  int same = 0, total = 0;
  for (int y = 0; y < static_cast<int>(cl_TrainTravelEditor::kBoardHeight) && y + offset < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x, ++total)
      same += testsupport::RgbNear(Pixel(x, y + offset), editing[static_cast<size_t>(y) * kWidth + x], 24) ? 1 : 0;
  EXPECT_GE(same * 10, total * 9) << same << " of " << total << " pixels as in the play-test";
}

// A picture chosen with "Background" is drawn under the board as its file holds it, in the
// editing view and in the play-test (there lower by the game's offset); the level stores it by its
// path and draws it again when loaded. A route picture the game's resources lack and a file that
// is no picture are refused in the window with the cause, and the board keeps the one it had.
TEST_F(TrainEditorTest, AChosenBackgroundIsDrawnInTheEditorAndThePlayTest) {
  base::cl_Bitmap32 picture;
  ASSERT_TRUE(gfx::LoadBitmapD3DX(base::ToolPath((m_data / kLevels / "bg_quaycity.tga").string().c_str()), &picture));
  // The share in percent of probes over the picture's 1024 x 512 pixels drawn as the file has them.
  const auto shown = [&](int top) {
    int same = 0, total = 0;
    for (int y = 4; y < 512; y += 16)
      for (int x = 4; x < 1024; x += 16, ++total)
        same += testsupport::RgbNear(Pixel(x, y + top), picture.Point(x, y).value() & 0xFFFFFFu, 8) ? 1 : 0;
    return same * 100 / total;
  };
  const auto choose = [this](const char* file) {
    Popup(800, 600, "SetBackground");
    ASSERT_TRUE(ClickEntry("FileNames", file)) << file;
    ASSERT_TRUE(Click("Ok"));
    Mouse(base::ICMD::MOUSE_MOVE, 1000, 700);
    Step();
  };
  Command("AddNode", 900.0f, 560.0f);  // below the picture: a board to play
  ASSERT_NO_FATAL_FAILURE(choose("bg_quaycity.tga"));
  EXPECT_GE(shown(0), 98) << "the editing view";
  Popup(900, 700, "PlayQuick");
  ASSERT_TRUE(m_train->IsPlaying()) << m_train->GetMessage().c_str();
  Mouse(base::ICMD::MOUSE_MOVE, 1000, 700);
  for (int i = 0; i < 300 && m_train->IsAnimating(); ++i) Step();
  Step();
  EXPECT_EQ(static_cast<int>(m_train->GetOffsetY()), (kHeight - 512) / 2);
  EXPECT_GE(shown(static_cast<int>(m_train->GetOffsetY())), 90) << "the play-test, under its texts";
  Popup(900, 700, "Stop");

  Popup(800, 600, "SaveAs");
  Answer("quay");
  EXPECT_NE(Slurp(m_data / kLevels / "quay.xml").find("Filename=\"gui/minigames/traintravel/bg_quaycity.tga\""),
            std::string::npos);
  Popup(900, 700, "Clear");
  ASSERT_TRUE(SelectFile("quay.xml", "MinigameLoadXML"));
  Mouse(base::ICMD::MOUSE_MOVE, 1000, 700);
  Step();
  EXPECT_GE(shown(0), 98) << "the level loaded";

  fs::copy_file(m_data / kLevels / "bg_quaycity.tga", m_data / kLevels / "parisberlin.tga");
  std::ofstream(m_data / kLevels / "broken.tga") << "no picture";
  for (const auto& [file, cause] : {std::pair{"parisberlin.tga", "TT_ParisBerlin_BG"}, {"broken.tga", "broken.tga"}}) {
    SCOPED_TRACE(file);
    ASSERT_NO_FATAL_FAILURE(choose(file));
    const std::string info = S(m_train->GetEditorInfo());
    EXPECT_NE(info.find(std::string(cause) + " refused: "), std::string::npos) << info;
    EXPECT_NE(info.find("Background Image: gui/minigames/traintravel/bg_quaycity.tga"), std::string::npos) << info;
    EXPECT_GE(shown(0), 98) << "the board keeps its picture";
  }
}

// The editor reads the data file its opener hands over: a compiled file in another place gives
// it its pictures and the rail its tracks are drawn with.
TEST_F(TrainEditorTest, TheDataFileHandedOverGivesThePicturesAndTheRail) {
  m_train->Close();
  Step();
  fs::rename(m_data / "gui/minigames/traintravel.dat", m_data / "elsewhere.dat");
  m_train = static_cast<cl_TrainTravelEditor*>(cl_TrainTravelEditor::Create());
  m_train->SetDataFile("elsewhere.dat");
  m_frame->GetSystemGUI()->AddChild(m_train);
  Step();
  Command("AddNode", 200.0f, 300.0f);
  Command("AddNode", 600.0f, 300.0f);
  const int s = Size(), h = Half();
  CtrlDrag(200 + h, 300 + h, 600 + h, 300 + h);
  ASSERT_TRUE(Node(0).HasLink(1));
  Mouse(base::ICMD::MOUSE_MOVE, 1000, 700);
  Step();
  EXPECT_GE(Lit(200, 300, 200 + s, 300 + s) * 4, s * s) << "the station's picture";
  EXPECT_GT(Lit(200 + s, 200, 600, 450), 600 - 200 - s) << "the rail between the stations";
}

// Opened over a scene in the scene editor, the board without a background covers the window:
// neither the scene nor the panel (which no longer takes the clicks) shows through it.
TEST_F(TrainEditorTest, TheBoardCoversTheEditedSceneAndItsPanel) {
  ASSERT_NO_FATAL_FAILURE(ReopenOverTheOffice());
  int shown = 0;
  for (int y = 60; y < 460; ++y)
    for (int x = 20; x < 240; ++x) shown += Pixel(x, y) != 0 ? 1 : 0;
  EXPECT_EQ(shown, 0) << "where the panel stands";
}

}  // namespace
}  // namespace editortest
