// A click that comes in the frame after a sequence ran its last line, when one long frame covered
// the double-click time and the press and its single click arrive together: the thread list lets
// the ended script go only at its next update, but the sequence is over, so the click is the
// player's next word to the world, also where the sequence forbade cancelling it.
#include <gtest/gtest.h>

#include "quillane/session/Session.h"
#include "session_input_fixture.h"

namespace quillane {
namespace {

using SessionInputEnded = sessiontest::SessionInputTest;

TEST_F(SessionInputEnded, AClickRightAfterTheLastLineIsAnsweredWhereverItFalls) {
  for (const bool onOdo : {true, false}) {
    SCOPED_TRACE(onOdo ? "a click on Odo" : "a click on the floor");
    StartTrigger("shelf");
    cl_GameActionQueue& queue = m_session->GetActionQueue();
    queue.AllowCancel(false);
    queue.SkipCurrentAction();  // its wait over now: the next frame runs its last line
    Step();
    ASSERT_EQ(LinesAfter("input: ").back(), "shelf done");
    const base::tVector2<float> at = onOdo ? CharacterPoint("Odo") : FloorPoint(0.0f, 100.0f);
    Press(base::ICMD::LEFT_DOWN, at);
    Press(base::ICMD::CLICK, at);
    if (onOdo)
      EXPECT_EQ(LinesAfter("input: ").back(), "Odo") << "the click on Odo was swallowed";
    else
      EXPECT_EQ(m_player->state, cl_MovementCtrl::STATE_SPEEDING_UP) << "the floor click was swallowed";
    Settle();
  }
}

}  // namespace
}  // namespace quillane
