// The fixed-function pipeline as generated GLSL: vertex transform and lighting, then up to three
// texture stages. Each distinct state combination becomes one program, cached by a text key.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gpu/DeviceImpl.h"
#include "platform/gpu/Log.h"

namespace gpu {
namespace {

// Row-major product. With row vectors, a point times a and then b is the point times this result,
// so Multiply(world, view) takes a model point straight to view space.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

// Inverse of the upper 3×3 of m, row-major; identity when singular.
void Inverse3(const Matrix& m, float out[9]) {
  // A, B and C are the cofactors of the first row, so det is the expansion along that row; each
  // output is an adjugate entry over det. Example: a uniform scale of 2 gives A = 4, det = 8,
  // out[0] = 0.5.
  const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2], d = m.m[1][0], e = m.m[1][1], f = m.m[1][2],
              g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  if (std::fabs(det) < 1e-30f) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(out, identity, sizeof identity);
    return;
  }
  const float k = 1.0f / det;
  out[0] = A * k, out[1] = -(b * i - c * h) * k, out[2] = (b * f - c * e) * k;
  out[3] = B * k, out[4] = (a * i - c * g) * k, out[5] = -(a * f - c * d) * k;
  out[6] = C * k, out[7] = -(a * h - b * g) * k, out[8] = (a * e - b * d) * k;
}

// Unpacks 8-bit ARGB into RGBA floats in 0..1; 0x80FF0000 gives (1, 0, 0, 128/255).
void ColorToVec4(uint32_t argb, float out[4]) {
  out[0] = float((argb >> 16) & 0xFF) / 255.0f;
  out[1] = float((argb >> 8) & 0xFF) / 255.0f;
  out[2] = float(argb & 0xFF) / 255.0f;
  out[3] = float(argb >> 24) / 255.0f;
}

// Returns the shader name, or 0 after appending up to 2047 characters of the compiler log to
// errors and deleting the shader.
GLuint CompileStage(GLenum kind, const std::string& source, std::string* errors) {
  const GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (errors) *errors += log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// The argument of a texture stage as a GLSL vec4 expression.
std::string StageArg(uint32_t arg, uint32_t stage) {
  std::string v;
  // An unknown selector reads as white. Texture names the t<stage> variable that the fragment loop
  // declares inside that stage's own block.
  switch (arg & ta::SelectMask) {
    case ta::Diffuse: v = "vDiffuse"; break;
    case ta::Current: v = "cur"; break;
    case ta::Texture: v = "t" + std::to_string(stage); break;
    case ta::TFactor: v = "uFactor"; break;
    case ta::Specular: v = "vSpecular"; break;
    default: v = "vec4(1.0)"; break;
  }
  // Replicate is applied before complement, so with both flags Texture at stage 1 becomes
  // "(vec4(1.0) - (t1).aaaa)".
  if (arg & ta::AlphaReplicate) v = "(" + v + ").aaaa";
  if (arg & ta::Complement) v = "(vec4(1.0) - " + v + ")";
  return v;
}

// Builds the expression without outer parentheses; the caller wraps it. Disable and unknown
// operations give the first argument. Nothing is clamped here; each stage's result is clamped when
// it is stored in cur.
std::string StageOp(uint32_t op, const std::string& a1, const std::string& a2) {
  switch (op) {
    case top::SelectArg1: return a1;
    case top::SelectArg2: return a2;
    case top::Modulate: return a1 + " * " + a2;
    case top::Modulate2X: return "2.0 * " + a1 + " * " + a2;
    case top::Modulate4X: return "4.0 * " + a1 + " * " + a2;
    case top::Add: return a1 + " + " + a2;
    case top::AddSigned: return a1 + " + " + a2 + " - 0.5";
    case top::AddSigned2X: return "2.0 * (" + a1 + " + " + a2 + " - 0.5)";
    case top::Subtract: return a1 + " - " + a2;
    default: return a1;
  }
}

// Which arguments of a stage operation its code reads, as StageOp writes it (bit 0: the first,
// bit 1: the second). A disabled one reads neither: a disabled colour operation ends the stages,
// a disabled alpha operation passes the current alpha on.
uint32_t ArgumentsRead(uint32_t op) {
  switch (op) {
    case top::Disable: return 0u;
    case top::SelectArg2: return 2u;
    case top::Modulate:
    case top::Modulate2X:
    case top::Modulate4X:
    case top::Add:
    case top::AddSigned:
    case top::AddSigned2X:
    case top::Subtract: return 3u;
    // SelectArg1 and any unknown operation land here, matching StageOp, which returns the first
    // argument for both.
    default: return 1u;
  }
}

// The argument as the program key names it: one the operation does not read is left out, so
// states that differ only there share a program (the presets leave arguments of earlier draws).
uint32_t KeyArgument(uint32_t op, uint32_t which, uint32_t arg) { return ArgumentsRead(op) & which ? arg : 0xFFu; }

// The light arrays hold one entry per enabled light, in the compacted slot order used by
// ProgramFor's generator and FeedUniforms. The varyings must match the inputs FragmentPrologue
// declares.
const char* kUniforms =
    "uniform mat4 uWorldView; uniform mat4 uProjection; uniform mat3 uNormalMatrix;\n"
    "uniform vec4 uViewportPx; uniform vec4 uAmbient; uniform vec4 uMatDiffuse; uniform vec4 uMatAmbient;\n"
    "uniform vec4 uMatEmissive; uniform vec4 uLightDiffuse[8]; uniform vec4 uLightAmbient[8];\n"
    "uniform vec3 uLightVector[8]; uniform float uLightRange[8]; uniform vec3 uLightAtten[8];\n"
    "out vec4 vDiffuse; out vec4 vSpecular; out vec4 vTex0; out vec4 vTex1; out vec4 vTex2; out vec4 vTex3;\n";

}  // namespace

// The attribute locations are fixed at 0 to 9, so vertex input setup must bind to the same
// numbers. gpuClip turns z from 0..w into -w..w. uClipAdjust is 1/width and 1/height, which is
// half a pixel in NDC: for an 800-pixel viewport, x moves by w/800.
const char* VertexPrologue() {
  return "#version 330 core\n"
         "layout(location = 0) in vec4 aPosition;\n"
         "layout(location = 1) in vec4 aBlendWeight;\n"
         "layout(location = 2) in vec4 aBlendIndices;\n"
         "layout(location = 3) in vec3 aNormal;\n"
         "layout(location = 4) in vec4 aDiffuse;\n"
         "layout(location = 5) in vec4 aSpecular;\n"
         "layout(location = 6) in vec4 aTex0;\n"
         "layout(location = 7) in vec4 aTex1;\n"
         "layout(location = 8) in vec4 aTex2;\n"
         "layout(location = 9) in vec4 aTex3;\n"
         "uniform vec2 uClipAdjust;\n"
         // Direct3D clip space (y up, z 0..w, pixel centres on integers) to GL's, with our
         // targets stored top row first.
         "vec4 gpuClip(vec4 p) {\n"
         "  return vec4(p.x + p.w * uClipAdjust.x, -p.y + p.w * uClipAdjust.y, 2.0 * p.z - p.w, p.w);\n"
         "}\n";
}

// A pixel shader's source is appended straight after this text, so it can rely on these names and
// must supply its own main.
const char* FragmentPrologue() {
  return "#version 330 core\n"
         "in vec4 vDiffuse; in vec4 vSpecular; in vec4 vTex0; in vec4 vTex1; in vec4 vTex2; in vec4 vTex3;\n"
         "uniform sampler2D uSampler0; uniform sampler2D uSampler1; uniform sampler2D uSampler2;\n"
         "uniform sampler2D uSampler3;\n"
         "uniform vec4 uConst[8]; uniform vec4 uFactor; uniform float uAlphaRef;\n"
         "out vec4 outColor;\n";
}

// When the vertex stage fails, the fragment stage is never compiled. The shaders are deleted right
// after linking; the program keeps them while it lives. Returns 0 on any failure, with the logs
// appended to errors.
GLuint CompileProgram(const std::string& vertex, const std::string& fragment, std::string* errors) {
  const GLuint vs = CompileStage(GL_VERTEX_SHADER, vertex, errors);
  const GLuint fs = vs ? CompileStage(GL_FRAGMENT_SHADER, fragment, errors) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    if (errors) *errors += log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Builds a text key from the vertex inputs, the lighting state, the texture stages or pixel
// shader, and the alpha test. It returns the last program, then a cached one, and only otherwise
// generates, compiles and caches a new program. Light positions, colours and matrices are
// uniforms, not key parts, and are fed per draw by FeedUniforms.
GlProgram* DeviceImpl::ProgramFor() {
  const auto& r = renderStates;
  // Vertices that carry rhw are already transformed, so they are never lit, whatever the Lighting
  // state says.
  const bool lit = !inputs.rhw && r[rs::Lighting];
  // The key names everything the generated code depends on. ORDER KEY: the generator below.
  std::string key;
  key.reserve(64);
  // For example, transformed vertices with a normal, a diffuse colour and two texture sets start
  // the key as "Tnd-2".
  key += inputs.rhw ? 'R' : 'T';
  key += inputs.normal ? 'n' : '-';
  key += inputs.diffuse ? 'd' : '-';
  key += inputs.specular ? 's' : '-';
  key += char('0' + inputs.texSets);
  if (lit) {
    key += 'L';
    for (uint32_t i = 0; i < kLights; ++i)
      if (lightEnabled[i]) key += lights[i].type == light::Directional ? 'D' : 'P';
    key += r[rs::NormalizeNormals] ? 'N' : '-';
    key += r[rs::ColorVertex] ? 'c' : '-';
    key += char('0' + (r[rs::DiffuseMaterialSource] & 3));
    key += char('0' + (r[rs::AmbientMaterialSource] & 3));
    key += char('0' + (r[rs::EmissiveMaterialSource] & 3));
  }
  if (pixelShader) {
    // A pixel shader replaces every texture stage, so its id stands in for them in the key.
    key += 'S' + std::to_string(pixelShader->id_);
  } else {
    for (uint32_t s = 0; s < kStages; ++s) {
      const uint32_t* t = stageStates[s];
      // The same stop as in the fragment generator, so the key describes exactly the stages that
      // get code.
      if (t[tss::ColorOp] == top::Disable) break;
      char stage[64];
      const uint32_t colour = t[tss::ColorOp], alpha = t[tss::AlphaOp];
      // Seven fields per stage: colour operation, its two arguments, alpha operation, its two
      // arguments, and the texture-coordinate set. An argument the operation does not read is
      // written as 255, so an alpha SelectArg1 shares a program whatever stale second argument it
      // has.
      std::snprintf(stage, sizeof stage, "|%u,%u,%u,%u,%u,%u,%u", colour,
                    KeyArgument(colour, 1, t[tss::ColorArg1]), KeyArgument(colour, 2, t[tss::ColorArg2]), alpha,
                    KeyArgument(alpha, 1, t[tss::AlphaArg1]), KeyArgument(alpha, 2, t[tss::AlphaArg2]),
                    t[tss::TexCoordIndex] & 0xFFFF);
      key += stage;
    }
  }
  // A test whose function is Always never discards, so it adds neither code nor a key part.
  const bool alphaTest = r[rs::AlphaTestEnable] && r[rs::AlphaFunc] != cmp::Always;
  if (alphaTest) key += "|A" + std::to_string(r[rs::AlphaFunc]);
  // A repeated state skips the map lookup entirely.
  if (lastProgram && key == lastKey) return lastProgram;
  auto found = programCache.find(key);
  if (found != programCache.end()) {
    lastKey = key;
    return lastProgram = &found->second;
  }

  // ---- vertex stage
  std::string vs = VertexPrologue();
  vs += kUniforms;
  vs += "void main() {\n";
  // Example: with a viewport at x = 0 and 640 wide, x = 319.5 gives (320 - 0) / 640 * 2 - 1 = 0.
  // Multiplying by w undoes the divide the rasteriser will do.
  if (inputs.rhw) {
    // Screen positions with pixel centres on integers; rhw carries w for perspective-correct
    // interpolation.
    vs += "  float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
          "  vec2 ndc = (aPosition.xy + 0.5 - uViewportPx.xy) / uViewportPx.zw * 2.0 - 1.0;\n"
          "  gl_Position = vec4(ndc * w, (2.0 * aPosition.z - 1.0) * w, w);\n";
  } else {
    // pv is kept in view space because point lights measure their distance from it.
    vs += "  vec4 pv = uWorldView * vec4(aPosition.xyz, 1.0);\n"
          "  gl_Position = gpuClip(uProjection * pv);\n";
  }
  vs += std::string("  vec4 vertexColor = ") + (inputs.diffuse ? "aDiffuse" : "vec4(1.0)") + ";\n";
  if (lit) {
    const bool colorVertex = r[rs::ColorVertex] != 0;
    // A vertex colour replaces the material only when ColorVertex is on and the vertex actually
    // has that colour. For example, a Color1 diffuse source without a diffuse input still reads
    // uMatDiffuse.
    auto source = [&](uint32_t which, const char* fromMaterial) -> std::string {
      if (colorVertex && which == mcs::Color1 && inputs.diffuse) return "aDiffuse";
      if (colorVertex && which == mcs::Color2 && inputs.specular) return "aSpecular";
      return fromMaterial;
    };
    vs += "  vec4 md = " + source(r[rs::DiffuseMaterialSource], "uMatDiffuse") + ";\n";
    vs += "  vec4 ma = " + source(r[rs::AmbientMaterialSource], "uMatAmbient") + ";\n";
    vs += "  vec4 me = " + source(r[rs::EmissiveMaterialSource], "uMatEmissive") + ";\n";
    // Without normals the diffuse term vanishes; ambient and emissive still light the vertex.
    vs += inputs.normal ? "  vec3 N = uNormalMatrix * aNormal;\n" : "  vec3 N = vec3(0.0);\n";
    // The guard keeps a zero normal from producing NaN through normalize.
    if (r[rs::NormalizeNormals] && inputs.normal) vs += "  if (dot(N, N) > 0.0) N = normalize(N);\n";
    vs += "  vec3 diffuse = vec3(0.0); vec3 ambient = vec3(0.0);\n";
    // slot counts only enabled lights, the same order FeedUniforms packs them in, so uniform index
    // k belongs to the k-th enabled light.
    uint32_t slot = 0;
    for (uint32_t i = 0; i < kLights; ++i) {
      if (!lightEnabled[i]) continue;
      const std::string k = std::to_string(slot++);
      if (lights[i].type == light::Directional) {
        vs += "  diffuse += max(dot(N, uLightVector[" + k + "]), 0.0) * uLightDiffuse[" + k + "].rgb;\n";
        vs += "  ambient += uLightAmbient[" + k + "].rgb;\n";
      } else {
        // Attenuation is 1 / (a0 + a1·d + a2·d²), zero beyond the range, and 1 when the sum is not
        // positive. With (0, 1, 0) at distance 4 it is 0.25.
        vs += "  {\n"
              "    vec3 d = uLightVector[" + k + "] - pv.xyz; float dist = length(d);\n"
              "    vec3 at = uLightAtten[" + k + "];\n"
              "    float sum = at.x + at.y * dist + at.z * dist * dist;\n"
              "    float atten = dist > uLightRange[" + k + "] ? 0.0 : (sum > 0.0 ? 1.0 / sum : 1.0);\n"
              "    vec3 L = dist > 0.0 ? d / dist : vec3(0.0);\n"
              "    diffuse += atten * max(dot(N, L), 0.0) * uLightDiffuse[" + k + "].rgb;\n"
              "    ambient += atten * uLightAmbient[" + k + "].rgb;\n"
              "  }\n";
      }
    }
    // Emissive plus material ambient times the global and per-light ambient, plus material diffuse
    // times the diffuse sum, clamped to 0..1. Alpha comes from the diffuse material. No specular
    // term is lit: vSpecular carries the vertex's own value or zero.
    vs += "  vDiffuse = clamp(vec4(me.rgb + ma.rgb * (uAmbient.rgb + ambient) + md.rgb * diffuse, md.a), 0.0, 1.0);\n";
  } else {
    vs += "  vDiffuse = vertexColor;\n";
  }
  vs += std::string("  vSpecular = ") + (inputs.specular ? "aSpecular" : "vec4(0.0)") + ";\n";
  for (uint32_t i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    // Sets the vertex does not have read as zero.
    vs += "  vTex" + n + " = " + (i < inputs.texSets ? "aTex" + n : std::string("vec4(0.0)")) + ";\n";
  }
  vs += "}\n";

  // ---- fragment stage
  std::string fs = FragmentPrologue();
  if (pixelShader) {
    fs += pixelShader->source_;
  } else {
    // cur starts as the vertex colour, so Current in stage 0 reads the diffuse colour.
    fs += "void main() {\n  vec4 cur = vDiffuse;\n";
    for (uint32_t s = 0; s < kStages; ++s) {
      const uint32_t* t = stageStates[s];
      if (t[tss::ColorOp] == top::Disable) break;
      const std::string n = std::to_string(s);
      const uint32_t set = t[tss::TexCoordIndex] & 0xFFFF;
      // The sampler follows the stage number and the coordinates follow the stage's set; a set of
      // 4 or more reads vTex0.
      fs += "  {\n    vec4 t" + n + " = texture(uSampler" + n + ", vTex" + std::to_string(set < 4 ? set : 0) + ".xy);\n";
      fs += "    vec3 c = (" + StageOp(t[tss::ColorOp], StageArg(t[tss::ColorArg1], s) + ".rgb",
                                        StageArg(t[tss::ColorArg2], s) + ".rgb") + ");\n";
      // A disabled alpha operation on a live stage passes the alpha through.
      const std::string alpha = t[tss::AlphaOp] == top::Disable
                                    ? std::string("cur.a")
                                    : StageOp(t[tss::AlphaOp], StageArg(t[tss::AlphaArg1], s) + ".a",
                                              StageArg(t[tss::AlphaArg2], s) + ".a");
      fs += "    float a = " + alpha + ";\n";
      // Clamping after every stage saturates intermediate results, as the fixed-function pipeline
      // does.
      fs += "    cur = clamp(vec4(c, a), 0.0, 1.0);\n  }\n";
    }
    if (alphaTest) {
      // Compared on the 0..255 scale the reference value uses.
      static const char* kPass[] = {"false", "a < ref", "a == ref", "a <= ref", "a > ref", "a != ref", "a >= ref", "true"};
      const uint32_t f = r[rs::AlphaFunc];
      // The alpha is rounded to a byte before the comparison: cur.a = 0.5 gives floor(127.5 + 0.5)
      // = 128.
      fs += "  { float a = floor(cur.a * 255.0 + 0.5); float ref = uAlphaRef;\n";
      fs += std::string("    if (!(") + (f >= 1 && f <= 8 ? kPass[f - 1] : "true") + ")) discard; }\n";
    }
    fs += "  outColor = cur;\n}\n";
  }

  std::string errors;
  GlProgram p;
  // On failure the error is logged with its key and nullptr is returned; nothing is cached for
  // that key.
  p.name = CompileProgram(vs, fs, &errors);
  if (!p.name) {
    Log("ERROR: gpu: fixed-function program '%s' failed:\n%s\n", key.c_str(), errors.c_str());
    return nullptr;
  }
  // A uniform that is not declared, or that the compiler removed, gets -1. FeedUniforms checks
  // some locations for this to skip work that does not apply.
  auto at = [&](const char* name) { return glGetUniformLocation(p.name, name); };
  p.worldView = at("uWorldView");
  p.projection = at("uProjection");
  p.normalMatrix = at("uNormalMatrix");
  p.viewportPx = at("uViewportPx");
  p.clipAdjust = at("uClipAdjust");
  p.factor = at("uFactor");
  p.ambient = at("uAmbient");
  p.matDiffuse = at("uMatDiffuse");
  p.matAmbient = at("uMatAmbient");
  p.matEmissive = at("uMatEmissive");
  p.lightDiffuse = at("uLightDiffuse");
  p.lightAmbient = at("uLightAmbient");
  p.lightVector = at("uLightVector");
  p.lightRange = at("uLightRange");
  p.lightAtten = at("uLightAtten");
  p.constants = at("uConst");
  p.alphaRef = at("uAlphaRef");
  // The program must be current for glUniform1i. Sampler i is tied to texture unit i once, at
  // creation, and the program stays bound afterwards.
  glUseProgram(p.name);
  for (uint32_t i = 0; i < 4; ++i) {
    const std::string name = "uSampler" + std::to_string(i);
    p.samplers[i] = at(name.c_str());
    if (p.samplers[i] >= 0) glUniform1i(p.samplers[i], GLint(i));
  }
  lastKey = key;
  // lastProgram points at the map's own copy, so the next call with the same key can return it
  // directly.
  return lastProgram = &(programCache[key] = p);
}

void DeviceImpl::FeedUniforms(GlProgram& p) {
  const Matrix worldView = Multiply(world, view);
  // Row-major memory read without transposition is the transpose in GLSL, so the shader's M * v
  // gives the row-vector product v · M.
  glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView.m[0][0]);
  glUniformMatrix4fv(p.projection, 1, GL_FALSE, &projection.m[0][0]);
  if (p.normalMatrix >= 0) {
    float inverse[9];
    Inverse3(worldView, inverse);
    // Transposed on upload, GLSL's M * n applies inverse(worldView) to the normal, which in the
    // row-vector convention is the inverse transpose that keeps normals perpendicular to surfaces.
    glUniformMatrix3fv(p.normalMatrix, 1, GL_TRUE, inverse);
  }
  glUniform4f(p.viewportPx, float(viewport.x), float(viewport.y), float(viewport.width), float(viewport.height));
  glUniform2f(p.clipAdjust, 1.0f / float(viewport.width), 1.0f / float(viewport.height));
  float v[4];
  ColorToVec4(renderStates[rs::TextureFactor], v);
  glUniform4fv(p.factor, 1, v);
  if (p.constants >= 0) glUniform4fv(p.constants, 8, &constants[0][0]);
  // The reference goes up as its low byte, on the same 0..255 scale as the rounded alpha in the
  // shader.
  if (p.alphaRef >= 0) glUniform1f(p.alphaRef, float(renderStates[rs::AlphaRef] & 0xFF));
  // A program with neither the ambient nor the light uniforms does no lighting, so the material
  // and light uploads are skipped.
  if (p.ambient < 0 && p.lightDiffuse < 0) return;
  ColorToVec4(renderStates[rs::Ambient], v);
  glUniform4fv(p.ambient, 1, v);
  glUniform4fv(p.matDiffuse, 1, &material.diffuse.r);
  glUniform4fv(p.matAmbient, 1, &material.ambient.r);
  glUniform4fv(p.matEmissive, 1, &material.emissive.r);
  float diffuse[kLights][4], ambient[kLights][4], vector[kLights][3], range[kLights], atten[kLights][3];
  // n packs the enabled lights in index order, the same order as the slot numbers in ProgramFor.
  uint32_t n = 0;
  for (uint32_t i = 0; i < kLights; ++i) {
    if (!lightEnabled[i]) continue;
    const Light& l = lights[i];
    std::memcpy(diffuse[n], &l.diffuse.r, sizeof diffuse[n]);
    std::memcpy(ambient[n], &l.ambient.r, sizeof ambient[n]);
    // Lights are given in world space; only view is applied, which puts them in the same space as
    // pv and N.
    const Matrix& m = view;
    if (l.type == light::Directional) {
      // Toward the light, in view space, unit length.
      const float x = -l.direction.x, y = -l.direction.y, z = -l.direction.z;
      float t[3] = {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0], x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1],
                    x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2]};
      const float len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
      for (float& c : t) c = len > 0 ? c / len : 0.0f;
      std::memcpy(vector[n], t, sizeof t);
    } else {
      const Vec3& q = l.position;
      // A point, so the translation row of view is added.
      vector[n][0] = q.x * m.m[0][0] + q.y * m.m[1][0] + q.z * m.m[2][0] + m.m[3][0];
      vector[n][1] = q.x * m.m[0][1] + q.y * m.m[1][1] + q.z * m.m[2][1] + m.m[3][1];
      vector[n][2] = q.x * m.m[0][2] + q.y * m.m[1][2] + q.z * m.m[2][2] + m.m[3][2];
    }
    range[n] = l.range;
    atten[n][0] = l.attenuation0, atten[n][1] = l.attenuation1, atten[n][2] = l.attenuation2;
    ++n;
  }
  // Without an enabled light the light arrays are left as they were; the generated code reads none
  // of them.
  if (n == 0) return;
  glUniform4fv(p.lightDiffuse, GLsizei(n), &diffuse[0][0]);
  glUniform4fv(p.lightAmbient, GLsizei(n), &ambient[0][0]);
  glUniform3fv(p.lightVector, GLsizei(n), &vector[0][0]);
  glUniform1fv(p.lightRange, GLsizei(n), range);
  glUniform3fv(p.lightAtten, GLsizei(n), &atten[0][0]);
}

}  // namespace gpu
