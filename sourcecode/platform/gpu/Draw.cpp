// Vertex input and draw calls: vertex layouts to GL attributes, render states to GL state.
#include <algorithm>
#include <cstring>

#include "platform/gpu/DeviceImpl.h"
#include "platform/gpu/Log.h"

namespace gpu {
namespace {

// Attribute locations. ORDER ATTRIB: VertexPrologue() in FixedFunction.cpp.
enum : GLuint { kPosition = 0, kBlendWeight = 1, kBlendIndices = 2, kNormal = 3, kDiffuse = 4, kSpecular = 5,
                kTex0 = 6, kAttributes = 10 };

// Blend factors not listed here, including unknown values, become GL_ONE.
GLenum GlBlend(uint32_t b) {
  switch (b) {
    case blend::Zero: return GL_ZERO;
    case blend::SrcColor: return GL_SRC_COLOR;
    case blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case blend::SrcAlpha: return GL_SRC_ALPHA;
    case blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case blend::DestAlpha: return GL_DST_ALPHA;
    case blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case blend::DestColor: return GL_DST_COLOR;
    case blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

// Compare values 1 to 8 index the table in order (c = 4 gives kTable[3], GL_LEQUAL); zero or
// anything above 8 falls back to GL_LEQUAL as well.
GLenum GlCompare(uint32_t c) {
  static const GLenum kTable[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return c >= 1 && c <= 8 ? kTable[c - 1] : GL_LEQUAL;
}

// Unlisted address modes fall back to GL_REPEAT.
GLenum GlAddress(uint32_t a) {
  switch (a) {
    case address::Mirror: return GL_MIRRORED_REPEAT;
    case address::Clamp: return GL_CLAMP_TO_EDGE;
    case 4: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// The pointer is an offset into whatever buffer is bound to GL_ARRAY_BUFFER at this call, and it
// is recorded in the vertex array bound then, so callers bind both first.
void Pointer(GLuint location, GLint size, GLenum type, bool normalized, uint32_t stride, uintptr_t at) {
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, size, type, normalized ? GL_TRUE : GL_FALSE, GLsizei(stride),
                        reinterpret_cast<const void*>(at));
}

}  // namespace

// Unknown primitive types give GL_NONE.
GLenum GlPrimitive(uint32_t type) {
  switch (type) {
    case prim::PointList: return GL_POINTS;
    case prim::LineList: return GL_LINES;
    case prim::LineStrip: return GL_LINE_STRIP;
    case prim::TriangleList: return GL_TRIANGLES;
    case prim::TriangleStrip: return GL_TRIANGLE_STRIP;
    case prim::TriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_NONE;
  }
}

// A nonzero code must yield a vertex stride; zero is accepted and leaves no layout. Clearing
// layoutBuffer makes the next PrepareVertices rebuild the attributes, and the test runs before the
// declaration is dropped so that leaving a declaration for the same code still rebuilds.
Result Device::SetFVF(uint32_t fvf) {
  DeviceImpl& d = *impl_;
  if (fvf && !FvfStride(fvf)) return kErrInvalidCall;
  if (fvf != d.fvf || d.declaration) d.layoutBuffer = 0;
  d.fvf = fvf;
  if (d.declaration) d.declaration->Release(), d.declaration = nullptr;
  d.stateDirty = true;
  return kOk;
}

// The new declaration is referenced before the old one is released, so setting the same one again
// cannot free it in between. A declaration zeroes fvf; null leaves fvf as it was.
Result Device::SetVertexDeclaration(VertexDeclaration* declaration) {
  DeviceImpl& d = *impl_;
  if (declaration != d.declaration) d.layoutBuffer = 0;
  if (declaration) declaration->AddRef();
  if (d.declaration) d.declaration->Release();
  d.declaration = declaration;
  if (declaration) d.fvf = 0;
  d.stateDirty = true;
  return kOk;
}

// Only stream 0 exists. The layout cache is not touched here: PrepareVertices compares the bound
// buffer and the offset itself.
Result Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
  if (stream != 0) return kErrInvalidCall;
  DeviceImpl& d = *impl_;
  if (buffer) buffer->AddRef();
  if (d.stream.buffer) d.stream.buffer->Release();
  d.stream = {buffer, offset, stride};
  return kOk;
}

Result Device::SetIndices(IndexBuffer* buffer) {
  DeviceImpl& d = *impl_;
  if (buffer) buffer->AddRef();
  if (d.indices) d.indices->Release();
  d.indices = buffer;
  return kOk;
}

// The caller binds GL_ARRAY_BUFFER beforehand; the binding is read back so that a draw with the
// same buffer, base, stride and layout reuses the attributes already in the vertex array. Buffer 0
// never counts as a hit.
bool DeviceImpl::PrepareVertices(uintptr_t base, uint32_t stride) {
  glBindVertexArray(vao);
  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  if (layoutBuffer == GLuint(bound) && bound != 0 && layoutBase == base && layoutStride == stride &&
      layoutFvf == fvf && layoutDeclaration == declaration)
    return true;
  // Cleared up front so that a failed build (no position below) is never taken for a cached
  // layout.
  layoutBuffer = 0;
  for (GLuint i = 0; i < kAttributes; ++i) glDisableVertexAttribArray(i);
  VertexInputs in;
  if (declaration) {
    for (const VertexElement& e : declaration->Elements()) {
      // Both tables are indexed by the element's type; the GL_BGRA size makes GL read a four-byte
      // colour in reversed byte order.
      static const GLint kSize[] = {1, 2, 3, 4, GL_BGRA, 4};
      static const GLenum kType[] = {GL_FLOAT, GL_FLOAT, GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE};
      GLuint location;
      switch (e.usage) {
        case decl::UsagePositionT: location = kPosition, in.rhw = true; break;
        case decl::UsagePosition: location = kPosition; break;
        case decl::UsageBlendWeight: location = kBlendWeight; break;
        case decl::UsageBlendIndices: location = kBlendIndices; break;
        case decl::UsageNormal: location = kNormal, in.normal = true; break;
        case decl::UsageColor:
          // Colour index 0 is the diffuse colour; any other index goes to the specular location.
          location = e.usageIndex == 0 ? kDiffuse : kSpecular;
          (e.usageIndex == 0 ? in.diffuse : in.specular) = true;
          break;
        case decl::UsageTexCoord:
          // Sets 4 and up have no location and are skipped; texSets is the highest set seen plus
          // one, so sets 0 and 2 give 3.
          if (e.usageIndex >= 4) continue;
          location = kTex0 + e.usageIndex;
          in.texSets = std::max<uint32_t>(in.texSets, e.usageIndex + 1u);
          break;
        default: continue;
      }
      Pointer(location, kSize[e.type], kType[e.type], e.type == decl::Color, stride, base + e.offset);
    }
  } else {
    // The code's attributes lie packed in a fixed order; `at` advances past each one by its size,
    // whether or not it gets a pointer.
    const uint32_t code = fvf;
    uintptr_t at = base;
    const uint32_t position = code & fvf::PositionMask;
    // Four floats, 16 bytes; only the XYZRHW form marks the vertices as already transformed.
    if (position == fvf::XYZRHW || position == fvf::XYZW) {
      Pointer(kPosition, 4, GL_FLOAT, false, stride, at);
      in.rhw = position == fvf::XYZRHW;
      at += 16;
    } else if (position) {
      Pointer(kPosition, 3, GL_FLOAT, false, stride, at);
      at += 12;
      // Blend values follow the position; with a packed last value that one holds bone indices.
      uint32_t betas = position == fvf::XYZ ? 0 : (position - fvf::XYZB1) / 2 + 1;
      const bool packed = (code & (fvf::LastBetaUByte4 | fvf::LastBetaColor)) != 0 && betas > 0;
      const uint32_t weights = packed ? betas - 1 : betas;
      // The attribute takes at most 4 weights, but `at` skips all of them: 5 unpacked weights
      // point at 4 and advance 20 bytes.
      if (weights) Pointer(kBlendWeight, GLint(std::min(weights, 4u)), GL_FLOAT, false, stride, at);
      at += weights * 4;
      if (packed) {
        Pointer(kBlendIndices, 4, GL_UNSIGNED_BYTE, false, stride, at);
        at += 4;
      }
    } else {
      // No position: the attributes stay disabled and the cache empty, and the draw is refused.
      return false;
    }
    if (code & fvf::Normal) Pointer(kNormal, 3, GL_FLOAT, false, stride, at), at += 12, in.normal = true;
    // Point size takes its 4 bytes but gets no attribute.
    if (code & fvf::PSize) at += 4;
    if (code & fvf::Diffuse) Pointer(kDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, true, stride, at), at += 4, in.diffuse = true;
    if (code & fvf::Specular) Pointer(kSpecular, GL_BGRA, GL_UNSIGNED_BYTE, true, stride, at), at += 4, in.specular = true;
    // At most 8 sets. Set i's size sits in the two bits at 16 + 2i: 0 gives 2 floats, 1 gives 3, 2
    // gives 4, 3 gives 1; set 1 with bits 18–19 equal to 1 takes 12 bytes. Sets 4 to 7 only
    // advance `at`.
    const uint32_t sets = std::min(8u, (code & fvf::TexCountMask) >> fvf::TexCountShift);
    for (uint32_t i = 0; i < sets; ++i) {
      static const GLint kFloats[4] = {2, 3, 4, 1};
      const GLint n = kFloats[(code >> (16 + 2 * i)) & 3];
      if (i < 4) Pointer(kTex0 + i, n, GL_FLOAT, false, stride, at);
      at += uintptr_t(n) * 4;
    }
    in.texSets = std::min(sets, 4u);
  }
  // Missing colours read as opaque white, as the fixed-function path expects.
  if (!in.diffuse) glVertexAttrib4f(kDiffuse, 1, 1, 1, 1);
  // The cache is kept only after a layout was built in full.
  layoutBuffer = GLuint(bound), layoutBase = base, layoutStride = stride, layoutFvf = fvf, layoutDeclaration = declaration;
  // The inputs are part of the fixed-function program key, so a change marks the state for
  // ApplyPipelineState to pick another program.
  if (std::memcmp(&in, &inputs, sizeof in) != 0) {
    inputs = in;
    stateDirty = true;
  }
  return true;
}

// Sampler objects are rebuilt from the stored states only when marked dirty. A mip filter of Point
// or better adds mipmapping: Linear min with Point mip gives GL_LINEAR_MIPMAP_NEAREST, and a mip
// filter below Point gives plain GL_LINEAR or GL_NEAREST.
void DeviceImpl::ApplySampler(uint32_t unit) {
  if (!samplerDirty[unit]) return;
  samplerDirty[unit] = false;
  const uint32_t* s = samplerStates[unit];
  const GLuint name = samplers[unit];
  const bool linearMin = s[ss::MinFilter] >= filter::Linear;
  GLenum min = linearMin ? GL_LINEAR : GL_NEAREST;
  if (s[ss::MipFilter] == filter::Point) min = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  if (s[ss::MipFilter] >= filter::Linear) min = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GLint(min));
  glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, s[ss::MagFilter] >= filter::Linear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GLint(GlAddress(s[ss::AddressU])));
  glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GLint(GlAddress(s[ss::AddressV])));
  glSamplerParameteri(name, GL_TEXTURE_WRAP_R, GLint(GlAddress(s[ss::AddressW])));
  float bias;
  // The bias is kept as a float's bits in the 32-bit state, so it is copied out rather than
  // converted.
  std::memcpy(&bias, &s[ss::MipMapLodBias], sizeof bias);
  glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, bias);
  // The level number becomes the minimum LOD: 2 keeps sampling at level 2 and smaller levels.
  glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, float(s[ss::MaxMipLevel]));
  float border[4];
  // The colour is packed with alpha in the top byte, then red, green, blue: 0x80FF0000 gives (1,
  // 0, 0, about 0.502).
  const uint32_t c = s[ss::BorderColor];
  border[0] = float((c >> 16) & 0xFF) / 255.0f, border[1] = float((c >> 8) & 0xFF) / 255.0f;
  border[2] = float(c & 0xFF) / 255.0f, border[3] = float(c >> 24) / 255.0f;
  glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, border);
}

// An 800 × 600 target covers 13 × 10 = 130 tiles, so each primitive adds 512 + 24 × 130 = 3632
// bytes and 1000 primitives about 3.6 MB. Without a texture-backed target the estimate uses one
// tile.
void DeviceImpl::BeforeDraw(uint32_t primitives) {
  // A primitive's setup and a command in each of the target's 64-pixel tiles it may cover.
  uint64_t tiles = 1;
  if (renderTarget && renderTarget->texture_) {
    const Texture::Level& l = renderTarget->texture_->levels_[renderTarget->level_];
    tiles = uint64_t((l.width + 63) / 64) * ((l.height + 63) / 64);
  }
  const uint64_t binBytes = uint64_t(primitives) * (512 + 24 * tiles);
  // With a caller's program, its bound textures are visited; otherwise the first four
  // fixed-function units.
  auto sampled = [&](auto&& each) {
    if (program) {
      for (const auto& entry : program->textures_) each(entry.second);
    } else {
      for (uint32_t i = 0; i < 4; ++i) each(textures[i]);
    }
  };
  // Only textures not yet stamped with this scene count, since the driver's texture load grows
  // with each texture's first sampling in a scene.
  auto firstInScene = [&](uint64_t scene) {
    uint64_t bytes = 0;
    sampled([&](Texture* t) {
      if (t && t->scene_ != scene) bytes += t->SceneBytes();
    });
    return bytes;
  };
  uint64_t textureBytes = firstInScene(fences.NextScene());
  // When this draw would push the open scene past the driver's limit, the device ends it itself;
  // the next scene's number differs from every stamp, so every sampled texture is counted again.
  if (fences.WouldEnd(binBytes, textureBytes)) {
    fences.BeforeEnd();
    textureBytes = firstInScene(fences.NextScene());
  }
  const uint64_t scene = fences.NextScene();
  // Stamped with the scene this draw goes to, read before BeforeBegin opens it, so later draws in
  // the same scene do not count these textures again.
  sampled([&](Texture* t) {
    if (t) t->scene_ = scene;
  });
  fences.BeforeBegin(false, binBytes, textureBytes);
}

void DeviceImpl::ApplyPipelineState() {
  // The back buffer is restored first, before the target is bound and textures are sampled.
  if (backBufferStale) {
    // Sampling the back buffer reads the frame it held.
    bool sampled = false;
    for (Texture* t : textures) sampled = sampled || t == backBuffer;
    if (program)
      for (const auto& entry : program->textures_) sampled = sampled || entry.second == backBuffer;
    if (sampled) RestoreBackBuffer();
  }
  BindDrawTarget();
  // Dirty textures are uploaded even when no other state changed, ahead of the early return; an
  // upload marks the state so the bindings below are made again.
  for (uint32_t i = 0; i < kSamplers; ++i)
    if (textures[i] && textures[i]->dirty_) UploadTexture(*textures[i]), stateDirty = true;
  if (program)
    for (auto& entry : program->textures_)
      if (entry.second && entry.second->dirty_) UploadTexture(*entry.second), stateDirty = true;
  if (!stateDirty) return;
  stateDirty = false;
  // Binding textures anew (the driver binds them all again) while one is a render target makes
  // the driver end its scene when a scene it has not yet let go wrote that target.
  bool targetSampled = false;
  if (program) {
    for (const auto& entry : program->textures_)
      targetSampled = targetSampled || (entry.second && (entry.second->usage_ & usage::RenderTarget));
  } else {
    for (uint32_t i = 0; i < 4; ++i) targetSampled = targetSampled || (textures[i] && (textures[i]->usage_ & usage::RenderTarget));
  }
  // The scene is ended before the textures are bound again below, while a sampled render target
  // may still be in a scene the driver holds.
  if (targetSampled) fences.BeforeEnd();
  const auto& r = renderStates;
  glViewport(GLint(viewport.x), GLint(viewport.y), GLsizei(viewport.width), GLsizei(viewport.height));
  glDepthRange(viewport.minZ, viewport.maxZ);
  glDisable(GL_SCISSOR_TEST);
  // Depth testing needs a depth-stencil surface; without one ZEnable is ignored, though the depth
  // write mask is still set.
  if (r[rs::ZEnable] && depthStencil) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GlCompare(r[rs::ZFunc]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(r[rs::ZWriteEnable] ? GL_TRUE : GL_FALSE);
  if (r[rs::AlphaBlendEnable]) {
    glEnable(GL_BLEND);
    glBlendFunc(GlBlend(r[rs::SrcBlend]), GlBlend(r[rs::DestBlend]));
    static const GLenum kOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    // Blend operations 1 to 5 map in order to the table; anything else adds.
    glBlendEquation(r[rs::BlendOp] >= 1 && r[rs::BlendOp] <= 5 ? kOps[r[rs::BlendOp] - 1] : GL_FUNC_ADD);
  } else {
    glDisable(GL_BLEND);
  }
  // Our targets hold the top row first, so GL sees screen winding unchanged: Direct3D's
  // counter-clockwise faces are GL's clockwise ones.
  if (r[rs::CullMode] == cull::CCW || r[rs::CullMode] == cull::CW) {
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(r[rs::CullMode] == cull::CCW ? GL_BACK : GL_FRONT);
  } else {
    glDisable(GL_CULL_FACE);
  }
  // Bits 0 to 3 enable red, green, blue and alpha: 0x7 writes colour but keeps alpha.
  const uint32_t mask = r[rs::ColorWriteEnable];
  glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
              mask & 8 ? GL_TRUE : GL_FALSE);
  // Fill mode 1 draws points, 2 lines, anything else fills.
  glPolygonMode(GL_FRONT_AND_BACK, r[rs::FillMode] == 1 ? GL_POINT : r[rs::FillMode] == 2 ? GL_LINE : GL_FILL);

  // A caller's program gets the clip adjustment from the viewport (a 640-wide viewport gives
  // 0.0015625) and its textures on units 0 upward, in the map's order, stopping at kSamplers. A
  // missing texture or one without a GL name is sampled as the white texture.
  if (program) {
    glUseProgram(program->name_);
    const GLint clip = glGetUniformLocation(program->name_, "uClipAdjust");
    glUniform2f(clip, 1.0f / float(viewport.width), 1.0f / float(viewport.height));
    GLint unit = 0;
    for (auto& [location, texture] : program->textures_) {
      glActiveTexture(GL_TEXTURE0 + GLenum(unit));
      glBindTexture(GL_TEXTURE_2D, texture && texture->name_ ? texture->name_ : whiteTexture);
      ApplySampler(uint32_t(unit));
      glBindSampler(GLuint(unit), samplers[unit]);
      glUniform1i(location, unit);
      if (++unit == GLint(kSamplers)) break;
    }
    return;
  }
  // When ProgramFor yields no program, nothing is bound and the draw goes on with the GL state as
  // it was.
  GlProgram* p = ProgramFor();
  if (!p) return;
  glUseProgram(p->name);
  FeedUniforms(*p);
  // The fixed-function path binds only the first four units.
  for (uint32_t i = 0; i < 4; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    Texture* t = textures[i];
    glBindTexture(GL_TEXTURE_2D, t && t->name_ ? t->name_ : whiteTexture);
    ApplySampler(i);
    glBindSampler(i, samplers[i]);
  }
}

// The range is checked in 64 bits: offset 0, stride 32, first vertex 10 and 30 vertices need 1280
// bytes. A lost device still refuses bad calls but skips drawing valid ones and reports success.
Result Device::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
  DeviceImpl& d = *impl_;
  const uint32_t count = PrimitiveVertexCount(type, primitiveCount);
  if (!count || !d.stream.buffer || !d.stream.stride) return kErrInvalidCall;
  if (uint64_t(d.stream.offset) + (uint64_t(startVertex) + count) * d.stream.stride > d.stream.buffer->desc_.size) {
    Misfit("DrawPrimitive of vertices %u to %llu at stride %u past a buffer of %u bytes", startVertex,
           static_cast<unsigned long long>(uint64_t(startVertex) + count), d.stream.stride, d.stream.buffer->desc_.size);
    return kErrInvalidCall;
  }
  if (d.lost) return kOk;
  // Bound before PrepareVertices, which reads this binding for its cache and attribute pointers.
  glBindBuffer(GL_ARRAY_BUFFER, d.stream.buffer->name_);
  if (!d.PrepareVertices(d.stream.offset, d.stream.stride)) return kErrInvalidCall;
  d.ApplyPipelineState();
  d.DrawArrays(type, startVertex, count, primitiveCount);
  return kOk;
}

// Both ranges are checked: indices from startIndex, and vertices up to baseVertex + minIndex +
// vertexCount; a negative baseVertex is refused.
Result Device::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                    uint32_t startIndex, uint32_t primitiveCount) {
  DeviceImpl& d = *impl_;
  const uint32_t count = PrimitiveVertexCount(type, primitiveCount);
  if (!count || !d.stream.buffer || !d.stream.stride || !d.indices) return kErrInvalidCall;
  const uint32_t indexSize = d.indices->desc_.format == fmt::Index32 ? 4 : 2;
  if ((uint64_t(startIndex) + count) * indexSize > d.indices->desc_.size || baseVertex < 0 ||
      uint64_t(d.stream.offset) + (uint64_t(baseVertex) + minIndex + vertexCount) * d.stream.stride >
          d.stream.buffer->desc_.size) {
    Misfit("DrawIndexedPrimitive of indices %u to %llu (buffer of %u bytes) on vertices %d + %u to %llu (buffer of %u)",
           startIndex, static_cast<unsigned long long>(uint64_t(startIndex) + count), d.indices->desc_.size, baseVertex,
           minIndex, static_cast<unsigned long long>(int64_t(baseVertex) + minIndex + vertexCount),
           d.stream.buffer->desc_.size);
    return kErrInvalidCall;
  }
  if (d.lost) return kOk;
  glBindBuffer(GL_ARRAY_BUFFER, d.stream.buffer->name_);
  if (!d.PrepareVertices(d.stream.offset, d.stream.stride)) return kErrInvalidCall;
  // Bound after PrepareVertices has bound the vertex array, since the element buffer binding is
  // kept in the vertex array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.indices->name_);
  d.ApplyPipelineState();
  d.DrawElements(type, count, indexSize, uintptr_t(startIndex) * indexSize, baseVertex, primitiveCount);
  return kOk;
}

// The vertices are copied into the shared streaming buffer at offset 0 on each call; the layout
// cache still hits when the stride and layout match.
Result Device::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
  DeviceImpl& d = *impl_;
  const uint32_t count = PrimitiveVertexCount(type, primitiveCount);
  if (!count || !vertices || !stride) return kErrInvalidCall;
  if (d.lost) return kOk;
  glBindBuffer(GL_ARRAY_BUFFER, d.upVertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * stride, vertices, GL_STREAM_DRAW);
  if (!d.PrepareVertices(0, stride)) return kErrInvalidCall;
  d.ApplyPipelineState();
  d.DrawArrays(type, 0, count, primitiveCount);
  return kOk;
}

// Only vertices below minIndex + vertexCount are copied: minIndex 4, 6 vertices and stride 20 copy
// 200 bytes. The indices go into their own streaming buffer, drawn from offset 0 with no base
// vertex.
Result Device::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                      uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                                      const void* vertices, uint32_t stride) {
  DeviceImpl& d = *impl_;
  const uint32_t count = PrimitiveVertexCount(type, primitiveCount);
  if (!count || !vertices || !indices || !stride || !vertexCount) return kErrInvalidCall;
  if (d.lost) return kOk;
  const uint32_t indexSize = indexFormat == fmt::Index32 ? 4 : 2;
  glBindBuffer(GL_ARRAY_BUFFER, d.upVertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(minIndex + vertexCount) * stride, vertices, GL_STREAM_DRAW);
  if (!d.PrepareVertices(0, stride)) return kErrInvalidCall;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.upIndexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count) * indexSize, indices, GL_STREAM_DRAW);
  d.ApplyPipelineState();
  d.DrawElements(type, count, indexSize, 0, 0, primitiveCount);
  return kOk;
}

}  // namespace gpu
