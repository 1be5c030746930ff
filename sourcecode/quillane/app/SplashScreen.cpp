// The splash screen over the platform's splash window.
#include "quillane/app/SplashScreen.h"

#include <new>
#include <vector>

#include "base/File.h"
#include "base/file/DataPath.h"
#include "base/system.h"
#include "platform/gpux/PictureRead.h"
#include "platform/input/SplashWindow.h"

namespace {

using platform::input::SplashWindow;

const char* const kEmptySplash = "showing an empty splash";
// The largest picture the splash window shows (4096 pixels square at 32 bits) and its headers.
constexpr size_t kMaxPictureBytes = size_t{SplashWindow::kMaxSide} * SplashWindow::kMaxSide * 4 + (size_t{1} << 20);

// Why the bytes are no picture the splash shows ("" when they are one, then in picture). Our own
// BMP reader takes them, which measures what the head claims against the bytes there before it
// takes memory for pixels, and the size the window shows is checked on the head before that: the
// window system's reader took what a head of 54 bytes claimed, gigabytes of it.
std::string ReadSplashPicture(const std::vector<unsigned char>& bytes, gpux::Image* picture) {
  if (gpux::FileFormatOf(bytes.data(), bytes.size()) != gpux::kBmp) return "is no BMP picture";
  uint32_t width = 0, height = 0;
  if (gpux::PeekImageSize(bytes.data(), bytes.size(), &width, &height) &&
      (width > SplashWindow::kMaxSide || height > SplashWindow::kMaxSide))
    return "cannot be shown: a " + std::to_string(width) + " x " + std::to_string(height) +
           " picture is larger than the splash shows (" + std::to_string(SplashWindow::kMaxSide) + " pixels a side)";
  std::string fault;
  try {
    fault = gpux::ReadBmp(bytes.data(), bytes.size(), picture);
  } catch (const std::bad_alloc&) {
    fault = gpux::kNoMemory;
  }
  return fault.empty() ? fault : "cannot be read: " + fault;
}

}  // namespace

cl_SplashScreen::cl_SplashScreen() = default;

cl_SplashScreen::~cl_SplashScreen() { Close(); }

std::string cl_SplashScreen::BitmapPathFor(const char* path) {
  std::string result = path ? path : "";
  if (result.find('.') == std::string::npos) result += ".bmp";
  return result;
}

void cl_SplashScreen::Start(const char* title, const char* bitmapPath, bool show) {
  m_closed = false;
  m_title = title ? title : "";
  m_bitmapPath = BitmapPathFor(bitmapPath);
  if (!show) return;
  // The door opens the picture, once and only as a file (a pipe there would hold the start for
  // good), and the window system gets its pixels. What stood there instead is told in the door's
  // line, a picture that cannot be shown in one of the same form; a missing one by the warning.
  const base::DataName name = base::ReadName("splash screen", "picture", m_bitmapPath.c_str(), kEmptySplash);
  std::vector<unsigned char> bytes;
  base::st_FileOpen met;
  const bool read = base::ReadFileBytes(name, bytes, kMaxPictureBytes, &met);
  bool said = !read && met.kind != base::FILE_MISSING;
  if (said) base::SayNotOpened(name, met);
  gpux::Image picture;
  if (read) {
    const std::string fault = ReadSplashPicture(bytes, &picture);
    bytes = std::vector<unsigned char>();  // not held beside the pixels
    if (!fault.empty()) {
      base::sys::Output("ERROR: splash screen: picture %s %s; %s\n", base::QuotedPath(m_bitmapPath).c_str(),
                        fault.c_str(), kEmptySplash);
      said = true;
    }
  }
  m_window = SplashWindow::Show(m_title.c_str(), picture.pixels.empty() ? nullptr : picture.pixels.data(),
                                static_cast<int>(picture.width), static_cast<int>(picture.height), picture.hasAlpha);
  if (m_window && !m_window->PictureLoaded() && !said)
    base::sys::Output("Warning: splash picture %s cannot be read; %s\n", m_bitmapPath.c_str(), kEmptySplash);
}

bool cl_SplashScreen::ShowsPicture() const { return m_window && m_window->PictureLoaded(); }

void cl_SplashScreen::Refresh() {
  if (m_window) m_window->Refresh();
}

void cl_SplashScreen::Close() {
  if (m_closed) return;
  m_closed = true;
  m_window.reset();
}
