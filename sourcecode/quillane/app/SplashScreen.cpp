// The splash screen over the platform's splash window.
#include "quillane/app/SplashScreen.h"

#include <vector>

#include "base/File.h"
#include "base/file/DataPath.h"
#include "base/system.h"
#include "platform/input/SplashWindow.h"

namespace {

const char* const kEmptySplash = "showing an empty splash";
// The largest picture the splash window shows (4096 pixels square at 32 bits) and its headers.
constexpr size_t kMaxPictureBytes = size_t{4096} * 4096 * 4 + (size_t{1} << 20);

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
  // good), and the window system gets its bytes. What stood there instead is told in the door's
  // line; a missing picture or one that is no BMP by the warning, as before.
  const base::DataName name = base::ReadName("splash screen", "picture", m_bitmapPath.c_str(), kEmptySplash);
  std::vector<unsigned char> picture;
  base::st_FileOpen met;
  base::ReadFileBytes(name, picture, kMaxPictureBytes, &met);
  const bool said = !met && met.kind != base::FILE_MISSING;
  if (said) base::SayNotOpened(name, met);
  m_window = platform::input::SplashWindow::Show(m_title.c_str(), picture.data(), picture.size());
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
