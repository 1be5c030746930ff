/*
 * Implements the graphics test fixture. SetUp skips the test when there is no headless GPU, then
 * makes a scratch "gfx" folder, clears the texture low-res flag and starts the engine; TearDown
 * stops the engine and clears the flag again. Frame, device and pixel calls pass straight to the
 * DX9 device singleton and the test-support helpers. The remaining helpers write DDS files into
 * the scratch folder and build textures of one colour.
 */
#include "GraphicsFixture.h"

#include <fstream>
#include <vector>

#include "../support/GoldenImage.h"
#include "../support/HeadlessGpu.h"
#include "base/data/Binary.h"
#include "base/system.h"
#include "graphics/Texture.h"
#include "graphics/TextureCompression.h"

namespace gfxtest {

bool HeadlessGpuAvailable() { return testsupport::HeadlessGpuAvailable(); }

::testing::AssertionResult RgbNear(uint32_t actual, uint32_t expected, int tolerance) {
  return testsupport::RgbNear(actual, expected, tolerance);
}

void GraphicsTest::SetUp() {
  if (!HeadlessGpuAvailable()) GTEST_SKIP() << "no headless graphics device here";
  ASSERT_TRUE(m_engine.MakeFolder("gfx"));
  m_dir = m_engine.GetDir();
  // The flag is class-wide, so it is cleared before Start and again in TearDown; otherwise one
  // test's setting would carry into the next.
  gfx::cl_Texture::ResetLowResFlag();
  ASSERT_TRUE(m_engine.Start(kWidth, kHeight, DisplayAttributes()));
  m_system = m_engine.GetSystem();
}

void GraphicsTest::TearDown() {
  m_engine.Stop();
  m_system = nullptr;
  gfx::cl_Texture::ResetLowResFlag();
}

bool GraphicsTest::BeginFrame() { return win32dx9::cl_DX9GraphicsDevice::GetInstance()->BeginFrame(); }
void GraphicsTest::EndFrame() { win32dx9::cl_DX9GraphicsDevice::GetInstance()->EndFrame(); }
gpu::Device* GraphicsTest::Device() const { return win32dx9::GetD3DDevice(); }

uint32_t GraphicsTest::Pixel(int x, int y) { return BackBufferPixel(x, y); }

uint32_t BackBufferPixel(int x, int y) { return testsupport::BackBufferPixel(x, y); }

::testing::AssertionResult GraphicsTest::MatchesGolden(const std::string& goldenFolder, const std::string& name) {
  std::vector<uint32_t> frame = testsupport::ReadBackBuffer(0, 0, kWidth, kHeight);
  // A failed read-back gives an empty vector; filling it with one marker value keeps the kWidth ×
  // kHeight size the comparison is given, here 64 × 48 = 3072 pixels.
  if (frame.empty()) frame.assign(static_cast<size_t>(kWidth) * kHeight, 0xDEADBEEFu);
  return testsupport::MatchesGoldenPng(goldenFolder + "/" + name + ".png", std::move(frame),
                                       kWidth, kHeight);
}

std::string GraphicsTest::ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Streambuf iterators copy every byte, whitespace included; a file that fails to open yields an
  // empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string GraphicsTest::WriteDdsFile(const std::string& name, const base::cl_Bitmap32& picture) const {
  base::Binary dds;
  if (!gfx::CompressToDDS(dds, &picture, static_cast<float>(picture.Width()), static_cast<float>(picture.Height()),
                          true, false, false))
    return "";
  const std::string path = Path(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(dds.get_buffer()), dds.size());
  // A failed compression or write returns an empty path, which callers check for.
  return out.good() ? path : "";
}

gfx::cl_Texture* GraphicsTest::SolidTexture(int w, int h, uint32_t colour) {
  base::cl_Bitmap32 bitmap;
  bitmap.Create(w, h);
  for (int i = 0; i < bitmap.NumPixels(); ++i) bitmap.GetPixels()[i] = base::Color32(colour);
  auto* texture = new gfx::cl_Texture;
  // A failed creation is only a non-fatal expectation; the texture is still returned, and the
  // caller deletes it.
  EXPECT_TRUE(texture->CreateFromBitmap(&bitmap, 0, 0));
  return texture;
}

}  // namespace gfxtest
