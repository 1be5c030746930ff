// Animation channels on the female figure's clips: naming, cross-fades, wraps, the layer weight,
// poses, and clips chosen by a real dialog script compiled and run by the script language.
#include "KRX/ScriptLoader.h"
#include "KRX/ScriptSystem.h"
#include "KRX/runtime/Thread.h"
#include "KRX/runtime/Var.h"
#include "actor_test_support.h"
#include "base/data/Variant.h"
#include "graphics/mesh/Animation.h"
#include "graphics/mesh/Pose.h"

namespace actortest {
namespace {

using quillane::cl_AnimChannel;

// Each test gets a fresh figure registry, the "odo" actor from it, and a test character named
// "Odo" on that actor. The log is cleared last, so lines written during setup never count in a
// test's log checks. When the base fixture reports a skip, SetUp stops before any of this and the
// members stay empty.
class AnimChannel : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    if (IsSkipped()) return;
    m_registry = FigureRegistry();
    m_actor = m_registry->FindActor("odo");
    ASSERT_NE(m_actor, nullptr);
    m_character = std::make_unique<cl_TestCharacter>(m_actor, "Odo");
    m_log->clear();
  }
  // Looks clips up on the "female" figure's skeleton. The tests compare these pointers with the
  // clips the channel picks for odo, so those checks hold only while odo is built on that
  // skeleton.
  base::cl_Animation* Clip(const char* name) { return m_registry->Find("female")->skeleton->GetAnimation(name); }

  std::unique_ptr<cl_ActorRegistry> m_registry;
  cl_ActorDesc* m_actor = nullptr;
  std::unique_ptr<cl_TestCharacter> m_character;
};

// What the stand-in script answers, and how often it was asked.
struct st_Chooser {
  // Function-local statics shared by the test bodies and the lambdas installed below. The lambdas
  // capture nothing, so they reach this state only through these accessors.
  static int& Calls() {
    static int calls = 0;
    return calls;
  }
  static std::string& Answer() {
    static std::string answer;
    return answer;
  }
  // Resets the call count but not the answer, so each test sets Answer() after Install. The scene
  // entry reports that only a function named "Pick" exists. Every hotspot call is counted and
  // returns the current answer as a string variant.
  static void Install() {
    Calls() = 0;
    auto& s = quillane::WorldServices();
    s.CallSceneScript = [](const char*, const char* f) { return std::string(f) == "Pick"; };
    s.CallHotspotScript = [](const char*, const char*, const base::Variant&) {
      ++Calls();
      base::Variant v;
      v.set_string(Answer().c_str());
      return v;
    };
  }
};

// A plain name plays that clip, here the 1.0 s walk. "()" is taken as a clip name, not a script
// call: it is not found, odo's fall-back plays with one log line, and no missing-function line
// appears. An empty name still returns true but leaves no clip and a length of 0.
TEST_F(AnimChannel, NamesPickClipsAndAlonePairOfBracketsIsAClipName) {
  cl_AnimChannel c;
  EXPECT_TRUE(c.Play(*m_character, "walk", false));
  EXPECT_EQ(c.GetClip(), Clip("walk"));
  EXPECT_FLOAT_EQ(c.GetClipLength(), 1.0f);

  EXPECT_TRUE(c.Play(*m_character, "()", false));
  EXPECT_EQ(c.GetClip(), Clip("idle"));  // the actor's fall-back
  EXPECT_EQ(m_log->count("Actor odo: anim () not found, using idle."), 1) << m_log->text("\n");
  EXPECT_EQ(m_log->count("does not exist"), 0);

  EXPECT_TRUE(c.Play(*m_character, "", false));
  EXPECT_EQ(c.GetClip(), nullptr);
  EXPECT_FLOAT_EQ(c.GetClipLength(), 0.0f);
}

TEST_F(AnimChannel, ACrossFadeLastsAThirdOfASecondButNotBeforeTheFirstUpdate) {
  cl_AnimChannel fresh;
  fresh.crossFade = 1;
  fresh.Play(*m_character, "idle", false);
  fresh.Play(*m_character, "walk", true);
  // Two Plays with no Update between them start no fade, even with crossFade set.
  EXPECT_FALSE(fresh.IsFading());

  cl_AnimChannel c;
  c.crossFade = 1;
  c.Play(*m_character, "idle", false);
  // One update of 0.01 s comes first, so the switch below fades. The fade must still run after
  // 0.33 s and be over after 0.334 s, just past a third of a second.
  c.Update(*m_character, 0.01f);
  c.Play(*m_character, "walk", true);
  ASSERT_TRUE(c.IsFading());
  // At the start of the fade the pose is still the old clip's.
  base::cl_Pose pose(28), idle(28);
  idle.Set(Clip("idle"), 0.01f);
  c.ApplyBase(pose);
  // Bone 4's rotation is compared with idle sampled at the 0.01 s the channel had reached.
  EXPECT_TRUE(pose[4].rotation.is_equal(idle[4].rotation, 1e-4f));
  c.Update(*m_character, 0.33f);
  EXPECT_TRUE(c.IsFading());
  c.Update(*m_character, 0.004f);
  EXPECT_FALSE(c.IsFading());

  // Without crossFade (the walk channel) a switch is immediate.
  cl_AnimChannel plain;
  plain.Play(*m_character, "idle", false);
  plain.Update(*m_character, 0.01f);
  plain.Play(*m_character, "walk", true);
  EXPECT_FALSE(plain.IsFading());
}

// Play on "Pick()" asks the script once and plays its answer, idle, which is 2.0 s long. An update
// of 2.5 s passes the end once: the timer wraps to 2.5 − 2.0 = 0.5 and the script is asked a
// second time. A further 1.0 s leaves the timer at 1.5, short of the end, so there is no third
// call.
TEST_F(AnimChannel, AnUpdatePastTheEndWrapsOnceAndChoosesOnce) {
  st_Chooser::Install();
  st_Chooser::Answer() = "idle";
  cl_AnimChannel c;
  ASSERT_TRUE(c.Play(*m_character, "Pick()", false));
  EXPECT_EQ(st_Chooser::Calls(), 1);
  EXPECT_EQ(c.GetClip(), Clip("idle"));  // 2.0 s
  c.Update(*m_character, 2.5f);
  EXPECT_FLOAT_EQ(c.timer, 0.5f);
  EXPECT_EQ(st_Chooser::Calls(), 2);
  c.Update(*m_character, 1.0f);
  EXPECT_EQ(st_Chooser::Calls(), 2);

  // A plain clip loops without asking anyone.
  cl_AnimChannel loop;
  loop.Play(*m_character, "walk", false);
  loop.Update(*m_character, 1.25f);
  EXPECT_FLOAT_EQ(loop.timer, 0.25f);
  EXPECT_EQ(st_Chooser::Calls(), 2);
}

// An empty answer gives no clip, and Play returns false. Each of the three updates then asks
// again, for 1 + 3 = 4 calls. Once the answer is "walk", the next update plays it.
TEST_F(AnimChannel, WithoutAClipEveryUpdateChoosesAgain) {
  st_Chooser::Install();
  st_Chooser::Answer() = "";
  cl_AnimChannel c;
  EXPECT_FALSE(c.Play(*m_character, "Pick()", false));
  for (int i = 0; i < 3; ++i) c.Update(*m_character, 0.1f);
  EXPECT_EQ(st_Chooser::Calls(), 4);
  st_Chooser::Answer() = "walk";
  c.Update(*m_character, 0.1f);
  EXPECT_EQ(c.GetClip(), Clip("walk"));
}

// The bias moves toward targetBias by biasSpeed per second. It goes 0.25 + 1.5 × 0.25 = 0.625,
// then 0.625 + 0.375 reaches 1.0, and a further update leaves it there. Going down, it goes 1.0 −
// 1.5 × 0.5 = 0.25.
TEST_F(AnimChannel, TheLayerWeightMovesAtItsSpeedAndLandsOnTheTarget) {
  cl_AnimChannel c;
  c.bias = 0.25f;
  c.targetBias = 1.0f;
  c.biasSpeed = 1.5f;
  c.Update(*m_character, 0.25f);
  EXPECT_FLOAT_EQ(c.bias, 0.625f);
  c.Update(*m_character, 0.25f);
  EXPECT_FLOAT_EQ(c.bias, 1.0f);
  c.Update(*m_character, 0.5f);
  EXPECT_FLOAT_EQ(c.bias, 1.0f);
  c.targetBias = 0.0f;
  c.Update(*m_character, 0.5f);
  EXPECT_FLOAT_EQ(c.bias, 0.25f);
}

// The base pose is idle at 0 with full weights, rebuilt for each bias because ApplyOverlay writes
// into it. A bias of 0 must leave the idle pose, and 1 must give walk at the channel's timer of
// 0.25 s. A bias of 0.5 must give the halfway slerp of the two on bone 22, checked with the looser
// 1e-3 tolerance.
TEST_F(AnimChannel, AnOverlayBlendsByItsWeight) {
  cl_AnimChannel walk;
  walk.Play(*m_character, "walk", false);
  walk.timer = 0.25f;
  base::cl_Pose walkPose(28), idlePose(28), pose(28), scratch;
  walkPose.Set(Clip("walk"), 0.25f);
  idlePose.Set(Clip("idle"), 0.0f);
  for (float bias : {0.0f, 1.0f, 0.5f}) {
    SCOPED_TRACE(bias);
    pose.Set(Clip("idle"), 0.0f);
    pose.SetWeights(1.0f);
    walk.bias = bias;
    walk.ApplyOverlay(pose, scratch);
    const base::cl_Pose& expected = bias == 0.0f ? idlePose : walkPose;
    const int thigh = 22;
    if (bias == 0.5f) {
      EXPECT_TRUE(pose[thigh].rotation.is_equal(idlePose[thigh].rotation.slerp(walkPose[thigh].rotation, 0.5f), 1e-3f));
    } else {
      EXPECT_TRUE(pose[thigh].rotation.is_equal(expected[thigh].rotation, 1e-4f));
    }
  }
}

// The dialog script of the character, compiled by the script language and asked through the
// entries the session fills.
class DialogScriptChannel : public AnimChannel {
 protected:
  // Starts the script system, routes its text output to base::sys::Output, and writes a dialog
  // script for Odo under Dialogs. The scene entry answers whether the character's dialog file
  // defines the function. The hotspot entry loads that file into a new script thread and calls the
  // function with the argument as one string. It returns the string result, or an empty variant
  // when the file does not load, the call fails or the result is not a string.
  void SetUp() override {
    AnimChannel::SetUp();
    if (IsSkipped()) return;
    KRX::ScriptSystem::Init();
    KRX::ScriptSystem::SetCallbacks([](const char* text) { base::sys::Output("%s", text); }, nullptr);
    m_dir.write("Dialogs/Odo.lua",
                "function ChooseIdle(name)\n"
                "  if name == \"Odo\" then\n"
                "    return \"talk_idle\"\n"
                "  end\n"
                "  return \"idle\"\n"
                "end\n");
    auto& s = quillane::WorldServices();
    s.CallSceneScript = [](const char* character, const char* f) {
      return KRX::HasFunction(base::ToolPath("Dialogs/" + std::string(character) + ".lua"), f);
    };
    s.CallHotspotScript = [](const char* character, const char* f, const base::Variant& arguments) {
      base::Variant result;
      KRX::tRefPtr<KRX::Thread> t(new KRX::Thread());
      if (!t->LoadModule(base::ToolPath("Dialogs/" + std::string(character) + ".lua"))) return result;
      KRX::Var argument(arguments.get_string());
      if (t->Start(f, false, &argument, 1) && t->GetReturnValue().GetString())
        result.set_string(t->GetReturnValue().GetString());
      return result;
    };
  }
  // The script system is shut down before the base fixture tears down.
  void TearDown() override {
    KRX::ScriptSystem::Shutdown();
    AnimChannel::TearDown();
  }
};

// ChooseIdle returns "talk_idle" only for the name "Odo", so getting that clip shows that the
// character's name arrives as the argument. Juggle is not defined: Play still returns true, logs
// one line and keeps the current clip. Running one clip length plus 0.01 s then forces a wrap,
// which asks once more.
TEST_F(DialogScriptChannel, TheScriptNamesTheClipAndAMissingFunctionKeepsIt) {
  cl_AnimChannel c;
  ASSERT_TRUE(c.Play(*m_character, "ChooseIdle()", false)) << m_log->text("\n");
  EXPECT_EQ(c.GetClip(), Clip("talk_idle"));
  EXPECT_EQ(c.GetAnimName(), "talk_idle");

  EXPECT_TRUE(c.Play(*m_character, "Juggle()", false));
  EXPECT_EQ(m_log->count("function Juggle for Odo does not exist."), 1) << m_log->text("\n");
  EXPECT_EQ(c.GetClip(), Clip("talk_idle"));
  // At its next wrap the channel asks again, and again finds nothing.
  c.Update(*m_character, c.GetClipLength() + 0.01f);
  EXPECT_EQ(m_log->count("function Juggle for Odo does not exist."), 2);
}

}  // namespace
}  // namespace actortest
