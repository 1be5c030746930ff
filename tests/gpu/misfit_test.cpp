// Every lock, copy and draw range of the device is checked against the memory it covers: one out of
// range fails with an "ERROR: gpu:" line in the release build and ends the program in the
// sanitizer build, nearest the caller's mistake. A table of such calls, one or more for each
// entry point, the ones whose sums wrap round 32 bits among them.
#include <functional>
#include <string>
#include <vector>

#include "GpuFixture.h"
#include "platform/gpu/Log.h"

namespace gputest {
namespace {

using namespace gpu;

#ifndef QUILLANE_SANITIZE
// The release build's lines (the sanitizer build ends at the first instead).
std::string g_logged;
// Adds each logged line to g_logged; the test clears it before each case and checks that the text
// begins with "ERROR: gpu: ".
void Capture(const char* text) { g_logged += text; }
#endif

// Holds resources small enough that each call in the table overruns one of them by a known amount.
class Misfits : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    // With no device the resources stay null, and TearDown only releases the ones that are set.
    if (!device_) return;
    // The texture has two levels, 16 × 8 and 8 × 4, so level 2 is past the last level and a bottom
    // of 5 is past level 1.
    ASSERT_EQ(device_->CreateTexture(16, 8, 2, 0, fmt::A8R8G8B8, pool::Managed, &argb_), kOk);
    // A 14 × 14 DXT5 level is 4 blocks of 4 × 4 across, and 4 blocks of 16 bytes make a block row
    // 64 bytes wide.
    ASSERT_EQ(device_->CreateTexture(14, 14, 1, 0, fmt::DXT5, pool::Managed, &dxt_), kOk);
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, fmt::A8R8G8B8, pool::SystemMem, &small_), kOk);
    // Six vertices are exactly two triangles, which the in-range DrawPrimitive(…, 0, 2) uses in
    // full.
    ASSERT_EQ(device_->CreateVertexBuffer(6 * sizeof(ScreenVertex), 0, kScreenFvf, pool::Managed, &vertices_), kOk);
    // Twelve bytes of 16-bit indices are six indices.
    ASSERT_EQ(device_->CreateIndexBuffer(12, 0, fmt::Index16, pool::Managed, &indices_), kOk);
    device_->SetFVF(kScreenFvf);
    device_->SetStreamSource(0, vertices_, 0, sizeof(ScreenVertex));
    device_->SetIndices(indices_);
  }
  void TearDown() override {
    // Stream and indices are unbound first, so nothing is still bound when the buffers are
    // released.
    if (device_) device_->SetStreamSource(0, nullptr, 0, 0), device_->SetIndices(nullptr);
    for (Object* o : std::initializer_list<Object*>{argb_, dxt_, small_, vertices_, indices_})
      if (o) o->Release();
    GpuTest::TearDown();
  }

  struct st_Case {
    const char* name;
    std::function<Result()> call;
  };
  std::vector<st_Case> Cases() {
    // Copies the texture pointer and the rectangle at the time Cases() runs, so Cases() must come
    // after SetUp has filled the members.
    auto lock = [](Texture* t, uint32_t level, Rect r) {
      return [=] {
        LockedRect locked;
        return t->LockRect(level, &locked, &r, 0);
      };
    };
    // Each mutable lambda gets its own copy of data to receive the lock's pointer. Vertex case: 5
    // + 2 = 7 vertices, past 6. Index case: 8 + 8 = 16 bytes, past 12.
    void* data = nullptr;
    return {
        {"a level past the last", [this] { LockedRect l; return argb_->LockRect(2, &l, nullptr, 0); }},
        {"an unlock past the last level", [this] { return argb_->UnlockRect(7); }},
        {"a rectangle left of the level", lock(argb_, 0, {-1, 0, 4, 4})},
        {"a rectangle past the right", lock(argb_, 0, {8, 0, 17, 4})},
        {"a rectangle past the bottom of a smaller level", lock(argb_, 1, {0, 0, 8, 5})},
        {"an empty rectangle", lock(argb_, 0, {4, 4, 4, 6})},
        {"an upside-down rectangle", lock(argb_, 0, {0, 6, 4, 2})},
        {"a block cut at its left", lock(dxt_, 0, {2, 0, 8, 4})},
        {"a block cut at its right, not at the edge", lock(dxt_, 0, {0, 0, 6, 4})},
        {"a surface's rectangle past its level",
         [this] {
           Surface* s = nullptr;
           argb_->GetSurfaceLevel(0, &s);
           LockedRect l;
           const Rect r{0, 0, 16, 9};
           const Result result = s->LockRect(&l, &r, 0);
           s->Release();
           return result;
         }},
        {"vertex bytes past the buffer", [this, data]() mutable { return vertices_->Lock(5 * sizeof(ScreenVertex), 2 * sizeof(ScreenVertex), &data, 0); }},
        {"a vertex offset past the buffer", [this, data]() mutable { return vertices_->Lock(7 * sizeof(ScreenVertex), 0, &data, 0); }},
        {"index bytes past the buffer", [this, data]() mutable { return indices_->Lock(8, 8, &data, 0); }},
        {"vertices past the buffer", [this] { return device_->DrawPrimitive(prim::TriangleList, 3, 2); }},
        {"a first vertex that wraps the count", [this] { return device_->DrawPrimitive(prim::TriangleList, 0xFFFFFFFEu, 1); }},
        {"indices past the buffer", [this] { return device_->DrawIndexedPrimitive(prim::TriangleList, 0, 0, 6, 3, 2); }},
        {"a first index that wraps the count",
         [this] { return device_->DrawIndexedPrimitive(prim::TriangleList, 0, 0, 6, 0xFFFFFFFEu, 1); }},
        {"a vertex range past the buffer", [this] { return device_->DrawIndexedPrimitive(prim::TriangleList, 2, 0, 6, 0, 1); }},
        {"constants past the eighth", [this] {
           // Writing 2 constants from the seventh reaches 9, past 8. In the next case, 0xFFFFFFFF
           // + 2 wraps to 1.
           const float v[8] = {};
           return device_->SetPixelShaderConstantF(7, v, 2);
         }},
        {"a first constant that wraps the count", [this] {
           const float v[8] = {};
           return device_->SetPixelShaderConstantF(0xFFFFFFFFu, v, 2);
         }},
        {"a frame into a smaller surface",
         [this] {
           Surface* s = nullptr;
           small_->GetSurfaceLevel(0, &s);
           // small_ is 8 × 8, the surface that is smaller than the frame.
           const Result result = device_->GetFrontBufferData(0, s);
           s->Release();
           return result;
         }},
        {"rows past a lock",
         [this] {
           LockedRect l;
           const Rect r{0, 0, 4, 4};
           argb_->LockRect(0, &l, &r, 0);
           // A 4 × 4 lock holds 4 rows, so asking for 5 must fail.
           const bool fits = FitsLock(l, 16, 5, "the test's rows");
           argb_->UnlockRect(0);
           return fits ? kOk : kErrInvalidCall;
         }},
        {"a row wider than a lock",
         [this] {
           LockedRect l;
           dxt_->LockRect(0, &l, nullptr, 0);
           // One byte more than the 64-byte block row of the whole DXT5 level.
           const bool fits = FitsLock(l, 64 + 1, 1, "the test's rows");
           dxt_->UnlockRect(0);
           return fits ? kOk : kErrInvalidCall;
         }},
    };
  }

  Texture* argb_ = nullptr;
  Texture* dxt_ = nullptr;
  Texture* small_ = nullptr;
  VertexBuffer* vertices_ = nullptr;
  IndexBuffer* indices_ = nullptr;
};

TEST_F(Misfits, EachIsRefusedWithALineOrEndsTheSanitizerBuild) {
  // In range, the same calls go through: the table's failures are the ranges', not the set-up's.
  LockedRect locked;
  const Rect edge{12, 12, 14, 14};  // the last block of a 14 × 14 level, cut by the level's edge
  ASSERT_EQ(dxt_->LockRect(0, &locked, &edge, 0), kOk);
  // The rectangle is cut by the level's edge, but it still locks one whole block, 16 bytes wide
  // and one block row high.
  EXPECT_EQ(locked.rowBytes, 16u);
  EXPECT_EQ(locked.rows, 1u);
  dxt_->UnlockRect(0);
  // For the draw cases, a start of 3 with 2 triangles needs 3 + 6 = 9 vertices. A start of
  // 0xFFFFFFFE plus 3 wraps to 1 in 32 bits, so only a check that does not wrap refuses it.
  ASSERT_EQ(device_->DrawPrimitive(prim::TriangleList, 0, 2), kOk);
  // For the indexed cases, indices 3 + 6 = 9 pass the 6 held. A vertex range that starts 2 in and
  // is 6 long ends at 8.
  ASSERT_EQ(device_->DrawIndexedPrimitive(prim::TriangleList, 0, 0, 6, 0, 2), kOk);

  // Cases() runs here, after SetUp, as the lock helper requires.
  for (const st_Case& c : Cases()) {
    SCOPED_TRACE(c.name);
#ifdef QUILLANE_SANITIZE
    // In the sanitizer build each case must end the process with the line, so no result is
    // compared.
    EXPECT_DEATH(c.call(), "ERROR: gpu: ");
#else
    g_logged.clear();
    SetLogSink(&Capture);
    const Result result = c.call();
    // The sink is reset before the expectations, so their output does not go into g_logged.
    SetLogSink(nullptr);
    EXPECT_EQ(result, kErrInvalidCall);
    // rfind from position 0 returns 0 only when the logged text begins with the prefix.
    EXPECT_EQ(g_logged.rfind("ERROR: gpu: ", 0), 0u) << g_logged;
#endif
  }
}

}  // namespace
}  // namespace gputest
