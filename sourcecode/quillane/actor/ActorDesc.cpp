// cl_ActorDesc: construction, release, the look-ups up the parent chain and drawing. Loading and
// the compiled file are in ActorImport.cpp and ActorFile.cpp.
#include "quillane/actor/ActorDesc.h"

#include <cstdio>
#include <cstring>
#include <numbers>

#include "base/math/Quaternion.h"
#include "base/system.h"
#include "graphics/Camera.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/Skeleton.h"
#include "graphics/model/Model.h"
#include "quillane/actor/ActorRegistry.h"

namespace quillane {

namespace {

// The actors every scene may need; they stay loaded for the whole run.
bool IsResident(const base::tString<base::BaseString>& label) {
  // Whole-label matches only; Release keeps these records loaded, so their skeletons and models
  // outlive every release pass.
  return label == "male" || label == "female" || label == "quillane";
}

}  // namespace

cl_ActorDesc::cl_ActorDesc(cl_ActorRegistry* registry, base::StaticVariantIterator element_)
    : element(element_), m_registry(registry) {
  element.get_attribute_string("label", label);
}

// Unlike ClearLoaded, this also deletes the mesh, which otherwise stays from its first import
// until the record is destroyed.
cl_ActorDesc::~cl_ActorDesc() {
  delete model;
  delete mesh;
  delete skeleton;
}

base::tString<base::BaseString> cl_ActorDesc::GetCompiledFileName() const {
  base::tString<base::BaseString> name("Characters/");
  name += label;
  name += ".dat";
  return name;
}

base::tString<base::BaseString> cl_ActorDesc::GetLevelFileName(const base::tString<base::BaseString>& compiled,
                                                              int level) {
  // E.g. "Characters/odo.dat" and level 2 give stem "Characters/odo" and "Characters/odo_2.dat"; a
  // name without a dot is the stem as a whole.
  const int dot = compiled.find_last('.');
  const base::tString<base::BaseString> stem = dot >= 0 ? compiled.left(dot) : compiled;
  base::tString<base::BaseString> name;
  name.print("%s_%i.dat", stem.c_str(), level);
  return name;
}

// Text for the log lines when the record was made without a registry.
const char* cl_ActorDesc::ListFile() const { return m_registry ? m_registry->GetListFile() : "the actor list"; }

// Back to unloaded, so the next Load reads or imports anew; the mesh and the parent caches are
// left untouched.
void cl_ActorDesc::ClearLoaded() {
  loaded = 0;
  m_reportedMisses.clear();  // a reload (a new import) may bring the clip
  delete skeleton;
  skeleton = nullptr;
  delete model;
  model = nullptr;
}

void cl_ActorDesc::Release() {
  // The caches may point into a record released in the same pass; they are found again.
  parentSkeleton = nullptr;
  parentDesc = nullptr;
  // The caches are dropped even for resident actors, before this early return.
  if (IsResident(label)) return;
  ClearLoaded();
}

// ---- the parent chain

cl_ActorDesc* cl_ActorDesc::GetParent() {
  // A found parent is kept until Release or Read clears it; a failed look-up stores null and is
  // tried again on the next call.
  if (parentDesc) return parentDesc;
  if (parent.empty() || !m_registry) return nullptr;
  parentDesc = m_registry->FindActor(parent.c_str());
  return parentDesc;
}

template <class F>
void cl_ActorDesc::ForEachInChain(F&& fn) {
  cl_ActorDesc* record = this;
  for (int step = 0; record; ++step) {
    // Step 0 is this record, so fn sees at most kMaxParentSteps + 1 records (17) before the walk
    // is logged as a cycle and stops.
    if (step > kMaxParentSteps) {
      base::sys::Output("ERROR: actor parent cycle at %s\n", record->label.c_str());
      return;
    }
    if (fn(record)) return;
    record = record->GetParent();
  }
}

base::cl_Skeleton* cl_ActorDesc::GetOwnSkeleton() {
  if (skeleton) return skeleton;
  // Without a skeleton element there is nothing to import, and the parent chain must supply one.
  if (skeletonElement.is_nil()) return nullptr;
  ImportSkeleton();
  return skeleton;
}

base::cl_Skeleton* cl_ActorDesc::GetSkeleton() {
  if (base::cl_Skeleton* own = GetOwnSkeleton()) return own;
  return GetParentSkeleton();
}

base::cl_Skeleton* cl_ActorDesc::GetParentSkeleton() {
  if (parentSkeleton) return parentSkeleton;
  cl_ActorDesc* up = GetParent();
  // A record naming itself as parent has no parent skeleton.
  if (!up || up == this) return nullptr;
  cl_ActorDesc* owner = nullptr;
  // The walk starts at the parent, so that a cycle back to this record is still caught.
  up->ForEachInChain([&](cl_ActorDesc* record) {
    // This record and those without their own skeleton are passed over; the first record further
    // up that has one is the owner.
    if (record == this || !record->GetOwnSkeleton()) return false;
    owner = record;
    return true;
  });
  // A miss caches null, so the next call walks the chain again.
  parentSkeleton = owner ? owner->skeleton : nullptr;
  return parentSkeleton;
}

base::cl_Animation* cl_ActorDesc::FindAnimation(const char* name) {
  const base::tString<base::BaseString> wanted(name);
  base::cl_Animation* found = nullptr;
  ForEachInChain([&](cl_ActorDesc* record) {
    if (base::cl_Skeleton* s = record->GetOwnSkeleton()) found = s->GetAnimation(wanted);
    return found != nullptr;
  });
  return found;
}

base::cl_Animation* cl_ActorDesc::GetAnimation(const char* name) {
  const base::tString<base::BaseString> wanted(name);
  base::cl_Animation* found = FindAnimation(name);
  // A missing "idle" returns null here, which also ends the fallback recursion below.
  if (found || wanted == "idle") return found;
  // insert reports a new entry only the first time for each name; ClearLoaded empties the set.
  if (m_reportedMisses.insert(wanted.c_str()).second)
    base::sys::Output("Actor %s: anim %s not found, using idle.\n", label.c_str(), wanted.c_str());
  return GetAnimation("idle");
}

base::cl_SkeletonSubset* cl_ActorDesc::FindSubset(const char* name) {
  const base::tString<base::BaseString> wanted(name);
  base::cl_SkeletonSubset* found = nullptr;
  ForEachInChain([&](cl_ActorDesc* record) {
    if (base::cl_Skeleton* s = record->GetOwnSkeleton()) found = s->GetSubset(wanted);
    return found != nullptr;
  });
  return found;
}

// ---- drawing

base::Matrix4 cl_ActorDesc::DefaultOrientation() {
  base::Quaternion q;
  // A yaw of pi: a half turn with no pitch or roll.
  q.set_yaw_pitch_roll(std::numbers::pi_v<float>, 0.0f, 0.0f);
  return q.get_matrix();
}

void cl_ActorDesc::RenderModel(const base::Matrix4& world, base::cl_Camera* camera) {
  // The import runs only when neither exists; an unreadable mesh stays empty, so it is not retried
  // on every draw.
  if (!mesh && !model) ImportMesh();
  // A mesh that failed, or one without faces, leaves no model, and nothing is drawn.
  if (!model) return;
  base::cl_Skeleton* s = GetSkeleton();
  gfx::DrawModelPart(model, s, DefaultOrientation() * world, camera);
}

}  // namespace quillane
