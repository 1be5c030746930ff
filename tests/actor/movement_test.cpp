// The movement controller on the Office floor with a simulated clock: walks that arrive and call
// back once, the speed ramps, turns in place, interrupted walks, obstacle targets, footsteps
// through a recording sound layer, and the faults a walk must survive.
#include <cmath>
#include <numbers>

#include "actor_test_support.h"
#include "base/math/VectorTools.h"
#include "graphics/mesh/Animation.h"
#include "quillane/actor/MovementCtrl.h"
#include "support/StageWorldStandIn.h"

namespace actortest {
namespace {

using quillane::cl_MovementCtrl;
using quillane::tPoint;
using quillane::tPointList;

// One recorded footstep request. The file name and the two name strings are copied into
// std::string, so the record does not depend on the caller's buffers.
struct st_Play {
  int kind;
  std::string file, sound, channel;
  sfx::st_PlayParams params;
};
// Shared by RecordPlay and the tests. SetUp clears it, and the footstep test clears it again
// between its two parts.
std::vector<st_Play>& Plays() {
  static std::vector<st_Play> plays;
  return plays;
}
// Installed as the footstep sound player in SetUp. It appends each call to Plays() and returns a
// fixed 0.3; the tests look only at what was recorded.
float RecordPlay(int kind, const base::FileName& file, const char* sound, const char* channel,
                 const sfx::st_PlayParams& p) {
  Plays().push_back({kind, file.str(), sound, channel, p});
  return 0.3f;
}

class Movement : public ActorTest {
 protected:
  // The character uses the "female" actor under the name "Quillane". The floor is the Office
  // scene's navmesh from the data folder, and SetUp asserts that it loads. The recording sound
  // player is installed and the log cleared after the walker is built, so only lines from the test
  // itself are counted.
  void SetUp() override {
    ActorTest::SetUp();
    if (IsSkipped()) return;
    m_registry = FigureRegistry();
    m_character = std::make_unique<cl_TestCharacter>(m_registry->FindActor("female"), "Quillane");
    m_nav.reset(quillane::cl_NavMesh::Create());
    ASSERT_TRUE(
        m_nav->LoadMesh(base::ToolPath((std::string(QUILLANE_DATA_DIR) + "/Scenes/Office/navmesh.xml").c_str())));
    m_ctrl = MakeWalker();
    Plays().clear();
    quillane::cl_FootstepCtrl::SetSoundPlayer(&RecordPlay);
    m_log->clear();
  }
  void TearDown() override {
    // The sound player is reset to none first, so later code records nothing into Plays(). The
    // walker is then destroyed before the base fixture.
    quillane::cl_FootstepCtrl::SetSoundPlayer(nullptr);
    m_ctrl.reset();
    ActorTest::TearDown();
  }

  // Each walker starts at the floor's centre with walk on its walk channel, so tests that build
  // several walkers start them all alike.
  std::unique_ptr<cl_MovementCtrl> MakeWalker() {
    auto c = std::make_unique<cl_MovementCtrl>();
    c->navMesh = m_nav.get();
    c->locator.SetPos(m_nav->GetCenter());
    c->walkChannel.Play(*m_character, "walk", false);
    return c;
  }
  // Points of the floor at least minDistance from the centre, spread over it.
  std::vector<tPoint> Targets(int n, float minDistance) {
    // The bounds are read with x in b[0]..b[3] and z in b[2]..b[5]. Candidate i takes the
    // fractional parts of 0.37i + 0.11 and 0.61i + 0.23 across that range; for i = 0 that is 0.11
    // of the width and 0.23 of the depth. Points off the floor, or nearer the centre than
    // minDistance in the x-z plane, are dropped. After 400 tries fewer than n may come back, which
    // is why callers assert the size or use at(0).
    float b[6];
    m_nav->GetBounds(b);
    std::vector<tPoint> out;
    const tPoint c = m_nav->GetCenter();
    for (int i = 0; out.size() < static_cast<size_t>(n) && i < 400; ++i) {
      const tPoint p(b[0] + (b[3] - b[0]) * std::fmod(0.37f * i + 0.11f, 1.0f), 0.0f,
                     b[2] + (b[5] - b[2]) * std::fmod(0.61f * i + 0.23f, 1.0f));
      if (m_nav->IsInside(p) && std::hypot(p.x - c.x, p.z - c.z) >= minDistance) out.push_back(p);
    }
    return out;
  }
  // Updates until the walker rests or the time is up; the time it took.
  float RunUntil(cl_MovementCtrl& c, float dt, float limit, int stopState = cl_MovementCtrl::STATE_IDLE) {
    // Time is counted in whole steps of dt, so the result can pass limit by up to one dt. A
    // stopState of -1 matches no state, so the loop runs until the limit: with dt = d/2 and limit
    // = 0.99 × d/2, exactly one update is made.
    float t = 0.0f;
    while (c.state != stopState && t < limit) {
      c.Update(*m_character, dt);
      t += dt;
    }
    return t;
  }

  std::unique_ptr<cl_ActorRegistry> m_registry;
  std::unique_ptr<cl_TestCharacter> m_character;
  std::unique_ptr<quillane::cl_NavMesh> m_nav;
  std::unique_ptr<cl_MovementCtrl> m_ctrl;
};

TEST_F(Movement, FiveWalksArriveOnTheirLastPointAndCallBackOnce) {
  quillane::LoadWalkSpeedCurves(base::ToolPath("characters/walkspeed.xml"));
  const std::vector<tPoint> targets = Targets(5, 150.0f);
  ASSERT_EQ(targets.size(), 5u);
  // Each walk must plan a path whose last waypoint lies within 1 unit of the target. It must come
  // to rest exactly on that waypoint within 60 s at 30 frames a second, and run and delete its
  // callback once. Each walk starts where the previous one ended.
  for (const tPoint& target : targets) {
    SCOPED_TRACE(testing::Message() << target.x << ", " << target.z);
    st_EventLog events;
    // The controller takes the event and must destroy it, which events.deleted counts.
    m_ctrl->WalkTo("Quillane", target, new cl_CountingEvent(events));
    ASSERT_FALSE(m_ctrl->waypoints.empty());
    const tPoint last = m_ctrl->waypoints.back();
    EXPECT_LT(std::hypot(last.x - target.x, last.z - target.z), 1.0f);
    RunUntil(*m_ctrl, 1.0f / 30.0f, 60.0f);
    EXPECT_EQ(m_ctrl->state, cl_MovementCtrl::STATE_IDLE);
    EXPECT_EQ(m_ctrl->GetPosition().x, last.x);
    EXPECT_EQ(m_ctrl->GetPosition().z, last.z);
    EXPECT_EQ(events.executed, 1);
    EXPECT_EQ(events.deleted, 1);
    EXPECT_TRUE(m_nav->IsInside(m_ctrl->GetPosition()));
  }
  EXPECT_EQ(m_log->count("ERROR"), 0) << m_log->text("\n");
}

TEST_F(Movement, SpeedingUpAndBrakingEachTakeAThirdOfASecond) {
  // Without curves the step time is the frame time.
  const tPoint far = Targets(1, 350.0f).at(0);
  st_EventLog events;
  m_ctrl->WalkTo("Quillane", far, new cl_CountingEvent(events));
  EXPECT_EQ(m_ctrl->state, cl_MovementCtrl::STATE_SPEEDING_UP);
  // Ramping up from a standstill must reach full speed in about 1/3 s, and braking after Stop must
  // reach rest in about 0.33 s, each within two 5 ms steps. The callback runs once on stopping,
  // and coming to rest puts the walk clip's timer back to 0.
  const float dt = 0.005f;
  EXPECT_NEAR(RunUntil(*m_ctrl, dt, 2.0f, cl_MovementCtrl::STATE_FULL_SPEED), 1.0f / 3.0f, 2 * dt);
  EXPECT_FLOAT_EQ(m_ctrl->speedFraction, 1.0f);
  m_ctrl->Stop();
  EXPECT_NEAR(RunUntil(*m_ctrl, dt, 2.0f), 0.33f, 2 * dt);
  EXPECT_EQ(events.executed, 1);
  EXPECT_EQ(m_ctrl->walkChannel.timer, 0.0f);
}

TEST_F(Movement, TurnsInPlaceLastByTheirAngleAndEndOnIt) {
  const struct {
    float degrees, seconds;
  } cases[] = {{30.0f, 0.75f + 0.25f / 3.0f}, {90.0f, 1.0f}, {180.0f, 1.0f}, {-90.0f, 1.0f}, {-30.0f, 0.75f + 0.25f / 3.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    st_EventLog events;
    // Yaw and its target are reset for each case, so a case does not start where the last one
    // ended.
    m_ctrl->yaw = m_ctrl->targetYaw = 0.5f;
    const float angle = c.degrees * std::numbers::pi_v<float> / 180.0f;
    EXPECT_FLOAT_EQ(m_ctrl->TurnBy(angle, new cl_CountingEvent(events)), c.seconds);
    const float dt = 0.001f;
    EXPECT_NEAR(RunUntil(*m_ctrl, dt, 3.0f), c.seconds, 2 * dt);
    float expected = 0.5f + angle;
    base::WrapAngle(expected);
    EXPECT_NEAR(m_ctrl->yaw, expected, 1e-4f);
    EXPECT_EQ(events.executed, 1);
    EXPECT_EQ(events.deleted, 1);
  }
  // The log gives each relative turn once, in degrees with two decimals.
  EXPECT_EQ(m_log->count("Turn relative 90.00 degrees"), 1) << m_log->text("\n");
  EXPECT_EQ(m_log->count("Turn relative -30.00 degrees"), 1);
}

TEST_F(Movement, TheTurnaroundClipFadesInOverTheFirstQuarter) {
  m_ctrl->TurnBy(std::numbers::pi_v<float> * 2.0f / 3.0f, nullptr);  // a full clip weight at the middle
  base::cl_Pose rest(28), pose(28), scratch;
  rest.Set(m_registry->Find("female")->skeleton->GetAnimation("idle"), 0.0f);
  const base::cl_Animation* ccw = m_registry->Find("female")->skeleton->GetAnimation("turnaround_ccw");
  // At the start the clip has no weight; half-way it has all of it.
  pose.Set(m_registry->Find("female")->skeleton->GetAnimation("idle"), 0.0f);
  pose.SetWeights(1.0f);
  // With no update yet, ApplyMovementPose must leave bone 0 of the idle pose as it is.
  m_ctrl->ApplyMovementPose(*m_character, pose, scratch);
  EXPECT_TRUE(pose[0].rotation.is_equal(rest[0].rotation, 1e-4f));
  // This makes exactly one update of half the turn's duration. The pose must then match
  // turnaround_ccw, sampled at its length times turnProgress, on bone 0, so a positive angle is
  // expected to use the counter-clockwise clip.
  RunUntil(*m_ctrl, m_ctrl->turnDuration / 2.0f, m_ctrl->turnDuration / 2.0f * 0.99f, -1);
  base::cl_Pose clip(28);
  clip.Set(ccw, ccw->length * m_ctrl->turnProgress);
  pose.Set(m_registry->Find("female")->skeleton->GetAnimation("idle"), 0.0f);
  pose.SetWeights(1.0f);
  m_ctrl->ApplyMovementPose(*m_character, pose, scratch);
  EXPECT_TRUE(pose[0].rotation.is_equal(clip[0].rotation, 1e-4f));
}

TEST_F(Movement, AWalkInterruptedWhileBrakingSpeedsUpFromWhereItWas) {
  const std::vector<tPoint> targets = Targets(2, 300.0f);
  ASSERT_EQ(targets.size(), 2u);
  st_EventLog first, second;
  m_ctrl->WalkTo("Quillane", targets[0], new cl_CountingEvent(first));
  // The first walk reaches full speed. A new WalkTo there must keep FULL_SPEED and run and delete
  // the first callback at once.
  RunUntil(*m_ctrl, 0.01f, 2.0f, cl_MovementCtrl::STATE_FULL_SPEED);
  // At full speed a new walk keeps the pace; the replaced callback runs, so its waiter goes on.
  m_ctrl->WalkTo("Quillane", targets[1], new cl_CountingEvent(second));
  EXPECT_EQ(m_ctrl->state, cl_MovementCtrl::STATE_FULL_SPEED);
  EXPECT_EQ(first.executed, 1);
  EXPECT_EQ(first.deleted, 1);
  m_ctrl->Stop();
  // Ten updates of 0.01 s give 0.1 s of braking, less than the third of a second braking takes, so
  // the fraction lies strictly between 0 and 1. The next WalkTo must speed up from exactly that
  // fraction and run the second callback as it replaces it.
  for (int i = 0; i < 10; ++i) m_ctrl->Update(*m_character, 0.01f);
  const float fraction = m_ctrl->speedFraction;
  EXPECT_GT(fraction, 0.0f);
  EXPECT_LT(fraction, 1.0f);
  m_ctrl->WalkTo("Quillane", targets[0], nullptr);
  EXPECT_EQ(m_ctrl->state, cl_MovementCtrl::STATE_SPEEDING_UP);
  EXPECT_EQ(m_ctrl->speedFraction, fraction);
  EXPECT_EQ(second.executed, 1);
}

TEST_F(Movement, ObstacleTargetsMoveToTheRimOrWhereTheWalkerMeetsTheCircle) {
  // The walker stands at x = −300, left of the circle of radius 100 at the origin, so the line
  // from it enters the circle at x = −100. A target's y passes through unchanged, as the exact
  // check on y confirms.
  m_ctrl->locator.SetPos(tPoint(-300.0f, 0.0f, 0.0f));
  const tPointList circle = {tPoint(0.0f, 0.0f, 100.0f)};  // x, z, radius
  const struct {
    tPoint target, expected;
  } cases[] = {
      {{70.0f, 5.0f, 0.0f}, {100.0f, 5.0f, 0.0f}},    // 0.7 of the radius: along the centre line
      {{0.0f, 0.0f, -70.0f}, {0.0f, 0.0f, -100.0f}},  // the same on another side
      {{50.0f, 0.0f, 0.0f}, {-100.0f, 0.0f, 0.0f}},   // 0.5: where the line from the walker enters
      {{200.0f, 0.0f, 0.0f}, {200.0f, 0.0f, 0.0f}},   // outside: untouched
  };
  for (const auto& c : cases) {
    tPoint t = c.target;
    m_ctrl->AvoidObstacles(t, circle);
    EXPECT_NEAR(t.x, c.expected.x, 1e-3f);
    EXPECT_EQ(t.y, c.expected.y);
    EXPECT_NEAR(t.z, c.expected.z, 1e-3f);
  }
  // Through a walk: the stage's circle around another character keeps the walker out.
  const tPoint other = Targets(1, 250.0f).at(0);
  testsupport::cl_StageWorldStandIn stage;
  stage.obstacles.emplace_back("Odo", tPoint(other.x, other.z, 55.0f));
  auto walker = MakeWalker();
  walker->stageWorld = &stage;
  walker->WalkTo("Quillane", other, nullptr);
  RunUntil(*walker, 1.0f / 30.0f, 30.0f);
  EXPECT_GE(std::hypot(walker->GetPosition().x - other.x, walker->GetPosition().z - other.z), 54.0f);
}

TEST_F(Movement, FootstepsSoundTwicePerCycleAndNotWhileSkipping) {
  m_ctrl->footsteps.SetStepSounds("sfx/step_l.ogg", 0.15f, 0.8f, "sfx/step_r.ogg", 0.65f, 0.8f);
  const tPoint far = Targets(1, 350.0f).at(0);
  m_ctrl->WalkTo("Quillane", far, nullptr);
  int wraps = 0;
  float last = 0.0f;
  // Wraps are counted as drops of the walk clip's timer, updated at 60 frames a second.
  while (m_ctrl->state != cl_MovementCtrl::STATE_IDLE) {
    m_ctrl->Update(*m_character, 1.0f / 60.0f);
    // Coming to rest puts the clip back to its start; that is no new cycle.
    if (m_ctrl->walkChannel.timer < last && m_ctrl->state != cl_MovementCtrl::STATE_IDLE) ++wraps;
    last = m_ctrl->walkChannel.timer;
  }
  ASSERT_GE(wraps, 2);
  // Whole cycles sound twice; the last, cut short by the stop, once or twice.
  EXPECT_GE(static_cast<int>(Plays().size()), 2 * wraps);
  EXPECT_LE(static_cast<int>(Plays().size()), 2 * wraps + 2);
  // The sounds must alternate, starting with the left step file. Each must be kind 0, on sound
  // "walk" and channel "PLAYER", with volume within 0.65 to 0.95, pan 1, no looping, and effects
  // ignored.
  for (size_t i = 0; i < Plays().size(); ++i) {
    const st_Play& p = Plays()[i];
    EXPECT_EQ(p.file, i % 2 ? "sfx/step_r.ogg" : "sfx/step_l.ogg");
    EXPECT_EQ(p.kind, 0);
    EXPECT_EQ(p.sound, "walk");
    EXPECT_EQ(p.channel, "PLAYER");
    EXPECT_GE(p.params.volume, 0.65f);
    EXPECT_LE(p.params.volume, 0.95f);
    EXPECT_EQ(p.params.pan, 1.0f);
    EXPECT_FALSE(p.params.loop);
    EXPECT_TRUE(p.params.ignoreFx);
  }

  Plays().clear();
  // While skipping is reported, a walk back to the centre must play no footstep at all.
  quillane::WorldServices().IsSkippingSequence = [] { return true; };
  m_ctrl->WalkTo("Quillane", m_nav->GetCenter(), nullptr);
  RunUntil(*m_ctrl, 1.0f / 60.0f, 30.0f);
  EXPECT_TRUE(Plays().empty());
}

TEST_F(Movement, ASpeedFactorOtherThanOneIgnoresTheCurves) {
  const tPoint far = Targets(1, 350.0f).at(0);
  // Curves are global, so each run loads or clears them first. Each run then uses a fresh walker
  // for 60 frames of 1/30 s, which is 2 s of walking toward the same far point.
  auto walkFor = [&](bool curves, float factor) {
    if (curves) {
      quillane::LoadWalkSpeedCurves(base::ToolPath("characters/walkspeed.xml"));
    } else {
      quillane::ClearWalkSpeedCurves();
    }
    auto w = MakeWalker();
    w->walkSpeedFactor = factor;
    w->WalkTo("Quillane", far, nullptr);
    for (int i = 0; i < 60; ++i) w->Update(*m_character, 1.0f / 30.0f);
    return w->GetPosition();
  };
  // With a factor of 2 the positions match exactly with and without curves. With a factor of 1
  // they must differ, so the curves act there.
  const tPoint a = walkFor(true, 2.0f), b = walkFor(false, 2.0f);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.z, b.z);
  const tPoint c = walkFor(true, 1.0f), d = walkFor(false, 1.0f);
  EXPECT_NE(c.x, d.x);
}

TEST_F(Movement, WithoutAUsableWalkClipTheWalkEndsAtOnce) {
  for (const char* clip : {"", "idle"}) {  // none, and one that covers no distance
    SCOPED_TRACE(clip);
    st_EventLog events;
    auto w = MakeWalker();
    // Replaces the walk clip MakeWalker set. After one 0.1 s update the walk must have ended, the
    // callback run once, and the walker not moved. Each case logs one "cannot walk" warning, two
    // in all.
    w->walkChannel.Play(*m_character, clip, false);
    const tPoint start = w->GetPosition();
    w->WalkTo("Quillane", Targets(1, 300.0f).at(0), new cl_CountingEvent(events));
    w->Update(*m_character, 0.1f);
    EXPECT_EQ(w->state, cl_MovementCtrl::STATE_IDLE);
    EXPECT_EQ(events.executed, 1);
    EXPECT_EQ(w->GetPosition().x, start.x);
  }
  EXPECT_EQ(m_log->count("Warning: Quillane cannot walk"), 2) << m_log->text("\n");
}

TEST_F(Movement, AWalkWithoutAPathNeverResumesTheOldOne) {
  const tPoint far = Targets(1, 350.0f).at(0);
  m_ctrl->WalkTo("Quillane", far, nullptr);
  // Reaching full speed and then braking for one frame leaves the old walk's waypoints in place,
  // as the assertion checks.
  RunUntil(*m_ctrl, 1.0f / 30.0f, 2.0f, cl_MovementCtrl::STATE_FULL_SPEED);
  m_ctrl->Stop();
  m_ctrl->Update(*m_character, 1.0f / 30.0f);
  ASSERT_FALSE(m_ctrl->waypoints.empty());
  // A floor without any faces finds no path at all.
  std::unique_ptr<quillane::cl_NavMesh> none(quillane::cl_NavMesh::Create());
  m_ctrl->navMesh = none.get();
  const tPoint stoppedAt = m_ctrl->GetPosition();
  // The new walk finds no path and must clear the old waypoints, so the walker comes to rest where
  // it stopped instead of resuming toward the far point.
  m_ctrl->WalkTo("Quillane", far, nullptr);
  EXPECT_TRUE(m_ctrl->waypoints.empty());
  RunUntil(*m_ctrl, 1.0f / 30.0f, 5.0f);
  EXPECT_EQ(m_ctrl->state, cl_MovementCtrl::STATE_IDLE);
  EXPECT_EQ(m_ctrl->GetPosition().x, stoppedAt.x);
  EXPECT_EQ(m_ctrl->GetPosition().z, stoppedAt.z);
}

TEST_F(Movement, AnUnusableTurnSpeedTurnsAtSpeedOne) {
  // Zero, negative, NaN and infinite turn speeds each log one warning and turn at speed 1, where a
  // quarter turn takes 1.0 s. At speed 2 the same turn takes 0.5 s.
  for (float speed : {0.0f, -2.0f, std::nanf(""), INFINITY}) {
    m_ctrl->turnSpeed = speed;
    EXPECT_FLOAT_EQ(m_ctrl->TurnBy(std::numbers::pi_v<float> / 2.0f, nullptr), 1.0f);
  }
  EXPECT_EQ(m_log->count("Warning: turn speed"), 4) << m_log->text("\n");
  m_ctrl->turnSpeed = 2.0f;
  EXPECT_FLOAT_EQ(m_ctrl->TurnBy(std::numbers::pi_v<float> / 2.0f, nullptr), 0.5f);
}

TEST_F(Movement, MissingCurvesWalkAtTheNeutralSpeedWithOneLine) {
  // A missing file gives exactly one log line and leaves both curves at the neutral 1.
  quillane::LoadWalkSpeedCurves(base::ToolPath("characters/no_such_file.xml"));
  EXPECT_EQ(m_log->get().size(), 1u) << m_log->text("\n");
  EXPECT_EQ(quillane::EvaluateWalkSpeed(3.0f), 1.0f);
  EXPECT_EQ(quillane::EvaluateWalkSliding(3.0f), 1.0f);
  // half.xml has the walkspeed points (0, 0.5) and (10, 1.5) and no walksliding curve, which logs
  // one line naming it. At x = 5, half way, the speed is 1.0, the mean of the two. At 50, past the
  // last point, it holds 1.5, and sliding stays neutral.
  m_dir.write("half.xml", "<W><F label=\"walkspeed\"><P x=\"0\" y=\"0.5\"/><P x=\"10\" y=\"1.5\"/></F></W>");
  m_log->clear();
  quillane::LoadWalkSpeedCurves(base::ToolPath("half.xml"));
  EXPECT_EQ(m_log->count("walksliding"), 1);
  EXPECT_FLOAT_EQ(quillane::EvaluateWalkSpeed(5.0f), 1.0f);
  EXPECT_FLOAT_EQ(quillane::EvaluateWalkSpeed(50.0f), 1.5f);
  EXPECT_EQ(quillane::EvaluateWalkSliding(3.0f), 1.0f);
}

// A factor that is not a number, 0 or negative would make every walk endless: the curve gives way
// to the neutral factor with one warning, and a walk arrives.
TEST_F(Movement, UnusableFactorsWalkAtTheNeutralSpeedWithOneLineEach) {
  // Each bad value goes into the last walkspeed point and the only walksliding point. Both curves
  // must fall back to 1 with exactly two log lines, and a walk must still arrive within 60 s.
  for (const char* factor : {"nan", "0", "-1"}) {
    SCOPED_TRACE(factor);
    m_dir.write("bad.xml", std::string("<W><F label=\"walkspeed\"><P x=\"0\" y=\"1.2\"/><P x=\"10\" y=\"") + factor +
                               "\"/></F><F label=\"walksliding\"><P x=\"0\" y=\"" + factor + "\"/></F></W>");
    m_log->clear();
    quillane::LoadWalkSpeedCurves(base::ToolPath("bad.xml"));
    EXPECT_EQ(m_log->count("Warning: bad.xml: walkspeed factor"), 1) << m_log->text("\n");
    EXPECT_EQ(m_log->count("Warning: bad.xml: walksliding factor"), 1);
    EXPECT_EQ(m_log->get().size(), 2u) << m_log->text("\n");
    EXPECT_EQ(quillane::EvaluateWalkSpeed(50.0f), 1.0f);
    EXPECT_EQ(quillane::EvaluateWalkSliding(50.0f), 1.0f);
    st_EventLog events;
    auto w = MakeWalker();
    w->WalkTo("Quillane", Targets(1, 150.0f).at(0), new cl_CountingEvent(events));
    RunUntil(*w, 1.0f / 30.0f, 60.0f);
    EXPECT_EQ(w->state, cl_MovementCtrl::STATE_IDLE);
    EXPECT_EQ(events.executed, 1);
  }
  // The curves are cleared, so later tests do not see them.
  quillane::ClearWalkSpeedCurves();
}

}  // namespace
}  // namespace actortest
