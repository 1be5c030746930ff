// The developer's record of the input gates (QUILLANE_INPUT_GATES): each press a gate holds back
// writes one line naming that gate and the state that closes it; a press the running sequence
// takes, one line of what became of it once its click has decided; a press the game acts on, and
// every press without the switch, writes none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/app/KeyCode.h"
#include "base/gui/GUI.h"
#include "quillane/gui/GameGUI.h"
#include "quillane/gui/Messagebox.h"
#include "quillane/hud/TokenBar.h"
#include "quillane/minigames/Minigame.h"
#include "quillane/minigames/MinigameManager.h"
#include "quillane/session/Session.h"
#include "session_input_fixture.h"
#include "support/EngineLogCapture.h"

namespace quillane {
namespace {

// A game that starts, uses no command and never finishes.
class cl_DeafGame : public i_Minigame {
 public:
  static i_Minigame* Make() { return new cl_DeafGame; }
  using i_Minigame::Init;
  bool Init(base::Variant*, bool) override { return true; }
  void End() override {}
  bool IsFinished() override { return false; }
  bool HandleInput(base::ICMD&) override { return false; }
  bool Compile(const char*) override { return true; }
  void Render(float, float) override {}
};

class SessionInputGates : public sessiontest::SessionInputTest {
 protected:
  void SetUp() override {
    m_extraConfig = "<Debug NoMinigames=\"0\"/>";  // the held mini-game is one of the gates
    setenv("QUILLANE_INPUT_GATES", "1", 1);
    SessionInputTest::SetUp();
  }
  void TearDown() override {
    unsetenv("QUILLANE_INPUT_GATES");
    SessionInputTest::TearDown();
  }
  // The "Input:" lines one press wrote (a mouse press on the floor, or at the middle of on).
  std::vector<std::string> LinesOf(int type, uint8_t key = 0, const base::cl_Window* on = nullptr) {
    testsupport::LogCapture log;
    if (type == base::ICMD::KEY_PRESSED)
      Key(key);
    else if (on)
      Press(type, {(on->m_AbsRect.left + on->m_AbsRect.right) * 0.5f, (on->m_AbsRect.top + on->m_AbsRect.bottom) * 0.5f});
    else
      Press(type, FloorPoint(0.0f, 100.0f));
    Settle();  // its click comes now: the next press is no double click, nor does its click land later
    std::vector<std::string> lines;
    m_lastLog = log.text("\n");
    for (const std::string& line : log.get())
      if (line.rfind("Input: ", 0) == 0) lines.push_back(line);
    return lines;
  }
  // Exactly one line, naming the gate and carrying the state's words.
  void ExpectHeld(int type, uint8_t key, const std::string& gate, const std::string& state) {
    const std::vector<std::string> lines = LinesOf(type, key);
    ASSERT_EQ(lines.size(), 1u) << gate << ": press " << type << " key " << int(key) << "\n" << m_lastLog;
    EXPECT_NE(lines[0].find("held back by " + gate + ":"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(state), std::string::npos) << lines[0];
  }

  std::string m_lastLog;  // everything the last press wrote, for a failure's message
};

TEST_F(SessionInputGates, EveryHeldPressNamesItsGateAndNoOtherPressWritesALine) {
  // The pause: a click and a key are held, Pause itself acts.
  m_session->SetPaused(true);
  ExpectHeld(base::ICMD::LEFT_DOWN, 0, "the pause", "only Pause resumes");
  ExpectHeld(base::ICMD::KEY_PRESSED, 'J', "the pause", "only Pause resumes");
  EXPECT_TRUE(LinesOf(base::ICMD::KEY_PRESSED, base::key::Pause).empty());
  ASSERT_FALSE(m_session->IsPaused());

  // A message box.
  cl_GameGUI* gui = m_session->GetGameGUI();
  auto* box = new base::cl_Panel();
  box->m_Label = "QuitBox";
  gui->AddChild(box);
  gui->AddModalWindow(box);
  ExpectHeld(base::ICMD::LEFT_DOWN, 0, "a message box", "shown: \"QuitBox\"");
  gui->CloseWindow(box);
  // A question of the load panel has no label: it is named by the words it shows.
  cl_Messagebox* question = cl_Messagebox::Show(
      "MB_YESNO", "#loads0_1532 Do you really want to load? All progress will be lost!", "MB_load", nullptr, gui, nullptr);
  ASSERT_NE(question, nullptr);
  ExpectHeld(base::ICMD::LEFT_DOWN, 0, "a message box", "Do you really want to load? All progress will be lost!\"");
  // A press on its button, which the box acts on, is no held press.
  EXPECT_TRUE(LinesOf(base::ICMD::LEFT_DOWN, 0, question->FindByLabel("Ok")).empty()) << m_lastLog;
  gui->CloseWindow(question);
  Step();
  // Nor is one on a name box's "Clear".
  cl_Messagebox* name = cl_Messagebox::Show("MB_EDIT", "#saves0_1 Name", "MB_name", u"slot", gui, nullptr);
  ASSERT_NE(name, nullptr);
  Step();
  ASSERT_NE(name->FindByLabel("Clear"), nullptr);
  EXPECT_TRUE(LinesOf(base::ICMD::LEFT_DOWN, 0, name->FindByLabel("Clear")).empty()) << m_lastLog;
  ExpectHeld(base::ICMD::LEFT_DOWN, 0, "a message box", "shown: ");
  gui->CloseWindow(name);

  // The running sequence, with its script and what it waits for: the press is held for its click,
  // which decides. One that may not be cancelled holds it back...
  const std::string shelf =
      "STATE_SEQUENCE_RUNNING, scene script Scenes/Office.lua:OnTrigger_shelf, dialogue script none, cutscene no, 1 actions, "
      "first foreground \"sleep\"";
  StartTrigger("shelf");
  m_session->GetActionQueue().ForbidCancel();
  ExpectHeld(base::ICMD::LEFT_DOWN, 0, "the running sequence", shelf);
  EXPECT_EQ(m_player->state, cl_MovementCtrl::STATE_IDLE) << "a press held back walked";
  m_session->GetActionQueue().Abort();
  Step();
  // ... one that may: the click aborts it and walks, and the line says so, not "held back".
  StartTrigger("shelf");
  const std::vector<std::string> aborted = LinesOf(base::ICMD::LEFT_DOWN);
  ASSERT_EQ(aborted.size(), 1u) << m_lastLog;
  EXPECT_NE(aborted[0].find("aborted the running sequence (" + shelf + ") and walked"), std::string::npos) << aborted[0];
  EXPECT_NE(m_player->state, cl_MovementCtrl::STATE_IDLE) << "the aborting click did not walk";
  m_player->Stop();
  Step();
  ASSERT_FALSE(m_session->GetActionQueue().IsBusy());

  // The movement lock keeps a floor click from walking: what waits holds it back.
  m_session->GetActionQueue().LockMovement(true);
  ExpectHeld(base::ICMD::LEFT_DOWN, 0, "what waits", "movement locked yes");
  m_session->GetActionQueue().LockMovement(false);

  // A token in motion: its label, its queue's front record and its progress.
  cl_TokenBar* bar = m_session->GetTokenBar();
  ASSERT_NE(bar, nullptr);
  bar->AddToken(600.0f, 200.0f, "T1_Ledger", true);
  ExpectHeld(base::ICMD::LEFT_DOWN, 0, "a token in motion", "T1_Ledger state 2, 4 queued, front appear at ");
  for (int i = 0; i < 100 && bar->IsAnimating(); ++i) Step();
  ASSERT_FALSE(bar->IsAnimating());

  // The talk's own gate, with its partner and the calls still out.
  cl_DialogCtrl& talk = m_session->GetDialogCtrl();
  talk.m_bActive = true;
  talk.m_Partner = "Odo";
  ExpectHeld(base::ICMD::KEY_PRESSED, base::key::Escape, "the talk",
             "a talk takes only its topics (partner Odo, 0 dialogue calls pending");
  ExpectHeld(base::ICMD::LEFT_DOWN, 0, "the talk", "the bar takes tokens: ");
  talk.m_bActive = false;

  // A held mini-game during its fade-in; once it runs, a press is the game's (it may act on the release).
  cl_MinigameManager* games = m_session->GetMinigameManager();
  games->Register("Deaf", "", &cl_DeafGame::Make);
  ASSERT_TRUE(games->Start("Deaf", nullptr, false));
  ExpectHeld(base::ICMD::LEFT_DOWN, 0, "the held mini-game", "\"Deaf\" fading in");
  for (int i = 0; i < 100 && games->GetState() != cl_MinigameManager::Running; ++i) Step();
  ASSERT_EQ(games->GetState(), cl_MinigameManager::Running);
  EXPECT_TRUE(LinesOf(base::ICMD::LEFT_DOWN).empty());
  games->Shutdown();

  // A press the game acts on: the floor click walks, and no line is written.
  EXPECT_TRUE(LinesOf(base::ICMD::LEFT_DOWN).empty());
  EXPECT_NE(m_player->state, cl_MovementCtrl::STATE_IDLE) << "the floor click did not walk";
}

TEST_F(SessionInputGates, WithoutTheSwitchNoPressWritesALine) {
  unsetenv("QUILLANE_INPUT_GATES");
  m_session->SetPaused(true);
  EXPECT_TRUE(LinesOf(base::ICMD::LEFT_DOWN).empty());
  EXPECT_TRUE(LinesOf(base::ICMD::KEY_PRESSED, 'J').empty());
}

}  // namespace
}  // namespace quillane
