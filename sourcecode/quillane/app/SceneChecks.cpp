/*
 * Tests of what the running game shows, each returning true on a pass or false with a reason
 * written to *why. CheckPicture reads the screen back and judges its colours. cl_AnswerLog
 * remembers, per scene and hotspot label, which clicks drew a reply, and Hotspots checks every
 * hotspot of the current scene against that record or against the hotspot table and tooltips.
 * FindScreenFace projects two bones of a character onto the screen to get a face's centre, height
 * and turn from the camera. CheckFace and CheckBubble build on it to judge a face's size and where
 * a speech box stands.
 */
#include "quillane/app/SceneChecks.h"

#include <cmath>
#include <numbers>
#include <sstream>
#include <unordered_set>
#include <vector>

#include "base/data/Variant.h"
#include "base/system.h"
#include "graphics/Camera.h"
#include "graphics/mesh/Skeleton.h"
#include "platform/gpu/Device.h"
#include "quillane/actor/ActorDesc.h"
#include "quillane/character/Character.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/minigames/MinigameManager.h"
#include "quillane/scene/Scene.h"
#include "quillane/session/GameActionQueue.h"
#include "quillane/session/Session.h"
#include "quillane/session/SpeechLayout.h"
#include "quillane/session/Stage.h"
#include "quillane/world/WorldServices.h"
#include "win32dx9/DX9GraphicsDevice.h"

namespace {

// Gives the session's scene, or null with the reason set; callers still test the session
// themselves.
quillane::cl_Scene* CurrentScene(std::string* why) {
  quillane::cl_Session* session = quillane::GetSession();
  quillane::cl_Scene* scene = session ? session->GetScene() : nullptr;
  if (!scene) *why = "no scene is shown";
  return scene;
}

// Linear search for the first entry whose "label" attribute equals label; entries without that
// attribute are passed over, and null means no match.
const base::Variant* HotspotEntry(const base::Variant& table, const base::String& label) {
  for (int i = 0; i < table.size(); ++i) {
    base::String entryLabel;
    if (table[i].get_attribute_string("label", entryLabel) && entryLabel == label) return &table[i];
  }
  return nullptr;
}

}  // namespace

// Only the argument "scene" is known. A shown scene passes when it has more than 2000 distinct
// colours and not a single strongly magenta pixel.
bool CheckPicture(const std::string& argument, std::string* why) {
  if (argument != "scene") {
    *why = "unknown picture check \"" + argument + "\"";
    return false;
  }
  win32dx9::cl_DX9GraphicsDevice* graphics = win32dx9::cl_DX9GraphicsDevice::GetInstance();
  std::vector<uint32_t> shown;
  uint32_t width = 0, height = 0;
  if (!graphics || graphics->GetDevice()->ReadScreen(&shown, &width, &height) != gpu::kOk) {
    *why = "the screen cannot be read";
    return false;
  }
  std::unordered_set<uint32_t> colours;
  size_t magenta = 0;
  for (uint32_t p : shown) {
    // The top byte is masked off, so pixels differing only there count as one colour.
    colours.insert(p & 0xFFFFFFu);
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // Red and blue above 200 with green below 60 counts: 0xFF00FF adds 1, 0x808080 adds 0.
    magenta += r > 200 && g < 60 && b > 200;
  }
  if (colours.size() > 2000 && magenta == 0) return true;
  *why = std::to_string(colours.size()) + " colours and " + std::to_string(magenta) + " magenta pixels";
  return false;
}

// The first call for a label fixes the scene it was clicked in, and later calls reuse it until
// some reply is seen. A reply is a speak action at the front of the queue, a running mini-game, a
// pending transit, or the frame leaving its "Session" state. Then "scene/label" is recorded and
// the pending entry dropped, so a later click on the same label starts afresh. For example, "door"
// clicked in Office before a transit is recorded as "Office/door".
bool cl_AnswerLog::Answered(const std::string& label, std::string* why) {
  quillane::cl_Session* session = quillane::GetSession();
  cl_GameFrame* frame = GetGameFrame();
  quillane::cl_Scene* scene = CurrentScene(why);
  if (!session || !frame || !scene) return false;
  const quillane::st_GameAction* action = session->GetActionQueue().GetFirstForegroundAction();
  const quillane::cl_MinigameManager* games = session->GetMinigameManager();
  const bool spoken = action && action->m_kind == quillane::ACTION_SPEAK;
  const bool played = games && games->IsRunning();
  const bool left = session->IsTransitPending() || std::string(frame->GetStateName()) != "Session";
  // Counted for the scene the click was made in, which a transit may since have replaced.
  std::string& clickedIn = m_clickedIn[label];
  if (clickedIn.empty()) clickedIn = scene->GetName().c_str();
  if (spoken || played || left) {
    m_answered.insert(clickedIn + "/" + label);
    m_clickedIn.erase(label);
    return true;
  }
  *why = action ? std::string("the action under way is \"") + quillane::GetGameActionKindName(action->m_kind) + "\""
                : "nothing answers yet";
  return false;
}

// With "answered", every hotspot of the current scene must have an answered click recorded under
// this scene's name. With "labelled", each needs a hotspot-table entry of type "game" with a
// non-empty display_name, plus a non-empty tooltip.
bool cl_AnswerLog::Hotspots(const std::string& argument, std::string* why) {
  quillane::cl_Session* session = quillane::GetSession();
  quillane::cl_Scene* scene = CurrentScene(why);
  if (!session || !scene) return false;
  const std::string prefix = std::string(scene->GetName().c_str()) + "/";
  for (const quillane::cl_SceneHotspot* hotspot : scene->HotSpots) {
    const std::string label = hotspot->label.c_str();
    // Any other argument runs the table checks first, so an unknown word fails there with a
    // hotspot's reason, or with the unknown-check reason once every hotspot passes or the scene
    // has none.
    if (argument == "answered") {
      if (!m_answered.count(prefix + label)) {
        *why = "no click on " + label + " was answered";
        return false;
      }
      continue;
    }
    const base::Variant* entry = HotspotEntry(session->GetHotspotTable(), hotspot->label);
    base::String type, name;
    if (!entry || !entry->get_attribute_string("type", type) || type != "game" ||
        !entry->get_attribute_string("display_name", name) || name.empty()) {
      *why = label + " has no caption of type \"game\" in the hotspot table";
      return false;
    }
    base::tString<base::BaseUnicodeString> tooltip;
    bool special = false;
    const auto& services = quillane::WorldServices();
    // The tooltip service may be unset, which fails like an empty tooltip.
    if (!services.GetTooltipText || !services.GetTooltipText(label.c_str(), tooltip, 0.0f, special) ||
        tooltip.empty()) {
      *why = label + " has no tooltip";
      return false;
    }
  }
  if (argument == "labelled" || argument == "answered") return true;
  *why = "unknown hotspot check \"" + argument + "\"";
  return false;
}

// ---- faces

bool FindScreenFace(const std::string& name, st_ScreenFace& face) {
  // Fails when the stage, the character, its actor's skeleton, the scene or either bone is
  // missing.
  quillane::cl_Session* session = quillane::GetSession();
  quillane::cl_Stage* stage = session ? session->GetStage() : nullptr;
  quillane::cl_Character* character = stage ? stage->GetCharacter(name.c_str()) : nullptr;
  quillane::cl_Scene* scene = stage ? stage->GetScene() : nullptr;
  base::cl_Skeleton* skeleton = character && character->actor ? character->actor->GetSkeleton() : nullptr;
  const base::cl_Bone* brow = skeleton ? skeleton->GetBone("Game_Brow_l") : nullptr;
  const base::cl_Bone* lip = skeleton ? skeleton->GetBone("Game_Lip_low") : nullptr;
  if (!scene || !brow || !lip) return false;
  // The skeleton is shared by the figures of one actor: it holds whoever was drawn last.
  skeleton->SetPose(&character->pose);
  const base::Matrix4 world = quillane::cl_ActorDesc::DefaultOrientation() * character->GetTransform();
  base::cl_Camera& camera = scene->GetCamera();
  camera.GetProjectionMatrix();
  // Each bone's point is skinned, then placed in the world by the actor's default orientation
  // times the character's transform before projecting.
  const base::tVector3<float> top = camera.World2Screen(world * (brow->skinMatrix * brow->absPosition));
  const base::tVector3<float> bottom = camera.World2Screen(world * (lip->skinMatrix * lip->absPosition));
  face.x = (top.x + bottom.x) * 0.5f;
  face.y = (top.y + bottom.y) * 0.5f;
  // A brow at y 300 and a lip at y 340 give a centre y of 320 and a height of 80.
  face.height = 2.0f * std::fabs(bottom.y - top.y);
  // The head's forward direction as last drawn, against the way to the camera.
  base::tVector3<float> toCamera = camera.GetPos() - character->headPosition;
  const float length = toCamera.length();
  // A camera standing at the head's position counts as straight ahead, 0°.
  const float cosine = length > 0.0f ? character->headDirection.dot(toCamera) / length : 1.0f;
  // Clamping keeps float rounding past ±1 from making acos return NaN.
  face.degreesOff = std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine))) * 180.0f / std::numbers::pi_v<float>;
  return true;
}

// The argument is "<name> <least height>", e.g. "Odo 120". A face 130 px tall turned 40° passes,
// while one turned 80° fails. If the height is missing or unreadable, the least height is 0.
bool CheckFace(const std::string& argument, std::string* why) {
  constexpr float kShownDegrees = 70.0f;
  std::istringstream words(argument);
  std::string name;
  float wanted = 0.0f;
  words >> name >> wanted;
  st_ScreenFace face;
  if (!FindScreenFace(name, face)) {
    *why = "no face of " + name + " to measure";
    return false;
  }
  const std::string size = std::to_string(static_cast<int>(face.height)) + " px tall, turned " +
                           std::to_string(static_cast<int>(face.degreesOff)) + "° from the camera";
  if (face.height >= wanted && face.degreesOff <= kShownDegrees) return true;
  *why = name + "'s face is " + size;
  return false;
}

// Passes only while the front action is a line spoken by speaker and it lays out a box. That box,
// grown by a frame, must hide no more than half of the speaker's figure, overlap no visible face,
// and stand nearer the speaker's face than any other.
bool CheckBubble(const std::string& speaker, std::string* why) {
  quillane::cl_Session* session = quillane::GetSession();
  quillane::cl_Stage* stage = session ? session->GetStage() : nullptr;
  const quillane::st_GameAction* action = session ? session->GetActionQueue().GetFirstForegroundAction() : nullptr;
  if (!stage || !action || action->m_kind != quillane::ACTION_SPEAK || action->m_object != speaker.c_str()) {
    *why = "no line of " + speaker + " runs";
    return false;
  }
  quillane::cl_SpeechLayout::st_Bubble bubble;
  if (!session->LayOutSpeech(action, bubble)) {
    *why = "the line shows no box";
    return false;
  }
  // The box is grown by 16 px on each side to take in its drawn frame before every test.
  constexpr float kFrame = 16.0f;
  const base::tRectf& box = bubble.box;
  const float left = box.min.x - kFrame, top = box.min.y - kFrame, right = box.max.x + kFrame,
              bottom = box.max.y + kFrame;
  auto place = [](float x, float y) {
    return std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
  };
  const std::string frame = "the box's frame " + place(left, top) + "-" + place(right, bottom);
  const float width = static_cast<float>(base::sys::GetWindowWidth());
  const float height = static_cast<float>(base::sys::GetWindowHeight());
  // The speaker's figure from his chin to his feet, as far as the window shows it: the box must
  // not hide most of it (a box hung from his chin down over him, where it could stand above him).
  st_ScreenFace own;
  if (const quillane::cl_Character* who = stage->GetCharacter(speaker.c_str());
      who && who->visible && !who->hidden && FindScreenFace(speaker, own)) {
    const base::tRectf body = stage->GetCharacterScreenRect(who);
    const float x0 = std::fmax(body.min.x, 0.0f), x1 = std::fmin(body.max.x, width);
    // The figure is taken from the chin, half a face height below the face centre, down to the
    // body rectangle's bottom, clipped to the window.
    const float y0 = std::fmax(own.y + own.height * 0.5f, 0.0f), y1 = std::fmin(body.max.y, height);
    const float covered = std::fmax(std::fmin(x1, right) - std::fmax(x0, left), 0.0f) *
                          std::fmax(std::fmin(y1, bottom) - std::fmax(y0, top), 0.0f);
    // For a clipped figure of 100 by 200 px, an overlap of 12000 px² is more than half its 20000
    // and fails.
    if (x1 > x0 && y1 > y0 && covered > 0.5f * (x1 - x0) * (y1 - y0)) {
      *why = frame + " hides " + speaker + "'s figure below his chin at " + place(own.x, y0);
      return false;
    }
  }
  std::string nearest;
  float nearestDistance = 0.0f;
  for (const quillane::cl_Character* character : stage->GetCharacters()) {
    st_ScreenFace face;
    const std::string name = character->name.c_str();
    if (!character->visible || character->hidden || !FindScreenFace(name, face)) continue;
    // Faces whose centre lies outside the window are ignored for both the overlap and the distance
    // tests.
    if (face.x < 0.0f || face.x >= width || face.y < 0.0f || face.y >= height) continue;
    // A face is taken as a box 0.8 face heights wide and one tall around its centre.
    const float halfWidth = face.height * 0.4f, halfHeight = face.height * 0.5f;
    if (left < face.x + halfWidth && face.x - halfWidth < right && top < face.y + halfHeight &&
        face.y - halfHeight < bottom) {
      *why = frame + " covers " + name + "'s face at " + place(face.x, face.y);
      return false;
    }
    // Distance from the face centre to the nearest point of the framed box, 0 when the centre lies
    // inside it.
    const float dx = std::fmax(std::fmax(left - face.x, face.x - right), 0.0f);
    const float dy = std::fmax(std::fmax(top - face.y, face.y - bottom), 0.0f);
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (nearest.empty() || distance < nearestDistance) nearest = name, nearestDistance = distance;
  }
  // On equal distances the face met first in GetCharacters order stays nearest, since only a
  // strictly smaller distance replaces it.
  if (nearest.empty() || nearest == speaker) return true;
  *why = frame + " stands nearer " + nearest + "'s face than " + speaker + "'s";
  return false;
}
