// Scene changes: the new stage, "OnLoadScene" at once and "PrepareScene" after the scene's load
// behind the loading screen (0 .. 1), the black first frame, and running scene-script functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/frame/LoadingScreen.h"
#include "quillane/session/ScriptNotices.h"
#include "quillane/session/Session.h"
#include "quillane/session/Stage.h"
#include "quillane/settings/TweakSettings.h"
#include "session_fixture.h"

namespace quillane {
namespace {

class SessionScene : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    if (IsSkipped()) return;
    Write("Scripts/Scenes/Hall.lua",
          "function OnLoadScene()\n  Debugout(\"hall: OnLoadScene\")\nend\n"
          "function PrepareScene()\n  Debugout(\"hall: PrepareScene\")\nend\n"
          "function Answer(a, b)\n  return a + b\nend\n");
    Write("Scripts/Scenes/Empty.lua", "function Nothing()\nend\n");
    StartFrame();
    m_session = StartSession();
    ASSERT_NE(m_session, nullptr);
  }

  cl_Session* m_session = nullptr;
};

TEST_F(SessionScene, OnLoadSceneRunsAtOncePrepareSceneAfterTheLoad) {
  m_session->LoadScene("Hall");
  cl_Stage* stage = m_session->GetStage();
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(LinesAfter("hall: "), std::vector<std::string>{"OnLoadScene"});
  EXPECT_EQ(LinesAfter("CALL: "), std::vector<std::string>{"Hall::OnLoadScene"});
  EXPECT_EQ(StateName(), "LoadingScreen");
  EXPECT_EQ(m_frame->GetLoadingScreen()->GetProgressStart(), 0.0f);
  EXPECT_EQ(m_frame->GetLoadingScreen()->GetProgressEnd(), 1.0f);
  EXPECT_TRUE(cl_Session::IsSceneJustLoaded());
  EXPECT_EQ(m_session->GetBlackFrameCount(), 1);

  ASSERT_TRUE(StepUntilState("Session"));
  EXPECT_EQ(LinesAfter("hall: "), (std::vector<std::string>{"OnLoadScene", "PrepareScene"}));
  EXPECT_FALSE(cl_Session::IsSceneJustLoaded()) << "the frames since cleared it";

  // The frame on which the session came back was drawn black; that spent the count.
  EXPECT_EQ(m_session->GetBlackFrameCount(), 0);
  EXPECT_EQ(Pixel(512, 384), 0u);

  // The same scene again: a new stage, both functions again.
  m_session->LoadScene("Hall");
  EXPECT_NE(m_session->GetStage(), nullptr);
  ASSERT_TRUE(StepUntilState("Session"));
  EXPECT_EQ(LinesAfter("hall: "),
            (std::vector<std::string>{"OnLoadScene", "PrepareScene", "OnLoadScene", "PrepareScene"}));
}

// A second scene change before the loading screen ran the first one's tasks: the first stage is
// gone, so only the latest load's tasks run.
TEST_F(SessionScene, AReplacedLoadRunsNoneOfItsTasks) {
  m_session->LoadScene("Hall");
  m_session->LoadScene("Hall");
  ASSERT_TRUE(StepUntilState("Session"));
  EXPECT_EQ(LinesAfter("hall: "), (std::vector<std::string>{"OnLoadScene", "OnLoadScene", "PrepareScene"}));
  EXPECT_EQ(m_session->GetSceneLoadCount(), 2);
}

TEST_F(SessionScene, ScriptsWithoutTheFunctionsAreNotCalledAndNothingIsLoggedAtLevelZero) {
  Debug_ScriptWarningLevel = 0;
  m_session->LoadScene("Empty");
  ASSERT_TRUE(StepUntilState("Session"));
  EXPECT_TRUE(LinesAfter("CALL: ").empty());
  Debug_ScriptWarningLevel = 1;
  const size_t before = Log().size();
  m_session->LoadScene("Nowhere");  // a scene without a script is no error
  ASSERT_TRUE(StepUntilState("Session"));
  EXPECT_EQ(Log().find("Nowhere.lua", before), std::string::npos) << Log().substr(before);
  Debug_ScriptWarningLevel = 1;
  m_session->LoadScene("Hall");
  ASSERT_TRUE(StepUntilState("Session"));
  EXPECT_EQ(LinesAfter("CALL: "), std::vector<std::string>{"Hall::OnLoadScene"});
}

TEST_F(SessionScene, SceneScriptFunctionsAreFoundAndRunWithArguments) {
  EXPECT_TRUE(SceneScriptHasFunction("Hall", "Answer"));
  EXPECT_FALSE(SceneScriptHasFunction("Hall", "Question"));
  EXPECT_FALSE(SceneScriptHasFunction("Nowhere", "Answer"));
  base::Variant args;
  args.set_array(2);
  args[0].set_int(40);
  args[1].set_int(2);
  EXPECT_EQ(m_session->RunSceneScript("Hall", "Answer", args).get_int(), 42);
  EXPECT_TRUE(m_session->RunSceneScript("Nowhere", "Answer", args).is_void());
}

// A scene-script function that gives no value, assigned as the scene loads, is nil, as in Lua:
// the local set before it keeps its value.
TEST_F(SessionScene, AFunctionWithoutAValueGivesNilAndLeavesTheOtherLocalsAlone) {
  Write("Scripts/Scenes/Visits.lua",
        "function NotReady(a)\n  if a > 0 then return end\n  return a\nend\n"
        "function OnLoadScene()\n  local Visits = 0\n  local x = 0\n  Visits = 5\n  x = NotReady(1)\n"
        "  Debugout(\"visits: \" .. Visits)\n  if x == nil then Debugout(\"visits: x is nil\") end\nend\n");
  m_session->LoadScene("Visits");
  EXPECT_EQ(LinesAfter("visits: "), (std::vector<std::string>{"5", "x is nil"}));
}

// With the developer keys on, a scene script that does not compile and a handler that stops with
// a run-time error are named in the window with file, line and cause; with them off (the shipped
// configuration) the window shows neither, though the log names both.
TEST_F(SessionScene, AFailingSceneScriptIsNamedInTheWindowWithTheDeveloperKeysOn) {
  Write("Scripts/Scenes/Broken.lua", "function OnLoadScene()\n  Debugout(\"a\"\nend\n");
  Write("Scripts/Scenes/Crash.lua", "function Click()\n  local x = nil\n  return x + 1\nend\n");
  Write("notice_fonts.xml",
        "<Resources><DXFont label=\"system\" file=\"DejaVu Sans\" system=\"1\" size=\"14\"/></Resources>");
  ASSERT_TRUE(base::sys::AddResources(base::ToolPath("notice_fonts.xml")));
  ASSERT_NE(gfx::FontExists("system"), nullptr);
  // The texts of one drawn frame, a line each.
  auto drawn = [&] {
    std::vector<gfx::st_DrawnText> texts;
    gfx::TraceDrawnText(&texts);
    Step();
    gfx::TraceDrawnText(nullptr);
    std::string all;
    for (const gfx::st_DrawnText& t : texts) all += t.text + "\n";
    return all;
  };
  const bool keys = Debug_KeysEnabled;
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "keys on" : "keys off");
    Debug_KeysEnabled = on;
    m_session->LoadScene("Broken");
    ASSERT_TRUE(StepUntilState("Session"));
    const std::string afterLoad = drawn();
    m_session->CallSceneScript("Crash", "Click", base::Variant());
    const std::string afterClick = drawn();
    const char* compile = "Scripts/Scenes/Broken.lua does not compile: Scripts/Scenes/Broken.lua(2) : unclosed parenthesis";
    const char* run = "Scripts/Scenes/Crash.lua(3) : ";
    EXPECT_NE(Log().find(compile), std::string::npos) << Log();
    EXPECT_NE(Log().find(run), std::string::npos) << Log();
    EXPECT_EQ(afterLoad.find(compile) != std::string::npos, on) << afterLoad;
    EXPECT_EQ(afterClick.find(compile) != std::string::npos, on) << afterClick;
    EXPECT_EQ(afterClick.find(run) != std::string::npos, on) << afterClick;
  }
  // A notice goes once its time is over.
  for (float t = 0.0f; t <= scriptnotices::kSeconds; t += 1.0f) Step(1.0f);
  EXPECT_EQ(drawn().find("Broken.lua"), std::string::npos);
  Debug_KeysEnabled = keys;
}

// A scene script that is not loaded (a block without its "end", a file over the size cap, a global
// set without "local") is told in the log by one line, with its cause and no line -1, however
// often the game asks it for a function as the scene loads and runs: the script language's own
// report reaches the log at a raised warning level and must not repeat it; with the developer
// keys on the window shows that line, not the raw report.
TEST_F(SessionScene, AFailingSceneScriptIsToldByOneLogLine) {
  Debug_ScriptWarningLevel = 2;
  const bool keys = Debug_KeysEnabled;
  Debug_KeysEnabled = true;
  const struct {
    std::string text;
    const char* line;
  } cases[] = {
      {"function OnLoadScene()\n  if Ready() then\n    Go()\n\nfunction PrepareScene()\nend\n",
       "ERROR: script Scripts/Scenes/Cellar.lua does not compile: Scripts/Scenes/Cellar.lua(2) : missing 'end'"},
      {"function OnLoadScene()\nend\n" + std::string(4 * 1024 * 1024, ' '),
       "ERROR: script Scripts/Scenes/Cellar.lua cannot be read: too large"},
      {"Ticks = 0\nfunction OnLoadScene()\nend\n",
       "ERROR: script Scripts/Scenes/Cellar.lua stopped in its top-level code: Scripts/Scenes/Cellar.lua(1) : "
       "undefinied variable 'Ticks' found (a name is made by declaring it first, \"local name = value\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Write("Scripts/Scenes/Cellar.lua", c.text);
    const size_t before = Log().size();
    m_session->LoadScene("Cellar");
    ASSERT_TRUE(StepUntilState("Session"));
    m_session->CallSceneScript("Cellar", "OnLeaveScene", base::Variant());
    const std::string log = Log().substr(before);
    std::vector<std::string> told;
    for (size_t at = 0; at < log.size();) {
      const size_t end = std::min(log.find('\n', at), log.size());
      const std::string line = log.substr(at, end - at);
      if (line.find("Cellar.lua") != std::string::npos && line.rfind("CALL: ", 0) != 0) told.push_back(line);
      at = end + 1;
    }
    ASSERT_EQ(told.size(), 1u) << log;
    EXPECT_EQ(told[0].rfind(c.line, 0), 0u) << told[0];
    // The window: the newest notice is the line (without "ERROR: "), and none is the raw report.
    const std::vector<std::string> standing = scriptnotices::Standing();
    ASSERT_FALSE(standing.empty());
    EXPECT_EQ(standing.back(), told[0].substr(7));
    for (const std::string& notice : standing) EXPECT_NE(notice.rfind("Scripts/Scenes/Cellar.lua(", 0), 0u) << notice;
  }
  Debug_KeysEnabled = keys;
}

// A notice longer than the window is wide (a global set without `local`, whose hint comes last)
// is drawn whole, wrapped inside the window, on every frame it stands; once gone, F7 brings the
// recent notices back for as long again, and only with the developer keys on.
TEST_F(SessionScene, ALongNoticeIsDrawnWholeAndF7BringsTheRecentOnesBack) {
  Write("Scripts/Scenes/Counter.lua", "Ticks = 0\nfunction OnLoadScene()\nend\n");
  Write("notice_fonts.xml",
        "<Resources><DXFont label=\"system\" file=\"DejaVu Sans\" system=\"1\" size=\"14\"/></Resources>");
  ASSERT_TRUE(base::sys::AddResources(base::ToolPath("notice_fonts.xml")));
  const bool keys = Debug_KeysEnabled;
  Debug_KeysEnabled = true;
  m_session->LoadScene("Counter");
  ASSERT_TRUE(StepUntilState("Session"));
  const std::vector<std::string> standing = scriptnotices::Standing();
  ASSERT_FALSE(standing.empty());
  const std::string notice = standing.back();  // the newest, which names the script not loaded
  ASSERT_NE(notice.find("local name = value"), std::string::npos) << notice;
  // The words drawn on one frame, in order, and whether every text stayed inside the window.
  const auto drawn = [&](float dt, bool* inside) {
    std::vector<gfx::st_DrawnText> texts;
    gfx::TraceDrawnText(&texts);
    Step(dt);
    gfx::TraceDrawnText(nullptr);
    std::string words;
    *inside = true;
    for (const gfx::st_DrawnText& t : texts) {
      if (t.text.find("Counter.lua") == std::string::npos) continue;
      for (const char c : t.text) words += c == '\n' ? ' ' : c;
      *inside = *inside && t.left >= 0.0f && t.right <= static_cast<float>(kWidth);
    }
    return words;
  };
  const auto standsWhole = [&](const char* when) {
    SCOPED_TRACE(when);
    bool inside = false;
    const std::string words = drawn(1.0f, &inside);
    EXPECT_NE(words.find(notice), std::string::npos) << words;
    EXPECT_TRUE(inside);
  };
  const auto press = [&](uint8_t key) {
    base::ICMD cmd;
    cmd.type = base::ICMD::KEY_PRESSED;
    cmd.key = key;
    Input(cmd);
  };
  for (float t = 1.0f; t < scriptnotices::kSeconds; t += 1.0f) standsWhole("standing");
  bool inside = false;
  EXPECT_EQ(drawn(1.0f, &inside), "") << "gone after its time";
  press(base::key::F7);
  for (float t = 1.0f; t < scriptnotices::kSeconds; t += 1.0f) standsWhole("brought back");
  EXPECT_EQ(drawn(1.0f, &inside), "");
  Debug_KeysEnabled = false;
  press(base::key::F7);
  EXPECT_EQ(drawn(1.0f, &inside), "") << "the keys off";
  Debug_KeysEnabled = keys;
}

// A loading task made for a scene function runs it when the loading screen gets to it.
TEST_F(SessionScene, SceneScriptTaskCallsItsFunctionWhenRun) {
  static std::vector<std::string> calls;
  calls.clear();
  base::i_Task* task = MakeSceneScriptTask(
      [](const base::String& scene, const base::String& function) {
        calls.push_back(std::string(scene.c_str()) + "::" + function.c_str());
        return base::Variant();
      },
      "Quay", "PrepareScene");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->m_weight, 1.0f);
  EXPECT_TRUE(calls.empty());
  task->Run();
  delete task;
  EXPECT_EQ(calls, std::vector<std::string>{"Quay::PrepareScene"});
}

}  // namespace
}  // namespace quillane
