// The editor mode through the real window: the program in a virtual X display, driven by X events
// and read back from the X server's screen.
//   - Escape closes the editor menu as a click beside it does;
//   - a click on the train editor opened over the scene manager reaches the train editor, not the
//     manager's button under it, and its popup is left with Escape or a right click; clicks on the
//     dance editor where the manager's scene, "Remove" and "Edit" were reach none of them;
//   - a mini-game opened from the menu, the pointer resting on the entry clicked, reads the pointer
//     there: Sabotage keeps its first view instead of scrolling to the corner it would take for it;
//   - a train board built from nothing, no scene open, shows each station and the first track;
//     a station's distance typed in hexadecimal is refused in red in its panel, and logged.
//   - over the dance editor the menu's "Scene manager" opens no manager but a box that says why,
//     which Escape closes; a dance recording's save panel left with Escape opens again with F, and
//     "Quit" over the recording asks first: Escape keeps the program and the recording, Yes ends it;
//     the save panel refuses, in red and naming the field, every speed, needed score, length,
//     animation and variation the game could not play (a hexadecimal speed among them), writing
//     nothing and logging no "Saved", and saves the good values typed over them as typed ("15e-1"),
//     which the log says; the last save plays in the game with the dancer dancing;
//   - the editor menu's entries chosen and answered with Return, then with Escape, change no file
//     of the data and user folders but the compiled ones a window makes when they are missing;
//   - every view the menu opens is left by Escape, by its own exit and by the editor menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <utility>

#include "headless_road.h"
#include "support/EngineLogCapture.h"
#include "support/FolderSnapshot.h"
#include "support/ProgramRun.h"
#include "support/TimeScale.h"
#include "x_session.h"

namespace playertest {
namespace {

namespace fs = std::filesystem;

// A dozen or more of the editor's frames (each about 10 ms of the program's time) and never fewer
// than two or three, which Frames and Settled count: the editor answers in the frame that takes
// the act, so a longer wait only spends the program's time.
constexpr int kSettleMs = 150;

// The pixels of screen inside [x0, x1) x [y0, y1) that differ from before by more than a little.
int Changed(const st_Screen& before, const st_Screen& now, int x0, int y0, int x1, int y1) {
  int changed = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t a = before.At(x, y), b = now.At(x, y);
      for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) {
          ++changed;
          break;
        }
    }
  return changed;
}

// The pixels of screen inside [x0, x1) x [y0, y1) that are black.
int Black(const st_Screen& screen, int x0, int y0, int x1, int y1) {
  int black = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) black += (screen.At(x, y) & 0xF8F8F8u) == 0 ? 1 : 0;
  return black;
}

// The width of the TGA picture at path (its header's), 0 when it cannot be read.
int TgaWidth(const fs::path& path) {
  const std::string header = testprogram::ReadFile(path.string());
  return header.size() < 18 ? 0 : static_cast<unsigned char>(header[12]) | static_cast<unsigned char>(header[13]) << 8;
}

// The lowest row of screen that is white across nearly all its width: the train board's frame.
int BoardBottom(const st_Screen& screen) {
  for (int y = screen.height - 1; y >= 0; --y) {
    int white = 0;
    for (int x = 0; x < screen.width; ++x) white += (screen.At(x, y) & 0xF0F0F0u) == 0xF0F0F0u ? 1 : 0;
    if (white * 10 > screen.width * 9) return y;
  }
  return 0;
}

// The pixels of screen inside [x0, x1) x [y0, y1) that are (nearly) white, as an edit field is.
int White(const st_Screen& screen, int x0, int y0, int x1, int y1) {
  int white = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) white += (screen.At(x, y) & 0xF0F0F0u) == 0xF0F0F0u ? 1 : 0;
  return white;
}

// The editor mode started in the X display (its data copy made beside the user folder); skips
// where the tools, the program or the demo data are missing.
class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = MissingTools();
    if (!missing.empty()) {
      if (std::getenv("CI")) FAIL() << "missing here: " << missing;
      GTEST_SKIP() << "missing here: " << missing << " (scripts/install-deps.sh installs them)";
    }
    if (!fs::exists(testprogram::ProgramPath()) || !fs::exists(fs::path(QUILLANE_DATA_DIR) / "scenes/scenes.xml"))
      GTEST_SKIP() << "no program or no demo data";
    m_dir = std::make_unique<testprogram::TempDir>("quillane_editor_window");
    m_log = m_dir->path("editor.log");
    ASSERT_TRUE(m_x.StartEditor(m_dir->path("user"), m_log, kWindowWidth, kWindowHeight, kStartMs))
        << testprogram::ReadFile(m_log);
  }

  // The screen once the pixels in [x0, x1) x [y0, y1) that differ from before are as many as
  // `count` accepts: the number then. Menus and windows open and close a frame or more after the act.
  int AwaitChanged(const st_Screen& before, int x0, int y0, int x1, int y1, const std::function<bool(int)>& count) {
    const st_Screen now = m_x.GrabUntil([&](const st_Screen& s) { return count(Changed(before, s, x0, y0, x1, y1)); });
    return Changed(before, now, x0, y0, x1, y1);
  }
  // The screen once [x0, x1) x [y0, y1) has stayed as it is for a while of the program's time.
  st_Screen Still(int x0, int y0, int x1, int y1) {
    return m_x.Settled([&](const st_Screen& a, const st_Screen& b) { return Changed(a, b, x0, y0, x1, y1) == 0; },
                       kSettleMs);
  }
  // The editor menu opened at the pointer over screen (the one shown now) and its entry clicked;
  // the pointer stays on the entry.
  void ChooseFromMenu(const st_Screen& screen, int entry) {
    constexpr int kMenuX = 600, kMenuY = 300, kEntryDX = 20, kEntryH = 21;
    m_x.RightClick(kMenuX, kMenuY);
    ASSERT_GT(AwaitChanged(screen, kMenuX, kMenuY, kMenuX + 80, kMenuY + 60, [](int n) { return n > 100; }), 100)
        << "no menu";
    m_x.Click(kMenuX + kEntryDX, kMenuY + entry * kEntryH + kEntryH / 2);
  }

  std::unique_ptr<testprogram::TempDir> m_dir;
  std::string m_log;
  cl_XSession m_x;  // stopped before the folder goes
};

TEST_F(EditorWindow, EscapeClosesTheMenuAndTheWindowOnTopTakesTheClick) {
  m_x.MoveTo(kRestX, kRestY);  // the keys go to the window under the pointer
  const st_Screen empty = Still(0, 0, kWindowWidth, kWindowHeight);
  ASSERT_EQ(empty.width, kWindowWidth);

  // The menu opens at the pointer; Escape closes it.
  constexpr int kMenuX = 600, kMenuY = 300;
  const auto menu = [&](const std::function<bool(int)>& count) {
    return AwaitChanged(empty, kMenuX, kMenuY, kMenuX + 80, kMenuY + 60, count);
  };
  const auto shown = [](int threshold) { return [threshold](int changed) { return changed > threshold; }; };
  const auto gone = [](int changed) { return changed == 0; };
  m_x.RightClick(kMenuX, kMenuY);
  m_x.MoveTo(kRestX, kRestY);
  EXPECT_GT(menu(shown(100)), 100) << "no menu";
  m_x.Key("Escape");
  EXPECT_EQ(menu(gone), 0) << "the menu stays";

  // Its first entry opens the scene manager (top left), its tenth the train editor, which covers
  // the window and takes every click: one on the manager's Add button beneath it opens no "New
  // scene" dialog.
  constexpr int kEntryDX = 20, kEntryH = 21, kTrainEntry = 9;
  m_x.RightClick(kMenuX, kMenuY);
  ASSERT_GT(menu(shown(100)), 100) << "no menu";
  m_x.Click(kMenuX + kEntryDX, kMenuY + kEntryH / 2);
  m_x.MoveTo(kRestX, kRestY);
  ASSERT_GT(AwaitChanged(empty, 20, 40, 260, 360, shown(1000)), 1000) << "no scene manager";
  m_x.RightClick(kMenuX, kMenuY);
  ASSERT_GT(menu(shown(100)), 100) << "no menu";
  m_x.Click(kMenuX + kEntryDX, kMenuY + kTrainEntry * kEntryH + kEntryH / 2);
  m_x.MoveTo(kRestX, kRestY);
  ASSERT_GT(AwaitChanged(empty, 0, 0, kWindowWidth, kWindowHeight, shown(50000)), 50000) << "no train editor";
  // What follows is compared with the board where the dialog and the popup would show.
  constexpr int kPopupX = 700, kPopupY = 150, kPopupW = 120, kPopupH = 120;
  const st_Screen train = Still(362, 140, kPopupX + kPopupW, 420);
  constexpr int kAddX = 40, kAddY = 352;  // the manager's "Add" under the board
  m_x.Click(kAddX, kAddY);
  m_x.MoveTo(kRestX, kRestY);
  Frames(kSettleMs);  // nothing to wait for: the program's own time, in which it takes the click
  EXPECT_EQ(Changed(train, m_x.Grab(), 362, 140, 660, 420), 0)
      << "the click reached the scene manager under the train editor\n"
      << testprogram::ReadFile(m_log);

  // A right click on the board opens its popup; Escape, and a second right click, close it as a
  // cancel: the board shows where it was.
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "right click");
    const auto popup = [&](const std::function<bool(int)>& count) {
      return AwaitChanged(train, kPopupX, kPopupY, kPopupX + kPopupW, kPopupY + kPopupH, count);
    };
    m_x.RightClick(kPopupX, kPopupY);
    m_x.MoveTo(kRestX, kRestY);
    ASSERT_GT(popup(shown(100)), 100) << "no popup";
    if (escape) {
      m_x.Key("Escape");
    } else {
      m_x.RightClick(kPopupX - 300, kPopupY + 300);
      m_x.MoveTo(kRestX, kRestY);
    }
    EXPECT_EQ(popup(gone), 0) << "the popup stays";
  }

  // The train editor closed from its popup ("Close editor", its last entry), the dance editor
  // opened over the manager: it does not take every click, yet clicks where the manager's first
  // scene, its "Remove" and its "Edit" were drawn reach none of them. The scene list stays byte
  // for byte, and no box refuses the hidden "Edit".
  const std::string list = (fs::path(QUILLANE_DATA_DIR) / "scenes/scenes.xml").string();
  const std::string scenes = testprogram::ReadFile(list);
  constexpr int kCloseEditorEntry = 12, kDanceEntry = 8;
  m_x.RightClick(kPopupX, kPopupY);
  m_x.MoveTo(kRestX, kRestY);
  ASSERT_GT(AwaitChanged(train, kPopupX, kPopupY, kPopupX + kPopupW, kPopupY + kPopupH, shown(100)), 100) << "no popup";
  m_x.Click(kPopupX + kEntryDX, kPopupY + kCloseEditorEntry * kEntryH + kEntryH / 2);
  m_x.MoveTo(kRestX, kRestY);
  const st_Screen managerShown = Still(20, 40, 260, 360);
  ASSERT_LT(Changed(empty, managerShown, 400, 0, kWindowWidth, 300), 1000) << "the train editor stays";
  m_x.RightClick(kMenuX, kMenuY);
  ASSERT_GT(menu(shown(100)), 100) << "no menu";
  m_x.Click(kMenuX + kEntryDX, kMenuY + kDanceEntry * kEntryH + kEntryH / 2);
  m_x.MoveTo(kRestX, kRestY);
  ASSERT_GT(AwaitChanged(managerShown, 0, 0, kWindowWidth, kWindowHeight, shown(50000)), 50000) << "no dance editor";
  constexpr int kSceneRowX = 60, kSceneRowY = 88, kRemoveX = 111, kEditX = 193, kButtonY = 352;
  for (const auto& [x, y] : {std::pair{kSceneRowX, kSceneRowY}, {kRemoveX, kButtonY}, {kEditX, kButtonY}}) {
    m_x.Click(x, y);
    Frames(kSettleMs);
  }
  m_x.MoveTo(kRestX, kRestY);
  Frames(kSettleMs);
  m_x.Stop();
  EXPECT_TRUE(testprogram::ReadFile(list) == scenes) << "a click under the dance editor changed the scene list";
  EXPECT_EQ(testprogram::ReadFile(m_log).find("not opened over the Dance editor"), std::string::npos)
      << testprogram::ReadFile(m_log);
}

// Sabotage opened from the menu, the pointer left on its entry in the middle of the window: the
// game takes the pointer for where it rests, so its first view stays; read as the window's corner,
// the edge scroll would carry the view into the empty black corner of its board.
TEST_F(EditorWindow, AGameOpenedUnderARestingPointerReadsItWhereItRests) {
  constexpr int kSabotageEntry = 7;
  m_x.MoveTo(kRestX, kRestY);
  const st_Screen editor = Still(0, 0, kWindowWidth, kWindowHeight);
  ASSERT_EQ(editor.width, kWindowWidth);
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(editor, kSabotageEntry));  // and no move after it
  // The game covers the window, fades in and shows its first view.
  constexpr int kScreenPixels = kWindowWidth * kWindowHeight;
  ASSERT_GT(AwaitChanged(editor, 0, 0, kWindowWidth, kWindowHeight, [](int n) { return n > kScreenPixels / 2; }),
            kScreenPixels / 2)
      << "no game\n"
      << testprogram::ReadFile(m_log);
  const st_Screen first = m_x.Settled(
      [](const st_Screen& a, const st_Screen& b) {
        return Changed(a, b, 0, 0, kWindowWidth, kWindowHeight) < kScreenPixels / 100;
      },
      kSettleMs);
  Frames(3 * kSettleMs);
  const st_Screen later = m_x.Grab();
  // The board's top-left quarter, below the black band above the game's area.
  constexpr int kBand = 64;
  const int quarter = (kWindowWidth / 2) * (kWindowHeight / 2 - kBand);
  EXPECT_LT(Black(first, 0, kBand, kWindowWidth / 2, kWindowHeight / 2), quarter / 4) << "no board in the first view";
  EXPECT_LT(Black(later, 0, kBand, kWindowWidth / 2, kWindowHeight / 2), quarter / 4) << "scrolled to the corner";
  EXPECT_LT(Changed(first, later, 0, 0, kWindowWidth, kWindowHeight), kScreenPixels / 100)
      << "the view moved while the pointer rested\n"
      << testprogram::ReadFile(m_log);
  m_x.Stop();
}

// A board built from nothing with no scene open, through the menus and the mouse: each station
// shows in its square (its picture's size, where the right click was) over the black board as
// soon as it is added, and nothing else changes; then the Ctrl-drag's track between them. A new
// board stayed black until its first track.
TEST_F(EditorWindow, ATrainBoardBuiltFromNothingShowsEachStep) {
  // The menu's tenth entry opens the train editor; a popup's entries are as high as the menu's.
  constexpr int kTrainEntry = 9, kEntryDX = 20, kEntryH = 21;
  const int size = TgaWidth(fs::path(QUILLANE_DATA_DIR) / "gui/minigames/traintravel/node.tga");
  ASSERT_GT(size, 0) << "no station picture";
  m_x.MoveTo(kRestX, kRestY);
  const st_Screen empty = Still(0, 0, kWindowWidth, kWindowHeight);
  ASSERT_EQ(empty.width, kWindowWidth);
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(empty, kTrainEntry));
  m_x.MoveTo(kRestX, kRestY);
  ASSERT_GT(AwaitChanged(empty, 0, 0, kWindowWidth, kWindowHeight, [](int n) { return n > 50000; }), 50000)
      << "no train editor";
  st_Screen before = Still(0, 0, kWindowWidth, kWindowHeight);
  const int bottom = BoardBottom(before);  // below it the status line, which counts the stations
  ASSERT_GT(bottom, kWindowHeight / 2) << "no board";

  struct st_Square {
    int x, y;
  };
  const st_Square stations[] = {{200, 300}, {600, 200}};
  const auto inSquare = [&](const st_Screen& a, const st_Screen& b, const st_Square& at) {
    return Changed(a, b, at.x, at.y, at.x + size, at.y + size);
  };
  for (const st_Square& at : stations) {
    SCOPED_TRACE(at.x);
    m_x.RightClick(at.x, at.y);
    ASSERT_GT(AwaitChanged(before, at.x, at.y, at.x + 80, at.y + 60, [](int n) { return n > 100; }), 100)
        << "no popup";
    m_x.Click(at.x + kEntryDX, at.y + kEntryH / 2);  // "Add station"
    m_x.MoveTo(kRestX, kRestY);
    const auto shown = [&](const st_Screen& now) {
      return inSquare(before, now, at) * 3 > size * size &&
             Changed(before, now, 0, 0, kWindowWidth, bottom) == inSquare(before, now, at);
    };
    const st_Screen now = m_x.GrabUntil(shown);
    ASSERT_GT(inSquare(before, now, at) * 3, size * size) << "the station is not drawn\n"
                                                           << testprogram::ReadFile(m_log);
    EXPECT_EQ(Changed(before, now, 0, 0, kWindowWidth, bottom), inSquare(before, now, at))
        << "more than the station changed";
    before = Still(0, 0, kWindowWidth, bottom);
  }

  const auto centre = [&](const st_Square& at) { return std::pair(at.x + size / 2, at.y + size / 2); };
  const auto [x0, y0] = centre(stations[0]);
  const auto [x1, y1] = centre(stations[1]);
  m_x.MoveTo(x0, y0);
  m_x.KeyDown("Control_L");
  Frames(100);
  m_x.Press();
  m_x.MoveTo((x0 + x1) / 2, (y0 + y1) / 2);
  Frames(100);
  m_x.MoveTo(x1, y1);
  Frames(100);
  m_x.Release();
  m_x.KeyUp("Control_L");
  m_x.MoveTo(kRestX, kRestY);
  const auto track = [&](const st_Screen& now) {
    return Changed(before, now, 0, 0, kWindowWidth, bottom) - inSquare(before, now, stations[0]) -
           inSquare(before, now, stations[1]);
  };
  const st_Screen laid = m_x.GrabUntil([&](const st_Screen& now) { return track(now) > x1 - x0; });
  EXPECT_GT(track(laid), x1 - x0) << "no track between the stations\n" << testprogram::ReadFile(m_log);
  m_x.Stop();
}

// A station's options through the window: a distance typed in hexadecimal is refused in red in
// the panel, which stays open, naming the field, with its "ERROR:" line; the decimal typed over it
// is taken, the panel closing. The panel said a refusal in black, and nowhere else.
TEST_F(EditorWindow, AStationsDistanceInHexadecimalIsRefusedInRed) {
  constexpr int kTrainEntry = 9, kEntryDX = 20, kEntryH = 21;
  const int size = TgaWidth(fs::path(QUILLANE_DATA_DIR) / "gui/minigames/traintravel/node.tga");
  ASSERT_GT(size, 0) << "no station picture";
  m_x.MoveTo(kRestX, kRestY);
  const st_Screen empty = Still(0, 0, kWindowWidth, kWindowHeight);
  ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(empty, kTrainEntry));
  m_x.MoveTo(kRestX, kRestY);
  ASSERT_GT(AwaitChanged(empty, 0, 0, kWindowWidth, kWindowHeight, [](int n) { return n > 50000; }), 50000)
      << "no train editor";
  st_Screen board = Still(0, 0, kWindowWidth, kWindowHeight);
  constexpr int kStationX = 400, kStationY = 400;
  m_x.RightClick(kStationX, kStationY);
  ASSERT_GT(AwaitChanged(board, kStationX, kStationY, kStationX + 80, kStationY + 60, [](int n) { return n > 100; }),
            100)
      << "no popup";
  m_x.Click(kStationX + kEntryDX, kStationY + kEntryH / 2);  // "Add station"
  m_x.MoveTo(kRestX, kRestY);
  board = m_x.GrabUntil([&](const st_Screen& s) {
    return Changed(board, s, kStationX, kStationY, kStationX + size, kStationY + size) * 3 > size * size;
  });
  board = Still(0, 0, kWindowWidth, kWindowHeight);
  // Its popup's second entry, "Settings", opens the panel 200 pixels up and left of the pointer
  // (data/GUI.xml's "TrainTravelNodeOptions": a title bar of 20, the distance's field at (170, 36),
  // Ok at (8, 246), the line that says why at (8, 274)).
  const int cx = kStationX + size / 2, cy = kStationY + size / 2;
  m_x.RightClick(cx, cy);
  ASSERT_GT(AwaitChanged(board, cx, cy, cx + 80, cy + 60, [](int n) { return n > 100; }), 100) << "no popup";
  m_x.Click(cx + kEntryDX, cy + kEntryH + kEntryH / 2);
  m_x.MoveTo(kRestX, kRestY);
  const int px = cx - 200, py = cy - 200 + 20;
  const std::pair<int, int> origin{px + 200, py + 47}, ok{px + 20, py + 256};
  const auto panelWhite = [&](const st_Screen& s) { return White(s, px + 175, py + 40, px + 225, py + 54); };
  ASSERT_GT(panelWhite(m_x.GrabUntil([&](const st_Screen& s) { return panelWhite(s) > 300; })), 300)
      << "no station panel\n"
      << testprogram::ReadFile(m_log);
  const auto red = [&](const st_Screen& s) {
    int n = 0;
    for (int y = py + 270; y < std::min(kWindowHeight, py + 340); ++y)
      for (int x = std::max(0, px); x < std::min(kWindowWidth, px + 500); ++x) {
        const uint32_t p = s.At(x, y);
        n += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 120 && (p & 0xFF) < 120 ? 1 : 0;
      }
    return n;
  };
  m_x.Click(origin.first, origin.second);
  m_x.Key("ctrl+a");
  m_x.Type("0x10");
  m_x.Click(ok.first, ok.second);
  ASSERT_TRUE(m_x.LogShows(m_log,
                           "ERROR: traintravel editor: Origin distance \"0x10\" is not a whole number from 0 to 50: "
                           "digits only; nothing taken",
                           kWaitMs))
      << testprogram::ReadFile(m_log);
  EXPECT_GT(red(m_x.GrabUntil([&](const st_Screen& s) { return red(s) > 50; })), 50) << "not said in red";
  EXPECT_GT(panelWhite(m_x.Grab()), 300) << "the panel closed";
  m_x.Click(origin.first, origin.second);
  m_x.Key("ctrl+a");
  m_x.Type("7");
  m_x.Click(ok.first, ok.second);
  m_x.MoveTo(kRestX, kRestY);
  EXPECT_LT(panelWhite(m_x.GrabUntil([&](const st_Screen& s) { return panelWhite(s) < 50; })), 50)
      << "the good distance was not taken\n"
      << testprogram::ReadFile(m_log);
  m_x.Stop();
}

// Over the dance editor the scene manager is refused in a box (data/GUI.xml's "DialogBox" at its
// place, widened to the text) and its sheet does not show; Escape closes the box. A dance recorded
// by key taps: Escape on its save panel keeps the recording, F opens the panel again; "Quit" in the
// editor's menu over it asks, Escape keeps the program and the recording, and Yes ends the program.
TEST_F(EditorWindow, ADanceRecordingStaysSaveableAndQuitAsksBeforeDroppingIt) {
  constexpr int kMenuX = 600, kMenuY = 300, kEntryDX = 20, kEntryH = 21, kDanceEntry = 8, kQuitEntry = 13;
  constexpr int kManagerEntry = 0;
  constexpr int kBoxX0 = 320, kBoxY0 = 262, kBoxX1 = 700, kBoxY1 = 350;  // inside the refusal box
  // The manager's sheet, above the dance editor's counters.
  constexpr int kSheetX0 = 20, kSheetY0 = 40, kSheetX1 = 260, kSheetY1 = 230;
  // The save panel's name field, and the question's Yes (data/GUI.xml, as the headless tests find them).
  constexpr int kNameX0 = 824, kNameY0 = 118, kNameX1 = 1004, kNameY1 = 140;
  // The middles of the panel's fields and its Ok, below the name field as the layout stacks them.
  constexpr std::pair<int, int> kName{864, 129}, kSpeed{864, 157}, kNeeded{864, 213}, kLength{864, 241},
      kAnimation{914, 269}, kVariation{914, 297};
  constexpr int kOkX = 745, kOkY = 325;
  constexpr int kYesX = 343, kYesY = 326;
  constexpr int kNamePixels = (kNameX1 - kNameX0) * (kNameY1 - kNameY0);
  constexpr int kTimeX0 = 824, kTimeY0 = 230, kTimeX1 = 904, kTimeY1 = 252;
  constexpr int kTimePixels = (kTimeX1 - kTimeX0) * (kTimeY1 - kTimeY0);
  const auto menu = [&](int entry) {
    m_x.RightClick(kMenuX, kMenuY);
    Frames(kSettleMs);  // the menu opens in the frame that takes the click
    m_x.Click(kMenuX + kEntryDX, kMenuY + entry * kEntryH + kEntryH / 2);
    m_x.MoveTo(kRestX, kRestY);
  };
  // The panel shows: its length field, which nothing types into, is white where its text leaves
  // it so (a field typed into has the focus and may show its text selected).
  const auto panel = [&](bool shown) {
    const st_Screen now = m_x.GrabUntil([&](const st_Screen& s) {
      return (White(s, kTimeX0, kTimeY0, kTimeX1, kTimeY1) > kTimePixels / 2) == shown;
    });
    return White(now, kTimeX0, kTimeY0, kTimeX1, kTimeY1) > kTimePixels / 2;
  };
  m_x.MoveTo(kRestX, kRestY);
  const st_Screen editor = Still(0, 0, kWindowWidth, kWindowHeight);
  ASSERT_EQ(editor.width, kWindowWidth);
  menu(kDanceEntry);
  ASSERT_GT(AwaitChanged(editor, 0, 0, kWindowWidth, kWindowHeight, [](int n) { return n > 50000; }), 50000)
      << "no dance editor\n"
      << testprogram::ReadFile(m_log);
  ASSERT_LT(White(m_x.Grab(), kNameX0, kNameY0, kNameX1, kNameY1), kNamePixels / 2)
      << "something white where the save panel's name field comes";

  constexpr int kBoxPixels = (kBoxX1 - kBoxX0) * (kBoxY1 - kBoxY0);
  // The editor opens on a random dance whose notes cross the sheet's corner once its 3 s of
  // applause, counted by the clock on the wall, are over: a busy machine reached them between
  // the still screen and the grab below. A recording without taps draws nothing that moves.
  // (A note needs 3.62 s to reach its goal: taps before are not recorded; they come later.)
  // A Return that came while the editor was still being made is not taken, and the random dance
  // goes on: it is seen moving once more program time than its applause has passed (the program's
  // own time never runs ahead of the wall clock), and Return is pressed again.
  constexpr int kApplauseMs = 4000;
  st_Screen dance;
  bool stopped = false;
  for (int tries = 0; tries < 3 && !stopped; ++tries) {
    m_x.Key("Return");
    dance = Still(0, 0, kWindowWidth, kBoxY1);
    Frames(kApplauseMs);
    stopped = Changed(dance, m_x.Grab(), 0, 0, kWindowWidth, kBoxY1) < 200;
  }
  ASSERT_TRUE(stopped) << "the random dance went on after three Returns\n" << testprogram::ReadFile(m_log);
  menu(kManagerEntry);
  EXPECT_GT(AwaitChanged(dance, kBoxX0, kBoxY0, kBoxX1, kBoxY1, [](int n) { return n > kBoxPixels / 2; }),
            kBoxPixels / 2)
      << "no box\n"
      << testprogram::ReadFile(m_log);
  EXPECT_LT(Changed(dance, m_x.Grab(), kSheetX0, kSheetY0, kSheetX1, kSheetY1), 200) << "the scene manager opened";
  m_x.Key("Escape");
  EXPECT_LT(AwaitChanged(dance, kBoxX0, kBoxY0, kBoxX1, kBoxY1, [](int n) { return n < 200; }), 200) << "the box stays";

  // The song clock runs at least as fast as the program's own time.
  Frames(5000);
  m_x.Key("q");
  m_x.Key("w");
  // F opens the save panel over the recording; Escape leaves it as Cancel does.
  const auto openAndLeave = [&](const char* what) {
    m_x.Key("f");
    EXPECT_TRUE(panel(true)) << what;
    m_x.Key("Escape");
    ASSERT_FALSE(panel(false)) << what << ": the panel stays";
  };
  openAndLeave("no save panel");
  openAndLeave("F opens the panel again");

  menu(kQuitEntry);
  Frames(kSettleMs);
  ASSERT_GE(m_x.ProgramMs(), 0) << "quit without asking";
  m_x.Key("Escape");
  Frames(kSettleMs);
  ASSERT_GE(m_x.ProgramMs(), 0) << "Escape quit";
  openAndLeave("the recording is kept");

  // The save panel refuses every value the game could not play, before any question: the field
  // named in the log's line and in red on the screen, nothing written; the good value typed over
  // it is saved. Then a recording of three taps over the list saved: each field's refusal leaves
  // the list byte for byte, and quitting over the recording asks first; Yes ends the program.
  const fs::path mine = fs::path(m_dir->path("data")) / "gui/minigames/dance/mine.xml";
  const auto type = [&](std::pair<int, int> at, const std::string& text) {
    m_x.Click(at.first, at.second);
    m_x.Key("ctrl+a");
    if (text.empty())
      m_x.Key("BackSpace");
    else
      m_x.Type(text);
  };
  const auto red = [](const st_Screen& s) {
    int n = 0;
    for (int y = 500; y < kWindowHeight; ++y)
      for (int x = 0; x < 700; ++x) {
        const uint32_t p = s.At(x, y);
        n += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 120 && (p & 0xFF) < 120 ? 1 : 0;
      }
    return n;
  };
  struct st_Value {
    std::pair<int, int> field;
    const char* bad;
    const char* good;
    const char* named;  // the refusal's words after the file
    bool again;         // refused over the saved list too
  };
  const st_Value values[] = {
      {kSpeed, "1e39", "15e-1", "Speed \"1e39\" is not a finite number above 0", true},
      {kSpeed, "0", "15e-1", "Speed \"0\" is not a finite number above 0", false},
      {kSpeed, "0x10", "15e-1", "Speed \"0x10\" is not a finite number above 0", false},
      {kNeeded, "abc", "10", "Needed \"abc\" is not a whole number", false},
      {kNeeded, "99", "10", "Needed 99 is not from 0 to ", true},
      {kLength, "abc", "125e-1", "Length \"abc\" is not a finite number from 0", false},
      {kLength, "1e39", "125e-1", "Length \"1e39\" is not a finite number from 0", true},
      {kAnimation, "", "quillane_dance_01", "Animation is empty", false},
      {kAnimation, "no_such_dance", "quillane_dance_01", "Animation \"no_such_dance\" is no clip", true},
      {kVariation, "no_such_step", "quillane_dance_01_var01", "Variation \"no_such_step\" is no clip", true}};
  std::string saved;  // mine.xml as the good save wrote it
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round == 1 ? "the first recording" : "a recording over mine.xml");
    if (round == 2) {
      m_x.Key("Return");
      Frames(5000);
      for (const char* key : {"q", "a", "w"}) m_x.Key(key);
    }
    m_x.Key("f");
    ASSERT_TRUE(panel(true)) << "no save panel";
    if (round == 1) type(kName, "mine");
    for (const st_Value& value : values) {
      if (round == 2 && !value.again) continue;
      SCOPED_TRACE(value.named);
      type(value.field, value.bad);
      m_x.Click(kOkX, kOkY);
      ASSERT_TRUE(m_x.LogShowsTimes(m_log, std::string("ERROR: gui/minigames/dance/mine.xml: ") + value.named,
                                    value.again ? round : 1, kWaitMs))
          << testprogram::ReadFile(m_log);
      EXPECT_GT(red(m_x.GrabUntil([&](const st_Screen& s) { return red(s) > 50; })), 50) << "not said in red";
      EXPECT_TRUE(panel(true)) << "the panel closed";
      EXPECT_EQ(fs::exists(mine) ? testprogram::ReadFile(mine) : std::string(), saved) << "written while refused";
      if (round == 1) {
        EXPECT_EQ(testprogram::ReadFile(m_log).find("Dance editor: Saved"), std::string::npos) << "said saved, refused";
      }
      type(value.field, value.good);
    }
    if (round == 2) break;
    m_x.Click(kOkX, kOkY);
    ASSERT_FALSE(panel(false)) << "the good values were not saved\n" << testprogram::ReadFile(m_log);
    ASSERT_TRUE(m_x.LogShowsTimes(m_log, "Dance editor: Saved gui/minigames/dance/mine.xml", 1, kWaitMs))
        << testprogram::ReadFile(m_log);
    saved = testprogram::ReadFile(mine);
  }
  EXPECT_NE(saved.find("animation=\"quillane_dance_01\""), std::string::npos) << saved;
  // Written as typed, not as the numbers print ("1.5", "12.5").
  EXPECT_NE(saved.find("speed=\"15e-1\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("length=\"125e-1\""), std::string::npos) << saved;
  m_x.Key("Escape");
  ASSERT_FALSE(panel(false)) << "Escape left the panel open";
  menu(kQuitEntry);
  Frames(kSettleMs);
  ASSERT_GE(m_x.ProgramMs(), 0);
  m_x.Click(kYesX, kYesY);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return m_x.ProgramMs() < 0; }, kWaitMs)) << "Yes did not quit";
  EXPECT_EQ(m_x.Stop(), 0) << testprogram::ReadFile(m_log);
  EXPECT_EQ(testprogram::ReadFile(mine), saved) << "the recording not saved was written";

  // The last good save plays in the game: the campaign starts the dance on mine.xml, and the
  // dancer dances her clips, none of them missing.
  const fs::path campaign = fs::path(m_dir->path("data")) / "Scripts/campaign.lua";
  std::string startup = testprogram::ReadFile(campaign);
  ASSERT_NE(startup.find("Transit(\"Office\")"), std::string::npos) << startup;
  startup.insert(startup.find("Transit(\"Office\")"),
                 "SetValue(\"Minigames/Dance/dance\", \"mine\")\n  SetValue(\"Minigames/Dance/scene\", \"Stage\")\n"
                 "  StartMinigame(\"Dance\")\n  ");
  std::ofstream(campaign, std::ios::binary | std::ios::trunc) << startup;
  const std::string road = m_dir->path("road");
  testprogram::WriteUserConfig(road, {{"ShowIntroMovies=\"1\"", "ShowIntroMovies=\"0\""},
                                      {"<DevTools ShowIntroMovies=\"0\"/>",
                                       "<DevTools ShowIntroMovies=\"0\" QuickLaunch=\"game\"/>"}});
  testsupport::LogCapture game;
  tPoints points;
  EXPECT_EQ(RunHeadlessRoad("wait minigame Dance 600\nclick game tutorial\nwait game idle\nclick game tutorial\n"
                            "wait game idle\nwait game dancing 200\nwait frames 30\n",
                            m_dir->path("data"), road, points),
            "");
  const std::string played = game.text("\n");
  EXPECT_EQ(played.find("not found, using idle"), std::string::npos) << "the dancer stands idle\n" << played;
}

// The editor menu's entries chosen with the pointer in one running editor and answered with
// Return (a dialog's Ok), then again with Escape, each window they open closed as a modder closes
// it; once the files stand still, the data and user folders hold what they held before but for
// the compiled files a window makes when it finds them missing. "Quit" comes last.
TEST_F(EditorWindow, MenuEntriesAnsweredBothWaysChangeNoFile) {
  constexpr int kMenuX = 600, kMenuY = 300, kEntryDX = 20, kEntryH = 21, kQuit = 13;
  // The train editor takes every click, the editor menu's right click among them: it is closed
  // by the thirteenth and last entry of its popup over an empty board, "Close editor".
  constexpr int kBoardX = 700, kBoardY = 150, kCloseBoard = 12;
  enum en_Close { NOTHING, SAME_ENTRY, ESCAPE, CLOSE_BOARD };
  struct st_Entry {
    int entry;
    en_Close close;
  };
  // Scene manager, scene editor (no scene: refused), the string file test, the pile grid, the
  // dance and the train editors, then Quit. (The exports, the character viewer, the games and the
  // train board's entries are walked on the program's event path by the editor tests' crawl: in
  // this window the export, or the viewer's compile, of every character alone takes minutes.)
  const st_Entry entries[] = {{0, SAME_ENTRY}, {1, NOTHING},      {12, NOTHING},   {10, ESCAPE},
                              {8, SAME_ENTRY}, {9, CLOSE_BOARD}, {kQuit, NOTHING}};
  const fs::path folder = fs::path(m_dir->path("user")).parent_path();
  // What a window compiles when it opens and finds it missing: the characters the viewer or the
  // dance shows (with their compile protocols), a game's data.
  const std::regex caches(R"(characters/[^/]+\.dat|characters/([^/]+)/\1_[a-z]+_protocol\.txt|gui/minigames/[^/]+\.dat)");
  const auto choose = [&](int entry) {
    m_x.RightClick(kMenuX, kMenuY);
    Frames(kSettleMs);  // the menu opens in the frame that takes the click
    m_x.Click(kMenuX + kEntryDX, kMenuY + entry * kEntryH + kEntryH / 2);
    m_x.MoveTo(kRestX, kRestY);
    Frames(kSettleMs);
  };
  // The folders once two looks a few frames apart find them alike: the entry's writing is over.
  const auto settled = [&] {
    auto now = testsupport::FolderStamps(folder / "data");
    for (int i = 0; i < 100; ++i) {
      Frames(kSettleMs);
      auto next = testsupport::FolderStamps(folder / "data");
      if (next == now || m_x.ProgramMs() < 0) return next;
      now = std::move(next);
    }
    return now;
  };
  m_x.MoveTo(kRestX, kRestY);
  Still(0, 0, kWindowWidth, kWindowHeight);
  int walked = 0;
  for (const st_Entry& e : entries)
    for (const char* answer : {"Return", "Escape"}) {
      if (e.entry == kQuit && std::string(answer) == "Escape") continue;  // the program has ended
      SCOPED_TRACE(std::to_string(e.entry) + " " + answer);
      const auto before = settled(), userBefore = testsupport::FolderStamps(folder / "user");
      choose(e.entry);
      if (m_x.ProgramMs() >= 0) m_x.Key(answer);
      ++walked;
      const auto after = settled();
      for (const auto& [file, stamp] : after) {
        const auto old = before.find(file);
        if ((old == before.end() || old->second != stamp) && !std::regex_match(file, caches))
          ADD_FAILURE() << (old == before.end() ? "made " : "changed ") << file;
      }
      for (const auto& [file, stamp] : before)
        if (!after.count(file)) ADD_FAILURE() << "removed " << file;
      EXPECT_EQ(testsupport::FolderStamps(folder / "user"), userBefore) << "the user folder changed";
      if (e.entry == kQuit) {
        EXPECT_TRUE(testsupport::WaitUntil([&] { return m_x.ProgramMs() < 0; }, kWaitMs)) << "Quit did not end it";
        break;
      }
      ASSERT_GE(m_x.ProgramMs(), 0) << "the program ended\n" << testprogram::ReadFile(m_log);
      if (e.close == SAME_ENTRY) choose(e.entry);
      if (e.close == ESCAPE && std::string(answer) == "Return") m_x.Key("Escape");
      if (e.close == CLOSE_BOARD) {
        m_x.RightClick(kBoardX, kBoardY);
        Frames(kSettleMs);  // the popup opens in the frame that takes the click
        m_x.Click(kBoardX + kEntryDX, kBoardY + kCloseBoard * kEntryH + kEntryH / 2);
        m_x.MoveTo(kRestX, kRestY);
      }
      Frames(kSettleMs);
    }
  RecordProperty("entries", walked);
  EXPECT_EQ(m_x.Stop(), 0) << testprogram::ReadFile(m_log);
}

// Every view the editor menu opens, in one running editor, left three ways with the window's
// pointer and keys: by Escape, by its own exit where it shows one (a game's left edge, Sabotage's
// exit sign on its mixer, the train board's "Close editor", the viewer's "Close viewer" row), and by
// the editor menu (a right click on the view, over the train board its own menu's "Editor menu";
// then the view's entry). Each is left when the screen is again the bare editor's. A help box a
// game shows at first takes the clicks at its edge until it goes: those are clicked again.
TEST_F(EditorWindow, EveryViewOfTheMenuIsLeftByEscapeItsExitAndTheMenu) {
  constexpr int kMenuX = 600, kMenuY = 300, kEntryDX = 20, kEntryH = 21;
  constexpr int kScreenPixels = kWindowWidth * kWindowHeight;
  // Where the train board's popup opens, and its entries "Close editor" and "Editor menu".
  constexpr int kBoardX = 700, kBoardY = 150, kCloseBoard = 12, kBoardEditorMenu = 13;
  // Sabotage's exit sign, where it rests once the pointer in the window's top right corner has
  // scrolled the view to its limit there (the headless ViewExits test scrolls it so too).
  constexpr int kSignX = 73, kSignY = 569;
  enum en_Exit { NO_EXIT, LEFT_EDGE, SABOTAGE_SIGN, BOARD_CLOSE, VIEWER_ROW };
  struct st_View {
    const char* name;
    int entry;
    en_Exit exit;
  };
  const st_View views[] = {{"Bookshelf", 4, LEFT_EDGE},    {"Decoder", 5, LEFT_EDGE},  {"Floor lights", 6, LEFT_EDGE},
                           {"Sabotage", 7, SABOTAGE_SIGN}, {"Dance editor", 8, NO_EXIT}, {"Train editor", 9, BOARD_CLOSE},
                           {"Pile grid", 10, NO_EXIT},     {"Character viewer", 11, VIEWER_ROW}};
  const auto choose = [&](int entry, int x, int y) {
    m_x.Click(x + kEntryDX, y + entry * kEntryH + kEntryH / 2);
    m_x.MoveTo(kRestX, kRestY);
  };
  // A right click at (x, y), once the menu it opens there shows.
  const auto menuAt = [&](int x, int y) {
    const st_Screen before = m_x.Grab();
    m_x.RightClick(x, y);
    return AwaitChanged(before, x, y, x + 80, y + 60, [](int n) { return n > 100; }) > 100;
  };
  m_x.MoveTo(kRestX, kRestY);
  const st_Screen bare = Still(0, 0, kWindowWidth, kWindowHeight);
  ASSERT_EQ(bare.width, kWindowWidth);
  // The bare editor again, the pointer at rest: what is left of a view is gone.
  const auto isBare = [&](const st_Screen& s) { return Changed(bare, s, 0, 0, kWindowWidth, kWindowHeight) < 100; };
  const auto leftNow = [&](int programMs) {
    m_x.MoveTo(kRestX, kRestY);
    return isBare(m_x.GrabUntil(isBare, programMs));
  };
  // A view goes in the frame after the act; a program this long without it keeps it.
  constexpr int kLeaveMs = 10000;
  int left = 0;
  for (const st_View& view : views)
    for (const char* way : {"Escape", "its exit", "the editor menu"}) {
      const bool byExit = std::string(way) == "its exit", byMenu = std::string(way) == "the editor menu";
      if (byExit && view.exit == NO_EXIT) continue;
      SCOPED_TRACE(std::string(view.name) + " left by " + way);
      ASSERT_TRUE(menuAt(kMenuX, kMenuY)) << "no menu";
      choose(view.entry, kMenuX, kMenuY);
      // A view covers the window; the pile grid says what it is where the bare editor's hint was.
      const bool grid = view.entry == 10;
      const int opened = grid ? AwaitChanged(bare, 0, 20, 700, 70, [](int n) { return n > 100; })
                              : AwaitChanged(bare, 0, 0, kWindowWidth, kWindowHeight,
                                             [](int n) { return n > kScreenPixels / 3; });
      ASSERT_GT(opened, grid ? 100 : kScreenPixels / 3) << "not opened\n" << testprogram::ReadFile(m_log);
      if (!byExit && !byMenu) {
        m_x.MoveTo(kWindowWidth / 2, kWindowHeight / 2);
        m_x.Key("Escape");
      } else if (byMenu && view.exit == BOARD_CLOSE) {
        ASSERT_TRUE(menuAt(kBoardX, kBoardY)) << "no board menu";
        const st_Screen board = m_x.Grab();
        choose(kBoardEditorMenu, kBoardX, kBoardY);
        // The editor menu opens where the board's menu was asked for.
        ASSERT_GT(AwaitChanged(board, kBoardX, kBoardY + 100, kBoardX + 80, kBoardY + 160, [](int n) { return n > 100; }),
                  100)
            << "no editor menu from the board's";
        choose(view.entry, kBoardX, kBoardY);
      } else if (byMenu) {
        ASSERT_TRUE(menuAt(kMenuX, kMenuY)) << "no editor menu over the view";
        choose(view.entry, kMenuX, kMenuY);
      } else if (view.exit == BOARD_CLOSE) {
        ASSERT_TRUE(menuAt(kBoardX, kBoardY)) << "no board menu";
        choose(kCloseBoard, kBoardX, kBoardY);
      } else if (view.exit == VIEWER_ROW) {
        m_x.Click(kWindowWidth - 200 + 96, 240 + 10);  // the right column's last row
      } else {
        // A help box takes the first clicks until it has been read: clicked again until the
        // game is left, or Sabotage's view has reached its corner.
        for (int tries = 0; tries < 40; ++tries) {
          if (view.exit == LEFT_EDGE) {
            m_x.Click(4, kWindowHeight / 2);
          } else {
            m_x.Click(kWindowWidth - 3, 2);  // the corner: a click on nothing, and the scroll
            Frames(1500);
            m_x.Click(kSignX, kSignY);
          }
          m_x.MoveTo(kRestX, kRestY);
          Frames(kSettleMs);  // the program's own time, without grabbing the screen meanwhile
          if (isBare(m_x.Grab())) break;
        }
      }
      const bool gone = leftNow(kLeaveMs);
      EXPECT_TRUE(gone) << "still open\n" << testprogram::ReadFile(m_log);
      left += gone ? 1 : 0;
      if (!gone) {
        m_x.MoveTo(kWindowWidth / 2, kWindowHeight / 2);
        m_x.Key("Escape");
        ASSERT_TRUE(leftNow(kLeaveMs)) << "cannot go on: Escape does not leave it either";
      }
    }
  RecordProperty("left", left);
  EXPECT_EQ(m_x.Stop(), 0) << testprogram::ReadFile(m_log);
}

}  // namespace
}  // namespace playertest
