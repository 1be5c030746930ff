// The screen grab and the mouse-cursor image.
#include <algorithm>

#include "base/system.h"
#include "graphics/Texture.h"
#include "graphics/draw/Draw.h"
#include "platform/gpu/Device.h"
#include "win32dx9/DX9GraphicsDevice.h"

namespace gfx {

namespace {

// The cursor texture set last. SetCursor compares against it so that the same image is not loaded
// and handed to the device again, and GetCursorRect reads its size and pivot from it. It is only
// pointed at here and never released.
cl_Texture* g_cursor = nullptr;

// Nearest-pixel copy of the source rectangle into the bitmap; source positions are kept on the
// surface, so a rectangle reaching past it repeats the edge instead of reading outside.
void Sample(base::cl_Bitmap32* bitmap, const unsigned char* bits, int pitch, int surfaceW, int surfaceH, float x1,
            float y1, float x2, float y2) {
  const int w = bitmap->Width(), h = bitmap->Height();
  if (w < 1 || h < 1 || surfaceW < 1 || surfaceH < 1) return;
  // The number of source pixels for each bitmap pixel. For example, grabbing x 0…800 into a bitmap
  // 200 wide gives sx = 4, so bitmap column i reads source column x1 + 4·i, truncated. When x2 <
  // x1 the step is negative and the grab comes out mirrored.
  const float sx = (x2 - x1) / static_cast<float>(w), sy = (y2 - y1) / static_cast<float>(h);
  for (int j = 0; j < h; ++j) {
    const int row = std::clamp(static_cast<int>(y1 + static_cast<float>(j) * sy), 0, surfaceH - 1);
    const unsigned char* line = bits + static_cast<size_t>(row) * static_cast<size_t>(pitch);
    base::Color32* target = bitmap->GetPixels() + static_cast<size_t>(j) * static_cast<size_t>(w);
    for (int i = 0; i < w; ++i) {
      const int column = std::clamp(static_cast<int>(x1 + static_cast<float>(i) * sx), 0, surfaceW - 1);
      const unsigned char* p = line + static_cast<size_t>(column) * 4;
      // Each surface pixel is 4 bytes in blue, green, red order, so p[2] is red. Alpha is set to
      // 255 whatever the surface held.
      target[i] = base::Color32(p[2], p[1], p[0], 255);
    }
  }
}

}  // namespace

void GrabScreen(base::cl_Bitmap32* bitmap, float x1, float y1, float x2, float y2, bool fromFrontBuffer) {
  win32dx9::cl_DX9GraphicsDevice* graphics = win32dx9::cl_DX9GraphicsDevice::GetInstance();
  gpu::Device* device = win32dx9::GetD3DDevice();
  // Without a bitmap, the device wrapper or the device, nothing is done and the bitmap keeps its
  // old pixels.
  if (!bitmap || !graphics || !device) return;
  if (!fromFrontBuffer) {
    gpu::SurfaceDesc desc{};
    gpu::Surface* back = graphics->GetBackBuffer();
    // The surface description gives the back buffer's own size, which Sample clamps against. That
    // size can differ from the window's.
    if (!back || gpu::Failed(back->GetDesc(&desc)) || !graphics->LockBackBuffer()) return;
    Sample(bitmap, static_cast<const unsigned char*>(graphics->GetLockedBits()), graphics->GetLockedPitch(),
           static_cast<int>(desc.width), static_cast<int>(desc.height), x1, y1, x2, y2);
    // Every successful LockBackBuffer is paired with this unlock before returning.
    graphics->UnlockBackBuffer();
    return;
  }
  // The front buffer is copied at window size into a system-memory texture, which is then read
  // while locked.
  const int w = base::sys::GetWindowWidth(), h = base::sys::GetWindowHeight();
  if (w < 1 || h < 1) return;
  gpu::Texture* texture = nullptr;
  if (gpu::Failed(device->CreateTexture(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, 0, gpu::fmt::A8R8G8B8,
                                        gpu::pool::SystemMem, &texture)))
    return;
  gpu::Surface* surface = nullptr;
  gpu::LockedRect locked{};
  if (gpu::Succeeded(texture->GetSurfaceLevel(0, &surface)) && gpu::Succeeded(device->GetFrontBufferData(0, surface)) &&
      gpu::Succeeded(surface->LockRect(&locked, nullptr, gpu::lock::ReadOnly))) {
    // Sample runs only when the locked rows hold at least w·4 bytes and there are h of them.
    // Otherwise the bitmap is left unchanged.
    if (gpu::FitsLock(locked, uint64_t(w) * 4, uint64_t(h), "a screen grab"))
      Sample(bitmap, static_cast<const unsigned char*>(locked.bits), locked.pitch, w, h, x1, y1, x2, y2);
    surface->UnlockRect();
  }
  // The surface can exist even when a later step failed, so it is released on its own check. It is
  // released after the unlock and before the texture.
  if (surface) surface->Release();
  texture->Release();
}

bool GetCursorRect(float x, float y, base::tRectf& out) {
  if (!g_cursor) return false;
  // The pivot is the hot spot. For a 32×32 image with pivot (4, 4) and the hot spot at (100, 50),
  // the rectangle is (96, 46)–(128, 78).
  const float left = x - g_cursor->GetCenterX(), top = y - g_cursor->GetCenterY();
  out = base::tRectf(left, top, left + static_cast<float>(g_cursor->GetWidth()),
                     top + static_cast<float>(g_cursor->GetHeight()));
  return true;
}

void SetCursor(const base::tVector2<float>* position, cl_Texture* texture) {
  win32dx9::cl_DX9GraphicsDevice* graphics = win32dx9::cl_DX9GraphicsDevice::GetInstance();
  if (!graphics) return;
  // Forgetting g_cursor here means that a later call with a texture loads and sets it again, even
  // if it is the same one.
  if (!position && !texture) {
    graphics->SetCursor(nullptr, 0.0f, 0.0f);
    g_cursor = nullptr;
    return;
  }
  if (position) graphics->SetCursorPosition(position->x, position->y);
  // Passing the current texture again only moves the cursor. A new texture is loaded before its
  // device texture and pivot are read.
  if (texture && texture != g_cursor) {
    texture->Load();
    graphics->SetCursor(texture->GetD3DTexture(), texture->GetCenterX(), texture->GetCenterY());
    g_cursor = texture;
  }
}

}  // namespace gfx
