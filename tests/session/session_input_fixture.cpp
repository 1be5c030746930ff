/*
 * Brings up a running game session on a copy of the demo scene Office, with its own scene script,
 * cast list and hotspot table, so that tests can drive input. SetUp writes the data files, starts
 * the frame and steps until the session has a stage and scene, then places the player and Odo on
 * the floor. The helpers turn hotspots, characters and floor points into screen positions and feed
 * presses, keys and frame steps through Input and Step. Tests use Press or MoveMouse for the
 * mouse, Settle for the pending single click, and StartTrigger to launch a scene trigger with
 * skipping and cancelling allowed.
 */
#include "session_input_fixture.h"

#include <filesystem>

#include "quillane/scene/Scene.h"
#include "quillane/scene/SceneElements.h"
#include "quillane/session/ScriptCalls.h"
#include "quillane/session/Session.h"
#include "quillane/session/Stage.h"
#include "quillane/settings/TweakSettings.h"

namespace sessiontest {

// Every standing character stands on the floor plane (y = 0) at the given x and z.
cl_StandingCharacter::cl_StandingCharacter(const char* characterName, float x, float z) {
  name = characterName;
  locator.SetPos(base::tVector3<float>(x, 0.0f, z));
}

void SessionInputTest::SetUp() {
  SessionTest::SetUp();
  // A skip in the base SetUp leaves nothing to build, so the rest is not reached.
  if (IsSkipped()) return;
  // Saved here and restored in TearDown, since a test may change the global.
  m_keysEnabled = Debug_KeysEnabled;
  // The scene's description with its generated nav mesh, which also holds the camera.
  const std::filesystem::path scene = std::filesystem::path(QUILLANE_DATA_DIR) / "Scenes/Office";
  // The demo scene's nav mesh, which also holds the camera, is needed for the screen points;
  // without it the test is skipped instead of failing.
  if (!std::filesystem::exists(scene / "navmesh.xml")) GTEST_SKIP() << "demo scene Office missing";
  std::filesystem::create_directories(m_dir / "Scenes/Office");
  for (const auto& entry : std::filesystem::directory_iterator(scene))
    if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), m_dir / "Scenes/Office" / entry.path().filename());
  Write("Scripts/MainInclude.lua", "\n");
  Write("Scripts/campaign.lua", "function Startup()\n  Transit(\"Office\")\nend\n");
  Write("Scripts/Scenes/Office.lua",
        "function OnTrigger_shelf()\n  Debugout(\"input: shelf\")\n  Sleep(5.0)\n  Debugout(\"input: shelf done\")\nend\n"
        "function OnTrigger_Odo()\n  Debugout(\"input: Odo\")\nend\n"
        "function Round()\n  while true do\n    Sleep(0.2)\n  end\nend\n"
        // The door hands its walk on to another function and ends at once.
        "function OnTrigger_door()\n  Debugout(\"input: door\")\n  CallScene(\"Office\", \"WalkOn\")\nend\n"
        "function WalkOn()\n  Debugout(\"input: walk on\")\n  WalkTo(\"Quillane\", \"Window\")\n"
        "  Debugout(\"input: walked\")\nend\n"
        // Triggers whose handed-on function ends at once, so that they go on themselves.
        "function Nothing()\n  Debugout(\"input: nothing\")\nend\n"
        "function OnTrigger_lamp()\n  Debugout(\"input: lamp\")\n  CallScene(\"Office\", \"Nothing\")\n  Sleep(5.0)\n"
        "  Debugout(\"input: lamp done\")\nend\n"
        "function OnTrigger_clock()\n  Debugout(\"input: clock\")\n  Sleep(1.0)\n  CallScene(\"Office\", \"Nothing\")\n"
        "  Sleep(5.0)\n  Debugout(\"input: clock done\")\nend\n"
        // What a zone sets off when someone other than the player steps in: a walk of his own.
        "function OnEnter_Window(name)\n  Debugout(\"input: \" .. name .. \" at the window\")\n"
        "  WalkTo(\"Odo\", \"Start\")\nend\n");
  Write("scripts/initialgamestate.xml", "<GameState><Missions Skill=\"0\"/></GameState>");
  Write("scripts/castlist.xml", "<Cast><Character label=\"Odo\" display_name=\"Odo\"/></Cast>");
  Write("scripts/hotspots.xml",
        "<Hotspots><Hotspot label=\"shelf\" display_name=\"Shelf\" type=\"game\"/>"
        "<Hotspot label=\"door\" display_name=\"Door\" cursor=\"gamecursor\"/></Hotspots>");
  // With no extra configuration mini-games are switched off; a subclass that sets m_extraConfig
  // replaces that default instead of adding to it.
  StartFrame("<DevTools QuickLaunch=\"game\"/>" + (m_extraConfig.empty() ? "<Debug NoMinigames=\"1\"/>" : m_extraConfig));
  ASSERT_TRUE(StepUntilState("Session", 100));
  m_session = quillane::GetSession();
  ASSERT_NE(m_session, nullptr);
  // Reaching the Session state does not mean the scene has loaded, so up to 50 more frames are
  // stepped until both hold.
  for (int i = 0; i < 50 && !(m_session->GetScene() && StateName() == "Session"); ++i) Step();
  m_stage = m_session->GetStage();
  ASSERT_NE(m_stage, nullptr);
  ASSERT_NE(m_stage->GetScene(), nullptr);
  ASSERT_EQ(StateName(), "Session");
  // The player starts at x -200, z 150 and Odo at x 250, z 0, apart on the floor so their screen
  // rectangles can be picked separately.
  m_player = new cl_StandingCharacter("Quillane", -200.0f, 150.0f);
  m_odo = new cl_StandingCharacter("Odo", 250.0f, 0.0f);
  m_stage->AdoptCharacter(m_player);
  m_stage->AdoptCharacter(m_odo);
  m_stage->SetPlayerCharacter(m_player);
  Step();  // a drawn frame: the camera knows the viewport
}

void SessionInputTest::TearDown() {
  Debug_KeysEnabled = m_keysEnabled;
  SessionTest::TearDown();
}

void SessionInputTest::Key(uint8_t key) {
  base::ICMD cmd;
  cmd.type = base::ICMD::KEY_PRESSED;
  cmd.key = key;
  Input(cmd);
}

void SessionInputTest::Press(int type, base::tVector2<float> at) {
  // Screen coordinates are truncated to whole pixels, e.g. 412.9 becomes 412.
  Input(frametest::Mouse(type, static_cast<int>(at.x), static_cast<int>(at.y)));
}

void SessionInputTest::Settle() {
  // Three frames are taken as enough for the double-click time to pass, so the press's single
  // click is delivered.
  for (int i = 0; i < 3; ++i) Step();
}

void SessionInputTest::MoveMouse(base::tVector2<float> at) { Press(base::ICMD::MOUSE_MOVE, at); }

base::tVector2<float> SessionInputTest::HotspotPoint(const char* label) const {
  quillane::cl_Scene* scene = m_stage->GetScene();
  const quillane::cl_SceneHotspot* hotspot = scene->FindHotspot(label);
  EXPECT_NE(hotspot, nullptr) << label;
  // A missing hotspot is reported as a failure and yields the zero vector, so the test goes on
  // without crashing.
  if (!hotspot) return {};
  const base::tVector2<float> centre = hotspot->outline.GetCenter();
  return scene->SceneToScreen(centre.x, centre.y);
}

base::tVector2<float> SessionInputTest::CharacterPoint(const char* name) const {
  // The character's screen rectangle centre is used, the point a click on that character would
  // hit.
  const base::tRectf r = m_stage->GetCharacterScreenRect(m_stage->GetCharacter(name));
  return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f};
}

base::tVector2<float> SessionInputTest::FloorPoint(float x, float z) const {
  quillane::cl_Scene* scene = m_stage->GetScene();
  // A floor point goes from world to scene coordinates, then to screen coordinates.
  const base::tVector2<float> at = scene->WorldToScene(base::tVector3<float>(x, 0.0f, z));
  return scene->SceneToScreen(at.x, at.y);
}

void SessionInputTest::StartTrigger(const char* name) {
  // Allowed before the run as well, so a sequence still forbidding skip and cancel cannot keep the
  // trigger from starting.
  m_session->GetActionQueue().AllowSkipAndCancel();
  // A failed trigger ends this helper here; the fatal failure is still recorded for the calling
  // test.
  ASSERT_TRUE(quillane::RunTrigger(base::String(name)));
  AllowSkipAndCancel();
}

void SessionInputTest::AllowSkipAndCancel() {
  // The trigger's Sleep forbade both, as every wait does; a script may allow them again.
  m_session->GetActionQueue().AllowSkipAndCancel();
}

}  // namespace sessiontest
