// What one frame of a token drag costs while the token hovers over another token whose three
// check stages all refuse: the drop target looked up at the mouse, then the scene script's check
// (run twice, by the first and the second stage) and the token script's check, each loaded on
// demand and run on a new game thread by the real script system. Goal: under 0.3 ms a frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../BenchRatios.h"
#include "KRX/ScriptLoader.h"
#include "KRX/ScriptSystem.h"
#include "base/app/SystemRoot.h"
#include "base/system.h"
#include "quillane/session/InventoryTokens.h"
#include "quillane/session/Session.h"
#include "quillane/session/Stage.h"

namespace {

bool Quiet(const char*) { return false; }

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

struct st_DragWorld {
  st_DragWorld() {
    previous = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() / ("quillane_token_drag_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    WriteFile("GUI/tokens/tokens.xml",
              "<Tokens><DialogTokens><Token label=\"T6_EndChat\"/></DialogTokens>"
              "<Items><Token label=\"T1_Key\"/><Token label=\"T1_Coin\"/></Items></Tokens>");
    WriteFile("Scripts/MainInclude.lua", "function Nothing()\nend\n");
    WriteFile("Scripts/Scenes/Bench.lua", "function Check_T1_Key_On_T1_Coin()\n  return 0\nend\n");
    WriteFile("Scripts/tokens.lua", "function Check_T1_Key_On_T1_Coin()\n  return GetTokenCnt(\"T1_Coin\") - 5\nend\n");
    base::sys::AddOutputCallback(&Quiet);
    session = std::make_unique<quillane::cl_Session>();
    session->LoadTables();
    session->InitScripting();
    // Without a game frame the session cannot queue the scene's load: the stage loads it here.
    session->LoadScene("Bench");
    if (quillane::cl_Stage* stage = session->GetStage()) stage->LoadScene("Bench");
  }
  ~st_DragWorld() {
    session.reset();
    KRX::ScriptSystem::Shutdown();
    base::sys::RemoveOutputCallback(&Quiet);
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::filesystem::path dir, previous;
  base::cl_System system;
  std::unique_ptr<quillane::cl_Session> session;
};

void BM_DragFrameOverARefusingTarget(benchmark::State& state) {
  st_DragWorld world;
  // Both checks must be there and run, or the frame would measure only the look-ups.
  if (!world.session->GetScene() || !KRX::HasFunction(KRX::DataScript("Scenes/Bench.lua"), "Check_T1_Key_On_T1_Coin") ||
      !KRX::HasFunction(KRX::DataScript(quillane::kTokenScript), "Check_T1_Key_On_T1_Coin")) {
    state.SkipWithError("no scene or a check is missing");
    return;
  }
  quillane::tTokenLabel name;
  bool accepted = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quillane::GetDropTargetName(512.0f, 320.0f, name));
    accepted |= quillane::CheckTokenOnTarget("T1_Coin", "T1_Key");
  }
  if (accepted) state.SkipWithError("a check accepted");
}
BENCHMARK(BM_DragFrameOverARefusingTarget)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchratios::RunReportingFailures(argc, argv); }
