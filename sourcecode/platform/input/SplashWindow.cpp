// The splash window over SDL's window surface (no GL context: it is gone before the device starts).
#include "platform/input/SplashWindow.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

namespace platform::input {
namespace {

constexpr int kFrame = 1;  // pixels of the frame on each side

// A surface holding a copy of the pixels; null when there are none or their size is none shown.
SDL_Surface* PictureSurface(const uint32_t* pixels, int width, int height, bool alpha) {
  if (!pixels || width <= 0 || height <= 0 || width > SplashWindow::kMaxSide || height > SplashWindow::kMaxSide)
    return nullptr;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888);
  if (!surface) return nullptr;
  for (int row = 0; row < height; ++row)
    std::memcpy(static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(row) * surface->pitch,
                pixels + static_cast<ptrdiff_t>(row) * width, static_cast<size_t>(width) * 4);
  SDL_SetSurfaceBlendMode(surface, alpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  return surface;
}

}  // namespace

std::unique_ptr<SplashWindow> SplashWindow::Show(const char* title, const uint32_t* pixels, int width, int height,
                                                 bool alpha) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "Warning: no splash window: %s\n", SDL_GetError());
    return nullptr;
  }
  // A window surface drawn through a GL renderer leaves GL state behind that the main window's
  // own context then fails on (seen on X servers with Mesa): the splash blits in software.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* bitmap = PictureSurface(pixels, width, height, alpha);
  const int windowWidth = (bitmap ? bitmap->w : kEmptySize) + 2 * kFrame;
  const int windowHeight = (bitmap ? bitmap->h : kEmptySize) + 2 * kFrame;
  SDL_Window* window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth,
                                        windowHeight, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
  if (!window) {
    std::fprintf(stderr, "Warning: no splash window: %s\n", SDL_GetError());
    if (bitmap) SDL_FreeSurface(bitmap);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  std::unique_ptr<SplashWindow> splash(new SplashWindow());
  splash->m_window = window;
  splash->m_picture = bitmap;
  splash->m_width = windowWidth;
  splash->m_height = windowHeight;
  SDL_ShowWindow(window);
  splash->Refresh();
  return splash;
}

SplashWindow::~SplashWindow() {
  if (m_picture) SDL_FreeSurface(static_cast<SDL_Surface*>(m_picture));
  if (m_window) {
    SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
    SDL_PumpEvents();  // lets the window system see it gone before the main window comes
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

void SplashWindow::Refresh() {
  SDL_PumpEvents();
  SDL_Window* window = static_cast<SDL_Window*>(m_window);
  SDL_Surface* screen = SDL_GetWindowSurface(window);
  if (!screen) return;
  SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0x80, 0x80, 0x80));
  SDL_Rect inner{kFrame, kFrame, m_width - 2 * kFrame, m_height - 2 * kFrame};
  SDL_FillRect(screen, &inner, SDL_MapRGB(screen->format, 0, 0, 0));
  if (m_picture) SDL_BlitSurface(static_cast<SDL_Surface*>(m_picture), nullptr, screen, &inner);
  SDL_UpdateWindowSurface(window);
}

}  // namespace platform::input
