// The load/save panel opened over 100 savegames in the user folder: every head read, the rows and
// their thumbnails built, and the first frame drawn on the headless device (waiting for the GPU).
// BM_OpenPanel100Savegames_FirstInProcess times the first opening of a process on purpose: each
// iteration runs this program afresh (--first-opening), which starts the engine, opens the panel
// once and tells the processor time of that opening (all threads); the shader cache on disk (a
// folder of the bench's own) holds what an earlier run put there. The warm row opens the panel
// once before it times the openings that follow. The anchor reads the same 100 files' bytes and
// nothing else; the goal is an opening under 0.2 s, the first no more than 3 times a warm one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../BenchRatios.h"
#include "../FreshProcess.h"
#include "../ProcessCpu.h"
#include "SavegameWriter.h"
#include "base/app/SystemRoot.h"
#include "base/system.h"
#include "graphics/Graphics.h"
#include "graphics/draw/Draw.h"
#include "graphics/gfx.h"
#include "quillane/gui/GameGUI.h"
#include "quillane/menu/LoadSavePanel.h"
#include "support/HeadlessEngine.h"
#include "win32dx9/DX9GraphicsDevice.h"
#include "win32dx9/Platform.h"
#include "win32dx9/Services.h"
#include "win32dx9/SysInfo.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 1024, kHeight = 768, kSavegames = 100;

// A started root module on the headless platform, the panel's demo pictures and fonts, and a
// user folder of 100 savegames.
class cl_Bench {
 public:
  cl_Bench() {
    if (!m_engine.MakeFolder("bench_loadsave")) {
      Fail("folder");
      return;
    }
    const fs::path& dir = m_engine.GetDir();
    fs::create_directories(dir / "Savegames");
    for (int i = 1; i <= kSavegames; ++i) {
      savetest::st_Head head;
      head.mission = i % 9;
      char name[32];
      std::snprintf(name, sizeof(name), "slot%03d.sav", i);
      savetest::WriteFile((dir / "Savegames" / name).string(), savetest::HeadBytes(head));
      m_files.push_back(dir / "Savegames" / name);
    }
    if (!m_engine.Start(kWidth, kHeight)) {
      Fail("start-up");
      return;
    }
    std::string resources = "<Resources>";
    for (const char* image : {"loadsave_perga", "deco_list", "scroll_up", "scroll_down", "corner_01", "corner_02",
                              "corner_03", "corner_04", "load_save_bottom", "load_save_center"})
      resources += std::string("<Image label=\"") + image + "\" file=\"" + QUILLANE_DATA_DIR + "/gui/loadsave/" + image +
                   ".tga\"/>";
    resources += std::string("<Texture label=\"load_save_vbarfiller\" file=\"") + QUILLANE_DATA_DIR +
                 "/gui/loadsave/load_save_vbarfiller.tga\"/>";
    resources += "<DXFont label=\"diary\" file=\"DejaVu Serif\" system=\"1\" size=\"18\"/>";
    resources += "<DXFont label=\"game_small\" file=\"DejaVu Sans\" system=\"1\" size=\"13\"/></Resources>";
    std::ofstream(dir / "resources.xml") << resources;
    if (!base::sys::AddResources((dir / "resources.xml").string().c_str())) {
      Fail("resources");
      return;
    }
    m_gui = std::make_unique<cl_GameGUI>();
    m_gui->m_Rect = {0, 0, float(kWidth), float(kHeight)};
    base::g_pGUI = m_gui.get();
    m_panel = cl_LoadSavePanel::Create(m_gui.get(), nullptr);
    m_gui->AddChild(m_panel);
    m_panel->SetFlag(base::WF_DISABLED, false);
    m_panel->Show(true);
    m_ok = true;
  }
  ~cl_Bench() {
    base::g_pGUI = nullptr;
    m_gui.reset();
    m_engine.Stop();
  }

  // Opens the panel in load mode and draws its first frame, ended once the device has drawn it.
  void OpenAndDraw() {
    base::Variant mode;
    mode.set_string("loadgame");
    m_panel->ProcessEvent(mode);
    win32dx9::cl_DX9GraphicsDevice* device = win32dx9::cl_DX9GraphicsDevice::GetInstance();
    if (!device->BeginFrame()) return;
    gfx::Begin2D();
    gfx::SetBlendAlpha(true);
    m_gui->Render(0, 0);
    if (device->LockBackBuffer()) device->UnlockBackBuffer();
    device->EndFrame();
  }

  void Fail(const char* step) { std::fprintf(stderr, "bench_loadsave: %s failed\n", step); }

  bool m_ok = false;
  testsupport::cl_HeadlessEngine m_engine;
  std::vector<fs::path> m_files;
  std::unique_ptr<cl_GameGUI> m_gui;
  cl_LoadSavePanel* m_panel = nullptr;  // in the GUI root
};

cl_Bench& Bench() {
  static cl_Bench bench;
  return bench;
}

// In a process of its own (--first-opening): the processor time of the first opening and of the
// second, printed "first second"; exit code 1 when the panel could not be set up.
int FirstOpening() {
  cl_Bench& bench = Bench();
  if (!bench.m_ok) return 1;
  const double t0 = benchcpu::ProcessSeconds();
  bench.OpenAndDraw();
  const double t1 = benchcpu::ProcessSeconds();
  bench.OpenAndDraw();
  const double t2 = benchcpu::ProcessSeconds();
  std::printf("%.6f %.6f\n", t1 - t0, t2 - t1);
  return 0;
}

void BM_OpenPanel100Savegames_FirstInProcess(benchmark::State& state) {
  const fs::path shaders = testsupport::MakeScratchFolder("quillane_bench_loadsave_shaders");
  struct st_Remove {
    const fs::path& folder;
    ~st_Remove() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } remove{shaders};
  testsupport::st_Command command;
  command.args = {"/proc/self/exe", "--first-opening"};
  command.env = {"MESA_SHADER_CACHE_DISABLE=false", "MESA_SHADER_CACHE_DIR=" + shaders.string()};
  int status = 0;
  auto run = [&](double& first, double& second) {
    const std::string out = testsupport::Capture(command, testsupport::en_Capture::Out, &status);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::sscanf(out.c_str(), "%lf %lf", &first, &second) == 2;
  };
  double first = 0.0, second = 0.0, worst = 0.0;
  if (!run(first, second)) return state.SkipWithError("no headless graphics device or demo pictures");  // fills the cache
  for (auto _ : state) {
    if (!run(first, second)) return state.SkipWithError("the first opening failed");
    state.SetIterationTime(first);
    worst = std::max(worst, first / second);
  }
  state.counters["first_over_second_max"] = worst;
}

void BM_OpenPanel100Savegames_Warm(benchmark::State& state) {
  cl_Bench& bench = Bench();
  if (!bench.m_ok) {
    state.SkipWithError("no headless graphics device or demo pictures");
    return;
  }
  bench.OpenAndDraw();  // the first opening is the other row's
  for (auto _ : state) bench.OpenAndDraw();
  state.counters["rows"] = bench.m_panel->GetRowCount();
}
BENCHMARK(BM_OpenPanel100Savegames_Warm)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_ReadSavegameBytes100(benchmark::State& state) {
  cl_Bench& bench = Bench();
  std::vector<char> bytes;
  for (auto _ : state) {
    size_t total = 0;
    for (const fs::path& file : bench.m_files) {
      std::ifstream in(file, std::ios::binary | std::ios::ate);
      bytes.resize(static_cast<size_t>(in.tellg()));
      in.seekg(0);
      in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      total += static_cast<size_t>(in.gcount());
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ReadSavegameBytes100)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchcpu::OneRasteriserThread();
  if (argc == 2 && std::string(argv[1]) == "--first-opening") return FirstOpening();
  benchcpu::SelfTimedRow("BM_OpenPanel100Savegames_FirstInProcess", BM_OpenPanel100Savegames_FirstInProcess)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  return benchratios::RunWithRatios(
      argc, argv,
      {{"warm panel opening / reading the bytes", "BM_OpenPanel100Savegames_Warm", "BM_ReadSavegameBytes100"},
       {"first panel opening (anchor: a warm one; goal >= 0.33)",
        "BM_OpenPanel100Savegames_FirstInProcess/process_cpu/iterations:5", "BM_OpenPanel100Savegames_Warm"}});
}
