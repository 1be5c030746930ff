// cl_ActorDesc::Load: the compiled file when it exists and is sound, otherwise the import from the
// sources named in the actor list (mesh, skeleton, textures at three levels of detail) followed
// by writing the compiled file, so that later runs skip the slow texture compression.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/ErrorCatcher.h"
#include "base/data/Binary.h"
#include "base/File.h"
#include "base/FileTools.h"
#include "base/file/DataPath.h"
#include "base/file/SafeFile.h"
#include "base/Imaging.h"
#include "base/resource/MultiFileFormatLoader.h"
#include "base/system.h"
#include "base/text/Vocable.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/Skeleton.h"
#include "graphics/model/Model.h"
#include "graphics/TextureCompression.h"
#include "quillane/actor/ActorDesc.h"
#include "quillane/actor/ActorRegistry.h"
#include "quillane/core/NameInFolder.h"
#include "quillane/settings/OptionLevels.h"
#include "quillane/settings/TweakSettings.h"

namespace quillane {

namespace {

// Target sizes beyond any texture the device takes are pulled in, so that a stray "size" in the
// actor list cannot ask the compressor for an absurd image.
constexpr float kMaxTextureSide = 8192.0f;

float ClampSide(float side) { return side >= 1.0f ? std::min(side, kMaxTextureSide) : 1.0f; }  // NaN: 1

// The files an actor's element names are read from the data folder, as the resource table's are:
// one that leads out of it is refused, and the character goes without it.
base::DataName SourceFile(const char* list, const base::tString<base::BaseString>& label, const char* what,
                          const base::tString<base::BaseString>& file) {
  const std::string entry = "actor \"" + std::string(label.c_str()) + "\": " + what;
  return base::ReadName(list, entry, file.c_str(), "left out");
}

// The folder a character's own files belong in, which a refusal names.
std::string HomeOf(const base::tString<base::BaseString>& label) {
  return "characters/" + std::string(label.c_str()) + "/";
}

// A clause of why the import left a source out, added to problems.
void AddProblem(std::string& problems, const std::string& clause) {
  problems += (problems.empty() ? "" : "; ") + clause;
}

// Whether the file can be read from the data folder; one that cannot is refused with the door's
// line, and why (with where the file belongs) goes to problems for the editors' windows.
bool SourceFits(const char* list, const base::tString<base::BaseString>& label, const char* what,
                const base::tString<base::BaseString>& file, std::string& problems) {
  if (!SourceFile(list, label, what, file).refused()) return true;
  AddProblem(problems, SourceNameProblem(label, what, file));
  return false;
}

// The label names the compiled files: they are written only inside the data folder, and only over
// nothing or a file of the program's own of that kind (a link there may lead to the resource
// table). Inside, what a compile killed earlier left beside the file goes first: this one is the
// only writer now.
base::DataName CompiledFile(const char* list, const base::tString<base::BaseString>& label, const char* path,
                            const char* file, const char* kind, base::OwnHeadCheck ownHead) {
  const std::string entry = "actor \"" + std::string(label.c_str()) + "\": " + file;
  base::DataName built = base::BuildName(list, entry, path, kind, ownHead, "the character plays from its sources");
  if (base::LinksStayInside(built)) base::RemoveStaleTempFiles(built);
  return built;
}

}  // namespace

std::string SourceNameProblem(const base::tString<base::BaseString>& label, const char* what,
                              const base::tString<base::BaseString>& file) {
  const base::st_NameCheck check = NameInFolderProblem("", file.c_str());
  std::string problem = check.refused() ? RefusedNameCause(check, HomeOf(label)) : std::string();
  if (problem.empty()) problem = base::FileProblem(base::ReadNameQuietly(file.c_str()));
  return problem.empty() ? problem : std::string(what) + " " + base::QuotedPath(file.c_str()) + " " + problem;
}

void cl_ActorDesc::Load() {
  if (loaded) return;
  sourceProblem.clear();
  const base::DataName compiled =
      base::ReadName(ListFile(), "actor \"" + std::string(label.c_str()) + "\": compiled file",
                     GetCompiledFileName().c_str(), "the character plays from its sources");
  if (base::FileExists(compiled)) {
    base::File file;
    if (file.open(compiled, base::File::STATUS_READ)) {
      const bool sound = Read(&file);
      file.close();
      // A figure without its model that an earlier build compiled when its mesh could not be
      // taken: the sources say why, and nothing is compiled in its place.
      if (sound && (model || !NamesMesh())) {
        loaded = 1;
        return;
      }
      if (sound) ClearLoaded();
    }
    // A damaged file was reported by Read; the sources replace it below.
  }
  ImportFromSources();
  loaded = 1;
}

bool cl_ActorDesc::NamesMesh() const {
  static const unsigned char* const kMesh = base::vocable::find_or_add("Mesh");
  for (int c = 0; c < element.get_element_cnt(); ++c)
    if (element.get_element(c).get_label() == kMesh && element.get_element(c).get_attribute("file")) return true;
  return false;
}

void cl_ActorDesc::ImportFromSources() {
  static const unsigned char* const kMesh = base::vocable::find_or_add("Mesh");
  static const unsigned char* const kSkeleton = base::vocable::find_or_add("Skeleton");
  static const unsigned char* const kTexture = base::vocable::find_or_add("Texture");

  tTextureSet sets[kLevels];
  base::sys::Output("Initializing character %s.\n", label.c_str());
  parent.clear();
  element.get_attribute_string("parent", parent);
  bool anyTexture = false;
  std::vector<base::StaticVariantIterator> textures;  // those whose names fit, read once the figure has its model
  for (int c = 0; c < element.get_element_cnt(); ++c) {
    const base::StaticVariantIterator child = element.get_element(c);
    const unsigned char* tag = child.get_label();
    base::tString<base::BaseString> file;
    if (tag == kMesh && child.get_attribute_string("file", file)) {
      if (!SourceFits(ListFile(), label, "Mesh file", file, sourceProblem)) continue;
      meshFile = file;
      meshElement = child;
    } else if (tag == kSkeleton && child.get_attribute_string("file", file)) {
      if (!SourceFits(ListFile(), label, "Skeleton file", file, sourceProblem)) continue;
      skeletonFile = file;
      skeletonElement = child;
    } else if (tag == kTexture) {
      base::tString<base::BaseString> textureLabel;
      if (!child.get_attribute_string("label", textureLabel)) {
        base::sys::Output("ERROR: Character %s has texture without label.\n", label.c_str());
        continue;
      }
      anyTexture = true;
      child.get_attribute_string("file", file);
      if (SourceFits(ListFile(), label, "Texture file", file, sourceProblem)) textures.push_back(child);
    }
  }
  if (!meshElement.is_nil()) {
    base::sys::Output("importing mesh:\n");
    base::cl_ErrorCatcher errors;  // the mesh reader's cause, for the editors' windows
    ImportMesh();
    if (!model) {
      std::string why = base::FileProblem(SourceFile(ListFile(), label, "Mesh file", meshFile));
      if (why.empty()) why = errors.CauseOf(meshFile.c_str(), "cannot be read");
      AddProblem(sourceProblem, "Mesh file " + base::QuotedPath(meshFile.c_str()) + " " + why);
    }
  }
  if (!skeletonElement.is_nil()) {
    base::sys::Output("importing skeleton:\n");
    ImportSkeleton();
  }
  // Compiled without the mesh it names, the character would stand as nothing at every later start,
  // read from that file in place of its sources even once they are mended.
  if (NamesMesh() && !model) {
    base::sys::Output("ERROR: %s: actor \"%s\": not compiled: it has no mesh (%s)\n", ListFile(), label.c_str(),
                      sourceProblem.c_str());
    AddProblem(sourceProblem, "not compiled without its mesh");
    return;
  }
  for (const base::StaticVariantIterator& texture : textures) ImportTexture(texture, sets);
  WriteCompiled(sets, anyTexture);
  // The level in use goes to the model, which owns it from now on; the others are dropped.
  const int level = std::clamp(GetOptionIntValue("Gfx/CharacterLOD/"), 0, kLevels - 1);
  if (model) model->GetTextures().Swap(sets[level]);
}

void cl_ActorDesc::ImportTexture(base::StaticVariantIterator child, tTextureSet sets[kLevels]) {
  base::tString<base::BaseString> textureLabel, file;
  child.get_attribute_string("label", textureLabel);
  child.get_attribute_string("file", file);
  base::sys::Output("  adding actor-texture %s. ", textureLabel.c_str());
  base::sys::Output("\n");
  float size = -1.0f;
  child.get_attribute_float("size", size);
  // The image is read once; every level is compressed from it.
  base::cl_Bitmap32 image;
  if (!base::tMultiFileFormatLoader<base::cl_Bitmap32>::LoadFileMultiFormat(
          SourceFile(ListFile(), label, "Texture file", file), &image) ||
      image.IsEmpty()) {
    base::sys::Output("ERROR: Could not read from texture file %s.\n", file.c_str());
    return;
  }
  for (int level = 0; level < kLevels; ++level) {
    float width = static_cast<float>(image.Width()), height = static_cast<float>(image.Height());
    if (size > 0.0f) {
      const float factor = std::max(width, height) / size;
      width /= factor;
      height /= factor;
    }
    const int alpha = image.GetOverallAlpha();
    const bool keepAlpha = alpha != 255 && alpha != 0;
    base::sys::Output("Alpha %s = %d\n", file.c_str(), alpha);
    if (!keepAlpha) base::sys::Output("alpha channel for %s has been disabled\n", file.c_str());
    base::Binary dds;
    if (!gfx::CompressToDDS(dds, &image, ClampSide(width), ClampSide(height), keepAlpha, true, true)) return;
    auto* texture = new gfx::cl_Texture;
    texture->SetFileData(dds);
    texture->LoadFromMemory();  // no device (tools, tests): the bytes stay for the compiled file
    sets[level].Add(textureLabel.c_str(), texture);
    if (size != -1.0f) size *= 0.5f;
  }
}

void cl_ActorDesc::ImportMesh() {
  if (meshElement.is_nil()) return;
  if (!mesh && !model) {
    mesh = new base::cl_Mesh;
    // A mesh that cannot be read stays, empty, so that drawing does not try again every frame.
    if (!mesh->Init(meshElement)) return;
  }
  // After a release the mesh of the first import is still there; only the model is made again.
  if (model || !mesh || mesh->faces.size() == 0) return;
  model = new gfx::cl_Model;
  if (!model->BuildIndexArrays(*mesh)) {
    delete model;
    model = nullptr;
  }
}

void cl_ActorDesc::ImportSkeleton() {
  if (skeletonElement.is_nil()) return;
  delete skeleton;
  skeleton = new base::cl_Skeleton;
  if (!skeleton->Init(skeletonElement)) {
    delete skeleton;
    skeleton = nullptr;
  }
}

// ---- writing

void cl_ActorDesc::WriteCompiled(tTextureSet sets[kLevels], bool anyTexture) {
  const base::tString<base::BaseString> compiled = GetCompiledFileName();
  const char* list = ListFile();
  const unsigned char separateFiles = LOD_SeparateFilesForCharacters ? 1 : 0;
  if (separateFiles && anyTexture) {
    for (int level = 0; level < kLevels; ++level) {
      const base::tString<base::BaseString> name = GetLevelFileName(compiled, level);
      const base::DataName sideFile =
          CompiledFile(list, label, name.c_str(), "side file", "texture set file", IsOwnSideFileHead);
      base::File side;
      if (!side.open(sideFile, base::File::STATUS_WRITE)) {
        if (!side.was_refused())
          base::sys::Output("ERROR: Textureset %s failed%s\n", name.c_str(), side.write_error_note().c_str());
        continue;
      }
      base::sys::Output("Writing Texturset %s\n", name.c_str());
      sets[level].Write(&side);
      side.close();  // a failed write keeps the old file and is logged by close
    }
  }
  const base::DataName compiledFile =
      CompiledFile(list, label, compiled.c_str(), "compiled file", "compiled character", IsOwnCompiledHead);
  base::File file;
  if (!file.open(compiledFile, base::File::STATUS_WRITE)) {
    if (file.was_refused()) return;  // said by the door
    base::sys::Output("ERROR: Write failed! The compiled character '%s' cannot be created%s\n", compiled.c_str(),
                      file.write_error_note().c_str());
    return;
  }
  base::sys::Output("Writing.\n");
  WriteHeader(&file);
  file.write(&separateFiles, 1);
  if (!separateFiles) {
    // The table is written twice: zeros first, the real offsets once the sets are placed.
    const int table = file.get_current_position();
    int offsets[kLevels] = {};
    WriteIntList(&file, offsets, kLevels);
    for (int level = 0; level < kLevels; ++level) {
      offsets[level] = file.get_current_position();
      sets[level].Write(&file);
    }
    const int end = file.get_current_position();
    if (!file.set_current_position(table)) file.set_error();
    WriteIntList(&file, offsets, kLevels);
    if (!file.set_current_position(end)) file.set_error();
  }
  file.close();  // a failed write leaves no compiled file (logged by close)
}

}  // namespace quillane
