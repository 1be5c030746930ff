// The scene's editable description, "Scenes/<name>/ProjectFile.xml": a "Project" root with the
// ten element groups, and how each element becomes a scene element. The camera comes from the
// second root "cameras" of the first nav mesh's file.
#include <cmath>
#include <string>
#include <string_view>

#include "base/ErrorCatcher.h"
#include "base/FileTools.h"
#include "base/data/Binary.h"
#include "base/data/StaticVariant.h"
#include "base/data/Xml.h"
#include "base/system.h"
#include "quillane/core/NameInFolder.h"
#include "quillane/scene/Scene.h"
#include "quillane/scene/SceneFileRules.h"
#include "quillane/scene/SceneRecord.h"
#include "quillane/screen/ScreenLayout.h"
#include "quillane/settings/TweakSettings.h"
#include "quillane/world/NavMesh.h"

namespace quillane {

namespace {

constexpr float kDegrees = 0.01745329238474369f;

// Each float of live takes the value it reads back as from the file written from it (stored, the
// same tree): the file keeps six digits, and the description, a fresh load and the scene compiled
// from either must agree. A number that reads back as it is keeps its text as written ("024").
// Done in place: the editors hold pointers into the description.
void TakeStoredNumbers(base::Variant& live, const base::Variant& stored) {
  if (!live.is_element() || !stored.is_element()) return;
  for (int i = 0; i < live.attribute_cnt() && i < stored.attribute_cnt(); ++i) {
    base::Variant* value = live.attribute(i);
    const base::Variant* back = stored.attribute(i);
    if (value->is_float() && back->is_float() && value->get_float() != back->get_float())
      value->set_float(back->get_float());
  }
  for (int i = 0; i < live.size() && i < stored.size(); ++i) TakeStoredNumbers(live[i], stored[i]);
}

std::string_view BytesOf(const base::Binary& bytes) {
  if (bytes.size() <= 0) return {};
  return {reinterpret_cast<const char*>(bytes.get_buffer()), static_cast<size_t>(bytes.size())};
}

// The group's name as kSceneGroups spells it, which outlives every scene.
const char* GroupName(const char* group) {
  for (const char* name : kSceneGroups)
    if (std::string_view(name) == group) return name;
  return "";
}

// Why the numbers of a nav mesh file (its floor and its camera) cannot stand, logged; empty when
// they can, or when the file is no XML text the check could read (its reader then says why).
std::string CheckNavMeshNumbers(const base::FileName& file) {
  const char* path = file.c_str();
  if (base::GetFileExtension(base::tString<base::BaseString>(path)) != "xml" || !base::IsRegularFile(file))
    return std::string();
  base::Binary bytes;
  if (!base::LoadFile(file, bytes, base::KIND_XML)) return std::string();
  const std::string text(BytesOf(bytes));
  const std::string broken = base::xml::check_numbers(text.c_str(), NavMeshFileRules());
  if (!broken.empty()) base::sys::Output("ERROR: %s: %s\n", path, broken.c_str());
  return broken;
}

template <class T>
void DeleteEach(std::list<T*>& list) {
  for (T* p : list) delete p;
  list.clear();
}

// The list emptied, then one record per child element of the group (none without the group).
template <class T, class Build>
void BuildRecords(const base::Variant* group, std::list<T*>& list, Build build) {
  DeleteEach(list);
  for (int i = 0; group && i < group->size(); ++i)
    if ((*group)[i].is_element()) list.push_back(build((*group)[i]));
}

}  // namespace

cl_SceneLight* cl_Scene::BuildLight(const base::Variant& element, std::string* refused) {
  cl_SceneLight* light = new cl_SceneLight;
  light->owner = this;
  const std::string why = light->ReadFromDescription(element, GetScenePath().c_str(), m_width, m_height);
  if (refused) *refused = why;
  return light;
}

cl_SceneLocator* cl_Scene::BuildLocator(const base::Variant& element) {
  cl_SceneLocator* locator = new cl_SceneLocator;
  locator->ReadFromDescription(element);
  return locator;
}

cl_SceneHotspot* cl_Scene::BuildHotspot(const base::Variant& element) {
  cl_SceneHotspot* hotspot = new cl_SceneHotspot;
  hotspot->ReadFromDescription(element);
  return hotspot;
}

base::tString<base::BaseString> cl_Scene::GetScenePath(const char* name) {
  base::tString<base::BaseString> path("Scenes/");
  path += name;
  path += "/";
  return path;
}

base::tString<base::BaseString> cl_Scene::GetScenePath() const { return GetScenePath(m_name.c_str()); }

bool cl_Scene::LoadProjectFile(const char* name) {
  m_name = name;
  base::tString<base::BaseString> path = GetScenePath();
  path += "ProjectFile.xml";
  // Before the read: a change in between is then seen as one, and read again.
  RememberProjectFile();
  m_settings.set_nil();
  std::string problem;
  const base::xml::en_OptionalRead read =
      base::xml::read_optional_file(m_settings, ProjectFileName(), ProjectFileRules(), &problem);
  const bool ok = read != base::xml::READ_FAILED;
  m_projectProblem = ok ? std::string() : problem;
  if (read != base::xml::READ_OK || !m_settings.is_element()) {
    m_settings.set_element("Project");
    m_settings.attribute("name")->set_string(name);
  }
  for (const char* group : kSceneGroups)
    if (!m_settings.get_element(group)) m_settings.add_element(group);
  m_projectUnreadable = !ok;
  m_projectFile.keep(m_settings);
  return ok;
}

base::st_WriteResult cl_Scene::SaveProjectFile() {
  base::tString<base::BaseString> path = GetScenePath();
  path += "ProjectFile.xml";
  // Every refusal puts the description back as the file holds it: the editor shows what is on
  // disk, and the next change does not write this one, which the window called failed.
  const auto refuse = [&](const std::string& why) {
    base::sys::Output("ERROR: %s: %s\n", path.c_str(), why.c_str());
    m_projectFile.undo(m_settings);
    return base::st_WriteResult::Refused(path.c_str(), why);
  };
  // The empty stand-in of a file that could not be read must never replace it.
  if (m_projectUnreadable) return refuse("could not be read (" + m_projectProblem + "); not written over");
  if (IsProjectFileChanged()) return refuse("changed by another program since it was read; not written over");
  if (IsProjectFileDeleted()) return refuse("deleted by another program since it was read; not written anew");
  // What could not be read back as it stands (x="inf") is not written.
  if (const std::string broken = base::xml::check_numbers(m_settings, ProjectFileRules()); !broken.empty())
    return refuse(broken + "; not written");
  const base::DataName project = ProjectFileName();
  base::SetFileWriteProtection(project, false);
  base::st_WriteResult written =
      m_projectFile.write(m_settings, [&](const base::Variant& tree) { return base::xml::write_file(tree, project); });
  if (!written) return written;
  base::Variant stored;
  const base::cl_FileWatch& file = m_projectFile.watch();
  if (file.was_on_disk() && base::xml::read_text(stored, file.bytes().c_str(), path.c_str())) {
    TakeStoredNumbers(m_settings, stored);
    m_projectFile.keep(m_settings);
  }
  return written;
}

void cl_Scene::RememberProjectFile() {
  base::tString<base::BaseString> path = GetScenePath();
  path += "ProjectFile.xml";
  if (m_projectFile.path().str() != path.c_str()) m_projectFile.set_path(ProjectFileName());
  m_projectFile.remember();
}

base::DataName cl_Scene::ProjectFileName() const {
  // The modder's file, which the editors write at the modder's word.
  base::tString<base::BaseString> path = GetScenePath();
  path += "ProjectFile.xml";
  return base::EditName("scene " + base::QuotedPath(m_name.c_str()), "project", path.c_str());
}

bool cl_Scene::IsProjectFileChanged() const { return m_projectFile.is_changed(); }

bool cl_Scene::IsProjectFileDeleted() const { return m_projectFile.is_deleted(); }

void cl_Scene::ResetCameraViewport() {
  const base::tRectf r = GetGameViewportRect();
  m_camera.SetViewportRect(r.min.x, r.min.y, r.max.x, r.max.y);
}

// ---- Building the scene from the description

cl_Layer* cl_Scene::BuildLayer(const char* group, const base::Variant& element, bool lazy) {
  const base::tString<base::BaseString> g(group);
  cl_Layer* layer = g == "HeavenElements" ? new cl_HeavenLayer(this) : new cl_Layer(this);
  // Background layers are read back as whole pictures by later layers: never compressed.
  if (!layer->Load(element, lazy, g != "BackgroundElements")) {
    delete layer;
    return nullptr;
  }
  return layer;
}

void cl_Scene::BuildLayerGroup(const char* group, bool lazy) {
  const base::Variant* element = m_settings.get_element(group);
  if (!element) return;
  const base::tString<base::BaseString> g(group);
  for (int i = 0; i < element->size(); ++i) {
    const base::Variant& child = (*element)[i];
    if (!child.is_element()) continue;
    cl_Layer* layer = BuildLayer(group, child, lazy);
    if (!layer) continue;
    if (!layer->GetUnreadFile().empty())
      m_unreadFiles.push_back(
          {GroupName(group), layer->GetUnreadFile(), layer->GetUnreadCause(), layer->IsUnreadRefused()});
    if (g == "HeavenElements")
      HeavenElements.push_back(static_cast<cl_HeavenLayer*>(layer));
    else if (g == "BackgroundElements")
      BackgroundElements.push_back(layer);
    else if (g == "StageElements")
      StageElements.push_back(layer);
    else if (g == "ForegroundElements")
      ForegroundElements.push_back(layer);
    else
      SpecialFX.push_back(layer);
  }
}

void cl_Scene::ReadFromVariant(bool lazy) {
  float v;
  if (m_settings.get_attribute_float("w", v)) m_width = SaneFloat(v);
  if (m_settings.get_attribute_float("h", v)) m_height = SaneFloat(v);
  m_characterScale = 1.0f;
  if (m_settings.get_attribute_float("character_scale", v)) m_characterScale = SaneFloat(v);

  ClearLayers();
  m_unreadFiles.clear();
  const bool skip = lazy && Editor_LazyCompile;
  if (!skip) BuildLayerGroup("HeavenElements", lazy);
  BuildLayerGroup("BackgroundElements", lazy);
  BuildLayerGroup("StageElements", lazy);
  if (!skip) {
    BuildLayerGroup("ForegroundElements", lazy);
    BuildLayerGroup("SpecialFX", lazy);
  }

  ReadNavMeshes();

  BuildRecords(m_settings.get_element("Locators"), Locators, BuildLocator);
  BuildRecords(m_settings.get_element("HotSpots"), HotSpots, BuildHotspot);
  BuildRecords(m_settings.get_element("Lights"), Lights, [this](const base::Variant& e) {
    std::string refused;
    cl_SceneLight* light = BuildLight(e, &refused);
    base::tString<base::BaseString> file;
    if (!refused.empty() && e.get_attribute_string("file", file))
      m_unreadFiles.push_back({"Lights", file.c_str(), refused, true});
    return light;
  });
  m_exposure = 1.0f;
  if (const base::Variant* lights = m_settings.get_element("Lights"))
    if (lights->get_attribute_float("exposure", v)) m_exposure = SaneFloat(v);
}

void cl_Scene::ReadNavMeshes() {
  // Only the nav meshes' own entries: the layers' stay as the last build found them.
  std::erase_if(m_unreadFiles, [](const st_UnreadSceneFile& u) { return std::string_view(u.group) == "NavMeshes"; });
  DeleteEach(NavMeshes);
  const base::tString<base::BaseString> scenePath = GetScenePath();
  if (const base::Variant* group = m_settings.get_element("NavMeshes")) {
    for (int i = 0; i < group->size(); ++i) {
      const base::Variant& child = (*group)[i];
      if (!child.is_element()) continue;
      cl_NavMesh* mesh = cl_NavMesh::Create();
      base::tString<base::BaseString> file;
      child.get_attribute_string("file", file);
      // As written: a path from the root, glued to the scene's folder, would be called missing.
      if (const std::string refused = RefusedNameInFolder(scenePath.c_str(), file.c_str()); !refused.empty()) {
        base::sys::Output("ERROR: scene '%s': nav mesh %s %s\n", m_name.c_str(), base::QuotedPath(file.c_str()).c_str(),
                          refused.c_str());
        m_unreadFiles.push_back({"NavMeshes", file.c_str(), refused, true});
        NavMeshes.push_back(mesh);
        continue;
      }
      base::tString<base::BaseString> path = scenePath;
      path += file;
      base::cl_ErrorCatcher errors;  // the mesh reader's cause, for the line that names the file
      const base::DataName meshFile = FileOf(m_name.c_str(), "nav mesh", path);
      const std::string broken = CheckNavMeshNumbers(meshFile);
      const bool loaded = broken.empty() && mesh->Load(scenePath.c_str(), child);
      if (!broken.empty()) {
        m_unreadFiles.push_back({"NavMeshes", path.c_str(), broken});
      } else if (!loaded) {
        const std::string problem = file.empty() ? "names no file" : base::FileProblem(meshFile);
        m_unreadFiles.push_back(
            {"NavMeshes", path.c_str(), problem.empty() ? errors.CauseOf(path.c_str(), "cannot be read") : problem});
      }
      NavMeshes.push_back(mesh);
      // Without its camera the scene would be drawn through a default one: the room as nobody
      // framed it. The floor is refused as a floor that cannot be read is.
      if (NavMeshes.size() == 1 && loaded)
        if (const std::string problem = ReadCamera(child); !problem.empty())
          m_unreadFiles.push_back({"NavMeshes", path.c_str(), problem});
    }
  }

  // The project's clipping range, where it gives one, over the first nav mesh camera's.
  float v, zNear, zFar;
  m_camera.GetClippingRange(zNear, zFar);
  if (m_settings.get_attribute_float("near_z", v)) zNear = v;
  if (m_settings.get_attribute_float("far_z", v)) zFar = v;
  m_camera.SetClippingRange(zNear, zFar);
}

std::string cl_Scene::ReadCamera(const base::Variant& navMeshElement) {
  base::tString<base::BaseString> file;
  if (!navMeshElement.get_attribute_string("file", file) || file.empty()) return "names no file";
  base::tString<base::BaseString> path = GetScenePath();
  path += file;
  base::StaticVariant doc;
  base::cl_ErrorCatcher errors;
  const base::DataName meshFile = FileOf(m_name.c_str(), "nav mesh", path);
  if (!base::FileExists(meshFile)) return base::FileProblem(meshFile);
  if (!base::xml::read_multi_root_file(doc, meshFile, "cameras"))
    return errors.CauseOf(path.c_str(), "it has no element '<cameras>'");
  const base::StaticVariantIterator root(doc.get_words());
  if (root.get_element_cnt() < 1) {
    base::sys::Output("ERROR: navmesh %s has no camera.\n", path.c_str());
    return "it has no camera";
  }
  const base::StaticVariantIterator camera = root.get_element(0);
  const base::StaticVariantIterator position = camera.get_element("position");
  const base::StaticVariantIterator rotation = camera.get_element("rotation");
  const base::StaticVariantIterator fov = camera.get_element("fov");
  if (!position || !rotation || !fov) {
    base::sys::Output("ERROR: navmesh %s: its camera lacks a position, rotation or fov.\n", path.c_str());
    return "its camera lacks a position, rotation or fov";
  }
  // Without it the scene would be seen through no width at all.
  if (!fov.get_attribute("horizontal")) {
    base::sys::Output("ERROR: navmesh %s: its camera's fov has no horizontal angle.\n", path.c_str());
    return "its camera's fov has no horizontal angle";
  }
  auto read = [](const base::StaticVariantIterator& e, const char* name) {
    float v = 0.0f;
    e.get_attribute_float(name, v);
    return SaneFloat(v);
  };
  base::Quaternion q;
  q.set_rotate_xyz(read(rotation, "x") * kDegrees, read(rotation, "y") * kDegrees, read(rotation, "z") * kDegrees);
  m_camera.SetOrientation(q);
  ResetCameraViewport();
  m_camera.SetClippingRange(0.1f, 10000.0f);
  m_camera.SetPos(base::tVector3<float>(read(position, "x"), read(position, "y"), read(position, "z")));
  // The file gives the horizontal angle; the camera wants the vertical one for the image's shape.
  if (m_width > 0.0f)
    m_camera.SetFieldOfView(
        2.0f * std::atan((m_height / m_width) * std::tan(read(fov, "horizontal") * 0.5f * kDegrees)));
  m_scroll[0] = (m_width - 1024.0f) * 0.5f;
  m_scroll[1] = (m_height - 640.0f) * 0.5f;
  if (!NavMeshes.empty()) {
    float zNear = 0.1f, zFar = 10000.0f;
    NavMeshes.front()->GetVertexDistanceRange(m_camera.GetPos(), zNear, zFar);
    m_camera.SetClippingRange(zNear, zFar);
  }
  return std::string();
}

}  // namespace quillane
