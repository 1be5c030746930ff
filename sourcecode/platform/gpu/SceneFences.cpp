// The fences of the scenes the driver draws, held until no rasteriser thread can still touch them
// (see SceneFences in DeviceImpl.h).
#include "platform/gpu/DeviceImpl.h"

namespace gpu {
namespace {

constexpr GLuint64 kNoTimeout = ~GLuint64(0);  // nanoseconds
// Past this many held fences (a caller that draws without presenting) the device waits for
// everything, so that the older ones can go.
constexpr size_t kMaxHeld = 256;
// A scene's load the device lets grow to, under the driver's own limits with room for what the
// estimates miss.
constexpr uint64_t kMaxBinBytes = 24ull << 20, kMaxTextureBytes = 40ull << 20;

}  // namespace

void SceneFences::BeforeBegin(bool clear, uint64_t binBytes, uint64_t textureBytes) {
  if (WouldEnd(binBytes, textureBytes)) BeforeEnd();
  if (unheld_) Hold();
  unheld_ = false;
  if (!open_) ++scene_, binBytes_ = textureBytes_ = 0;
  open_ = true;
  binBytes_ += binBytes, textureBytes_ += textureBytes;
  if (clear) ++clears_;
}

bool SceneFences::WouldEnd(uint64_t binBytes, uint64_t textureBytes) const {
  return open_ && (binBytes_ + binBytes > kMaxBinBytes || textureBytes_ + textureBytes > kMaxTextureBytes);
}

void SceneFences::BeforeEnd() {
  if (open_) Hold();
  open_ = false;
}

void SceneFences::AfterOwnScene() {
  open_ = false;
  unheld_ = true;
}

void SceneFences::Observed(uint64_t clears) {
  if (clears <= quietBelow_) return;
  quietBelow_ = clears;
  observedAt_ = clears_;
}

void SceneFences::Hold() {
  // Made with no scene open (the driver ended it here if one was), it holds the driver's newest
  // fence: every scene begun so far has been handed to the rasteriser.
  if (GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) holds_.push_back({sync, clears_});
  // A clear begun after the last wait returned has been handed over since: the rasteriser's
  // threads took that scene after leaving the fences the wait saw them finish.
  if (clears_ > observedAt_)
    while (!holds_.empty() && holds_.front().clears < quietBelow_) {
      glDeleteSync(holds_.front().sync);
      holds_.pop_front();
    }
  if (holds_.size() > kMaxHeld) {
    glFinish();
    Observed(clears_);
  }
}

void SceneFences::ReleaseAll(GLuint drawFbo) {
  if (holds_.empty()) return;
  // One more scene, handed over and waited for at once: the rasteriser's threads have left every
  // fence held before it. It is a clear of the whole target, which the driver bins as it is: a
  // scissored or masked one it draws as a quad, compiling a program for it, and a device let go
  // among a program's exit handlers (held in a static) would run the driver's compiler after its
  // own statics are gone.
  BeforeEnd();
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  BeforeBegin(true);
  glClear(GL_COLOR_BUFFER_BIT);
  BeforeEnd();
  GLsync last = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glClientWaitSync(last, 0, kNoTimeout);
  glDeleteSync(last);
  for (const HeldFence& held : holds_) glDeleteSync(held.sync);
  holds_.clear();
  open_ = unheld_ = false;
}

}  // namespace gpu
