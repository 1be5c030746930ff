// Every view the editor menu opens (the scene manager too) is left with the modder's hands alone,
// however the view takes its clicks: by Escape, by its own exit where it shows one (a game's edge or exit sign, the train
// board's "Close editor", the viewer's "Close viewer" row), and by the editor menu, reached with a
// right click (over the train board through its own menu's "Editor menu") and its entry of the
// view. A help box on show is clicked away first, as a modder would before reaching an exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../support/DemoResources.h"
#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "crawler_fixture.h"
#include "quillane/editor/CharacterViewer.h"
#include "quillane/editor/HeileWelt.h"
#include "quillane/minigames/Minigame.h"

namespace editortest {
namespace {

enum en_Way { BY_ESCAPE, BY_EXIT, BY_MENU };

struct st_View {
  const char* entry;  // the editor menu's entry that opens it and closes it
  const char* label;  // its window
  bool hasExit;       // it shows an exit of its own
};

constexpr st_View kViews[] = {
    {"Book", "BookshelfGame", true},          {"Wiretap", "WiretapGame", true},
    {"Decoder", "DecoderGame", true},         {"Sabotage", "SabotageGame", true},
    {"Dance", "DanceGame", false},            {"TrainTravel", "TrainTravelGame", true},
    {"CharacterViewer", "Character Viewer", true},
    {"HeileWelt", "Pile Grid", false},        {"Manager", "Scene Manager", false},
};

class ViewExits : public EditorCrawl {
 protected:
  // Sabotage's pictures: its quarters, the exit sign among them, take their size and place from them.
  void SetUp() override {
    EditorCrawl::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_GT(testsupport::LoadDemoResources(QUILLANE_DATA_DIR, m_data, {"gui/minigames/sabotage/", "gui/cursors/"},
                                             {"tooltip", "tutorial", "sabotage"}, "sabotage_resources.xml"),
              0);
  }
  // The help boxes a game shows when it opens, clicked away where the game draws them.
  void ClickAwayHelp(quillane::i_Minigame* game) {
    for (int i = 0; i < 120 && game && game->GetActiveTutorial(); ++i) {
      float x = 0.0f, y = 0.0f;
      if (game->GetPlayTarget("tutorial", x, y)) {
        Mouse(base::ICMD::MOUSE_MOVE, static_cast<int>(x), static_cast<int>(y));
        Mouse(base::ICMD::LEFT_DOWN, static_cast<int>(x), static_cast<int>(y));
        Mouse(base::ICMD::LEFT_UP, static_cast<int>(x), static_cast<int>(y));
      }
      StepShown(0.5f);
    }
  }
  // The view's window: by its label, and the viewer and the pile grid also by their kind.
  base::cl_Window* ViewWindow(const st_View& view) {
    for (base::cl_Window* w : Gui().m_Children) {
      if (std::ranges::find(Gui().GetCloseQueue(), w) != Gui().GetCloseQueue().end()) continue;
      if (w->m_Label == view.label || (std::string(view.entry) == "CharacterViewer" &&
                                       dynamic_cast<quillane::cl_CharacterViewer*>(w)) ||
          (std::string(view.entry) == "HeileWelt" && dynamic_cast<quillane::cl_HeileWelt*>(w)))
        return w;
    }
    return nullptr;
  }
  // A click at (x, y), in the frames after a move there.
  void ClickAt(int x, int y) {
    Mouse(base::ICMD::MOUSE_MOVE, x, y);
    StepShown();
    Mouse(base::ICMD::LEFT_DOWN, x, y);
    Mouse(base::ICMD::LEFT_UP, x, y);
    StepShown();
  }
  // The view's own exit, as it shows it.
  void TakeExit(const st_View& view) {
    const std::string entry = view.entry;
    auto* game = dynamic_cast<quillane::i_Minigame*>(ViewWindow(view));
    if (entry == "TrainTravel") {
      ASSERT_NO_FATAL_FAILURE(PopupEntry(900, 300, "Exit"));
    } else if (entry == "CharacterViewer") {
      ASSERT_TRUE(Click("Close viewer (Escape)")) << "no exit row";
    } else if (entry == "Sabotage") {
      // The exit sign stands on the mixer, up and right of the first view: the pointer at the
      // window's edges scrolls there, until the sign stands clear of the edges' bands.
      ClickAwayHelp(game);
      float x = 0.0f, y = 0.0f;
      const auto clear = [&] { return x > 100 && x < 924 && y > 100 && y < 668; };
      for (int i = 0; i < 200; ++i) {
        const bool shown = game->GetPlayTarget("exit", x, y);
        if (shown && clear()) break;
        const int px = !shown ? 1021 : x < 100 ? 2 : x > 924 ? 1021 : 512;
        const int py = !shown ? 2 : y < 100 ? 2 : y > 668 ? 765 : 384;
        Mouse(base::ICMD::MOUSE_MOVE, px, py);
        StepShown(0.1f);
      }
      ASSERT_TRUE(game->GetPlayTarget("exit", x, y) && clear()) << "the exit sign never came into view";
      ClickAt(static_cast<int>(x), static_cast<int>(y));
    } else {
      // The left edge: the exit zone, with its hint; the click leaves the game.
      ClickAwayHelp(game);
      ClickAt(4, 384);
    }
  }
  void ByMenu(const st_View& view) {
    if (std::string(view.entry) == "TrainTravel") {
      ASSERT_NO_FATAL_FAILURE(PopupEntry(900, 300, "EditorMenu"));
      Step();
      ASSERT_TRUE(Click(view.entry)) << "no editor menu from the board's menu";
    } else {
      ASSERT_TRUE(Menu(view.entry, 600, 300)) << "no editor menu over the view";
    }
  }
};

TEST_F(ViewExits, EveryViewOfTheMenuIsLeftByEscapeItsExitAndTheMenu) {
  int left = 0;
  for (const st_View& view : kViews)
    for (const en_Way way : {BY_ESCAPE, BY_EXIT, BY_MENU}) {
      if (way == BY_EXIT && !view.hasExit) continue;
      const char* how = way == BY_ESCAPE ? "Escape" : way == BY_EXIT ? "its exit" : "the editor menu";
      SCOPED_TRACE(std::string(view.entry) + " left by " + how);
      ASSERT_TRUE(Menu(view.entry, 600, 300)) << view.entry;
      Step();
      ASSERT_NE(ViewWindow(view), nullptr) << "not opened";
      Mouse(base::ICMD::MOUSE_MOVE, 600, 300);
      StepShown(1.0f);  // a game fades in
      if (way == BY_ESCAPE) {
        Key(base::key::Escape);
      } else if (way == BY_EXIT) {
        ASSERT_NO_FATAL_FAILURE(TakeExit(view));
      } else {
        ASSERT_NO_FATAL_FAILURE(ByMenu(view));
      }
      Step();
      Step();
      EXPECT_EQ(ViewWindow(view), nullptr) << "still open";
      EXPECT_EQ(Gui().GetCover(), nullptr) << "a view still covers the window";
      EXPECT_EQ(Dialog(), nullptr) << "a dialog opened";
      left += ViewWindow(view) ? 0 : 1;
      CloseAllBut({});
    }
  RecordProperty("left", left);
}

}  // namespace
}  // namespace editortest
