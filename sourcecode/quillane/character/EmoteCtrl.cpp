/*
 * Gives an actor a set of named facial emotes, each one fixed pose taken near the end of its clip,
 * and fades their weights over time. The emote list is read once from an XML file into a
 * process-wide cache, and each constructor turns it into emotes. PlayEmote only queues a request.
 * Update counts down each request's delay, hands due requests to the matching emotes, then steps
 * every weight toward its target. ApplyPose adds each emote with a visible weight to the caller's
 * pose.
 */
#include "quillane/character/EmoteCtrl.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "base/file/DataPath.h"
#include "base/math/Finite.h"
#include "base/system.h"
#include "graphics/mesh/Animation.h"
#include "graphics/mesh/Skeleton.h"
#include "quillane/actor/ActorDesc.h"
#include "quillane/settings/TweakSettings.h"

namespace quillane {

namespace {

// One child element of the list file; all three attributes must be present for the entry to be
// kept.
struct st_EmoteEntry {
  base::tString<base::BaseString> label, animation, subset;
};

// The emote list is the same for every character, so a scene full of them reads it once.
std::unique_ptr<std::vector<st_EmoteEntry>>& EmoteList() {
  static std::unique_ptr<std::vector<st_EmoteEntry>> list;
  return list;
}

const std::vector<st_EmoteEntry>& ReadEmoteList() {
  auto& list = EmoteList();
  if (list) return *list;
  // The cache is created before reading, so a missing or malformed file leaves an empty list that
  // is kept, not retried, until ForgetEmoteList.
  list = std::make_unique<std::vector<st_EmoteEntry>>();
  base::Variant root;
  if (!base::xml::read_file(root, base::OwnName(cl_EmoteCtrl::kListFile)) || !root.is_element()) return *list;
  for (int i = 0; i < root.size(); ++i) {
    const base::Variant& child = root[i];
    if (!child.is_element()) continue;
    st_EmoteEntry e;
    // An incomplete child is left out without a message: the list's own convention.
    if (!child.get_attribute_string("label", e.label) || !child.get_attribute_string("animation", e.animation) ||
        !child.get_attribute_string("subset", e.subset))
      continue;
    list->push_back(std::move(e));
  }
  return *list;
}

// A delay or fade time from a script: not finite counts as 0.

}  // namespace

// Only the shared cache is dropped, so the next controller rereads the file; controllers already
// built keep their emotes.
void cl_EmoteCtrl::ForgetEmoteList() { EmoteList().reset(); }

cl_EmoteCtrl::cl_EmoteCtrl(cl_ActorDesc* actorDesc) : actor(actorDesc) {
  if (!actor) return;
  for (const st_EmoteEntry& e : ReadEmoteList()) AddEmote(e.label, e.animation, e.subset);
}

// Owns both the queued requests and each emote together with its pose.
cl_EmoteCtrl::~cl_EmoteCtrl() {
  for (st_EmoteRequest* r : pending) delete r;
  for (st_Emote* e : emotes) {
    delete e->pose;
    delete e;
  }
}

void cl_EmoteCtrl::AddEmote(const base::tString<base::BaseString>& label,
                            const base::tString<base::BaseString>& animationName,
                            const base::tString<base::BaseString>& subsetName) {
  base::cl_Animation* clip = actor ? actor->GetAnimation(animationName.c_str()) : nullptr;
  if (!clip) {
    base::sys::Output("ERROR: no animation found for emote %s.\n", label.c_str());
    return;
  }
  base::cl_Skeleton* skeleton = actor->GetSkeleton();
  auto* e = new st_Emote;
  e->label = label;
  e->subsetName = subsetName;
  if (subsetName.size() > 0) e->subset = actor->FindSubset(subsetName.c_str());
  e->pose = new base::cl_Pose(skeleton ? skeleton->GetNumBones() : 0);
  // Takes the pose just short of the clip's end: at 1.98 s of a 2 s clip.
  clip->_SetPose(e->pose, clip->length * 0.99f);
  emotes.push_back(e);
  index.emplace(label, static_cast<int>(emotes.size()) - 1);  // a repeated label keeps the first
}

st_Emote* cl_EmoteCtrl::FindEmote(const base::tString<base::BaseString>& label) {
  const auto it = index.find(label);
  return it == index.end() ? nullptr : emotes[static_cast<size_t>(it->second)];
}

void cl_EmoteCtrl::PlayEmote(const base::tString<base::BaseString>& label, float weight, float fadeTime,
                             float delay) {
  // Non-finite values become 0, so a NaN delay fires on the next Update and a NaN weight hides the
  // emote.
  pending.push_back(new st_EmoteRequest{label, base::finite_or_zero(weight), base::finite_or_zero(fadeTime), base::finite_or_zero(delay)});
}

void cl_EmoteCtrl::Update(float dt) {
  for (auto it = pending.begin(); it != pending.end();) {
    st_EmoteRequest* r = *it;
    r->delay -= dt;
    if (r->delay > 0.0f) {
      ++it;
      continue;
    }
    // The label "all" reaches every emote; any other label reaches every emote carrying it,
    // including repeats that FindEmote never returns.
    const bool all = r->label == "all";
    for (st_Emote* e : emotes) {
      if (!all && !(e->label == r->label)) continue;
      e->targetWeight = r->weight;
      // With no fade the weight jumps at once; otherwise the emote keeps this fade time for the
      // steps below.
      if (r->fadeTime > 0.0f)
        e->fadeTime = r->fadeTime;
      else
        e->weight = r->weight;
    }
    delete r;
    it = pending.erase(it);
  }
  for (st_Emote* e : emotes) {
    // Weight moves linearly by dt/fadeTime per update: a 0.5 s fade with dt 0.1 moves 0.2 a step,
    // so 0 to 1 takes five updates; a zero fade gives a huge step that snaps to the target.
    const float step = e->fadeTime > 0.0f ? dt / e->fadeTime : 1e30f;
    const float d = e->targetWeight - e->weight;
    e->weight = std::fabs(d) <= step ? e->targetWeight : e->weight + (d > 0.0f ? step : -step);
  }
}

void cl_EmoteCtrl::ApplyPose(base::cl_Pose& pose) {
  for (st_Emote* e : emotes) {
    if (e->weight > 0.01f) pose.Add(e->pose, e->subset, e->weight);
  }
  const float fun = FunStuff_Plan9;
  if (fun > 0.0f && !emotes.empty()) pose.FunStuff_Add(emotes[0]->pose, emotes[0]->subset, fun);
}

}  // namespace quillane
