// Drawing models: materials as fixed-function state for static models, and the skinning effect
// for skinned ones, which draws opaque partitions first and alpha partitions in two passes
// (cut-out texels with depth writes, then the blended rest without). Models are drawn without
// culling whatever the caller left: the floor mirror turns their winding over, a flattened shadow
// has none, and imported meshes do not promise one.
#include <cstring>
#include <string>

#include "base/File.h"
#include "base/file/DataPath.h"
#include "base/math/Matrix4.h"
#include "base/system.h"
#include "graphics/Camera.h"
#include "graphics/Texture.h"
#include "graphics/gfx.h"
#include "graphics/mesh/Skeleton.h"
#include "graphics/model/Model.h"
#include "platform/gpu/Device.h"
#include "platform/gpux/Effect.h"
#include "win32dx9/DX9GraphicsDevice.h"

namespace gfx {

gpux::Effect* cl_Model::ms_pSkinShader = nullptr;
bool cl_Model::ms_skinShaderFailed = false;

namespace {

const char* const kSkinShaderPath = "Shader\\Skinning.fx";

// Copies the matrix's floats in their stored order into the device matrix type, with no transpose.
gpu::Matrix ToDevice(const base::Matrix4& m) {
  gpu::Matrix out;
  std::memcpy(out.m, m.m, sizeof out.m);
  return out;
}

// Only an element labelled exactly "Material" counts, so a nil variant or any other element makes
// ApplyMaterial return without touching device state.
bool IsMaterial(const base::Variant& material) {
  const char* label = material.is_element() ? material.get_label() : nullptr;
  return label && std::strcmp(label, "Material") == 0;
}

// The string attribute name, or null when absent or not a string.
const char* StringAttribute(const base::Variant& material, const char* name) {
  const base::Variant* a = material.get_attribute(name);
  return a && a->is_string() ? a->get_string() : nullptr;
}

// The fallback stands unless get_attribute_int writes a value into it.
int IntAttribute(const base::Variant& material, const char* name, int otherwise) {
  int value = otherwise;
  material.get_attribute_int(name, value);
  return value;
}

// The model's own texture of that label first, then the texture pool.
cl_Texture* LookUpTexture(const char* label, const base::tNamedList<cl_Texture>* textures) {
  // The model's own list wins over the pool, and a null list goes straight to the pool.
  cl_Texture* t = textures ? textures->Find(label) : nullptr;
  return t ? t : TextureExists(label);
}

// Logs twice, first the device's error name and then the failed call, and the caller goes on
// drawing.
void ReportDrawFailure(gpu::Result result) {
  base::sys::Output("ERROR: %s\n", gpu::ErrorName(result));
  base::sys::Output("ERROR: DrawIndexedPrimitive of a model failed\n");
}

}  // namespace

// An element without a string "shader" attribute changes nothing, while an unknown shader name
// still sets opaque white.
void ApplyMaterial(const base::Variant& material, const base::tNamedList<cl_Texture>* textures) {
  if (!IsMaterial(material)) return;
  const char* shader = StringAttribute(material, "shader");
  if (!shader) return;
  if (std::strcmp(shader, "lambert") == 0) {
    SetTextureModulateDiffuse();
    // Only an "alpha" of exactly 1 turns blending on; 0, 2 or an absent attribute leave it off.
    const bool alpha = IntAttribute(material, "alpha", 0) == 1;
    SetBlendAlpha(alpha);
    SetCullNone(true, false);
    // A label found neither on the model nor in the pool leaves whatever texture was bound before.
    if (const char* label = StringAttribute(material, "texture")) {
      if (cl_Texture* t = LookUpTexture(label, textures)) SetTexture(0, t);
    }
  } else if (std::strcmp(shader, "diffusecolor") == 0) {
    // Each channel defaults to 255 and keeps only its low byte, so r=300 becomes 44; a=128, r=255,
    // g=0, b=0 packs to 0x80FF0000.
    auto channel = [&](const char* name) { return static_cast<uint32_t>(IntAttribute(material, name, 255)) & 0xFF; };
    SetFlatColor(channel("a") << 24 | channel("r") << 16 | channel("g") << 8 | channel("b"));
  } else if (std::strcmp(shader, "color") == 0) {
    SetFlatColor(0xFFFF0000u);
  } else {
    SetFlatColor(0xFFFFFFFFu);
  }
}

cl_Texture* cl_Model::FindTexture(const char* label) const { return LookUpTexture(label, &m_textures); }

// Callers check both device buffers first; stream 0 takes the stride from the model's vertex
// format.
void cl_Model::BindBuffers() {
  gpu::Device* d = win32dx9::GetD3DDevice();
  d->SetFVF(m_vertexFormat.GetFVF());
  d->SetStreamSource(0, m_vertexBuffer.GetD3DBuffer(), 0, m_vertexFormat.stride);
  d->SetIndices(m_indexBuffer.GetD3DBuffer());
}

int cl_Model::DrawMesh() {
  // Culling is turned off before the checks, so a model that draws nothing still leaves culling
  // off.
  SetCullNone(true, false);
  gpu::Device* d = win32dx9::GetD3DDevice();
  if (!IsBuilt() || !d || !m_vertexBuffer.GetD3DBuffer() || !m_indexBuffer.GetD3DBuffer()) return 0;
  BindBuffers();
  int drawn = 0;
  for (const st_Partition& p : m_partitions) {
    // A partition whose material is nil keeps the state the previous partition set.
    ApplyMaterial(p.material, &m_textures);
    if (p.primitiveCount > 0) {
      // The whole vertex buffer is in range; startIndex is an offset into the index buffer and
      // primitiveCount counts triangles.
      const gpu::Result r = d->DrawIndexedPrimitive(gpu::prim::TriangleList, 0, 0, m_vertexBuffer.GetCount(),
                                                    static_cast<uint32_t>(p.startIndex),
                                                    static_cast<uint32_t>(p.primitiveCount));
      if (r != gpu::kOk) ReportDrawFailure(r);
    }
    // Counted even when the draw call failed.
    drawn += p.primitiveCount;
  }
  return drawn;
}

void cl_Model::ReleaseSkinShader() {
  // Clearing the failure flag as well lets the next DrawSkinned try to create the effect again.
  if (ms_pSkinShader) ms_pSkinShader->Release();
  ms_pSkinShader = nullptr;
  ms_skinShaderFailed = false;
}

bool cl_Model::SkinShaderFailed() { return ms_skinShaderFailed; }

namespace {

// Reads the effect through the engine's file names ("\" and any case); one log line on failure.
gpux::Effect* CreateSkinShader(gpu::Device* device) {
  base::File file(base::OwnName("Shader\\Skinning.fx"), base::File::STATUS_READ);
  // The buffer takes the whole file, and an empty file counts as a failure.
  std::string text(static_cast<size_t>(file.is_open() ? file.get_size() : 0), '\0');
  if (!file.is_open() || text.empty() || !file.read(text.data(), static_cast<int>(text.size()))) {
    base::sys::Output("ERROR: could not read the skinning effect %s; skinned models are not drawn\n", kSkinShaderPath);
    return nullptr;
  }
  gpux::Effect* effect = nullptr;
  std::string errors;
  // Success needs both an ok result and a non-null effect; the compiler's message text comes back
  // in errors.
  if (gpux::Effect::CreateFromMemory(device, text.data(), text.size(), &effect, &errors) != gpu::kOk || !effect) {
    base::sys::Output("ERROR: Shader Error in %s: %s\n", kSkinShaderPath, errors.empty() ? "(no text)" : errors.c_str());
    return nullptr;
  }
  return effect;
}

}  // namespace

int cl_Model::DrawSkinned(const base::Matrix4& world, base::cl_Skeleton* skeleton, base::cl_Camera* camera) {
  gpu::Device* d = win32dx9::GetD3DDevice();
  // While the device is not ready nothing is tried, so effect creation waits for a ready device.
  if (!IsDeviceOk() || !d) return 0;
  if (!ms_pSkinShader && !ms_skinShaderFailed) {
    ms_pSkinShader = CreateSkinShader(d);
    // Until the next reset a failed effect is not tried again, so its text is logged once.
    ms_skinShaderFailed = !ms_pSkinShader;
  }
  if (!ms_pSkinShader || !IsBuilt() || !camera || !skeleton || !m_vertexBuffer.GetD3DBuffer() ||
      !m_indexBuffer.GetD3DBuffer())
    return 0;
  gpux::Effect* fx = ms_pSkinShader;

  const base::Matrix4 view = camera->GetViewMatrix();
  // The projection is recalculated before it is read, so a camera change since the last frame is
  // included.
  camera->_CalcProjection();
  const base::Matrix4 viewProjection = view * camera->GetProjectionMatrix();
  const base::Matrix4 worldViewProjection = world * viewProjection;
  fx->SetTechnique(IsModelConstantColor() ? "CC_Skinned" : "Skinned");
  const base::Matrix4 inverseView = view.inverse();
  // The translation row of the inverse view matrix is the camera's position in world space.
  const float cameraPosition[3] = {inverseView.m[12], inverseView.m[13], inverseView.m[14]};

  // AddLight never lets entryCount pass kMaxLights, which keeps these fixed arrays large enough.
  const int lights = LightState.entryCount;
  float posNrml[st_LightState::kMaxLights * 4] = {}, colours[st_LightState::kMaxLights * 4] = {};
  float ranges[st_LightState::kMaxLights] = {};
  for (int i = 0; i < lights; ++i) {
    const st_LightState::st_Entry& e = LightState.entries[i];
    posNrml[i * 4 + 0] = e.vector.x;
    posNrml[i * 4 + 1] = e.vector.y;
    posNrml[i * 4 + 2] = e.vector.z;
    colours[i * 4 + 0] = ((e.colour >> 16) & 0xFF) / 255.0f;
    colours[i * 4 + 1] = ((e.colour >> 8) & 0xFF) / 255.0f;
    colours[i * 4 + 2] = (e.colour & 0xFF) / 255.0f;
    ranges[i] = e.range;
  }
  // With constant colour on, the texture factor replaces the ambient colour as the base.
  const uint32_t base = IsModelConstantColor() ? GetTextureFactor() : LightState.ambient;
  const float colour[3] = {((base >> 16) & 0xFF) / 255.0f, ((base >> 8) & 0xFF) / 255.0f, (base & 0xFF) / 255.0f};

  fx->SetFloatArray("CameraPosition", cameraPosition, 3);
  fx->SetInt("CurNumLights", lights);
  fx->SetInt("NumLights", lights);
  fx->SetVectorArray("LightPosNrml", posNrml, static_cast<uint32_t>(lights));
  fx->SetVectorArray("LightColor", colours, static_cast<uint32_t>(lights));
  fx->SetFloatArray("LightRange", ranges, static_cast<uint32_t>(lights));
  fx->SetMatrix("World", ToDevice(world));
  fx->SetMatrix("WorldIT", ToDevice(world.inverse()));
  fx->SetMatrix("ViewProjection", ToDevice(viewProjection));
  fx->SetMatrix("WorldViewProjection", ToDevice(worldViewProjection));
  fx->SetFloatArray("Color", colour, 3);
  fx->SetFloat("DiffuseCoeff", GetDiffuseCoefficient());
  fx->SetFloat("SpecularCoeff", 0.0f);
  fx->SetFloat("SpecularPower", 1.0f);
  // Sent as a fixed 4 whatever the model's vertex format holds.
  fx->SetFloat("NumBones", 4.0f);
  BindBuffers();
  SetCullNone(true, false);

  int drawn = 0;
  const int count = static_cast<int>(m_partitions.size());
  // Clamped to the partition count: a negative value makes every partition alpha, a larger one
  // makes all opaque. With 5 partitions and 3 opaque, partitions 3 and 4 are drawn twice and the
  // result counts 3+2+2 partitions' triangles.
  const int opaque = std::min(std::max(m_opaquePartitionCount, 0), count);
  // An override texture (a silhouette) is blended on the opaque parts too.
  SetBlendAlpha(GetModelTextureOverride() != nullptr);
  fx->SetInt("AlphaMode", 0);
  for (int i = 0; i < opaque; ++i) drawn += DrawPartition(m_partitions[static_cast<size_t>(i)], world, skeleton);
  if (opaque < count) {
    SetBlendAlpha(true);
    fx->SetInt("AlphaMode", 1);
    for (int i = opaque; i < count; ++i) drawn += DrawPartition(m_partitions[static_cast<size_t>(i)], world, skeleton);
    SetBlendAlpha(true);
    EnableZWrite(false);
    fx->SetInt("AlphaMode", 2);
    for (int i = opaque; i < count; ++i) drawn += DrawPartition(m_partitions[static_cast<size_t>(i)], world, skeleton);
  }
  // Reached on every path past the early returns, so the second alpha pass never leaves depth
  // writes off.
  EnableZWrite(true);
  return drawn;
}

int cl_Model::DrawPartition(const st_Partition& partition, const base::Matrix4& world, base::cl_Skeleton* skeleton) {
  gpux::Effect* fx = ms_pSkinShader;
  gpu::Device* d = win32dx9::GetD3DDevice();
  if (!fx || !d || !skeleton) return 0;
  gpu::Matrix palette[kPaletteSize];
  // A palette longer than 25 is cut, so bone slots past 24 get no matrix.
  const int size = std::min(static_cast<int>(partition.palette.size()), static_cast<int>(kPaletteSize));
  for (int k = 0; k < size; ++k) {
    const int b = partition.palette[static_cast<size_t>(k)];
    // One bad bone number drops the whole partition with 0 triangles counted, before its texture
    // or passes are touched.
    if (b < 0 || b >= skeleton->GetNumBones()) {
      base::sys::Output("ERROR: skinned model names bone %d, the skeleton has %d; partition not drawn\n", b,
                        skeleton->GetNumBones());
      return 0;
    }
    // Skin matrix first and world second, in the same row-vector order as world * viewProjection
    // above.
    palette[k] = ToDevice((*skeleton)[b].skinMatrix * world);
  }
  fx->SetMatrixArray("BoneWorld", palette, static_cast<uint32_t>(size));

  cl_Texture* override = GetModelTextureOverride();
  // Reset for each partition; the override replaces only the texture of partitions that name one,
  // and then turns AlphaBlend on.
  fx->SetInt("AlphaBlend", 0);
  if (const char* label = partition.material.is_element() ? StringAttribute(partition.material, "texture") : nullptr) {
    cl_Texture* t = FindTexture(label);
    if (override) {
      t = override;
      fx->SetInt("AlphaBlend", 1);
    }
    // Logged on every draw, and ColorTexture keeps the texture the previous partition bound.
    if (!t) {
      base::sys::Output("no texture with label %s exists.\n", label);
    } else {
      // Load comes before asking for the device texture, which may not exist until then.
      t->Load();
      if (gpu::Texture* device = t->GetD3DTexture()) {
        fx->SetTexture("ColorTexture", device);
      } else {
        base::sys::Output("no device texture for label %s exists.\n", label);
      }
    }
  }
  uint32_t passes = 0;
  // The effect decides how many passes there are, and each draws the partition's full range again.
  fx->Begin(&passes, 0);
  for (uint32_t pass = 0; pass < passes; ++pass) {
    fx->BeginPass(pass);
    const gpu::Result r =
        d->DrawIndexedPrimitive(gpu::prim::TriangleList, 0, 0, m_vertexBuffer.GetCount(),
                                static_cast<uint32_t>(partition.startIndex), static_cast<uint32_t>(partition.primitiveCount));
    if (r != gpu::kOk) ReportDrawFailure(r);
    fx->EndPass();
  }
  fx->End();
  // Counted once however many passes ran, even when a draw call failed.
  return partition.primitiveCount;
}

// ---- The immediate helpers for models

namespace {
int CountFrameTriangles(int drawn) {
  // Added to the frame's count only when the device instance exists; the count is returned either
  // way.
  if (win32dx9::cl_DX9GraphicsDevice* device = win32dx9::cl_DX9GraphicsDevice::GetInstance())
    device->TrianglesThisFrame() += drawn;
  return drawn;
}
}  // namespace

int DrawModel(cl_Model* model, const base::Matrix4& world) {
  if (!model) return 0;
  // The device's world transform is set for both paths, and the skinned path also receives world
  // as an effect parameter.
  SetWorldMatrix(world);
  return CountFrameTriangles(model->DrawMesh());
}

int DrawModelPart(cl_Model* model, base::cl_Skeleton* skeleton, const base::Matrix4& world, base::cl_Camera* camera) {
  if (!model) return 0;
  SetWorldMatrix(world);
  return CountFrameTriangles(model->DrawSkinned(world, skeleton, camera));
}

}  // namespace gfx
