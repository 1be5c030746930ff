// The control and scene-state script functions that answer at once, called from the demo
// Office's scene script: flags, random numbers, the text-bubble position, video subtitles, the
// hotspot state, the fader, options and the look-ups behind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/data/VariantTools.h"
#include "graphics/image/TextureStrip.h"
#include "office_fixture.h"
#include "quillane/core/FrameServices.h"
#include "quillane/frame/LoadingScreen.h"
#include "quillane/hud/Subtitles.h"
#include "quillane/scene/Layer.h"
#include "quillane/scene/Scene.h"
#include "quillane/session/GameStateLookups.h"

namespace scriptfunctionstest {
namespace {

// Runs Office functions at once and reads values stored in the game-state tree.
class ControlFunctions : public OfficeTest {
 protected:
  // Function name of the Office script, run at once; its result.
  base::Variant Run(const char* function) { return m_session->RunSceneScript("Office", function, base::Variant()); }
  // No new game ran: the tree a new game starts from.
  void Load(const std::string& script) {
    OfficeTest::Load(script);
    // The base Load can fail and leave no session, hence the check.
    if (m_session) m_session->GetGameState()->set_element("GameState");
  }
  // Reads a slash-separated path in the game state. It gives null when nothing is stored there, as
  // for the unknown gate below.
  const base::Variant* Stored(const char* path) {
    return base::variant_get_attribute_by_path(*m_session->GetGameState(), path, false);
  }
};

// LockPlayer with no argument or with 1 locks the player. With 2, a locked player ends up
// unlocked.
TEST_F(ControlFunctions, FlagsAreSetOnlyByOneOrNoArgument) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Lock()\n  LockPlayer()\nend\n"
      "function Two()\n  LockPlayer(2)\nend\n"
      "function One()\n  LockPlayer(1)\nend\n"));
  quillane::cl_GameActionQueue& queue = m_session->GetActionQueue();
  Run("Lock");
  EXPECT_TRUE(queue.IsPlayerLocked());
  Run("Two");
  EXPECT_FALSE(queue.IsPlayerLocked());
  Run("One");
  EXPECT_TRUE(queue.IsPlayerLocked());
}

// Random() gives a float in [0, 1], and Random(n) gives an int in 0 .. n-1. For n of 0 or below it
// gives 0 and logs the empty range, e.g. Random(-5) reports 0 .. -6; Random(-1) acts like no
// argument.
TEST_F(ControlFunctions, RandomGivesAFloatAnIntInRangeOrZeroForAnEmptyRange) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Plain()\n  return Random()\nend\n"
      "function Three()\n  return Random(3)\nend\n"
      "function MinusOne()\n  return Random(-1)\nend\n"
      "function Zero()\n  return Random(0)\nend\n"
      "function MinusFive()\n  return Random(-5)\nend\n"));
  // -1 is read as no argument, so it also yields a float.
  for (const char* function : {"Plain", "MinusOne"}) {
    const base::Variant v = Run(function);
    ASSERT_TRUE(v.is_float()) << function;
    EXPECT_GE(v.get_float(), 0.0f);
    EXPECT_LE(v.get_float(), 1.0f);
  }
  std::vector<bool> seen(3, false);
  // In 60 draws each of 0, 1 and 2 must turn up. The chance of one value missing is about
  // 3·(2/3)^60, near 1e-10.
  for (int i = 0; i < 60; ++i) {
    const base::Variant v = Run("Three");
    ASSERT_TRUE(v.is_int());
    ASSERT_GE(v.get_int(), 0);
    ASSERT_LT(v.get_int(), 3);
    seen[static_cast<size_t>(v.get_int())] = true;
  }
  EXPECT_EQ(seen, std::vector<bool>(3, true));
  // The draws so far must not have logged an empty range.
  EXPECT_FALSE(Logged("Random(0)"));
  for (const char* function : {"Zero", "MinusFive"}) {
    const base::Variant v = Run(function);
    ASSERT_TRUE(v.is_int()) << function;
    EXPECT_EQ(v.get_int(), 0) << function;
  }
  EXPECT_TRUE(Logged("Random(0): the range 0 .. -1 is empty"));
  EXPECT_TRUE(Logged("Random(-5): the range 0 .. -6 is empty"));
}

// Three numbers set x, y and z. Two arguments reset the position to 0, 0. A string first argument
// logs "wrong parameter 1", yet y is still taken from the second argument.
TEST_F(ControlFunctions, TheTextBubblePositionNeedsExactlyThreeArguments) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Three()\n  SetCustomTextBubblePos(100, 200.5, 1)\nend\n"
      "function Two()\n  SetCustomTextBubblePos(100, 200)\nend\n"
      "function Wrong()\n  SetCustomTextBubblePos(\"x\", 2, 3)\nend\n"));
  Run("Three");
  EXPECT_EQ(m_session->GetCustomTextBubblePos().x, 100.0f);
  EXPECT_EQ(m_session->GetCustomTextBubblePos().y, 200.5f);
  EXPECT_EQ(m_session->GetCustomTextBubblePos().z, 1.0f);
  Run("Two");
  EXPECT_EQ(m_session->GetCustomTextBubblePos().x, 0.0f);
  EXPECT_EQ(m_session->GetCustomTextBubblePos().y, 0.0f);
  Run("Wrong");
  EXPECT_TRUE(Logged("wrong parameter 1 - 'float' expected."));
  EXPECT_EQ(m_session->GetCustomTextBubblePos().y, 2.0f);
}

// Channels are clamped to 0..255, so 300, -5, 128 give R FF, G 00, B 80 under an opaque alpha:
// 0xFFFF0080. With no colour given, the line is opaque white.
TEST_F(ControlFunctions, VideoSubtitleColoursAreHeldInsideAByte) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Line()\n  AddFullscreenVideoSubtitle(\"#demo0_1 Hello\", 1.0, 3.0, 0.5, 300, -5, 128)\nend\n"
      "function Plain()\n  AddFullscreenVideoSubtitle(\"Bye\", 4, 5, 0)\nend\n"));
  // The log length before the call, so only text written after it is searched.
  const size_t before = Log().size();
  Run("Line");  // no subtitle control: nothing, and no complaint
  EXPECT_EQ(Log().find("ERROR", before), std::string::npos) << Log().substr(before);
  // Once this control exists, the same calls add lines to it in call order.
  cl_SubtitleCtrl subtitles;
  Run("Line");
  Run("Plain");
  ASSERT_EQ(subtitles.GetLines().size(), 2u);
  const cl_SubtitleCtrl::st_Line& line = subtitles.GetLines()[0];
  EXPECT_EQ(line.colour, 0xFFFF0080u);
  EXPECT_EQ(line.start, 1.0f);
  EXPECT_EQ(line.end, 3.0f);
  EXPECT_EQ(line.fade, 0.5f);
  EXPECT_EQ(line.kind, cl_SubtitleCtrl::KIND_VIDEO);
  EXPECT_EQ(subtitles.GetLines()[1].colour, 0xFFFFFFFFu);
}

// A state of 2 is stored as 1 under Scenes/Office/Hotspots and activates the hotspot. A state of 0
// makes picking at the outline's centre miss it. An unknown hotspot stores nothing.
TEST_F(ControlFunctions, AHotspotStateIsStoredAsOneOrZero) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Two()\n  SetHotspotState(\"door\", 2)\nend\n"
      "function Off()\n  SetHotspotState(\"door\", 0)\nend\n"
      "function Unknown()\n  SetHotspotState(\"gate\", 0)\nend\n"));
  // The middle of the door's outline.
  base::tVector2<float> door;
  const auto& outline = m_session->GetScene()->FindHotspot("door")->outline.points;
  // Mean of the outline points: each point is divided by the count and summed. Corners (0,0),
  // (4,0), (4,4) and (0,4) give (2,2).
  for (const auto& p : outline) door += p / static_cast<float>(outline.size());
  Run("Off");
  EXPECT_FALSE(quillane::IsHotspotActive("door"));
  EXPECT_EQ(m_session->GetScene()->PickHotspot(door.x, door.y), nullptr) << "a switched-off hotspot is not picked";
  Run("Two");
  ASSERT_NE(Stored("Scenes/Office/Hotspots/door"), nullptr);
  EXPECT_EQ(Stored("Scenes/Office/Hotspots/door")->get_int(), 1);
  EXPECT_TRUE(quillane::IsHotspotActive("door"));
  EXPECT_NE(m_session->GetScene()->PickHotspot(door.x, door.y), nullptr);
  Run("Unknown");
  EXPECT_EQ(Stored("Scenes/Office/Hotspots/gate"), nullptr);
  EXPECT_FALSE(quillane::IsHotspotActive("gate"));
}

// Fade(1, 0) covers at once, and Fade(0, 1) starts uncovering over 1 s. With a text and a fourth
// argument of 3, the fader is covering over 2 s, keeps the text key unchanged and holds
// FLAG_BLENDER_FRAME | FLAG_EASED.
TEST_F(ControlFunctions, FadeCoversAtOnceOrOverTimeWithItsText) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Cover()\n  Fade(1, 0.0)\nend\n"
      "function Uncover()\n  Fade(0, 1.0)\nend\n"
      "function Titled()\n  Fade(1, 2.0, \"#demo0_9 Night\", 3)\nend\n"));
  cl_Fader& fader = m_session->GetFader();
  Run("Cover");
  EXPECT_EQ(fader.m_state, cl_Fader::STATE_COVERED);
  Run("Uncover");
  EXPECT_EQ(fader.m_state, cl_Fader::STATE_UNCOVERING);
  EXPECT_EQ(fader.m_duration, 1.0f);
  Run("Titled");
  EXPECT_EQ(fader.m_state, cl_Fader::STATE_COVERING);
  EXPECT_EQ(fader.m_duration, 2.0f);
  EXPECT_EQ(fader.m_text, "#demo0_9 Night");
  EXPECT_EQ(fader.m_flags, cl_Fader::FLAG_BLENDER_FRAME | cl_Fader::FLAG_EASED);
}

// GetOptionValue reads the Value attribute at Options/<path> in the config tree. A path with
// nothing stored reads as 1.0.
TEST_F(ControlFunctions, AMissingOptionReadsAsOne) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Missing()\n  return GetOptionValue(\"Sfx/Nothing\")\nend\n"
      "function Volume()\n  return GetOptionValue(\"Sfx/SpeechVolume\")\nend\n"));
  EXPECT_EQ(Run("Missing").get_float(), 1.0f);
  base::Variant* options = base::variant_find_or_add_element(m_system->GetConfigTree(), "Options");
  // The true argument creates the element path, so Value can be written.
  base::Variant* volume = base::variant_get_element_by_path(*options, "Sfx/SpeechVolume", true);
  ASSERT_NE(volume, nullptr);
  volume->attribute("Value")->set_float(0.25f);
  EXPECT_EQ(Run("Volume").get_float(), 0.25f);
  volume->attribute("Value")->set_float(0.0f);
  EXPECT_EQ(Run("Volume").get_float(), 0.0f) << "a stored 0 is not missing";
}

// Log output reaches the same "t: " lines as Debugout, so Said picks it up. The cursor hide is
// undone by passing false.
TEST_F(ControlFunctions, StageSettingsAndLogging) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Set()\n  SetAvoidanceRange(55.5)\n  SetBlur(true)\n  Log(\"t: logged\")\n"
      "  MasterHackHideMouseCursor(true)\nend\n"
      "function Reset()\n  MasterHackHideMouseCursor(false)\nend\n"));
  Run("Set");
  EXPECT_EQ(m_session->GetStage()->GetAvoidanceRange(), 55.5f);
  EXPECT_EQ(Said(), std::vector<std::string>{"logged"});
  EXPECT_TRUE(IsCursorHidden());
  Run("Reset");
  EXPECT_FALSE(IsCursorHidden());
}

// A character of a locator's name stands in for the locator.
TEST_F(ControlFunctions, LocatorLookUpsPreferACharacter) {
  // Before Twin, Window resolves to the locator. Once a character named Window stands at Start,
  // the look-up gives the character's position, which differs from the locator's. Start itself
  // still resolves to its locator.
  ASSERT_NO_FATAL_FAILURE(Load("function Twin()\n  AddCharacter(\"Window\", \"odo\", \"Start\")\nend\n"));
  EXPECT_EQ(quillane::GetLocatorPosition("Window").GetPos().x, Place("Window").x);
  Run("Twin");
  ASSERT_NE(quillane::GetStageCharacter("Window"), nullptr);
  EXPECT_EQ(quillane::GetLocatorPosition("Window").GetPos().x, Character("Window")->GetPosition().x);
  EXPECT_NE(Character("Window")->GetPosition().x, Place("Window").x);
  EXPECT_EQ(quillane::GetLocatorPosition("Start").GetPos().z, Place("Start").z);
}

// Pausing stops the lamp strip. FadeLayerStrip(true) stops it and fades in; false rewinds it to
// frame 0 and fades out. The desk layer has no strip, so the call returns false.
TEST_F(ControlFunctions, LayerStripsPauseJumpAndFade) {
  ASSERT_NO_FATAL_FAILURE(Load(""));
  quillane::cl_Layer* lamp = m_session->GetScene()->FindLayer("lamp");
  ASSERT_NE(lamp, nullptr);
  gfx::cl_TextureStrip* strip = lamp->GetStrip();
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(quillane::PauseLayerStrip("lamp", true, -1));
  EXPECT_FALSE(strip->IsPlaying());
  // Unpausing with a frame only jumps there; the strip stays as it was.
  ASSERT_TRUE(quillane::PauseLayerStrip("lamp", false, 2));
  EXPECT_EQ(strip->GetPosition(), 2.0f);
  EXPECT_FALSE(strip->IsPlaying());
  ASSERT_TRUE(quillane::PauseLayerStrip("lamp", false, -1));
  EXPECT_TRUE(strip->IsPlaying());

  ASSERT_TRUE(quillane::FadeLayerStrip("lamp", true));
  EXPECT_FALSE(strip->IsPlaying());
  EXPECT_EQ(strip->GetFadeState(), gfx::cl_TextureStrip::FADE_IN);
  ASSERT_TRUE(quillane::FadeLayerStrip("lamp", false));
  EXPECT_EQ(strip->GetPosition(), 0.0f);
  EXPECT_EQ(strip->GetFadeState(), gfx::cl_TextureStrip::FADE_OUT);
  EXPECT_FALSE(quillane::PauseLayerStrip("desk", true, -1)) << "a picture layer";
}

}  // namespace
}  // namespace scriptfunctionstest
