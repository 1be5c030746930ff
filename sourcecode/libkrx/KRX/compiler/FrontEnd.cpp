#include "KRX/compiler/FrontEnd.h"

#include <cstring>

#include "base/file/DataPath.h"

#include "KRX/compiler/DeLua.h"
#include "KRX/compiler/Lexer.h"
#include "KRX/compiler/ScriptGrExp.h"

namespace KRX {

bool IsLuaFileName(const char* fileName) { return fileName && std::strstr(fileName, ".lua") != nullptr; }

namespace {
// A dump is a debugging aid the compiler writes over its own earlier one at every compile.
bool AnyDump(const unsigned char*, int, int64_t) { return true; }
}  // namespace

base::FileName StageDumpPath(const std::string& moduleName, const char* stage) {
  // The module's name comes with its file (a module file names itself): through the door.
  return base::BuildName("script compiler", "stage dump", "Temp\\" + moduleName + "_" + stage + ".txt", "stage dump",
                         AnyDump, "not written");
}

namespace {
void DumpStage(const SyntaxUnit& unit, const SyntaxNode* root, const char* stage) {
  if (!ScriptSystem::GetDumpSwitch() || !root) return;
  // A dump that cannot be written is skipped: it is a debugging aid, not part of the compile.
  SyntaxNode::DumpToFile(root, StageDumpPath(unit.m_moduleName, stage));
}
}  // namespace

bool RunFrontEnd(SyntaxUnit& unit) {
  unit.m_lua = IsLuaFileName(unit.m_fileName.c_str());
  TokenStream stream(unit);
  bool ok = stream.Scan();
  unit.m_tokens = stream.MakeList();
  DumpStage(unit, unit.m_tokens.get(), "lex");
  if (!ok) return false;
  if (unit.m_lua) {
    DeLua::Run(stream, unit);
    unit.m_tokens = stream.MakeList();
    DumpStage(unit, unit.m_tokens.get(), "delua");
  }
  ok = ScriptGrExp::Parse(unit);
  DumpStage(unit, unit.m_tree.get(), "gra");
  return ok;
}

}  // namespace KRX
