/*
 * Runs one program under a Lua 5.4 state and under the script system on each road, and compares
 * what they print. RunLua and RunKrx each return the Debugout lines plus "ERROR: " lines.
 * ErrorsCut reduces each error to whether it came at compile or run time, so Lua and KRX are
 * compared only on where the program ended. Difference checks Lua against the default road, then
 * every other road against the default road. With a step budget, it then checks the budgeted runs
 * of the roads other than the whole-unit one against each other. RunKrx changes process-wide
 * interpreter switches and puts them back afterwards, so two runs must not overlap.
 */
#include "LuaDiff.h"

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "KRX/Interpreter/ScriptVM.h"
#include "KRX/ScriptLoader.h"
#include "KRX/ScriptSystem.h"
#include "KRX/compiler/CompileStages.h"
#include "KRX/compiler/HiGrammar.h"

namespace krxlua {

namespace {

// The same ceiling serves as Lua's hook-counted instruction limit and as KRX's steps without a
// yield.
constexpr int kMaxInstructions = 10'000'000;
constexpr int kHookEvery = 1000;
const char* const kCompileError = "ERROR: (compile) ";

// Appends argument 1, converted as tostring does, plus a newline to the std::string bound as
// upvalue 1; returns no values.
int LuaDebugout(lua_State* L) {
  auto* out = static_cast<std::string*>(lua_touserdata(L, lua_upvalueindex(1)));
  size_t n = 0;
  const char* text = luaL_tolstring(L, 1, &n);
  out->append(text, n);
  *out += '\n';
  return 0;
}

// Counts instructions by the thousand; past the limit the run ends with an error.
void CountHook(lua_State* L, lua_Debug*) {
  // The hook gets no user pointer, so the running count lives in the registry. On the first call
  // the field is absent and lua_tointeger gives 0, so the count becomes 1000. The error is raised
  // on the call that brings the count to 10,001,000.
  lua_getfield(L, LUA_REGISTRYINDEX, "krxlua_count");
  const lua_Integer count = lua_tointeger(L, -1) + kHookEvery;
  lua_pop(L, 1);
  lua_pushinteger(L, count);
  lua_setfield(L, LUA_REGISTRYINDEX, "krxlua_count");
  if (count > kMaxInstructions) luaL_error(L, "instruction limit");
}

}  // namespace

st_Road RoadAt(int index) {
  st_Road road;
  // Bit 0 of index clears registerForm and bit 1 clears sequences; index 4 turns everything on and
  // compiles whole. For example, 3 gives neither form and 0 gives the defaults.
  road.registerForm = index == 4 || (index & 1) == 0;
  road.sequences = index == 4 || (index & 2) == 0;
  road.wholeUnits = index == 4;
  return road;
}

std::string RoadName(const st_Road& road) {
  std::string name = road.registerForm ? "register form" : "no register form";
  name += road.sequences ? ", sequences" : ", no sequences";
  name += road.wholeUnits ? ", compiled whole" : ", compiled by statement";
  return name;
}

std::string RunLua(const std::string& text) {
  std::string out;
  lua_State* L = luaL_newstate();
  if (!L) return "ERROR: no Lua state";
  // Only the base library is opened, so programs have tostring but no string or math tables.
  luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
  lua_pop(L, 1);
  // The closure holds a raw pointer to out, which stays valid because L is closed before out is
  // returned.
  lua_pushlightuserdata(L, &out);
  lua_pushcclosure(L, &LuaDebugout, 1);
  lua_setglobal(L, "Debugout");
  lua_sethook(L, &CountHook, LUA_MASKCOUNT, kHookEvery);
  // Mode "t" refuses binary chunks. When loading fails, the message on the stack is the compile
  // error, which is why the prefix depends on loaded.
  const bool loaded = luaL_loadbufferx(L, text.data(), text.size(), "prog", "t") == LUA_OK;
  if (!loaded || lua_pcall(L, 0, 0, 0) != LUA_OK) {
    const char* message = lua_tostring(L, -1);
    out += loaded ? "ERROR: " : kCompileError;
    out += message ? message : "(no message)";
    out += '\n';
  }
  lua_close(L);
  return out;
}

std::string RunKrx(const std::string& text, const st_Road& road, int64_t stepBudget) {
  KRX::ScriptSystem::Init();
  KRX::ScriptSystem::SetStepsWithoutYield(kMaxInstructions);
  KRX::ScriptVM::SetRegisterForm(road.registerForm);
  KRX::ScriptVM::SetSequences(road.sequences);
  KRX::SetWholeUnitBuilds(road.wholeUnits);
  // Debugout comes to the hold as a text of the output callback alone; a reported message as one
  // that went to Output.
  KRX::ScriptSystem::st_OutputHold hold;
  KRX::ScriptSystem::SetOutputHold(&hold);
  KRX::CodeUnit unit;
  unit.m_fileName = "prog.lua";
  unit.m_moduleName = "prog";
  // The unit points into text, so text must outlive Compile.
  unit.m_source = text.c_str();
  unit.m_stepBudget = stepBudget;
  const bool compiled = KRX::Compiler::Compile(unit, nullptr);
  KRX::ScriptSystem::SetOutputHold(nullptr);
  KRX::ScriptSystem::Shutdown();
  KRX::ScriptVM::SetRegisterForm(true);
  KRX::ScriptVM::SetSequences(true);
  KRX::SetWholeUnitBuilds(false);
  std::string out;
  bool first = true;
  for (const auto& t : hold.texts) {
    if (t.callbackOnly) {
      out += t.text + "\n";
      continue;
    }
    // Only the first reported message of an unbuilt unit is marked as a compile error;
    // callback-only texts never consume that mark.
    out += (first && !unit.m_built ? kCompileError : "ERROR: ") + t.text + "\n";
    first = false;
  }
  // A failure that reported nothing still yields one error line, so ErrorsCut sees that the
  // program ended.
  if (!compiled && first) out += unit.m_built ? "ERROR: not run\n" : "ERROR: (compile) not compiled\n";
  return out;
}

std::string ErrorsCut(const std::string& output) {
  std::string cut;
  for (size_t at = 0; at < output.size();) {
    size_t end = output.find('\n', at);
    end = end == std::string::npos ? output.size() : end + 1;
    const std::string line = output.substr(at, end - at);
    at = end;
    // "ERROR: (compile) x" becomes "ERROR (compile)" and any other "ERROR: " line becomes "ERROR
    // (run)"; a last line without a newline is kept as it is.
    if (line.compare(0, 7, "ERROR: ") != 0) {
      cut += line;
      continue;
    }
    // The first error ends the program; what follows it only says more of the same.
    cut += line.compare(0, std::char_traits<char>::length(kCompileError), kCompileError) == 0 ? "ERROR (compile)\n"
                                                                                              : "ERROR (run)\n";
    break;
  }
  return cut;
}

std::string Difference(const std::string& text, int64_t stepBudget) {
  const std::string lua = RunLua(text);
  const std::string krx = RunKrx(text, RoadAt(0));
  if (ErrorsCut(lua) != ErrorsCut(krx))
    return "program:\n" + text + "\nLua 5.4 prints:\n" + lua + "\nKRX (" + RoadName(RoadAt(0)) + ") prints:\n" + krx;
  auto differ = [&](const std::string& one, const std::string& other, const st_Road& road, const char* how) {
    return "program:\n" + text + "\nKRX (" + RoadName(RoadAt(0)) + how + ") prints:\n" + one + "\nKRX (" +
           RoadName(road) + how + ") prints:\n" + other;
  };
  // Roads are compared on their full text, wording and line included, not on the cut.
  for (int i = 1; i < kRoadCount; ++i) {
    const std::string other = RunKrx(text, RoadAt(i));
    if (other != krx) return differ(krx, other, RoadAt(i), "");
  }
  // Any negative budget skips the budgeted runs.
  if (stepBudget < 0) return std::string();
  const std::string how = ", " + std::to_string(stepBudget) + " steps";
  const std::string cut = RunKrx(text, RoadAt(0), stepBudget);
  for (int i = 1; i < kRoadCount; ++i) {
    if (RoadAt(i).wholeUnits) continue;
    const std::string other = RunKrx(text, RoadAt(i), stepBudget);
    if (other != cut) return differ(cut, other, RoadAt(i), how.c_str());
  }
  return std::string();
}

}  // namespace krxlua
