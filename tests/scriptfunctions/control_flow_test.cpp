// The control script functions that decide when a script goes on: sleeping, dialogues that take
// over the caller, the diary's wait, background functions, waiting for the token bar, and calls
// into other scene and character scripts. Run as the Office's scene-script sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillane/diary/Diary.h"
#include "office_fixture.h"

namespace scriptfunctionstest {
namespace {

using Strings = std::vector<std::string>;

// Adds an Odo dialogue script to the Office set-up. Each of its three functions reports itself
// through Debugout, so a test can tell which dialogue function ran.
class ControlFlow : public OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    // A skipped base set-up leaves nothing to prepare, so no dialogue file is written.
    if (IsSkipped()) return;
    Write("Scripts/Dialogs/Odo.lua",
          "function Startup()\n  Debugout(\"t: odo startup\")\nend\n"
          "function Ferry()\n  Debugout(\"t: odo ferry\")\nend\n"
          "function Hello()\n  Debugout(\"t: odo hello\")\nend\n");
  }
};

// Sleep(0) still suspends the script. Right after the call nothing has been said, and the skip and
// cancel flags, set just before, have been cleared by the sleep.
TEST_F(ControlFlow, SleepZeroStillWaitsForTheNextUpdate) {
  ASSERT_NO_FATAL_FAILURE(Load("function Nap()\n  Sleep(0)\n  Debugout(\"t: woke\")\nend\n"));
  quillane::cl_GameActionQueue& queue = m_session->GetActionQueue();
  // Both flags start true, so that clearing them is visible afterwards.
  queue.AllowSkip(true);
  queue.AllowCancel(true);
  Call("Nap");
  EXPECT_TRUE(Said().empty());
  EXPECT_FALSE(queue.IsSkipAllowed());
  EXPECT_FALSE(queue.IsCancelAllowed());
  // The queue's update finishes the action; the script list's next update resumes the script.
  Step(0.05f);
  Step(0.05f);
  EXPECT_EQ(Said(), Strings{"woke"});
}

// StartDialog ends the calling script: "after" never appears, even after five frames. IsDialog is
// false before the dialogue and true inside it, and a second argument picks the dialogue function
// in place of Startup.
TEST_F(ControlFlow, NothingRunsAfterStartDialog) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function OnTrigger_Odo()\n  Debugout(\"t: before\")\n  StartDialog(\"Odo\")\n  Debugout(\"t: after\")\nend\n"
      "function Topic()\n  StartDialog(\"Odo\", \"Ferry\")\nend\n"
      "function Ask()\n  if IsDialog() then\n    Debugout(\"t: in dialogue\")\n  else\n"
      "    Debugout(\"t: no dialogue\")\n  end\nend\n"
      "function Bye()\n  EndDialog()\nend\n"));
  Call("Ask");
  Call("OnTrigger_Odo");
  // Five frames let the dialogue start and run Odo's Startup.
  for (int i = 0; i < 5; ++i) Step(0.05f);
  EXPECT_EQ(Said(), (Strings{"no dialogue", "before", "odo startup"}));
  EXPECT_TRUE(m_session->GetDialogCtrl().m_bActive);
  EXPECT_EQ(m_session->GetDialogCtrl().GetPartner(), "Odo");
  // RunSceneScript runs at once, during the active dialogue, so IsDialog answers true. EndDialog
  // then deactivates the control, and StartDialog with "Ferry" runs that function before the call
  // returns.
  m_session->RunSceneScript("Office", "Ask", base::Variant());
  m_session->RunSceneScript("Office", "Bye", base::Variant());
  EXPECT_FALSE(m_session->GetDialogCtrl().m_bActive);
  m_session->RunSceneScript("Office", "Topic", base::Variant());
  EXPECT_EQ(Said(), (Strings{"no dialogue", "before", "odo startup", "in dialogue", "odo ferry"}));
}

// With its third argument true, DiaryShow goes on within one frame and leaves the diary open.
// Plain DiaryShow(true) holds the script until the diary is shut.
TEST_F(ControlFlow, TheDiaryHoldsTheScriptUnlessToldNotTo) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Read()\n  DiaryShow(true)\n  Debugout(\"t: read\")\nend\n"
      "function Glance()\n  DiaryShow(true, false, true)\n  Debugout(\"t: glanced\")\nend\n"
      "function Shut()\n  DiaryShow(false)\nend\n"));
  cl_Diary* diary = m_session->GetDiary();
  ASSERT_NE(diary, nullptr);
  Call("Glance");
  Step(0.05f);
  EXPECT_EQ(Said(), Strings{"glanced"});
  EXPECT_TRUE(diary->IsVisible());
  m_session->RunSceneScript("Office", "Shut", base::Variant());
  // Waits up to 3 s for the diary to close, so Read starts from a hidden diary.
  for (int i = 0; i < 30 && diary->IsVisible(); ++i) Step(0.1f);

  Call("Read");
  for (int i = 0; i < 10; ++i) Step(0.1f);
  EXPECT_EQ(Said(), Strings{"glanced"}) << "waiting for the diary";
  EXPECT_TRUE(diary->IsVisible());
  m_session->RunSceneScript("Office", "Shut", base::Variant());
  // A non-negative result means the second line came once the diary was shut.
  EXPECT_GE(StepUntilSaid(2), 0.0f);
  EXPECT_EQ(Said(), (Strings{"glanced", "read"}));
}

// RunInBackground returns at once, so "went on" is said before any frame. The background
// function's one-second sleep must take at least 0.5 s of 0.1 s frames, within 30 frames.
TEST_F(ControlFlow, ABackgroundFunctionDoesNotHoldUpTheCaller) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Pacing()\n  Sleep(1.0)\n  Debugout(\"t: paced\")\nend\n"
      "function Start()\n  RunInBackground(\"Pacing\")\n  Debugout(\"t: went on\")\nend\n"));
  Call("Start");
  EXPECT_EQ(Said(), Strings{"went on"});
  EXPECT_GE(StepUntilSaid(2, 0.1f, 30), 0.5f);
  EXPECT_EQ(Said(), (Strings{"went on", "paced"}));
}

// WaitForGUI lets the script go on within 20 frames of 0.1 s. One more frame leaves the action
// queue idle.
TEST_F(ControlFlow, WaitForGUIGoesOnOnceTheTokenBarHasSettled) {
  ASSERT_NO_FATAL_FAILURE(Load("function Settle()\n  WaitForGUI()\n  Debugout(\"t: settled\")\nend\n"));
  Call("Settle");
  EXPECT_GE(StepUntilSaid(1, 0.1f, 20), 0.0f);
  EXPECT_EQ(Said(), Strings{"settled"});
  Step(0.1f);
  EXPECT_TRUE(m_session->GetActionQueue().IsIdle());
}

// CallScene and CallCharacter run inside the caller, so all three lines appear without a frame. A
// character without a script is logged by its script path, and the caller still goes on to "done".
TEST_F(ControlFlow, CallsIntoOtherScenesAndCharacters) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Other()\n  Debugout(\"t: other\")\nend\n"
      "function Calls()\n  CallScene(\"Office\", \"Other\")\n  CallCharacter(\"Odo\", \"Hello\")\n"
      "  CallCharacter(\"Nobody\", \"Hello\")\n  Debugout(\"t: done\")\nend\n"));
  m_session->RunSceneScript("Office", "Calls", base::Variant());
  EXPECT_EQ(Said(), (Strings{"other", "odo hello", "done"}));
  EXPECT_TRUE(Logged("Dialogs/Nobody.lua")) << "the missing script is reported";
}

}  // namespace
}  // namespace scriptfunctionstest
