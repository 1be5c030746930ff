// The splash window over SDL's window surface (no GL context: it is gone before the device starts).
#include "platform/input/SplashWindow.h"

#include <SDL2/SDL.h>

#include <climits>
#include <cstdio>

namespace platform::input {
namespace {

constexpr int kFrame = 1;  // pixels of the frame on each side
constexpr int kMaxSide = 4096;

}  // namespace

std::unique_ptr<SplashWindow> SplashWindow::Show(const char* title, const void* picture, size_t size) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "Warning: no splash window: %s\n", SDL_GetError());
    return nullptr;
  }
  // A window surface drawn through a GL renderer leaves GL state behind that the main window's
  // own context then fails on (seen on X servers with Mesa): the splash blits in software.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* bitmap = nullptr;
  if (picture && size > 0 && size <= static_cast<size_t>(INT_MAX))
    bitmap = SDL_LoadBMP_RW(SDL_RWFromConstMem(picture, static_cast<int>(size)), 1);
  if (bitmap && (bitmap->w <= 0 || bitmap->h <= 0 || bitmap->w > kMaxSide || bitmap->h > kMaxSide)) {
    SDL_FreeSurface(bitmap);
    bitmap = nullptr;
  }
  const int width = (bitmap ? bitmap->w : kEmptySize) + 2 * kFrame;
  const int height = (bitmap ? bitmap->h : kEmptySize) + 2 * kFrame;
  SDL_Window* window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
  if (!window) {
    std::fprintf(stderr, "Warning: no splash window: %s\n", SDL_GetError());
    if (bitmap) SDL_FreeSurface(bitmap);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  std::unique_ptr<SplashWindow> splash(new SplashWindow());
  splash->m_window = window;
  splash->m_picture = bitmap;
  splash->m_width = width;
  splash->m_height = height;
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
