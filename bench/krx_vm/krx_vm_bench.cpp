// The KRX interpreter against Lua 5.4 on the same small programs, each with the debugger's line
// hook off (arg 0) and on (arg 1): recursive fib(24), calls alternating between two functions,
// 10-million-step integer loops (one with an if-else inside), string building and appending, 1
// million calls of a registered native, array reads and writes, a 1-million-element array filled
// and summed; and without hook
// 1,000 threads yielding 1,000 times each, and creating 10k/20k/40k threads in batches of 1,000
// (under the interpreter's cap on live threads).
// Each KRX program runs compiled from source text by the code generator (KrxSrc), which is what
// the game runs, and written in the Lua syntax (KrxLua: untyped locals, "while" for "for"); the
// first five also hand-assembled with the test assembler (Krx). At the end the program prints
// each KRX / Lua ratio of CPU time per run for each syntax (below 1: KRX is faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <lua.hpp>
#include <map>
#include <string>
#include <vector>

#include "../BenchRatios.h"
#include "KRX/compiler/HiGrammar.h"
#include "KRX/runtime/Interface.h"
#include "KRX/ScriptLoader.h"
#include "KRX/Interpreter/DebugHooks.h"
#include "KRX/ScriptSystem.h"
#include "KRX/runtime/Thread.h"
#include "KRX/runtime/ThreadList.h"
#include "KRX/runtime/function_adapter.h"
#include "krx_asm.h"

using namespace KRX;
using krxtest::Asm;

namespace {

// Steps of the hand-assembled int loop. It must match the 10000000 written in both source texts,
// because the expected sums further down are computed for that count.
constexpr int kLoopSteps = 10000000;
// Iterations of the hand-assembled strings() loop, matching the 100000 in both source texts.
constexpr int kStrings = 100000;
// Iterations of natives(). Each iteration adds one through Add1, so the expected result equals
// this count.
constexpr int kNativeCalls = 1000000;
// Steps of the hand-assembled arrays() loop. With kArraySize elements this gives 1,000 passes over
// the array.
constexpr int kArraySteps = 1000000;
// Length of the array in arrays(). It must match "int a[1000]" and "% 1000" in the source texts,
// and SetSize below.
constexpr int kArraySize = 1000;

// ---- KRX side

long g_lines = 0;
// Line hook installed by KrxWorld. It counts every line event into g_lines, which KrxRun reports
// as the "lines" counter and then resets to zero.
void CountLine(Thread&, Frame&) { ++g_lines; }
// Native registered as "Add1" so that the scripts' natives() can call it. After 1,000,000 calls
// starting from 0 the result is kNativeCalls.
int Add1(int i) { return i + 1; }

// for (i = 0; i < limit; i++) { body } with i in slot `i`.
void ForLoop(Asm& a, int i, int limit, const std::function<void(Asm&)>& body) {
  // The counter is shared by every call, so each loop gets its own labels. The first call uses
  // top0/end0, the next top1/end1, and so on, so labels never collide within one Asm.
  static int n = 0;
  const std::string top = "top" + std::to_string(n), end = "end" + std::to_string(n);
  ++n;
  // i = 0. Eoc ends the statement so the assignment's value does not stay on the stack.
  a.Line(1).Local(i).Int(0).Op(OP_ASSIGN).Eoc();
  // Loop test at the top. When i < limit is false, control jumps past the body to the end label.
  a.Label(top).Line(1).Local(i).Int(limit).Op(OP_LESS).JumpFalse(end);
  body(a);
  // i++ closes the statement, then control jumps back to the test.
  a.Line(1).Local(i).Op(OP_POST_INC).Eoc().Jump(top);
  a.Label(end);
}

// The same programs as source text. Loop bodies are braced: a brace-less body gets no "eoc",
// and its leftover values would fill the stack.
const char* kKrxSource = R"(
function int fib(int n) {
  if (n < 2) return n;
  return fib(n - 1) + fib(n - 2);
}
function int loop() {
  int sum = 0;
  int i;
  for (i = 0; i < 10000000; i++) {
    sum += i;
  }
  return sum;
}
function auto strings() {
  string s;
  int i;
  for (i = 0; i < 100000; i++) {
    s = "item" + i;
  }
  return s;
}
function int natives() {
  int n = 0;
  int i;
  for (i = 0; i < 1000000; i++) {
    n = Add1(n);
  }
  return n;
}
function int arrays() {
  int a[1000];
  int i;
  for (i = 0; i < 1000000; i++) {
    a[i % 1000] = a[(i + 1) % 1000] + 1;
  }
  return a[0];
}
function int inc1(int x) { return x + 1; }
function int inc2(int x) { return x + 2; }
function int alternate() {
  int n = 0;
  int i;
  for (i = 0; i < 1000000; i++) {
    n = inc1(n);
    n = inc2(n);
  }
  return n;
}
function int modloop() {
  int s = 0;
  int i;
  for (i = 0; i < 10000000; i++) {
    s = s + i % 7;
  }
  return s;
}
function string append() {
  string s = "";
  int i;
  for (i = 0; i < 100000; i++) {
    s = s + "x";
  }
  return s;
}
function int bigarray() {
  int a[1000000];
  int i;
  int s = 0;
  for (i = 0; i < 1000000; i++) {
    a[i] = i % 100;
  }
  for (i = 0; i < 1000000; i++) {
    s = s + a[i];
  }
  return s;
}
function int branchy() {
  int s = 0;
  int i;
  for (i = 0; i < 10000000; i++) {
    if (i % 3 == 0) {
      s += i;
    } else {
      s -= 1;
    }
  }
  return s;
}
function void yielder(thread self) {
  int i;
  for (i = 0; i < 1000; i++) {
    Sleep(0);
  }
}
function void empty(thread self) {
}
function void spawn(int n, int yielding) {
  int i;
  for (i = 0; i < n; i++) {
    if (yielding) {
      ThreadCreate(yielder);
    } else {
      ThreadCreate(empty);
    }
  }
}
)";

// The same programs in the Lua syntax, whose locals and parameters are untyped: the loops are
// while loops (the syntax has no numeric for) and the arrays are filled before they are read (an
// untyped array's elements start as nil).
const char* kKrxLuaSource = R"(
function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
function loop()
  local sum = 0
  local i = 0
  while i < 10000000 do
    sum = sum + i
    i = i + 1
  end
  return sum
end
function strings()
  local s
  local i = 0
  while i < 100000 do
    s = "item" .. i
    i = i + 1
  end
  return s
end
function natives()
  local n = 0
  local i = 0
  while i < 1000000 do
    n = Add1(n)
    i = i + 1
  end
  return n
end
function arrays()
  local a[1000]
  local i = 0
  while i < 1000 do
    a[i] = 0
    i = i + 1
  end
  i = 0
  while i < 1000000 do
    a[i % 1000] = a[(i + 1) % 1000] + 1
    i = i + 1
  end
  return a[0]
end
function inc1(x) return x + 1 end
function inc2(x) return x + 2 end
function alternate()
  local n = 0
  local i = 0
  while i < 1000000 do
    n = inc1(n)
    n = inc2(n)
    i = i + 1
  end
  return n
end
function modloop()
  local s = 0
  local i = 0
  while i < 10000000 do
    s = s + i % 7
    i = i + 1
  end
  return s
end
function append()
  local s = ""
  local i = 0
  while i < 100000 do
    s = s .. "x"
    i = i + 1
  end
  return s
end
function bigarray()
  local a[1000000]
  local s = 0
  local i = 0
  while i < 1000000 do
    a[i] = i % 100
    i = i + 1
  end
  i = 0
  while i < 1000000 do
    s = s + a[i]
    i = i + 1
  end
  return s
end
function branchy()
  local s = 0
  local i = 0
  while i < 10000000 do
    if i % 3 == 0 then
      s = s + i
    else
      s = s - 1
    end
    i = i + 1
  end
  return s
end
function yielder(self)
  local i = 0
  while i < 1000 do
    Sleep(0)
    i = i + 1
  end
end
function empty(self)
end
function spawn(n, yielding)
  local i = 0
  while i < n do
    if yielding ~= 0 then
      ThreadCreate(yielder)
    else
      ThreadCreate(empty)
    end
    i = i + 1
  end
end
)";

// Owns one complete KRX setup per benchmark. It starts the script system, registers Add1,
// assembles the "bench" module, and compiles the two source texts into "src" and "srclua".
// Everything is torn down when the world is destroyed, so setup cost stays outside the timed
// loops.
struct KrxWorld {
  BinCode* module = nullptr;
  // SetDebugHooks receives this member's address. The destructor therefore clears the registration
  // before the world, and this table, go away.
  st_DebugHooks hooks;
  // Only its address is used, cast to a Debugger pointer in Hook.
  int fakeDebugger = 0;

  KrxWorld() {
    // Must run first: registration and module creation below go through the started system.
    ScriptSystem::Init();
    // Registered on the system module, so every module, the compiled ones included, can call Add1
    // by name.
    RegisterFunction(ScriptSystem::GetModule(), "Add1", &Add1);
    module = krxtest::MakeModule("bench");
    hooks.lineHook = &CountLine;
    // The hook table is installed for every world. Hook() then attaches or detaches a debugger
    // according to the benchmark's argument.
    SetDebugHooks(&hooks);
    // Every Asm below interns its names and strings in this module's pool.
    StringPool* vocab = krxtest::Vocab(module);

    {  // fib(n): if (n < 2) return n; return fib(n - 1) + fib(n - 2);
      Asm a(vocab);
      // Local 0 is n. If n < 2 is false, control jumps to the else label.
      a.ParamCpy().Line(1).Local(0).Int(2).Op(OP_LESS).JumpFalse("else");
      // Each Return in these functions is preceded by FuncInit and followed by its value.
      a.Line(1).FuncInit().Local(0).Return();
      // The else branch opens one FuncInit for the returned sum, and the two lines below open one
      // more for each recursive call before pushing its argument.
      a.Label("else").Line(2).FuncInit();
      a.FuncInit().Local(0).Int(1).Op(OP_SUB).Global("fib").Call();
      a.FuncInit().Local(0).Int(2).Op(OP_SUB).Global("fib").Call();
      a.Op(OP_ADD).Return().Stop();
      // Only n carries the third field, as the one parameter. The declared return type matches
      // "function int fib".
      krxtest::AddFunction(module, "fib", a.Finish(), {{"n", VT_INT, true}}, VT_INT);
    }
    {  // loop(): int sum = 0; for (i...) sum += i; return sum;
      Asm a(vocab);
      // Slot 1 is sum and slot 0 is i. The order of the variable list given to AddFunction below
      // fixes these slots.
      a.ParamCpy().Line(1).Local(1).Int(0).Op(OP_ASSIGN).Eoc();
      // sum += i, with the body line numbered 2 so a line hook sees a distinct line per statement.
      ForLoop(a, 0, kLoopSteps, [](Asm& b) { b.Line(2).Local(1).Local(0).Op(OP_ASSIGN_ADD).Eoc(); });
      a.Line(3).FuncInit().Local(1).Return().Stop();
      krxtest::AddFunction(module, "loop", a.Finish(), {{"i", VT_INT}, {"sum", VT_INT}}, VT_INT);
    }
    {  // strings(): for (i...) s = "item" + i; return s;
      Asm a(vocab);
      a.ParamCpy();
      // "item" + i makes a new string from a string and an int on each step. Only the last one is
      // returned.
      ForLoop(a, 0, kStrings, [](Asm& b) { b.Line(2).Local(1).Str("item").Local(0).Op(OP_ADD).Op(OP_ASSIGN).Eoc(); });
      a.Line(3).FuncInit().Local(1).Return().Stop();
      // TYPE_AUTO mirrors "function auto strings()". The result is a string, so the rows pass -1
      // and skip the check.
      krxtest::AddFunction(module, "strings", a.Finish(), {{"i", VT_INT}, {"s", VT_STRING}}, TYPE_AUTO);
    }
    {  // natives(): for (i...) n = Add1(n); return n;
      Asm a(vocab);
      a.ParamCpy().Line(1).Local(1).Int(0).Op(OP_ASSIGN).Eoc();
      // Assignment target first (slot 1), then a call frame with n as its argument, the global
      // name Add1, and the call.
      ForLoop(a, 0, kNativeCalls,
              [](Asm& b) { b.Line(2).Local(1).FuncInit().Local(1).Global("Add1").Call().Op(OP_ASSIGN).Eoc(); });
      a.Line(3).FuncInit().Local(1).Return().Stop();
      krxtest::AddFunction(module, "natives", a.Finish(), {{"i", VT_INT}, {"n", VT_INT}}, VT_INT);
    }
    {  // arrays(): for (i...) a[i % 1000] = a[(i + 1) % 1000] + 1; return a[0];
      Asm a(vocab);
      a.ParamCpy();
      ForLoop(a, 0, kArraySteps, [](Asm& b) {
        // Target element a[i % 1000], taken from the array in slot 1.
        b.Line(2).Local(0).Int(kArraySize).Op(OP_MOD).Element(1);
        // Value a[(i + 1) % 1000] + 1, read before the assignment below stores it.
        b.Local(0).Int(1).Op(OP_ADD).Int(kArraySize).Op(OP_MOD).Element(1).Int(1).Op(OP_ADD);
        b.Op(OP_ASSIGN).Eoc();
      });
      // Returns a[0].
      a.Line(3).FuncInit().Int(0).Element(1).Return().Stop();
      BinCode* fn = krxtest::AddFunction(module, "arrays", a.Finish(), {{"i", VT_INT}, {"arr", VT_INT}}, VT_INT);
      // The slot is declared VT_INT in the variable list; these two calls then make it an int
      // array of kArraySize elements.
      fn->GetVarTable().GetVariable(1)->SetArrayType(VT_INT);
      fn->GetVarTable().GetVariable(1)->SetSize(kArraySize);
    }
    // Two units compiled from text. Their module names, "src" and "srclua", are the names
    // KrxSrcBench and KrxLuaBench run against.
    CodeUnit unit;
    unit.m_fileName = "src.krx";
    unit.m_moduleName = "src";
    unit.m_source = kKrxSource;
    CodeUnit luaUnit;
    luaUnit.m_fileName = "srclua.lua";
    luaUnit.m_moduleName = "srclua";
    luaUnit.m_source = kKrxLuaSource;
    // If either unit fails, compiled stays false and every KRX row skips, the hand-assembled ones
    // included.
    compiled = Compiler::Compile(unit, nullptr) && Compiler::Compile(luaUnit, nullptr);
  }
  // Declared after the constructor, but the initializer still runs before the constructor body
  // sets it.
  bool compiled = false;
  ~KrxWorld() {
    // Hooks are cleared before shutdown, because the table they point to is a member of this
    // object.
    SetDebugHooks(nullptr);
    ScriptSystem::Shutdown();
  }
  // Called with state.range(0) != 0, so only argument 1 attaches the debugger.
  void Hook(bool on) {
    if (on)
      ScriptSystem::AttachDebugger(reinterpret_cast<Debugger*>(&fakeDebugger), [](Debugger*, const char*) {});
    else
      ScriptSystem::DetachDebugger();
  }
  // Each run starts a new reference-counted thread on the named module. A thread that fails to
  // start yields a default Var, which then fails the caller's result check.
  Var Run(const char* moduleName, const char* function, const Var* args, int n) {
    tRefPtr<Thread> thread(new Thread());
    thread->m_moduleName = moduleName;
    if (!thread->Start(function, false, args, n)) return Var();
    return thread->GetReturnValue();
  }
};

// Builds a fresh world, times repeated runs of one function, and checks only the last iteration's
// result. An expect below zero turns the check off.
void KrxRun(benchmark::State& state, const char* module, const char* function, const Var* args, int n, int expect) {
  KrxWorld world;
  if (!world.compiled) {
    state.SkipWithError("the source did not compile");
    return;
  }
  world.Hook(state.range(0) != 0);
  int result = 0;
  for (auto _ : state) {
    Var v = world.Run(module, function, args, n);
    // KRX ints are taken as 32-bit here, so the expected values for the 10-million-step loop sum
    // are its low 32 bits.
    result = v.ToInt();
    benchmark::DoNotOptimize(result);
  }
  if (expect >= 0 && result != expect) state.SkipWithError("wrong result");
  // The counter is the total of line events over every iteration, not per run. It is reset so the
  // next benchmark starts from zero.
  state.counters["lines"] = double(g_lines);
  g_lines = 0;
}

// Runs against the hand-assembled module.
void KrxBench(benchmark::State& state, const char* function, const Var* args, int n, int expect) {
  KrxRun(state, "bench", function, args, n, expect);
}
// Runs against the module compiled from kKrxSource.
void KrxSrcBench(benchmark::State& state, const char* function, const Var* args, int n, int expect) {
  KrxRun(state, "src", function, args, n, expect);
}
// Runs against the module compiled from kKrxLuaSource.
void KrxLuaBench(benchmark::State& state, const char* function, const Var* args, int n, int expect) {
  KrxRun(state, "srclua", function, args, n, expect);
}

// Thread-creation rows create their threads in batches of this many, each batch run to its end
// before the next: well under the interpreter's cap on live threads, so both sides do the same
// work instead of KRX measuring its refusal.
constexpr int kCreateBatch = 1000;
// Ensures a batch always fits under the cap on live threads.
static_assert(kCreateBatch < int(ScriptSystem::kMaxThreads));

// spawn(batch, yielding) starts a batch of threads, then the scheduler steps until every one has
// ended; repeated until n threads have run. A batch that does not start whole is an error.
void KrxThreads(benchmark::State& state, int threads, bool yielding, const char* module = "src") {
  // A fresh world per benchmark, with no debugger attached: these rows take no hook argument.
  KrxWorld world;
  if (!world.compiled) {
    state.SkipWithError("the source did not compile");
    return;
  }
  for (auto _ : state) {
    // Splits the total into batches; min sizes the last one. For example, 10000 threads run as 10
    // batches of 1000, and 2500 would run as 1000, 1000, 500.
    for (int done = 0; done < threads; done += kCreateBatch) {
      const int batch = std::min(kCreateBatch, threads - done);
      const Var args[2] = {Var(batch), Var(yielding ? 1 : 0)};
      // spawn creates the batch through ThreadCreate. Its own return value is not used.
      world.Run(module, "spawn", args, 2);
      // The live list must hold exactly the batch. This relies on the previous batch having been
      // drained by the loop below.
      if (ScriptSystem::GetThreads().size() != size_t(batch)) {
        state.SkipWithError("a batch of threads did not start whole");
        return;
      }
      int steps = 0;
      // Steps the scheduler until every thread of the batch has ended. Yielding threads need about
      // one step per Sleep(0).
      while (!ScriptSystem::GetThreads().empty()) {
        ThreadList::Update(0.1f);
        ++steps;
      }
      // Keeps the step count observable to the optimizer.
      benchmark::DoNotOptimize(steps);
    }
  }
}

// ---- Lua side

long g_luaLines = 0;
// Lua's counterpart of CountLine. It is counted into g_luaLines and reported the same way.
void LuaLine(lua_State*, lua_Debug*) { ++g_luaLines; }
// Registered as add1. luaL_checkinteger raises a Lua error when the argument is not an integer.
int LuaAdd1(lua_State* L) {
  // Pushes the argument plus one as the single return value.
  lua_pushinteger(L, luaL_checkinteger(L, 1) + 1);
  return 1;
}

// Lua tables are 1-based, so arrays and bigarray add 1 to each index. This keeps the same element
// count and expected sums as the 0-based KRX versions.
const char* kLuaSource = R"(
function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
function loop() local sum = 0 for i = 0, 10000000 - 1 do sum = sum + i end return sum end
function loopwhile() local sum, i = 0, 0 while i < 10000000 do sum = sum + i i = i + 1 end return sum end
function strings() local s for i = 0, 100000 - 1 do s = "item" .. i end return s end
function natives() local n = 0 for i = 0, 1000000 - 1 do n = add1(n) end return n end
function arrays()
  local a = {} for i = 1, 1000 do a[i] = 0 end
  for i = 0, 1000000 - 1 do a[i % 1000 + 1] = a[(i + 1) % 1000 + 1] + 1 end
  return a[1]
end
function inc1(x) return x + 1 end
function inc2(x) return x + 2 end
function alternate() local n = 0 for i = 0, 1000000 - 1 do n = inc1(n) n = inc2(n) end return n end
function modloop() local s = 0 for i = 0, 10000000 - 1 do s = s + i % 7 end return s end
function append() local s = "" for i = 0, 100000 - 1 do s = s .. "x" end return s end
function bigarray()
  local a, s = {}, 0
  for i = 0, 1000000 - 1 do a[i + 1] = i % 100 end
  for i = 0, 1000000 - 1 do s = s + a[i + 1] end
  return s
end
function branchy()
  local s = 0
  for i = 0, 10000000 - 1 do if i % 3 == 0 then s = s + i else s = s - 1 end end
  return s
end
function yielder() for i = 1, 1000 do coroutine.yield() end end
function empty() end
-- The scheduler's counterpart: every coroutine resumed once per round until all have ended.
function spawn(n, yielding)
  local body = yielding ~= 0 and yielder or empty
  local cos = {}
  for i = 1, n do cos[i] = coroutine.create(body) end
  local alive = n
  while alive > 0 do
    alive = 0
    for i = 1, n do
      local co = cos[i]
      if coroutine.status(co) ~= "dead" then coroutine.resume(co) alive = alive + 1 end
    end
  end
  return 0
end
-- Thread creation as the KRX side does it: n coroutines in batches of batch, each run out.
function spawnbatches(n, batch)
  for done = 0, n - 1, batch do spawn(math.min(batch, n - done), 0) end
  return 0
end
)";

// The hook is on when the benchmark's argument is 1 (the thread programs have no hook argument).
void LuaBench(benchmark::State& state, const char* function, int arg, long long expect, int arg2 = -1) {
  // The thread programs pass arg2, which forces the hook off whatever state.range(0) holds.
  const bool hook = state.range(0) == 1 && arg2 < 0;
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_register(L, "add1", &LuaAdd1);
  // Running the chunk only defines the functions as globals. On failure the error message on the
  // stack becomes the skip reason.
  if (luaL_dostring(L, kLuaSource) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  // LUA_MASKLINE calls LuaLine for each new line executed. The count of 0 means no count events.
  if (hook) lua_sethook(L, &LuaLine, LUA_MASKLINE, 0);
  long long result = 0;
  for (auto _ : state) {
    lua_getglobal(L, function);
    int n = 0;
    // A negative arg means "no argument", so these programs can only be given non-negative
    // integers.
    if (arg >= 0) {
      lua_pushinteger(L, arg);
      n = 1;
    }
    if (arg2 >= 0) {
      lua_pushinteger(L, arg2);
      ++n;
    }
    // Asks for exactly one result, so the stack holds one value to read and pop.
    lua_call(L, n, 1);
    // Non-integer results, such as strings from strings() and append(), read as 0. Their rows pass
    // -1 so this value is never compared.
    result = lua_isinteger(L, -1) ? lua_tointeger(L, -1) : 0;
    lua_pop(L, 1);
    benchmark::DoNotOptimize(result);
  }
  if (expect >= 0 && result != expect) state.SkipWithError("wrong result");
  state.counters["lines"] = double(g_luaLines);
  g_luaLines = 0;
  lua_close(L);
}

// One argument, n = 24, for every fib row. fib(24) = 46368.
const Var kFibArg(24);
constexpr int kFib24 = 46368;

void BM_Krx_Fib24(benchmark::State& s) { KrxBench(s, "fib", &kFibArg, 1, kFib24); }
void BM_Lua_Fib24(benchmark::State& s) { LuaBench(s, "fib", 24, kFib24); }
// The Lua row compares the full 64-bit sum 0 + 1 + … + 9,999,999 = 49,999,995,000,000; the KRX
// rows compare its low 32 bits as an int.
void BM_Krx_IntLoop(benchmark::State& s) { KrxBench(s, "loop", nullptr, 0, int(49999995000000LL & 0xFFFFFFFF)); }
void BM_Lua_IntLoop(benchmark::State& s) { LuaBench(s, "loop", -1, 49999995000000LL); }
// The same loop as a while loop: the shape the KRX code has (compare, branch, add, increment).
void BM_Lua_IntLoopWhile(benchmark::State& s) { LuaBench(s, "loopwhile", -1, 49999995000000LL); }
void BM_Krx_Strings(benchmark::State& s) { KrxBench(s, "strings", nullptr, 0, -1); }
void BM_Lua_Strings(benchmark::State& s) { LuaBench(s, "strings", -1, -1); }
void BM_Krx_Natives(benchmark::State& s) { KrxBench(s, "natives", nullptr, 0, kNativeCalls); }
void BM_Lua_Natives(benchmark::State& s) { LuaBench(s, "natives", -1, kNativeCalls); }
void BM_Krx_Arrays(benchmark::State& s) { KrxBench(s, "arrays", nullptr, 0, -1); }
void BM_Lua_Arrays(benchmark::State& s) { LuaBench(s, "arrays", -1, -1); }

void BM_KrxSrc_Fib24(benchmark::State& s) { KrxSrcBench(s, "fib", &kFibArg, 1, kFib24); }
void BM_KrxSrc_IntLoop(benchmark::State& s) { KrxSrcBench(s, "loop", nullptr, 0, int(49999995000000LL & 0xFFFFFFFF)); }
void BM_KrxSrc_Strings(benchmark::State& s) { KrxSrcBench(s, "strings", nullptr, 0, -1); }
void BM_KrxSrc_Natives(benchmark::State& s) { KrxSrcBench(s, "natives", nullptr, 0, kNativeCalls); }
// In each pass every element gains one, but a[999] reads the a[0] already updated in that pass.
// That extra +1 moves back one slot per pass and reaches a[0] on the last of the 1,000 passes:
// 1000 + 1 = 1001.
void BM_KrxSrc_Arrays(benchmark::State& s) { KrxSrcBench(s, "arrays", nullptr, 0, 1001); }

// One million iterations, each adding 1 and then 2: 3 × 1,000,000.
constexpr int kAlternate = 3000000;
// 1,428,571 whole cycles of 0..6 give 29,999,991, and the last three values (0, 1, 2) add 3.
constexpr int kModLoop = 29999994;  // sum of i % 7 for i below 10 million
// i % 100 repeats 10,000 times over 0..99, each cycle summing to 4,950, so 10,000 × 4,950 =
// 49,500,000.
constexpr int kBigArray = 49500000;
void BM_KrxSrc_Alternate(benchmark::State& s) { KrxSrcBench(s, "alternate", nullptr, 0, kAlternate); }
void BM_Lua_Alternate(benchmark::State& s) { LuaBench(s, "alternate", -1, kAlternate); }
void BM_KrxSrc_ModLoop(benchmark::State& s) { KrxSrcBench(s, "modloop", nullptr, 0, kModLoop); }
void BM_Lua_ModLoop(benchmark::State& s) { LuaBench(s, "modloop", -1, kModLoop); }
void BM_KrxSrc_Append(benchmark::State& s) { KrxSrcBench(s, "append", nullptr, 0, -1); }
void BM_Lua_Append(benchmark::State& s) { LuaBench(s, "append", -1, -1); }
void BM_KrxSrc_BigArray(benchmark::State& s) { KrxSrcBench(s, "bigarray", nullptr, 0, kBigArray); }
// A 10-million-step loop with an if-else in its body (the sums wrap differently: not compared).
void BM_KrxSrc_Branchy(benchmark::State& s) { KrxSrcBench(s, "branchy", nullptr, 0, -1); }
void BM_Lua_Branchy(benchmark::State& s) { LuaBench(s, "branchy", -1, -1); }
void BM_Lua_BigArray(benchmark::State& s) { LuaBench(s, "bigarray", -1, kBigArray); }
// 1,000 threads x 1,000 yields: a million switches (per_switch is the time of one).
void BM_KrxSrc_Switch(benchmark::State& s) {
  KrxThreads(s, 1000, true);
  // Iteration-invariant rate, inverted: 1e6 switches per iteration divided into the time, giving
  // seconds per switch.
  s.counters["per_switch"] = benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_Lua_Switch(benchmark::State& s) {
  // 1000 coroutines, with arg2 = 1 choosing yielder. spawn returns 0, so 0 is the expected result.
  LuaBench(s, "spawn", 1000, 0, 1);
  s.counters["per_switch"] = benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Creating and ending n threads: the time per thread should stay flat as n grows.
void BM_KrxSrc_Create(benchmark::State& s) { KrxThreads(s, int(s.range(0)), false); }

// The Lua syntax's rows.
void BM_KrxLua_Fib24(benchmark::State& s) { KrxLuaBench(s, "fib", &kFibArg, 1, kFib24); }
void BM_KrxLua_IntLoop(benchmark::State& s) { KrxLuaBench(s, "loop", nullptr, 0, int(49999995000000LL & 0xFFFFFFFF)); }
void BM_KrxLua_Strings(benchmark::State& s) { KrxLuaBench(s, "strings", nullptr, 0, -1); }
void BM_KrxLua_Natives(benchmark::State& s) { KrxLuaBench(s, "natives", nullptr, 0, kNativeCalls); }
void BM_KrxLua_Arrays(benchmark::State& s) { KrxLuaBench(s, "arrays", nullptr, 0, 1001); }
void BM_KrxLua_Alternate(benchmark::State& s) { KrxLuaBench(s, "alternate", nullptr, 0, kAlternate); }
void BM_KrxLua_ModLoop(benchmark::State& s) { KrxLuaBench(s, "modloop", nullptr, 0, kModLoop); }
void BM_KrxLua_Append(benchmark::State& s) { KrxLuaBench(s, "append", nullptr, 0, -1); }
void BM_KrxLua_BigArray(benchmark::State& s) { KrxLuaBench(s, "bigarray", nullptr, 0, kBigArray); }
void BM_KrxLua_Branchy(benchmark::State& s) { KrxLuaBench(s, "branchy", nullptr, 0, -1); }
void BM_KrxLua_Switch(benchmark::State& s) {
  // Same as the brace-syntax row, but the spawn, yielder and empty functions come from the
  // "srclua" module.
  KrxThreads(s, 1000, true, "srclua");
  s.counters["per_switch"] = benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_KrxLua_Create(benchmark::State& s) { KrxThreads(s, int(s.range(0)), false, "srclua"); }
// spawnbatches(n, 1000) mirrors KrxThreads' batching and returns 0.
void BM_Lua_Create(benchmark::State& s) { LuaBench(s, "spawnbatches", int(s.range(0)), 0, kCreateBatch); }

}  // namespace

// Each hooked row runs twice: without a debugger (hook:0) and with one (hook:1). Times are shown
// in milliseconds.
BENCHMARK(BM_Krx_Fib24)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxSrc_Fib24)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Fib24)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Krx_IntLoop)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxSrc_IntLoop)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_IntLoop)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_IntLoopWhile)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Krx_Strings)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxSrc_Strings)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Strings)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Krx_Natives)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxSrc_Natives)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Natives)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Krx_Arrays)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxSrc_Arrays)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Arrays)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_KrxSrc_Alternate)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Alternate)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxSrc_ModLoop)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_ModLoop)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Append rows run only without the hook.
BENCHMARK(BM_KrxSrc_Append)->ArgName("hook")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Append)->ArgName("hook")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxSrc_BigArray)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_BigArray)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxSrc_Branchy)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Branchy)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Switch rows take no hook: the argument only keeps the row names in the hook:0 form, so the KRX
// and Lua rows share a name suffix.
BENCHMARK(BM_KrxSrc_Switch)->ArgName("hook")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Switch)->ArgName("hook")->Arg(0)->Unit(benchmark::kMillisecond);
// Thread creation at three sizes, in batches of kCreateBatch, to show whether the time per thread
// stays flat.
BENCHMARK(BM_KrxSrc_Create)
    ->ArgName("threads_in_batches_of_1000")
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Create)
    ->ArgName("threads_in_batches_of_1000")
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_KrxLua_Fib24)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxLua_IntLoop)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxLua_Strings)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxLua_Natives)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxLua_Arrays)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxLua_Alternate)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxLua_ModLoop)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxLua_Append)->ArgName("hook")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxLua_BigArray)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxLua_Branchy)->ArgName("hook")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxLua_Switch)->ArgName("hook")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KrxLua_Create)
    ->ArgName("threads_in_batches_of_1000")
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);

namespace {

// A console reporter that keeps each run's CPU time per iteration by its full name, so the
// program can print the KRX ÷ Lua ratio of every pair that ran.
class cl_Ratios : public benchratios::cl_FailureReporter {
 public:
  // Keys are full run names including the argument part, such as BM_KrxSrc_Fib24/hook:1, so each
  // KRX run pairs with the Lua run of the same argument. Failed runs and runs without iterations
  // are left out, and every run is still passed on for printing.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0) m_times[r.benchmark_name()] = r.GetAdjustedCPUTime();
    cl_FailureReporter::ReportRuns(runs);
  }
  // For each syntax, strips the KRX prefix and looks up the Lua run with the same rest. For
  // example, BM_KrxSrc_Fib24/hook:0 pairs with BM_Lua_Fib24/hook:0. BM_Krx_ rows match neither
  // prefix, so they get no ratio.
  void PrintRatios() const {
    for (const char* syntax : {"Src", "Lua"}) {
      const std::string prefix = std::string("BM_Krx") + syntax + "_";
      for (const auto& [name, krx] : m_times) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const auto lua = m_times.find("BM_Lua_" + name.substr(prefix.size()));
        // Skips runs with no Lua partner, and a zero Lua time, which would divide by zero.
        if (lua != m_times.end() && lua->second > 0.0)
          std::printf("%-28s KRX (%s syntax) / Lua 5.4 = %.2f\n", name.substr(prefix.size()).c_str(),
                      syntax[0] == 'S' ? "brace" : "Lua", krx / lua->second);
      }
    }
  }

 private:
  // An ordered map, so each syntax's ratios print sorted by name.
  std::map<std::string, double> m_times;
};

}  // namespace

// The reporter collects times during the runs, prints the ratios after all benchmarks end, and
// supplies the exit code.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  cl_Ratios reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return reporter.ExitStatus();
}
