// A program that holds its device in a function-local static (the benchmarks hold their engine so)
// lets it go among the exit handlers, after the driver's compiler has dropped the state it made
// on first use: the device's teardown must not hand the driver anything it would compile then.
// Before, it drew a scissored clear there, which the software rasteriser compiles a program for:
// the program crashed or never ended after its work was done.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "GpuFixture.h"
#include "support/ChildProcess.h"
#include "support/ProgramRun.h"

namespace gputest {
namespace {

constexpr const char* kExitChild = "QUILLANE_STATIC_DEVICE_CHILD";

// The engine as a benchmark holds it: made empty as the static, the device made after.
struct st_HeldDevice {
  std::unique_ptr<gpu::System> system;
  gpu::Device* device = nullptr;
  ~st_HeldDevice() {
    if (device) device->Release();
  }
};

// The child's part: a device held in a static draws textured quads and presents, and the program
// ends through exit() with the device still held. Its exit code says how far it came.
[[noreturn]] void DrawAndExitHoldingTheDevice() {
  static st_HeldDevice held;
  held.system = gpu::System::Create(gpu::Backend::Headless);
  gpu::PresentParameters pp{};
  pp.backBufferWidth = 64, pp.backBufferHeight = 48;
  pp.backBufferFormat = gpu::fmt::X8R8G8B8;
  pp.backBufferCount = 1;
  pp.swapEffect = gpu::kSwapDiscard;
  pp.windowed = true;
  if (!held.system || held.system->CreateDevice(nullptr, 0x44, &pp, &held.device) != gpu::kOk) std::exit(3);
  gpu::Device& device = *held.device;
  device.SetRenderState(gpu::rs::Lighting, 0);
  for (int frame = 0; frame < 3; ++frame) {
    device.Clear(0, nullptr, gpu::clear::Target, 0xFF203040u, 1.0f, 0);
    device.BeginScene();
    const ScreenVertex v[3] = {{2, 2, 0.5f, 1, 0xFFFF0000u, 0, 0}, {60, 4, 0.5f, 1, 0xFF00FF00u, 1, 0},
                               {30, 44, 0.5f, 1, 0xFF0000FFu, 0, 1}};
    device.SetFVF(kScreenFvf);
    if (device.DrawPrimitiveUP(gpu::prim::TriangleList, 1, v, sizeof(ScreenVertex)) != gpu::kOk) std::exit(4);
    device.EndScene();
    if (device.Present() != gpu::kOk) std::exit(5);
  }
  std::exit(0);
}

TEST(StaticDeviceExit, AProgramHoldingItsDeviceInAStaticEndsByItselfWithZero) {
  if (std::getenv(kExitChild)) DrawAndExitHoldingTheDevice();
  if (!gpu::System::Create(gpu::Backend::Headless)) GTEST_SKIP() << "no EGL device can be created here";
  const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
  const testprogram::TempDir dir("quillane_static_device");
  const std::string log = dir.path("child.log");
  // Its own process: the driver is loaded there after the static is made, as in a benchmark.
  const pid_t pid = testsupport::Start({.args = {std::filesystem::read_symlink("/proc/self/exe").string(),
                                                 std::string("--gtest_filter=") + self->test_suite_name() + "." +
                                                     self->name()},
                                        .env = {std::string(kExitChild) + "=1"},
                                        .out = log,
                                        .err = log});
  ASSERT_GT(pid, 0);
  const int status = testsupport::WaitAtMost(pid, 120000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "status " << status << " (-1: it never ended)\n" << testprogram::ReadFile(log);
}

}  // namespace
}  // namespace gputest
