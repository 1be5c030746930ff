// The GL calls at which the software rasteriser may begin or end a scene, each with its step of
// the scene fences (see SceneFences in DeviceImpl.h). The device makes those calls here and
// nowhere else (tests/layering refuses them in its other files): a step kept by hand at each call
// was one line a change could drop, with nothing failing until the heap was damaged.
#include "platform/gpu/DeviceImpl.h"
#include "platform/gpu/FrameProbe.h"

namespace gpu {

// ---- Draws and clears

void DeviceImpl::DrawArrays(uint32_t type, uint32_t first, uint32_t count, uint32_t primitives) {
  BeforeDraw(primitives);
  glDrawArrays(GlPrimitive(type), GLint(first), GLsizei(count));
  ++drawCalls;
}

void DeviceImpl::DrawElements(uint32_t type, uint32_t count, uint32_t indexSize, uintptr_t offset, int32_t baseVertex,
                              uint32_t primitives) {
  BeforeDraw(primitives);
  glDrawElementsBaseVertex(GlPrimitive(type), GLsizei(count), indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(offset), baseVertex);
  ++drawCalls;
}

void DeviceImpl::DrawPass(GLenum mode, GLsizei count) {
  fences.BeforeBegin(false);
  glDrawArrays(mode, 0, count);
}

void DeviceImpl::ClearTarget(GLbitfield mask) {
  fences.BeforeBegin(true);
  glClear(mask);
}

// ---- Scenes of the driver's own

void DeviceImpl::Blit(GLint width, GLint height, GLint x0, GLint y0, GLint x1, GLint y1, GLenum filter) {
  fences.BeforeEnd();
  fences.BeforeBegin(false);
  glBlitFramebuffer(0, 0, width, height, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, filter);
  fences.AfterOwnScene();
}

void DeviceImpl::SwapWindow() {
  fences.BeforeEnd();
  HoldProbedFrame();
  context->Swap(parameters.presentationInterval != kPresentIntervalImmediate);
  CountProbedFrame();
  fences.AfterOwnScene();
}

// ---- Reads

void DeviceImpl::ReadPixels(GLsizei width, GLsizei height, void* out) {
  fences.BeforeEnd();
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, out);
}

void DeviceImpl::ReadTexLevel(GLint level, uint32_t format, void* out) {
  fences.BeforeEnd();
  if (IsCompressed(format))
    glGetCompressedTexImage(GL_TEXTURE_2D, level, out);
  else if (format == fmt::A8)
    glGetTexImage(GL_TEXTURE_2D, level, GL_RED, GL_UNSIGNED_BYTE, out);
  else
    glGetTexImage(GL_TEXTURE_2D, level, GL_BGRA, GL_UNSIGNED_BYTE, out);
}

// ---- Uploads

void DeviceImpl::TexImage(GLint level, GLint internal, GLsizei width, GLsizei height, GLenum format, const void* data,
                          bool unread) {
  if (!unread) fences.BeforeEnd();
  glTexImage2D(GL_TEXTURE_2D, level, internal, width, height, 0, format, GL_UNSIGNED_BYTE, data);
}

void DeviceImpl::CompressedTexImage(GLint level, GLenum internal, GLsizei width, GLsizei height, GLsizei bytes,
                                    const void* data, bool unread) {
  if (!unread) fences.BeforeEnd();
  glCompressedTexImage2D(GL_TEXTURE_2D, level, internal, width, height, 0, bytes, data);
}

void DeviceImpl::TexSubImage(GLint level, const Rect& area, GLenum format, const void* data) {
  fences.BeforeEnd();
  glTexSubImage2D(GL_TEXTURE_2D, level, area.left, area.top, area.right - area.left, area.bottom - area.top, format,
                  GL_UNSIGNED_BYTE, data);
}

void DeviceImpl::CompressedTexSubImage(GLint level, GLsizei width, GLsizei height, GLenum internal, GLsizei bytes,
                                       const void* data) {
  fences.BeforeEnd();
  glCompressedTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width, height, internal, bytes, data);
}

}  // namespace gpu
