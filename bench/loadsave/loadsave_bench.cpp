// The load/save panel opened over 100 savegames in the user folder: every head read, the rows and
// their thumbnails built, and the first frame drawn. Two ways, each with its first opening in a
// process timed on purpose (a fresh process per iteration; the shader cache on disk, a folder of
// the bench's own, holds what earlier runs put there, as for a player who has played before)
// beside its warm openings:
//  - AfterRootMenu: the game itself on a copy of the demo data, its root menu drawn with the
//    pointer moved over it, then "Load Game" clicked, as a player meets the panel. The frame of the
//    click is timed, from the frame hook before it to the one after it (the renderer has finished
//    the frame before; this one's pixels are drawn while the next is made). The panel is closed
//    with Escape and opened again for the warm row. A callgrind run of "--after-root-menu" with
//    --dump-before='*OpeningStarts*' --dump-before='*OpeningEnds*' counts each opening apart.
//  - InBareEngine: the engine and the panel alone, nothing drawn before the panel (the renderer
//    makes every pipeline variant the panel uses in its first frame), each opening ended once the
//    device has drawn it.
// The anchor reads the same 100 files' bytes and nothing else; the goal is an opening under 0.2 s,
// the first no more than 3 times a warm one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "../BenchRatios.h"
#include "../DemoRun.h"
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
#include "support/ChildProcess.h"
#include "support/HeadlessEngine.h"
#include "win32dx9/DX9GraphicsDevice.h"
#include "win32dx9/Platform.h"
#include "win32dx9/Services.h"
#include "win32dx9/SysInfo.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 1024, kHeight = 768, kSavegames = 100;
constexpr int kWarmOpenings = 5;  // after the first, in the game's process

// The 100 savegames in the folder's "Savegames"; their paths.
std::vector<fs::path> WriteSavegames(const fs::path& dir) {
  std::vector<fs::path> files;
  fs::create_directories(dir / "Savegames");
  for (int i = 1; i <= kSavegames; ++i) {
    savetest::st_Head head;
    head.mission = i % 9;
    char name[32];
    std::snprintf(name, sizeof(name), "slot%03d.sav", i);
    savetest::WriteFile((dir / "Savegames" / name).string(), savetest::HeadBytes(head));
    files.push_back(dir / "Savegames" / name);
  }
  return files;
}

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
    m_files = WriteSavegames(dir);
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
    if (!base::sys::AddResources(base::ToolPath((dir / "resources.xml").string().c_str()))) {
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

// ---- fresh processes

constexpr const char* kTimesMark = "openings:";  // the child's line of times, among its log

// In a process of its own: prints "openings:" and the processor times of the panel's openings,
// the first first; exit code 1 when it could not open the panel.
void PrintOpenings(const std::vector<double>& seconds) {
  std::printf("%s", kTimesMark);
  for (const double s : seconds) std::printf(" %.6f", s);
  std::printf("\n");
}

// --first-opening: the bare engine's first opening and its second.
int FirstOpeningInBareEngine() {
  cl_Bench& bench = Bench();
  if (!bench.m_ok) return 1;
  std::vector<double> seconds;
  for (int i = 0; i < 2; ++i) {
    const double t0 = benchcpu::ProcessSeconds();
    bench.OpenAndDraw();
    seconds.push_back(benchcpu::ProcessSeconds() - t0);
  }
  PrintOpenings(seconds);
  return 0;
}

void Quiet(const char*) {}

// Where an opening starts and where it ends, apart from the checks that call them, so that a
// callgrind run can dump its counts there (--dump-before).
[[gnu::noinline]] double OpeningStarts() { return benchcpu::ProcessSeconds(); }
[[gnu::noinline]] double OpeningEnds(double start) { return benchcpu::ProcessSeconds() - start; }

// --after-root-menu: the game to its root menu, drawn for some frames with the pointer moved (the
// pointer is drawn from then on) as a player looks at it; then the panel opened by a click on "Load Game" 1 + kWarmOpenings times, closed by Escape in
// between. Each opening's time runs from the frame hook before the click's frame to the one after
// it, where the panel must be open.
int OpeningsAfterRootMenu() {
  base::sys::SetDebuggerOutput(Quiet);
  const fs::path user = benchdemo::UserFolder("user", {{"ShowIntroMovies=\"1\"", "ShowIntroMovies=\"0\""}});
  fs::remove_all(user / "Savegames");
  WriteSavegames(user);
  std::string road = "wait state RootMenu 1000\nmove 200 200\nwait frames 10\n";
  for (int i = 0; i <= kWarmOpenings; ++i)
    road += "check mark\nclick button loadgame\ncheck opened\nkey Escape\nwait frames 3\n";
  road += "check stop\n";
  double mark = 0.0;
  std::vector<double> seconds;
  const bool ran = benchdemo::RunRoad(
      user, road,
      {{"mark",
        [&](const std::string&, std::string*) {
          mark = OpeningStarts();
          return true;
        }},
       {"opened",
        [&](const std::string&, std::string* why) {
          seconds.push_back(OpeningEnds(mark));
          if (cl_PlayDriver::FindOpenWindow("LoadSavePanel")) return true;
          *why = "the click's frame did not open the load/save panel";
          return false;
        }}},
      false);
  if (!ran) return 1;
  PrintOpenings(seconds);
  return 0;
}

// Runs this program afresh with the option; the openings' times it printed, empty when it failed.
std::vector<double> RunFresh(const char* option, const fs::path& shaders) {
  testsupport::st_Command command;
  command.args = {"/proc/self/exe", option};
  command.env = {"MESA_SHADER_CACHE_DISABLE=false", "MESA_SHADER_CACHE_DIR=" + shaders.string(),
                 std::string(benchdemo::kSharedCopyVariable) + "=" + benchdemo::DemoCopy().string()};
  command.err = (benchdemo::DemoCopy() / "fresh.log").string();
  int status = 0;
  const std::string out = testsupport::Capture(command, testsupport::en_Capture::Out, &status);
  std::vector<double> seconds;
  const size_t at = out.rfind(kTimesMark);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) return seconds;
  std::istringstream in(out.substr(at + std::string(kTimesMark).size()));
  for (double s = 0.0; in >> s;) seconds.push_back(s);
  return seconds;
}

// A shader cache folder of the bench's own, gone with the process.
const fs::path& ShaderCache() {
  struct st_Folder {
    fs::path dir = testsupport::MakeScratchFolder("quillane_bench_loadsave_shaders");
    ~st_Folder() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  };
  static const st_Folder folder;
  return folder.dir;
}

// Bytes in the folder and below.
uintmax_t FolderBytes(const fs::path& folder) {
  uintmax_t bytes = 0;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, ec))
    if (entry.is_regular_file(ec)) bytes += entry.file_size(ec);
  return bytes;
}

// Runs until the shader cache holds all that a run puts there: a process may end before the cache
// has written the last programs it made (the panel's), so one run is not always enough. False
// when a run failed.
bool FillShaderCache(const char* option) {
  for (int run = 0; run < 5; ++run) {
    const uintmax_t before = FolderBytes(ShaderCache());
    if (RunFresh(option, ShaderCache()).empty()) return false;
    if (run > 0 && FolderBytes(ShaderCache()) == before) break;
  }
  return true;
}

// Each iteration a fresh process's first opening, the shader cache filled before. Counter: the
// largest ratio of a first opening to the mean of its process's later openings.
void FirstOpenings(benchmark::State& state, const char* option) {
  if (!FillShaderCache(option)) return state.SkipWithError("the panel was not opened (see fresh.log)");
  double worst = 0.0;
  for (auto _ : state) {
    const std::vector<double> seconds = RunFresh(option, ShaderCache());
    if (seconds.size() < 2) return state.SkipWithError("the panel was not opened (see fresh.log)");
    state.SetIterationTime(seconds[0]);
    const double later = std::accumulate(seconds.begin() + 1, seconds.end(), 0.0) / double(seconds.size() - 1);
    worst = std::max(worst, seconds[0] / later);
  }
  state.counters["first_over_later_max"] = worst;
}

void BM_OpenPanel100Savegames_FirstInBareEngine(benchmark::State& state) { FirstOpenings(state, "--first-opening"); }

void BM_OpenPanel100Savegames_FirstAfterRootMenu(benchmark::State& state) { FirstOpenings(state, "--after-root-menu"); }

// The game's openings after its first, one per iteration, from one fresh process.
void BM_OpenPanel100Savegames_WarmAfterRootMenu(benchmark::State& state) {
  if (!FillShaderCache("--after-root-menu")) return state.SkipWithError("the panel was not opened (see fresh.log)");
  const std::vector<double> seconds = RunFresh("--after-root-menu", ShaderCache());
  if (seconds.size() != 1 + kWarmOpenings) return state.SkipWithError("the panel was not opened (see fresh.log)");
  size_t next = 1;
  for (auto _ : state) state.SetIterationTime(seconds[next++]);
}

// ---- in this process

void BM_OpenPanel100Savegames_WarmInBareEngine(benchmark::State& state) {
  cl_Bench& bench = Bench();
  if (!bench.m_ok) {
    state.SkipWithError("no headless graphics device or demo pictures");
    return;
  }
  bench.OpenAndDraw();  // the first opening is the other row's
  for (auto _ : state) bench.OpenAndDraw();
  state.counters["rows"] = bench.m_panel->GetRowCount();
}
BENCHMARK(BM_OpenPanel100Savegames_WarmInBareEngine)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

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
  if (argc == 2 && std::string(argv[1]) == "--first-opening") return FirstOpeningInBareEngine();
  if (argc == 2 && std::string(argv[1]) == "--after-root-menu") return OpeningsAfterRootMenu();
  benchcpu::SelfTimedRow("BM_OpenPanel100Savegames_FirstAfterRootMenu", BM_OpenPanel100Savegames_FirstAfterRootMenu)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  benchcpu::SelfTimedRow("BM_OpenPanel100Savegames_WarmAfterRootMenu", BM_OpenPanel100Savegames_WarmAfterRootMenu)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kWarmOpenings);
  benchcpu::SelfTimedRow("BM_OpenPanel100Savegames_FirstInBareEngine", BM_OpenPanel100Savegames_FirstInBareEngine)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  return benchratios::RunWithRatios(
      argc, argv,
      {{"warm panel opening in the bare engine / reading the bytes", "BM_OpenPanel100Savegames_WarmInBareEngine",
        "BM_ReadSavegameBytes100"},
       {"first panel opening after the root menu (anchor: a warm one there; goal >= 0.33)",
        "BM_OpenPanel100Savegames_FirstAfterRootMenu/process_cpu/iterations:5",
        "BM_OpenPanel100Savegames_WarmAfterRootMenu/process_cpu/iterations:5"},
       {"first panel opening in the bare engine (anchor: a warm one there)",
        "BM_OpenPanel100Savegames_FirstInBareEngine/process_cpu/iterations:5",
        "BM_OpenPanel100Savegames_WarmInBareEngine"}});
}
