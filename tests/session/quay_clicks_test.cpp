// Pell on the demo's Quay answers every click: the game runs on a copy of the demo data, Pell
// walks his round in the background, and a click on him is given at every frame of the stretches
// where one was lost: the three seconds after Mina's talk has closed, Quillane's walk up to Mina
// (a sequence the click must cancel while his round waits), the second after his own greeting's
// last line (the press held by the ending sequence, its click arriving after it), and every frame
// of his walk at his moving edge, and every frame of his stand between two walks while Quillane
// walks off from a click on the floor and the view scrolls him across the screen, the click read
// only after the next frame as a window reads it.
// Frames are updated without drawing where what the player saw does not matter: what a click
// does is decided in the update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/app/Clock.h"
#include "base/system.h"
#include "demo_game_fixture.h"
#include "quillane/hud/InterfaceBar.h"
#include "quillane/hud/Token.h"
#include "quillane/hud/TokenBar.h"
#include "quillane/scene/Scene.h"
#include "quillane/scene/SceneElements.h"
#include "quillane/session/InventoryTokens.h"
#include "quillane/session/Session.h"
#include "quillane/session/Stage.h"

namespace quillane {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kGreetingFrames = int(20.0f / kFrame);  // the walk up to him and the turn, at most
constexpr int kIdleFrames = int(60.0f / kFrame);
constexpr float kSlowFrame = 0.1f;  // a frame of a busy machine, as long as the game lets one be
constexpr int kLatePictures = 30;   // a click read 3 s late at those frames

class QuayClicks : public sessiontest::DemoGameTest {
 protected:
  void SetUp() override {
    DemoGameTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(StartDemo("function Startup()\n  Transit(\"Quay\")\nend\n"));
    if (IsSkipped()) return;
    ASSERT_NE(m_session->GetStage()->GetCharacter("Pell"), nullptr) << Log();
    UntilIdle();
  }

  cl_GameActionQueue& Queue() { return m_session->GetActionQueue(); }
  // One frame as the loop runs it, without the drawing, or drawn and presented.
  void Frame(float dt = kFrame, bool shown = false) {
    if (m_clock) m_clock->Advance(dt);
    if (shown) {
      StepShown(dt);
    } else {
      m_time += dt;
      m_system->Update(m_time, dt);
    }
    m_line = SpokenLine();
    if (m_line.starts_with("#quay0_4")) m_greeted = true;
  }
  cl_Character* Character(const char* name) { return m_session->GetStage()->GetCharacter(name); }
  base::tRectf ScreenRect(const char* name) { return m_session->GetStage()->GetCharacterScreenRect(Character(name)); }
  // Slow frames until Pell stands still, then until his first step: false when he does not set off.
  bool UntilPellSetsOff() {
    base::tVector3<float> last = Character("Pell")->GetPosition();
    bool still = false;
    for (int i = 0; i < kIdleFrames; ++i) {
      Frame(kSlowFrame);
      const base::tVector3<float> now = Character("Pell")->GetPosition();
      const bool moved = now != last;
      last = now;
      if (still && moved) return true;
      still = still || !moved;
    }
    return false;
  }
  // Slow frames until Pell, having walked, stands still: false when he does not stop.
  bool UntilPellStops() {
    base::tVector3<float> last = Character("Pell")->GetPosition();
    bool walked = false;
    for (int i = 0; i < kIdleFrames; ++i) {
      Frame(kSlowFrame);
      const base::tVector3<float> now = Character("Pell")->GetPosition();
      const bool moved = now != last;
      last = now;
      if (walked && !moved) return true;
      walked = walked || moved;
    }
    return false;
  }
  // A click on the floor at the world point (x, 0, z), as the mouse gives it: Quillane walks there.
  void ClickFloor(float x, float z) {
    cl_Scene* scene = m_session->GetStage()->GetScene();
    const base::tVector2<float> in = scene->WorldToScreen(base::tVector3<float>(x, 0.0f, z));
    const base::tVector2<float> at = scene->SceneToScreen(in.x, in.y);
    base::String shown;
    ASSERT_FALSE(m_session->GetStage()->PickAt(at.x, at.y, shown)) << "the floor point shows " << shown.c_str();
    Input(frametest::Mouse(base::ICMD::LEFT_DOWN, int(at.x), int(at.y)));
    Input(frametest::Mouse(base::ICMD::LEFT_UP, int(at.x), int(at.y)));
  }
  // Quillane sets off for the locator's place.
  void SendQuillane(const char* to) {
    cl_Scene* scene = m_session->GetStage()->GetScene();
    const cl_SceneLocator* locator = scene ? scene->FindLocator(to) : nullptr;
    ASSERT_NE(locator, nullptr) << to;
    Character("Quillane")->WalkTo("Quillane", locator->locator.GetPos(), nullptr, 0);
  }
  bool Idle() { return !Queue().IsBusy() && !Queue().HasPendingEvents() && !m_session->GetDialogCtrl().IsActive(); }
  void UntilIdle() {
    for (int i = 0; i < kIdleFrames && !Idle(); ++i) Frame();
  }
  // A left press and release on the middle of the character, as the mouse gives them.
  void Click(const char* name) {
    const cl_Stage* stage = m_session->GetStage();
    const base::tRectf r = stage->GetCharacterScreenRect(stage->GetCharacter(name));
    const int x = int((r.min.x + r.max.x) * 0.5f), y = int((r.min.y + r.max.y) * 0.5f);
    Input(frametest::Mouse(base::ICMD::LEFT_DOWN, x, y));
    Input(frametest::Mouse(base::ICMD::LEFT_UP, x, y));
  }
  // Clicks Pell; true once Quillane greets him.
  bool ClickPell() {
    m_greeted = false;
    Click("Pell");
    for (int i = 0; i < kGreetingFrames && !m_greeted; ++i) Frame();
    return m_greeted;
  }
  // Mina's talk from a click on her to its close after the end-chat topic.
  void TalkToMina() {
    UntilIdle();
    Click("Mina");
    for (int i = 0; i < kIdleFrames && !m_session->GetDialogCtrl().IsActive(); ++i) Frame();
    ASSERT_TRUE(m_session->GetDialogCtrl().IsActive());
    UntilIdle();
    PlayTokenHandler("Mina", "T6_EndChat");  // the topic dropped on her
    for (int i = 0; i < kIdleFrames && m_session->GetDialogCtrl().IsActive(); ++i) Frame();
    ASSERT_FALSE(m_session->GetDialogCtrl().IsActive());
  }

  // Where the hand aims at Pell in the picture it sees, and by how many pixels a frame that
  // picture moves him there.
  struct st_Aim {
    int x = 0, y = 0;
    float most = 0.0f;
  };
  // The next frame drawn, the picture the player sees, and the pixel inside Pell in it that his
  // motion on the screen carries out of him soonest: at the edge moving in most since the frame
  // before (the middle when he keeps still there).
  st_Aim SeePell() {
    // The view scrolls as a frame is drawn: where the frame before would have shown him.
    m_session->GetStage()->UpdateScroll();
    m_session->GetStage()->GetScene()->UpdateViewFromCamera();
    const base::tRectf before = ScreenRect("Pell");
    Frame(kSlowFrame, true);
    const base::tRectf now = ScreenRect("Pell");
    const float in[4] = {now.min.x - before.min.x, before.max.x - now.max.x, now.min.y - before.min.y,
                         before.max.y - now.max.y};
    const int edge = int(std::max_element(in, in + 4) - in);
    st_Aim aim;
    aim.most = in[edge];
    aim.x = int((now.min.x + now.max.x) * 0.5f), aim.y = int((now.min.y + now.max.y) * 0.5f);
    if (aim.most <= 0.0f) return aim;
    if (edge < 2) aim.x = edge == 0 ? int(std::ceil(now.min.x)) : int(std::ceil(now.max.x)) - 1;
    if (edge >= 2) aim.y = edge == 2 ? int(std::ceil(now.min.y)) : int(std::ceil(now.max.y)) - 1;
    return aim;
  }
  // The hand's click where it aimed, read only once the next frame has been made and presented,
  // as a window reads what came while a long frame was made; then frames until the greeting.
  void ClickPellLate(const st_Aim& aim) {
    ASSERT_TRUE(aim.x >= 0 && aim.x < kWidth && aim.y >= 0 && aim.y < kHeight)
        << "off the window: " << aim.x << "," << aim.y;
    base::String shown;
    ASSERT_TRUE(m_session->GetStage()->PickAt(float(aim.x), float(aim.y), shown) && shown == "Pell")
        << "the cursor shows " << shown.c_str() << " at " << aim.x << "," << aim.y;
    Frame(kSlowFrame, true);  // made while the hand clicked
    m_greeted = false;
    for (const int type : {base::ICMD::LEFT_DOWN, base::ICMD::LEFT_UP}) {
      base::ICMD cmd = frametest::Mouse(type, aim.x, aim.y);
      cmd.picturesAgo = 1;  // it came while the picture before the last one drawn showed
      Input(cmd);
    }
    for (int i = 0; i < kIdleFrames && !m_greeted; ++i) Frame(kSlowFrame);
  }

  // Pell clicked at his moving edge at every frame of his walk, Quillane standing or walking
  // away (the view scrolling with her). The frame is drawn, the hand clicks where it shows his
  // edge, and the click is read only once the next frame has been made and presented, as a
  // window reads what came while a long frame was made: he has walked on from under the pointer.
  void SweepHisMovingEdge(bool quillaneWalks) {
    // From beside the pier, where the view shows him.
    ASSERT_NO_FATAL_FAILURE(SendQuillane("Pell_walk"));
    for (int i = 0; i < kIdleFrames && Character("Quillane")->state != cl_MovementCtrl::STATE_IDLE; ++i)
      Frame(kSlowFrame);
    int swept = 0;
    for (int frame = 0;; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame) + " of his walk");
      UntilIdle();
      ASSERT_TRUE(UntilPellSetsOff()) << Log();
      // Away along the quay, a walk of seconds: the view scrolls with her.
      if (quillaneWalks) {
        ASSERT_NO_FATAL_FAILURE(SendQuillane(Character("Quillane")->GetPosition().x > 0.0f ? "Start" : "Pell_walk"));
      }
      for (int i = 0; i < frame; ++i) Frame(kSlowFrame);
      const base::tVector3<float> from = Character("Pell")->GetPosition();
      const st_Aim aim = SeePell();
      // His walk is over.
      if (Character("Pell")->GetPosition() == from) break;
      ASSERT_NO_FATAL_FAILURE(ClickPellLate(aim));
      EXPECT_TRUE(m_greeted) << "no greeting for the click at " << aim.x << "," << aim.y << ", his edge moving by "
                             << aim.most << " pixels a frame";
      ++swept;
    }
    EXPECT_GE(swept, 20) << "his walk lasted only " << swept << " frames";
  }

  // Pell's round walked in drawn slow frames, the bar hidden, shown, or fading in right after each
  // picture: at every picture the hand rests on his middle and just above his lower edge (where
  // the hover is decided as it is drawn), and every point the hover showed as Pell is clicked as a
  // click read 0 to 3 s (30 pictures) later finds it; the last of them is clicked for his greeting.
  enum class en_Bar { HIDDEN, SHOWN, FADING_IN };
  void SweepHoverAndClicks(en_Bar barState) {
    cl_InterfaceBar* bar = m_session->GetInterfaceBar();
    ASSERT_NE(bar, nullptr);
    // Shown: the player's option that keeps the bar in, never faded.
    base::Variant* autoFade = base::sys::GetOptionValue("Game/AutoFadeInterface/Value");
    ASSERT_NE(autoFade, nullptr);
    const base::Variant fadeWas = *autoFade;
    autoFade->set_float(barState == en_Bar::SHOWN ? 0.0f : 1.0f);
    sessiontest::cl_FrameClock clock;
    m_clock = &clock;
    struct st_Seen {
      int x, y;
    };
    std::vector<std::vector<st_Seen>> seen;  // per picture, the points the hover showed as Pell
    UntilIdle();
    ASSERT_TRUE(UntilPellSetsOff()) << Log();
    base::tVector3<float> last = Character("Pell")->GetPosition();
    int hovered = 0, walked = 0;
    for (int picture = 0; picture < kIdleFrames; ++picture) {
      Frame(kSlowFrame, true);
      const base::tVector3<float> now = Character("Pell")->GetPosition();
      if (now == last && walked > 0) break;  // his walk is over
      walked += now != last;
      last = now;
      const base::tRectf r = ScreenRect("Pell");
      const int midX = int((r.min.x + r.max.x) * 0.5f);
      std::vector<st_Seen> points;
      for (const st_Seen at : {st_Seen{midX, int((r.min.y + r.max.y) * 0.5f)}, st_Seen{midX, int(r.max.y) - 2}}) {
        Input(frametest::Mouse(base::ICMD::MOUSE_MOVE, at.x, at.y));
        m_session->UpdateCursor();
        if (m_session->GetHoveredName() == "Pell" && m_session->GetCursorName() == "talk_to") points.push_back(at);
      }
      hovered += int(points.size());
      seen.push_back(points);
      // The clicks read now, on this picture and the ones before it; those that came while an
      // earlier picture showed are read after the bar has come in full.
      for (int ago = 0; ago <= kLatePictures && ago < int(seen.size()); ++ago) {
        if (ago == 1 && barState == en_Bar::FADING_IN) {
          autoFade->set_float(0.0f);
          bar->Update(0.0f);
          autoFade->set_float(1.0f);
          ASSERT_EQ(bar->GetAlpha(), 1.0f);
        }
        for (const st_Seen at : seen[seen.size() - 1 - ago]) {
          base::String picked;
          EXPECT_TRUE(m_session->GetStage()->PickAt(float(at.x), float(at.y), picked, ago) && picked == "Pell")
              << "picture " << picture - ago << ", the click at " << at.x << "," << at.y << " read " << ago
              << " pictures late finds " << picked.c_str();
        }
      }
    }
    m_clock = nullptr;
    *autoFade = fadeWas;
    if (barState == en_Bar::SHOWN) {
      EXPECT_EQ(bar->GetAlpha(), 1.0f);
    }
    EXPECT_GE(walked, 20) << "his walk lasted only " << walked << " pictures";
    EXPECT_GE(hovered, walked) << "the hover showed him at only " << hovered << " points";
    // The oldest point still pickable (as late as his walk allows, up to 3 s), clicked as the
    // window gives it: he answers.
    for (int ago = std::min(kLatePictures, int(seen.size()) - 1); ago >= 0; --ago) {
      if (seen[seen.size() - 1 - ago].empty()) continue;
      const st_Seen at = seen[seen.size() - 1 - ago].front();
      m_greeted = false;
      for (const int type : {base::ICMD::LEFT_DOWN, base::ICMD::LEFT_UP}) {
        base::ICMD cmd = frametest::Mouse(type, at.x, at.y);
        cmd.picturesAgo = uint16_t(ago);
        Input(cmd);
      }
      for (int i = 0; i < kIdleFrames && !m_greeted; ++i) Frame(kSlowFrame);
      EXPECT_TRUE(m_greeted) << "no greeting for the click at " << at.x << "," << at.y << " read " << ago
                             << " pictures late";
      break;
    }
  }

  std::string m_line;  // the line spoken in the last frame
  bool m_greeted = false;
  sessiontest::cl_FrameClock* m_clock = nullptr;  // while a sweep runs on it
};

TEST_F(QuayClicks, PellIsGreetedForAClickAtEveryFrameAfterMinasTalk) {
  for (int frame = 0; frame <= int(3.0f / kFrame); ++frame) {
    ASSERT_NO_FATAL_FAILURE(TalkToMina());
    for (int i = 0; i < frame; ++i) Frame();
    EXPECT_TRUE(ClickPell()) << "no greeting for the click " << frame << " frames after the talk";
  }
}

// Her walk up to Mina is a sequence the click on him cancels, while his round waits between
// his walks.
TEST_F(QuayClicks, PellIsGreetedForAClickAtEveryFrameOfQuillanesWalkToMina) {
  // From past the double-click time of the click on her, so that the two are two clicks.
  for (int frame = int(0.25f / kFrame);; ++frame) {
    UntilIdle();
    for (int i = 0; i < 30; ++i) Frame();
    Click("Mina");
    bool walking = true;
    for (int i = 0; i < frame && walking; ++i) {
      Frame();
      const st_GameAction* action = Queue().GetFirstForegroundAction();
      walking = action && action->m_kind == quillane::ACTION_WALK;
    }
    if (!walking) break;
    // Each greeting brings her back to him, so that the next walk is as long.
    ASSERT_TRUE(ClickPell()) << "no greeting for the click " << frame << " frames into her walk";
  }
}

// The greeting's last line over, its script ends a frame or two later; a press then is held by
// the ending sequence, and its click, when it comes, finds none: it greets him again.
TEST_F(QuayClicks, PellIsGreetedForAClickAtEveryFrameAfterHisGreeting) {
  for (int frame = 0; frame <= int(1.0f / kFrame); ++frame) {
    UntilIdle();
    ASSERT_TRUE(ClickPell());
    for (int i = 0; i < kIdleFrames && !m_line.starts_with("#quay0_5"); ++i) Frame();
    for (int i = 0; i < kIdleFrames && !m_line.empty(); ++i) Frame();
    for (int i = 0; i < frame; ++i) Frame();
    EXPECT_TRUE(ClickPell()) << "no greeting for the click " << frame << " frames after the last line";
  }
}

// A token used where it has no use is answered, not only by the failure's sound, which a drop on
// nothing makes too: the code book and the pass on Pell, standing and walking his round, on Mina,
// on the harbour lamp and on each other. Each is picked up from the bar and dropped with a second
// click where the target shows, as the player does it; the token goes back to the bar.
TEST_F(QuayClicks, ATokenUsedWhereItHasNoUseIsAnswered) {
  AcquireTokenDirect("T1_Codebook");
  AcquireTokenDirect("T1_Pass");
  cl_TokenBar* bar = m_session->GetTokenBar();
  ASSERT_NE(bar, nullptr);
  auto middle = [](const base::tRectf& r) {
    return base::tVector2<float>((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f);
  };
  // The answer's first line, from the drop of token on what shows at the point of where.
  auto answer = [&](const char* token, const std::function<base::tVector2<float>()>& where) {
    UntilIdle();
    const std::string line = DropAndHear(token, where, [this] { Frame(); }, int(3.0f / kFrame));
    return line.substr(0, line.find(' '));
  };
  auto character = [&](const char* name) { return [&, name] { return middle(ScreenRect(name)); }; };
  auto hotspot = [](const char* name) { return [name] { return GetTokenScreenPos(name); }; };
  auto token = [&](const char* label) {
    return [&, label] {
      const cl_Token* t = bar->FindToken(label);
      return base::tVector2<float>(t->m_Rect.x + 32.0f, t->m_Rect.y + 32.0f);
    };
  };
  EXPECT_EQ(answer("T1_Codebook", character("Pell")), "#token0_5");
  ASSERT_TRUE(UntilPellSetsOff());
  EXPECT_EQ(answer("T1_Pass", character("Pell")), "#token0_5") << "Pell on his round";
  EXPECT_EQ(answer("T1_Codebook", character("Mina")), "#token0_7");
  base::String picked;
  const base::tVector2<float> pumps = GetTokenScreenPos("pumps");
  ASSERT_TRUE(m_session->GetStage()->PickAt(pumps.x, pumps.y, picked) && picked == "pumps") << picked.c_str();
  EXPECT_EQ(answer("T1_Codebook", hotspot("pumps")), "#token0_4");
  EXPECT_EQ(answer("T1_Codebook", token("T1_Pass")), "#token0_2");
  EXPECT_EQ(GetTokenCount("T1_Codebook"), 1);
  EXPECT_EQ(GetTokenCount("T1_Pass"), 1);
}

// Pell standing between his walks, clicked at every frame of his stand while Quillane walks off
// along the quay after a click on the floor, the view scrolling with her and carrying him across
// the screen: the frame is drawn, the hand clicks where it shows him (at his edge that the scroll
// moves in most), and the click is read only once the next frame has been made and presented, as
// a window reads what came while a long frame was made.
TEST_F(QuayClicks, AStandingPellIsGreetedForAClickAtEveryFrameWhileQuillaneWalksFromAFloorClick) {
  int swept = 0, scrolled = 0;
  for (int frame = 0;; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame) + " of his stand");
    UntilIdle();
    // From the lamp, where the view scrolls with her at once, away to the quay's far end.
    ASSERT_NO_FATAL_FAILURE(SendQuillane("lamp_walk"));
    for (int i = 0; i < kIdleFrames && Character("Quillane")->state != cl_MovementCtrl::STATE_IDLE; ++i)
      Frame(kSlowFrame, true);
    ASSERT_TRUE(UntilPellStops()) << Log();
    const base::tVector3<float> stands = Character("Pell")->GetPosition();
    Frame(kSlowFrame, true);
    ASSERT_NO_FATAL_FAILURE(ClickFloor(-800.0f, 0.0f));
    for (int i = 0; i < frame; ++i) Frame(kSlowFrame, true);
    const st_Aim aim = SeePell();
    // His stand is over.
    if (Character("Pell")->GetPosition() != stands) break;
    ASSERT_NE(Character("Quillane")->state, cl_MovementCtrl::STATE_IDLE) << "her walk ended first";
    ASSERT_NO_FATAL_FAILURE(ClickPellLate(aim));
    EXPECT_TRUE(m_greeted) << "no greeting for the click at " << aim.x << "," << aim.y << ", the view moving him by "
                           << aim.most << " pixels a frame";
    ++swept;
    scrolled += aim.most > 0.0f;
  }
  EXPECT_GE(swept, 15) << "his stand lasted only " << swept << " frames";
  EXPECT_GE(scrolled, swept / 2) << "the view scrolled under him in only " << scrolled << " frames";
}

// The hover and the click ask the same picture: a point the cursor and caption showed as Pell is
// his for the click, however late it is read and whether the bar covered the picture, came or not.
TEST_F(QuayClicks, EveryPointTheHoverShowsAsPellIsHisForAClickReadUpToThreeSecondsLate) {
  for (const en_Bar bar : {en_Bar::HIDDEN, en_Bar::SHOWN, en_Bar::FADING_IN}) {
    SCOPED_TRACE("bar " + std::to_string(int(bar)));
    ASSERT_NO_FATAL_FAILURE(SweepHoverAndClicks(bar));
  }
}

TEST_F(QuayClicks, PellIsGreetedForAClickAtHisMovingEdgeAtEveryFrameOfHisWalkWhileQuillaneStands) {
  SweepHisMovingEdge(false);
}

TEST_F(QuayClicks, PellIsGreetedForAClickAtHisMovingEdgeAtEveryFrameOfHisWalkWhileQuillaneWalks) {
  SweepHisMovingEdge(true);
}

}  // namespace
}  // namespace quillane
