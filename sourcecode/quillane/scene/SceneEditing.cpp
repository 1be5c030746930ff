// The editors' changes to a shown scene: each is made in the description tree and in the live
// element lists, so the editor shows it at once and SaveProjectFile / Save store it. Elements
// are named by their group, label and ordinal: projects written before labels were kept apart
// repeat labels, and an edit must reach the one element chosen, not every one of its label.
#include <cmath>
#include <iterator>

#include "base/data/VariantTools.h"
#include "base/system.h"
#include "quillane/scene/Scene.h"

namespace quillane {

namespace {

// Each record type keeps its name in a different member, and FindNamed compares through these
// overloads; a locator is matched by name, which ReadFromDescription fills from the description's
// "label".
const base::tString<base::BaseString>& NameOf(const cl_Layer* layer) { return layer->GetLabel(); }
const base::tString<base::BaseString>& NameOf(const cl_SceneLight* light) { return light->label; }
const base::tString<base::BaseString>& NameOf(const cl_SceneLocator* locator) { return locator->name; }
const base::tString<base::BaseString>& NameOf(const cl_SceneHotspot* hotspot) { return hotspot->label; }

// The ordinal-th (from 0) element of that name.
template <class T>
typename std::list<T*>::iterator FindNamed(std::list<T*>& list, const base::tString<base::BaseString>& name,
                                           int ordinal) {
  // The ordinal counts down only on name matches: for [A, B, A], name A and ordinal 1, the first A
  // compares 1 and leaves 0, and the second A compares 0 and is returned. A negative ordinal, or
  // too few matches, gives list.end().
  for (auto it = list.begin(); it != list.end(); ++it)
    if (NameOf(*it) == name && ordinal-- == 0) return it;
  return list.end();
}

template <class T>
bool RemoveNamed(std::list<T*>& list, const base::tString<base::BaseString>& name, int ordinal) {
  // The list owns its records, so the record is deleted before its node is erased; the result is
  // false, with the list untouched, when there is no such element.
  auto it = FindNamed(list, name, ordinal);
  if (it == list.end()) return false;
  delete *it;
  list.erase(it);
  return true;
}

template <class T>
void MoveNamed(std::list<T*>& list, const base::tString<base::BaseString>& name, int ordinal, bool up) {
  // Only the two pointers trade places, so the element moves one step; moving the first element up
  // or the last one down does nothing.
  auto it = FindNamed(list, name, ordinal);
  if (it == list.end()) return;
  if (up && it != list.begin())
    std::iter_swap(it, std::prev(it));
  else if (!up && std::next(it) != list.end())
    std::iter_swap(it, std::next(it));
}

// Replaces the ordinal-th element of that name by a fresh one (null: removed), keeping its place.
template <class T>
void ReplaceNamed(std::list<T*>& list, const base::tString<base::BaseString>& name, int ordinal, T* fresh) {
  // When there is no such element, the fresh record is deleted here, so callers can pass a newly
  // built one without checking first.
  auto it = FindNamed(list, name, ordinal);
  if (it == list.end()) {
    delete fresh;
    return;
  }
  delete *it;
  // erase returns the following node, and inserting before it puts the fresh record exactly where
  // the old one was; a null fresh record, from a build that failed, leaves the element removed.
  it = list.erase(it);
  if (fresh) list.insert(it, fresh);
}

// An element without a label attribute gives the empty label, which FindLabelled then matches
// against other unlabelled elements.
base::tString<base::BaseString> ElementLabel(const base::Variant& element) {
  base::tString<base::BaseString> label;
  element.get_attribute_string("label", label);
  return label;
}

// The index in group of its ordinal-th child element of that label; -1 when there is none.
int FindLabelled(const base::Variant& group, const base::tString<base::BaseString>& label, int ordinal) {
  // The returned index counts every child, whether an element or not, so it indexes group
  // directly; only element children are compared and counted against the ordinal.
  for (int i = 0; i < group.size(); ++i)
    if (group[i].is_element() && ElementLabel(group[i]) == label && ordinal-- == 0) return i;
  return -1;
}

}  // namespace

// The layer groups with their live lists and record types (ORDER SCENEGROUPS).
#define QL_SCENE_GROUP_LISTS(X)                          \
  X("HeavenElements", HeavenElements, cl_HeavenLayer)    \
  X("BackgroundElements", BackgroundElements, cl_Layer)  \
  X("StageElements", StageElements, cl_Layer)            \
  X("ForegroundElements", ForegroundElements, cl_Layer)  \
  X("SpecialFX", SpecialFX, cl_Layer)

void cl_Scene::AddElement(const char* group, const base::Variant& description, bool lazy, int) {
  // The group is created on first use; a null result leaves both the description and the live
  // lists unchanged.
  base::Variant* groupElement = base::variant_find_or_add_element(m_settings, group);
  if (!groupElement) return;
  base::Variant copy(description);
  // The live element is built from the stored child rather than from description, so it reads
  // exactly what the description now holds.
  const base::Variant& child = groupElement->push_back(copy);
  const base::tString<base::BaseString> g(group);
// Each layer group returns after its own test, and the built layer is cast to that group's record
// type; a failed build leaves the element in the description with no live layer.
#define QL_ADD_LAYER(name, list, type)                                              \
  if (g == name) {                                                                  \
    if (cl_Layer* layer = BuildLayer(group, child, lazy)) list.push_back(static_cast<type*>(layer)); \
    return;                                                                         \
  }
  QL_SCENE_GROUP_LISTS(QL_ADD_LAYER)
#undef QL_ADD_LAYER
  if (g == "Lights")
    Lights.push_back(BuildLight(child));
  else if (g == "Locators")
    Locators.push_back(BuildLocator(child));
  else if (g == "HotSpots")
    HotSpots.push_back(BuildHotspot(child));
}

void cl_Scene::UpdateElement(const char* group, const base::Variant& description, bool lazy, int ordinal) {
  // The label comes from the new description, so the element found is the ordinal-th of that label
  // in the tree; when the group or such an element is missing, nothing changes, live lists
  // included.
  const base::tString<base::BaseString> label = ElementLabel(description);
  base::Variant* groupElement = m_settings.get_element(group);
  const int index = groupElement ? FindLabelled(*groupElement, label, ordinal) : -1;
  if (index < 0) return;
  base::Variant* child = &(*groupElement)[index];
  // The stored child is overwritten in place, keeping its position in the group, and the live
  // record is then rebuilt from it and put at the same list position by ReplaceNamed.
  child->copy(description);
  const base::tString<base::BaseString> g(group);
#define QL_UPDATE_LAYER(name, list, type)                                                          \
  if (g == name) {                                                                                 \
    ReplaceNamed<type>(list, label, ordinal, static_cast<type*>(BuildLayer(group, *child, lazy))); \
    return;                                                                                        \
  }
  QL_SCENE_GROUP_LISTS(QL_UPDATE_LAYER)
#undef QL_UPDATE_LAYER
  if (g == "Lights")
    ReplaceNamed(Lights, label, ordinal, BuildLight(*child));
  else if (g == "Locators")
    ReplaceNamed(Locators, label, ordinal, BuildLocator(*child));
  else if (g == "HotSpots")
    ReplaceNamed(HotSpots, label, ordinal, BuildHotspot(*child));
}

// Returns a pointer into the scene's own description tree, or null when the group or the
// ordinal-th element of that label is missing.
base::Variant* cl_Scene::FindElementDescription(const char* group, const char* label, int ordinal) {
  base::Variant* groupElement = m_settings.get_element(group);
  const int index = groupElement ? FindLabelled(*groupElement, base::tString<base::BaseString>(label), ordinal) : -1;
  return index < 0 ? nullptr : &(*groupElement)[index];
}

void cl_Scene::RemoveElement(const char* group, const char* label, int ordinal) {
  const base::tString<base::BaseString> g(group), name(label);
  if (base::Variant* groupElement = m_settings.get_element(group)) {
    const int index = FindLabelled(*groupElement, name, ordinal);
    // Without a match in the description, the live list is left alone as well, which keeps the two
    // alike.
    if (index < 0) return;
    (*groupElement)[index].set_nil();
    // The child is first set to nil, and then every nil child of the group is dropped.
    base::variant_remove_elements_nil(*groupElement);
  }
  // Removing a background or a sky can change which picture sizes the scene, so the size is
  // recomputed from the updated description before the live list changes.
  if (g == "BackgroundElements" || g == "HeavenElements") FitSizeToLayers();
  // Only the group's own list: the description and the live scene must stay alike.
#define QL_REMOVE_LAYER(groupName, list, type) \
  if (g == groupName) {                        \
    RemoveNamed(list, name, ordinal);          \
    return;                                    \
  }
  QL_SCENE_GROUP_LISTS(QL_REMOVE_LAYER)
#undef QL_REMOVE_LAYER
  if (g == "Lights")
    RemoveNamed(Lights, name, ordinal);
  else if (g == "Locators")
    RemoveNamed(Locators, name, ordinal);
  else if (g == "HotSpots")
    RemoveNamed(HotSpots, name, ordinal);
}

// Example: backgrounds [one with no w, one of 800 by 600] give 800 by 600; with no sized
// background, skies [640 by 480, 1024 by 768] give 1024 by 768, the last one.
void cl_Scene::FitSizeToLayers() {
  // The pictures that give a scene its size, as adding them does: the first background, else the
  // sky added last; without either the scene has no size, and the next picture gives it its own.
  const auto sized = [](const base::Variant& e, float& w, float& h) {
    // A picture counts only when both w and h are present and positive.
    return e.is_element() && e.get_attribute_float("w", w) && e.get_attribute_float("h", h) && w > 0.0f && h > 0.0f;
  };
  float w = 0.0f, h = 0.0f;
  bool found = false;
  if (const base::Variant* backgrounds = m_settings.get_element("BackgroundElements"))
    for (int i = 0; i < backgrounds->size() && !found; ++i) found = sized((*backgrounds)[i], w, h);
  if (const base::Variant* skies = m_settings.get_element("HeavenElements"))
    for (int i = skies->size() - 1; i >= 0 && !found; --i) found = sized((*skies)[i], w, h);
  // The found size is also stored on the description, so a saved scene keeps it; without one, the
  // attributes are dropped and the scene is set to 0 by 0.
  if (found) {
    m_settings.attribute("w")->set_float(w);
    m_settings.attribute("h")->set_float(h);
  } else {
    m_settings.remove_attribute("w");
    m_settings.remove_attribute("h");
    w = h = 0.0f;
  }
  SetSize(w, h);
}

void cl_Scene::MoveElement(const char* group, const char* label, bool up, int ordinal) {
  // The live list is moved first, then the description; both use the same ordinal-th-of-label
  // lookup, so the same element moves in each.
  const base::tString<base::BaseString> g(group), name(label);
#define QL_MOVE_LAYER(groupName, list, type) \
  if (g == groupName) MoveNamed(list, name, ordinal, up);
  QL_SCENE_GROUP_LISTS(QL_MOVE_LAYER)
#undef QL_MOVE_LAYER
  if (g == "Lights") MoveNamed(Lights, name, ordinal, up);
  if (g == "Locators") MoveNamed(Locators, name, ordinal, up);
  if (g == "HotSpots") MoveNamed(HotSpots, name, ordinal, up);

  base::Variant* groupElement = m_settings.get_element(group);
  if (!groupElement) return;
  const int n = groupElement->size();
  const int i = FindLabelled(*groupElement, name, ordinal);
  if (i < 0) return;
  base::Variant& child = (*groupElement)[i];
  // At either end of the group the child stays put, as MoveNamed does at either end of the list.
  if (up && i > 0)
    child.swap((*groupElement)[i - 1]);
  else if (!up && i + 1 < n)
    child.swap((*groupElement)[i + 1]);
}

#undef QL_SCENE_GROUP_LISTS

cl_SceneLocator* cl_Scene::PickLocator(float x, float y) {
  m_camera.GetProjectionMatrix();
  // Locators are tested in list order, and the first whose screen point lies strictly within 15
  // pixels of (x, y) on both axes is returned; the result is null when none does.
  for (cl_SceneLocator* locator : Locators) {
    // The world position is projected by the camera, then taken to scene coordinates and back to
    // screen coordinates before the test.
    const base::tVector3<float> p = m_camera.World2Screen(locator->locator.GetPos());
    const base::tVector2<float> scene = ScreenToScene(p.x, p.y);
    const base::tVector2<float> screen = SceneToScreen(scene.x, scene.y);
    if (screen.x - 15.0f < x && x < screen.x + 15.0f && screen.y - 15.0f < y && y < screen.y + 15.0f) return locator;
  }
  return nullptr;
}

cl_Layer* cl_Scene::PickStageSortLine(float x, float y) {
  // A stage layer is hit when x lies strictly between its left and right edges and y lies within 5
  // pixels of its sort line; the first such layer in StageElements order wins.
  for (cl_Layer* layer : StageElements) {
    const float left = layer->GetX(), right = layer->GetX() + layer->GetW();
    if (left < x && x < right && std::fabs(static_cast<float>(layer->GetYSort()) - y) < 5.0f) return layer;
  }
  return nullptr;
}

}  // namespace quillane
