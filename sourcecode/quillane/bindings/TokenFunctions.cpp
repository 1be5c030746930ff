// The script functions that read and change the player's tokens, keep mission values in the
// game state, and move the scene view: zooming onto hotspots and characters, mapping characters
// to scene points and setting the state of scene layers.
#include <algorithm>
#include <cmath>

#include "KRX/ScriptSystem.h"
#include "KRX/runtime/Thread.h"
#include "base/data/Variant.h"
#include "base/data/VariantTools.h"
#include "quillane/bindings/CharacterScript.h"
#include "quillane/character/Character.h"
#include "quillane/hud/TokenBar.h"
#include "quillane/scene/Scene.h"
#include "quillane/scene/SceneElements.h"
#include "quillane/script/ScriptFunctions.h"
#include "quillane/script/ScriptHost.h"
#include "quillane/session/GameStateLookups.h"
#include "quillane/session/InventoryTokens.h"
#include "quillane/session/Session.h"
#include "quillane/session/Stage.h"

namespace script_bindings {

using quillane::cl_Character;
using tScenePoint = base::tVector2<float>;

namespace {

// A dialogue's "Play_" + label function yields the label when it calls UseToken without one.
constexpr int kPlayPrefixLength = 5;
// ZoomIn frames the characters with this much room around them.
constexpr float kZoomMargin = 1.2f;

quillane::cl_Session* CurrentSession() { return quillane::GetSession(); }

// The scene of the stage that scripts act on; null when there is no stage or the stage has no
// scene.
quillane::cl_Scene* ScriptScene() {
  quillane::cl_Stage* stage = GetScriptStage();
  return stage ? stage->GetScene() : nullptr;
}

// Finds the game-state value at "Missions/" plus the key, so the key "door" reads "Missions/door".
// It is null with no session or no key. With create set, missing steps of the path are made.
// Without it, a missing value stays null.
base::Variant* MissionsValue(const char* key, bool create) {
  quillane::cl_Session* session = CurrentSession();
  if (!session || !key) return nullptr;
  base::Variant& state = *session->GetGameState();
  // Only a creating call turns a state that is not yet an element into one named "GameState". A
  // read leaves the state untouched.
  if (create && !state.is_element()) state.set_element("GameState");
  base::String path("Missions/");
  path += key;
  return base::variant_get_attribute_by_path(state, path.c_str(), create);
}

// The token's "use_cnt" (1 when missing) counted up by one.
void CountUse(base::Variant& element) {
  // If use_cnt is absent this stays 0, so the stored count becomes 1.
  int uses = 0;
  element.get_attribute_int("use_cnt", uses);
  element.attribute("use_cnt")->set_int(uses + 1);
}

// The scene point of the character's position raised by lift world units.
tScenePoint RaisedScenePoint(quillane::cl_Scene& scene, const cl_Character& character, float lift) {
  base::tVector3<float> p = character.GetPosition();
  p.y += lift;
  return scene.WorldToScene(p);
}

}  // namespace

// ---- tokens

int GotToken(const char* label) { return quillane::GetTokenCount(label) > 0 ? 1 : 0; }

int GetTokenCnt(const char* label) { return quillane::GetTokenCount(label); }

// Records one use of a held token. The label comes from the first argument, or else from the
// calling script function's name. The count goes up on the token itself and on a "Character" child
// labelled with the calling module's name. The token bar is then told.
void UseToken(KRX::t_Interface& in) {
  base::String label;
  // A missing first argument comes back as null, which sends the label to the caller's name.
  if (const char* given = script::GetArgString(in, 1, nullptr, false)) {
    label = given;
  } else {
    // The caller's name less its "Play_": a shorter name leaves no label, never a read past it.
    const char* caller = in.m_thread ? in.m_thread->GetFunctionName() : nullptr;
    // The first five characters are dropped whatever they are. "Play_Key" gives "Key", and a name
    // of five characters or fewer leaves the label empty.
    if (caller && base::str::len(caller) > kPlayPrefixLength) label = caller + kPlayPrefixLength;
  }
  const char* module = in.m_thread ? in.m_thread->GetModuleName() : nullptr;
  // Passing false finds the token without adding it, so a token not yet acquired is reported
  // rather than created. An empty label is never looked up.
  base::Variant* token = label.empty() ? nullptr : quillane::FindOrAddInventoryToken(label.c_str(), false);
  if (!token) {
    script::ReportError(in, "Token %s has not been acquired yet.", label.c_str());
    return;
  }
  CountUse(*token);
  // Per-user counts are kept only when the thread names a module. These are the entries
  // TimesTokenBeenUsedOn reads back.
  if (module && *module) {
    // The match on the label ignores case, so one module's uses share a single child however its
    // name is cased.
    base::Variant* user = base::variant_find_element_by_attribute_value_case_insensitiv(*token, "label", module);
    if (!user) {
      user = &token->add_element("Character");
      user->attribute("label")->set_string(module);
    }
    CountUse(*user);
  }
  quillane::cl_Session* session = CurrentSession();
  if (cl_TokenBar* bar = session ? session->GetTokenBar() : nullptr) {
    bar->UseToken(label.c_str());
    bar->RefreshTokens();
  }
}

// Returns the use count that UseToken kept under the given user's name on the given token. The
// token defaults to the dialog's current token and the user to the dialog partner. It is 0 with no
// session, no such token, no such user or no count.
int TimesTokenBeenUsedOn(KRX::t_Interface& in) {
  quillane::cl_Session* session = CurrentSession();
  if (!session) return 0;
  const quillane::cl_DialogCtrl& dialog = session->GetDialogCtrl();
  const char* label = script::GetArgString(in, 1, dialog.m_CurrentToken.c_str(), false);
  const char* user = script::GetArgString(in, 2, dialog.m_Partner.c_str(), false);
  base::Variant* token = quillane::FindOrAddInventoryToken(label, false);
  base::Variant* entry =
      token ? base::variant_find_element_by_attribute_value_case_insensitiv(*token, "label", user) : nullptr;
  int uses = 0;
  if (entry) entry->get_attribute_int("use_cnt", uses);
  return uses;
}

// Gives the player a token. The literal target "inventory" adds it at once. Any other target,
// including an empty one, goes through the animated path with flag 2.
void AcquireToken(KRX::t_Interface& in) {
  const char* label = script::GetArgString(in, 1, "default", true);
  script::GetArgBool(in, 2, true, false);  // read for its place; the bar is told flag 2
  base::String target = script::GetArgString(in, 3, "", false);
  quillane::cl_Session* session = CurrentSession();
  cl_TokenBar* bar = session ? session->GetTokenBar() : nullptr;
  // A bar exists only when there is a session, so the session is not null here. In a dialog, an
  // untargeted token takes the dialog partner as its target.
  if (target.empty() && bar && bar->IsDialogMode()) target = session->GetDialogCtrl().m_Partner;
  if (target == "inventory")
    quillane::AcquireTokenDirect(label);
  else
    quillane::AcquireTokenAnimated(label, target.c_str(), 2);
}

// Takes a token away. It checks only that the label has a definition, not that the player holds
// it. The second argument is read and not used.
void LooseToken(KRX::t_Interface& in) {
  const char* label = script::GetArgString(in, 1, "default", true);
  script::GetArgBool(in, 2, true, false);
  if (!quillane::FindTokenDefinition(label)) {
    script::ReportError(in, "Token %s unknown.", label);
    return;
  }
  quillane::LoseTokenFromInventory(label, true);
}

// ---- mission values

void SetValue(KRX::t_Interface& in) {
  quillane::cl_Session* session = CurrentSession();
  // The cancel is forbidden before the key is read, so it holds even when no value can be stored.
  if (session) session->GetActionQueue().ForbidCancel();
  const char* key = script::GetArgString(in, 1, "default", true);
  base::Variant* value = MissionsValue(key, true);
  if (!value) return;
  const KRX::Var* given = in.GetParam(1);
  // The stored kind follows the given one. A number is stored as a float, a string as a string,
  // and a boolean as 1 or 0. Anything else, or nothing given, clears the value to nil.
  if (given && given->IsNumber())
    value->set_float(given->ToFloat());
  else if (given && given->IsString())
    value->set_string(given->GetString());
  else if (given && given->IsBool())
    value->set_int(given->ToBool() ? 1 : 0);
  else
    value->set_nil();
}

// Returns nil for a missing value and for any kind other than number or string.
KRX::Var GetValue(KRX::t_Interface& in) {
  const char* key = script::GetArgString(in, 1, "default", true);
  const base::Variant* value = MissionsValue(key, false);
  if (!value) return KRX::Var();
  // A stored boolean is an int, so it reads back as 1.0 or 0.0.
  if (value->is_number()) return KRX::Var(value->get_float());
  if (value->is_string()) return KRX::Var(value->get_string());
  return KRX::Var();
}

// ---- the view

void ZoomIn(KRX::t_Interface& in) {
  quillane::cl_Stage* stage = GetScriptStage();
  quillane::cl_Scene* scene = stage ? stage->GetScene() : nullptr;
  if (!scene) return;
  // If the first argument is a string naming a hotspot, the zoom frames the hotspot's outline
  // bounds. Any other first argument falls through to framing characters.
  if (const char* name = script::GetArgString(in, 1, nullptr, false)) {
    if (quillane::cl_SceneHotspot* hotspot = scene->FindHotspot(name)) {
      const base::tRectf bounds = hotspot->outline.GetBounds();
      if (!scene->ZoomToRect(bounds.min.x, bounds.min.y, bounds.max.x, bounds.max.y))
        script::ReportError(in, "ZoomIn: hotspot %s has no area to zoom to.", name);
      return;
    }
  }
  // From here the first argument is a height factor, 1 when absent. A missing or unknown second
  // argument frames the player character. The third, if found, is framed as well.
  const float factor = script::GetArgFloat(in, 1, 1.0f, false);
  cl_Character* who = FindCharacter(script::GetArgString(in, 2, nullptr, false));
  if (!who) who = stage->GetPlayerCharacter();
  if (!who) return;
  base::tRectf r = stage->GetCharacterScreenRect(who);
  if (cl_Character* other = FindCharacter(script::GetArgString(in, 3, nullptr, false))) {
    const base::tRectf o = stage->GetCharacterScreenRect(other);
    r.extend(o.min).extend(o.max);
  }
  // The corners turn into scene points, then the box grows by kZoomMargin about its centre. With
  // a=(100,50) and b=(200,250) the centre is (150,150), and the box becomes left 90, top 30, right
  // 210, bottom 270. A factor of 0.5 then moves the bottom to 30+240*0.5=150.
  const tScenePoint a = scene->ScreenToScene(r.min.x, r.min.y), b = scene->ScreenToScene(r.max.x, r.max.y);
  const tScenePoint centre((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
  float left = centre.x + (a.x - centre.x) * kZoomMargin, top = centre.y + (a.y - centre.y) * kZoomMargin;
  float right = centre.x + (b.x - centre.x) * kZoomMargin, bottom = centre.y + (b.y - centre.y) * kZoomMargin;
  bottom = top + (bottom - top) * factor;
  // Only the bottom is limited, to the scene's height. The top and the sides stay as computed.
  bottom = std::min(bottom, scene->GetHeight());
  // An empty frame would mean an endless zoom: the view stays as it was.
  if (!(right - left > 0.0f) || !(bottom - top > 0.0f) || !std::isfinite(right - left) ||
      !std::isfinite(bottom - top)) {
    script::ReportError(in, "ZoomIn: nothing to zoom to (factor %g).", static_cast<double>(factor));
    return;
  }
  scene->ZoomToRect(left, top, right, bottom);
}

void ZoomOut() {
  if (quillane::cl_Scene* scene = ScriptScene()) scene->SetZoom(1.0f);
}

// Frames a character between two marks at heights low and high, scaled by the scene's character
// scale. The box is 1.6 times as wide as it is tall and moved sideways by shift. For a.y=400 and
// b.y=200, h is 200 and w is 320. With low 0, high 100 and shift 10, m=200*10/100=20, so the box
// runs from b.x-180 to a.x+140.
void ZoomOnCharacter(const char* name, float low, float high, float shift) {
  quillane::cl_Scene* scene = ScriptScene();
  cl_Character* character = GetCharacterOrReport(name);
  if (!scene || !character) return;
  // The shift is measured against the height between the two marks, which must differ.
  if (high == low || !std::isfinite(high - low)) {
    KRX::ReportError("ZoomOnCharacter: low and high must differ (both %g).\n", static_cast<double>(low));
    return;
  }
  // The marks are multiplied by this scale, so they are given in units of the character's size.
  const float s = scene->GetCharacterScale();
  const tScenePoint a = RaisedScenePoint(*scene, *character, s * low);
  const tScenePoint b = RaisedScenePoint(*scene, *character, s * high);
  const float h = a.y - b.y, w = 1.6f * h, m = h * shift / (high - low);
  if (!scene->ZoomToRect(b.x - w * 0.5f - m, b.y, a.x + w * 0.5f - m, a.y))
    KRX::ReportError("ZoomOnCharacter: %s gives no area to zoom to.\n", name);
}

namespace {

// The scene point of the character; false (reported) for no name or no such character.
bool CharacterScenePoint(const char* name, tScenePoint& out) {
  quillane::cl_Scene* scene = ScriptScene();
  cl_Character* character = GetCharacterOrReport(name);
  if (!scene || !character) return false;
  out = RaisedScenePoint(*scene, *character, 0.0f);
  return true;
}

}  // namespace

// -1 stands for no name, no such character or no scene, and that failure has already been
// reported. ScenePosY uses the same convention.
float ScenePosX(const char* name) {
  tScenePoint p;
  return CharacterScenePoint(name, p) ? p.x : -1.0f;
}

float ScenePosY(const char* name) {
  tScenePoint p;
  return CharacterScenePoint(name, p) ? p.y : -1.0f;
}

// A missing time is passed on as -1.
void SetLayerState(KRX::t_Interface& in) {
  const char* layer = script::GetArgString(in, 1, "default", true);
  const float value = script::GetArgFloat(in, 2, 0.0f, true);
  const float time = script::GetArgFloat(in, 3, -1.0f, false);
  quillane::SetLayerStateValue(layer, value, time);
}

}  // namespace script_bindings
