// The compiler's stages over one unit, from source text to the module's "~b": front end, code
// generator and linker. Unless a stage dump needs the whole token list and tree, the unit goes
// statement by statement (a Lua-style unit once its compact tokens are rewritten): each statement
// is parsed, generated, laid out and dropped before the next is read, and one that holds a block
// (a function, a loop, a branch, a block) goes as its head, its body's statements and its end,
// wherever it stands, so that memory follows the largest statement read whole (at most
// ScriptGrExp::kMaxStatementTokens tokens) and the byte code made, not the file, the function or
// the block.
#pragma once

namespace KRX {

struct CodeUnit;

// Builds unit's code into unit.m_module (binding "~b"); false when a stage failed. Either way
// the messages are those of the whole-file order: the lexer's first error, else the parser's
// first, else what code generation reported, else the linker's.
bool BuildUnitCode(CodeUnit& unit);
// Whether every unit goes through each stage whole, as a stage dump has it (without writing
// dumps unless the dump switch is on); off by default. For comparing both roads.
void SetWholeUnitBuilds(bool on);

}  // namespace KRX
