// Clicks in a running game through the module tree: a press on the floor walks the player, one
// on an object runs its trigger; while a sequence runs a double click skips it, a single click on
// what started it leaves it alone, one on the floor aborts it and walks, one on someone else runs
// that one's trigger although a round waits in the background; a sequence handed on stays the
// running one; a right click stops the player or cancels the sequence.
#include <gtest/gtest.h>

#include "quillane/session/SceneCallEvent.h"
#include "quillane/session/Session.h"
#include "quillane/session/Stage.h"
#include "quillane/settings/TweakSettings.h"
#include "session_input_fixture.h"

namespace quillane {
namespace {

class SessionInputClicks : public sessiontest::SessionInputTest {
 protected:
  // A left press; the system delivers its single click once the double-click time is over.
  void Click(base::tVector2<float> at) {
    Press(base::ICMD::LEFT_DOWN, at);
    Settle();
  }
  cl_GameActionQueue& Queue() { return m_session->GetActionQueue(); }
};

TEST_F(SessionInputClicks, APressOnTheFloorWalksThePlayerThere) {
  Press(base::ICMD::LEFT_DOWN, FloorPoint(0.0f, 100.0f));
  EXPECT_EQ(m_session->GetPickName(), "walk");
  EXPECT_EQ(m_player->state, cl_MovementCtrl::STATE_SPEEDING_UP);
  EXPECT_EQ(m_odo->state, cl_MovementCtrl::STATE_IDLE);


  // Without a player the walk is refused with one line.
  Settle();
  m_stage->SetPlayerCharacter(nullptr);
  Press(base::ICMD::LEFT_DOWN, FloorPoint(0.0f, 100.0f));
  EXPECT_NE(Log().find("ERROR: no player character set.\n"), std::string::npos);
}

TEST_F(SessionInputClicks, APressOnAnObjectRunsItsTriggerOnceTheQueueIsIdle) {
  Press(base::ICMD::LEFT_DOWN, HotspotPoint("shelf"));
  EXPECT_EQ(m_session->GetPickName(), "shelf");
  EXPECT_EQ(LinesAfter("input: "), std::vector<std::string>{"shelf"});
  EXPECT_EQ(m_player->state, cl_MovementCtrl::STATE_IDLE);

  // A click on a character while a scene change waits runs nothing.
  Queue().Abort();
  Settle();
  m_session->SetTransitPending(true);
  Press(base::ICMD::LEFT_DOWN, CharacterPoint("Odo"));
  EXPECT_EQ(m_session->GetPickName(), "Odo");
  m_session->SetTransitPending(false);
  EXPECT_EQ(LinesAfter("input: "), std::vector<std::string>{"shelf"});
  Settle();
  Press(base::ICMD::LEFT_DOWN, CharacterPoint("Odo"));
  EXPECT_EQ(LinesAfter("input: "), (std::vector<std::string>{"shelf", "Odo"}));
}

TEST_F(SessionInputClicks, ADoubleClickStartsTheSkip) {
  Press(base::ICMD::LEFT_DOWN, HotspotPoint("shelf"));
  AllowSkipAndCancel();
  ASSERT_TRUE(Queue().CanSkip());
  Press(base::ICMD::DOUBLE_CLICK, HotspotPoint("shelf"));
  EXPECT_EQ(Queue().GetState(), cl_GameActionQueue::STATE_FADE_BEFORE_SKIPPING_SEQUENCE);
  // The log says so: the skipped lines are never shown (the window tests look for it).
  EXPECT_NE(Log().find("Session: a double click skips the running sequence\n"), std::string::npos);
  for (int i = 0; i < 20 && Queue().IsBusy(); ++i) Step();
  EXPECT_FALSE(Queue().IsBusy());
  EXPECT_EQ(LinesAfter("input: "), (std::vector<std::string>{"shelf", "shelf done"}));
}

TEST_F(SessionInputClicks, ASecondClickOnTheSameObjectKeepsTheSequenceOneOnTheFloorAbortsAndWalks) {
  Click(HotspotPoint("shelf"));
  ASSERT_TRUE(Queue().IsBusy());
  AllowSkipAndCancel();
  Click(HotspotPoint("shelf"));
  EXPECT_TRUE(Queue().IsBusy()) << "the same object aborted its own sequence";
  EXPECT_EQ(LinesAfter("input: "), std::vector<std::string>{"shelf"}) << "the trigger ran twice";

  // The press on the floor only picks; its single click aborts and walks.
  Press(base::ICMD::LEFT_DOWN, FloorPoint(0.0f, 100.0f));
  EXPECT_TRUE(Queue().IsBusy());
  EXPECT_EQ(m_player->state, cl_MovementCtrl::STATE_IDLE);
  Settle();
  EXPECT_FALSE(Queue().IsBusy());
  EXPECT_EQ(m_player->state, cl_MovementCtrl::STATE_SPEEDING_UP);
  EXPECT_EQ(LinesAfter("input: "), std::vector<std::string>{"shelf"}) << "the aborted script went on";
}

// Someone walking a round in the background waits between his steps; those waits are no part of
// the player's sequence, which a click on someone else still cancels, running that one's trigger.
TEST_F(SessionInputClicks, ARoundsWaitsInTheBackgroundLeaveTheSequenceCancellable) {
  m_session->CallSceneFunctionInBackground(base::String("Office"), base::String("Round"), base::Variant());
  ASSERT_EQ(Queue().GetBackgroundThreadCount(), 1);
  StartTrigger("shelf");
  Settle();  // the round's next waits begin meanwhile
  ASSERT_TRUE(Queue().IsBusy());
  Click(CharacterPoint("Odo"));
  EXPECT_EQ(LinesAfter("input: "), (std::vector<std::string>{"shelf", "Odo"})) << "the click on Odo was dropped";
  EXPECT_EQ(Queue().GetBackgroundThreadCount(), 1) << "the round ended with the sequence";
}

// A trigger that hands its walk on with CallScene ends at once; the walk it handed on is the
// running sequence all the same: queued scene calls wait for it, a double click skips it and a
// floor click cancels it. So too a zone handler set off by someone else, which took the
// place of the player's sequence: the end of her replaced script leaves it the running one.
TEST_F(SessionInputClicks, ASequenceHandedOnStaysTheRunningOne) {
  Click(HotspotPoint("door"));
  ASSERT_EQ(LinesAfter("input: "), (std::vector<std::string>{"door", "walk on"}));
  ASSERT_TRUE(Queue().IsBusy());
  Queue().AddPendingEvent(new script_bindings::st_SceneCallEvent("Office", "OnTrigger_Odo"));
  Settle();
  EXPECT_EQ(LinesAfter("input: "), (std::vector<std::string>{"door", "walk on"})) << "a queued call ran beside it";
  EXPECT_TRUE(Queue().CanSkip());
  Press(base::ICMD::DOUBLE_CLICK, FloorPoint(0.0f, 100.0f));
  EXPECT_EQ(Queue().GetState(), cl_GameActionQueue::STATE_FADE_BEFORE_SKIPPING_SEQUENCE)
      << "the double click did not skip it";
  Queue().EndSkip();  // the walk here never ends, and nor would the skip
  Click(FloorPoint(0.0f, 100.0f));
  EXPECT_FALSE(Queue().IsBusy()) << "the floor click did not cancel the walk handed on";
  EXPECT_EQ(LinesAfter("input: "), (std::vector<std::string>{"door", "walk on", "Odo"})) << "the queued call never ran";

  StartTrigger("shelf");
  m_session->CallSceneScript("Office", "OnEnter_Window", [] {
    base::Variant args;
    args.set_element("Args");
    args[0].set_string("Odo");
    return args;
  }());
  for (int i = 0; i < 80 && LinesAfter("input: ").back() != "shelf done"; ++i) Step();
  ASSERT_EQ(LinesAfter("input: ").back(), "shelf done");
  Step();  // the ended script leaves the thread list
  AllowSkipAndCancel();
  Click(FloorPoint(0.0f, 100.0f));
  EXPECT_FALSE(Queue().IsBusy()) << "the floor click did not cancel the zone handler's walk";
}

// A trigger whose handed-on function ends at once goes on by itself, and is the running sequence
// as before the call: queued scene calls wait for it and a floor click cancels it; a skip that
// meets the call, running or still fading, skips on to its end.
TEST_F(SessionInputClicks, ATriggerWhoseHandedOnFunctionEndsAtOnceStaysTheRunningOne) {
  StartTrigger("lamp");
  ASSERT_EQ(LinesAfter("input: "), (std::vector<std::string>{"lamp", "nothing"}));
  Queue().AddPendingEvent(new script_bindings::st_SceneCallEvent("Office", "OnTrigger_Odo"));
  Settle();
  EXPECT_EQ(LinesAfter("input: "), (std::vector<std::string>{"lamp", "nothing"})) << "a queued call ran beside it";
  AllowSkipAndCancel();
  EXPECT_TRUE(Queue().CanSkip());
  Click(FloorPoint(0.0f, 100.0f));
  EXPECT_FALSE(Queue().IsBusy()) << "the floor click did not cancel the trigger";
  EXPECT_EQ(LinesAfter("input: "), (std::vector<std::string>{"lamp", "nothing", "Odo"}));

  const float delay = Skip_Delay;
  for (const bool fading : {false, true}) {
    SCOPED_TRACE(fading ? "the call while the skip fades" : "the call during the skip");
    Settle();
    const size_t before = LinesAfter("input: ").size();
    // A fade longer than the trigger's first wait: the call comes while it fades.
    Skip_Delay = fading ? 3.0f : delay;
    StartTrigger("clock");
    Queue().StartSkip();
    if (fading) {
      for (int i = 0; i < 20 && LinesAfter("input: ").size() < before + 2; ++i) Step();
      EXPECT_EQ(Queue().GetState(), cl_GameActionQueue::STATE_FADE_BEFORE_SKIPPING_SEQUENCE)
          << "the call ended the skip";
    }
    for (int i = 0; i < 60 && Queue().IsBusy(); ++i) Step();
    EXPECT_FALSE(Queue().IsBusy()) << "the skip stopped at the call";
    const std::vector<std::string> lines = LinesAfter("input: ");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()),
              (std::vector<std::string>{"clock", "nothing", "clock done"}));
  }
  Skip_Delay = delay;
}

TEST_F(SessionInputClicks, ACutsceneSwallowsClicksWithoutWalking) {
  StartTrigger("shelf");
  Queue().SetCutscene(true);
  Queue().AllowCancel(false);
  Click(FloorPoint(0.0f, 100.0f));
  EXPECT_TRUE(Queue().IsBusy());
  EXPECT_EQ(m_player->state, cl_MovementCtrl::STATE_IDLE);
}

TEST_F(SessionInputClicks, ARightClickStopsThePlayerOrCancelsTheSequence) {
  Press(base::ICMD::LEFT_DOWN, FloorPoint(0.0f, 100.0f));
  ASSERT_EQ(m_player->state, cl_MovementCtrl::STATE_SPEEDING_UP);
  Settle();
  Press(base::ICMD::RIGHT_DOWN, FloorPoint(0.0f, 100.0f));
  EXPECT_EQ(m_player->state, cl_MovementCtrl::STATE_BRAKING);

  StartTrigger("shelf");
  m_player->state = cl_MovementCtrl::STATE_SPEEDING_UP;
  Press(base::ICMD::RIGHT_DOWN, FloorPoint(0.0f, 100.0f));
  Step();  // the cancelled wait leaves the queue
  EXPECT_FALSE(Queue().IsBusy()) << "the cancellable sequence ran on";
  EXPECT_EQ(LinesAfter("input: "), std::vector<std::string>{"shelf"});
  EXPECT_EQ(m_player->state, cl_MovementCtrl::STATE_SPEEDING_UP) << "the cancelling click also stopped her";
}

}  // namespace
}  // namespace quillane
