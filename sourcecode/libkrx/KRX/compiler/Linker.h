// Linker: lays the assembly lists of one compile unit out as byte code, resolves every jump to
// its label's position and stores the blob as the module's "~b". Layout: parameter-default
// code, "paramcpy", body, "stop". One Linker serves one link, whole or piece by piece.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "KRX/ScriptSystem.h"

namespace KRX {

struct CodeUnit;
class BinCode;
class StringPool;
class SyntaxNode;
class Var;

class Linker {
 public:
  // Assembles unit.m_defaults and unit.m_asm and binds "~b" in unit's module. False on an
  // undefined or duplicate label or an operand that has no byte form; "~b" is then untouched.
  bool Link(CodeUnit& unit);
  // Assembles node's children, then node itself.
  void Emit(CodeUnit& unit, SyntaxNode* node);
  // Assembles one instruction (no label, no group) or places a label, as Emit does for their
  // nodes: for a generator that lays out its code as it makes it, without nodes. operand may be
  // changed (a jump's label becomes its position).
  void Instruction(CodeUnit& unit, int opcode, Var& operand, int line);
  void Label(CodeUnit& unit, const char* name, int line);
  // A jump (or a switch table's entry, OP_LABEL_TAB) to the label of that name.
  void Jump(int opcode, const std::string& label);
  // Where the link's errors are reported while the generator's output is held elsewhere (null:
  // where the output goes).
  void SetErrorHold(ScriptSystem::st_OutputHold* hold) { m_errorHold = hold; }

  // ---- piece by piece
  // Link in three steps, so that the body can be laid out as it is generated and its nodes
  // dropped: Begin lays out the parameter defaults and "paramcpy", Emit each body node in
  // order, Finish "stop", the jumps and "~b" (with Link's result).
  void Begin(CodeUnit& unit);
  bool Finish(CodeUnit& unit);
  // Patches the jumps to every label placed so far and forgets those labels but the kept ones,
  // for a caller that knows the code still to come names no other (the generator numbers every
  // label it makes, and jumps stay within one statement but for an open loop's jump back to its
  // head). A later label of a forgotten name is no longer a duplicate.
  void Settle(const std::vector<std::string>& kept = {});

  const std::vector<uint8_t>& GetCode() const { return m_code; }

 private:
  struct st_Label {
    int32_t position = -1;
  };
  using tLabels = std::map<std::string, st_Label, std::less<>>;
  // A jump laid out before its label was placed: where the label's position goes.
  struct st_Fixup {
    tLabels::iterator label;
    uint32_t at;
  };
  tLabels::iterator FindLabel(std::string_view name);
  // The position operand of a jump to the label (its position, or a fixup until it is placed).
  void PutTarget(std::string_view label);
  // Writes the position of every placed label into the jumps that wait for it.
  void PatchPlaced();
  // The module's vocabulary, looked up once per module and symbol epoch, not per operand.
  StringPool* Vocabulary(const BinCode* module);
  void Report(const CodeUnit& unit, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));

  tLabels m_labels;
  std::vector<st_Fixup> m_fixups;
  const BinCode* m_vocabModule = nullptr;
  uint64_t m_vocabEpoch = 0;
  StringPool* m_vocab = nullptr;
  std::vector<uint8_t> m_code;
  int m_lastLine = 0;
  bool m_hasLine = false;
  bool m_failed = false;
  ScriptSystem::st_OutputHold* m_errorHold = nullptr;
};

}  // namespace KRX
