// The software rasteriser frees a scene's fence when it next starts a scene and reads the fence
// as signalled: a read without the fence's lock, true as soon as the last rasteriser thread has
// counted, while that thread has yet to broadcast on the fence and unlock it. The device must
// never let the driver drop its last hold on a fence: whatever a caller does, in any order, no
// fence is freed while a rasteriser thread still holds it. Random walks over the device's calls,
// with the driver's own mutex calls watched (MutexWatch.h) and that moment stretched to a
// millisecond, show any such free as it happens; the device's GL calls, watched (GlWatch.h), show
// every call that would end a scene left without a fence, whether or not the threads meet it.
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "GlWatch.h"
#include "GpuFixture.h"
#include "MutexWatch.h"

namespace gputest {
namespace {

using namespace gpu;

class SceneFenceWalk : public GpuTest {
 protected:
  void SetUp() override {
    width_ = 160, height_ = 120;
    // The rasteriser needs threads of its own for any of this; CTest gives tests none, and the
    // display is opened once per process, so this suite's process asks before its first device
    // (QUILLANE_WALK_THREADS threads, 2 unless set).
    const char* threads = std::getenv("QUILLANE_WALK_THREADS");
    setenv("LP_NUM_THREADS", threads ? threads : "2", 1);
    GpuTest::SetUp();
  }

  struct st_Target {
    Texture* texture = nullptr;
    Surface* surface = nullptr;
  };

  void MakeTargets() {
    for (uint32_t i = 0; i < 3; ++i) {
      st_Target t;
      ASSERT_EQ(device_->CreateTexture(64 + 32 * i, 48 + 16 * i, 1, usage::RenderTarget, fmt::A8R8G8B8,
                                       pool::Default, &t.texture),
                kOk);
      t.texture->GetSurfaceLevel(0, &t.surface);
      targets_.push_back(t);
    }
  }
  void ReleaseTargets() {
    Surface* back = nullptr;
    device_->GetBackBuffer(&back);
    device_->SetRenderTarget(0, back);
    back->Release();
    device_->SetTexture(0, nullptr);
    for (st_Target& t : targets_) t.surface->Release(), t.texture->Release();
    targets_.clear();
  }

  // A managed and a dynamic texture, rewritten in parts as a font atlas or a video frame is, and a
  // compressed one rewritten whole as a loaded picture is.
  void MakeTextures() {
    std::vector<uint32_t> pixels(32 * 32, 0xFF336699u);
    textures_.push_back(MakeTexture(32, 32, pixels));
    Texture* dynamic = nullptr;
    ASSERT_EQ(device_->CreateTexture(32, 32, 1, usage::Dynamic, fmt::A8R8G8B8, pool::Managed, &dynamic), kOk);
    textures_.push_back(dynamic);
    Texture* compressed = nullptr;
    ASSERT_EQ(device_->CreateTexture(32, 32, 1, 0, fmt::DXT1, pool::Managed, &compressed), kOk);
    textures_.push_back(compressed);
  }

  void Step(std::mt19937& random) {
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    const uint32_t colour = 0xFF000000u | (random() & 0xFFFFFFu);
    switch (pick(12)) {
      case 0:
      case 1:
        device_->Clear(0, nullptr, clear::Target | clear::ZBuffer, colour, 1.0f, 0);
        break;
      case 2: {
        const Rect rects[2] = {{int32_t(pick(20)), int32_t(pick(20)), 30 + int32_t(pick(30)), 30 + int32_t(pick(30))},
                               {0, 0, 8, 8}};
        device_->Clear(1 + pick(2), rects, clear::Target, colour, 1.0f, 0);
        break;
      }
      case 3:
      case 4: {
        // Textured or not, with the back buffer among the textures (which restores its frame).
        const uint32_t which = pick(5);
        Surface* back = nullptr;
        device_->GetBackBuffer(&back);
        device_->SetTexture(0, which < 3 ? textures_[which] : which == 3 ? back->GetContainer() : nullptr);
        back->Release();
        for (uint32_t n = 1 + pick(4); n > 0; --n)
          DrawQuad(float(pick(40)), float(pick(40)), 40.0f + float(pick(120)), 30.0f + float(pick(90)), colour);
        device_->SetTexture(0, nullptr);
        break;
      }
      case 5: {
        // A thumbnail's or a preview's target, or the back buffer again.
        const uint32_t which = pick(uint32_t(targets_.size()) + 1);
        Surface* surface = nullptr;
        if (which == targets_.size())
          device_->GetBackBuffer(&surface);
        else
          surface = targets_[which].surface, surface->AddRef();
        ASSERT_EQ(device_->SetRenderTarget(0, surface), kOk);
        surface->Release();
        break;
      }
      case 6:
        ASSERT_EQ(device_->Present(), kOk);
        break;
      case 7: {
        if (pick(3) == 0) {
          // Its 8-byte blocks, any bytes: every block is a picture.
          LockedRect locked;
          ASSERT_EQ(textures_[2]->LockRect(0, &locked, nullptr, 0), kOk);
          for (uint32_t i = 0; i < 8 * 8 * 8; ++i) static_cast<uint8_t*>(locked.bits)[i] = uint8_t(random());
          ASSERT_EQ(textures_[2]->UnlockRect(0), kOk);
          break;
        }
        Texture* t = textures_[pick(2)];
        const int32_t x = int32_t(pick(24)), y = int32_t(pick(24));
        const Rect area{x, y, x + 1 + int32_t(pick(8)), y + 1 + int32_t(pick(8))};
        LockedRect locked;
        ASSERT_EQ(t->LockRect(0, &locked, &area, 0), kOk);
        for (int32_t row = 0; row < area.bottom - area.top; ++row)
          for (int32_t column = 0; column < area.right - area.left; ++column)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + row * locked.pitch)[column] = colour;
        ASSERT_EQ(t->UnlockRect(0), kOk);
        break;
      }
      case 8: {
        // Read-backs: the target as a screenshot reads it, the front buffer, the screen.
        const uint32_t how = pick(3);
        if (how == 0) {
          ReadTarget();
        } else if (how == 1) {
          Texture* copy = nullptr;
          ASSERT_EQ(device_->CreateTexture(width_, height_, 1, 0, fmt::A8R8G8B8, pool::SystemMem, &copy), kOk);
          Surface* level = nullptr;
          copy->GetSurfaceLevel(0, &level);
          ASSERT_EQ(device_->GetFrontBufferData(0, level), kOk);
          level->Release();
          copy->Release();
        } else {
          std::vector<uint32_t> screen;
          uint32_t w = 0, h = 0;
          device_->ReadScreen(&screen, &w, &h);
        }
        break;
      }
      case 9: {
        GammaRamp ramp;
        const uint32_t step = 200 + pick(112);
        for (uint32_t i = 0; i < 256; ++i)
          ramp.red[i] = ramp.green[i] = ramp.blue[i] = uint16_t(std::min(65535u, i * step));
        device_->SetGammaRamp(0, 0, ramp);
        break;
      }
      case 10: {
        // A ring of vertices, as the engine's dynamic buffers draw.
        ScreenVertex* v = nullptr;
        ASSERT_EQ(ring_->Lock(0, 0, reinterpret_cast<void**>(&v), lock::Discard), kOk);
        const float x = float(pick(60)), y = float(pick(60));
        const ScreenVertex quad[6] = {{x, y, 0.5f, 1, colour, 0, 0},        {x + 50, y, 0.5f, 1, colour, 1, 0},
                                      {x + 50, y + 40, 0.5f, 1, colour, 1, 1}, {x, y, 0.5f, 1, colour, 0, 0},
                                      {x + 50, y + 40, 0.5f, 1, colour, 1, 1}, {x, y + 40, 0.5f, 1, colour, 0, 1}};
        std::copy(std::begin(quad), std::end(quad), v);
        ASSERT_EQ(ring_->Unlock(), kOk);
        device_->SetFVF(kScreenFvf);
        if (pick(2) == 0) {
          // Or indexed, from the caller's memory, as the engine's meshes draw.
          const uint16_t indices[6] = {0, 1, 2, 0, 2, 5};
          ASSERT_EQ(device_->DrawIndexedPrimitiveUP(prim::TriangleList, 0, 6, 2, indices, fmt::Index16, quad,
                                                    sizeof(ScreenVertex)),
                    kOk);
          break;
        }
        device_->SetStreamSource(0, ring_, 0, sizeof(ScreenVertex));
        ASSERT_EQ(device_->DrawPrimitive(prim::TriangleList, 0, 2), kOk);
        device_->SetStreamSource(0, nullptr, 0, 0);
        break;
      }
      case 11:
        if (pick(4) == 0) {
          // A reset (a window resized): the caller's default-pool objects go first.
          ReleaseTargets();
          ring_->Release();
          PresentParameters pp = device_->GetPresentParameters();
          ASSERT_EQ(device_->Reset(&pp), kOk);
          device_->SetRenderState(rs::Lighting, 0);
          device_->SetRenderState(rs::ZEnable, 0);
          ASSERT_EQ(device_->CreateVertexBuffer(6 * sizeof(ScreenVertex), usage::Dynamic, kScreenFvf, pool::Default, &ring_),
                    kOk);
          MakeTargets();
        }
        break;
    }
  }

  std::vector<st_Target> targets_;
  std::vector<Texture*> textures_;
  VertexBuffer* ring_ = nullptr;
};

// Under ThreadSanitizer the watch is left out (the sanitizer keeps the mutex calls) and the
// sanitizer itself reports a fence freed without the rasteriser thread's last touch before it.
TEST_F(SceneFenceWalk, NoFenceIsFreedWhileARasteriserThreadHoldsIt) {
  if (device_->GetAdapterInfo().renderer.find("llvmpipe") == std::string::npos)
    GTEST_SKIP() << "not the software rasteriser: " << device_->GetAdapterInfo().renderer;
  device_->SetRenderState(rs::Lighting, 0);
  device_->SetRenderState(rs::ZEnable, 0);
  ASSERT_EQ(device_->CreateVertexBuffer(6 * sizeof(ScreenVertex), usage::Dynamic, kScreenFvf, pool::Default, &ring_), kOk);
  MakeTargets();
  MakeTextures();
  // QUILLANE_WALK_SEED replays one walk.
  std::vector<uint32_t> seeds = {1, 2, 3, 4};
  if (const char* seed = std::getenv("QUILLANE_WALK_SEED")) seeds = {uint32_t(std::strtoul(seed, nullptr, 10))};
  for (const uint32_t seed : seeds) {
    std::mt19937 random(seed);
    mutexwatch::Start(1000);
    glwatch::Start();
    for (int step = 0; step < 300 && !HasFatalFailure(); ++step) {
      mutexwatch::SetMark(step);
      glwatch::SetMark(step);
      Step(random);
      // A game's update between its calls: the rasteriser catches up and finishes scenes while
      // the device is idle, at any moment against the next call.
      if (random() % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 2500));
    }
    ASSERT_EQ(device_->Present(), kOk);
    mutexwatch::Stop();
    glwatch::Stop();
    EXPECT_EQ(glwatch::Violations(), 0u) << "walk of seed " << seed << " (QUILLANE_WALK_SEED=" << seed
                                         << "): " << glwatch::FirstViolation();
    for (const char* kind : {"draw", "read", "upload", "compressed", "blit", "fence", "sample"})
      EXPECT_GT(glwatch::Seen(kind), 0u) << "walk of seed " << seed << " made no call of the kind " << kind;
    if (!mutexwatch::Available()) continue;
    EXPECT_GT(mutexwatch::SlowedBroadcasts(), 0u) << "the rasteriser's threads never came through the watch";
    EXPECT_EQ(mutexwatch::DestroyedWhileHeld(), 0u)
        << "walk of seed " << seed << " (QUILLANE_WALK_SEED=" << seed
        << "): a fence freed under a rasteriser thread, first at step " << mutexwatch::FirstReportMark();
  }
  ReleaseTargets();
  ring_->Release();
  for (Texture* t : textures_) t->Release();
}

}  // namespace
}  // namespace gputest
