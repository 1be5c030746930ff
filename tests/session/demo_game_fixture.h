// The session tests that play the demo game itself: a copy of its data in the scratch folder, its
// own configuration starting a game at once with the mini-games counting as won, and the game
// run until its first scene shows.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "../support/DemoDataCopy.h"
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

  quillane::cl_Session* m_session = nullptr;
};

}  // namespace sessiontest
