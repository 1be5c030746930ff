// The expression half of the code generator: value code in postfix order, short-circuit
// operators, variable references, calls, and constant expressions evaluated while compiling.
#include <cstring>
#include <string>

#include "KRX/BinCode.h"
#include "KRX/ByteCode.h"
#include "KRX/compiler/HiGrammar.h"
#include "KRX/compiler/Linker.h"
#include "KRX/Module.h"
#include "KRX/runtime/Thread.h"
#include "KRX/runtime/Types.h"

namespace KRX {

namespace {
// A constant expression may call script functions; one that never ends must not hang the compile.
constexpr int64_t kConstantStepBudget = 10'000'000;

// A string(const) value of text, which must outlive it.
Var LastingText(const char* text) {
  Var v;
  v.SetConstString(text);
  return v;
}

// The operand child ("val" node) of an expression node with evaluation index index, or null.
SyntaxNode* FindOperand(const SyntaxNode* node, int index) {
  for (SyntaxNode* c = node->GetFirstChild(); c; c = c->GetNext())
    if (c->GetType() == OT_VAL && c->GetValue().GetType() == VT_INT && c->GetValue().GetRawInt() == index) return c;
  return nullptr;
}

// True when the value of call is taken: an operand (an assignment's value too), an argument, a
// group, a returned value, an index or the condition of an "if" or "while". A call written as a
// statement of its own, or as a part of a "for" header, leaves its value unread.
bool CallValueTaken(const SyntaxNode* call) {
  const SyntaxNode* parent = call->GetParent();
  if (!parent) return false;
  if (parent->GetType() == OT_VAL) return true;
  if (parent->GetType() != OT_EXP || parent->GetFirstChild() != call || call->GetNext()) return false;
  const SyntaxNode* holder = parent->GetParent();
  if (!holder) return false;
  if (holder->GetType() == OT_PARAMS) return SyntaxNode::HasText(holder, "parambracket");
  if (holder->GetSubType() == OS_RETURN || holder->GetType() == OT_ID) return true;
  const SyntaxNode* statement = holder->GetParent();
  return holder->GetType() == OT_CHUNK && statement && statement->GetFirstChild() == holder &&
         (SyntaxNode::HasText(statement, "if") || SyntaxNode::HasText(statement, "while"));
}

// The script function an unqualified call of name reaches as the module stands while compiling
// (one defined earlier in the file, or in a loaded module), or null: a local of that name, a
// native, or a name bound only later.
const BinCode* KnownCallee(const BinCode* module, const char* name) {
  if (!name || FindSlot(module, name) >= 0) return nullptr;
  for (int depth = 0; module && depth < 256; ++depth, module = GetParent(module))
    if (const Var* v = module->Find(name)) {
      v = v->Deref();
      return v->GetTypeByte() == VT_MODULE ? v->GetModule() : nullptr;
    }
  return nullptr;
}

}  // namespace

bool HiGrammar::AssembleExpression(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  const char* file = unit.m_fileName.c_str();
  // 1. The operands, by evaluation index. Nearly every node has at most two; more are found
  // again by their index below rather than gathered into a list each time.
  SyntaxNode* vals[2] = {nullptr, nullptr};
  int valCount = 0;
  while (SyntaxNode* found = FindOperand(node, valCount)) {
    if (valCount < 2) vals[valCount] = found;
    ++valCount;
  }
  // 2. "a && b" and "a || b" skip b when a decides.
  SyntaxNode* first = node->GetFirstChild();
  if (valCount == 2 && first && (first->GetSubType() == OP_LOGICAL_AND || first->GetSubType() == OP_LOGICAL_OR) &&
      node->GetChildCount() == 3) {
    const bool isAnd = first->GetSubType() == OP_LOGICAL_AND;
    if (!AssembleExpression(vals[0], list, unit)) return false;
    const int n = ++m_labelCounter;
    const std::string label = (isAnd ? "and_" : "or_") + std::to_string(n) + "_out";
    EmitJump(list, isAnd ? OP_JUMP_FALSE_NOREMOVE : OP_JUMP_TRUE_NOREMOVE, label);
    if (!AssembleExpression(vals[1], list, unit)) return false;
    Emit(list, first->GetCommand());
    EmitLabel(list, label);
    return true;
  }
  // 3. Operands first, then the rest in order (postfix code).
  for (int index = 0; index < valCount; ++index)
    if (!AssembleExpression(index < 2 ? vals[index] : FindOperand(node, index), list, unit)) return false;
  for (SyntaxNode* c = node->GetFirstChild(); c; c = c->GetNext()) {
    const int type = c->GetType();
    const int subType = c->GetSubType();
    if (type == OT_VAL) continue;
    if (type == OT_EXP || type == OT_PARAMS) {
      if (!AssembleExpression(c, list, unit)) return false;
    } else if (subType == OS_LITERAL) {
      Emit(list, OP_PUSH_VALUE, c->GetValue());
    } else if (subType == OS_FUNC) {
      if (!Handle_FuncCall(c, list, unit)) return false;
    } else if (subType == OS_VAR) {
      if (!Handle_VarRef(c, list, unit)) return false;
    } else if (type == OT_BINARY || type == OT_PREFIX || type == OT_POSTFIX) {
      Emit(list, c->GetCommand());
    } else {
      ReportFileError(file, c->GetLine(), "Unable to assembly expression");
      return false;
    }
  }
  return true;
}

bool HiGrammar::Handle_Expression(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  SyntaxNode* group = EmitGroup(list, "expression");
  return AssembleExpression(node, group, unit);
}

bool HiGrammar::Handle_VarRef(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  const char* name = node->GetText();
  if (!name) name = "";
  SyntaxNode* moduleNode = SyntaxNode::FindModuleChild(node);
  const char* moduleName = moduleNode ? moduleNode->GetText() : nullptr;
  SyntaxNode* index = nullptr;
  for (SyntaxNode* c = node->GetFirstChild(); c; c = c->GetNext())
    if (c->GetType() == OT_EXP) {
      index = c;
      break;
    }
  int flags = 0;
  if (moduleName) flags |= PUSHVAR_MODULE | PUSHVAR_NAMED;
  if (index) flags |= PUSHVAR_INDEXED;
  int slot = -1;
  if (!moduleName) {
    slot = FindSlot(unit.m_module.get(), name);
    // A declaration's initializer: its target is the new slot, its value reads the name outside.
    if (m_shadow.init && slot == m_shadow.slot && std::strcmp(name, m_shadow.name) == 0) {
      if (m_shadow.targetTaken) slot = -1;
      m_shadow.targetTaken = true;
    }
    if (slot < 0) flags |= PUSHVAR_NAMED;
  }
  // The names are the syntax tree's texts, which outlive the code's layout: not copied.
  if (moduleName) Emit(list, OP_PUSH_VALUE, LastingText(moduleName), 1);
  if (index && !Handle_Expression(index, list, unit)) return false;
  if (flags & PUSHVAR_NAMED)
    Emit(list, OP_PUSH_VALUE, LastingText(name), 1);
  else
    Emit(list, OP_PUSH_VALUE, Var(slot), 1);
  Emit(list, OP_PUSH_VAR, Var(flags));
  return true;
}

bool HiGrammar::Handle_FuncCall(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  SyntaxNode* params = nullptr;
  for (SyntaxNode* c = node->GetFirstChild(); c; c = c->GetNext())
    if (c->GetType() == OT_PARAMS) {
      params = c;
      break;
    }
  if (!params) return false;
  const char* name = node->GetText();
  // A void function gives no value; the brace syntax says so where its value is taken (the Lua
  // syntax takes nil, as Lua does).
  if (!unit.m_lua && !SyntaxNode::FindModuleChild(node) && CallValueTaken(node)) {
    const BinCode* callee = KnownCallee(unit.m_module.get(), name);
    if (callee && callee->GetReturnType() == VT_NIL) {
      ReportFileError(unit.m_fileName.c_str(), node->GetLine(), "the void function '%s' gives no value", name);
      return false;
    }
  }
  SyntaxNode* group = IsDirect(list) ? list : EmitGroup(list, std::string("funccall ") + (name ? name : ""));
  Emit(group, OP_INIT_FUNC);
  for (SyntaxNode* arg = params->GetFirstChild(); arg; arg = arg->GetNext())
    if (!Handle_Statement(arg, group, unit)) return false;
  if (!Handle_VarRef(node, group, unit)) return false;
  Emit(group, OP_CALL);
  return true;
}

bool HiGrammar::EvaluateConstant(SyntaxNode* node, CodeUnit& unit, Var& result) {
  const char* file = unit.m_fileName.c_str();
  const int line = node->GetLine();
  result = Var();
  CodeUnit temp;
  temp.m_fileName = unit.m_fileName;
  temp.m_moduleName = unit.m_moduleName;
  temp.m_module = new BinCode();
  BinCode* module = temp.m_module.get();
  // The expression's value is returned whatever its type.
  module->SetReturnType(TYPE_AUTO);
  // Run-time errors of the expression name the file and line it was written in.
  module->FindOrCreate("~file", VT_STRING)->SetString(unit.m_fileName.c_str());
  temp.m_asm = SyntaxNode::Make(OT_REM, 0, "Asm", -1);
  if (line > 0) Emit(temp.m_asm.get(), OP_LINE, Var(line));
  Emit(temp.m_asm.get(), OP_INIT_FUNC);
  CreateVocabulary(module);
  if (!AssembleExpression(node, temp.m_asm.get(), unit)) {
    ReportFileError(file, line, "Unable to parse expression");
    return false;
  }
  SyntaxNode::AppendChild(temp.m_asm.get(), MakeInstruction(OP_RETURN, OS_RETURN).get());
  Linker linker;
  if (!linker.Link(temp)) {
    ReportFileError(file, line, "Unable compile expression");
    return false;
  }
  tRefPtr<Thread> thread(new Thread());
  thread->SetStepBudget(kConstantStepBudget);
  const bool ok = thread->Call(ScriptSystem::GetModule(), module, false, nullptr, 0);
  if (!ok || thread->GetState() != Thread::STATE_FINISHED) {
    ReportFileError(file, line, "Unable to evaluate expression");
    return false;
  }
  result.AssignOwned(thread->GetReturnValue());
  return true;
}

}  // namespace KRX
