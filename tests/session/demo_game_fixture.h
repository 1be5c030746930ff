// The session tests that play the demo game itself: a copy of its data in the scratch folder, its
// own configuration starting a game at once with the mini-games counting as won, and the game
// run until its first scene shows.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "../support/DemoDataCopy.h"
#include "base/app/Clock.h"
#include "base/app/ICMD.h"
#include "base/system.h"
#include "quillane/hud/Token.h"
#include "quillane/hud/TokenBar.h"
#include "quillane/session/Session.h"
#include "session_fixture.h"

namespace sessiontest {

// The demo's own configuration after its display and language, starting a game at once, with
// the mini-games counting as won.
inline std::string DemoConfig() {
  std::ifstream in(std::string(QUILLANE_DATA_DIR) + "/config.xml");
  std::stringstream text;
  text << in.rdbuf();
  std::string config = text.str();
  const size_t from = config.find("<Options>"), to = config.find("</Config>");
  if (from == std::string::npos || to == std::string::npos) return {};
  config = config.substr(from, to - from);
  for (const auto& [was, is] :
       {std::pair<std::string, std::string>{"<DevTools ShowIntroMovies=\"1\"/>", "<DevTools QuickLaunch=\"game\"/>"},
        {"<Debug NoMinigames=\"0\"/>", "<Debug NoMinigames=\"1\"/>"}})
    if (const size_t at = config.find(was); at != std::string::npos) config.replace(at, was.size(), is);
  return config;
}

// The engine's milliseconds go on with the frames' lengths: what the stage keeps of its pictures
// spans their time, not the test machine's.
class cl_FrameClock : public base::i_Clock {
 public:
  cl_FrameClock() { base::sys::SetClock(this); }
  ~cl_FrameClock() override { base::sys::SetClock(nullptr); }
  unsigned long Ticks() override { return m_now; }
  void Sleep(unsigned ms) override { m_now += ms; }
  void Advance(float seconds) { m_now += static_cast<uint32_t>(seconds * 1000.0f); }

 private:
  uint32_t m_now = 1;
};

class DemoGameTest : public SessionTest {
 protected:
  // The game on the copied data, its campaign replaced by campaign when one is given, up to its
  // first scene; a skip without generated demo data.
  void StartDemo(const char* campaign = nullptr) {
    if (!std::filesystem::exists(std::filesystem::path(QUILLANE_DATA_DIR) / "characters" / "female"))
      GTEST_SKIP() << "demo data not generated";
    testsupport::CopyDemoData(QUILLANE_DATA_DIR, m_dir);
    std::filesystem::remove(m_dir / "config.xml");
    if (campaign) Write("Scripts/campaign.lua", campaign);
    StartFrame(DemoConfig());
    for (int i = 0;
         i < 400 && !(quillane::GetSession() && quillane::GetSession()->GetScene() && StateName() == "Session"); ++i)
      Step();
    m_session = quillane::GetSession();
    ASSERT_NE(m_session, nullptr);
    ASSERT_NE(m_session->GetScene(), nullptr) << Log();
  }

  // The text of the line spoken now (key and default text), empty when none is.
  std::string SpokenLine() const {
    const quillane::st_GameAction* action = m_session->GetActionQueue().GetFirstForegroundAction();
    return action && action->m_kind == quillane::ACTION_SPEAK ? action->m_text.c_str() : "";
  }
  // The token picked up from the bar with a click and dropped with a second one where where()
  // then shows its target, as the player does it, frame() running the game meanwhile; the first
  // line spoken within frames frames after the drop ("" for none), or what went wrong.
  std::string DropAndHear(const char* token, const std::function<base::tVector2<float>()>& where,
                          const std::function<void()>& frame, int frames) {
    cl_TokenBar* bar = m_session->GetTokenBar();
    const cl_Token* picked = bar ? bar->FindToken(token) : nullptr;
    if (!picked) return std::string("no token ") + token;
    // The pointer at the bar shows it; a token just come in takes its place meanwhile.
    Input(frametest::Mouse(base::ICMD::MOUSE_MOVE, int(picked->m_Rect.x + 32.0f), int(picked->m_Rect.y + 32.0f)));
    for (int i = 0; i < frames && !(bar->GetAlpha() == 1.0f && bar->IsIdle()); ++i) frame();
    const int tx = int(picked->m_Rect.x + 32.0f), ty = int(picked->m_Rect.y + 32.0f);
    Input(frametest::Mouse(base::ICMD::MOUSE_MOVE, tx, ty));
    Input(frametest::Mouse(base::ICMD::LEFT_DOWN, tx, ty));
    Input(frametest::Mouse(base::ICMD::LEFT_UP, tx, ty));
    if (bar->GetCarried() != picked) return std::string("not picked up: ") + token;
    const base::tVector2<float> at = where();
    for (const int type : {base::ICMD::MOUSE_MOVE, base::ICMD::LEFT_DOWN, base::ICMD::LEFT_UP})
      Input(frametest::Mouse(type, int(at.x), int(at.y)));
    if (bar->GetCarried()) return "still carried";
    std::string line;
    for (int i = 0; i < frames && (line = SpokenLine()).empty(); ++i) frame();
    return line;
  }

  quillane::cl_Session* m_session = nullptr;
};

}  // namespace sessiontest
