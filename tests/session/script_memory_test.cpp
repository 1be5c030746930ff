// A scene script just under the loader's cap, of every shape, loaded and run as the game loads and
// runs it: the session's scripting brought up as a new game brings it up (its debugger and its
// functions), the scene's function called as the scene script. What that adds to the program's
// peak stays near what each shape measures, a few bytes a source byte.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "KRX/ScriptSystem.h"
#include "base/Memory.h"
#include "base/app/SystemRoot.h"
#include "quillane/session/ScriptCalls.h"
#include "quillane/session/Session.h"
#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"
#include "support/ScriptShapes.h"

namespace {

namespace fs = std::filesystem;

// Set in the program this test starts for one shape: the shape's name, and the folder its script
// lies in (as Scripts/Scenes/<name>.lua) where the program writes its report.
constexpr const char* kShapeVariable = "QUILLANE_SCRIPT_SHAPE";
constexpr const char* kFolderVariable = "QUILLANE_SCRIPT_SHAPE_FOLDER";

// A field of /proc/self/status in KiB (VmRSS, VmHWM); 0 when missing.
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, std::strlen(field), field) == 0 && line[std::strlen(field)] == ':')
      return std::atol(line.c_str() + std::strlen(field) + 1);
  return 0;
}

// In the started program: the shape loaded and run as the game does; the report says how much
// the peak grew over what the program held before (KiB).
void RunAsTheGameDoes(const testsupport::st_ScriptShape& shape, const fs::path& folder) {
  InitMemLog();  // as the game's main: its small blocks come from the pool from here on
  fs::current_path(folder);
  const long before = StatusKiB("VmRSS");
  {
    base::cl_System system;
    quillane::cl_Session session;
    session.InitScripting();
    // A script of top-level code only is loaded by the first function the game asks it for.
    quillane::CallSceneScriptFunction(shape.name, shape.function ? shape.function : "OnEnterScene");
    std::ofstream(folder / "report") << StatusKiB("VmHWM") - before << ' '
                                     << (KRX::ScriptSystem::IsModuleLoaded(shape.name) ? "loaded" : "refused");
  }
  KRX::ScriptSystem::Shutdown();
}

TEST(GameScripts, LargeScriptsOfEveryShapeLoadAndRunInFewBytesASourceByte) {
#ifdef QUILLANE_SANITIZE
  GTEST_SKIP() << "the sanitizer's shadow and quarantine would be measured, not the script library";
#endif
  if (const char* name = std::getenv(kShapeVariable)) {
    for (const testsupport::st_ScriptShape& shape : testsupport::ScriptShapes())
      if (shape.name == std::string(name)) RunAsTheGameDoes(shape, std::getenv(kFolderVariable));
    return;
  }
  // Each bound lies near what its shape measures (the figure after it), so that the return of any
  // of its costs fails it; the game's small blocks come from its pool, which keeps what it took.
  // The whole file's tokens are scanned before its first statement is parsed, eight bytes each:
  // the one-statement shapes carry them beside their statement's tree.
  const std::map<std::string, double> bounds = {
      {"small_functions", 14.0},   // 11.4
      {"one_function", 26.0},      // 21.7
      {"one_line", 37.0},          // 31.7
      {"dense_lines", 62.0},       // 54.1
      {"loop_body", 26.0},         // 21.7
      {"if_body", 26.0},           // 21.7
      {"do_body", 26.0},           // 21.7
      {"top_level", 34.0},         // 28.0
      {"argument_list", 22.0},     // 17.9
      {"concat_chain", 9.5},       // 7.7
      {"sum_chain", 15.0},         // 12.3
      {"assigned_list", 20.0},     // 16.0
      {"called_functions", 30.0},  // 24.8
  };


  const testsupport::cl_ScratchFolder scratch("game_scripts_large");
  const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
  for (const testsupport::st_ScriptShape& shape : testsupport::ScriptShapes()) {
    if (shape.extension != std::string(".lua")) continue;  // a scene's script is a ".lua"
    SCOPED_TRACE(shape.name);
    const fs::path folder = scratch.path() / shape.name;
    fs::create_directories(folder / "Scripts" / "Scenes");
    const std::string text = testsupport::ScriptShapeText(shape, testsupport::kLargeScriptBytes);
    std::ofstream(folder / "Scripts" / "Scenes" / (std::string(shape.name) + ".lua"), std::ios::binary) << text;
    const std::string log = (folder / "log").string();
    const pid_t pid = testsupport::Start(
        {.args = {fs::read_symlink("/proc/self/exe").string(),
                  std::string("--gtest_filter=") + self->test_suite_name() + "." + self->name()},
         .env = {std::string(kShapeVariable) + "=" + shape.name, std::string(kFolderVariable) + "=" + folder.string()},
         .out = log,
         .err = log,
         .prepare = testsupport::SmallPagesOnly()});
    ASSERT_GT(pid, 0);
    const int status = testsupport::Wait(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream report(folder / "report");
    long grewKiB = -1;
    std::string outcome;
    report >> grewKiB >> outcome;
    EXPECT_EQ(outcome, shape.refusal ? "refused" : "loaded");
    const double perByte = double(grewKiB) * 1024.0 / double(text.size());
    EXPECT_LT(perByte, bounds.at(shape.name)) << grewKiB << " KiB more at the peak for " << text.size() << " bytes";
  }
}

}  // namespace
