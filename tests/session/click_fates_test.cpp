// The input gates' line tells what became of a press, held to the truth: on the demo's Office and
// Quay, the player clicks A, then B at every frame of A's sequence (its walk, its turn, its
// animation, its lines), and the line written for B's press is checked against what the game
// then did. Written "held back": B's trigger never runs and A's action happens whole (its token,
// its last line). Written "aborted": B's trigger runs. Each press gets one line. Swept on the
// game's own clock at 60 frames a second, on a slow clock (a frame of a tenth of a second, the
// longest the game counts), and with B's click read late, over a picture drawn frames before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/system.h"
#include "demo_game_fixture.h"
#include "quillane/scene/Scene.h"
#include "quillane/scene/SceneElements.h"
#include "quillane/script/GameThread.h"
#include "quillane/session/GameStateLookups.h"
#include "quillane/session/InventoryTokens.h"
#include "quillane/session/Session.h"
#include "quillane/session/Stage.h"
#include "support/EngineLogCapture.h"

namespace quillane {
namespace {

// What the player clicks, and what its trigger's sequence leaves when it has run whole.
struct st_Target {
  const char* name;
  bool person;           // a character, else a hotspot
  const char* lastLine;  // the key its sequence speaks last; none: it opens a talk
  const char* token;     // the token it gives, or none
};

const st_Target kTelegram{"telegram", false, "#offic0_13", "T1_Telegram"};
const st_Target kDrawer{"drawer", false, "#offic0_12", "T1_Codebook"};
const st_Target kOfficeDoor{"door", false, "#offic0_15", nullptr};
const st_Target kOdo{"Odo", true, nullptr, nullptr};
const st_Target kPell{"Pell", true, "#quay0_5", nullptr};
const st_Target kGangway{"gangway", false, "#quay0_6", nullptr};
const st_Target kMina{"Mina", true, nullptr, nullptr};

class ClickFates : public sessiontest::DemoGameTest {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;
  static constexpr float kSlowFrame = 0.1f;
  static constexpr float kMostSeconds = 40.0f;  // a sequence and what follows it, at most

  void SetUp() override {
    setenv("QUILLANE_INPUT_GATES", "1", 1);
    DemoGameTest::SetUp();
  }
  void TearDown() override {
    DemoGameTest::TearDown();
    unsetenv("QUILLANE_INPUT_GATES");
  }
  // The game from its first scene, the greeting already seen.
  void StartIn(const char* scene) {
    const std::string campaign =
        std::string("function Startup()\n  SetValue(\"Office/Greeted\", 1)\n  Transit(\"") + scene + "\")\nend\n";
    ASSERT_NO_FATAL_FAILURE(StartDemo(campaign.c_str()));
    for (int i = 0; i < 600 && !(m_session->GetScene() && m_session->GetScene()->GetName() == scene); ++i) Frame();
    ASSERT_EQ(std::string(m_session->GetScene()->GetName().c_str()), scene) << Log();
  }

  cl_GameActionQueue& Queue() { return m_session->GetActionQueue(); }
  cl_Character* Character(const char* name) { return m_session->GetStage()->GetCharacter(name); }
  bool Idle() { return !Queue().IsBusy() && !Queue().HasPendingEvents() && !m_session->GetDialogCtrl().IsActive(); }
  void Frame(float dt = kFrame, bool shown = false) {
    m_clock.Advance(dt);
    if (shown) {
      StepShown(dt);
    } else {
      m_time += dt;
      m_system->Update(m_time, dt);
    }
    Watch();
  }
  // What the frame shows of the two sequences.
  void Watch() {
    if (const GameThread* script = Queue().GetSceneScript(); script && cl_GameActionQueue::IsThreadAlive(script))
      if (std::string(script->GetName().c_str()).ends_with(":OnTrigger_" + std::string(m_b->name))) m_bRan = true;
    const std::string line = SpokenLine();
    if (m_a->lastLine && line.starts_with(m_a->lastLine)) m_aSpokeLast = true;
    if (m_session->GetDialogCtrl().IsActive()) m_talked = true;
  }
  // Where the picture shows the target.
  base::tVector2<float> Where(const st_Target& target) {
    if (!target.person) return GetTokenScreenPos(target.name);
    const cl_Stage* stage = m_session->GetStage();
    const base::tRectf r = stage->GetCharacterScreenRect(stage->GetCharacter(target.name));
    return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f};
  }
  void Click(base::tVector2<float> at, int picturesAgo = 0) {
    for (const int type : {base::ICMD::LEFT_DOWN, base::ICMD::LEFT_UP}) {
      base::ICMD cmd = frametest::Mouse(type, int(at.x), int(at.y));
      cmd.picturesAgo = uint16_t(picturesAgo);
      Input(cmd);
    }
  }
  // Back to the scene as it was: no talk, nothing running, Quillane at the door, what A and B
  // give back in their places.
  void Reset(float dt) {
    for (int i = 0; i < int(kMostSeconds / dt) && !Idle(); ++i) {
      const bool waiting = Queue().IsBusy() || Queue().HasPendingEvents();
      if (!waiting && m_session->GetDialogCtrl().IsActive())
        PlayTokenHandler(m_session->GetDialogCtrl().m_Partner.c_str(), "T6_EndChat");  // its topics wait
      else if (Queue().IsBusy() && Queue().CanCancel())
        Queue().Abort();
      Frame(dt);
    }
    ASSERT_TRUE(Idle()) << "busy " << Queue().IsBusy() << ", events " << Queue().HasPendingEvents() << ", talk "
                        << m_session->GetDialogCtrl().IsActive() << "\n"
                        << Log();
    for (const st_Target* target : {m_a, m_b}) {
      if (target->token) {
        while (GetTokenCount(target->token) > 0) LoseTokenFromInventory(target->token, false);
        SetHotspotStateValue(target->name, true);
      }
    }
    const cl_SceneLocator* start = m_session->GetStage()->GetScene()->FindLocator("Start");
    ASSERT_NE(start, nullptr);
    Character("Quillane")->SetPosition(start->locator);
    // Past the double-click window, and the bar's tokens home.
    for (int i = 0; i < int(1.0f / dt); ++i) Frame(dt);
  }

  struct st_Sweep {
    float dt = kFrame;
    int late = 0;  // pictures between the one B was clicked on and the frame that reads the click
  };
  // A clicked, then B at every frame of A's sequence; each B press's line checked against what
  // followed. Returns how many frames were swept.
  int Sweep(const st_Target& a, const st_Target& b, st_Sweep how) {
    m_a = &a, m_b = &b;
    const bool drawn = how.late > 0;
    int swept = 0, heldSeen = 0, abortedSeen = 0;
    for (int frame = 0;; ++frame) {
      SCOPED_TRACE(std::string(a.name) + " then " + b.name + " at frame " + std::to_string(frame));
      Reset(how.dt);
      if (HasFatalFailure()) return swept;
      Click(Where(a));
      bool running = true;
      // Drawn where a late click's picture is kept: the one it was made on, and those after it.
      for (int i = 0; i < frame && running; ++i) {
        Frame(how.dt, drawn && i == frame - 1);
        running = Queue().IsBusy() || Queue().HasPendingEvents();
      }
      // A's sequence is over (or became a talk): the sweep has walked all of it.
      if (!running || m_session->GetDialogCtrl().IsActive()) break;
      const base::tVector2<float> at = Where(b);
      for (int i = 0; i < how.late; ++i) Frame(how.dt, true);
      // Read late, after A's sequence has ended: a plain click on B, which the gates do not see.
      const bool free = !Queue().IsBusy() && !Queue().HasPendingEvents();
      testsupport::LogCapture log;
      m_bRan = m_aSpokeLast = m_talked = false;
      Click(at, how.late);
      // Until B's trigger runs, or its click is in and nothing runs any more.
      for (int i = 0; i < int(kMostSeconds / how.dt) && !m_bRan && !(Idle() && i > int(1.0f / how.dt)); ++i)
        Frame(how.dt);
      char press[48];
      std::snprintf(press, sizeof press, "left press at %d,%d ", int(at.x), int(at.y));
      std::vector<std::string> lines;
      for (const std::string& line : log.get())
        if (line.starts_with("Input: ") && line.find(press) != std::string::npos) lines.push_back(line);
      if (free) {
        EXPECT_TRUE(lines.empty() && m_bRan) << b.name << "'s press read after the sequence: " << log.text("\n");
        continue;
      }
      if (lines.size() != 1) {
        ADD_FAILURE() << b.name << "'s press wrote " << lines.size() << " lines\n" << log.text("\n");
        return swept;
      }
      const bool held = lines[0].find(" held back by ") != std::string::npos;
      // Aborted by its click, or its click came after the sequence's end: B's trigger runs.
      const bool aborted = lines[0].find(" aborted the running sequence ") != std::string::npos ||
                           lines[0].find(" waited for the running sequence's end ") != std::string::npos;
      if (held) {
        ++heldSeen;
        EXPECT_FALSE(m_bRan) << b.name << "'s trigger ran for a press written held back: " << lines[0];
        if (a.token) {
          EXPECT_EQ(GetTokenCount(a.token), 1) << a.name << "'s token not taken: " << lines[0];
        }
        EXPECT_TRUE(a.lastLine ? m_aSpokeLast : m_talked) << a.name << "'s sequence did not end whole: " << lines[0];
      } else if (aborted) {
        ++abortedSeen;
        EXPECT_TRUE(m_bRan) << b.name << "'s trigger did not run for a press written starting it: " << lines[0];
        EXPECT_NE(lines[0].find(":OnTrigger_" + std::string(b.name)), std::string::npos) << lines[0];
        if (a.token && lines[0].find(" aborted ") != std::string::npos) {
          EXPECT_EQ(GetTokenCount(a.token), 0) << a.name << "'s token taken by an aborted sequence";
        }
      } else {
        // Any other fate (a double click's, a skipped line) is no click on B, and runs no trigger of B.
        EXPECT_FALSE(m_bRan) << lines[0];
      }
      ++swept;
    }
    // Both fates met: the walk is cancellable, the animation and the lines are not.
    EXPECT_GT(heldSeen, 0) << a.name << " then " << b.name << ": no press held back in " << swept << " frames";
    EXPECT_GT(abortedSeen, 0) << a.name << " then " << b.name << ": no press aborted in " << swept << " frames";
    return swept;
  }

  sessiontest::cl_FrameClock m_clock;
  const st_Target* m_a = &kTelegram;
  const st_Target* m_b = &kDrawer;
  bool m_bRan = false, m_aSpokeLast = false, m_talked = false;
};

TEST_F(ClickFates, TheOfficesLineSaysWhatBecameOfAPressAtEveryFrameOfASequence) {
  ASSERT_NO_FATAL_FAILURE(StartIn("Office"));
  if (IsSkipped()) return;
  EXPECT_GT(Sweep(kTelegram, kDrawer, {}), 120);
  EXPECT_GT(Sweep(kDrawer, kOfficeDoor, {kSlowFrame}), 20);
  EXPECT_GT(Sweep(kOfficeDoor, kOdo, {kSlowFrame}), 20);
  EXPECT_GT(Sweep(kOdo, kTelegram, {kSlowFrame}), 10);
  EXPECT_GT(Sweep(kTelegram, kDrawer, {kSlowFrame, 3}), 20);
}

TEST_F(ClickFates, TheQuaysLineSaysWhatBecameOfAPressAtEveryFrameOfASequence) {
  ASSERT_NO_FATAL_FAILURE(StartIn("Quay"));
  if (IsSkipped()) return;
  EXPECT_GT(Sweep(kPell, kGangway, {}), 120);
  EXPECT_GT(Sweep(kGangway, kMina, {kSlowFrame}), 20);
  EXPECT_GT(Sweep(kPell, kGangway, {kSlowFrame, 3}), 20);
}

}  // namespace
}  // namespace quillane
