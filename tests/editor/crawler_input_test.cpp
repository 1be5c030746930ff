// Clicks, drags and keys the modder's hands give the train board and the scene editor's placement
// tools, in an order drawn from a fixed seed, walked under the crawler's rules
// (crawler_fixture.h): the board writes no file and keeps its stations on the board; a tool writes
// only its scene's files, and its dialogs answer Ok and Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "crawler_fixture.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/levels/TrainTravelEditor.h"
#include "quillane/minigames/traintravel/TrainTravel.h"

namespace editortest {
namespace {

constexpr int kBoardWidth = 1024, kBoardHeight = 640;  // the board's editing area
constexpr int kViewTop = 64, kViewBottom = 704;         // the scene editor's viewport in the window

// The seeded hands.
class cl_Hands {
 public:
  explicit cl_Hands(uint32_t seed) : m_random(seed) {}
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

 private:
  std::mt19937 m_random;
};

}  // namespace

// Eight walks of twenty moves each on a board loaded with two stations more: clicks, drags of
// stations and of the picture (Alt), tracks laid and taken up (Ctrl), the seed keys, popups
// opened and left, keys the board does not use. No file changes, no station is lost, and every
// station stays inside the board.
TEST_F(EditorCrawl, RandomHandsOnTheTrainBoard) {
  ASSERT_NO_FATAL_FAILURE(OpenBoard("demo.xml"));
  cl_Hands hands(20261213);
  const auto station = [&](int i) {
    const quillane::st_TrainNode& node = m_train->GetNode(i);
    const int half = quillane::cl_TrainTravelEditor::GetNodeSize() / 2;
    return std::pair(static_cast<int>(node.m_X) + half, static_cast<int>(node.m_Y) + half);
  };
  const auto drag = [&](std::pair<int, int> from, std::pair<int, int> to, uint8_t held) {
    if (held) Key(held);
    Mouse(base::ICMD::MOUSE_MOVE, from.first, from.second);
    Mouse(base::ICMD::LEFT_DOWN, from.first, from.second);
    Mouse(base::ICMD::MOUSE_MOVE, (from.first + to.first) / 2, (from.second + to.second) / 2);
    Mouse(base::ICMD::MOUSE_MOVE, to.first, to.second);
    Mouse(base::ICMD::LEFT_UP, to.first, to.second);
    if (held) Key(held, 0, false);
  };
  const auto anywhere = [&] { return std::pair(hands.Below(kBoardWidth), hands.Below(kBoardHeight)); };
  for (int walk = 0; walk < 8; ++walk)
    Walk("hands " + std::to_string(walk), walk % 2 == 0, [&] {
      for (int move = 0; move < 20; ++move) {
        const int stations = m_train->GetNodeCount();
        switch (hands.Below(7)) {
          case 0: drag(anywhere(), anywhere(), 0); break;  // a click, or a press that grabs a station
          case 1: drag(station(hands.Below(stations)), anywhere(), 0); break;
          case 2: drag(station(hands.Below(stations)), station(hands.Below(stations)), base::key::LeftCtrl); break;
          case 3: drag(anywhere(), anywhere(), base::key::LeftAlt); break;
          case 4: Key(hands.Below(2) ? base::key::PageUp : base::key::PageDown); break;
          case 5: {
            const auto [x, y] = hands.Below(2) ? station(hands.Below(stations)) : anywhere();
            RightClick(x, y);
            Key(base::key::Escape);
            break;
          }
          default: {
            const uint8_t keys[] = {'A', 'S', 'X', base::key::Enter, base::key::Delete, base::key::Backspace, base::key::Space};
            Key(keys[hands.Below(static_cast<int>(std::size(keys)))]);
          }
        }
        if (move % 5 == 4) Step(0.0f);
      }
    });
  const int size = quillane::cl_TrainTravelEditor::GetNodeSize();
  for (int i = 0; i < m_train->GetNodeCount(); ++i) {
    const quillane::st_TrainNode& node = m_train->GetNode(i);
    EXPECT_TRUE(node.m_X >= 0 && node.m_Y >= 0 && node.m_X <= kBoardWidth - size && node.m_Y <= kBoardHeight - size)
        << "station " << i << " at " << node.m_X << ", " << node.m_Y;
  }
  RecordProperty("steps", Steps());
}

// Each placement tool opened by "Add" over the Office, given clicks, drags and keys in the
// viewport, then Enter; the name or type its dialogs ask for answered Ok, and in the next walk
// Escape. Only the Office's own files may change.
TEST_F(EditorCrawl, RandomHandsInThePlacementTools) {
  ASSERT_NE(Open("Office"), nullptr) << Log();
  ASSERT_TRUE(Menu("Editor"));
  Step();
  ASSERT_NE(Window("ResourceList"), nullptr) << Log();
  const std::set<base::cl_Window*> panel = Shown();
  st_Step step;
  step.own = {"data/Scenes/Office/.*", "data/Scenes/Office\\.dat"};
  cl_Hands hands(1213);
  for (const char* group : {"HotSpots", "Lights", "Locators"})
    for (const bool ok : {true, false})
      Walk(std::string("hands in ") + group, ok,
           [&] {
             ASSERT_TRUE(ClickEntry("ResourceList", group)) << group;
             Step();
             ASSERT_TRUE(Click("Add"));
             Step();
             if (Window("SelectLightType")) {  // the light's type first
               ASSERT_TRUE(Click("Ok"));
               Step();
             }
             for (int move = 0; move < 12; ++move) {
               const int x = hands.Below(1024), y = kViewTop + hands.Below(kViewBottom - kViewTop);
               switch (hands.Below(4)) {
                 case 0:
                 case 1:
                   Mouse(base::ICMD::MOUSE_MOVE, x, y);
                   Mouse(base::ICMD::LEFT_DOWN, x, y);
                   Mouse(base::ICMD::MOUSE_MOVE, x + hands.Below(80), y + hands.Below(40));
                   Mouse(base::ICMD::LEFT_UP, x + 20, y + 10);
                   break;
                 case 2: Key(base::key::Backspace); break;
                 default: {
                   const uint8_t keys[] = {'W', 'S', 'A', 'D', 'Q', 'Y', base::key::Space};
                   Key(keys[hands.Below(static_cast<int>(std::size(keys)))]);
                 }
               }
               Step(0.0f);
             }
             Key(base::key::Enter);
           },
           step);
  EXPECT_EQ(Shown(), panel) << "a tool left a window open";
  RecordProperty("steps", Steps());
}

}  // namespace editortest
