// The splash window shown while the program starts: a borderless window in the middle of the
// desktop with a picture in a one-pixel frame. SDL windows belong to the main thread, so the
// splash has no thread of its own: the start-up refreshes it between its steps.
#pragma once

#include <cstdint>
#include <memory>

namespace platform::input {

class SplashWindow {
 public:
  static constexpr int kEmptySize = 100;  // the black square shown when the picture is missing
  static constexpr int kMaxSide = 4096;   // the largest picture shown, a side

  // Opens and shows the window with the picture of width x height pixels at pixels (0xAARRGGBB, top
  // row first, alpha blended over black when alpha; decoded by the caller: the window system reads
  // no file and no picture format), or a black kEmptySize square when there are none or their size
  // is none it shows (PictureLoaded tells which). Null when no window can be opened (no display);
  // the reason goes to stderr.
  static std::unique_ptr<SplashWindow> Show(const char* title, const uint32_t* pixels, int width, int height,
                                            bool alpha);
  ~SplashWindow();  // closes the window
  SplashWindow(const SplashWindow&) = delete;
  SplashWindow& operator=(const SplashWindow&) = delete;

  // Lets the window system see the program alive and draws the picture again.
  void Refresh();
  int Width() const { return m_width; }  // the window, frame included
  int Height() const { return m_height; }
  bool PictureLoaded() const { return m_picture != nullptr; }

 private:
  SplashWindow() = default;
  void* m_window = nullptr;   // SDL_Window
  void* m_picture = nullptr;  // SDL_Surface, null for the empty square
  int m_width = 0;
  int m_height = 0;
};

}  // namespace platform::input
