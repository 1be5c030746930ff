/*
 * Keeps one cl_ActorDesc per labelled element of an XML actor list, owned through a label-ordered
 * map. LoadActorList parses the file and drops elements with a missing, unusable or repeated
 * label. It keeps earlier parsed lists alive, because records made from them hold iterators into
 * them. FindActor looks a record up and loads it, while Find, Erase, MakeAnew and GetOutdated let
 * a record be rebuilt from the list last read. The registry publishes itself through a
 * function-local static pointer on every LoadActorList and clears it on destruction, and both task
 * types reach FindActor through a registry pointer.
 */
#include "quillane/actor/ActorRegistry.h"

#include <string>

#include "base/FileTools.h"
#include "base/data/Variant.h"
#include "base/data/VariantTools.h"
#include "base/data/Xml.h"
#include "base/file/DataPath.h"
#include "base/system.h"
#include "quillane/actor/WalkSpeed.h"

namespace quillane {

namespace {

// Returns the slot by reference, so the same function both reads and sets the published registry.
cl_ActorRegistry*& Published() {
  static cl_ActorRegistry* registry = nullptr;
  return registry;
}

// A missing DevTools element, a missing attribute or a value of 0 all give false.
bool ForceActorLoad() {
  const base::Variant* devTools = base::sys::GetConfig().get_element("DevTools");
  int force = 0;
  return devTools && devTools->get_attribute_int("ForceActorLoad", force) && force != 0;
}

}  // namespace

cl_ActorRegistry* GetActorRegistry() { return Published(); }

cl_ActorRegistry::~cl_ActorRegistry() {
  // Every record is released first, and only then are the owned pointers deleted.
  ForEach(&cl_ActorDesc::Release);
  for (auto& entry : m_actors) delete entry.second;
  m_actors.clear();
  list.clear();
  // Unpublishes only if still published, so destroying an older registry after a newer one
  // published itself leaves the newer one reachable.
  if (Published() == this) Published() = nullptr;
}

bool cl_ActorRegistry::LoadActorList(const base::FileName& file) {
  const char* path = file.c_str();
  // Publication and the curve load happen before the read, so they stand even when the read fails.
  Published() = this;
  LoadWalkSpeedCurves(base::OwnName("characters/walkspeed.xml"));
  auto fresh = std::make_unique<base::StaticVariant>();
  // On failure, list, m_leftOut and m_listings keep what the previous read gave.
  if (!base::xml::read_file(*fresh, file)) return false;  // the reader logged why
  // Records made from an earlier list keep their iterators into it, so it stays alive.
  if (list.get_size() > 0) {
    auto old = std::make_unique<base::StaticVariant>();
    *old = std::move(list);
    m_oldLists.push_back(std::move(old));
  }
  list = std::move(*fresh);
  m_listFile = path;
  m_leftOut.clear();
  m_listings.clear();  // a repeat in this file, not a record known from before
  for (int i = 0; i < list.get_element_cnt(); ++i) {
    const base::StaticVariantIterator child = list.get_element(i);
    if (!child.is_element()) continue;
    auto* desc = new cl_ActorDesc(this, child);
    if (desc->label.empty()) {
      base::sys::Output("Warning: %s: actor %d has no label and is left out\n", path, i);
      m_leftOut.push_back({"", "element " + std::to_string(i + 1) + " has no label"});
      delete desc;
      continue;
    }
    // The label names the compiled files, "Characters/<label>.dat": one that leaves the folder
    // would have them written, read and deleted wherever it points.
    if (const char* problem = base::PlainNameProblem(desc->label.c_str())) {
      base::sys::Output("ERROR: %s: the actor label \"%s\" %s; the actor is left out\n", path,
                        base::EscapedText(desc->label.c_str()).c_str(), problem);
      m_leftOut.push_back({desc->label.c_str(), problem});
      delete desc;
      continue;
    }
    // For example, "bob" at elements 3 and 7: the first gets count 1 and goes on, the second gets
    // 2 and is deleted. Rejected elements never reach this count.
    if (++m_listings[desc->label] > 1) {
      base::sys::Output("Warning: %s: actor %s listed twice; the first is kept\n", path, desc->label.c_str());
      delete desc;
      continue;
    }
    // A label already in the map from an earlier read keeps its old record, which still points
    // into the old list; GetOutdated reports it if that element changed.
    if (!m_actors.emplace(desc->label, desc).second) delete desc;  // the record of an earlier read stays
  }
  // Runs after every record is made, so each one exists when Load is called on it.
  if (ForceActorLoad()) ForEach(&cl_ActorDesc::Load);
  return true;
}

int cl_ActorRegistry::GetListings(const char* label) const {
  const auto it = m_listings.find(base::tString<base::BaseString>(label));
  return it == m_listings.end() ? 0 : it->second;
}

cl_ActorDesc* cl_ActorRegistry::FindActor(const char* label) {
  cl_ActorDesc* desc = Find(label);
  if (!desc) {
    base::sys::Output("ERROR: Actor %s not found.\n", label ? label : "");
    return nullptr;
  }
  desc->Load();
  return desc;
}

bool cl_ActorRegistry::IsLoaded(const char* label) {
  const cl_ActorDesc* desc = Find(label);
  if (!desc) {
    base::sys::Output("ERROR: Actor %s not found.\n", label ? label : "");
    return false;
  }
  return desc->IsLoaded();
}

void cl_ActorRegistry::ForEach(void (cl_ActorDesc::*member)()) {
  // The map's key order gives label order.
  for (auto& entry : m_actors) (entry.second->*member)();
}

cl_ActorDesc* cl_ActorRegistry::Find(const char* label) const {
  auto it = m_actors.find(base::tString<base::BaseString>(label));
  return it == m_actors.end() ? nullptr : it->second;
}

cl_ActorDesc* cl_ActorRegistry::GetFirst() const { return m_actors.empty() ? nullptr : m_actors.begin()->second; }

bool cl_ActorRegistry::Erase(const char* label) {
  auto it = m_actors.find(base::tString<base::BaseString>(label));
  if (it == m_actors.end()) return false;
  cl_ActorDesc* gone = it->second;
  // Removed before the scan, so the loop never compares gone with itself.
  m_actors.erase(it);
  // Other records may have cached the erased one (or its skeleton) as their parent's.
  for (auto& entry : m_actors) {
    // A match on the skeleton alone also clears parentDesc.
    if (entry.second->parentDesc == gone || entry.second->parentSkeleton == gone->skeleton) {
      entry.second->parentDesc = nullptr;
      entry.second->parentSkeleton = nullptr;
    }
  }
  delete gone;
  return true;
}

cl_ActorDesc* cl_ActorRegistry::MakeAnew(const char* label) {
  Erase(label);
  const base::tString<base::BaseString> key(label);
  // The old record is already deleted at this point, so a label the list no longer holds ends with
  // no record and null.
  const base::StaticVariantIterator element = ListedElement(key);
  if (element.is_nil()) return nullptr;
  auto* desc = new cl_ActorDesc(this, element);
  m_actors.emplace(key, desc);
  return desc;
}

base::StaticVariantIterator cl_ActorRegistry::ListedElement(const base::tString<base::BaseString>& label) const {
  base::tString<base::BaseString> text;
  for (int i = 0; i < list.get_element_cnt(); ++i) {
    const base::StaticVariantIterator child = list.get_element(i);
    text.clear();
    // A linear scan that returns the first bearer, matching LoadActorList's rule that the first
    // listing is kept.
    if (child.is_element() && child.get_attribute_string("label", text) && text == label) return child;
  }
  return {};
}

std::vector<base::tString<base::BaseString>> cl_ActorRegistry::GetOutdated() const {
  std::vector<base::tString<base::BaseString>> outdated;
  for (const auto& [label, desc] : m_actors) {
    const base::StaticVariantIterator listed = ListedElement(label);
    // Otherwise the record comes from an older list. It is outdated when the label is gone from
    // the current list, or when a deep copy of both elements differs.
    if (listed.get_node() == desc->element.get_node()) continue;  // made from the list last read
    base::Variant now, then;
    if (!listed.is_nil()) listed.copy_to(now);
    desc->element.copy_to(then);
    if (listed.is_nil() || !base::variant_equal(now, then)) outdated.push_back(label);
  }
  return outdated;
}

// ---- loading tasks

cl_LoadCharacterTask::cl_LoadCharacterTask(cl_ActorRegistry* registry, const char* label)
    : m_registry(registry), m_label(label) {
  m_weight = 5.0f;
}

void cl_LoadCharacterTask::Run() {
  // Uses the registry captured at construction. Through Queue, that is whatever was published
  // then, possibly null.
  if (m_registry) m_registry->FindActor(m_label.c_str());
}

cl_LoadCharacterTask* cl_LoadCharacterTask::Queue(const char* label) {
  return new cl_LoadCharacterTask(GetActorRegistry(), label);
}

void cl_ActorLoadTask::Run() {
  // Looks the published registry up when run, not when queued.
  if (cl_ActorRegistry* registry = GetActorRegistry()) registry->FindActor(m_label.c_str());
}

cl_ActorLoadTask* cl_ActorLoadTask::Queue(const char* label) { return new cl_ActorLoadTask(label); }

}  // namespace quillane
