// Compile time of generated scripts of 1k, 10k and 100k lines: the KRX compiler (front end, code
// generator, linker; the top-level code runs once and does nothing) against Lua 5.4's parser and
// code generator (luaL_loadbuffer) on the equivalent Lua text. The time per line must stay flat.
// The counter peak_per_line is the most heap memory the compile held at once above what was held
// before it, divided by the lines (this program counts every malloc, calloc, realloc and free).
// BM_KrxCompileTopLevel does the same for a script that is all top-level code, built but not run.
// BM_KrxCompileTable and BM_LuaLoadTable compile a table of 354,000 small Lua-style functions
// (15.5 MB, compiled directly: the loader takes no script over 4 MiB; Lua's text wraps every
// 100,000 of them in a function of their own, as Lua takes at most 131,071 functions in one):
// peak_per_source_byte is the most heap the compile held at once over the source's size, the
// memory a large script costs per byte.
// BM_KrxCompileShape and BM_LuaLoadShape give that figure for scripts of 3.9 MiB (just under the
// loader's cap) in eight shapes: 0 many small functions, 1 one function of many lines, 2 one
// function on one line, 3 a function whose statements sit in a loop body, 4 in an "if" body,
// 5 a function of calls with long argument lists, 6 top-level code only, 7 one function of dense
// short lines in the Lua syntax (" x=x+1", the most code a byte of script makes, each statement's
// value kept on the stack until its block ends, as the Lua syntax's are). KRX compiles the script
// and runs it (its top level, then the shape's function once), Lua only compiles it; the memory
// must follow the statement, not the function or the block. BM_KrxConcatChain and
// BM_LuaLoadConcatChain compile long ".." chains. The ratios at the end are the time of each pair,
// Lua's over ours.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "../BenchRatios.h"
#include "KRX/BinCode.h"
#include "KRX/compiler/CompileStages.h"
#include "KRX/compiler/HiGrammar.h"
#include "KRX/ScriptLoader.h"
#include "KRX/ScriptSystem.h"
#include "KRX/runtime/Interface.h"
#include "KRX/runtime/Thread.h"
#include "KRX/runtime/function_adapter.h"
#include "support/HeapPeak.h"

namespace {

// One function of ten lines per step: declarations, arithmetic, a loop, a branch and calls.
std::string KrxSource(int lines) {
  std::string s;
  for (int f = 0; f * 10 < lines; ++f) {
    const std::string n = std::to_string(f);
    s += "function int F" + n + "(int a, int b) {\n";
    s += "  int sum = 0;\n";
    s += "  int i;\n";
    s += "  for (i = 0; i < a; i++) {\n";
    s += "    sum = sum + i * b - (a % 7);\n";
    s += "  }\n";
    s += "  if (sum > 100 && b != 3) { sum = sum / 2; } else { sum = sum + 1; }\n";
    s += "  while (sum > 1000) { sum = sum - 999; }\n";
    s += "  return sum + Debugout(\"F" + n + "\", sum);\n";
    s += "}\n";
  }
  return s;
}

// Top-level code only, as a data script is written: declarations, assignments, branches and
// calls outside any function, three lines per step.
std::string KrxTopLevelSource(int lines) {
  std::string s = "int total = 0;\nstring name;\n";
  for (int i = 0; i * 3 < lines; ++i) {
    const std::string n = std::to_string(i);
    s += "total = total + " + n + " * 3 - (total % 11);\n";
    s += "if (total > 1000) { total = total / 2; } else { name = \"T" + n + "\"; }\n";
    s += "Debugout(name, total);\n";
  }
  return s;
}

std::string LuaSource(int lines) {
  std::string s;
  for (int f = 0; f * 10 < lines; ++f) {
    const std::string n = std::to_string(f);
    s += "function F" + n + "(a, b)\n";
    s += "  local sum = 0\n";
    s += "  local i\n";
    s += "  for i = 0, a - 1 do\n";
    s += "    sum = sum + i * b - (a % 7)\n";
    s += "  end\n";
    s += "  if sum > 100 and b ~= 3 then sum = sum // 2 else sum = sum + 1 end\n";
    s += "  while sum > 1000 do sum = sum - 999 end\n";
    s += "  return sum + print(\"F" + n + "\", sum)\n";
    s += "end\n";
  }
  return s;
}

// The table of small functions as a ".lua" script; for Lua itself (group) in functions of
// 100,000 each.
std::string TableSource(int functions, bool group = false) {
  std::string s;
  for (int f = 0; f < functions; ++f) {
    if (group && f % 100000 == 0) s += (f ? "end\nfunction G" : "function G") + std::to_string(f) + "()\n";
    s += "function F" + std::to_string(f) + "(a, b) return a * 3 + b end\n";
  }
  return group ? s + "end\n" : s;
}

// The function a shape's script is run by once it is compiled (null: its top level only), and how
// many of the arguments 9, 2 it takes.
const char* const kShapeFunction[] = {"F", "Big", "Line", "Big", "Big", "Args", nullptr, "Dense"};
const int kShapeArguments[] = {2, 1, 0, 1, 1, 0, 0, 0};
const int kDenseShape = 7;  // its KRX text is the Lua syntax's too

// A script of about 3.9 MiB in one of the shapes of BM_KrxCompileShape, KRX or Lua.
std::string ShapeSource(int shape, bool lua) {
  struct st_Shape {
    std::string head, piece, tail;
  };
  const std::string statement = "  if (sum > 9) { sum = sum - 7 * a; } else sum = sum + (a % 7);\n";
  const std::string luaStatement = "  if sum > 9 then sum = sum - 7 * a else sum = sum + (a % 7) end\n";
  std::string arguments = "1";
  for (int i = 1; i < 200; ++i) arguments += ", 1";  // Lua takes at most 255 registers a call
  const st_Shape krx[] = {
      {"", "function int F(int a, int b) { int s = a; while (s > b) { s = s - b; } return s; }\n", ""},
      {"function int Big(int a) {\n  int sum = 0;\n", statement, "  return sum;\n}\n"},
      {"function int Line() { int a = 0;", " a = a + 1;", " return a; }\n"},
      {"function int Big(int a) {\n  int sum = 0;\n  while (true) {\n", statement, "    break;\n  }\n  return sum;\n}\n"},
      {"function int Big(int a) {\n  int sum = 0;\n  if (a) {\n", statement, "  }\n  return sum;\n}\n"},
      {"function void Args() {\n", "  Take(" + arguments + ");\n", "}\n"},
      {"int sum = 0;\nint a = 3;\n", statement, ""},
      {"function Dense()\n  local x = 0\n", " x=x+1\n", "  return x\nend\n"},
  };
  const st_Shape luaShapes[] = {
      {"", "function F(a, b) local s = a while s > b do s = s - b end return s end\n", ""},
      {"function Big(a)\n  local sum = 0\n", luaStatement, "  return sum\nend\n"},
      {"function Line() local a = 0", " a = a + 1", " return a end\n"},
      {"function Big(a)\n  local sum = 0\n  while true do\n", luaStatement, "    break\n  end\n  return sum\nend\n"},
      {"function Big(a)\n  local sum = 0\n  if a then\n", luaStatement, "  end\n  return sum\nend\n"},
      {"function Args()\n", "  Take(" + arguments + ")\n", "end\n"},
      {"local sum = 0\nlocal a = 3\n", luaStatement, ""},
      {"function Dense()\n  local x = 0\n", " x=x+1\n", "  return x\nend\n"},
  };
  const st_Shape& form = (lua ? luaShapes : krx)[shape];
  const size_t size = 39 * 1024 * 1024 / 10;
  std::string s = form.head;
  s.reserve(size);
  while (s.size() + form.piece.size() + form.tail.size() <= size) s += form.piece;
  return s + form.tail;
}

// Take(...): takes any arguments and gives nothing back, for the argument-list shape.
void Take(KRX::t_Interface&) {}

// Compiles source once per iteration in a fresh script system; the peak heap above the start of
// one compile (the module it built included) in bytes. With run, as a loaded file is: bound and
// its top-level code run once; without, the code is only built.
long long CompileEachIteration(benchmark::State& state, const std::string& source, bool run = true,
                               const char* fileName = "bench.krx", const char* function = nullptr,
                               int argumentCount = 0) {
  KRX::ScriptSystem::Init();
  KRX::RegisterFunction(KRX::ScriptSystem::GetModule(), "Take", &Take);
  // The decode tables of the code a row before ran go with the next code that runs: some runs
  // first, so that the count of this row does not take their memory for its own given back.
  KRX::CompileText("return 0;", nullptr);
  auto compile = [&] {
    KRX::CodeUnit unit;
    unit.m_fileName = fileName;
    unit.m_moduleName = "bench";
    unit.m_source = source.c_str();
    bool ok;
    if (run) {
      ok = KRX::Compiler::Compile(unit, nullptr);
    } else {
      unit.m_module = new KRX::BinCode();
      unit.m_module->SetParent(KRX::ScriptSystem::GetRoot());
      KRX::CreateVocabulary(unit.m_module.get());
      unit.m_moduleLevel = true;
      ok = KRX::BuildUnitCode(unit);
    }
    if (!ok) state.SkipWithError("compile failed");
    if (ok && function) {
      const KRX::tRefPtr<KRX::Thread> thread(new KRX::Thread());
      const KRX::Var arguments[] = {KRX::Var(9), KRX::Var(2)};
      if (!thread->LoadModule(base::ToolPath("bench")) || !thread->Start(function, false, arguments, argumentCount))
        state.SkipWithError("the compiled function did not run");
    }
  };
  const long long peak = testsupport::HeapPeakOf(compile);
  for (auto _ : state) {
    compile();
    if (state.error_occurred()) break;
  }
  KRX::ScriptSystem::Shutdown();
  return peak;
}

void PerLineCounters(benchmark::State& state, int lines, long long peak) {
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["ns_per_line"] =
      benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_per_line"] = double(peak) / lines;
}

void BM_KrxCompile(benchmark::State& state) {
  const int lines = int(state.range(0));
  const long long peak = CompileEachIteration(state, KrxSource(lines));
  PerLineCounters(state, lines, peak);
}

// Built only: the top-level code of the generated script would call Debugout 100 k times.
void BM_KrxCompileTopLevel(benchmark::State& state) {
  const int lines = int(state.range(0));
  const long long peak = CompileEachIteration(state, KrxTopLevelSource(lines), false);
  PerLineCounters(state, lines, peak);
}

// Lua's parser and code generator over source once per iteration, in a fresh state; the peak
// heap of one load in bytes.
long long LoadEachIteration(benchmark::State& state, const std::string& source) {
  auto load = [&] {
    lua_State* L = luaL_newstate();
    if (luaL_loadbuffer(L, source.data(), source.size(), "bench") != LUA_OK) state.SkipWithError("load failed");
    lua_close(L);
  };
  const long long peak = testsupport::HeapPeakOf(load);
  for (auto _ : state) {
    load();
    if (state.error_occurred()) break;
  }
  return peak;
}

void BM_LuaLoad(benchmark::State& state) {
  const int lines = int(state.range(0));
  PerLineCounters(state, lines, LoadEachIteration(state, LuaSource(lines)));
}

void BM_KrxCompileTable(benchmark::State& state) {
  const std::string source = TableSource(int(state.range(0)));
  const long long peak = CompileEachIteration(state, source, true, "table.lua");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["peak_per_source_byte"] = double(peak) / double(source.size());
}

void BM_LuaLoadTable(benchmark::State& state) {
  const std::string source = TableSource(int(state.range(0)), true);
  const long long peak = LoadEachIteration(state, source);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["peak_per_source_byte"] = double(peak) / double(source.size());
}

void BM_KrxCompileShape(benchmark::State& state) {
  const std::string source = ShapeSource(int(state.range(0)), false);
  const long long peak =
      CompileEachIteration(state, source, true, state.range(0) == kDenseShape ? "bench.lua" : "bench.krx",
                           kShapeFunction[state.range(0)], kShapeArguments[state.range(0)]);
  state.counters["peak_per_source_byte"] = double(peak) / double(source.size());
}

void BM_LuaLoadShape(benchmark::State& state) {
  const std::string source = ShapeSource(int(state.range(0)), true);
  const long long peak = LoadEachIteration(state, source);
  state.counters["peak_per_source_byte"] = double(peak) / double(source.size());
}

// One statement of n nested groups, a few such per line count: the time per group should stay
// flat as n grows (each group is reduced once, its tokens moved rather than copied).
void BM_KrxNestedGroups(benchmark::State& state) {
  const int depth = int(state.range(0));
  std::string source = "int x = 0;\n";
  for (int i = 0; i < 20; ++i)
    source += "x = " + std::string(size_t(depth), '(') + "1" + std::string(size_t(depth), ')') + ";\n";
  CompileEachIteration(state, source);
  state.SetItemsProcessed(state.iterations() * 20 * depth);
}

// A Lua-syntax function of 20 statements, each a ".." chain of n strings: the time per operator
// should stay flat as n grows (each split of the chain moves its short side). Lua's parser nests
// a level per "..", and stops at about 195 (a C stack limit), so its rows stop short of 300.
std::string ConcatChainSource(int n) {
  std::string s = "function Chains()\n  local s = \"\"\n";
  for (int line = 0; line < 20; ++line) {
    s += "  s = \"a\"";
    for (int i = 1; i < n; ++i) s += " .. \"a\"";
    s += "\n";
  }
  return s + "  return s\nend\n";
}

void BM_KrxConcatChain(benchmark::State& state) {
  const int n = int(state.range(0));
  CompileEachIteration(state, ConcatChainSource(n), true, "chains.lua");
  state.SetItemsProcessed(state.iterations() * 20 * (n - 1));
}

void BM_LuaLoadConcatChain(benchmark::State& state) {
  const int n = int(state.range(0));
  LoadEachIteration(state, ConcatChainSource(n));
  state.SetItemsProcessed(state.iterations() * 20 * (n - 1));
}

BENCHMARK(BM_KrxConcatChain)->Arg(50)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaLoadConcatChain)->Arg(50)->Arg(150)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KrxNestedGroups)->Arg(40)->Arg(120)->Arg(360)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KrxCompile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxCompileTopLevel)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxCompileTable)->Arg(354000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaLoadTable)->Arg(354000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxCompileShape)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaLoadShape)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchratios::RunWithRatios(
      argc, argv,
      {
          {"1k lines", "BM_KrxCompile/1000", "BM_LuaLoad/1000"},
          {"10k lines", "BM_KrxCompile/10000", "BM_LuaLoad/10000"},
          {"100k lines", "BM_KrxCompile/100000", "BM_LuaLoad/100000"},
          {"table of 354,000 functions", "BM_KrxCompileTable/354000/iterations:1", "BM_LuaLoadTable/354000/iterations:1"},
          {"shape 0: small functions", "BM_KrxCompileShape/0/iterations:1", "BM_LuaLoadShape/0/iterations:1"},
          {"shape 1: one function", "BM_KrxCompileShape/1/iterations:1", "BM_LuaLoadShape/1/iterations:1"},
          {"shape 2: one line", "BM_KrxCompileShape/2/iterations:1", "BM_LuaLoadShape/2/iterations:1"},
          {"shape 3: loop body", "BM_KrxCompileShape/3/iterations:1", "BM_LuaLoadShape/3/iterations:1"},
          {"shape 4: if body", "BM_KrxCompileShape/4/iterations:1", "BM_LuaLoadShape/4/iterations:1"},
          {"shape 5: argument lists", "BM_KrxCompileShape/5/iterations:1", "BM_LuaLoadShape/5/iterations:1"},
          {"shape 6: top level only", "BM_KrxCompileShape/6/iterations:1", "BM_LuaLoadShape/6/iterations:1"},
          {"shape 7: dense lines", "BM_KrxCompileShape/7/iterations:1", "BM_LuaLoadShape/7/iterations:1"},
          {"\"..\" chains of 50", "BM_KrxConcatChain/50", "BM_LuaLoadConcatChain/50"},
          {"\"..\" chains of 150", "BM_KrxConcatChain/150", "BM_LuaLoadConcatChain/150"},
      });
}
