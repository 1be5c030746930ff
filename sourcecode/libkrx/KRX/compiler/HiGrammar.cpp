/*
 * Turns the parser's syntax tree into an instruction listing: each statement handler appends
 * instruction nodes to a list, wrapping related code in OP_GROUP nodes that only shape the dump.
 * When the file-wide direct sink names a list, each emit goes straight to that sink's linker and
 * no nodes are built. Loops and switches name their labels from a per-generator counter and keep
 * break and continue targets on stacks. A function definition runs a fresh generator on a child
 * unit, links it and binds it into the enclosing module. OpenStatement, BodyStatement,
 * ElseStatement and CloseStatement build the same code as Handle_Statement for a statement read a
 * piece at a time, closing open statements innermost first.
 */
#include "KRX/compiler/HiGrammar.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "KRX/BinCode.h"
#include "KRX/ByteCode.h"
#include "KRX/compiler/Linker.h"
#include "KRX/compiler/FrontEnd.h"
#include "KRX/runtime/Types.h"
#include "base/String.h"

namespace KRX {

namespace {

// A label's name: format with each "%d" replaced by the next number. Every loop and branch
// names a few labels, so this stays off the general printf path, which cost several times more.
std::string FormatInt(const char* format, int a, int b = 0) {
  // Writing stops once out reaches buf + 40, leaving 24 bytes, enough for one more int (at most 11
  // characters); longer formats are cut short.
  char buf[64];
  char* out = buf;
  const int numbers[2] = {a, b};
  int next = 0;
  // Example: "case_%d_%d" with a = 3, b = 0 gives "case_3_0"; a third "%d" is copied as it stands,
  // since next is already 2.
  for (const char* f = format; *f && out < buf + 40; ++f) {
    if (f[0] == '%' && f[1] == 'd' && next < 2) {
      // to_chars writes no terminator; the end pointer it returns becomes the new write position.
      out = std::to_chars(out, buf + sizeof buf, numbers[next++]).ptr;
      ++f;
    } else {
      *out++ = *f;
    }
  }
  // Built from the range [buf, out), so the buffer never needs a terminating zero.
  return std::string(buf, out);
}

// Gives "" for a null node or a node without text, so callers can pass the result to strcmp,
// printf-style reports and string concatenation without checking.
const char* TextOf(const SyntaxNode* node) {
  const char* text = node ? node->GetText() : nullptr;
  return text ? text : "";
}

// Looks only at direct children, not deeper; null when node is null or no child has the type.
SyntaxNode* FirstChildOfType(const SyntaxNode* node, int type) {
  for (SyntaxNode* c = node ? node->GetFirstChild() : nullptr; c; c = c->GetNext())
    if (c->GetType() == type) return c;
  return nullptr;
}

// The type code of a type keyword; "bound" is the keyword the lexer knows for "bind".
int TypeCodeOf(const char* keyword) {
  if (keyword && std::strcmp(keyword, "bound") == 0) return VT_CFUNCTION;
  return TypeCodeFromName(keyword);
}

}  // namespace

// Searches from the last slot to the first, so when a name has several slots the most recently
// added one is found; -1 for a null module or name, or no match.
int FindSlot(const BinCode* module, const char* name) {
  if (!module || !name) return -1;
  const VarTable& table = module->GetVarTable();
  for (int i = table.GetCount() - 1; i >= 0; --i) {
    const char* slotName = table.GetName(i);
    if (slotName && std::strcmp(slotName, name) == 0) return i;
  }
  return -1;
}

namespace {
// Whether name is bound where a function of module looks past its own slots: in the modules
// around it, or among the built-in functions.
bool BoundOutside(const BinCode* module, const char* name) {
  // The walk starts at the module's parent, not the module itself, and ends with root set to the
  // outermost module.
  const BinCode* root = nullptr;
  for (const BinCode* m = module ? GetParent(module) : nullptr; m; m = GetParent(m)) {
    if (m->Find(name)) return true;
    root = m;
  }
  // The outermost module's "~bind" variable holds the module of built-in functions; without it
  // only the enclosing modules count.
  const Var* bind = root ? root->Find("~bind") : nullptr;
  const BinCode* natives = bind ? bind->GetModule() : nullptr;
  return natives && natives->Find(name);
}
}  // namespace

// ---- instruction nodes

namespace {
// One pointer for the whole file, seen by every generator, the nested ones of Handle_FuncDef
// included; only the single list it names is direct, so any other list still collects nodes.
const HiGrammar::st_Direct* g_direct = nullptr;
// The sink of list when it goes straight to a linker, else null.
const HiGrammar::st_Direct* DirectFor(const SyntaxNode* list) {
  // Compares by address, so only that exact list goes direct, never a group made inside it.
  return g_direct && list == g_direct->list ? g_direct : nullptr;
}
}  // namespace

void HiGrammar::SetDirect(const st_Direct* direct) { g_direct = direct; }
const HiGrammar::st_Direct* HiGrammar::GetDirect() { return g_direct; }
bool HiGrammar::IsDirect(const SyntaxNode* list) { return DirectFor(list) != nullptr; }

// The node's line is set to -1, marking it as generated rather than read from the source; its text
// is the opcode's command name.
SyntaxNodePtr HiGrammar::MakeInstruction(int opcode, int subType) {
  t_Operation row;
  row.type = OT_NONE;
  row.subType = subType;
  row.command = opcode;
  row.text = GetCommandName(opcode);
  SyntaxNodePtr node(new SyntaxNode(row, Var()));
  node->SetLine(-1);
  return node;
}

// Each of these returns the node emitted, or list itself when list goes straight to a linker:
// only the switch keeps a node to fill in later, and it makes its own list for that.
SyntaxNode* HiGrammar::Emit(SyntaxNode* list, int opcode, int subType) {
  // In direct mode a group becomes nothing, because groups make no code; returning list itself
  // keeps the instructions later emitted "into the group" going direct too.
  if (const st_Direct* direct = DirectFor(list)) {
    Var none;
    if (opcode != OP_GROUP) direct->linker->Instruction(*direct->unit, opcode, none, -1);
    return list;
  }
  SyntaxNodePtr node = MakeInstruction(opcode, subType);
  SyntaxNode::AppendChild(list, node.get());
  return node.get();
}

// The linker is handed a copy, so the caller's operand stays as it was.
SyntaxNode* HiGrammar::Emit(SyntaxNode* list, int opcode, const Var& operand, int subType) {
  if (const st_Direct* direct = DirectFor(list)) {
    Var copy(operand);
    direct->linker->Instruction(*direct->unit, opcode, copy, -1);
    return list;
  }
  // Builds the bare node through the overload above, then stores the operand as the node's value.
  SyntaxNode* node = Emit(list, opcode, subType);
  node->SetValue(operand);
  return node;
}

// The rvalue overload hands the operand to the linker, or moves it into the node, without an extra
// copy.
SyntaxNode* HiGrammar::Emit(SyntaxNode* list, int opcode, Var&& operand, int subType) {
  if (const st_Direct* direct = DirectFor(list)) {
    direct->linker->Instruction(*direct->unit, opcode, operand, -1);
    return list;
  }
  SyntaxNode* node = Emit(list, opcode, subType);
  node->GetValue() = std::move(operand);
  return node;
}

// The text is stored as its own string, so a temporary std::string may be passed.
SyntaxNode* HiGrammar::EmitGroup(SyntaxNode* list, const std::string& text) {
  if (DirectFor(list)) return list;
  SyntaxNode* node = Emit(list, OP_GROUP);
  node->GetValue().SetString(text.c_str());
  return node;
}

// SetConstString keeps the pointer, so lastingText must live as long as the node, for example a
// string literal.
SyntaxNode* HiGrammar::EmitGroup(SyntaxNode* list, const char* lastingText) {
  if (DirectFor(list)) return list;
  SyntaxNode* node = Emit(list, OP_GROUP);
  node->GetValue().SetConstString(lastingText);
  return node;
}

SyntaxNode* HiGrammar::EmitLabel(SyntaxNode* list, const std::string& name) {
  if (const st_Direct* direct = DirectFor(list)) {
    direct->linker->Label(*direct->unit, name.c_str(), -1);
    return list;
  }
  SyntaxNode* node = Emit(list, OP_LABEL);
  node->GetValue().SetLabel(name.c_str());
  return node;
}

// The jump's target is kept as a label name; the linker resolves names, so a jump may name a label
// that is emitted later.
SyntaxNode* HiGrammar::EmitJump(SyntaxNode* list, int opcode, const std::string& name) {
  if (const st_Direct* direct = DirectFor(list)) {
    direct->linker->Jump(opcode, name);
    return list;
  }
  SyntaxNode* node = Emit(list, opcode);
  node->GetValue().SetLabel(name.c_str());
  return node;
}

// ---- driver

bool HiGrammar::Generate(CodeUnit& unit) {
  // Label numbering restarts at 1 for each generation; labels only have to be unique within one
  // listing.
  m_labelCounter = 0;
  return GenerateBody(unit);
}

void HiGrammar::Begin(CodeUnit& unit) {
  // Prepares an empty listing for the piece-at-a-time path, which has no tree to walk.
  m_labelCounter = 0;
  unit.m_asm = SyntaxNode::Make(OT_REM, 0, "Asm", -1);
}

// Does not reset the label counter: BeginFunction resets it before numbering the defaults, and the
// body continues from there.
bool HiGrammar::GenerateBody(CodeUnit& unit) {
  SyntaxNode* tree = unit.m_tree.get();
  if (!tree) return false;
  // Each call replaces any earlier listing in unit.m_asm.
  unit.m_asm = SyntaxNode::Make(OT_REM, 0, "Asm", -1);
  for (SyntaxNode* node = tree->GetFirstChild(); node; node = node->GetNext())
    if (!Handle_Statement(node, unit.m_asm.get(), unit)) return false;
  return true;
}

// ---- statements

bool HiGrammar::EmitStatementLine(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  // Generated nodes carry line -1; every statement handled here must come with a source line of 1
  // or more for its OP_LINE.
  if (node->GetLine() < 1) {
    ReportFileError(unit.m_fileName.c_str(), -1, "Line informations missing");
    return false;
  }
  Emit(list, OP_LINE, Var(node->GetLine()));
  return true;
}

bool HiGrammar::Handle_Statement(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  // Only a declaration's own initializer (with the statements inside it, a call's arguments)
  // reads around its new slot, and is done with it after it: its node may be freed, and its
  // address taken again.
  if (m_shadow.init && !m_shadow.inInit && m_shadow.init != node) m_shadow = st_Shadow();
  // The guard clears m_shadow on every return path of the initializer's own statement, the error
  // returns included.
  struct st_ShadowEnd {
    st_Shadow& shadow;
    bool own;
    ~st_ShadowEnd() {
      if (own) shadow = st_Shadow();
    }
  } shadowEnd{m_shadow, m_shadow.init == node && !m_shadow.inInit};
  // Marks the initializer as being compiled, so the statements nested inside it keep the record
  // through the check above.
  if (shadowEnd.own) m_shadow.inInit = true;
  const char* file = unit.m_fileName.c_str();
  if (!EmitStatementLine(node, list, unit)) return false;
  const int type = node->GetType();
  const int subType = node->GetSubType();
  // A declaration succeeds when Handle_New returns its variable.
  if (type == OT_NEW) return Handle_New(node, list, unit, false) != nullptr;
  if (type == OT_ASSIGN) return Handle_Assign(node, list, unit);
  // A chunk's text picks its kind; a chunk with any other text is a plain block.
  if (type == OT_CHUNK) {
    if (SyntaxNode::HasText(node, "if")) return Handle_If(node, list, unit);
    if (SyntaxNode::HasText(node, "for")) return Handle_For(node, list, unit);
    if (SyntaxNode::HasText(node, "while")) return Handle_While(node, list, unit);
    if (SyntaxNode::HasText(node, "switch")) return Handle_Switch(node, list, unit);
    return Handle_Chunk(node, list, unit);
  }
  // Calls are told by subtype, which is tested before the node's type, so a call goes to
  // Handle_FuncCall whatever its type.
  if (subType == OS_FUNC) return Handle_FuncCall(node, list, unit);
  if (type == OT_EXP) return Handle_Expression(node, list, unit);
  if (type == OT_FUNCDEF) return Handle_FuncDef(node, list, unit);
  if (subType == OS_RETURN) return Handle_Return(node, list, unit);
  if (subType == OS_BREAK) return Handle_Break(node, list, unit);
  if (subType == OS_BREAKOUT) return Handle_BreakOut(node, list, unit);
  if (subType == OS_CONTINUE) return Handle_Continue(node, list, unit);
  if (type == OT_LVAL) {
    ReportFileError(file, node->GetLine(), "Unexpected lvalue found");
    return false;
  }
  ReportFileError(file, node->GetLine(), "unable to parse expression");
  return false;
}

// Declares one variable: at module level (not a parameter) a named symbol of the module; otherwise
// a slot of the module's variable table, addressed by index. Parameters emit no code, so
// BeginFunction passes a null list. Returns the variable, or null after a failure.
Var* HiGrammar::Handle_New(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit, bool isParameter) {
  const char* file = unit.m_fileName.c_str();
  const int line = node->GetLine();
  SyntaxNode* typeNode = FirstChildOfType(node, OT_TYPE);
  SyntaxNode* lval = FirstChildOfType(node, OT_LVAL);
  if (!typeNode || !lval) {
    ReportFileError(file, line, "HiGrammar::Handle_New : Fatal - wrong format found");
    return nullptr;
  }
  SyntaxNode* id = FirstChildOfType(lval, OT_ID);
  if (!id) {
    ReportFileError(file, line, "HiGrammar::Handle_New : Fatal - wrong format found");
    return nullptr;
  }
  SyntaxNode* size = FirstChildOfType(id, OT_EXP);
  const char* keyword = TextOf(typeNode);
  const int code = TypeCodeOf(keyword);
  if (code < 0) {
    ReportFileError(file, line, "HiGrammar::Handle_New : Fatal - unknown vartype found '%s'", keyword);
    return nullptr;
  }
  const char* name = TextOf(id);
  BinCode* module = unit.m_module.get();
  const bool symbol = unit.m_moduleLevel && !isParameter;

  // A size child makes an array declaration; the size must evaluate to a constant that is neither
  // nil nor a non-empty array, else null is returned with no report.
  if (size) {
    Var n;
    if (!EvaluateConstant(size, unit, n)) return nullptr;
    if (n.IsNil() || (n.IsArray() && n.GetArraySize() > 0)) return nullptr;
    const int count = n.ToInt();
    Var* slot = nullptr;
    int index = -1;
    if (symbol) {
      // A module-level array replaces whatever the symbol held: it becomes a non-auto nil until
      // its size is set.
      slot = module->FindOrCreate(name, 0);
      slot->SetType(VT_NIL);
      slot->SetAuto(false);
    } else {
      slot = module->GetVarTable().AddVariable(name, VT_NIL, index);
    }
    if (!slot) return nullptr;
    if (isParameter) {
      // The parameter's declared type word packs the masked type code, the array flag and the
      // element count from bit 8 up; a count of 4 adds 4 << 8 = 1024.
      uint32_t word = uint32_t(code & VF_TYPEMASK) | VF_ARRAY | (uint32_t(count) << 8);
      slot->SetUninitializedParam(word);
      return slot;
    }
    // Only a positive count emits code: a group that calls SetSize with the count on the new
    // variable. A count of 0 leaves a nil slot without an array type.
    if (count > 0) {
      slot->SetArrayType(code);
      SyntaxNode* group = EmitGroup(list, "");
      Emit(group, OP_INIT_FUNC);
      if (symbol) {
        // A symbol is pushed by its name and a local by its slot index; the second operand of
        // OP_PUSH_VAR selects which.
        Emit(group, OP_PUSH_VALUE, Var(name), 1);
        Emit(group, OP_PUSH_VAR, Var(PUSHVAR_NAMED));
      } else {
        Emit(group, OP_PUSH_VALUE, Var(index), 1);
        Emit(group, OP_PUSH_VAR, Var(0));
      }
      Emit(group, OP_PUSH_VALUE, Var(count));
      Emit(group, OP_PUSH_VALUE, Var("SetSize"), 1);
      Emit(group, OP_PUSH_VAR, Var(PUSHVAR_NAMED));
      Emit(group, OP_CALL);
    }
    return slot;
  }
  // A name that has a module child is refused here.
  if (SyntaxNode::FindModuleChild(id)) {
    ReportFileError(file, line, "HiGrammar::Handle_New : Module vars are not supported yet.");
    return nullptr;
  }
  // An earlier declaration of the name must agree in type.
  Var* existing = nullptr;
  // Symbols are looked up by name in the module, locals by slot in the variable table; a
  // redeclaration must then pass the checks below.
  if (symbol) {
    existing = module->Find(name);
  } else {
    int slotIndex = FindSlot(module, name);
    existing = slotIndex >= 0 ? module->GetVarTable().GetVariable(slotIndex) : nullptr;
  }
  if (existing) {
    // The Lua syntax's local declared again takes the variable it shadows, a parameter too: its
    // value is read from the earlier one ("local n = n + 1"), and the rewrite's temporaries of
    // each list assignment are the same few variables.
    const bool luaAgain =
        unit.m_lua && code == TYPE_AUTO && !isParameter && !symbol &&
        (existing->GetType() == VT_UNINITPARAM ? existing->GetDeclaredTypeWord() == uint32_t(TYPE_AUTO & VF_TYPEMASK)
                                               : existing->IsAuto());
    if (luaAgain) return existing;
    // An untyped declaration agrees only with an earlier auto variable; a typed one only with an
    // earlier one of exactly that type.
    const bool agrees = code == TYPE_AUTO ? existing->IsAuto() : existing->GetType() == code;
    if (!agrees) {
      ReportFileError(file, line, "HiGrammar::Handle_New : double declaration of local variable %s with different types",
                      name);
      return nullptr;
    }
  }
  // An existing symbol keeps its type; only a new one takes the declared type.
  if (symbol) {
    Var* v = module->FindOrCreate(name, 0);
    if (!existing) v->SetType(code);
    return v;
  }
  int index = -1;
  // A parameter's slot starts as nil and carries its declared type as an uninitialized parameter
  // until a value arrives.
  Var* slot = module->GetVarTable().AddVariable(name, isParameter ? VT_NIL : code, index);
  if (!slot) {
    ReportFileError(file, line, "too many variables in one function");
    return nullptr;
  }
  if (isParameter) slot->SetUninitializedParam(uint32_t(code & VF_TYPEMASK));
  // A Lua local whose name is also bound outside the function, and whose initializer starts with
  // that same name, is recorded in m_shadow with the initializer node, the name and the new slot's
  // index, for the code compiling that initializer to consult.
  if (unit.m_lua && !isParameter && BoundOutside(module, name)) {
    const SyntaxNode* init = node->GetNext();
    const SyntaxNode* target = init && init->GetType() == OT_EXP ? FirstChildOfType(init, OT_VAL) : nullptr;
    target = target ? FirstChildOfType(target, OT_ID) : nullptr;
    if (target && std::strcmp(TextOf(target), name) == 0) m_shadow = st_Shadow{init, name, index, false, false};
  }
  return slot;
}

bool HiGrammar::Handle_Assign(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  // The parser writes assignments as expressions; a kind-11 node is compiled target first, as
  // "=" expects the reference below the value.
  SyntaxNode* lval = FirstChildOfType(node, OT_LVAL);
  // The target must be a plain identifier inside the lvalue; any other shape is reported as a
  // format error.
  SyntaxNode* id = lval ? FirstChildOfType(lval, OT_ID) : nullptr;
  SyntaxNode* exp = FirstChildOfType(node, OT_EXP);
  if (!id || !exp) {
    ReportFileError(unit.m_fileName.c_str(), node->GetLine(), "HiGrammar::Handle_Assign : Fatal - wrong format found");
    return false;
  }
  if (!Handle_VarRef(id, list, unit)) return false;
  if (!Handle_Expression(exp, list, unit)) return false;
  Emit(list, OP_ASSIGN);
  return true;
}

// In direct mode the statements go straight to the list; otherwise they go under a group "chunk
// <text>". Either way OP_EOC closes the block and clears the value stack.
bool HiGrammar::Handle_Chunk(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  SyntaxNode* group = IsDirect(list) ? list : EmitGroup(list, std::string("chunk ") + TextOf(node));
  for (SyntaxNode* child = node->GetFirstChild(); child; child = child->GetNext())
    if (!Handle_Statement(child, group, unit)) return false;
  Emit(group, OP_EOC);
  return true;
}

// Layout: condition, OP_JUMP_FALSE if_n_false, then-statement; with an else: OP_JUMP if_n_out,
// if_n_false:, else-statement, if_n_out:; without an else only if_n_false: follows. For n = 2 the
// labels are "if_2_false" and "if_2_out".
bool HiGrammar::Handle_If(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  SyntaxNode* cond = node->GetFirstChild();
  SyntaxNode* thenChunk = cond ? cond->GetNext() : nullptr;
  SyntaxNode* elseChunk = thenChunk ? thenChunk->GetNext() : nullptr;
  // A missing condition or then-part fails without a report.
  if (!cond || !thenChunk) return false;
  // The number is taken before the nested statements are compiled, so an inner if gets a larger
  // number and labels never collide.
  const int n = ++m_labelCounter;
  SyntaxNode* group = IsDirect(list) ? list : EmitGroup(list, FormatInt("if_%d", n));
  if (!IfCondition(cond, group, unit, n)) return false;
  if (!Handle_Statement(thenChunk, group, unit)) return false;
  // An else chunk with no statement inside counts as no else.
  if (!elseChunk || !elseChunk->GetFirstChild()) {
    EmitLabel(group, FormatInt("if_%d_false", n));
    return true;
  }
  IfElse(group, n);
  if (!Handle_Statement(elseChunk->GetFirstChild(), group, unit)) return false;
  EmitLabel(group, FormatInt("if_%d_out", n));
  return true;
}

// The condition's children are compiled as statements; the jump to if_n_false consumes the value
// they leave.
bool HiGrammar::IfCondition(SyntaxNode* cond, SyntaxNode* list, CodeUnit& unit, int n) {
  for (SyntaxNode* child = cond->GetFirstChild(); child; child = child->GetNext())
    if (!Handle_Statement(child, list, unit)) return false;
  EmitJump(list, OP_JUMP_FALSE, FormatInt("if_%d_false", n));
  return true;
}

void HiGrammar::IfElse(SyntaxNode* list, int n) {
  EmitJump(list, OP_JUMP, FormatInt("if_%d_out", n));
  EmitLabel(list, FormatInt("if_%d_false", n));
}

bool HiGrammar::Handle_Switch(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  // The jump table can only be filled once every case value is known and sorted, which needs the
  // table nodes to exist; so the switch is built as nodes in a list of its own and then each node
  // is passed to the linker in order.
  if (const st_Direct* direct = DirectFor(list)) {
    // The table's entries are filled in once the cases are sorted: the switch is made as nodes,
    // then laid out.
    const st_Direct sink = *direct;
    SyntaxNodePtr held = SyntaxNode::Make(OT_REM, 0, "switch", -1);
    const bool ok = Handle_Switch(node, held.get(), unit);
    if (ok)
      for (SyntaxNode* n = held->GetFirstChild(); n; n = n->GetNext()) sink.linker->Emit(*sink.unit, n);
    return ok;
  }
  const char* file = unit.m_fileName.c_str();
  const int n = ++m_labelCounter;
  SyntaxNode* value = node->GetFirstChild();
  if (!value) {
    ReportFileError(file, node->GetLine(), "HiGrammar::Handle_Switch: Invalid node structure");
    return false;
  }
  SyntaxNode* defaultNode = nullptr;
  std::vector<SyntaxNode*> cases;
  // Every child after the value must be a "case" or "default" keyword node; at most one default is
  // allowed.
  for (SyntaxNode* child = value->GetNext(); child; child = child->GetNext()) {
    const bool isCase = SyntaxNode::HasText(child, "case");
    const bool isDefault = SyntaxNode::HasText(child, "default");
    if (child->GetSubType() != OS_KEYWORD || (!isCase && !isDefault)) {
      ReportFileError(file, child->GetLine(), "HiGrammar::Handle_Switch: Invalid node structure");
      return false;
    }
    if (isDefault) {
      if (defaultNode) {
        ReportFileError(file, child->GetLine(), "two default statement found");
        return false;
      }
      defaultNode = child;
    } else {
      cases.push_back(child);
    }
  }
  const int k = int(cases.size());
  // A switch with no cases and no default produces no code, not even the evaluation of its value.
  if (k == 0 && !defaultNode) return true;
  const std::string out = FormatInt("switch_%d_out", n);
  // A break inside the switch leaves it; every failure after this point goes through fail, which
  // pops this target again.
  m_breakTargets.push_back(out);
  auto fail = [this]() {
    m_breakTargets.pop_back();
    return false;
  };
  if (!Handle_Expression(value, list, unit)) return fail();
  // Layout: value, OP_SWITCH k, k table entries, the default's statements, OP_JUMP switch_n_out,
  // then each case as label, OP_DATA value and its statements, and finally switch_n_out:. No jump
  // is emitted between case bodies.
  Emit(list, OP_SWITCH, Var(k));
  std::vector<SyntaxNode*> table;
  std::vector<st_Case> entries(static_cast<size_t>(k));
  for (int i = 0; i < k; ++i) {
    // The table entries are emitted empty; their labels are set below once the cases are sorted.
    table.push_back(Emit(list, OP_LABEL_TAB));
    entries[size_t(i)].index = i;
    entries[size_t(i)].label = FormatInt("case_%d_%d", n, i);
  }
  if (defaultNode) {
    for (SyntaxNode* child = defaultNode->GetFirstChild(); child; child = child->GetNext())
      if (!Handle_Statement(child, list, unit)) {
        ReportFileError(file, child->GetLine(), "unable to compile case code block");
        return fail();
      }
  }
  EmitJump(list, OP_JUMP, out);
  for (int i = 0; i < k; ++i) {
    if (!Handle_Case(entries[size_t(i)], cases[size_t(i)], list, unit)) return fail();
    // Two values are equal when neither compares less than the other; each case is checked against
    // all earlier ones, so a duplicate is reported at its second occurrence.
    for (int j = 0; j < i; ++j) {
      const Var& a = entries[size_t(i)].value;
      const Var& b = entries[size_t(j)].value;
      if (!Var::CompareLess(a, b) && !Var::CompareLess(b, a)) {
        ReportFileError(file, cases[size_t(i)]->GetLine(), "case value %s is defined twice", a.ToText().c_str());
        return fail();
      }
    }
  }
  std::vector<st_Case*> sorted;
  for (st_Case& e : entries) sorted.push_back(&e);
  // The table is ordered by case value. Example: cases 5, 1, 3 are named case_n_0, case_n_1,
  // case_n_2, and the table holds case_n_1, case_n_2, case_n_0.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const st_Case* a, const st_Case* b) { return Var::CompareLess(a->value, b->value); });
  for (int i = 0; i < k; ++i) {
    Var label;
    label.SetLabel(sorted[size_t(i)]->label.c_str());
    table[size_t(i)]->SetValue(label);
  }
  EmitLabel(list, out);
  m_breakTargets.pop_back();
  return true;
}

bool HiGrammar::Handle_Case(st_Case& entry, SyntaxNode* caseNode, SyntaxNode* list, CodeUnit& unit) {
  const char* file = unit.m_fileName.c_str();
  // The case node's first child is its value; the statements after it form the case's body.
  SyntaxNode* value = caseNode->GetFirstChild();
  const int line = value ? value->GetLine() : caseNode->GetLine();
  // entry.value is filled by constant evaluation, so the value must be known at compile time.
  if (!value || !EvaluateConstant(value, unit, entry.value)) {
    ReportFileError(file, line, "case value is not constant");
    return false;
  }
  if (entry.value.IsNil()) {
    ReportFileError(file, line, "case value is nil");
    return false;
  }
  EmitLabel(list, entry.label);
  // The value is also written into the code after the case's label.
  Emit(list, OP_DATA, entry.value);
  for (SyntaxNode* child = value->GetNext(); child; child = child->GetNext())
    if (!Handle_Statement(child, list, unit)) {
      ReportFileError(file, child->GetLine(), "unable to compile case code block");
      return false;
    }
  return true;
}

namespace {

// The parts of a for's header: the parser gives every part an exp, an empty one for a part left
// out; null for those.
void ForParts(const SyntaxNode* header, SyntaxNode* parts[3]) {
  // A header with fewer than three children leaves the remaining parts null; any children after
  // the third are ignored.
  parts[0] = parts[1] = parts[2] = nullptr;
  int i = 0;
  for (SyntaxNode* part = header->GetFirstChild(); part && i < 3; part = part->GetNext(), ++i)
    if (part->GetFirstChild()) parts[i] = part;
}

// Whether a for's body is a block of its own, which clears the value stack at its end.
bool IsBlockBody(const SyntaxNode* body) {
  return body && body->GetType() == OT_CHUNK && !SyntaxNode::HasText(body, "if") &&
         !SyntaxNode::HasText(body, "for") && !SyntaxNode::HasText(body, "while") &&
         !SyntaxNode::HasText(body, "switch");
}

}  // namespace

// Layout: init, for_n:, condition, OP_JUMP_FALSE for_n_out, body, for_n_contine:, step, OP_JUMP
// for_n, for_n_out:.
bool HiGrammar::Handle_For(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  SyntaxNode* header = node->GetFirstChild();
  SyntaxNode* body = header ? header->GetNext() : nullptr;
  if (!header || !body) return false;
  SyntaxNode* parts[3];
  ForParts(header, parts);
  const int n = ++m_labelCounter;
  // The loop's targets are pushed before its code is made, so break and continue inside the body
  // find them; the lambda lets LeaveLoop run on every return.
  EnterLoop("for", n);
  bool ok = [&]() {
    SyntaxNode* group = IsDirect(list) ? list : EmitGroup(list, FormatInt("for_%d", n));
    if (!ForHead(parts, group, unit, n)) return false;
    if (!Handle_Statement(body, group, unit)) return false;
    // A body without braces has no block of its own to clear the value stack; without this
    // every pass would leave its statement's values behind until the stack runs out.
    if (!IsBlockBody(body)) Emit(group, OP_EOC);
    return ForTail(parts, group, unit, n);
  }();
  LeaveLoop();
  return ok;
}

bool HiGrammar::ForHead(SyntaxNode* const parts[3], SyntaxNode* list, CodeUnit& unit, int n) {
  // The init part runs once, before the loop label.
  if (parts[0] && !Handle_Expression(parts[0], list, unit)) return false;
  EmitLabel(list, FormatInt("for_%d", n));
  // Without a condition no exit jump is made: only a break or a return leaves the loop.
  if (parts[1]) {
    if (!Handle_Expression(parts[1], list, unit)) return false;
    EmitJump(list, OP_JUMP_FALSE, FormatInt("for_%d_out", n));
  }
  return true;
}

bool HiGrammar::ForTail(SyntaxNode* const parts[3], SyntaxNode* list, CodeUnit& unit, int n) {
  // Continue jumps here, so the step part still runs before the next test.
  EmitLabel(list, FormatInt("for_%d_contine", n));
  if (parts[2] && !Handle_Expression(parts[2], list, unit)) return false;
  EmitJump(list, OP_JUMP, FormatInt("for_%d", n));
  EmitLabel(list, FormatInt("for_%d_out", n));
  return true;
}

// Layout: while_n:, condition, OP_JUMP_FALSE while_n_out, body chunk, while_n_contine:, OP_JUMP
// while_n, while_n_out:. A missing condition or body fails without a report.
bool HiGrammar::Handle_While(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  SyntaxNode* cond = node->GetFirstChild();
  SyntaxNode* body = cond ? cond->GetNext() : nullptr;
  if (!body) return false;
  const int n = ++m_labelCounter;
  EnterLoop("while", n);
  bool ok = [&]() {
    SyntaxNode* group = IsDirect(list) ? list : EmitGroup(list, FormatInt("while_%d", n));
    if (!WhileHead(cond, group, unit, n)) return false;
    // The body is always compiled as a chunk, whose OP_EOC clears the value stack on each pass.
    if (!Handle_Chunk(body, group, unit)) return false;
    WhileTail(group, n);
    return true;
  }();
  LeaveLoop();
  return ok;
}

bool HiGrammar::WhileHead(SyntaxNode* cond, SyntaxNode* list, CodeUnit& unit, int n) {
  EmitLabel(list, FormatInt("while_%d", n));
  for (SyntaxNode* child = cond->GetFirstChild(); child; child = child->GetNext())
    if (!Handle_Statement(child, list, unit)) return false;
  EmitJump(list, OP_JUMP_FALSE, FormatInt("while_%d_out", n));
  return true;
}

void HiGrammar::WhileTail(SyntaxNode* list, int n) {
  EmitLabel(list, FormatInt("while_%d_contine", n));
  EmitJump(list, OP_JUMP, FormatInt("while_%d", n));
  EmitLabel(list, FormatInt("while_%d_out", n));
}

void HiGrammar::EnterLoop(const char* kind, int n) {
  // These names must match the labels the heads and tails build: for n = 3, "while_3_contine" and
  // "while_3_out".
  const std::string name = std::string(kind) + "_" + std::to_string(n);
  m_continueTargets.push_back(name + "_contine");
  m_breakTargets.push_back(name + "_out");
}

void HiGrammar::LeaveLoop() {
  m_continueTargets.pop_back();
  m_breakTargets.pop_back();
}

bool HiGrammar::Jump(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit, const std::string* target) {
  // A null target means there is no enclosing loop or switch to jump to.
  if (!target) {
    ReportFileError(unit.m_fileName.c_str(), node->GetLine(), "unexpected continue");
    return false;
  }
  EmitJump(list, OP_JUMP, *target);
  return true;
}

bool HiGrammar::Handle_Break(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  // Break leaves the innermost loop or switch; break-out, using front(), leaves the outermost one.
  return Jump(node, list, unit, m_breakTargets.empty() ? nullptr : &m_breakTargets.back());
}
bool HiGrammar::Handle_BreakOut(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  return Jump(node, list, unit, m_breakTargets.empty() ? nullptr : &m_breakTargets.front());
}
bool HiGrammar::Handle_Continue(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  // Switches push no continue target, so a continue inside a switch goes to the enclosing loop.
  return Jump(node, list, unit, m_continueTargets.empty() ? nullptr : &m_continueTargets.back());
}

bool HiGrammar::Handle_Return(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  // Return values are pushed after OP_INIT_FUNC and taken by OP_RETURN; with no params and no
  // expression the return carries no value.
  Emit(list, OP_INIT_FUNC);
  if (SyntaxNode* params = FirstChildOfType(node, OT_PARAMS)) {
    // Each returned value is compiled as a statement, so each one emits its own OP_LINE first.
    for (SyntaxNode* child = params->GetFirstChild(); child; child = child->GetNext())
      if (!Handle_Statement(child, list, unit)) return false;
  } else if (SyntaxNode* exp = FirstChildOfType(node, OT_EXP)) {
    if (!Handle_Expression(exp, list, unit)) return false;
  }
  Emit(list, OP_RETURN);
  return true;
}

bool HiGrammar::BeginFunction(SyntaxNode* node, CodeUnit& unit, CodeUnit& fn) {
  const char* name = TextOf(node);
  SyntaxNode* params = FirstChildOfType(node, OT_PARAMS);
  SyntaxNode* typeNode = FirstChildOfType(node, OT_TYPE);

  // The function body is the definition's chunk; when it is missing GenerateBody fails on the null
  // tree.
  fn.m_tree = FirstChildOfType(node, OT_CHUNK);
  fn.m_fileName = unit.m_fileName;
  fn.m_moduleName = unit.m_moduleName;
  fn.m_lua = unit.m_lua;
  // The function gets a module of its own whose parent is the enclosing module, which is where
  // BoundOutside and name lookup walk upward.
  fn.m_module = new BinCode();
  BinCode* module = fn.m_module.get();
  module->SetParent(unit.m_module.get());
  // "~f" holds the function's name, which BindFunction reads back.
  module->FindOrCreate("~f", VT_STRING)->SetString(name);

  // Without a declared type the return type is 0.
  int returnType = 0;
  if (typeNode) {
    returnType = TypeCodeOf(TextOf(typeNode));
    if (returnType < 0) {
      ReportFileError(unit.m_fileName.c_str(), node->GetLine(),
                      "HiGrammar::Handle_New : Fatal - unknown vartype found '%s'", TextOf(typeNode));
      return false;
    }
  }
  module->SetReturnType(returnType);
  // One generator numbers the defaults and then the body, so their labels never collide in the
  // function's one label table.
  m_labelCounter = 0;
  if (params && params->GetFirstChild()) {
    int count = 0;
    for (SyntaxNode* child = params->GetFirstChild(); child; child = child->GetNext()) {
      if (!Handle_New(child, nullptr, fn, true)) return false;
      ++count;
      SyntaxNode* next = child->GetNext();
      // An expression right after a parameter is its default value; it is compiled into
      // fn.m_defaults and skipped, so count counts parameters only.
      if (next && next->GetType() == OT_EXP) {
        if (!fn.m_defaults) fn.m_defaults = SyntaxNode::Make(OT_REM, 0, "asm", -1);
        if (!Handle_Expression(next, fn.m_defaults.get(), fn)) return false;
        child = next;
      }
    }
    module->SetParamCount(count);
  }
  fn.m_asm = SyntaxNode::Make(OT_REM, 0, "Asm", -1);
  return true;
}

// Binds the linked function into the enclosing module as a module variable under the name kept in
// "~f", or "" when it is missing.
void HiGrammar::BindFunction(CodeUnit& unit, CodeUnit& fn) {
  const Var* name = fn.m_module->Find("~f");
  const char* text = name ? name->GetString() : nullptr;
  unit.m_module->FindOrCreate(text ? text : "", VT_MODULE)->SetModule(fn.m_module.get());
}

// The definition emits nothing into the caller's list: a fresh generator keeps the caller's label
// counter and loop stacks untouched, and the function is bound only after it links.
bool HiGrammar::Handle_FuncDef(SyntaxNode* node, SyntaxNode*, CodeUnit& unit) {
  CodeUnit fn;
  HiGrammar generator;
  if (!generator.BeginFunction(node, unit, fn) || !generator.GenerateBody(fn)) return false;
  if (ScriptSystem::GetDumpSwitch())
    SyntaxNode::DumpToFile(fn.m_asm.get(),
                           StageDumpPath(unit.m_moduleName, (TextOf(node) + std::string("_asm")).c_str()));
  Linker linker;
  if (!linker.Link(fn)) return false;
  BindFunction(unit, fn);
  return true;
}

// ---- statements read a piece at a time
// The same code as Handle_Statement gives the whole statement: the head here, the body's
// statements one by one, the tail at CloseStatement. Only the groups that shape the listing's
// dump are left out; they make no code.

bool HiGrammar::OpenStatement(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit) {
  // Each open statement is pushed on m_open and must be closed by CloseStatement, innermost first;
  // loops also push their start label on m_openLabels.
  if (!EmitStatementLine(node, list, unit)) return false;
  st_Open open;
  open.node = node;
  open.unit = &unit;
  if (SyntaxNode::HasText(node, "while")) {
    open.kind = en_Open::WHILE;
    open.n = ++m_labelCounter;
    EnterLoop("while", open.n);
    m_open.push_back(open);
    m_openLabels.push_back(FormatInt("while_%d", open.n));
    return WhileHead(node->GetFirstChild(), list, unit, open.n);
  }
  if (SyntaxNode::HasText(node, "for")) {
    open.kind = en_Open::FOR;
    SyntaxNode* parts[3];
    ForParts(node->GetFirstChild(), parts);
    open.n = ++m_labelCounter;
    EnterLoop("for", open.n);
    m_open.push_back(open);
    m_openLabels.push_back(FormatInt("for_%d", open.n));
    return ForHead(parts, list, unit, open.n);
  }
  if (SyntaxNode::HasText(node, "if")) {
    SyntaxNode* cond = node->GetFirstChild();
    open.kind = en_Open::IF;
    open.n = ++m_labelCounter;
    m_open.push_back(open);
    // The then-statement is generated as the chunk the parser wraps it in: its line, then it.
    return IfCondition(cond, list, unit, open.n) && EmitStatementLine(cond->GetNext(), list, unit);
  }
  // A plain block needs no head; its OP_EOC is emitted when it closes.
  m_open.push_back(open);  // a block
  return true;
}

void HiGrammar::BodyStatement(const SyntaxNode* node) {
  m_shadow = st_Shadow();  // a statement begins: no initializer is open
  // Only the first statement of an open for's body is recorded; the tail needs to know whether
  // that statement was a block, which clears the value stack itself.
  if (m_open.empty() || m_open.back().kind != en_Open::FOR || m_open.back().bodySeen) return;
  m_open.back().bodySeen = node != nullptr;
  m_open.back().blockBody = IsBlockBody(node);
}

void HiGrammar::ElseStatement(SyntaxNode* list) {
  // Must be called while the if is the innermost open statement; it ends the then-part and starts
  // the else-part.
  Emit(list, OP_EOC);  // the end of the then-statement's chunk
  IfElse(list, m_open.back().n);
  m_open.back().inElse = true;
}

// Emits each statement's tail as the whole-statement handlers do, then pops its entries.
bool HiGrammar::CloseStatement(SyntaxNode* list) {
  const st_Open open = m_open.back();
  m_open.pop_back();
  switch (open.kind) {
    case en_Open::BLOCK:
      Emit(list, OP_EOC);
      return true;
    case en_Open::WHILE:
      Emit(list, OP_EOC);  // the end of the body's chunk
      WhileTail(list, open.n);
      LeaveLoop();
      m_openLabels.pop_back();
      return true;
    // The loop's targets and label are popped before any check, so a for whose body never arrived
    // still leaves the stacks balanced while the call returns false.
    case en_Open::FOR: {
      LeaveLoop();
      m_openLabels.pop_back();
      if (!open.bodySeen) return false;
      if (!open.blockBody) Emit(list, OP_EOC);
      SyntaxNode* parts[3];
      ForParts(open.node->GetFirstChild(), parts);
      return ForTail(parts, list, *open.unit, open.n);
    }
    case en_Open::IF:
      // Without an else the then-part's chunk is closed here; with one only the out label is left.
      if (open.inElse) {
        EmitLabel(list, FormatInt("if_%d_out", open.n));
      } else {
        Emit(list, OP_EOC);
        EmitLabel(list, FormatInt("if_%d_false", open.n));
      }
      return true;
  }
  // Reached only with a kind outside the four above.
  return false;
}

}  // namespace KRX
