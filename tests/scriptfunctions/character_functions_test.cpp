// Placing, turning, walking and animating characters from a scene script on the demo Office: the
// functions' results, what they leave on the characters and how long the calling script waits.
#include <gtest/gtest.h>
#include <numbers>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/mesh/Animation.h"
#include "quillane/actor/ActorDesc.h"
#include "quillane/scene/Scene.h"
#include "quillane/session/GameActionQueue.h"
#include "quillane/settings/TweakSettings.h"
#include "office_fixture.h"

namespace scriptfunctionstest {
namespace {

// Parses the number a script printed through Debugout; std::stof reads a leading float and throws
// std::invalid_argument when the text starts with none.
float Number(const std::string& text) { return std::stof(text); }

using CharacterScript = OfficeTest;

// Load with an empty scene script still prepares the Office, so the cast stands at its locators:
// Quillane at Start as the stage's player, Odo at Window. Only the floor coordinates x and z are
// compared.
TEST_F(CharacterScript, PrepareSceneAddsTheCharactersAtTheirPlacesWithThePlayer) {
  ASSERT_NO_FATAL_FAILURE(Load(""));
  const cl_Character* quillane = Character("Quillane");
  EXPECT_EQ(m_session->GetStage()->GetPlayerCharacter(), quillane);
  EXPECT_NEAR(quillane->GetPosition().x, Place("Start").x, 0.01f);
  EXPECT_NEAR(quillane->GetPosition().z, Place("Start").z, 0.01f);
  EXPECT_NEAR(Character("Odo")->GetPosition().x, Place("Window").x, 0.01f);
}

TEST_F(CharacterScript, AddCharacterReportsAMissingPlaceAndAnUnknownActor) {
  // The three CharacterExists results print as one text, expected "001". Mina fails on the
  // locator, Ghost fails on the actor, and Twin is placed at Odo because "Odo" names a character,
  // not a locator.
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Add()\n"
      "  AddCharacter(\"Mina\", \"mina\", \"Nowhere\")\n"
      "  AddCharacter(\"Ghost\", \"nobody\", \"Start\")\n"
      "  AddCharacter(\"Twin\", \"odo\", \"Odo\")\n"
      "  Debugout(\"t: \", CharacterExists(\"Mina\"), CharacterExists(\"Ghost\"), CharacterExists(\"Twin\"))\n"
      "end\n"));
  Call("Add");
  // A negative result from StepUntilSaid is taken as failure throughout these tests.
  ASSERT_GE(StepUntilSaid(1), 0.0f);
  EXPECT_EQ(Said().front(), "001");
  EXPECT_TRUE(Logged("AddCharacter: could not find locator Nowhere."));
  EXPECT_TRUE(Logged("Could not create Ghost (Actor=nobody)."));
  // A character's own place serves as a target when no locator has the name.
  EXPECT_EQ(Character("Twin")->GetPosition().x, Character("Odo")->GetPosition().x);
}

// A character's dialog script is asked for "PrepareCharacter" when it is added; one without a
// dialog script (the player) is no error: at warning level 1 the log asked for no file nobody needs.
TEST_F(CharacterScript, AddCharacterPreparesFromADialogScriptAndAsksNoneOfOneWithout) {
  // Set before Load because the characters are added and prepared while the scene loads, so the
  // level must already hold then.
  Debug_ScriptWarningLevel = 1;
  Write("Scripts/Dialogs/Odo.lua", "function PrepareCharacter()\n  Debugout(\"t: Odo prepared\")\nend\n");
  ASSERT_NO_FATAL_FAILURE(Load(""));
  EXPECT_EQ(Said(), std::vector<std::string>{"Odo prepared"});
  EXPECT_FALSE(Logged("Dialogs/Quillane.lua")) << Log();
}

// Load with false leaves the session without a stage. RunSceneScript then runs Before straight
// through: "went on" shows that WalkTo without a stage does not hold the script.
TEST_F(CharacterScript, CharacterExistsBeforeAnySceneIsZeroAndFunctionsWithoutAStageSayWhy) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Before()\n"
      "  Debugout(\"t: \", CharacterExists(\"Quillane\"))\n"
      "  RemoveCharacter(\"Quillane\")\n"
      "  AddCharacter(\"Quillane\", \"quillane\", \"Start\")\n"
      "  WalkTo(\"Quillane\", \"Start\")\n"
      "  Debugout(\"t: went on\")\n"
      "end\n",
      false));
  ASSERT_EQ(m_session->GetStage(), nullptr);
  m_session->RunSceneScript("Office", "Before", base::Variant());
  EXPECT_EQ(Said(), (std::vector<std::string>{"0", "went on"}));
  EXPECT_TRUE(Logged("RemoveCharacter: no stage."));
  EXPECT_TRUE(Logged("AddCharacter: no stage."));
}

// Both characters are first set to yaw 0. A turn to 270 degrees then goes the short way, a quarter
// turn to -pi/2.
TEST_F(CharacterScript, TurnToTakesTheShortWayAndTheScriptWaitsForTheTurnsDuration) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Turning()\n"
      "  AlignTo(\"Odo\", 0)\n"
      "  AlignTo(\"Quillane\", 0)\n"
      "  Debugout(\"t: \", TurnToNoWait(\"Odo\", 270))\n"
      "  TurnTo(\"Quillane\", 270)\n"
      "  Debugout(\"t: turned\")\n"
      "  Debugout(\"t: \", TurnToNoWait(\"Nobody\", 90))\n"
      "end\n"));
  Call("Turning");
  // A zero-length step lets the called script run up to its first wait without advancing time.
  // Only the TurnToNoWait duration has been printed by then.
  Step(0.0f);
  ASSERT_EQ(Said().size(), 1u) << "the script waits on the turn";
  const float duration = Number(Said()[0]);
  EXPECT_GT(duration, 0.5f);
  // Stepping in 0.05 s means the measured wait is off by at most a step or two, which the 0.1
  // tolerance covers.
  const float waited = StepUntilSaid(2, 0.05f);
  ASSERT_GE(waited, 0.0f);
  EXPECT_NEAR(waited, duration, 0.1f);
  EXPECT_NEAR(Character("Quillane")->yaw, -std::numbers::pi_v<float> / 2.0f, 1e-3f) << "270 degrees is a quarter turn clockwise";
  EXPECT_NEAR(Character("Odo")->yaw, -std::numbers::pi_v<float> / 2.0f, 1e-3f);
  ASSERT_GE(StepUntilSaid(3), 0.0f);
  // An unknown character makes TurnToNoWait return 0 and log an error, and the script still runs
  // on.
  EXPECT_EQ(Number(Said()[2]), 0.0f);
  EXPECT_TRUE(Logged("Character 'Nobody' does not exist."));
}

TEST_F(CharacterScript, AlignToHalfATurnEitherWayFacesPi) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Align(degrees)\n"
      "  AlignTo(\"Quillane\", degrees)\n"
      "  Debugout(\"t: aligned\")\n"
      "end\n"));
  // Both 180 and -180 degrees must end at the float nearest pi. AlignTo sets yaw and targetYaw
  // alike, so no turn is left pending.
  for (const float degrees : {180.0f, -180.0f}) {
    // The single array element becomes the Lua parameter degrees.
    base::Variant args;
    args.set_array(1);
    args[0].set_float(degrees);
    m_session->RunSceneScript("Office", "Align", args);
    EXPECT_FLOAT_EQ(Character("Quillane")->yaw, 3.1415927410125732f) << degrees;
    EXPECT_FLOAT_EQ(Character("Quillane")->targetYaw, 3.1415927410125732f) << degrees;
  }
}

TEST_F(CharacterScript, WalkToWithinTenUnitsNeitherWalksNorWaitsFartherItWaitsForArrival) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Near()\n"
      "  WalkTo(\"Quillane\", \"Start\")\n"
      "  Debugout(\"t: at once\")\n"
      "end\n"
      "function Far()\n"
      "  WalkTo(\"Quillane\", \"Start\")\n"
      "  Debugout(\"t: arrived\")\n"
      "end\n"
      "function NoWait()\n"
      "  WalkToNoWait(\"Quillane\", \"Start\")\n"
      "  WalkToNoWait(\"Quillane\", \"Nowhere\")\n"
      "end\n"
      "function Unknown()\n"
      "  WalkTo(\"Nobody\", \"Start\")\n"
      "  WalkTo(\"Quillane\", \"Nowhere\")\n"
      "  Debugout(\"t: reported\")\n"
      "end\n"));
  const tPoint start = Place("Start");
  // Placed 10 units from Start, Near must neither walk nor wait. Quillane stays idle at x + 10,
  // and "at once" is printed in the zero-length step.
  Stand("Quillane", start.x + 10.0f, start.z);
  Call("Near");
  Step(0.0f);
  EXPECT_EQ(Said(), std::vector<std::string>{"at once"});
  EXPECT_EQ(Character("Quillane")->state, cl_Character::STATE_IDLE);
  EXPECT_NEAR(Character("Quillane")->GetPosition().x, start.x + 10.0f, 0.01f);

  // At 60 units WalkTo blocks, so only the first line is printed after Step(0). She must end
  // within 25 units of Start.
  Stand("Quillane", start.x + 60.0f, start.z);
  Call("Far");
  Step(0.0f);
  EXPECT_EQ(Said().size(), 1u) << "waits while walking";
  ASSERT_GE(StepUntilSaid(2, 0.05f, 600), 0.0f);
  EXPECT_LT(std::fabs(Character("Quillane")->GetPosition().x - start.x), 25.0f);

  // Each failed WalkTo logs and the script goes on. The locator message is counted here so that
  // NoWait's own report raises the count to exactly 2.
  Call("Unknown");
  ASSERT_GE(StepUntilSaid(3), 0.0f);
  EXPECT_TRUE(Logged("Character Nobody does not exist."));
  EXPECT_EQ(CountLogged("Locator Nowhere does not exist."), 1u);

  // Without waiting there is no least distance: she sets off from where she stands.
  Stand("Quillane", start.x + 5.0f, start.z);
  // From only 5 units away, WalkToNoWait still sets her walking, unlike WalkTo at 10.
  m_session->RunSceneScript("Office", "NoWait", base::Variant());
  EXPECT_NE(Character("Quillane")->state, cl_Character::STATE_IDLE);
  EXPECT_EQ(CountLogged("Locator Nowhere does not exist."), 2u);
}

TEST_F(CharacterScript, DirectionsBetweenCharactersFollowTheFloorHeadings) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Direction()\n"
      "  Debugout(\"t: \", GetDirectionTo(\"Quillane\", \"Odo\"))\n"
      "end\n"));
  const struct {
    float dx, dz, degrees;
  } cases[] = {{0.0f, -50.0f, 0.0f}, {50.0f, 0.0f, -90.0f}, {-50.0f, 0.0f, 90.0f}, {0.0f, 50.0f, 180.0f}};
  // Said accumulates across runs, so the expected count rises by one for each case.
  size_t said = 0;
  for (const auto& c : cases) {
    Stand("Quillane", -200.0f, 100.0f);
    Stand("Odo", -200.0f + c.dx, 100.0f + c.dz);
    m_session->RunSceneScript("Office", "Direction", base::Variant());
    ASSERT_EQ(Said().size(), ++said);
    EXPECT_NEAR(Number(Said().back()), c.degrees, 1e-3f) << c.dx << "," << c.dz;
  }
}

// An unknown locator leaves Quillane where she was and logs nothing that names it. An unknown
// character is logged, and Odo is still beamed to Start afterwards.
TEST_F(CharacterScript, BeamToAnUnknownPlaceIsSilentAnUnknownCharacterIsReported) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Beam()\n"
      "  BeamTo(\"Quillane\", \"Nowhere\")\n"
      "  BeamTo(\"Nobody\", \"Start\")\n"
      "  BeamTo(\"Odo\", \"Start\")\n"
      "  Debugout(\"t: beamed\")\n"
      "end\n"));
  const tPoint before = Character("Quillane")->GetPosition();
  m_session->RunSceneScript("Office", "Beam", base::Variant());
  EXPECT_EQ(Character("Quillane")->GetPosition().x, before.x);
  EXPECT_FALSE(Logged("Nowhere"));
  EXPECT_TRUE(Logged("Character 'Nobody' does not exist."));
  EXPECT_NEAR(Character("Odo")->GetPosition().x, Place("Start").x, 0.01f);
}

// BackupPosition keeps both place and facing, so the later beam and the -45 degree turn are
// undone. The 90 degrees is expected back as pi/2.
TEST_F(CharacterScript, BackupAndRestoreBringBackPlaceAndFacing) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Backup()\n"
      "  AlignTo(\"Odo\", 90)\n"
      "  BackupPosition(\"Odo\")\n"
      "  BeamTo(\"Odo\", \"Start\")\n"
      "  AlignTo(\"Odo\", -45)\n"
      "  RestorePosition(\"Odo\")\n"
      "end\n"));
  const tPoint before = Character("Odo")->GetPosition();
  m_session->RunSceneScript("Office", "Backup", base::Variant());
  EXPECT_NEAR(Character("Odo")->GetPosition().x, before.x, 0.01f);
  EXPECT_NEAR(Character("Odo")->GetPosition().z, before.z, 0.01f);
  EXPECT_NEAR(Character("Odo")->yaw, std::numbers::pi_v<float> / 2.0f, 1e-4f);
}

class CharacterAnimation : public OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    // When the base fixture skipped, no scene is loaded and m_length stays 0.
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(Load(
        "function Play(name, speed, lead)\n"
        "  Debugout(\"t: \", PlayAnimationNoWait(\"Quillane\", name, speed, lead, 0))\n"
        "end\n"
        "function PlayWait(name, speed)\n"
        "  PlayAnimation(\"Quillane\", name, speed, 0, 0)\n"
        "  Debugout(\"t: played\")\n"
        "end\n"
        "function Four()\n"
        "  PlayAnimation(\"Quillane\", \"idle\", 1, 0)\n"
        "  Debugout(\"t: \", PlayAnimationNoWait(\"Quillane\", \"idle\", 1, 0))\n"
        "end\n"
));
    // The length of the idle clip is the reference duration for every animation test below.
    m_length = Character("Quillane")->actor->GetAnimation("idle")->length;
    ASSERT_GT(m_length, 0.0f);
  }
  float Play(const char* name, float speed, float lead) {
    base::Variant args;
    args.set_array(3);
    args[0].set_string(name);
    args[1].set_float(speed);
    args[2].set_float(lead);
    const size_t before = Said().size();
    m_session->RunSceneScript("Office", "Play", args);
    // -1 marks a run that printed nothing new; it cannot be near a positive clip length, so such a
    // run fails the comparison.
    return Said().size() == before + 1 ? Number(Said().back()) : -1.0f;
  }
  float m_length = 0.0f;
};

TEST_F(CharacterAnimation, DurationFollowsSpeedLeadAndTheHandlingTweaks) {
  // The duration is length / speed, so a length L at speed 2 gives L/2. A negative lead adds its
  // size, giving L + 0.5 for -0.5, while a positive lead leaves L.
  EXPECT_NEAR(Play("idle", 1.0f, 0.0f), m_length, 1e-4f);
  EXPECT_NEAR(Play("idle", 2.0f, 0.0f), m_length / 2.0f, 1e-4f);
  EXPECT_NEAR(Play("idle", 1.0f, -0.5f), m_length + 0.5f, 1e-4f) << "a negative lead adds its time";
  EXPECT_NEAR(Play("idle", 1.0f, 0.5f), m_length, 1e-4f) << "a positive lead adds nothing";
  // Unknown clips fall back to idle; the name still picks the tweak speed, pickup before manipulate.
  EXPECT_NEAR(Play("PICKUP_manipulate", 1.0f, 0.0f), m_length / 1.6f, 1e-4f);
  EXPECT_NEAR(Play("Manipulate_drawer", 1.0f, 0.0f), m_length / 2.0f, 1e-4f);
  // After PlayAnimationNoWait, Quillane's action state is the special one.
  EXPECT_EQ(Character("Quillane")->actionState, cl_Character::ACTION_SPECIAL);
}

TEST_F(CharacterAnimation, TheScriptWaitsUntilTheClipHasPlayed) {
  base::Variant args;
  args.set_array(2);
  args[0].set_string("idle");
  args[1].set_float(2.0f);
  // Unlike RunSceneScript, CallSceneScript leaves the script waiting for the clip, so the wait is
  // measured by stepping. At speed 2 it should last L/2, within three 0.05 s steps.
  m_session->CallSceneScript("Office", "PlayWait", args);
  Step(0.0f);
  EXPECT_TRUE(Said().empty());
  const float waited = StepUntilSaid(1, 0.05f);
  ASSERT_GE(waited, 0.0f);
  EXPECT_NEAR(waited, m_length / 2.0f, 0.15f);
  // Cancelling is not allowed when this wait has ended.
  EXPECT_FALSE(m_session->GetActionQueue().IsCancelAllowed());
}

TEST_F(CharacterAnimation, FourArgumentsAreReportedAndNothingWaits) {
  // Both calls in Four pass four arguments. Each is reported under PlayAnimationNoWait's name and
  // returns 0, so PlayAnimation does not wait.
  m_session->CallSceneScript("Office", "Four", base::Variant());
  Step(0.0f);
  ASSERT_EQ(Said().size(), 1u) << "PlayAnimation went on at once";
  EXPECT_EQ(Number(Said()[0]), 0.0f);
  EXPECT_EQ(CountLogged("too few parameters for PlayAnimationNoWait"), 2u);
}

TEST_F(CharacterAnimation, ASpeedThatIsNotPositiveIsReportedAndTakenAsOne) {
  // Zero, NaN and a negative speed are each logged and replaced by 1. The duration therefore
  // equals L, and the stored special speed is 1.
  for (const float speed : {0.0f, std::nanf(""), -2.0f}) EXPECT_NEAR(Play("idle", speed, 0.0f), m_length, 1e-4f) << speed;
  EXPECT_EQ(CountLogged("is not a positive number; 1.0 is used"), 3u);
  EXPECT_EQ(Character("Quillane")->special.speed, 1.0f);
}

}  // namespace
}  // namespace scriptfunctionstest

namespace scriptfunctionstest {
namespace {

TEST_F(CharacterScript, CameraRelativeStepsAndTheSmallerServices) {
  ASSERT_NO_FATAL_FAILURE(Load(
      "function Toward()\n"
      "  TranslateCameraRelative(\"Quillane\", 0, 5, 10)\n"
      "  TranslateCameraRelative(\"Nobody\", 0, 0, 10)\n"
      "  Debugout(\"t: \", GetDirectionToCamera(\"Quillane\"))\n"
      "end\n"
      "function Services()\n"
      "  SetAnimationSpeed(\"Quillane\", \"walk\", 1.5)\n"
      "  SetAnimationSpeed(\"Quillane\", \"moonwalk\", 1.5)\n"
      "  SetAnimationSpeed(\"Nobody\", \"walk\", 1.5)\n"
      "  SetDefaultAnimation(\"Nobody\", \"idle\", \"idle\")\n"
      "  SyncIdle(\"Odo\")\n"
      "  RemoveCharacter(\"Odo\")\n"
      "  Debugout(\"t: \", CharacterExists(\"Odo\"))\n"
      "end\n"));
  cl_Character* quillane = Character("Quillane");
  const tPoint camera = m_session->GetStage()->GetScene()->GetCamera().GetPos();
  const tPoint before = quillane->GetPosition();
  m_session->RunSceneScript("Office", "Toward", base::Variant());
  const tPoint after = quillane->GetPosition();
  const float was = std::hypot(camera.x - before.x, camera.z - before.z);
  const float now = std::hypot(camera.x - after.x, camera.z - after.z);
  EXPECT_NEAR(was - now, 10.0f, 0.01f) << "10 units toward the camera on the floor";
  EXPECT_NEAR(after.y - before.y, 5.0f, 0.01f);
  EXPECT_TRUE(Logged("TranslateCameraRelative: Character Nobody not found"));
  ASSERT_EQ(Said().size(), 1u);
  // The heading is taken with the same convention as GetDirectionTo: an offset toward +x gives
  // atan2(50, 0) = pi/2, which is reported as -90 degrees. Hence the sign flip and the 180/pi
  // factor.
  const float heading = std::atan2(camera.x - after.x, -(camera.z - after.z));  // 0 along −z, + toward −x
  EXPECT_NEAR(Number(Said()[0]), -heading * 57.29578f, 0.01f);

  // Odo's idleClock is set before SyncIdle runs on him. The checks that follow cover only the log,
  // the walk speed and Odo's removal.
  Character("Odo")->idleClock = 3.0f;
  m_session->RunSceneScript("Office", "Services", base::Variant());
  EXPECT_FLOAT_EQ(quillane->GetAnimationSpeed("walk"), 1.5f);
  EXPECT_TRUE(Logged("SetAnimationSpeed: animation moonwalk unknown for character Quillane."));
  EXPECT_TRUE(Logged("SetAnimationSpeed: character Nobody does not exist."));
  EXPECT_TRUE(Logged("ERROR: character Nobody doest not exist."));
  EXPECT_EQ(Said().back(), "0");
  // After RemoveCharacter, both the script's CharacterExists and the fixture's lookup find no Odo.
  EXPECT_EQ(Character("Odo"), nullptr);
}

}  // namespace
}  // namespace scriptfunctionstest
