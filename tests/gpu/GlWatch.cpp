/*
 * Stands in for a set of OpenGL entry points. Each extern "C" function here has the driver's name,
 * notes what the call means, and then calls the driver's own function. Texture units, framebuffer
 * bindings and colour attachments are tracked at all times. While Start has turned the watch on,
 * draws and clears open a "scene" on one target, and glFenceSync closes it. A blit marks the
 * driver's own scene. Reads, and uploads that touch sampled textures, made while a scene is open
 * are counted as violations. Tests call Start, SetMark and Stop, then read Violations,
 * FirstViolation and Seen.
 */
#include "GlWatch.h"

// Makes glcorearb.h declare prototypes for the gl functions, so the definitions below match the
// driver's declared signatures.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace glwatch {
namespace {

// The driver's scenes as the calls make them. Bindings are followed while the watch is off too:
// the device binds its targets once, before a test turns the watch on.
struct st_State {
  // Draws, clears, blits, reads, uploads and fences are judged and counted only while this is set.
  bool on = false;
  bool open = false;  // a draw or clear since the last fence
  bool own = false;   // a blit (the driver's own scene) since the last fence
  // A draw made while a scene is open is compared with this pair. A different framebuffer, or the
  // same one with another colour texture, counts as a switch.
  std::pair<GLuint, GLuint> target{0, 0};  // the open scene's framebuffer and colour texture
  std::set<GLuint> sampled;                // textures the draws since the last fence sampled
  std::set<GLuint> drawn;                  // textures they drew into
  // The active unit is stored as given, without bounds. Bound clamps it, and glBindTexture ignores
  // units past the array's end.
  GLuint drawFbo = 0, readFbo = 0, unit = 0;
  std::array<GLuint, 16> units{};          // GL_TEXTURE_2D per unit
  std::map<GLuint, GLuint> colour;         // framebuffer -> colour attachment's texture
  // Only textures in this set count as samples in Draw, so plain image textures are never judged
  // as feedback.
  std::set<GLuint> targets;                // textures ever attached as one
  // Counts by kind: fence, draw, switch, sample, blit, read, upload, compressed.
  std::map<std::string, uint64_t> seen;
  uint64_t violations = 0;
  std::string first;
  // Set by the test and written into the first violation's text, to locate where it happened.
  int64_t mark = 0;
};

// Never destroyed: a device held in a static is let go among the exit handlers, after the
// function-local statics made later, and its last calls come here.
st_State& State() {
  static auto* state = new st_State;
  return *state;
}

template <class F>
F DriverFunction(const char* name) {
  // RTLD_NEXT looks up the next definition of the name after this object in lookup order. That is
  // the driver's function, not the wrapper here.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The driver's own function of that name, found once per call site.
#define REAL(type, name) ([] { static const auto f = DriverFunction<type>(name); return f; }())

void Violation(const char* call, const char* why) {
  st_State& s = State();
  // The post-increment means only the first call writes the line; later ones only count. For
  // example, three violations give Violations() == 3 and FirstViolation() the first message.
  if (s.violations++ > 0) return;
  char line[256];
  std::snprintf(line, sizeof line, "%s at mark %lld: %s", call, static_cast<long long>(s.mark), why);
  s.first = line;
}

// Returns the texture bound to GL_TEXTURE_2D on the active unit. A unit past 15 reads entry 15, so
// unit 20 reads units[15].
GLuint Bound() { return State().units[std::min<size_t>(State().unit, State().units.size() - 1)]; }

void Fence() {
  st_State& s = State();
  // A fence closes both kinds of scene, so a draw or blit may follow freely.
  s.open = s.own = false;
  s.sampled.clear();
  s.drawn.clear();
  ++s.seen["fence"];
}

// A draw or a clear into the bound draw framebuffer; a draw also samples units 0 to 7.
void Draw(const char* call, bool samples) {
  st_State& s = State();
  if (!s.on) return;
  ++s.seen["draw"];
  const auto it = s.colour.find(s.drawFbo);
  // The colour texture is 0 when no attachment was recorded for the framebuffer, as for the
  // default framebuffer 0.
  const std::pair<GLuint, GLuint> target{s.drawFbo, it == s.colour.end() ? 0 : it->second};
  if (s.own) Violation(call, "a draw after a blit with no fence between");
  if (s.open && target != s.target) {
    ++s.seen["switch"];
    Violation(call, "a draw into another target while a scene is open");
  }
  if (samples)
    for (size_t unit = 0; unit < 8; ++unit) {
      const GLuint texture = s.units[unit];
      // Units holding 0, or textures never attached as a target, are skipped.
      if (!texture || !s.targets.contains(texture)) continue;
      ++s.seen["sample"];
      // This is a feedback loop: the texture is read while the same open scene also wrote into it.
      if (s.open && s.drawn.contains(texture)) Violation(call, "a draw sampling a texture the open scene drew into");
    }
  // The first draw after a fence fixes the scene's target; later draws are compared against it.
  if (!s.open) s.target = target;
  s.open = true;
  if (target.second) s.drawn.insert(target.second);
  // Every non-zero texture on units 0 to 7 is recorded, targets or not. This lets glTexImage2D
  // tell whether new storage replaces something already read.
  if (samples)
    for (size_t unit = 0; unit < 8; ++unit)
      if (s.units[unit]) s.sampled.insert(s.units[unit]);
}

// A read, or an upload into a texture the open scene may read.
void EndsScene(const char* call, const char* kind, bool ends) {
  st_State& s = State();
  if (!s.on) return;
  ++s.seen[kind];
  // When ends is false, the call is only counted.
  if (ends && s.open) Violation(call, "a scene left open without a fence");
}

}  // namespace

void Start() {
  st_State& s = State();
  s.open = s.own = false;
  // Bindings, attachments and targets are kept, because they were followed while the watch was
  // off.
  s.sampled.clear(), s.drawn.clear(), s.seen.clear();
  s.violations = 0, s.first.clear(), s.mark = 0;
  s.on = true;
}

void Stop() { State().on = false; }
uint64_t Violations() { return State().violations; }
std::string FirstViolation() { return State().first; }
uint64_t Seen(const char* kind) {
  const auto it = State().seen.find(kind);
  return it == State().seen.end() ? 0 : it->second;
}
void SetMark(int64_t mark) { State().mark = mark; }

}  // namespace glwatch

using namespace glwatch;

// ---- Bindings

extern "C" void glActiveTexture(GLenum texture) {
  // The unit is taken relative to GL_TEXTURE0, so GL_TEXTURE3 becomes 3.
  State().unit = texture - GL_TEXTURE0;
  REAL(void (*)(GLenum), "glActiveTexture")(texture);
}

extern "C" void glBindTexture(GLenum target, GLuint texture) {
  // Targets other than GL_TEXTURE_2D are not tracked.
  if (target == GL_TEXTURE_2D && State().unit < State().units.size()) State().units[State().unit] = texture;
  REAL(void (*)(GLenum, GLuint), "glBindTexture")(target, texture);
}

extern "C" void glDeleteTextures(GLsizei n, const GLuint* textures) {
  st_State& s = State();
  for (GLsizei i = 0; i < n; ++i) {
    // A deleted name is dropped from units, sets and attachments, so a later texture given the
    // same name starts with no history.
    for (GLuint& bound : s.units)
      if (bound == textures[i]) bound = 0;
    s.sampled.erase(textures[i]), s.drawn.erase(textures[i]), s.targets.erase(textures[i]);
    for (auto& [fbo, texture] : s.colour)
      if (texture == textures[i]) texture = 0;
  }
  REAL(void (*)(GLsizei, const GLuint*), "glDeleteTextures")(n, textures);
}

extern "C" void glBindFramebuffer(GLenum target, GLuint framebuffer) {
  // GL_FRAMEBUFFER is neither of the two specific targets, so it sets both the draw and the read
  // binding.
  if (target != GL_READ_FRAMEBUFFER) State().drawFbo = framebuffer;
  if (target != GL_DRAW_FRAMEBUFFER) State().readFbo = framebuffer;
  REAL(void (*)(GLenum, GLuint), "glBindFramebuffer")(target, framebuffer);
}

extern "C" void glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level) {
  if (attachment == GL_COLOR_ATTACHMENT0) {
    // GL_FRAMEBUFFER and GL_DRAW_FRAMEBUFFER both record the attachment on the draw binding.
    State().colour[target == GL_READ_FRAMEBUFFER ? State().readFbo : State().drawFbo] = texture;
    if (texture) State().targets.insert(texture);
  }
  REAL(void (*)(GLenum, GLenum, GLenum, GLuint, GLint), "glFramebufferTexture2D")(target, attachment, textarget,
                                                                                 texture, level);
}

extern "C" GLsync glFenceSync(GLenum condition, GLbitfield flags) {
  // Of the calls wrapped here, only creating a fence sync closes a scene.
  if (State().on) Fence();
  return REAL(GLsync (*)(GLenum, GLbitfield), "glFenceSync")(condition, flags);
}

// ---- Draws and clears

extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  Draw("glDrawArrays", true);
  REAL(void (*)(GLenum, GLint, GLsizei), "glDrawArrays")(mode, first, count);
}

extern "C" void glDrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                         GLint basevertex) {
  Draw("glDrawElementsBaseVertex", true);
  REAL(void (*)(GLenum, GLsizei, GLenum, const void*, GLint), "glDrawElementsBaseVertex")(mode, count, type, indices,
                                                                                         basevertex);
}

extern "C" void glClear(GLbitfield mask) {
  Draw("glClear", false);
  REAL(void (*)(GLbitfield), "glClear")(mask);
}

// ---- The driver's own scenes

extern "C" void glBlitFramebuffer(GLint x0, GLint y0, GLint x1, GLint y1, GLint dx0, GLint dy0, GLint dx1, GLint dy1,
                                  GLbitfield mask, GLenum filter) {
  st_State& s = State();
  if (s.on) {
    ++s.seen["blit"];
    // A blit is judged against an open scene of draws and against an earlier blit. It then leaves
    // the scene closed, with own set until the next fence.
    if (s.open) Violation("glBlitFramebuffer", "a blit while a scene is open");
    if (s.own) Violation("glBlitFramebuffer", "a blit after a blit with no fence between");
    s.open = false;
    s.own = true;
  }
  REAL(void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum), "glBlitFramebuffer")(
      x0, y0, x1, y1, dx0, dy0, dx1, dy1, mask, filter);
}

// ---- Reads

extern "C" void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* out) {
  EndsScene("glReadPixels", "read", true);
  REAL(void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*), "glReadPixels")(x, y, width, height, format,
                                                                                       type, out);
}

extern "C" void glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, void* out) {
  EndsScene("glGetTexImage", "read", true);
  REAL(void (*)(GLenum, GLint, GLenum, GLenum, void*), "glGetTexImage")(target, level, format, type, out);
}

extern "C" void glGetCompressedTexImage(GLenum target, GLint level, void* out) {
  EndsScene("glGetCompressedTexImage", "read", true);
  REAL(void (*)(GLenum, GLint, void*), "glGetCompressedTexImage")(target, level, out);
}

// ---- Uploads: new storage no scene has sampled may come while a scene is open

extern "C" void glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height, GLint border,
                             GLenum format, GLenum type, const void* data) {
  // New storage is a violation only if the texture was sampled since the last fence. Uploading an
  // unread texture while a scene is open is allowed.
  EndsScene("glTexImage2D", "upload", State().sampled.contains(Bound()));
  REAL(void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*), "glTexImage2D")(
      target, level, internal, width, height, border, format, type, data);
}

extern "C" void glCompressedTexImage2D(GLenum target, GLint level, GLenum internal, GLsizei width, GLsizei height,
                                       GLint border, GLsizei bytes, const void* data) {
  EndsScene("glCompressedTexImage2D", "compressed", State().sampled.contains(Bound()));
  REAL(void (*)(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*), "glCompressedTexImage2D")(
      target, level, internal, width, height, border, bytes, data);
}

extern "C" void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                GLenum format, GLenum type, const void* data) {
  // Updating part of an image counts as a violation whenever a scene is open, whatever the
  // texture.
  EndsScene("glTexSubImage2D", "upload", true);
  REAL(void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*), "glTexSubImage2D")(
      target, level, x, y, width, height, format, type, data);
}

extern "C" void glCompressedTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                          GLenum format, GLsizei bytes, const void* data) {
  EndsScene("glCompressedTexSubImage2D", "compressed", true);
  REAL(void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLsizei, const void*),
       "glCompressedTexSubImage2D")(target, level, x, y, width, height, format, bytes, data);
}
