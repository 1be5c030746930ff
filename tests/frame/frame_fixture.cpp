/*
 * Builds the FrameTest fixture around a headless engine. SetUp skips the test when no headless
 * graphics device exists, makes the engine's scratch folder, empties the shared log and routes the
 * engine's output into it while silencing debugger output. StartFrame must come after SetUp: it
 * starts the engine, adds a new cl_GameFrame to the root module and starts the module tree. Each
 * Step updates, renders between the device's BeginFrame and EndFrame, reads the back buffer and
 * counts the frame. TearDown stops the engine and unhooks both outputs.
 */
#include "frame_fixture.h"

#include <fstream>

#include "../support/HeadlessGpu.h"
#include "base/system.h"
#include "quillane/frame/GameFrame.h"
#include "support/HeadlessEngine.h"
#include "win32dx9/DX9GraphicsDevice.h"

namespace frametest {
namespace {

// Shared by every fixture instance through Capture; SetUp clears it, so Log shows only the current
// test's output.
std::vector<std::string> g_log;

bool Capture(const char* text) {
  g_log.emplace_back(text);
  return true;
}
void Quiet(const char*) {}

}  // namespace

// The casts wrap rather than clamp: x = -1 becomes 65535 and type 300 becomes 44.
base::ICMD Mouse(int type, int x, int y) {
  base::ICMD c;
  c.type = static_cast<uint8_t>(type);
  c.mouseX = static_cast<uint16_t>(x);
  c.mouseY = static_cast<uint16_t>(y);
  return c;
}

void FrameTest::SetUp() {
  if (!testsupport::HeadlessGpuAvailable()) GTEST_SKIP() << "no headless graphics device here";
  ASSERT_TRUE(m_engine.MakeFolder("frame"));
  m_dir = m_engine.GetDir();
  g_log.clear();
  base::sys::AddOutputCallback(&Capture);
  base::sys::SetDebuggerOutput(&Quiet);
}

void FrameTest::StartFrame(const std::string& extraConfig) {
  ASSERT_TRUE(m_engine.Start(kWidth, kHeight, "", extraConfig));
  m_system = m_engine.GetSystem();
  m_frame = cl_GameFrame::Create();
  m_system->AddModule(m_frame);
  // The qualified call runs cl_Module's StartUp on the root module, not any override cl_System
  // declares.
  ASSERT_TRUE(m_system->cl_Module::StartUp());
}

void FrameTest::TearDown() {
  m_engine.Stop();
  m_system = nullptr;
  base::sys::RemoveOutputCallback(&Capture);
  base::sys::SetDebuggerOutput(nullptr);
}

void FrameTest::Input(base::ICMD cmd) { m_system->ProcessInput(cmd); }

void FrameTest::Step(float dt) { StepDrawn(dt, true); }

void FrameTest::StepShown(float dt) { StepDrawn(dt, false); }

void FrameTest::StepDrawn(float dt, bool readBack) {
  m_time += dt;
  m_system->Update(m_time, dt);
  win32dx9::cl_DX9GraphicsDevice* device = win32dx9::cl_DX9GraphicsDevice::GetInstance();
  ASSERT_TRUE(device->BeginFrame());
  m_system->Render();
  // A failed read-back leaves a black picture, so Pixel then returns 0 instead of its out-of-range
  // marker; StepShown keeps the previous frame's pixels.
  if (readBack && !testsupport::ReadBackBuffer(0, 0, kWidth, kHeight, m_pixels))
    m_pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0);
  device->EndFrame();
  m_system->CountFrame();
}

uint32_t FrameTest::Pixel(int x, int y) const {
  // 0xDEADBEEF marks a point off the 1024 x 768 buffer or a call made before any frame was read
  // back.
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || m_pixels.empty()) return 0xDEADBEEF;
  // Row-major: Pixel(10, 2) reads index 2 * 1024 + 10 = 2058.
  return m_pixels[static_cast<size_t>(y) * kWidth + x];
}

std::string FrameTest::Log() const {
  std::string all;
  for (const std::string& line : g_log) all += line;
  return all;
}

std::string FrameTest::StateName() const { return m_frame ? m_frame->GetStateName() : ""; }

}  // namespace frametest
