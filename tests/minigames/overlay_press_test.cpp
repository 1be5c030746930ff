// A press is given to what the picture on the screen showed where and when it was made. A click is
// read 30 pictures after the one it was made over (3 s late at frames of 0.1 s): a help box, fading
// in, standing or fading out, takes every click made over it, also once it has gone, and none
// reaches the board; a mini-game, a message box, the in-game menu, the diary and the token bar
// that have gone since the click hold it back, and the floor under them does not take it for a walk.
// The release build alone runs these: the sanitizer build plays the same record in the .play
// roads' help-box sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "base/app/ICMD.h"
#include "base/gui/GUI.h"
#include "minigame_fixture.h"
#include "quillane/actor/MovementCtrl.h"
#include "quillane/character/Character.h"
#include "quillane/diary/Diary.h"
#include "quillane/gui/GameGUI.h"
#include "quillane/hud/InterfaceBar.h"
#include "quillane/minigames/MinigameManager.h"
#include "quillane/session/Session.h"

namespace minigametest {
namespace {

// Pictures between a click and its reading: past the moments after a box in which the game gives
// it any press by its own clock (a click read 1 or 4 pictures late is the box's without the record),
// so only what the picture recorded can tell whose the click was.
constexpr int kLate = 30;

class OverlayPress : public MinigameTest {
 protected:
  // A press and its release at `at`, made while the picture `ago` pictures before the last one showed.
  void LateClick(base::tVector2<float> at, int ago) {
    for (const int type : {base::ICMD::LEFT_DOWN, base::ICMD::LEFT_UP}) {
      base::ICMD cmd = frametest::Mouse(type, static_cast<int>(at.x), static_cast<int>(at.y));
      cmd.picturesAgo = static_cast<uint16_t>(ago);
      Input(cmd);
    }
  }
  bool Walks() const { return m_player->state != quillane::cl_MovementCtrl::STATE_IDLE; }
};

TEST_F(OverlayPress, EveryClickMadeOverAHelpBoxIsTheBoxsHoweverLateItIsRead) {
  ASSERT_TRUE(StartProbe(m_counts[0], true));
  ASSERT_TRUE(StepUntilRunning());
  cl_ProbeGame& game = *Probe();
  const int clicks = SweepHelpBoxes(game, kLate);
  EXPECT_GE(clicks, 2 * 20) << "two boxes, each clicked from its fade-in to its fade-out's end";
  EXPECT_TRUE(game.IsPlayCondition("untouched")) << "a click made over a box reached the board";
  m_games->Shutdown();
}

TEST_F(OverlayPress, APressMadeOverASessionOverlayGoneSinceReachesNothingUnderIt) {
  cl_GameGUI* gui = m_session->GetGameGUI();
  cl_InterfaceBar* bar = m_session->GetInterfaceBar();
  ASSERT_NE(bar, nullptr);
  const base::tVector2<float> floor = FloorPoint(0.0f, 100.0f);
  base::cl_Window* box = nullptr;
  struct st_Overlay {
    const char* name;
    std::function<void()> show, hide;
    std::function<bool()> gone;  // no picture shows it any more
  };
  const st_Overlay overlays[] = {
      {"a message box",
       [&] {
         box = new base::cl_Panel();
         box->m_Label = "QuitBox";
         gui->AddChild(box);
         gui->AddModalWindow(box);
       },
       [&] { gui->CloseWindow(box); }, [&] { return gui->GetModalWindows().empty(); }},
      {"the in-game menu", [&] { m_session->OpenIngameMenu(); },
       [&] {
         gui->FindByLabel("IngameMenuPanel")->Show(false);
         m_session->SetPaused(false);
       },
       [&] { return !m_session->IsMenuOpen(); }},
      {"the diary", [&] { m_session->GetDiary()->OpenJournal(); },
       [&] { m_session->GetDiary()->Open(false, false, false, nullptr); },
       [&] { return !m_session->GetDiary()->IsVisible(); }},
      {"the mini-game",
       [&] {
         ASSERT_TRUE(StartProbe(m_counts[1], true));
         ASSERT_TRUE(StepUntilRunning());
       },
       [&] { m_games->Shutdown(); }, [&] { return !m_games->IsRunning(); }},
      {"the token bar",
       [&] {
         bar->RestartIdleTimer();  // else it fades again at once, long unused
         bar->Show(true);
         for (int i = 0; i < 40 && bar->GetAlpha() < 1.0f; ++i) StepShown();
         ASSERT_EQ(bar->GetAlpha(), 1.0f);
       },
       [&] { bar->Show(false); }, [&] { return bar->GetAlpha() == 0.0f; }},
  };
  for (const st_Overlay& overlay : overlays) {
    SCOPED_TRACE(overlay.name);
    ASSERT_NO_FATAL_FAILURE(overlay.show());
    StepShown();  // the picture the press is made over
    // The bar's own point, over the floor; the others cover the whole window.
    const base::tVector2<float> at =
        std::string(overlay.name) == "the token bar"
            ? base::tVector2<float>{floor.x, (bar->m_AbsRect.top + bar->m_AbsRect.bottom) * 0.5f}
            : floor;
    overlay.hide();
    int since = 0;
    for (; since < 100 && (since < kLate || !overlay.gone()); ++since) StepShown();
    ASSERT_TRUE(overlay.gone());
    LateClick(at, since);
    Settle();
    EXPECT_FALSE(Walks()) << "the floor under it took the press";
    m_player->state = quillane::cl_MovementCtrl::STATE_IDLE;
    // The same point pressed now is the floor's.
    LateClick(at, 0);
    Settle();
    EXPECT_TRUE(Walks()) << "no floor at " << at.x << "," << at.y;
    m_player->state = quillane::cl_MovementCtrl::STATE_IDLE;
    Settle();
  }
}

}  // namespace
}  // namespace minigametest
