// The compiled scene file "Scenes/<name>.dat": little-endian, no magic or version word. Name,
// settings tree, image size, the 140-byte camera block, nav meshes, locators, hotspots, lights,
// sky / background / foreground layers, exposure and character scale, special-effect layers,
// then three stage sections for the detail levels 2, 1 and 0.
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

#include "base/File.h"
#include "base/FileTools.h"
#include "base/data/Xml.h"
#include "base/file/DataPath.h"
#include "base/file/SafeFile.h"
#include "base/system.h"
#include "base/text/Text.h"
#include "graphics/image/TextureStrip.h"
#include "quillane/scene/Scene.h"
#include "quillane/scene/SceneFileRules.h"
#include "quillane/scene/SceneRecord.h"
#include "quillane/settings/OptionLevels.h"
#include "quillane/world/NavMesh.h"
#include "quillane/world/WorldServices.h"

namespace quillane {

namespace {

constexpr int kCameraBlockWords = 35;     // 140 bytes
constexpr int kMinLayerRecord = 46;       // empty label and file, both flags 0
constexpr int kMinLocatorRecord = 40;
constexpr int kMinHotspotRecord = 8;
constexpr int kMinLightRecord = 56;

void PackCamera(base::cl_Camera& camera, float out[kCameraBlockWords]) {
  const base::Quaternion& q = camera.GetOrientation();
  const base::tVector3<float>& p = camera.GetPos();
  float x0, y0, x1, y1, cx, cy, zNear, zFar;
  camera.GetViewportRect(x0, y0, x1, y1);
  camera.GetViewportCenter(cx, cy);
  camera.GetClippingRange(zNear, zFar);
  const float head[19] = {0.0f, q.x, q.y, q.z, q.w, p.x, p.y, p.z, x0, y0, x1, y1, cx, cy, zNear, zFar,
                          camera.GetFieldOfView(), camera.GetAspect(), camera.GetZoom()};
  std::copy(head, head + 19, out);
  const base::Matrix4& projection = camera.GetProjectionMatrix();
  std::copy(projection.m, projection.m + 16, out + 19);
}

void UnpackCamera(const float in[kCameraBlockWords], base::cl_Camera& camera) {
  base::Quaternion q;
  q.x = in[1], q.y = in[2], q.z = in[3], q.w = in[4];
  camera.SetOrientation(q);
  camera.SetPos(base::tVector3<float>(in[5], in[6], in[7]));
  camera.SetViewportRect(in[8], in[9], in[10], in[11]);
  camera.SetViewportCenter(in[12], in[13]);
  camera.SetClippingRange(in[14], in[15]);
  camera.SetFieldOfView(in[16]);
  camera.SetAspect(in[17]);
  camera.SetZoom(in[18]);
  // The projection (in[19..34]) is recomputed from these whenever it is needed.
}

// Which stage section a layer belongs to, and whether as its still version.
bool InStageSection(const cl_Layer& layer, int level, bool& still) {
  still = false;
  if (!layer.GetStrip()) return level == 2;
  if (layer.GetLodLevel() == level) return true;
  if (level == 2 && layer.GetLodShowFirstFrame()) {
    still = layer.GetLodLevel() < 2;
    return true;
  }
  return false;
}

template <class T>
bool ReadLayerList(base::File& file, cl_Scene* scene, std::list<T*>& list, int minBytes, const char* record) {
  int count = 0;
  if (!ReadCount(file, count, minBytes, record)) return false;
  for (int i = 0; i < count; ++i) {
    T* layer = new T(scene);
    list.push_back(layer);
    if (!layer->Read(file)) return FailRecord(file, record);
  }
  return true;
}

template <class T>
bool ReadRecordList(base::File& file, std::list<T*>& list, int minBytes, const char* record) {
  int count = 0;
  if (!ReadCount(file, count, minBytes, record)) return false;
  for (int i = 0; i < count; ++i) {
    T* element = new T;
    list.push_back(element);
    if (!element->Read(file)) return FailRecord(file, record);
  }
  return true;
}

// The description as the project file would hold it, read back: numbers kept as ints or strings
// in memory compare equal to the floats a reader makes of them.
std::string DescriptionText(const base::Variant& description) {
  base::Text text;
  base::Variant back;
  if (!base::xml::write_text(description, text) || !base::xml::read_text(back, text.c_str())) return std::string();
  text.clear();
  base::xml::write_text(back, text);
  return text.c_str();
}

// The compile's protocol beside the project, "Scenes/<name>/<name>_protocol.txt".
base::tString<base::BaseString> ProtocolPath(const char* name) {
  base::tString<base::BaseString> path;
  path.print("Scenes\\%s\\%s_protocol.txt", name, name);
  return path;
}

// The protocol's first words, by which an earlier protocol is told from a file of another kind.
constexpr char kProtocolHead[] = "Write Scene: ";

// Longest scene name and tree name the head checks take: far above any the file system allows.
constexpr int kLongestSceneText = 4096;


// The compiled file and the protocol are the compile's own: written only inside the data folder,
// and over nothing or a file of the program's own of that kind, never over one of the modder's
// (nor, through a link, over the resource table). The lines name the scene's project, the file the
// compile reads.
base::tString<base::BaseString> ProjectOf(const char* scene) {
  base::tString<base::BaseString> project = cl_Scene::GetScenePath(scene);
  project += "ProjectFile.xml";
  return project;
}

// The file the compile builds, given by the project it reads; refused (said, problem: the cause
// for the window) when it leads out. Inside the folder, what a compile killed earlier left beside
// the file goes: this compile is the only writer now.
base::DataName BuiltInside(const char* scene, const char* entry, const char* path, const char* kind,
                           base::OwnHeadCheck ownHead, const char* outcome, std::string* problem = nullptr) {
  base::DataName built = base::BuildName(ProjectOf(scene).c_str(), entry, path, kind, ownHead, outcome, problem);
  if (base::LinksStayInside(built, problem)) base::RemoveStaleTempFiles(built);
  return built;
}

}  // namespace

base::DataName cl_Scene::FileOf(const char* name, const char* entry, const base::tString<base::BaseString>& path,
                                const char* outcome) {
  return base::ReadName("scene " + base::QuotedPath(name ? name : ""), entry, path.c_str(), outcome);
}

base::tString<base::BaseString> cl_Scene::GetDataPath(const char* name) {
  base::tString<base::BaseString> path("Scenes/");
  path += name;
  path += ".dat";
  return path;
}

int cl_Scene::RemoveStaleTempFiles(const char* name) {
  if (!name || !*name) return 0;
  base::tString<base::BaseString> project = GetScenePath(name);
  project += "ProjectFile.xml";
  int removed = 0;
  for (const base::tString<base::BaseString>& target : {GetDataPath(name), ProtocolPath(name), project}) {
    // Beside a built file's link that leads out of the data folder nothing is the compile's: its
    // own temporary files were never made there (the project is the modder's, linked or not).
    if (target != project && !base::DataPathProblem(target.c_str(), base::DATA_BUILD).empty()) continue;
    removed += base::RemoveStaleTempFiles(base::EditName(ProjectOf(name).c_str(), "file", target.c_str()));
  }
  if (removed > 0) base::sys::Output("Scene %s: removed %d temporary file(s) of a write that was killed\n", name, removed);
  return removed;
}

// ---- Reading

bool cl_Scene::Load(const char* name) {
  const base::DataName path = FileOf(name, "compiled file", GetDataPath(name), "the scene is not loaded");
  if (!base::FileExists(path)) return false;
  base::File file;
  if (!file.open(path, base::File::STATUS_READ)) return false;
  const auto start = std::chrono::steady_clock::now();
  const bool ok = Read(file);
  file.close();
  if (!ok) return false;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  base::sys::Output("time for scene load = %.02fs\n", elapsed.count());
  return true;
}

// A compiled scene of ours, whole or cut: the scene's name, then its description's record, whose
// name table begins with a (non-zero) name id and that name.
bool cl_Scene::IsOwnCompiledHead(const unsigned char* head, int headSize, int64_t fileSize) {
  base::cl_OwnHead read(head, headSize, fileSize);
  return read.Name(1, kLongestSceneText) && read.Word(1, INT32_MAX) && read.Name(0, kLongestSceneText);
}

bool cl_Scene::IsOwnProtocolHead(const unsigned char* head, int headSize, int64_t fileSize) {
  return base::cl_OwnHead(head, headSize, fileSize).Text(kProtocolHead);
}

bool cl_Scene::Exists(const char* name) {
  // A name with a folder in it would lead out of "Scenes/": no scene of the game has one.
  if (!name || base::PlainNameProblem(name)) return false;
  base::tString<base::BaseString> project = GetScenePath(name);
  project += "ProjectFile.xml";
  // Said once: the project's name leads where the compiled file's does.
  const base::DataName data = FileOf(name, "compiled file", GetDataPath(name), "the scene is not loaded");
  return !data.refused() && (base::FileExists(data) || base::FileExists(FileOf(name, "project", project)));
}

std::string cl_Scene::MissingReason(const char* name) {
  if (!name || !*name) return "no scene name given";
  if (const char* problem = base::PlainNameProblem(name)) return std::string("the name ") + problem;
  if (Exists(name)) return std::string();
  base::tString<base::BaseString> project = GetScenePath(name);
  project += "ProjectFile.xml";
  // The project is what a modder adds by hand; the compiled file is named when it is the one
  // that is there but unusable.
  const base::tString<base::BaseString> data = GetDataPath(name);
  std::string refused;  // Exists has said it
  const base::DataName dataFile = base::ReadNameQuietly(data.c_str(), &refused);
  if (dataFile.refused()) return "'" + std::string(data.c_str()) + "' " + refused;
  const base::st_FileOpen dataProblem = base::LookAtFile(dataFile);
  if (dataProblem.kind != base::FILE_MISSING) return "'" + std::string(data.c_str()) + "' " + dataProblem.words();
  return "'" + std::string(project.c_str()) + "' " +
         base::FileProblem(base::ReadNameQuietly(project.c_str(), &refused));
}

bool cl_Scene::IsCompiledSceneStale(const char* name) {
  base::tString<base::BaseString> project = GetScenePath(name);
  project += "ProjectFile.xml";
  const base::DataName data = FileOf(name, "compiled file", GetDataPath(name));
  const base::DataName projectFile = FileOf(name, "project", project);
  if (!base::FileExists(projectFile) || !base::FileExists(data)) return false;
  // The compiled file carries the description it was made from: compared with the project's, not
  // by the files' times, which a project put back from a backup or merely touched would mislead.
  cl_Scene fromProject;
  if (!fromProject.LoadProjectFile(name)) return false;
  base::Variant compiled;
  base::File file;
  base::tString<base::BaseString> compiledName;
  if (!file.open(data, base::File::STATUS_READ) || !ReadSceneString(file, compiledName, "scene name") ||
      !compiled.Read(&file) || file.has_error())
    return base::FileTimeCompare(projectFile, data) > 0;  // nothing to compare: the times decide
  return DescriptionText(compiled) != DescriptionText(fromProject.m_settings);
}

bool cl_Scene::Read(base::File& file) {
  Clear();
  if (ReadBody(file) && !file.has_error()) return true;
  if (!file.has_error()) FailRecord(file, "scene");
  Clear();
  return false;
}

bool cl_Scene::ReadBody(base::File& file) {
  if (!ReadSceneString(file, m_name, "scene name")) return false;
  if (!m_settings.Read(&file) || file.has_error()) return FailRecord(file, "scene settings");
  float size[2];
  if (!ReadF32s(file, size, 2, "scene size")) return false;
  m_width = SaneFloat(size[0]), m_height = SaneFloat(size[1]);
  float camera[kCameraBlockWords];
  if (!ReadF32s(file, camera, kCameraBlockWords, "camera block")) return false;
  UnpackCamera(camera, m_camera);
  ResetCameraViewport();

  int navCount = 0;
  if (!ReadCount(file, navCount, 4, "nav-mesh count")) return false;
  for (int i = 0; i < navCount; ++i) {
    NavMeshes.push_back(cl_NavMesh::CreateFromFile(&file));
    if (file.has_error()) return FailRecord(file, "nav mesh");
  }
  if (!ReadRecordList(file, Locators, kMinLocatorRecord, "locator") ||
      !ReadRecordList(file, HotSpots, kMinHotspotRecord, "hotspot") ||
      !ReadRecordList(file, Lights, kMinLightRecord, "light"))
    return false;
  if (!ReadLayerList(file, this, HeavenElements, kMinLayerRecord + 5, "sky layer") ||
      !ReadLayerList(file, this, BackgroundElements, kMinLayerRecord, "background layer") ||
      !ReadLayerList(file, this, ForegroundElements, kMinLayerRecord, "foreground layer"))
    return false;
  float factors[2];
  if (!ReadF32s(file, factors, 2, "exposure and character scale")) return false;
  m_exposure = SaneFloat(factors[0]), m_characterScale = SaneFloat(factors[1]);
  if (!ReadLayerList(file, this, SpecialFX, kMinLayerRecord, "special-effect layer")) return false;
  if (!ReadStageSections(file)) return false;
  ReadHotspotOffsets();
  return true;
}

bool cl_Scene::ReadStageSections(base::File& file) {
  // Levels run 0 (full) .. 2; a hand-edited option below full detail still means full detail.
  int level = GetOptionIntValue("Gfx/SceneLOD/");
  if (level < 0) level = 0;
  if (level > kMaxDetailLevel) return true;  // no stage layers at all
  std::map<int, cl_Layer*> byIndex;
  bool ok = true;
  for (int section = kMaxDetailLevel; ok && section >= level; --section) {
    int count = 0;
    ok = ReadCount(file, count, kMinLayerRecord + 4, "stage section");
    for (int i = 0; ok && i < count; ++i) {
      cl_Layer* layer = new cl_Layer(this);
      int32_t index = 0;
      ok = layer->Read(file) && ReadI32(file, index, "stage layer index");
      if (!ok) {
        delete layer;
        FailRecord(file, "stage layer");
        break;
      }
      // A later (more detailed) section replaces the still version of the same place.
      cl_Layer*& slot = byIndex[index];
      delete slot;
      slot = layer;
    }
  }
  for (auto& entry : byIndex) StageElements.push_back(entry.second);
  return ok;
}

void cl_Scene::ReadHotspotOffsets() {
  const base::Variant* table = WorldServices().GetHotspotTable ? WorldServices().GetHotspotTable() : nullptr;
  if (!table) return;
  for (cl_SceneHotspot* hotspot : HotSpots) {
    for (int i = 0; i < table->size(); ++i) {
      const base::Variant& entry = (*table)[i];
      base::tString<base::BaseString> label;
      if (!entry.is_element() || !entry.get_attribute_string("label", label) || label != hotspot->label) continue;
      int x = 0, y = 0;
      entry.get_attribute_int("xoffset", x);
      entry.get_attribute_int("yoffset", y);
      hotspot->labelOffset[0] = static_cast<float>(x), hotspot->labelOffset[1] = static_cast<float>(y);
      break;
    }
  }
}

// ---- Writing

base::st_WriteResult cl_Scene::Save(const std::function<bool(const cl_Scene&)>& accept) {
  const base::tString<base::BaseString> path = GetDataPath(m_name.c_str());
  const auto refuse = [&path](const std::string& why) {
    base::sys::Output("ERROR: %s: %s\n", path.c_str(), why.c_str());
    return base::st_WriteResult::Refused(path.c_str(), why);
  };
  if (m_projectUnreadable)
    return refuse("the project could not be read (" + std::string(GetScenePath().c_str()) +
                  "ProjectFile.xml: " + m_projectProblem + "); the scene is not compiled");
  // A number the game cannot use would be written as it stands (infinity, a size of 0).
  if (const std::string broken = base::xml::check_numbers(m_settings, ProjectFileRules()); !broken.empty())
    return refuse("the project's " + broken + "; the scene is not compiled");
  const char* notCompiled = "the scene is not compiled";
  std::string refused;  // logged by the door
  const base::DataName compiled = BuiltInside(m_name.c_str(), "compiled file", path.c_str(), "compiled scene",
                                              cl_Scene::IsOwnCompiledHead, notCompiled, &refused);
  if (compiled.refused()) return base::st_WriteResult::Refused(path.c_str(), refused);
  ReadFromVariant(false);
  if (accept && !accept(*this)) return base::st_WriteResult::Refused(path.c_str(), "not taken");
  // Said after what the build met: the modder learns both. Looked at here, though the open looks
  // again: the write protection is lifted before it, and a file not the program's keeps its mode.
  if (!base::MayBuildAt(compiled, &refused)) return base::st_WriteResult::Refused(path.c_str(), refused);
  base::SetFileWriteProtection(compiled, false);
  base::File file;
  if (!file.open(compiled, base::File::STATUS_WRITE)) {
    if (file.was_refused()) return base::st_WriteResult::Refused(path.c_str(), file.cause());  // said
    return refuse("the scene cannot be created" + file.write_error_note());
  }
  if (!Write(file)) {
    const std::string note = file.write_error_note();
    file.discard();
    return refuse("the scene could not be written" + note + "; the old file stays");
  }
  if (!file.close()) return base::st_WriteResult::Refused(path.c_str(), file.cause());  // logged by the file
  return base::st_WriteResult::Written(path.c_str());
}

bool cl_Scene::Write(base::File& file) {
  base::tString<base::BaseString>& p = m_protocol;
  p.clear();
  float x0, y0, x1, y1, cx, cy, zNear, zFar;
  m_camera.GetViewportRect(x0, y0, x1, y1);
  m_camera.GetViewportCenter(cx, cy);
  m_camera.GetClippingRange(zNear, zFar);
  auto d = [](float v) { return static_cast<double>(v); };
  p.print("%s%s", kProtocolHead, m_name.c_str());
  p += "\nStatic Game Data:";
  p.print("\n\tDim: (%f,%f)\n\tExposure: %f\n\tCharacterScale: %f", d(m_width), d(m_height), d(m_exposure),
          d(m_characterScale));
  p += "\nCamera:";
  p.print("\n\tViewport Rect: (%f,%f,%f,%f)", d(x0), d(y0), d(x1), d(y1));
  p.print("\n\tViewport Center: (%f,%f)", d(cx), d(cy));
  p.print("\n\tCliprange: %f - %f", d(zNear), d(zFar));
  p.print("\n\tFov Y: %f", d(m_camera.GetFieldOfView()));
  p.print("\n\tAspect Ratio: %f", d(m_camera.GetAspect()));
  p.print("\n\tZoom Factor: %f", d(m_camera.GetZoom()));
  p += "\n\tProjection Matrix ---";

  bool ok = m_name.Write(file) && m_settings.Write(&file);
  const float size[2] = {m_width, m_height};
  float camera[kCameraBlockWords];
  PackCamera(m_camera, camera);
  ok = ok && file.write(size, 8) && file.write(camera, sizeof camera);

  p += "\nNavmeshes: ";
  int count = static_cast<int>(NavMeshes.size());
  ok = ok && file.write(&count, 4);
  for (i_NavMesh* mesh : NavMeshes) {
    const int start = file.get_current_position();
    mesh->WriteMesh(&file);
    const cl_NavMesh* concrete = dynamic_cast<const cl_NavMesh*>(mesh);
    p.print("\n %s: %i", concrete ? concrete->GetName() : "", file.get_current_position() - start);
  }
  p += "\nLocators: ";
  p += "\n---";
  count = static_cast<int>(Locators.size());
  ok = ok && file.write(&count, 4);
  for (const cl_SceneLocator* locator : Locators) ok = ok && locator->Write(file);
  p += "\nHotSpots: ";
  p += "\n---";
  count = static_cast<int>(HotSpots.size());
  ok = ok && file.write(&count, 4);
  for (const cl_SceneHotspot* hotspot : HotSpots) ok = ok && hotspot->Write(file);
  p += "\nSceneLights: ";
  count = static_cast<int>(Lights.size());
  ok = ok && file.write(&count, 4);
  for (const cl_SceneLight* light : Lights) {
    const int start = file.get_current_position();
    ok = ok && light->Write(file);
    // Through this scene, not the light's owner: lights read from a file have none.
    p.print("\n\t%s %i", light->name.c_str(), file.get_current_position() - start);
  }

  p += "\nHeaven Layers";
  ok = ok && WriteLayerList(file, HeavenElements);
  p += "\nBackground Layers";
  ok = ok && WriteLayerList(file, BackgroundElements);
  p += "\nForeground Layers";
  ok = ok && WriteLayerList(file, ForegroundElements);
  ok = ok && file.write(&m_exposure, 4) && file.write(&m_characterScale, 4);
  p += "\nSpecial Layers";
  ok = ok && WriteLayerList(file, SpecialFX);

  for (int level = kMaxDetailLevel; level >= 0; --level) {
    p.print("\nStage Layers LOD Level %i", level);
    count = 0;
    bool still = false;
    for (const cl_Layer* layer : StageElements) count += InStageSection(*layer, level, still) ? 1 : 0;
    ok = ok && file.write(&count, 4);
    int index = 0;
    for (cl_Layer* layer : StageElements) {
      if (InStageSection(*layer, level, still)) {
        if (still) layer->MakeStill();
        ok = ok && layer->Write(file);
        if (still) layer->RestoreFromStill();
        ok = ok && file.write(&index, 4);
      }
      ++index;
    }
  }
  p.print("\nSize: %i", file.get_current_position());

  const base::tString<base::BaseString> text = p.replace("\n", "\r\n");
  const base::tString<base::BaseString> protocolPath = ProtocolPath(m_name.c_str());
  const base::DataName protocol = BuiltInside(m_name.c_str(), "protocol", protocolPath.c_str(), "scene protocol",
                                              cl_Scene::IsOwnProtocolHead, "no protocol is written");
  // The write looks at what stands at the name, and says why it leaves it.
  base::SaveFileSafely(protocol, text.c_str(), static_cast<size_t>(text.size()));
  return ok && !file.has_error();
}

}  // namespace quillane
