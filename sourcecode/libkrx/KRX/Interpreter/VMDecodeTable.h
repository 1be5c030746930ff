// The interpreter's decode table: each instruction of a function's code decoded and checked
// against the code length once, the first time the interpreter reaches its position, with the
// statement shapes it runs as one step (local sequences, whole integer statements and loops, a
// yield by the built-in Sleep). Internal to the interpreter (ScriptVM.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "KRX/ByteCode.h"
#include "KRX/Interpreter/ExecSupport.h"
#include "KRX/Interpreter/IntLoop.h"
#include "KRX/Interpreter/IntStatement.h"

namespace KRX {

class StringPool;
class Var;

namespace vm {

// The interpreter's handlers: the undecoded state, one per listed opcode in list order
// (KRX_OPCODE_LIST), the default for every other byte, the table's other states and the
// sequences a position alone describes,
// then the sequences that keep an st_Sequence. ORDER HANDLER: the jump targets in
// ScriptVM::Execute follow this order.
enum en_Handler : uint8_t {
  H_UNDECODED,  // not decoded yet: 0, what a fresh table holds
#define KRX_OPCODE_HANDLER(name, value, text) H_##name,
  KRX_OPCODE_LIST(KRX_OPCODE_HANDLER)
#undef KRX_OPCODE_HANDLER
  H_DEFAULT,        // a byte that is no listed opcode
  H_FUSED_LOCAL,    // "push value k" + "push var 0": a local read
  H_GENERIC,        // an instruction whose operand is decoded from the code when executed
  H_CORRUPT,        // does not fit into the code
  H_END,            // the position just past the code
  H_COMPARE_JUMP,   // a comparison and the conditional jump on its result
  H_ELEMENT,        // "push value k" + "push var 4": an element of local array k, index on the stack
  H_BINOP_STORE,    // * / % + - then "=" and "eoc": the result stored into the lvalue below
  H_FUSED_GLOBAL,   // "push value <text>" + "push var 1" [+ "call"]: a name read (ival: its st_Name)
  // Local-variable sequences (see MatchLocalSequence); each starts with a local read and falls
  // back to running that read alone, then the rest one instruction at a time.
  H_L_CMP_JUMP,  // local, local|int, comparison, conditional jump; the first sequence
  H_L_ASSIGN,    // local, local|int, =|+=|-=|*= [, eoc]
  H_L_BINOP,     // local, local|int, arithmetic or comparison: pushes the result
  H_L_POSTINC,   // local, X++|X-- [, jump]
  H_L_READ,      // "line" + a local read that starts no longer sequence
  H_INIT_LOCAL,  // "func_init" + a local read (that starts no longer sequence) [+ "return"]
  H_L_ELEMENT,   // local, "push value k" + "push var 4": an element of local array k by a local index
  H_INIT_MARKS,  // ["line"] + one or two "func_init" (`sub` of them) that start no local read
  H_INT_STORE,   // ["line"] + a whole integer statement in register form (st_IntStatement)
  H_INT_RETURN,  // ["line"] + "func_init; e; return" of an int function, e in register form
  H_INT_LOOP,    // a loop's condition that starts a whole loop in register form (st_IntLoop)
  H_SLEEP_CALL,  // ["line"] + "name(k)" with k an int or float constant: the built-in Sleep yields here
  H_COUNT
};
static_assert(H_COUNT <= 256, "a handler is one byte of st_Decoded");

// Whether a handler's position keeps its sequence in st_CodeInfo::sequences.
constexpr bool IsSequence(unsigned handler) { return handler >= H_L_CMP_JUMP; }

// The handler of each opcode byte.
constexpr std::array<uint8_t, 256> kOpHandler = [] {
  std::array<uint8_t, 256> table{};
  table.fill(H_DEFAULT);
#define KRX_OPCODE_HANDLER(name, value, text) table[value] = H_##name;
  KRX_OPCODE_LIST(KRX_OPCODE_HANDLER)
#undef KRX_OPCODE_HANDLER
  return table;
}();
constexpr int8_t kNoSlot = -1;

// One position of the code as the dispatch reads it. Eight bytes, so that a table of a long
// function costs a few bytes per byte of its code (the whole decode at every position cost 32).
// A sequence (IsSequence) keeps the rest of what its handler reads in the st_Sequence of its
// position; its length and its own operand are here, so that neither the next dispatch nor the
// handler's first read waits for it.
struct st_Decoded {
  uint8_t handler = H_UNDECODED;
  uint8_t op = 0;                // the opcode byte
  int8_t operandType = kNoSlot;  // VT_INT, VT_POSITION or kNoSlot; H_COMPARE_JUMP: the jump's opcode
  // Bytes to the next instruction: the instruction with its operand and its fused partner (an
  // assignment's "eoc" makes 2, a name read 9 or 10 with its call; H_ELEMENT's push is all but the
  // last 3), a sequence's whole length (every one is shorter than 256 bytes). H_GENERIC takes it
  // from the operand it decodes.
  uint8_t length = 0;
  int32_t ival = 0;  // the int or position operand; a sequence: st_Sequence::ival
};
static_assert(sizeof(st_Decoded) == 8, "the dispatch reads one 8-byte entry per instruction");

// Code this long or shorter keeps sequences, 32 more bytes a byte of it, while all such tables
// together take at most kSequencesBudget bytes (a few large functions' worth, those that run
// first in a symbol epoch). Other code runs each instruction by itself: a long function or file
// runs its statements once rather than its loops many times over.
constexpr uint32_t kMaxSequencedCode = 64 * 1024;
constexpr size_t kSequencesBudget = size_t(16) << 20;
// Whether tables made from now on keep sequences at all (ScriptVM::SetSequences).
extern bool g_sequencesOn;

// The whole decode of a position: what DecodeAt works out, and what a sequence keeps.
struct st_Sequence {
  uint8_t handler = H_UNDECODED;
  uint8_t op = 0;                // the opcode byte
  int8_t operandType = kNoSlot;  // VT_INT, VT_POSITION or kNoSlot
  uint16_t length = 0;           // bytes of the instruction with its operand (and fused partner)
  uint16_t block = 0;            // H_INT_LOOP: the loop's index in st_CodeInfo::loops
  int32_t ival = 0;
  // Local sequences only: the operator, what follows it, the second operand and a jump target.
  uint8_t sub = 0;        // the operator's opcode
  uint8_t first = 0;      // bytes of the leading local read (the fallback runs it alone)
  // The second operand: 0 the int constant aux, 1 local slot aux, 2 an element of local array
  // aux indexed by local slot target (arithmetic and assignments only, which have no jump).
  uint8_t operandLocal = 0;
  uint8_t tail = 0;  // the fused follower: OP_EOC, OP_JUMP, OP_JUMP_TRUE, OP_JUMP_FALSE, OP_ASSIGN (+ eoc), OP_CALL or 0
  uint8_t lineLength = 0;  // bytes of a leading "line" (0: none); `first` counts them too
  int32_t line = 0;
  int32_t aux = 0;
  int32_t target = 0;
};

struct st_CodeInfo : st_CodeHead {
  // By position, one past the code's end (H_END). Taken zeroed from the system, whose fresh pages
  // read as zero (H_UNDECODED) until written: a table takes memory only where its code runs.
  std::unique_ptr<st_Decoded[], void (*)(void*)> decoded{nullptr, &std::free};
  // By position, as decoded, where the sequences are (null: none, see kMaxSequencedCode): the
  // handler finds its own without waiting for its entry.
  std::unique_ptr<st_Sequence[], void (*)(void*)> sequences{nullptr, &std::free};
  size_t sequencesBytes = 0;
  std::vector<st_IntStatement> statements;  // by st_Sequence::aux of H_INT_STORE
  std::vector<st_IntLoop> loops;            // by st_Sequence::block of H_INT_LOOP
  // By st_Sequence::target of H_SLEEP_CALL: what its name found, valid as long as the table
  // (one symbol epoch) and that vocabulary.
  struct st_Callee {
    const StringPool* vocab = nullptr;
    const Var* callee = nullptr;
  };
  std::vector<st_Callee> callees;
  // By st_Decoded::ival of an H_FUSED_GLOBAL: its name's offset in the vocabulary, and what the
  // name found and in which symbol epoch (null: not looked up yet): the code belongs to one
  // function, so a position always names the same symbol for one epoch.
  struct st_Name {
    int32_t offset = 0;
    Var* var = nullptr;
    uint64_t epoch = 0;
  };
  std::vector<st_Name> names;
};

// The table of the code bytes of codeVar (size of them), made empty (every position undecoded)
// when it is new or its bytes changed. Tables are dropped when the symbol epoch changes (a module
// was added, removed or destroyed), so a table never outlives the code it describes.
st_CodeInfo* CodeInfoFor(const Var* codeVar, const uint8_t* bytes, uint32_t size);

// Decodes the instruction at pc into the table (H_CORRUPT when it does not fit into the code); a
// sequence goes into info.sequences at its position. returnType: the declared return
// type of the function the code belongs to.
void DecodeAt(st_CodeInfo& info, uint32_t pc, int returnType);

}  // namespace vm
}  // namespace KRX
