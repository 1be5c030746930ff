// One frame of the in-game interface as a busy scene has it: the interface bar with 20 tokens,
// one of them carried over a target the rule table accepts (so the drop verdict asks the rules
// every frame), 10 text and score overlays and a dust effect of 2,000 motes. Measured without
// drawing, and with drawing on the headless device waiting for the GPU before the frame ends.
// The game's frame is 16.7 ms; the interface should stay under 0.5 ms of it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "../ProcessCpu.h"
#include "../gpu/DirectGl.h"
#include "../gpu/FrameTimes.h"
#include "base/Imaging.h"
#include "base/app/ICMD.h"
#include "base/app/SystemRoot.h"
#include "base/data/Xml.h"
#include "base/gui/GUI.h"
#include "base/math/Random.h"
#include "base/system.h"
#include "graphics/Graphics.h"
#include "graphics/Texture.h"
#include "graphics/draw/Draw.h"
#include "graphics/font/Font.h"
#include "graphics/gfx.h"
#include "quillane/hud/InterfaceBar.h"
#include "quillane/hud/InterfaceServices.h"
#include "quillane/hud/OverlayMgr.h"
#include "quillane/hud/Token.h"
#include "quillane/hud/TokenBar.h"
#include "support/HeadlessEngine.h"
#include "win32dx9/DX9GraphicsDevice.h"
#include "win32dx9/Platform.h"
#include "win32dx9/Services.h"
#include "win32dx9/SysInfo.h"

namespace {

// Twenty tokens, labelled T1_Item0 to T1_Item19 by Label.
constexpr int kWidth = 1024, kHeight = 768, kTokens = 20;

// Globals because the service lambdas installed in MakeRules capture nothing and hand out pointers
// to these; they must outlive every call through InterfaceServices.
base::Variant g_table, g_state;
std::set<std::string> g_accepted;

// Label(3) is "T1_Item3"; the same label is used in the rule table, the game state and the token
// order.
std::string Label(int i) { return "T1_Item" + std::to_string(i); }

// The scene every benchmark shares through Scene(). Any failed step in the constructor returns
// early and leaves m_ok false, which each benchmark checks before it runs.
class cl_HudScene {
 public:
  cl_HudScene() {
    if (!m_engine.MakeFolder("bench_hud")) return;
    // The working folder becomes the scratch folder, so the relative pictures.xml written by
    // WritePictures lands there.
    std::filesystem::current_path(m_engine.GetDir());
    if (!m_engine.Start(kWidth, kHeight, "", "<Options><Game><AutoFadeInterface Value=\"0\"/></Game></Options>"))
      return;
    // Pictures, resources and rule services are put in place before the bar and its tokens are
    // made.
    WritePictures();
    MakeRules();
    m_gui = std::make_unique<base::cl_GUI>();
    m_bar = new cl_InterfaceBar;
    m_gui->AddChild(m_bar);
    cl_TokenBar* tokens = m_bar->GetTokenBar();
    // Counting down pushes T1_Item19 first and T1_Item0 last, so Label(0) is the last token in the
    // order.
    for (int i = kTokens; i-- > 0;) tokens->GetTokenOrder().emplace_back(Label(i).c_str());
    tokens->SyncMode(true);
    // The last token is carried over the scene, where the rules accept it.
    cl_Token* carried = tokens->FindToken(Label(0).c_str());
    // Move, press and release 32 px inside the token's rectangle pick it up; each Send goes to the
    // system and then to the GUI.
    Send(base::ICMD::MOUSE_MOVE, int(carried->m_Rect.x + 32), int(carried->m_Rect.y + 32));
    Send(base::ICMD::LEFT_DOWN, int(carried->m_Rect.x + 32), int(carried->m_Rect.y + 32));
    Send(base::ICMD::LEFT_UP, int(carried->m_Rect.x + 32), int(carried->m_Rect.y + 32));
    // x = 600 is past 400, so GetDropTargetName answers "Odo", and "Odo/T1_Item0" is in
    // g_accepted: the carried token sits over an accepting target every frame.
    Send(base::ICMD::MOUSE_MOVE, 600, 300);
    // Five rounds of two give the 10 overlays; the second of each pair alternates between skill
    // and wealth.
    for (int i = 0; i < 5; ++i) {
      m_overlays.CreateOverlay("text", "#title", 1.0f, 1e6f, 1.0f, 0xFFFFFFFFu);
      m_overlays.CreateOverlay(i % 2 ? "wealth" : "skill", "5", 1.0f, 1e6f, 1.0f, 0);
    }
    // A fixed seed gives the same motes on every run.
    base::RandSeed(3);
    m_dust.AddDustEffect(base::ToolPath("dustmask.bmp"), 2000);
    // The motes spawn, then brighten: shown also when the dust is measured alone.
    for (int i = 0; i < 2; ++i) m_dust.Update(0.5f);
    // Only a token still carried after the clicks makes the scene usable.
    m_ok = tokens->GetCarried() != nullptr;
  }
  // Overlays and dust are cleared and the GUI released before the engine stops; the services are
  // reset so no lambda into the globals stays installed.
  ~cl_HudScene() {
    m_overlays.Clear();
    m_dust.Clear();
    m_gui.reset();
    InterfaceServices() = st_InterfaceServices();
    m_engine.Stop();
  }

  // One 60 Hz step of the GUI, the overlays and the dust, with nothing drawn.
  void Update() {
    m_gui->Update(1.0f / 60);
    m_overlays.Update(1.0f / 60);
    m_dust.Update(1.0f / 60);
  }
  // mode 0: an empty frame (the device's own cost), 1: without the dust, 2: everything.
  void Frame(int mode) {
    win32dx9::cl_DX9GraphicsDevice* device = win32dx9::cl_DX9GraphicsDevice::GetInstance();
    // If BeginFrame fails the frame is skipped, but the iteration is still counted.
    if (!device->BeginFrame()) return;
    gfx::Begin2D();
    if (mode == 0) {
      // Locking the back buffer is the wait for the GPU, so even the empty frame includes it.
      if (device->LockBackBuffer()) device->UnlockBackBuffer();
      return device->EndFrame();
    }
    // Mode 1 does the same update and drawing as mode 2 but leaves the dust undrawn; the dust is
    // still updated.
    const bool dust = mode == 2;
    Update();
    m_gui->Render(0, 0);
    // The overlays draw both layers; the dust draws only layer 0.
    m_overlays.RenderLayer(0);
    m_overlays.RenderLayer(1);
    if (dust) m_dust.RenderLayer(0);
    if (device->LockBackBuffer()) device->UnlockBackBuffer();
    device->EndFrame();
  }
  bool Ok() const { return m_ok; }
  // The dust alone, drawn and waited for inside a cleared frame; seconds.
  double DrawDust() {
    win32dx9::cl_DX9GraphicsDevice* device = win32dx9::cl_DX9GraphicsDevice::GetInstance();
    if (!device->BeginFrame()) return 0.0;
    gfx::Begin2D();
    // Finishing first keeps queued frame work out of the span; the second finish puts the GPU's
    // drawing of the motes inside it.
    glFinish();
    const double start = benchcpu::ProcessSeconds();
    m_dust.RenderLayer(0);
    glFinish();
    const double seconds = benchcpu::ProcessSeconds() - start;
    device->EndFrame();
    return seconds;
  }
  // The motes the dust drew last, as quads of the dust texture's size.
  std::vector<benchgl::Vertex> DustQuads() const {
    std::vector<benchgl::Vertex> quads;
    // The dust effect is the only overlay added to m_dust, so index 0 is it.
    const auto* dust = static_cast<const cl_DustEffect*>(m_dust.GetOverlay(0));
    // Matches the 16 × 16 dust.bmp that the dust texture label points at.
    const float side = 16.0f;
    for (const gfx::st_Sprite& s : dust->GetSprites()) {
      // Half-pixel offset as in the other direct quads; e scales the side, so scale 0.5 gives an 8
      // px quad.
      const float x = s.x - 0.5f, y = s.y - 0.5f, e = side * s.scale;
      const benchgl::Vertex a{x, y, 0.5f, 1, s.colour, 0, 0}, b{x + e, y, 0.5f, 1, s.colour, 1, 0},
          c{x + e, y + e, 0.5f, 1, s.colour, 1, 1}, d{x, y + e, 0.5f, 1, s.colour, 0, 1};
      // Two triangles, a-b-c and a-c-d: six vertices a mote, 12,000 for 2,000 motes.
      quads.insert(quads.end(), {a, b, c, a, c, d});
    }
    return quads;
  }

 private:
  void Send(int type, int x, int y) {
    base::ICMD c;
    c.type = static_cast<uint8_t>(type);
    c.mouseX = static_cast<uint16_t>(x);
    c.mouseY = static_cast<uint16_t>(y);
    // The system gets a copy, so the GUI receives the command as built whatever the system's call
    // does to its own.
    base::ICMD copy = c;
    m_engine.GetSystem()->ProcessInput(copy);
    m_gui->ProcessInput(c);
  }
  static void Picture(const char* file, int w, int h, base::Color24 colour) {
    base::cl_Bitmap24 b;
    b.Create(w, h);
    for (int i = 0; i < w * h; ++i) b.GetPixels()[i] = colour;
    b.SaveBMP(base::ToolPath(file));
  }
  void WritePictures() {
    Picture("token.bmp", 64, 64, base::Color24(120, 120, 200));
    Picture("combine.bmp", 64, 64, base::Color24(0, 200, 200));
    Picture("dust.bmp", 16, 16, base::Color24(200, 200, 200));
    Picture("fluff.bmp", 256, 128, base::Color24(110, 80, 50));
    Picture("dustmask.bmp", 64, 40, base::Color24(90, 90, 90));
    // Labels the bar, tokens and dust look up, mapped to the plain pictures written above; both
    // fluff labels share one file.
    std::ofstream("pictures.xml") << "<Resources><Texture label=\"token\" file=\"token.bmp\"/>"
                                  << "<Texture label=\"token_combine\" file=\"combine.bmp\"/>"
                                  << "<Texture label=\"helper/dust.tga\" file=\"dust.bmp\"/>"
                                  << "<Texture label=\"fluff_left\" file=\"fluff.bmp\"/>"
                                  << "<Texture label=\"fluff_right\" file=\"fluff.bmp\"/>"
                                  << "<DXFont label=\"tooltip\" file=\"DejaVu Sans\" system=\"1\" size=\"14\"/>"
                                  << "<DXFont label=\"scene_undertitle\" file=\"DejaVu Serif\" system=\"1\" size=\"20\"/>"
                                  << "</Resources>";
    base::sys::AddResources(base::ToolPath("pictures.xml"));
  }
  static void MakeRules() {
    // Two XML texts: the token table with display names, and an inventory holding one of each
    // token.
    std::string table = "<Tokens><DialogTokens/><Items>", state = "<GameState><Inventory><DialogTokens/><Items>";
    for (int i = 0; i < kTokens; ++i) {
      table += "<Token label=\"" + Label(i) + "\" display_name=\"Item " + std::to_string(i) + "\"/>";
      state += "<Token label=\"" + Label(i) + "\" cnt=\"1\"/>";
    }
    base::xml::read_text(g_table, (table + "</Items></Tokens>").c_str());
    base::xml::read_text(g_state, (state + "</Items></Inventory></GameState>").c_str());
    // Only T1_Item0 on Odo is accepted; every other token and target pair is refused.
    g_accepted = {"Odo/" + Label(0)};
    st_InterfaceServices& s = InterfaceServices();
    s.GetGameState = [] { return &g_state; };
    s.GetTokenTable = []() -> const base::Variant* { return &g_table; };
    // The verdict joins target and token as "target/token" and looks the key up in g_accepted.
    s.CheckTokenOnTarget = [](const char* target, const char* token) {
      return g_accepted.count(std::string(target) + "/" + token) > 0;
    };
    // Right of x = 400 is Odo, anything else is Crate; y is ignored and a name is always found.
    s.GetDropTargetName = [](float x, float, base::tString<base::BaseString>& name) {
      name = x > 400.0f ? "Odo" : "Crate";
      return true;
    };
  }

  testsupport::cl_HeadlessEngine m_engine;
  std::unique_ptr<base::cl_GUI> m_gui;
  cl_InterfaceBar* m_bar = nullptr;
  cl_OverlayMgr m_overlays;
  cl_OverlayMgr m_dust;
  bool m_ok = false;
};

// Built on first use by whichever benchmark runs first, and reused by the rest.
cl_HudScene& Scene() {
  static cl_HudScene scene;
  return scene;
}

void BM_HudUpdate(benchmark::State& state) {
  if (!Scene().Ok()) return state.SkipWithError("no headless device or no carried token");
  for (auto _ : state) Scene().Update();
}
BENCHMARK(BM_HudUpdate)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// An empty frame (arg 0), the interface without the dust (1) and with it (2): each mote is a
// quad of its own.
void BM_HudFrame(benchmark::State& state) {
  if (!Scene().Ok()) return state.SkipWithError("no headless device or no carried token");
  for (auto _ : state) Scene().Frame(static_cast<int>(state.range(0)));
}
BENCHMARK(BM_HudFrame)->MeasureProcessCPUTime()->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_Dust2000(benchmark::State& state) {
  if (!Scene().Ok()) return state.SkipWithError("no headless device or no carried token");
  // Manual time: each iteration counts only DrawDust's span between the two finishes, 0 when the
  // frame could not begin.
  for (auto _ : state) state.SetIterationTime(Scene().DrawDust());
}
BENCHMARK(BM_Dust2000)->Name("BM_Dust2000/process_cpu")->UseManualTime()->Unit(benchmark::kMillisecond);

// The same motes in one draw, multiplying the target as the dust does; the anchor.
void BM_Dust2000DirectGL(benchmark::State& state) {
  if (!Scene().Ok()) return state.SkipWithError("no headless device or no carried token");
  const std::vector<benchgl::Vertex> quads = Scene().DustQuads();
  benchgl::Direct direct;
  if (!direct.Build(true)) return state.SkipWithError("no GL objects");
  // Each fragment adds the source colour times the target colour to the target.
  glBlendFunc(GL_DST_COLOR, GL_ONE);
  // Mote count from vertex count: 12,000 / 6 = 2,000; all of them go in one draw.
  const int perDraw = int(quads.size() / 6);
  for (auto _ : state) {
    // The clear and the finish stay outside the timed span, so only the upload and the draw are
    // measured.
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    const double start = benchcpu::ProcessSeconds();
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(benchgl::Vertex)), quads.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(perDraw * 6));
    glFinish();
    state.SetIterationTime(benchcpu::ProcessSeconds() - start);
  }
}
BENCHMARK(BM_Dust2000DirectGL)->Name("BM_Dust2000DirectGL/process_cpu")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchcpu::OneRasteriserThread();
  benchmark::Initialize(&argc, argv);
  benchgl::cl_FrameTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The ratio is printed only when both times are positive, that is, when both benchmarks ran.
  const double ours = reporter.Seconds("BM_Dust2000"), anchor = reporter.Seconds("BM_Dust2000DirectGL");
  if (ours > 0.0 && anchor > 0.0)
    std::printf("\n2,000 dust motes: %.3f ms, one draw straight through GL %.3f ms, ratio %.2f (goal: under 1 ms)\n",
                ours * 1e3, anchor * 1e3, ours / anchor);
  benchmark::Shutdown();
  return reporter.ExitStatus();
}
