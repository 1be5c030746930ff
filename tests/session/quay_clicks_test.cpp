// Pell on the demo's Quay answers every click: the game runs on a copy of the demo data, Pell
// walks his round in the background, and a click on him is given at every frame of the stretches
// where one was lost: the three seconds after Mina's talk has closed, Quillane's walk up to Mina
// (a sequence the click must cancel while his round waits), and the second after his own
// greeting's last line (the press held by the ending sequence, its click arriving after it).
// Frames are updated without drawing: what a click does is decided in the update.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "../support/DemoDataCopy.h"
#include "quillane/session/InventoryTokens.h"
#include "quillane/session/Session.h"
#include "quillane/session/Stage.h"
#include "session_fixture.h"

namespace quillane {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kGreetingFrames = int(20.0f / kFrame);  // the walk up to him and the turn, at most
constexpr int kIdleFrames = int(60.0f / kFrame);

// The demo's own configuration after its display and language, starting a game at once, with
// the mini-games counting as won.
std::string DemoConfig() {
  std::ifstream in(std::string(QUILLANE_DATA_DIR) + "/config.xml");
  std::stringstream text;
  text << in.rdbuf();
  std::string config = text.str();
  const size_t from = config.find("<Options>"), to = config.find("</Config>");
  if (from == std::string::npos || to == std::string::npos) return {};
  config = config.substr(from, to - from);
  for (const auto& [was, is] : {std::pair<std::string, std::string>{"<DevTools ShowIntroMovies=\"1\"/>",
                                                                    "<DevTools QuickLaunch=\"game\"/>"},
                                {"<Debug NoMinigames=\"0\"/>", "<Debug NoMinigames=\"1\"/>"}})
    if (const size_t at = config.find(was); at != std::string::npos) config.replace(at, was.size(), is);
  return config;
}

class QuayClicks : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    if (IsSkipped()) return;
    if (!std::filesystem::exists(std::filesystem::path(QUILLANE_DATA_DIR) / "characters" / "female"))
      GTEST_SKIP() << "demo data not generated";
    testsupport::CopyDemoData(QUILLANE_DATA_DIR, m_dir);
    std::filesystem::remove(m_dir / "config.xml");
    Write("Scripts/campaign.lua", "function Startup()\n  Transit(\"Quay\")\nend\n");
    StartFrame(DemoConfig());
    for (int i = 0; i < 400 && !(GetSession() && GetSession()->GetScene() && StateName() == "Session"); ++i) Step();
    m_session = GetSession();
    ASSERT_NE(m_session, nullptr);
    ASSERT_NE(m_session->GetStage()->GetCharacter("Pell"), nullptr) << Log();
    UntilIdle();
  }

  cl_GameActionQueue& Queue() { return m_session->GetActionQueue(); }
  // One frame as the loop runs it, without the drawing.
  void Frame() {
    m_time += kFrame;
    m_system->Update(m_time, kFrame);
    const st_GameAction* action = Queue().GetFirstForegroundAction();
    m_line = action && action->m_kind == quillane::ACTION_SPEAK ? action->m_text.c_str() : "";
    if (m_line.starts_with("#quay0_4")) m_greeted = true;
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

  cl_Session* m_session = nullptr;
  std::string m_line;  // the line spoken in the last frame
  bool m_greeted = false;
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

}  // namespace
}  // namespace quillane
