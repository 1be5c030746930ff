#include "LuaDiff.h"

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "KRX/ScriptLoader.h"
#include "KRX/ScriptSystem.h"
#include "KRX/compiler/HiGrammar.h"

namespace krxlua {

namespace {

constexpr int kMaxInstructions = 10'000'000;
constexpr int kHookEvery = 1000;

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
  lua_getfield(L, LUA_REGISTRYINDEX, "krxlua_count");
  const lua_Integer count = lua_tointeger(L, -1) + kHookEvery;
  lua_pop(L, 1);
  lua_pushinteger(L, count);
  lua_setfield(L, LUA_REGISTRYINDEX, "krxlua_count");
  if (count > kMaxInstructions) luaL_error(L, "instruction limit");
}

}  // namespace

std::string RunLua(const std::string& text) {
  std::string out;
  lua_State* L = luaL_newstate();
  if (!L) return "ERROR: no Lua state";
  luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
  lua_pop(L, 1);
  lua_pushlightuserdata(L, &out);
  lua_pushcclosure(L, &LuaDebugout, 1);
  lua_setglobal(L, "Debugout");
  lua_sethook(L, &CountHook, LUA_MASKCOUNT, kHookEvery);
  if (luaL_loadbufferx(L, text.data(), text.size(), "prog", "t") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
    const char* message = lua_tostring(L, -1);
    out += "ERROR: ";
    out += message ? message : "(no message)";
    out += '\n';
  }
  lua_close(L);
  return out;
}

std::string RunKrx(const std::string& text) {
  KRX::ScriptSystem::Init();
  KRX::ScriptSystem::SetStepsWithoutYield(kMaxInstructions);
  // Debugout comes to the hold as a text of the output callback alone; a reported message as one
  // that went to Output.
  KRX::ScriptSystem::st_OutputHold hold;
  KRX::ScriptSystem::SetOutputHold(&hold);
  KRX::CodeUnit unit;
  unit.m_fileName = "prog.lua";
  unit.m_moduleName = "prog";
  unit.m_source = text.c_str();
  const bool compiled = KRX::Compiler::Compile(unit, nullptr);
  KRX::ScriptSystem::SetOutputHold(nullptr);
  KRX::ScriptSystem::Shutdown();
  std::string out;
  for (const auto& t : hold.texts) out += (t.callbackOnly ? "" : "ERROR: ") + t.text + "\n";
  if (!compiled && out.find("ERROR: ") == std::string::npos) out += "ERROR: not compiled\n";
  return out;
}

std::string Difference(const std::string& text) {
  const std::string lua = RunLua(text);
  const std::string krx = RunKrx(text);
  if (lua == krx) return std::string();
  return "program:\n" + text + "\nLua 5.4 prints:\n" + lua + "\nKRX prints:\n" + krx;
}

}  // namespace krxlua
