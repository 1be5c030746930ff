/*
 * Puts a figure on the stage and drives it each frame. SetActor ties it to an actor and a navmesh,
 * sizes the pose buffers to the skeleton and builds a face controller when the actor has facials,
 * so it must come before any pose work. Update advances the script timer, the talk, idle and
 * neutral channels, any special clip and the walk, and keeps the figure on the navmesh floor.
 * UpdatePose layers those channels, the movement and the face into a pose, with optional big-head
 * scaling on top. The render methods draw the member pose in several forms. Render also records
 * head, spine and face points for later queries.
 */
#include "quillane/character/Character.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/math/VectorTools.h"
#include "base/system.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/gfx.h"
#include "graphics/mesh/Animation.h"
#include "graphics/mesh/Skeleton.h"
#include "graphics/Texture.h"
#include "quillane/actor/ActorDesc.h"
#include "quillane/character/FacialCtrl.h"
#include "quillane/core/Event.h"
#include "quillane/settings/TweakSettings.h"
#include "quillane/world/WorldServices.h"

namespace quillane {

namespace {

constexpr float kRayHeight = 1000.0f;   // floor rays start this far above the character
constexpr float kMoveEpsilon = 0.0001f;  // smaller moves keep the height
constexpr float kHeadProbe = 20.0f;      // head and spine directions: this far along the bone's z

// False for a null action, and false when the world offers no way to read an action's kind.
bool IsAction(const st_GameAction* action, en_GameActionKind kind) {
  return action && WorldServices().GetActionKind && WorldServices().GetActionKind(action) == kind;
}

// Widens rect to the pixels of the floor square of half-side radius around at, seen through the
// camera (a pixel more each way, for rounding); false when a corner is not in front of the eye.
// In front of it, the drawn square lies within its corners' projected hull.
bool WidenBySpot(const base::cl_Camera& camera, const tPoint& at, float radius, base::tRectf& rect) {
  for (const float dx : {-radius, radius})
    for (const float dz : {-radius, radius}) {
      const tPoint corner = at + tPoint(dx, 0.0f, dz);
      // Written as a negated test so that a NaN distance also counts as not in front.
      if (!(camera.GetZDistance(corner) < 0.0f)) return false;
      const tPoint screen = camera.World2Screen(corner);
      rect.extend(base::tVector2<float>(screen.x - 1.0f, screen.y - 1.0f));
      rect.extend(base::tVector2<float>(screen.x + 1.0f, screen.y + 1.0f));
    }
  return true;
}

}  // namespace

bool cl_Character::s_debugDisplay = false;
// While null, UpdatePose traces nothing.
cl_Character::tPoseTrace cl_Character::s_poseTrace = nullptr;

// The properties start as an element named "Properties", so the attribute setters below have
// somewhere to write.
cl_Character::cl_Character() { properties.set_element("Properties"); }

cl_Character::~cl_Character() { Destroy(); }

// Brings the character back to its state before SetActor: no actor, no face, empty pose buffers,
// idle and with nothing pending. Calling it again releases nothing twice, because each pointer is
// nulled after its delete.
void cl_Character::Destroy() {
  if (facial) facial->Release();
  delete facial;
  facial = nullptr;
  attachments.clear();
  // Whoever waits on this character's walk is gone with the stage: the callback is not run.
  delete onDone;
  onDone = nullptr;
  waypoints.clear();
  state = STATE_IDLE;
  actionState = ACTION_NONE;
  special.m_pAnimation = nullptr;
  special.done = 1;
  special.SetBoneCount(0);
  pendingAction = nullptr;
  actor = nullptr;
  pose.SetSize(0);
  m_scratch.SetSize(0);
}

// ---- set-up

void cl_Character::SetActor(cl_ActorDesc* actorDesc, i_NavMesh* mesh) {
  actor = actorDesc;
  base::cl_Skeleton* skeleton = actor ? actor->GetSkeleton() : nullptr;
  const int bones = skeleton ? skeleton->GetNumBones() : 0;
  pose.SetSize(bones);
  m_scratch.SetSize(bones);
  special.SetBoneCount(bones);
  if (facial) facial->Release();
  delete facial;
  facial = nullptr;
  if (actor && actor->FindSubset("facials")) facial = new cl_FacialCtrl(static_cast<i_FaceOwner*>(this));
  navMesh = mesh;
  actionState = ACTION_NONE;
  SetDefaultAnimation("walk", "walk");
  SetDefaultAnimation("idle", "idle");
  SetDefaultAnimation("talk", "talk");
  neutralChannel.crossFade = idleChannel.crossFade = talkChannel.crossFade = 1;
  // Idle starts fully weighted, so a new character stands in its idle clip from the first frame.
  idleChannel.bias = idleChannel.targetBias = 1.0f;
  turnSpeed = GetAnimationSpeed("turnaround_ccw");
}

// Matches the category exactly. A null category becomes "" and only prints the message. The idle
// clock is randomized only when Play reports success.
void cl_Character::SetDefaultAnimation(const char* category, const char* animName, bool fade) {
  const std::string c = category ? category : "";
  if (c == "walk") {
    walkChannel.Play(*this, animName, fade);
  } else if (c == "talk") {
    talkChannel.Play(*this, animName, fade);
  } else if (c == "idle") {
    if (idleChannel.Play(*this, animName, fade)) idleChannel.RandomizeTimer();
  } else if (c == "neutral") {
    neutralChannel.Play(*this, animName, fade);
  } else {
    base::sys::Output("default animation category %s does not exist: try either 'idle' or 'walk'\n", c.c_str());
  }
}

// A null name is stored under "". The "walk" factor is also copied into walkSpeedFactor.
void cl_Character::SetAnimationSpeed(const char* animName, float factor) {
  const base::tString<base::BaseString> key(animName ? animName : "");
  animSpeeds[key] = factor;
  if (key == "walk") walkSpeedFactor = factor;
}

float cl_Character::GetAnimationSpeed(const char* animName) const {
  const auto it = animSpeeds.find(base::tString<base::BaseString>(animName ? animName : ""));
  return it == animSpeeds.end() ? 1.0f : it->second;
}

// Casts a ray straight down from kRayHeight above the point. It fails with no navmesh or no hit,
// and then height is left untouched.
bool cl_Character::FloorHeight(const tPoint& p, float& height) const {
  tPoint hit;
  if (!navMesh || !navMesh->PickRay(p + tPoint(0.0f, kRayHeight, 0.0f), tPoint(0.0f, -1.0f, 0.0f), hit)) return false;
  height = hit.y;
  return true;
}

// Copies the locator and sets targetYaw to the same wrapped yaw, so no turn is left pending. The
// offset works in the character's own frame, where positive z moves back and positive x moves
// left: (10,0,5) means 5 back and 10 left. The navmesh may then change, and the figure drops to
// that floor.
void cl_Character::SetPosition(const base::cl_Locator& at, const tPoint& offset) {
  locator.SetOrientation(at.GetOrientation());
  locator.SetPos(at.GetPos());
  yaw = at.GetYawAngle();
  targetYaw = yaw;
  base::WrapAngle(targetYaw);
  if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f) {
    locator.MoveForward(-offset.z);
    locator.MoveRight(-offset.x);
    locator.MoveUp(offset.y);
  }
  i_NavMesh* found = stageWorld ? stageWorld->FindNavMeshAt(locator.GetPos()) : nullptr;
  if (found && found != navMesh) {
    navMesh = found;
    if (Debug_ScriptWarningLevel > 1) base::sys::Output("%s has been beamed to other navmesh\n", name.c_str());
  }
  float height = 0.0f;
  if (FloorHeight(locator.GetPos(), height)) {
    tPoint p = locator.GetPos();
    p.y = height;
    locator.SetPos(p);
  }
}

// The rotation applies pitch from x, then yaw from -y, then roll from -z.
void cl_Character::SetPosition(const tPoint& position, const tPoint& rotation) {
  base::cl_Locator at;
  at.SetPos(position);
  at.TurnUp(rotation.x);
  at.TurnRight(-rotation.y);
  at.TiltClockwise(-rotation.z);
  SetPosition(at);
}

// ---- actions and properties

void cl_Character::PlaySpecialAnimation(base::cl_Animation* clip, float speed, float blendIn, float blendOut) {
  actionState = ACTION_SPECIAL;
  special.Start(clip, speed, blendIn, blendOut);
}

// A pending play-animation action running as a special clip stays pending, and the speech action
// is not stored. The talk layer still fades in for any speak action. Its clock restarts only when
// the layer was fully off.
void cl_Character::StartSpeaking(st_GameAction* action) {
  if (!(actionState == ACTION_SPECIAL && IsAction(pendingAction, ACTION_PLAY_ANIMATION))) pendingAction = action;
  if (!IsAction(action, ACTION_SPEAK)) return;
  talkChannel.targetBias = 1.0f;
  talkChannel.biasSpeed = 1.0f;
  if (!(talkChannel.bias > 0.0f)) talkChannel.timer = 0.0f;  // the talk clip starts from its beginning
}

// With no line, speech stops and nothing is left pending. When the given line is pending, it stops
// and is cleared. Another pending speech line is left alone. A pending action that is not speech
// stops the lips and talk layer but stays pending.
void cl_Character::StopSpeaking(const st_GameAction* line) {
  const bool speaking = IsAction(pendingAction, ACTION_SPEAK);
  if (line && pendingAction != line && speaking) return;
  if (speaking || line) {
    StopLipsync();
    talkChannel.targetBias = 0.0f;
    talkChannel.biasSpeed = 1.0f;
  }
  if (!line || pendingAction == line) pendingAction = nullptr;
}

// Each face call does nothing on a character without a face.
void cl_Character::StartLipsync(const base::Binary& data) {
  if (facial) facial->StartLipsync(data);
}
void cl_Character::StopLipsync() {
  if (facial) facial->StopLipsync();
}
void cl_Character::SetEyeTarget(const base::tString<base::BaseString>& target, float weight) {
  if (facial) facial->SetEyeTarget(target, weight);
}
void cl_Character::SetLookTarget(const base::tString<base::BaseString>& target, float weight) {
  if (facial) facial->SetLookTarget(target, weight);
}
void cl_Character::UpdateControllers(float dt) {
  if (facial) facial->Update(dt);
}

// True only when "ignore" reads as exactly 1. A missing attribute means not ignored.
bool cl_Character::IsIgnored() const {
  int v = 0;
  return properties.get_attribute_int("ignore", v) && v == 1;
}
void cl_Character::SetIgnored(bool ignored) { properties.attribute("ignore")->set_int(ignored ? 1 : 0); }
bool cl_Character::HasAvoidance() const {
  // Starting at 1 makes avoidance on by default when the property is missing.
  int v = 1;
  properties.get_attribute_int("avoidance", v);
  return v == 1;
}
void cl_Character::SetAvoidance(bool avoidance) { properties.attribute("avoidance")->set_int(avoidance ? 1 : 0); }
void cl_Character::SetPropertyFloat(const char* property, float value) {
  if (base::Variant* v = properties.attribute(property)) v->set_float(value);
}
bool cl_Character::GetPropertyFloat(const char* property, float& out) const {
  return properties.get_attribute_float(property, out);
}
// Without a stage world the class default radius is used.
float cl_Character::GetAvoidanceRadius() const {
  return stageWorld ? stageWorld->GetAvoidanceRadius() : i_StageWorld::kDefaultAvoidanceRadius;
}

// ---- the frame

bool cl_Character::IsQuiet() const {
  if (actionState != ACTION_NONE || state != STATE_IDLE || talkChannel.bias > 0.0f) return false;
  st_WorldServices& world = WorldServices();
  if (!world.IsDialogActive || !world.IsDialogActive()) return true;
  const char* partner = world.GetDialogPartner ? world.GetDialogPartner() : nullptr;
  return !(name == "Quillane" || (partner && name == partner));
}

// The height is zeroed while timers, channels and movement run, so movement works in the flat
// plane. Slapstick runs walkers at four times speed and other actions at two.
void cl_Character::Update(float dt) {
  const tPoint before = GetPosition();
  tPoint flat = before;
  flat.y = 0.0f;
  locator.SetPos(flat);

  if (FunStuff_Slapstick) {
    if (state != STATE_IDLE)
      dt *= 4.0f;
    else if (actionState != ACTION_NONE)
      dt *= 2.0f;
  }

  timerDelay -= dt;
  if (timerDelay < 0.0f) {
    float next = 0.0f;
    const en_TimerCall call = stageWorld ? stageWorld->CallCharacterTimer(name.c_str(), next) : en_TimerCall::NONE;
    // A running timer script is polled every frame. A finished one sets the next delay. Anything
    // that is not positive or not finite parks the timer at kNoTimer.
    if (call == en_TimerCall::RUNNING) {
      // Asked again next frame: the script's result sets the delay once it has ended.
      timerDelay = 0.0f;
    } else {
      timerDelay = call == en_TimerCall::DONE ? next : 0.0f;
      // No timer function, or one that asks for no further call: wait a day.
      if (!(timerDelay > 0.0f) || !std::isfinite(timerDelay)) timerDelay = kNoTimer;
    }
  }

  talkChannel.Update(*this, FunStuff_Slapstick ? dt * 1.4f : dt);
  idleChannel.Update(*this, dt * (actor ? actor->idleSpeed : 1.0f));

  const bool quiet = IsQuiet();
  if (quiet)
    quietTime += dt;
  else
    quietTime = 0.0f;
  // Once quiet for longer than kQuietNeutral, the neutral layer fades out. A busy character fades
  // it back in at 1.5. A character quiet for a shorter time keeps the current target.
  if (quietTime > kQuietNeutral) {
    neutralChannel.targetBias = 0.0f;
    neutralChannel.biasSpeed = 1.0f;
  } else if (!quiet) {
    neutralChannel.targetBias = 1.0f;
    neutralChannel.biasSpeed = 1.5f;
  }
  if (neutralChannel.GetAnimName().size() > 0) neutralChannel.Update(*this, dt);

  StepAngle(dt);

  // A finished special clip restarts the idle clock when it had no blend-out. Only a pending
  // play-animation action is reported finished and cleared.
  if (actionState == ACTION_SPECIAL && special.Advance(dt)) {
    actionState = ACTION_NONE;
    if (special.blendOut == 0.0f) idleChannel.timer = 0.0f;
    if (IsAction(pendingAction, ACTION_PLAY_ANIMATION)) {
      if (WorldServices().FinishAction) WorldServices().FinishAction(pendingAction);
      pendingAction = nullptr;
    }
  }

  if (state != STATE_IDLE) cl_MovementCtrl::Update(*this, dt);

  // Back to the real height; a walker follows the floor, by at most the distance walked.
  tPoint p = GetPosition();
  // The old height comes back, so moved has no vertical part. Past kMoveEpsilon, the height may
  // follow the floor by no more than the horizontal distance walked. A 3-unit step under a floor
  // 10 units higher climbs 3.
  p.y = before.y;
  const tPoint moved = p - before;
  if (std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z) > kMoveEpsilon) {
    float height = 0.0f;
    if (FloorHeight(p, height)) {
      const float h = std::sqrt(moved.x * moved.x + moved.z * moved.z);
      p.y += std::clamp(height - p.y, -h, h);
    }
  }
  locator.SetPos(p);

  if (facial) facial->Update(dt);
}

// Layers are applied in order, each over the last: idle, then neutral when it has a clip, talk,
// special during an action, and movement. All weights are set to 1 before the face is added. The
// trace hook sees the pose after each step.
void cl_Character::UpdatePose(base::cl_Pose& target) {
  base::cl_Skeleton* skeleton = actor ? actor->GetSkeleton() : nullptr;
  if (!skeleton) return;
  const int bones = skeleton->GetNumBones();
  m_scratch.SetSize(bones);
  target.SetSize(bones);
  auto trace = [&](const char* step) {
    if (s_poseTrace) s_poseTrace(step, target);
  };
  idleChannel.ApplyBase(target);
  trace("idle");
  if (neutralChannel.GetAnimName().size() > 0) {
    neutralChannel.ApplyOverlay(target, m_scratch);
    trace("neutral");
  }
  talkChannel.ApplyOverlay(target, m_scratch);
  trace("talk");
  if (actionState == ACTION_SPECIAL) {
    special.AffectPose(target);
    trace("special");
  }
  ApplyMovementPose(*this, target, m_scratch);
  trace("movement");
  target.SetWeights(1.0f);
  trace("weights");
  if (facial) {
    facial->ApplyPose(target);
    trace("face");
  }

  // The head takes the big-head factor and the wrists take half its change, so 2 gives wrists of
  // 1.5. Missing bones and bone index 0 are left as they are.
  const float b = FunStuff_BigHeadMode;
  if (b != 1.0f) {
    const float wrist = 1.0f + (b - 1.0f) * 0.5f;
    const struct {
      const char* bone;
      float s;
    } scaled[] = {{"Game_Head", b}, {"Game_Wrist_r", wrist}, {"Game_Wrist_l", wrist}};
    for (const auto& e : scaled) {
      const int i = skeleton->GetBoneIndex(e.bone);
      if (i > 0 && i < target.GetNumBones()) target[i].scale = {e.s, e.s, e.s};
    }
    trace("bighead");
  }
}

// ---- drawing

base::Matrix4 cl_Character::ModelMatrix() { return cl_ActorDesc::DefaultOrientation() * GetTransform(); }

// Draws nothing when not visible, when hidden, or without an actor, and then the published head
// and face points keep their old values. The debug overlay draws a 32-segment circle at half the
// avoidance radius. It adds a triangle whose tip points along yaw, with its back corners at ±150
// degrees.
void cl_Character::Render(base::cl_Camera* camera) {
  if (!visible || hidden || !actor) return;
  if (s_debugDisplay) {
    const uint32_t blue = 0xFF0000FFu;
    const float r = GetAvoidanceRadius() * 0.5f;
    const tPoint c = GetPosition();
    auto corner = [&](float a) { return c + tPoint(std::sin(a) * r, 0.0f, std::cos(a) * r); };
    const tPoint a = corner(yaw), b = corner(yaw + 150.0f * std::numbers::pi_v<float> / 180.0f), d = corner(yaw + 210.0f * std::numbers::pi_v<float> / 180.0f);
    for (int k = 0; k < 32; ++k)
      gfx::DrawLine3D(corner(2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / 32.0f),
                      corner(2.0f * std::numbers::pi_v<float> * static_cast<float>(k + 1) / 32.0f), blue);
    gfx::DrawLine3D(a, b, blue);
    gfx::DrawLine3D(b, d, blue);
    gfx::DrawLine3D(d, a, blue);
  }
  base::cl_Skeleton* skeleton = actor->GetSkeleton();
  if (skeleton) skeleton->SetPose(&pose);
  actor->RenderModel(GetTransform(), camera);
  if (facial) facial->Render(0);
  RenderAttachments(camera);
  PublishHeadSpineAndFace();
}

// Each direction comes from the bone's z axis, taken from rotation entries 8 to 10 and carried
// kHeadProbe along. It goes through the skin and model matrices and is normalized unless its
// length is zero. The face counts as drawn only when both the brow and lower-lip bones exist.
void cl_Character::PublishHeadSpineAndFace() {
  base::cl_Skeleton* skeleton = actor ? actor->GetSkeleton() : nullptr;
  if (!skeleton) return;
  const base::Matrix4 world = ModelMatrix();
  for (const char* boneName : {"Game_Head", "Game_Spine_C"}) {
    const base::cl_Bone* bone = skeleton->GetBone(boneName);
    if (!bone) continue;
    const tPoint zAxis(bone->absRotation.m[8], bone->absRotation.m[9], bone->absRotation.m[10]);
    const tPoint from = world * (bone->skinMatrix * bone->absPosition);
    const tPoint to = world * (bone->skinMatrix * (bone->absPosition + zAxis * kHeadProbe));
    tPoint dir = to - from;
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (length > 0.0f) dir *= 1.0f / length;
    if (bone->name == "Game_Head") {
      headPosition = from;
      headDirection = dir;
    } else {
      spineDirection = dir;
    }
  }
  // Where the face is on show: a spoken line's box keeps off it.
  const base::cl_Bone* brow = skeleton->GetBone("Game_Brow_l");
  const base::cl_Bone* lip = skeleton->GetBone("Game_Lip_low");
  m_faceDrawn = brow && lip;
  if (!m_faceDrawn) return;
  m_drawnBrow = world * (brow->skinMatrix * brow->absPosition);
  m_drawnLip = world * (lip->skinMatrix * lip->absPosition);
}

// False until a Render has found both face bones. Until then, brow and lip are untouched.
bool cl_Character::GetDrawnFace(tPoint& brow, tPoint& lip) const {
  if (!m_faceDrawn) return false;
  brow = m_drawnBrow, lip = m_drawnLip;
  return true;
}

// The same pose, drawn once through a matrix that flips y.
void cl_Character::RenderMirror(base::cl_Camera* camera) {
  if (!visible || hidden || !actor) return;
  if (base::cl_Skeleton* skeleton = actor->GetSkeleton()) skeleton->SetPose(&pose);
  base::Matrix4 mirror;
  mirror.scaling(1.0f, -1.0f, 1.0f);
  actor->RenderModel(GetTransform() * mirror, camera);
}

// Draws the figure flattened in one colour, with culling off. The texture factor and
// constant-colour flag are restored afterwards.
void cl_Character::RenderProjectedShadow(float a, float b, const tPoint& pivot, uint32_t colour,
                                         base::cl_Camera* camera) {
  if (!visible || hidden || !actor) return;
  if (base::cl_Skeleton* skeleton = actor->GetSkeleton()) skeleton->SetPose(&pose);
  base::Matrix4 flatten;
  gfx::MakeFlattenMatrix(flatten, a, b, pivot);
  const uint32_t oldFactor = gfx::GetTextureFactor();
  const bool oldConstant = gfx::IsModelConstantColor();
  gfx::SetTextureFactor(colour);
  gfx::SetModelConstantColor(true);
  gfx::SetCullNone(true, false);
  actor->RenderModel(GetTransform() * flatten, camera);
  gfx::SetCullNone(false, true);
  gfx::SetModelConstantColor(oldConstant);
  gfx::SetTextureFactor(oldFactor);
}

// Draws floor spots under the hip (radius 55) and both ankles (radius 38). It returns true without
// drawing when nothing is shown. It returns false once a spot corner is not in front of the
// camera, and after that later spots no longer widen drawn. Drawn is widened only when both the
// camera and drawn are given.
bool cl_Character::RenderBlobShadow(const base::cl_Camera* camera, base::tRectf* drawn) {
  base::cl_Skeleton* skeleton = actor ? actor->GetSkeleton() : nullptr;
  gfx::cl_Texture* blob = gfx::TextureExists("blobb");
  if (!visible || hidden || !skeleton || !blob) return true;
  gfx::SetTexture(0, blob);
  gfx::SetBlendAlpha(true);  // a soft spot: only its alpha darkens the floor
  // The spots overlap in one plane: with depth writes the later ones would fight the earlier.
  gfx::EnableZWrite(false);
  const base::Matrix4 world = ModelMatrix();
  bool bounded = true;
  const struct {
    const char* bone;
    float radius;
  } spots[] = {{"Game_Hip", 55.0f}, {"Game_Ankle_l", 38.0f}, {"Game_Ankle_r", 38.0f}};
  for (const auto& s : spots) {
    const base::cl_Bone* bone = skeleton->GetBone(s.bone);
    if (!bone) continue;
    // On the floor under the bone: a spot at the hip's own height would cut through the figure.
    tPoint at = world * (bone->skinMatrix * bone->absPosition);
    at.y = GetPosition().y;
    gfx::DrawQuad3D(at, tPoint(s.radius, 0.0f, 0.0f), tPoint(0.0f, 0.0f, s.radius));
    if (camera && drawn) bounded = bounded && WidenBySpot(*camera, at, s.radius, *drawn);
  }
  gfx::EnableZWrite(true);
  return bounded;
}

// Each attachment is scaled, then placed at its bone's position and rotation, then carried by the
// skin and character transforms. An index that is outside the skeleton is printed and skipped on
// every call.
void cl_Character::RenderAttachments(base::cl_Camera* camera) {
  base::cl_Skeleton* skeleton = actor ? actor->GetSkeleton() : nullptr;
  for (const st_Attachment& a : attachments) {
    const base::cl_Bone* bone =
        skeleton && a.boneIndex >= 0 && a.boneIndex < skeleton->GetNumBones() ? skeleton->GetBoneByIndex(a.boneIndex)
                                                                               : nullptr;
    if (!bone) {
      base::sys::Output("ERROR: cl_Character::RenderAttachments(). Bone index %d not found\n", a.boneIndex);
      continue;
    }
    base::Matrix4 world;
    world.scaling(a.scale, a.scale, a.scale);
    world.translate(bone->absPosition);
    world = world * bone->absRotation * bone->skinMatrix * GetTransform();
    // RenderModel puts the figures' orientation in front itself.
    actor->RenderModel(world, camera);
  }
}

// Uses the "system" font when one exists. Each block moves the cursor on for the next.
void cl_Character::RenderDebugInfo(base::tVector2<float>& cursor) {
  if (gfx::cl_Font* system = gfx::FontExists("system")) gfx::SetFont(system);
  idleChannel.DrawDebug(cursor, "Idle");
  neutralChannel.DrawDebug(cursor, "Neutral");
  talkChannel.DrawDebug(cursor, "Talk");
  if (facial) facial->DrawDebug(cursor);
}

}  // namespace quillane
