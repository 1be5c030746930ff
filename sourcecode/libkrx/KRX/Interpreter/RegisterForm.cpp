// Translation of whole functions into their register form (see RegisterForm.h).
//
// The translator walks the byte code in address order with the stack the code would have
// (entries that say where each value is, not the values). Values that only an operation reads
// stay off the stack; it is written for a native's marker and arguments, wherever control flow
// joins (so that every path reaches a jump target with everything on it), and, by the loop when
// something may look, below the marker of the call a frame waits in. Each operation that may
// hand over records the stack before its instruction. It walks twice: the first walk learns how
// each call's result is used, the second emits the operations with that. With auto locals the
// first walk is repeated until what reaches each jump target is known: which of them have been
// stored, from every path that jumps there, backwards too.
#include "KRX/Interpreter/RegisterForm.h"

#include <algorithm>
#include <vector>

#include "KRX/BinCode.h"
#include "KRX/ByteCode.h"
#include "KRX/Interpreter/ExecSupport.h"
#include "KRX/Interpreter/IntLoop.h"
#include "KRX/runtime/StringPool.h"
#include "KRX/runtime/Types.h"
#include "KRX/runtime/Var.h"
#include "KRX/runtime/VarTable.h"

namespace KRX {

using vm::en_IntParam;
using vm::IntParamKind;
using vm::PARAM_INT;
using vm::PARAM_OTHER;
using vm::ReturnsIntAsIs;

namespace {

constexpr uint8_t kNoOperand = 0xFF;

struct st_Instr {
  uint8_t op = 0;
  uint8_t operandType = kNoOperand;  // the operand's type code
  int32_t value = 0;                 // an int, position, float's bits, bool or text offset
  uint32_t length = 0;
};

// The instruction at pc; false when its operand runs past the code.
bool DecodeInstr(const uint8_t* code, uint32_t size, uint32_t pc, st_Instr& out) {
  out = st_Instr();
  out.op = code[pc];
  out.length = 1;
  if (out.op >= OP_FIRST_NO_OPERAND) return true;
  const int n = OperandLength(code + pc + 1, int(size - pc - 1));
  if (n <= 0) return false;
  const uint8_t type = code[pc + 1] & VF_TYPEMASK;
  const uint8_t* payload = code + pc + 2;
  switch (type) {
    case VT_INT: out.value = ReadIntPayload(payload, uint32_t(n - 1)); break;
    case VT_BOOL: out.value = payload[0] != 0; break;
    case VT_FLOAT:
    case VT_POSITION:
    case VT_CONSTSTRING: out.value = int32_t(ReadLE32(payload)); break;
    default: break;
  }
  out.operandType = type;
  out.length = 1 + uint32_t(n);
  return true;
}

bool IsArithmetic(uint8_t op) {
  return (op >= OP_MUL && op <= OP_ADD) || (op >= OP_SUB && op <= OP_SHIFT_RIGHT) || (op >= OP_BIT_AND && op <= OP_BIT_OR);
}
bool IsComparison(uint8_t op) { return op >= OP_LESS_EQUAL && op <= OP_NOT_EQUAL; }
bool IsConditionalJump(uint8_t op) { return op == OP_JUMP_TRUE || op == OP_JUMP_FALSE; }

// The operator a compound assignment applies (0 for "=").
uint8_t CompoundOperator(uint8_t op) {
  switch (op) {
    case OP_ASSIGN_MUL: return OP_MUL;
    case OP_ASSIGN_DIV: return OP_DIV;
    case OP_ASSIGN_MOD: return OP_MOD;
    case OP_ASSIGN_ADD: return OP_ADD;
    case OP_ASSIGN_SUB: return OP_SUB;
    case OP_ASSIGN_SHIFT_RIGHT: return OP_SHIFT_RIGHT;
    case OP_ASSIGN_SHIFT_LEFT: return OP_SHIFT_LEFT;
    case OP_ASSIGN_BIT_AND: return OP_BIT_AND;
    case OP_ASSIGN_BIT_XOR: return OP_BIT_XOR;
    case OP_ASSIGN_BIT_OR: return OP_BIT_OR;
    default: return 0;
  }
}

// The branch that jumps when "a cmp b" holds; ORDER CMP.
uint8_t BranchOp(uint8_t cmp, bool imm) { return uint8_t((imm ? RO_JLE_RI : RO_JLE_RR) + (cmp - OP_LESS_EQUAL)); }
// The operation computing "a op b" for an arithmetic or comparison opcode; imm: b is a value.
uint8_t ArithOp(uint8_t op, bool imm) {
  if (IsComparison(op)) return imm ? RO_CMP_RI : RO_CMP_RR;
  switch (op) {
    case OP_ADD: return imm ? RO_ADD_RI : RO_ADD_RR;
    case OP_SUB: return imm ? RO_SUB_RI : RO_SUB_RR;
    case OP_MUL: return imm ? RO_MUL_RI : RO_MUL_RR;
    default: return imm ? RO_ARITH_RI : RO_ARITH_RR;
  }
}
// The comparison that holds exactly when cmp does not (for ints).
uint8_t Inverse(uint8_t cmp) {
  switch (cmp) {
    case OP_LESS_EQUAL: return OP_GREATER;
    case OP_LESS: return OP_GREATER_EQUAL;
    case OP_GREATER_EQUAL: return OP_LESS;
    case OP_GREATER: return OP_LESS_EQUAL;
    case OP_EQUAL: return OP_NOT_EQUAL;
    default: return OP_EQUAL;
  }
}

// What reaches each jump target: the auto locals stored on every path that jumps or runs there
// (reached), and on some path (some); kept from one walk to the next until no walk changes them.
struct st_Targets {
  std::vector<uint32_t> at;  // the targets' positions, in order
  std::vector<uint64_t> every, some;
  std::vector<uint8_t> reached;
  bool changed = false;
  size_t IndexOf(uint32_t target) const { return size_t(std::lower_bound(at.begin(), at.end(), target) - at.begin()); }
};

// How a slot is kept: an int register, one whose value carries the auto flag (an auto parameter,
// an int when the form is entered), an auto local (an int register once stored), or not at all.
enum en_SlotKind : uint8_t { SK_OTHER, SK_INT, SK_AUTO_PARAM, SK_AUTO };

class cl_Translator {
 public:
  // modes: what each call's result becomes, by call in order; filled (from the results'
  // consumers) when !modesKnown, used when modesKnown. targets: what reaches the jump targets,
  // merged into by this walk.
  cl_Translator(const uint8_t* code, uint32_t size, const BinCode& function, st_RegFunction& out,
                std::vector<uint8_t>& modes, bool modesKnown, st_Targets& targets)
      : m_code(code),
        m_size(size),
        m_function(function),
        m_out(out),
        m_modes(modes),
        m_modesKnown(modesKnown),
        m_targets(targets) {}

  bool Translate();

 private:
  // A value of the stack: en_RegEntry, whether it is surely on the stack already or may be
  // (below the marker of a call, whose callee may have written it), and for a call's result the
  // call (which is told how it is used).
  struct st_Value {
    uint8_t kind = RE_REAL;
    bool real = false;
    int32_t value = 0;
    int32_t call = -1;
    uint32_t pc = 0;  // a name: the instruction that pushes it
    bool maybe = false;
    bool autoFlag = false;  // RE_INT, RE_BOOL: the value carries the auto flag
  };
  // An int operand: a register, or the value itself.
  struct st_Operand {
    bool imm = false;
    int32_t value = 0;
  };

  bool Instruction(uint32_t pc, const st_Instr& in, uint32_t& next);
  bool PushValue(uint32_t pc, const st_Instr& in, uint32_t& next);
  bool Binary(uint32_t pc, uint8_t op, uint32_t& next);
  bool Unary(uint32_t pc, uint8_t op);
  bool Condition(uint32_t pc, const st_Instr& in);
  bool Assign(uint32_t pc, uint8_t op);
  bool Call(uint32_t pc);
  bool Return(uint32_t pc);
  void Eoc();

  // The register of stack position i.
  int32_t Reg(size_t i) const { return int32_t(m_out.slotCount + i); }
  // The int operand of v (a register or the value itself); false for anything else. Records
  // that a call's result is taken as an int.
  bool IntOperand(const st_Value& v, st_Operand& out);
  // The operand in a register: a value is first moved into the register of position i.
  int32_t InRegister(const st_Operand& o, size_t i, uint32_t pc);
  void Consumed(const st_Value& v, uint8_t mode) {
    if (v.call >= 0 && !m_modesKnown) m_modes[size_t(v.call)] = mode;
  }
  void Written(int32_t slot);
  // Values from position `from` up that may be on the stack are popped (theirs live elsewhere).
  void PopRealFrom(size_t from);
  bool Push(const st_Value& v);
  uint32_t Snapshot(size_t depth);
  uint32_t Snapshot() { return Snapshot(m_stack.size()); }
  st_RegOp& Emit(uint8_t op, uint32_t pc, uint32_t state);
  // Everything below depth written to the stack.
  void MaterializeBelow(size_t depth);
  // A jump from here to target, everything on the stack: the operation's target is resolved
  // now or when the translation reaches it.
  void JumpTo(uint32_t op, uint32_t target);
  en_SlotKind KindOf(int32_t slot) const {
    return slot >= 0 && size_t(slot) < m_kinds.size() ? en_SlotKind(m_kinds[size_t(slot)]) : SK_OTHER;
  }
  bool IsAutoSlot(int32_t slot) const { return KindOf(slot) == SK_AUTO || KindOf(slot) == SK_AUTO_PARAM; }
  // Whether the slot's register holds its value here: not an auto local before its first store.
  bool Readable(int32_t slot) const {
    const en_SlotKind kind = KindOf(slot);
    return kind == SK_INT || kind == SK_AUTO_PARAM || (kind == SK_AUTO && ((m_assigned >> slot) & 1));
  }
  // Whether the int value v stands for carries the auto flag (a value read from an auto slot, or
  // computed with one on the left).
  bool ValueAuto(const st_Value& v) const {
    if (v.kind == RE_SLOTREF) return IsAutoSlot(v.value);
    return (v.kind == RE_INT || v.kind == RE_BOOL) && v.autoFlag;
  }
  // The auto local stores that reach the jump target from here.
  void Reach(uint32_t target);
  // Whether the function the name at the vocabulary offset finds, as its module stands now, is an
  // auto function: then its result carries the auto flag.
  bool NamesAutoFunction(int32_t offset) const;

  const uint8_t* m_code;
  uint32_t m_size;
  const BinCode& m_function;
  st_RegFunction& m_out;
  std::vector<uint8_t>& m_modes;
  bool m_modesKnown;
  st_Targets& m_targets;

  std::vector<uint8_t> m_isStart, m_isTarget, m_kinds, m_used, m_written;
  uint64_t m_autoLocals = 0;  // the SK_AUTO slots
  uint64_t m_assigned = 0;    // those stored on the way here
  std::vector<int32_t> m_opAt;
  struct st_Fixup {
    uint32_t op;
    uint32_t target;
  };
  std::vector<st_Fixup> m_fixups;
  std::vector<st_Value> m_stack;
  bool m_reachable = true;
  int32_t m_calls = 0;
};

bool cl_Translator::Translate() {
  const int returnType = m_function.GetReturnType();
  // An "auto" function returns its ints with the auto flag; any other value it returns is left to
  // the byte code.
  if (m_size < 2 || m_code[0] != OP_PARAMCPY ||
      (returnType != VT_INT && returnType != VT_NIL && returnType != TYPE_AUTO))
    return false;
  // Slots: every parameter an int or auto one (so a call can store its int arguments), the others
  // whatever they are; only int and auto slots may be read or written by the code, an auto local
  // only with ints, and read only once stored.
  const VarTable& vars = m_function.GetVarTable();
  const int params = m_function.GetParamCount();
  if (params > vars.GetCount() || vars.GetCount() >= kMaxRegisters) return false;
  m_kinds.assign(size_t(vars.GetCount()), SK_OTHER);
  for (int i = 0; i < vars.GetCount(); ++i) {
    const Var* slot = vars.GetVariable(i);
    uint8_t& kind = m_kinds[size_t(i)];
    if (i < params) {
      const en_IntParam param = IntParamKind(*slot);
      if (param == PARAM_OTHER) return false;
      kind = param == PARAM_INT ? SK_INT : SK_AUTO_PARAM;
    } else if (slot->GetTypeByte() == VT_INT) {
      kind = SK_INT;
    } else if (slot->GetTypeByte() == (VF_AUTO | VT_NIL)) {
      kind = SK_AUTO;
      m_autoLocals |= uint64_t(1) << i;
    }
  }
  m_used.assign(size_t(vars.GetCount()), 0);
  m_written.assign(size_t(vars.GetCount()), 0);
  m_out.params = uint8_t(params);
  m_out.returnType = uint8_t(returnType);
  m_out.slotCount = uint16_t(vars.GetCount());

  // Instruction starts and jump targets; a jump must land on an instruction inside the code.
  m_isStart.assign(m_size + 1, 0);
  m_isTarget.assign(m_size + 1, 0);
  std::vector<uint32_t> jumps;
  for (uint32_t pc = 0; pc < m_size;) {
    st_Instr in;
    if (!DecodeInstr(m_code, m_size, pc, in)) return false;
    m_isStart[pc] = 1;
    if (in.op >= OP_JUMP && in.op <= OP_JUMP_FALSE_NOREMOVE) {
      if (in.operandType != VT_POSITION || in.value < 0 || uint32_t(in.value) >= m_size) return false;
      jumps.push_back(uint32_t(in.value));
    }
    pc += in.length;
  }
  bool loops = false;
  for (uint32_t target : jumps) {
    if (!m_isStart[target]) return false;
    m_isTarget[target] = 1;
  }
  for (uint32_t pc = 0; pc < m_size;) {  // a jump backwards: a loop
    st_Instr in;
    DecodeInstr(m_code, m_size, pc, in);
    loops = loops || (in.op >= OP_JUMP && in.op <= OP_JUMP_FALSE_NOREMOVE && uint32_t(in.value) <= pc);
    pc += in.length;
  }
  if (!loops && m_size > kMaxStraightRegisterFormCode) return false;
  if (m_autoLocals && m_targets.every.empty()) {
    // What reaches each target, by the target's place among them (positions in order).
    for (uint32_t pc = 0; pc < m_size; ++pc)
      if (m_isTarget[pc]) m_targets.at.push_back(pc);
    m_targets.every.assign(m_targets.at.size(), ~uint64_t(0));
    m_targets.some.assign(m_targets.at.size(), 0);
    m_targets.reached.assign(m_targets.at.size(), 0);
  }
  m_opAt.assign(m_size + 1, -1);

  for (uint32_t pc = 1; pc < m_size;) {
    st_Instr in;
    DecodeInstr(m_code, m_size, pc, in);
    if (m_isTarget[pc]) {
      // Paths join: all of them bring their values onto the stack, which the code after the
      // join never reads (statements leave what they push until an "eoc"), and may bring
      // different numbers of them. From here on positions count from the stack's height at
      // the join.
      if (m_reachable) MaterializeBelow(m_stack.size());
      m_stack.clear();
      if (m_autoLocals) {
        // The auto locals stored on every path here; a target no path of the form reaches is
        // code it never runs.
        if (m_reachable) Reach(pc);
        const size_t k = m_targets.IndexOf(pc);
        m_assigned = m_targets.reached[k] ? m_targets.every[k] : m_autoLocals;
        if (m_targets.reached[k] && ((m_targets.every[k] ^ m_targets.some[k]) & m_autoLocals)) return false;
      }
      m_reachable = true;
      m_opAt[pc] = int32_t(m_out.ops.size());
      Emit(RO_JOIN, pc, Snapshot());
      // A loop the plain interpreter runs whole (IntLoop.h) is left to it.
      st_IntLoop loop;
      if (in.op == OP_PUSH_VALUE && MatchIntLoop(m_code, m_size, pc, loop)) {
        Emit(RO_BAIL, pc, Snapshot());
        m_reachable = false;
        pc += in.length;
        continue;
      }
    }
    uint32_t next = pc + in.length;
    if (m_reachable && !Instruction(pc, in, next)) return false;
    pc = next;
  }
  if (m_reachable) Emit(RO_BAIL, m_size, Snapshot());  // ran past the end: the plain interpreter says so
  for (const st_Fixup& fix : m_fixups) {
    if (m_opAt[fix.target] < 0) return false;
    m_out.ops[fix.op].target = uint32_t(m_opAt[fix.target]) - fix.op;
  }
  if (m_out.slotCount + m_out.maxDepth > uint32_t(kMaxRegisters)) return false;
  for (size_t i = 0; i < m_used.size(); ++i) {
    if (IsAutoSlot(int32_t(i)) && (m_used[i] || int(i) < params)) m_out.autoSlots |= uint64_t(1) << i;
    if (m_used[i] || int(i) < params) m_out.intSlots.push_back(int32_t(i));
    if (m_used[i] && int(i) >= params) m_out.initial.push_back(st_RegInitial{int32_t(i), vars.GetVariable(int(i))->GetRawInt()});
    if (m_written[i]) m_out.writtenSlots.push_back(int32_t(i));
  }
  if (!m_modesKnown) m_modes.resize(size_t(m_calls), CR_DROP);  // unless something takes it
  return true;
}

// ---- the stack

bool cl_Translator::Push(const st_Value& v) {
  if (m_stack.size() >= size_t(kMaxRegisters)) return false;
  m_stack.push_back(v);
  if (m_stack.size() > m_out.maxDepth) m_out.maxDepth = uint32_t(m_stack.size());
  return true;
}

uint32_t cl_Translator::Snapshot(size_t depth) {
  // Operations in a row mostly see the same stack: the last state is reused when it is that.
  auto entry = [&](size_t i) {
    const st_Value& v = m_stack[i];
    uint8_t kind = v.kind;
    if (v.autoFlag && kind == RE_INT) kind = RE_AINT;
    if (v.autoFlag && kind == RE_BOOL) kind = RE_ABOOL;
    return st_RegEntry{kind, v.value};
  };
  const uint64_t unset = m_autoLocals & ~m_assigned;
  if (!m_out.states.empty()) {
    const st_RegState& last = m_out.states.back();
    bool same = last.depth == depth && last.unset == unset;
    for (size_t i = 0; same && i < depth; ++i) {
      const st_RegEntry& e = m_out.entries[last.first + i];
      const st_RegEntry now = entry(i);
      same = e.kind == now.kind && e.value == now.value;
    }
    if (same) return uint32_t(m_out.states.size() - 1);
  }
  st_RegState state;
  state.first = uint32_t(m_out.entries.size());
  state.depth = uint32_t(depth);
  state.unset = unset;
  for (size_t i = 0; i < depth; ++i) m_out.entries.push_back(entry(i));
  m_out.states.push_back(state);
  return uint32_t(m_out.states.size() - 1);
}

st_RegOp& cl_Translator::Emit(uint8_t op, uint32_t pc, uint32_t state) {
  st_RegOp o;
  o.op = op;
  o.pc = pc;
  o.state = state;
  m_out.ops.push_back(o);
  return m_out.ops.back();
}

void cl_Translator::MaterializeBelow(size_t depth) {
  size_t first = 0;
  while (first < depth && m_stack[first].real) ++first;
  if (first == depth) return;
  Emit(RO_MATERIALIZE, 0, Snapshot(depth));
  for (size_t i = first; i < depth; ++i) m_stack[i].real = true;
}

void cl_Translator::PopRealFrom(size_t from) {
  bool any = false;
  for (size_t i = from; i < m_stack.size(); ++i) {
    any = any || m_stack[i].real || m_stack[i].maybe;
    m_stack[i].real = false;
    m_stack[i].maybe = false;
  }
  if (any) Emit(RO_POP_REAL, 0, 0).d = int32_t(from);
}

void cl_Translator::Reach(uint32_t target) {
  const size_t k = m_targets.IndexOf(target);
  uint64_t& every = m_targets.every[k];
  uint64_t& some = m_targets.some[k];
  const uint64_t newEvery = every & m_assigned, newSome = some | m_assigned;
  m_targets.changed = m_targets.changed || newEvery != every || newSome != some || !m_targets.reached[k];
  every = newEvery;
  some = newSome;
  m_targets.reached[k] = 1;
}

bool cl_Translator::NamesAutoFunction(int32_t offset) const {
  const StringPool* pool = GetVocabulary(&m_function);
  const char* name = pool ? pool->TextAt(offset) : nullptr;
  if (!name || name[0] == '~') return false;
  const BinCode* scope = &m_function;
  for (int depth = 0; scope && depth < 256; ++depth, scope = GetParent(scope)) {
    if (const Var* v = scope->Find(name)) {
      const BinCode* callee = v->GetModule();
      return callee && callee->GetReturnType() == TYPE_AUTO;
    }
  }
  return false;
}

void cl_Translator::JumpTo(uint32_t op, uint32_t target) {
  if (m_autoLocals) Reach(target);
  if (m_opAt[target] >= 0)
    m_out.ops[op].target = uint32_t(m_opAt[target]) - op;
  else
    m_fixups.push_back(st_Fixup{op, target});
}

void cl_Translator::Written(int32_t slot) {
  if (slot >= 0 && size_t(slot) < m_written.size()) m_written[size_t(slot)] = 1;
}

bool cl_Translator::IntOperand(const st_Value& v, st_Operand& out) {
  switch (v.kind) {
    case RE_IMM: out = st_Operand{true, v.value}; break;
    case RE_INT: out = st_Operand{false, v.value}; break;
    case RE_SLOTREF:
      if (!Readable(v.value)) return false;
      out = st_Operand{false, v.value};  // a slot's register is its index
      break;
    default: return false;
  }
  Consumed(v, CR_INT);
  return true;
}

int32_t cl_Translator::InRegister(const st_Operand& o, size_t i, uint32_t pc) {
  if (!o.imm) return o.value;
  st_RegOp& move = Emit(RO_MOVE_I, pc, 0);
  move.d = Reg(i);
  move.b = o.value;
  return Reg(i);
}

// ---- instructions

bool cl_Translator::Instruction(uint32_t pc, const st_Instr& in, uint32_t& next) {
  switch (in.op) {
    case OP_LINE:
      if (in.operandType != VT_INT) return false;
      Emit(RO_LINE, pc, Snapshot()).d = in.value;
      return true;
    case OP_PUSH_VALUE: return PushValue(pc, in, next);
    case OP_JUMP: {
      // A for loop's step and its jump back ("i++" leaves a copy of i): one operation.
      const size_t depth = m_stack.size();
      const bool step = depth > 0 && !m_out.ops.empty() && m_out.ops.back().op == RO_POST_STEP &&
                        m_out.ops.back().a == Reg(depth - 1) && (depth == 1 || m_stack[depth - 2].real) &&
                        !m_stack.back().real && !m_stack.back().maybe;
      if (step) {
        st_RegOp& o = m_out.ops.back();
        o.op = o.sub ? RO_STEP_JUMP_A : RO_STEP_JUMP;
        o.pc = pc;
        o.state = Snapshot();
        m_stack.back().real = true;
      } else {
        MaterializeBelow(depth);
        Emit(RO_JUMP, pc, Snapshot());
      }
      m_reachable = false;
      JumpTo(uint32_t(m_out.ops.size() - 1), uint32_t(in.value));
      return true;
    }
    case OP_JUMP_TRUE:
    case OP_JUMP_FALSE: return Condition(pc, in);
    case OP_PRE_INC:
    case OP_PRE_DEC: {
      if (m_stack.empty() || m_stack.back().kind != RE_SLOTREF || !Readable(m_stack.back().value)) return false;
      st_RegOp& o = Emit(RO_STEP, pc, 0);
      o.d = m_stack.back().value;
      o.b = in.op == OP_PRE_INC ? 1 : -1;
      Written(o.d);
      return true;
    }
    case OP_POST_INC:
    case OP_POST_DEC: {
      // The reference is replaced by a copy of its int, which is then stepped in place.
      if (m_stack.empty() || m_stack.back().kind != RE_SLOTREF || !Readable(m_stack.back().value)) return false;
      const size_t top = m_stack.size() - 1;
      const int32_t slot = m_stack.back().value;
      PopRealFrom(top);
      st_RegOp& o = Emit(RO_POST_STEP, pc, 0);
      o.a = Reg(top);
      o.d = slot;
      o.b = in.op == OP_POST_INC ? 1 : -1;
      o.sub = IsAutoSlot(slot);  // the copy's auto flag, for RO_STEP_JUMP_A
      Written(slot);
      m_stack.back() = st_Value{RE_INT, false, Reg(top), -1, 0};
      m_stack.back().autoFlag = IsAutoSlot(slot);
      return true;
    }
    case OP_NEG:
    case OP_NOT:
    case OP_UNARY_PLUS:
    case OP_UNARY_MINUS: return Unary(pc, in.op);
    case OP_INIT_FUNC: return Push(st_Value{RE_MARKER, false, int32_t(m_stack.size()), -1, 0});
    case OP_CALL: return Call(pc);
    case OP_RETURN: return Return(pc);
    case OP_EOC: Eoc(); return true;
    case OP_STOP:
      Emit(m_out.returnType != VT_INT ? RO_STOP : RO_BAIL, pc, Snapshot());  // an int function's "stop" fails
      m_out.valueReturns = m_out.valueReturns && m_out.returnType == VT_INT;
      m_reachable = false;
      return true;
    default:
      if (IsArithmetic(in.op) || IsComparison(in.op)) return Binary(pc, in.op, next);
      if (in.op >= OP_ASSIGN && in.op <= OP_ASSIGN_BIT_OR) return Assign(pc, in.op);
      return false;  // everything else stays with the plain interpreter
  }
}

bool cl_Translator::PushValue(uint32_t pc, const st_Instr& in, uint32_t& next) {
  st_Instr var;
  const bool varFollows = next < m_size && m_code[next] == OP_PUSH_VAR && !m_isTarget[next] &&
                          DecodeInstr(m_code, m_size, next, var) && var.operandType == VT_INT;
  if (in.operandType == VT_INT) {
    if (!varFollows) return Push(st_Value{RE_IMM, false, in.value, -1, 0});
    if (var.value != 0 || KindOf(in.value) == SK_OTHER) return false;  // elements and other slots stay plain
    next += var.length;
    m_used[size_t(in.value)] = 1;
    return Push(st_Value{RE_SLOTREF, false, in.value, -1, 0});
  }
  if (in.operandType == VT_CONSTSTRING && varFollows) {
    // A callee's name: only a call right after it is run here (names of variables are not).
    const uint32_t call = next + var.length;
    if (var.value != PUSHVAR_NAMED || call >= m_size || m_code[call] != OP_CALL || m_isTarget[call]) return false;
    next = call;
    return Push(st_Value{RE_NAME, false, in.value, -1, pc});
  }
  if (varFollows) return false;
  if (in.operandType != VT_FLOAT && in.operandType != VT_BOOL && in.operandType != VT_CONSTSTRING &&
      in.operandType != VT_NIL)
    return false;
  st_RegConst c;
  c.type = in.operandType;
  c.bits = uint32_t(in.value);
  if (c.type == VT_BOOL) c.value.SetBool(in.value != 0);
  if (c.type == VT_FLOAT) DecodeOperand(m_code + pc + 1, int(m_size - pc - 1), nullptr, c.value);
  m_out.constants.push_back(c);
  return Push(st_Value{RE_CONST, false, int32_t(m_out.constants.size() - 1), -1, 0});
}

bool cl_Translator::Binary(uint32_t pc, uint8_t op, uint32_t& next) {
  if (m_stack.size() < 2) return false;
  const size_t left = m_stack.size() - 2;
  st_Operand a, b;
  if (!IntOperand(m_stack[left], a) || !IntOperand(m_stack[left + 1], b)) return false;
  const bool resultAuto = ValueAuto(m_stack[left]);  // the result is a copy of the left value, set
  st_Instr jump;
  const bool branch = IsComparison(op) && next < m_size && !m_isTarget[next] &&
                      DecodeInstr(m_code, m_size, next, jump) && IsConditionalJump(jump.op);
  if (branch) MaterializeBelow(left);  // both ways join elsewhere
  PopRealFrom(left);
  const uint32_t state = Snapshot();
  const int32_t ra = InRegister(a, left, pc);
  const uint32_t at = uint32_t(m_out.ops.size());
  if (branch) {
    // A comparison and the jump on its result: one branch.
    const uint8_t cmp = jump.op == OP_JUMP_TRUE ? op : Inverse(op);
    st_RegOp& o = Emit(BranchOp(cmp, b.imm), pc, state);
    o.a = ra;
    o.b = b.value;
    m_stack.resize(left);
    next += jump.length;
    JumpTo(at, uint32_t(jump.value));
    return true;
  }
  st_RegOp& o = Emit(ArithOp(op, b.imm), pc, state);
  o.sub = op;
  o.a = ra;
  o.b = b.value;
  o.d = Reg(left);
  m_stack.resize(left);
  st_Value result{uint8_t(IsComparison(op) ? RE_BOOL : RE_INT), false, Reg(left), -1, 0};
  result.autoFlag = resultAuto;
  return Push(result);
}

bool cl_Translator::Unary(uint32_t pc, uint8_t op) {
  if (m_stack.empty()) return false;
  const size_t top = m_stack.size() - 1;
  const st_Value v = m_stack[top];
  if (op == OP_UNARY_PLUS && (v.kind == RE_IMM || v.kind == RE_INT || v.kind == RE_BOOL)) return true;
  st_Operand o;
  if (op == OP_NOT && v.kind == RE_BOOL)
    o = st_Operand{false, v.value};
  else if (!IntOperand(v, o))
    return false;
  const bool resultAuto = ValueAuto(v);  // the operator works on a copy of the value
  PopRealFrom(top);
  const uint32_t state = Snapshot();
  const int32_t ra = InRegister(o, top, pc);
  const uint8_t kind = op == OP_NOT ? RO_NOT : op == OP_NEG ? RO_COMPLEMENT : op == OP_UNARY_MINUS ? RO_NEGATE : RO_MOVE_R;
  st_RegOp& e = Emit(kind, pc, state);
  e.a = ra;
  e.d = Reg(top);
  m_stack[top] = st_Value{uint8_t(op == OP_NOT ? RE_BOOL : RE_INT), false, Reg(top), -1, 0};
  m_stack[top].autoFlag = resultAuto;
  return true;
}

bool cl_Translator::Condition(uint32_t pc, const st_Instr& in) {
  if (m_stack.empty()) return false;
  const size_t top = m_stack.size() - 1;
  const st_Value c = m_stack[top];
  MaterializeBelow(top);
  uint32_t at = uint32_t(m_out.ops.size());
  if (c.kind == RE_REAL) {
    Emit(RO_TEST_REAL, pc, Snapshot()).d = in.op == OP_JUMP_TRUE;
  } else {
    st_Operand o;
    if (c.kind == RE_BOOL)
      o = st_Operand{false, c.value};
    else if (!IntOperand(c, o))
      return false;
    PopRealFrom(top);
    const uint32_t state = Snapshot();
    const int32_t ra = InRegister(o, top, pc);
    at = uint32_t(m_out.ops.size());
    st_RegOp& e = Emit(RO_TEST, pc, state);
    e.a = ra;
    e.d = in.op == OP_JUMP_TRUE;
  }
  // A call's value as a condition stays on the stack: a native's bool is then taken as it is.
  Consumed(c, CR_REAL);
  m_stack.pop_back();
  JumpTo(at, uint32_t(in.value));
  return true;
}

bool cl_Translator::Assign(uint32_t pc, uint8_t op) {
  if (m_stack.size() < 2) return false;
  const size_t top = m_stack.size() - 1;
  const st_Value& dest = m_stack[top - 1];
  if (dest.kind != RE_SLOTREF) return false;
  if (op == OP_ASSIGN && m_stack[top].kind == RE_CONST && m_out.constants[size_t(m_stack[top].value)].type == VT_NIL &&
      KindOf(dest.value) == SK_AUTO && !Readable(dest.value)) {
    // "local x" in the Lua syntax, which stores nil: no path here stored the local, so its slot
    // holds nil already and it stays unset.
    m_stack.pop_back();
    return true;
  }
  st_Operand src;
  if (!IntOperand(m_stack[top], src)) return false;
  const uint8_t arith = CompoundOperator(op);
  if (arith && !Readable(dest.value)) return false;  // an auto local's first store is an "="
  PopRealFrom(top);
  const uint32_t state = Snapshot();
  st_RegOp& e = Emit(arith ? ArithOp(arith, src.imm) : uint8_t(src.imm ? RO_MOVE_I : RO_MOVE_R), pc, state);
  e.sub = arith;
  e.d = dest.value;
  if (arith) {
    e.a = dest.value;
    e.b = src.value;
  } else if (src.imm) {
    e.b = src.value;
  } else {
    e.a = src.value;
  }
  Written(dest.value);
  if (KindOf(dest.value) == SK_AUTO) m_assigned |= uint64_t(1) << dest.value;
  m_stack.pop_back();  // the destination's reference stays as the expression's value
  return true;
}

bool cl_Translator::Call(uint32_t pc) {
  if (m_stack.empty() || m_stack.back().kind != RE_NAME) return false;
  const st_Value name = m_stack.back();
  // The arguments lie between the nearest marker and the name.
  size_t marker = m_stack.size() - 1;
  while (marker > 0 && m_stack[marker - 1].kind != RE_MARKER) --marker;
  if (marker == 0) return false;
  --marker;
  st_RegCall call;
  call.nameOffset = name.value;
  call.pcAfter = pc + 1;
  call.marker = uint8_t(marker);
  call.resultReg = uint8_t(Reg(marker));
  call.argc = uint8_t(m_stack.size() - 2 - marker);
  call.intArgs = true;
  call.firstRef = uint16_t(m_out.refSlots.size());
  for (size_t i = marker + 1; i + 1 < m_stack.size(); ++i) {
    const st_Value& arg = m_stack[i];
    // A callee may look at (a native may change) a variable passed to it: not an auto local
    // that has no value yet.
    if (arg.kind == RE_SLOTREF && !Readable(arg.value)) return false;
    call.intArgs = call.intArgs && (arg.kind == RE_IMM || arg.kind == RE_INT || arg.kind == RE_SLOTREF);
    call.realArgs = call.realArgs || arg.kind == RE_REAL;
    if (arg.kind == RE_SLOTREF) m_out.refSlots.push_back(arg.value);
    Consumed(arg, CR_REAL);  // a call's value passed on stays on the stack, whatever it is
  }
  if (m_out.refSlots.size() > UINT16_MAX) return false;
  call.refCount = uint16_t(m_out.refSlots.size() - call.firstRef);
  call.resultType = uint8_t(NamesAutoFunction(name.value) ? VT_INT | VF_AUTO : VT_INT);
  const int32_t index = m_calls++;
  if (pc + 1 < m_size && m_code[pc + 1] == OP_EOC && !m_isTarget[pc + 1])
    call.result = CR_DISCARD;
  else if (m_modesKnown && size_t(index) < m_modes.size())
    call.result = m_modes[size_t(index)];
  else
    call.result = CR_INT;
  if (!m_modesKnown) m_modes.resize(size_t(m_calls), CR_DROP);  // unless something takes it
  m_out.calls.push_back(call);
  if (call.result == CR_DROP) MaterializeBelow(marker);  // it comes to lie below the new height
  m_stack.pop_back();  // the name is never on the stack
  st_RegOp& e = Emit(RO_CALL, name.pc, Snapshot());
  e.target = uint32_t(m_out.calls.size() - 1);
  if (call.result == CR_DROP) {
    m_stack.clear();
    Emit(RO_JOIN, pc + 1, Snapshot());
    return true;
  }
  // What lies below the marker may be on the stack after the call (it is written before anything
  // may look at it); the result takes the marker's place.
  m_stack.resize(marker);
  for (st_Value& v : m_stack) v.maybe = true;
  switch (call.result) {
    case CR_INT: {
      st_Value result{RE_INT, false, Reg(marker), index, 0};
      result.autoFlag = (call.resultType & VF_AUTO) != 0;
      return Push(result);
    }
    case CR_REAL: return Push(st_Value{RE_REAL, true, 0, index, 0});
    default: return Push(st_Value{RE_DEAD, true, 0, -1, 0});
  }
}

bool cl_Translator::Return(uint32_t pc) {
  // "return" takes the value above the nearest marker; other shapes are the plain interpreter's
  // to report.
  const size_t depth = m_stack.size();
  m_reachable = false;
  if (depth >= 1 && m_stack[depth - 1].kind == RE_MARKER) {
    Emit(m_out.returnType != VT_INT ? RO_RETURN_VOID : RO_BAIL, pc, Snapshot());
    m_out.valueReturns = m_out.valueReturns && m_out.returnType == VT_INT;
    return true;
  }
  st_Operand value;
  if (depth < 2 || m_stack[depth - 2].kind != RE_MARKER || !ReturnsIntAsIs(m_out.returnType) ||
      !IntOperand(m_stack[depth - 1], value)) {
    Emit(RO_BAIL, pc, Snapshot());
    return true;
  }
  st_RegOp& e = Emit(value.imm ? RO_RETURN_I : RO_RETURN_R, pc, Snapshot());
  e.a = value.value;
  e.b = value.value;
  return true;
}

void cl_Translator::Eoc() {
  // A call's value dropped here stays on the stack until then, whatever it is (a native's nil).
  for (const st_Value& v : m_stack) Consumed(v, CR_DROP);
  // Whatever may be on the stack goes, and it may be there even when none of it surely is.
  Emit(RO_CLEAR, 0, 0);
  m_stack.clear();
}

}  // namespace

bool TranslateFunction(const uint8_t* code, uint32_t size, const BinCode& function, st_RegFunction& out) {
  if (size > kMaxRegisterFormCode) return false;
  std::vector<uint8_t> modes;
  st_Targets targets;
  // What reaches the targets only ever shrinks (every) and grows (some): a few walks settle it.
  for (int walk = 0;; ++walk) {
    if (walk == 8) return false;
    st_RegFunction first;
    modes.clear();
    targets.changed = false;
    if (!cl_Translator(code, size, function, first, modes, false, targets).Translate()) return false;
    if (!targets.changed) break;
  }
  out = st_RegFunction();
  return cl_Translator(code, size, function, out, modes, true, targets).Translate() && !targets.changed;
}

}  // namespace KRX
