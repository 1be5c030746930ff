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

bool g_wholeUnits = false;

// Every stage over the whole unit, each stage's dump written when the dump switch is on.
bool BuildWhole(CodeUnit& unit) {
  if (!RunFrontEnd(unit)) return false;
  HiGrammar generator;
  const bool generated = generator.Generate(unit);
  if (ScriptSystem::GetDumpSwitch() && unit.m_asm)
    SyntaxNode::DumpToFile(unit.m_asm.get(), StageDumpPath(unit.m_moduleName, "asm"));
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

// The unit being generated and laid out: the file's top level, or a function read in pieces.
struct st_Target {
  CodeUnit* code = nullptr;  // the file's unit, or fn
  CodeUnit fn;
  HiGrammar generator;
  Linker linker;
  // What its layout says waits for the end of its body (a function's) or of the file, as when the
  // whole body was generated before it was linked.
  ScriptSystem::st_OutputHold linkerOutput;
};

// While it lives, what the generator emits into the target's list goes straight to its linker;
// the sink before it (a build inside a build, from a constant the generator runs) comes back.
class cl_DirectLayout {
 public:
  explicit cl_DirectLayout(st_Target& target)
      : m_direct{target.code->m_asm.get(), &target.linker, target.code}, m_outer(HiGrammar::GetDirect()) {
    HiGrammar::SetDirect(&m_direct);
  }
  ~cl_DirectLayout() { HiGrammar::SetDirect(m_outer); }
  cl_DirectLayout(const cl_DirectLayout&) = delete;
  cl_DirectLayout& operator=(const cl_DirectLayout&) = delete;

 private:
  HiGrammar::st_Direct m_direct;
  const HiGrammar::st_Direct* m_outer;
};

// Lays out what the target's generator made of one piece and drops its instruction nodes: its
// jumps stay within it, but for those back to an open loop's head. Generated straight into the
// linker (cl_DirectLayout), a piece leaves no nodes: its jumps are patched all the same.
void Lay(st_Target& target) {
  SyntaxNode* list = target.code->m_asm.get();
  Holding(target.linkerOutput, [&] {
    for (SyntaxNode* node = list->GetFirstChild(); node; node = node->GetNext()) target.linker.Emit(*target.code, node);
    target.linker.Settle(target.generator.OpenLabels());
    return true;
  });
  while (SyntaxNode* child = list->GetFirstChild()) SyntaxNode::Detach(child);
}

// The nodes of one statement: first and the siblings after it.
void DropFrom(SyntaxNode* first) {
  while (first) {
    SyntaxNode* next = first->GetNext();
    SyntaxNode::Detach(first);
    first = next;
  }
}

bool BuildByStatement(CodeUnit& unit) {
  TokenStream stream(unit);
  if (!stream.Scan()) return false;
  if (unit.m_lua) DeLua::Run(stream, unit);
  ScriptGrExp parser(unit);
  if (!parser.BeginStream(stream)) return false;
  std::vector<std::unique_ptr<st_Target>> targets;
  targets.push_back(std::make_unique<st_Target>());
  st_Target& top = *targets.back();
  top.code = &unit;
  top.generator.Begin(unit);
  top.linker.Begin(unit);
  top.linker.SetErrorHold(&top.linkerOutput);
  // What generation says (its errors, the output of constant expressions it runs) waits until
  // the parse has reached the end: a parse error further down must stay the only message, and a
  // generation error must keep the linker quiet, as when each stage went over the whole file
  // before the next began.
  ScriptSystem::st_OutputHold generatorOutput;
  bool generated = true;
  for (;;) {
    const ScriptGrExp::en_Step step = parser.ParseNextStatement();
    if (step == ScriptGrExp::en_Step::FAILED) return false;
    if (step == ScriptGrExp::en_Step::END) break;
    // Once a piece failed to generate, or the parse reported an error, nothing more is generated.
    const bool build = generated && !parser.HasError();
    SyntaxNode* node = parser.StepNode();
    st_Target& target = *targets.back();
    SyntaxNode* list = target.code->m_asm.get();
    const cl_DirectLayout direct(target);
    switch (step) {
      case ScriptGrExp::en_Step::STATEMENT:
        if (build) {
          const bool firstOnly = parser.FirstNodeOnly();
          generated = Holding(generatorOutput, [&] {
            target.generator.BodyStatement(node);
            for (SyntaxNode* n = node; n; n = firstOnly ? nullptr : n->GetNext())
              if (!target.generator.Handle_Statement(n, list, *target.code)) return false;
            return true;
          });
          if (generated) Lay(target);
        }
        // The statement's tree is done with once its code is generated.
        DropFrom(node);
        break;
      case ScriptGrExp::en_Step::OPEN:
        if (build && node->GetType() == OT_FUNCDEF) {
          // The body around it gets the statement's line, as for any statement; the function
          // its unit, whose body follows a statement at a time.
          auto function = std::make_unique<st_Target>();
          function->code = &function->fn;
          generated = Holding(generatorOutput, [&] {
            target.generator.BodyStatement(node);
            return HiGrammar::EmitStatementLine(node, list, *target.code) &&
                   function->generator.BeginFunction(node, *target.code, function->fn);
          });
          if (generated) {
            Lay(target);
            Holding(function->linkerOutput, [&] {
              function->linker.Begin(function->fn);
              return true;
            });
            function->linker.SetErrorHold(&function->linkerOutput);
            targets.push_back(std::move(function));
          }
        } else if (build) {
          generated = Holding(generatorOutput, [&] {
            target.generator.BodyStatement(node);
            return target.generator.OpenStatement(node, list, *target.code);
          });
          if (generated) Lay(target);
        }
        break;
      case ScriptGrExp::en_Step::ELSE:
        if (build) {
          Holding(generatorOutput, [&] {
            target.generator.ElseStatement(list);
            return true;
          });
          Lay(target);
        }
        break;
      case ScriptGrExp::en_Step::CLOSE:
        if (build && node->GetType() == OT_FUNCDEF) {
          generated = Holding(generatorOutput, [&] {
            target.linkerOutput.Release();
            if (!target.linker.Finish(target.fn)) return false;
            HiGrammar::BindFunction(*targets[targets.size() - 2]->code, target.fn);
            return true;
          });
          targets.pop_back();
        } else if (build) {
          generated = Holding(generatorOutput, [&] { return target.generator.CloseStatement(list); });
          if (generated) Lay(target);
        }
        // The head, and what is left of its body, go.
        SyntaxNode::Detach(node);
        break;
      default:
        break;
    }
  }
  if (parser.HasError()) return false;
  generatorOutput.Release();
  if (!generated) return false;
  top.linkerOutput.Release();
  return top.linker.Finish(unit);
}

}  // namespace

bool BuildUnitCode(CodeUnit& unit) {
  unit.m_lua = IsLuaFileName(unit.m_fileName.c_str());
  if (g_wholeUnits || ScriptSystem::GetDumpSwitch()) return BuildWhole(unit);
  return BuildByStatement(unit);
}

void SetWholeUnitBuilds(bool on) { g_wholeUnits = on; }

}  // namespace KRX
