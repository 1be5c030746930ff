// The decode table (VMDecodeTable.h): what one instruction is, what sequence starting there the
// interpreter may run as one step, and the per-code tables that keep both.
#include "KRX/Interpreter/VMDecodeTable.h"

#include <cstring>
#include <new>
#include <unordered_map>

#include "KRX/BinCode.h"
#include "KRX/Interpreter/ScriptVM.h"
#include "KRX/LittleEndian.h"
#include "KRX/runtime/Var.h"

namespace KRX::vm {

namespace {

// The statement shapes the code generator emits for local int arithmetic, matched at pc (which
// holds a local read of d.ival). They run as one step while the operands are plain ints; any
// other value takes the instructions one at a time, so results and errors stay theirs.
bool MatchLocalSequence(const uint8_t* code, uint32_t size, uint32_t pc, st_Sequence& d) {
  int32_t slot = 0;
  uint32_t first = 0;
  if (!LocalReadAt(code, size, pc, slot, first)) return false;
  const uint32_t q = pc + first;
  int32_t arraySlot = 0;
  uint32_t elementLength = 0;
  if (LocalElementAt(code, size, q, arraySlot, elementLength)) {  // a[i]
    d.handler = H_L_ELEMENT;
    d.first = uint8_t(first);
    d.ival = slot;
    d.aux = arraySlot;
    d.tail = 0;
    d.length = uint16_t(first + elementLength);
    return true;
  }
  if (q < size && (code[q] == OP_POST_INC || code[q] == OP_POST_DEC)) {
    d.handler = H_L_POSTINC;
    d.sub = code[q];
    d.first = uint8_t(first);
    d.ival = slot;
    uint32_t length = first + 1;
    if (size - q - 1 >= 6 && code[q + 1] == OP_JUMP && code[q + 2] == VT_POSITION) {
      d.tail = OP_JUMP;
      d.target = int32_t(ReadLE32(code + q + 3));
      length += 6;
    }
    d.length = uint16_t(length);
    return true;
  }
  int32_t aux = 0;
  uint32_t second = 0;
  uint8_t operandLocal = 1;
  int32_t indexSlot = 0;
  if (!LocalReadAt(code, size, q, aux, second)) {
    if (!IntPushAt(code, size, q, aux, second)) return false;
    operandLocal = 0;
  } else if (LocalElementAt(code, size, q + second, arraySlot, elementLength)) {
    operandLocal = 2;  // a[j]: the index slot was read first
    indexSlot = aux;
    aux = arraySlot;
    second += elementLength;
  }
  const uint32_t r = q + second;
  if (r >= size) return false;
  const uint8_t op = code[r];
  uint16_t handler = 0;
  uint8_t tail = 0;
  int32_t target = 0;
  uint32_t end = r + 1;
  if (op >= OP_LESS_EQUAL && op <= OP_NOT_EQUAL && size - r >= 7 && operandLocal != 2 &&
      (code[r + 1] == OP_JUMP_TRUE || code[r + 1] == OP_JUMP_FALSE) && code[r + 2] == VT_POSITION) {
    handler = H_L_CMP_JUMP;
    tail = code[r + 1];
    target = int32_t(ReadLE32(code + r + 3));
    end = r + 7;
  } else if (op == OP_ASSIGN || op == OP_ASSIGN_ADD || op == OP_ASSIGN_SUB || op == OP_ASSIGN_MUL) {
    handler = H_L_ASSIGN;
    if (r + 1 < size && code[r + 1] == OP_EOC) {
      tail = OP_EOC;
      end = r + 2;
    }
  } else if ((op >= OP_MUL && op <= OP_ADD) || op == OP_SUB || (op >= OP_LESS_EQUAL && op <= OP_NOT_EQUAL)) {
    handler = H_L_BINOP;
    if (size - r >= 3 && code[r + 1] == OP_ASSIGN && code[r + 2] == OP_EOC) {  // "x = a op b;"
      tail = OP_ASSIGN;
      end = r + 3;
    }
  } else {
    return false;
  }
  d.handler = handler;
  d.sub = op;
  d.first = uint8_t(first);
  d.operandLocal = operandLocal;
  d.tail = tail;
  d.aux = aux;
  d.target = operandLocal == 2 ? indexSlot : target;
  d.ival = slot;
  d.length = uint16_t(end - pc);
  return true;
}

}  // namespace

bool g_sequencesOn = true;

namespace {

std::unordered_map<const Var*, st_CodeInfo> g_codeInfo;
uint64_t g_codeInfoEpoch = 0;
size_t g_sequencesBytes = 0;  // of every table's sequences

// A "func_init" at p that does not start the local-read shape H_INIT_LOCAL takes.
bool PlainInitAt(const uint8_t* code, uint32_t size, uint32_t p) {
  if (p >= size || code[p] != OP_INIT_FUNC) return false;
  st_Sequence next;
  int32_t slot = 0;
  uint32_t readLength = 0;
  return MatchLocalSequence(code, size, p + 1, next) || !LocalReadAt(code, size, p + 1, slot, readLength);
}

// ---- a yield by the built-in Sleep
// "[line] func_init; push value k; push value <text>; push var 1; call": a statement calling a
// named function with one int or float constant. Whether the name is the built-in Sleep is known
// only when it runs; the seconds are kept as float bits in aux, the text's offset in ival.
bool MatchSleepCall(st_CodeInfo& info, uint32_t pc, const st_Sequence& at, st_Sequence& d) {
  const uint8_t* code = info.bytes;
  const uint32_t size = info.size;
  uint32_t p = pc;
  if (at.op == OP_LINE) p += at.length;
  if (p >= size || code[p] != OP_INIT_FUNC) return false;
  ++p;
  float seconds = 0.0f;
  int32_t k = 0;
  uint32_t n = 0;
  if (IntPushAt(code, size, p, k, n)) {
    seconds = float(k);
  } else {
    Var constant;
    if (p >= size || code[p] != OP_PUSH_VALUE) return false;
    const int m = DecodeOperand(code + p + 1, int(size - p - 1), nullptr, constant);
    if (m <= 0 || (constant.GetTypeByte() & ~VF_AUTO) != VT_FLOAT) return false;
    seconds = constant.ToFloat();
    n = 1 + uint32_t(m);
  }
  p += n;
  if (size - p < 10 || code[p] != OP_PUSH_VALUE || code[p + 1] != VT_CONSTSTRING || code[p + 6] != OP_PUSH_VAR ||
      code[p + 7] != VT_INT || code[p + 8] != PUSHVAR_NAMED || code[p + 9] != OP_CALL)
    return false;
  d.handler = H_SLEEP_CALL;
  d.op = at.op;
  d.operandType = kNoSlot;
  d.lineLength = at.op == OP_LINE ? uint8_t(at.length) : 0;
  d.line = at.op == OP_LINE ? at.ival : 0;
  d.ival = int32_t(ReadLE32(code + p + 2));
  std::memcpy(&d.aux, &seconds, sizeof seconds);
  d.target = int32_t(info.callees.size());
  info.callees.emplace_back();
  d.length = uint16_t(p + 10 - pc);
  return true;
}


}  // namespace

st_CodeInfo* CodeInfoFor(const Var* codeVar, const uint8_t* bytes, uint32_t size) {
  const uint64_t epoch = GetSymbolEpoch();
  if (g_codeInfoEpoch != epoch) {
    g_codeInfo.clear();
    g_codeInfoEpoch = epoch;
    g_sequencesBytes = 0;
  }
  st_CodeInfo& info = g_codeInfo[codeVar];
  if (info.bytes != bytes || info.size != size || !info.decoded) {
    info.bytes = bytes;
    info.size = size;
    info.decoded.reset(static_cast<st_Decoded*>(std::calloc(size_t(size) + 1, sizeof(st_Decoded))));
    if (!info.decoded) throw std::bad_alloc();
    g_sequencesBytes -= info.sequencesBytes;
    info.sequences.reset();
    info.sequencesBytes = 0;
    const size_t sequencesBytes = (size_t(size) + 1) * sizeof(st_Sequence);
    if (g_sequencesOn && size <= kMaxSequencedCode && g_sequencesBytes + sequencesBytes <= kSequencesBudget) {
      info.sequences.reset(static_cast<st_Sequence*>(std::calloc(size_t(size) + 1, sizeof(st_Sequence))));
      if (!info.sequences) throw std::bad_alloc();
      info.sequencesBytes = sequencesBytes;
      g_sequencesBytes += sequencesBytes;
    }
    info.statements.clear();
    info.loops.clear();
    info.callees.clear();
    info.names.clear();
    info.regTried = false;
    info.regForm.reset();
    info.decoded[size].handler = H_END;
  }
  return &info;
}

namespace {

// The whole decode of the instruction at pc (H_CORRUPT when it does not fit into the code); with
// fuse false, no sequence (IsSequence), only what a position alone describes.
void Decode(st_CodeInfo& info, uint32_t pc, int returnType, bool fuse, st_Sequence& d) {
  const uint8_t* code = info.bytes;
  const uint32_t size = info.size;
  d.handler = H_CORRUPT;
  const uint8_t op = code[pc];
  uint32_t length = 1;
  uint8_t handler = kOpHandler[op];
  d.operandType = kNoSlot;
  d.ival = 0;
  d.tail = 0;
  if (op < OP_FIRST_NO_OPERAND) {
    if (size - pc < 2) return;
    const uint8_t t = code[pc + 1];
    const uint8_t* p = code + pc + 2;
    if ((t & VF_TYPEMASK) == VT_INT) {
      const uint32_t n = 1u + (t >> 6);
      if (size - pc - 2 < n) return;
      d.ival = ReadIntPayload(p, n);
      d.operandType = VT_INT;
      length = 2 + n;
    } else if (t == VT_POSITION) {
      if (size - pc < 6) return;
      d.ival = int32_t(ReadLE32(p));
      d.operandType = VT_POSITION;
      length = 6;
    } else {
      const int n = OperandLength(code + pc + 1, int(size - pc - 1));
      if (n <= 0) return;
      handler = H_GENERIC;
      length = 1 + uint32_t(n);
    }
  }
  d.op = op;
  if (fuse && ((op == OP_LINE && d.operandType == VT_INT) || op == OP_INIT_FUNC)) {
    d.length = uint16_t(length);
    if (MatchSleepCall(info, pc, st_Sequence(d), d)) return;
  }
  if (fuse && ((op == OP_LINE && d.operandType == VT_INT) || op == OP_PUSH_VALUE || op == OP_INIT_FUNC)) {
    // A whole integer statement or return, after its line or from its first instruction, in
    // register form. Only an int or auto function's returns: others would only ever take the fallback.
    const uint32_t lineLength = op == OP_LINE ? length : 0;
    st_IntStatement statement;
    st_Sequence local;  // "d op= local|int;" already takes one step
    const bool oneStep = MatchLocalSequence(code, size, pc + lineLength, local) && local.handler == H_L_ASSIGN &&
                         local.tail == OP_EOC;
    bool matched = false;
    if (pc + lineLength < size && code[pc + lineLength] == OP_INIT_FUNC) {
      matched = ReturnsIntAsIs(returnType) && MatchIntReturn(code, size, pc + lineLength, statement);
      statement.firstLength = 1;  // the fallback runs the "func_init" alone
    } else if (!oneStep && pc + lineLength < size) {
      matched = MatchIntStatement(code, size, pc + lineLength, statement);
    }
    // A sequence's length is its entry's, which holds no more than a byte's worth: a longer
    // statement runs an instruction at a time.
    if (matched && lineLength + statement.length <= UINT8_MAX) {
      d.handler = statement.assign == OP_RETURN ? H_INT_RETURN : H_INT_STORE;
      d.op = code[pc + lineLength];
      d.line = op == OP_LINE ? d.ival : 0;
      d.lineLength = uint8_t(lineLength);
      d.first = uint8_t(lineLength + statement.firstLength);
      d.ival = statement.firstValue;
      d.operandLocal = statement.firstIsLocal ? 1 : 0;
      d.operandType = kNoSlot;
      d.length = uint16_t(lineLength + statement.length);
      d.aux = int32_t(info.statements.size());
      info.statements.push_back(std::move(statement));
      return;
    }
  }
  const bool pushVarFollows = op == OP_PUSH_VALUE && size - pc - length >= 3 && code[pc + length] == OP_PUSH_VAR &&
                              code[pc + length + 1] == VT_INT;
  if (pushVarFollows && d.operandType == VT_INT && code[pc + length + 2] == PUSHVAR_INDEXED) {
    d.first = uint8_t(length);  // the fallback runs the push alone
    handler = H_ELEMENT;
    length += 3;
  } else if (pushVarFollows && d.operandType == VT_INT && code[pc + length + 2] == 0) {
    handler = H_FUSED_LOCAL;
    length += 3;
  } else if (pushVarFollows && code[pc + 1] == VT_CONSTSTRING && code[pc + length + 2] == PUSHVAR_NAMED) {
    const uint8_t* p = code + pc + 2;
    handler = H_FUSED_GLOBAL;
    d.ival = int32_t(info.names.size());
    info.names.push_back({int32_t(ReadLE32(p)), nullptr, 0});
    length += 3;
    if (pc + length < size && code[pc + length] == OP_CALL) {  // a call of the named function
      d.tail = OP_CALL;
      length += 1;
    }
  }
  if (op >= OP_ASSIGN && op <= OP_ASSIGN_BIT_OR && size - pc >= 2 && code[pc + 1] == OP_EOC) {
    d.tail = OP_EOC;  // an assignment statement's end
    length = 2;
  }
  if (((op >= OP_MUL && op <= OP_ADD) || op == OP_SUB) && size - pc >= 3 && code[pc + 1] == OP_ASSIGN &&
      code[pc + 2] == OP_EOC) {
    handler = H_BINOP_STORE;  // "x = a op b;"
    length = 3;
  }
  if (op >= OP_LESS_EQUAL && op <= OP_NOT_EQUAL && size - pc >= 7 &&
      (code[pc + 1] == OP_JUMP_TRUE || code[pc + 1] == OP_JUMP_FALSE) && code[pc + 2] == VT_POSITION) {
    const uint8_t* p = code + pc + 3;
    handler = H_COMPARE_JUMP;
    d.operandType = int8_t(code[pc + 1]);  // the jump's opcode
    d.ival = int32_t(ReadLE32(p));
    length = 7;
  }
  d.length = uint16_t(length);
  d.handler = handler;
  if (!fuse) return;
  if (handler == H_FUSED_LOCAL) {
    MatchLocalSequence(code, size, pc, d);
  } else if (op == OP_INIT_FUNC) {
    st_Sequence next;
    int32_t slot = 0;
    uint32_t readLength = 0;
    if (!MatchLocalSequence(code, size, pc + 1, next) && LocalReadAt(code, size, pc + 1, slot, readLength)) {
      d.handler = H_INIT_LOCAL;
      d.ival = slot;
      d.first = uint8_t(readLength);
      d.length = uint16_t(1 + readLength);
      if (pc + 1 + readLength < size && code[pc + 1 + readLength] == OP_RETURN) {
        d.tail = OP_RETURN;
        d.length = uint16_t(d.length + 1);
      }
    } else if (PlainInitAt(code, size, pc + 1)) {  // a call's marker inside a return's
      d.handler = H_INIT_MARKS;
      d.sub = 2;
      d.length = 2;
    }
  } else if (op == OP_LINE && d.operandType == VT_INT && pc + length < size) {
    // A statement's "line" runs with the local sequence after it, while no hook may want it.
    st_Sequence next;
    int32_t slot = 0;
    uint32_t readLength = 0;
    if (!MatchLocalSequence(code, size, pc + length, next) &&
        LocalReadAt(code, size, pc + length, slot, readLength)) {
      next.handler = H_L_READ;
      next.ival = slot;
      next.first = uint8_t(readLength);
      next.length = uint16_t(readLength);
    }
    if (next.handler == H_UNDECODED && PlainInitAt(code, size, pc + length)) {
      next.handler = H_INIT_MARKS;
      next.sub = PlainInitAt(code, size, pc + length + 1) ? 2 : 1;
      next.first = 0;
      next.length = next.sub;
    }
    if (next.handler != H_UNDECODED) {
      next.op = code[pc + length];
      next.line = d.ival;
      next.lineLength = uint8_t(length);
      next.first = uint8_t(next.first + length);
      next.length = uint16_t(next.length + length);
      d = next;
    }
  }
  // A loop's condition (which the loop jumps back to without a line) that starts a whole loop in
  // register form; the instruction's own handler stays for when the loop cannot run as one.
  st_IntLoop loop;
  if (op == OP_PUSH_VALUE && info.loops.size() < UINT16_MAX && MatchIntLoop(code, size, pc, loop)) {
    loop.plainHandler = d.handler;
    d.handler = H_INT_LOOP;
    d.block = uint16_t(info.loops.size());
    info.loops.push_back(std::move(loop));
  }
}

}  // namespace

void DecodeAt(st_CodeInfo& info, uint32_t pc, int returnType) {
  st_Sequence d;
  Decode(info, pc, returnType, info.sequences != nullptr, d);
  st_Decoded& entry = info.decoded[pc];
  entry.handler = d.handler;
  entry.op = d.op;
  entry.operandType = d.operandType;
  if (IsSequence(d.handler)) {
    entry.length = uint8_t(d.length);  // every sequence is shorter than 256 bytes
    entry.ival = d.ival;
    info.sequences[pc] = d;
  } else {
    // Only an operand decoded when it runs (H_GENERIC, a long text) is longer than a byte holds.
    entry.length = uint8_t(d.length < 255 ? d.length : 255);
    entry.ival = d.ival;
  }
}

}  // namespace KRX::vm

namespace KRX {

// Here, not beside SetRegisterForm: a function more in the interpreter's unit moves its loop's
// code about (one row of bench_krx_vm, arrays under the line hook, ran 13% slower).
void ScriptVM::SetSequences(bool on) {
  vm::g_sequencesOn = on;
  ++detail::g_symbolEpoch;  // every decode table is built anew
}

}  // namespace KRX
