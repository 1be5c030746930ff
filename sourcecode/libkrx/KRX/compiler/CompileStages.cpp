#include "KRX/compiler/CompileStages.h"

#include <memory>
#include <string>
#include <vector>

#include "KRX/compiler/DeLua.h"
#include "KRX/compiler/FrontEnd.h"
#include "KRX/compiler/HiGrammar.h"
#include "KRX/compiler/Linker.h"
#include "KRX/compiler/ScriptGrExp.h"

namespace KRX {

namespace {

// Every stage over the whole unit, each stage's dump written when the dump switch is on.
bool BuildWhole(CodeUnit& unit) {
  if (!RunFrontEnd(unit)) return false;
  HiGrammar generator;
  const bool generated = generator.Generate(unit);
  if (ScriptSystem::GetDumpSwitch() && unit.m_asm)
    SyntaxNode::DumpToFile(unit.m_asm.get(), StageDumpPath(unit.m_moduleName, "asm").c_str());
  if (!generated) return false;
  Linker linker;
  return linker.Link(unit);
}

// Runs work (returning bool) with the script system's output going to hold; an outer hold is
// restored afterwards.
template <class F>
bool Holding(ScriptSystem::st_OutputHold& hold, F&& work) {
  ScriptSystem::st_OutputHold* outer = ScriptSystem::GetOutputHold();
  ScriptSystem::SetOutputHold(&hold);
  const bool ok = work();
  ScriptSystem::SetOutputHold(outer);
  return ok;
}

void DropChildren(SyntaxNode* node) {
  while (SyntaxNode* child = node->GetFirstChild()) SyntaxNode::Detach(child);
}

// Generates the statements under tree into code's assembly list with generator, lays them out
// with linker and drops them and their code: the statements' jumps stay within them.
bool GenerateAndLay(HiGrammar& generator, Linker& linker, CodeUnit& code, SyntaxNode* tree,
                    ScriptSystem::st_OutputHold& generatorOutput, ScriptSystem::st_OutputHold& linkerOutput) {
  const bool generated = Holding(generatorOutput, [&] {
    for (SyntaxNode* node = tree->GetFirstChild(); node; node = node->GetNext())
      if (!generator.Handle_Statement(node, code.m_asm.get(), code)) return false;
    return true;
  });
  if (generated)
    Holding(linkerOutput, [&] {
      for (SyntaxNode* node = code.m_asm->GetFirstChild(); node; node = node->GetNext()) linker.Emit(code, node);
      linker.Settle();
      return true;
    });
  // The statement's code is laid out: its instruction nodes go.
  DropChildren(code.m_asm.get());
  return generated;
}

// A top-level function built as the parser hands its body over, a statement at a time.
struct st_Function {
  CodeUnit fn;
  HiGrammar generator;
  Linker linker;
  // What its layout says waits for the end of its body, as when the whole body was generated
  // before it was linked.
  ScriptSystem::st_OutputHold linkerOutput;
};

bool BuildByStatement(CodeUnit& unit) {
  TokenStream stream(unit);
  if (!stream.Scan()) return false;
  if (unit.m_lua) DeLua::Run(stream, unit);
  ScriptGrExp parser(unit);
  if (!parser.BeginStream(stream)) return false;
  HiGrammar generator;
  generator.Begin(unit);
  Linker linker;
  linker.Begin(unit);
  // What generation says (its errors, the output of constant expressions it runs) and what the
  // layout says wait until the parse has reached the end: a parse error further down must stay
  // the only message, and a generation error must keep the linker quiet, as when each stage
  // went over the whole file before the next began.
  ScriptSystem::st_OutputHold generatorOutput, linkerOutput;
  bool generated = true;
  std::unique_ptr<st_Function> function;
  for (;;) {
    const ScriptGrExp::en_Step step = parser.ParseNextStatement();
    if (step == ScriptGrExp::en_Step::FAILED) return false;
    if (step == ScriptGrExp::en_Step::END) break;
    const bool build = generated && !parser.HasError();
    switch (step) {
      case ScriptGrExp::en_Step::FUNCTION:
        if (build) {
          // The top level gets the statement's line, as for any statement; the function its unit.
          SyntaxNode* funcdef = unit.m_tree->GetFirstChild();
          function = std::make_unique<st_Function>();
          generated = Holding(generatorOutput, [&] {
            return HiGrammar::EmitStatementLine(funcdef, unit.m_asm.get(), unit) &&
                   function->generator.BeginFunction(funcdef, unit, function->fn);
          });
          if (generated) {
            Holding(linkerOutput, [&] {
              for (SyntaxNode* node = unit.m_asm->GetFirstChild(); node; node = node->GetNext()) linker.Emit(unit, node);
              return true;
            });
            Holding(function->linkerOutput, [&] {
              function->linker.Begin(function->fn);
              return true;
            });
          }
          DropChildren(unit.m_asm.get());
        }
        break;
      case ScriptGrExp::en_Step::BODY_STATEMENT:
        if (build && function)
          generated = GenerateAndLay(function->generator, function->linker, function->fn, parser.StreamedBody(),
                                     generatorOutput, function->linkerOutput);
        DropChildren(parser.StreamedBody());
        break;
      case ScriptGrExp::en_Step::FUNCTION_END:
        if (build && function)
          generated = Holding(generatorOutput, [&] {
            function->linkerOutput.Release();
            if (!function->linker.Finish(function->fn)) return false;
            HiGrammar::BindFunction(unit, function->fn);
            return true;
          });
        function.reset();
        DropChildren(unit.m_tree.get());
        break;
      default:
        if (build) generated = GenerateAndLay(generator, linker, unit, unit.m_tree.get(), generatorOutput, linkerOutput);
        // The statement's tree is done with once its code is generated.
        DropChildren(unit.m_tree.get());
        break;
    }
  }
  if (parser.HasError()) return false;
  generatorOutput.Release();
  if (!generated) return false;
  linkerOutput.Release();
  return linker.Finish(unit);
}

}  // namespace

bool BuildUnitCode(CodeUnit& unit) {
  unit.m_lua = IsLuaFileName(unit.m_fileName.c_str());
  if (ScriptSystem::GetDumpSwitch()) return BuildWhole(unit);
  return BuildByStatement(unit);
}

}  // namespace KRX
