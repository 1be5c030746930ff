/*
 * Runs the video fixture on a headless engine in a scratch folder. SetUp collects log lines into a
 * list, installs the step clock, gives a video player to the system's module tree and starts the
 * engine; TearDown undoes these steps. MakeClip writes clips with the platform's clip writer,
 * painting a gradient unless a painter is given. DifferenceFromPicture reads back the back buffer
 * and compares it with the picture converted by BT.601 with bilinear chroma.
 */
#include "VideoFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "base/system.h"
#include "../support/HeadlessGpu.h"
#include "graphics/Graphics.h"
#include "graphics/video/VideoFunctions.h"
#include "win32dx9/DX9GraphicsDevice.h"
#include "win32dx9/Platform.h"
#include "win32dx9/Services.h"
#include "win32dx9/SysInfo.h"

namespace videotest {

namespace {

// Every fixture instance shares this list, so SetUp clears it before adding the callback.
std::vector<std::string> g_log;

bool KeepLine(const char* text) {
  g_log.emplace_back(text);
  return true;
}

// Rounds to the nearest step and clamps, so 1.003 gives 256 and becomes 255, and any negative
// value becomes 0.
uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L)); }

// A chroma plane sampled bilinearly at the centre of luma pixel (x, y), edges clamped, as the
// shader's sampler reads a half-size texture.
double ChromaAt(const std::vector<uint8_t>& plane, int cw, int ch, int x, int y) {
  // Maps a luma pixel centre into chroma texel space. For x = 3, u = 3.5 / 2 - 0.5 = 1.25, so u0 =
  // 1 and fu = 0.25, which blends texels 1 and 2 in the ratio 3:1.
  const double u = (x + 0.5) / 2.0 - 0.5, v = (y + 0.5) / 2.0 - 0.5;
  const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
  const double fu = u - u0, fv = v - v0;
  auto at = [&](int cx, int cy) {
    // Clamping repeats the edge texels. At x = 0, u = -0.25 and u0 = -1, which reads texel 0.
    return plane[static_cast<size_t>(std::clamp(cy, 0, ch - 1)) * cw + std::clamp(cx, 0, cw - 1)] / 255.0;
  };
  return (at(u0, v0) * (1 - fu) + at(u0 + 1, v0) * fu) * (1 - fv) + (at(u0, v0 + 1) * (1 - fu) + at(u0 + 1, v0 + 1) * fu) * fv;
}

}  // namespace

uint32_t Bt601(double y, double cr, double cb) {
  // The offsets here fold the 16 and 128 limited-range biases into one constant per channel.
  // Values outside 0..1 are clamped by ToByte.
  const double r = y * 1.164123535 + cr * 1.595794678 - 0.87065506;
  const double g = y * 1.164123535 - cr * 0.813476563 - cb * 0.391448975 + 0.529705048;
  const double b = y * 1.164123535 + cb * 2.017822266 - 1.081668854;
  return static_cast<uint32_t>(ToByte(r)) << 16 | static_cast<uint32_t>(ToByte(g)) << 8 | ToByte(b);
}

platform::video::st_ClipSettings SilentClip(int width, int height, int frames) {
  platform::video::st_ClipSettings s;
  s.width = width;
  s.height = height;
  s.frames = frames;
  s.soundCodec = "";
  s.quality = 2;
  return s;
}

void PaintGradient(int index, uint32_t* pixels, int width, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Red runs from 40 to 199 across the width and green from 60 to 199 down the height. Blue is
      // (80 + 9 × index) % 200 + 20, so frame 0 gives 100 and frame 14 gives 26.
      const uint32_t r = static_cast<uint32_t>(40 + x * 160 / width);
      const uint32_t g = static_cast<uint32_t>(60 + y * 140 / height);
      const uint32_t b = static_cast<uint32_t>((80 + index * 9) % 200 + 20);
      pixels[y * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

void VideoTest::SetUp() {
  if (!testsupport::HeadlessGpuAvailable()) GTEST_SKIP() << "no headless graphics device here";
  ASSERT_TRUE(m_engine.MakeFolder("video"));
  m_dir = m_engine.GetDir();
  g_log.clear();
  // Both hooks are set before Prepare, so lines logged during Prepare and StartUp are kept and
  // both calls see the step clock.
  base::sys::AddOutputCallback(KeepLine);
  base::sys::SetClock(&m_clock);
  ASSERT_TRUE(m_engine.Prepare(WindowWidth(), WindowHeight()));
  m_system = m_engine.GetSystem();
  m_player = new gfx::cl_VideoPlayer;
  m_system->AddModule(m_player);
  ASSERT_TRUE(m_engine.StartUp());
}

void VideoTest::TearDown() {
  m_engine.ShutDownRoot();
  m_system = nullptr;
  platform::video::SetSoundOutput(nullptr);
  base::sys::SetClock(nullptr);
  base::sys::RemoveOutputCallback(KeepLine);
  m_engine.Stop();
}

std::string VideoTest::MakeClip(const std::string& name, const platform::video::st_ClipSettings& settings,
                                const platform::video::PaintFrame& paint, const platform::video::MakeSound& sound) {
  const std::string path = Path(name);
  std::string error;
  const int w = settings.width, h = settings.height;
  const platform::video::PaintFrame painter =
      paint ? paint : [w, h](int index, uint32_t* pixels) { PaintGradient(index, pixels, w, h); };
  // A failed write fails the test with the writer's message, but the path is still returned.
  EXPECT_TRUE(platform::video::WriteClip(path, settings, painter, sound, &error)) << error;
  return path;
}

gfx::cl_BinkShaderCodecNoThread* VideoTest::Codec() const {
  return static_cast<gfx::cl_BinkShaderCodecNoThread*>(m_player->Codec());
}

void VideoTest::Step(unsigned ms) {
  m_clock.Advance(ms);
  // The player receives the same span the clock moved, converted to seconds.
  m_player->Update(0.0f, static_cast<float>(ms) / 1000.0f);
}

bool VideoTest::LogHas(const std::string& text) const {
  for (const std::string& line : g_log)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

const std::vector<std::string>& VideoTest::Log() const { return g_log; }

int VideoTest::DifferenceFromPicture(const platform::video::st_PlanarFrame& picture) {
  // Chroma planes round up, so a 5×3 picture has 3×2 chroma planes.
  const int w = picture.width, h = picture.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  const std::vector<uint32_t> shown = testsupport::ReadBackBuffer(0, 0, w, h);
  // 256 is above any possible channel difference, so a failed readback can never pass a tolerance
  // check.
  if (shown.size() != static_cast<size_t>(w) * h) return 256;
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t want = Bt601(picture.y[static_cast<size_t>(y) * w + x] / 255.0, ChromaAt(picture.cr, cw, ch, x, y),
                                  ChromaAt(picture.cb, cw, ch, x, y));
      const uint32_t got = shown[static_cast<size_t>(y) * w + x];
      // Only red, green and blue are compared; the top byte is ignored.
      for (int shift : {16, 8, 0})
        worst = std::max(worst, std::abs(static_cast<int>((want >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF)));
    }
  return worst;
}

bool VideoTest::BeginFrame() { return win32dx9::cl_DX9GraphicsDevice::GetInstance()->BeginFrame(); }
void VideoTest::EndFrame() { win32dx9::cl_DX9GraphicsDevice::GetInstance()->EndFrame(); }

uint32_t VideoTest::Pixel(int x, int y) { return gfxtest::BackBufferPixel(x, y); }

}  // namespace videotest
