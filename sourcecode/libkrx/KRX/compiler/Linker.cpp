/*
 * Lays a unit's assembly out as byte code and resolves its jumps. Begin resets the state, emits
 * the parameter-default nodes and OP_PARAMCPY. Emit or Instruction and Label then append the body.
 * Finish appends OP_STOP, rejects any label named but never placed, patches the waiting jumps and
 * binds the blob. A jump target is a VT_POSITION byte and a four-byte little-endian position. A
 * jump to a label not yet placed writes -1 and records a fixup, which PatchPlaced (also called by
 * Settle) fills in once the label has a position.
 */
#include "KRX/compiler/Linker.h"

#include <algorithm>
#include <cstdarg>

#include "KRX/BinCode.h"
#include "KRX/ByteCode.h"
#include "KRX/compiler/HiGrammar.h"
#include "KRX/runtime/Types.h"

namespace KRX {

bool Linker::Link(CodeUnit& unit) {
  Begin(unit);
  if (unit.m_asm)
    for (SyntaxNode* node = unit.m_asm->GetFirstChild(); node; node = node->GetNext()) Emit(unit, node);
  return Finish(unit);
}

void Linker::Begin(CodeUnit& unit) {
  m_labels.clear();
  m_fixups.clear();
  m_code.clear();
  m_code.reserve(1024);
  m_hasLine = false;
  m_failed = false;
  if (unit.m_defaults)
    for (SyntaxNode* node = unit.m_defaults->GetFirstChild(); node; node = node->GetNext()) Emit(unit, node);
  m_code.push_back(uint8_t(OP_PARAMCPY));
}

bool Linker::Finish(CodeUnit& unit) {
  m_code.push_back(uint8_t(OP_STOP));
  // OP_STOP is still appended, but a failed link binds no "~b".
  if (m_failed) return false;
  for (const auto& [name, label] : m_labels) {
    // FindLabel creates a name that only jumps have used at -1, so one still at -1 here has no
    // target.
    if (label.position < 0) {
      ReportFileError(unit.m_fileName.c_str(), -1, "Fatal : Undeclared jump label found: '%s'", name.c_str());
      return false;
    }
  }
  PatchPlaced();
  BinCode* module = unit.m_module.get();
  if (!module) return false;
  module->FindOrCreate("~b", VT_BINARY)->SetBinary(m_code.data(), int(m_code.size()));
  return true;
}

void Linker::Settle(const std::vector<std::string>& kept) {
  PatchPlaced();  // no jump waits for a placed label any more: those not kept can go
  for (auto it = m_labels.begin(); it != m_labels.end();) {
    if (it->second.position >= 0 && std::find(kept.begin(), kept.end(), it->first) == kept.end())
      it = m_labels.erase(it);
    else
      ++it;
  }
}

void Linker::PatchPlaced() {
  // Compacts m_fixups in place: fixups still waiting move to the front and the rest are written
  // out; e.g. position 300 is written as bytes 0x2C 0x01 0x00 0x00.
  size_t waiting = 0;
  for (const st_Fixup& fix : m_fixups) {
    // The stored map iterator stays valid because Settle erases only placed labels, and only after
    // this loop has removed their fixups.
    const int32_t position = fix.label->second.position;
    if (position < 0) {
      m_fixups[waiting++] = fix;
      continue;
    }
    for (int i = 0; i < 4; ++i) m_code[fix.at + uint32_t(i)] = uint8_t(uint32_t(position) >> (8 * i));
  }
  m_fixups.resize(waiting);
}

Linker::tLabels::iterator Linker::FindLabel(std::string_view name) {
  auto it = m_labels.find(name);
  return it != m_labels.end() ? it : m_labels.emplace(std::string(name), st_Label{}).first;
}

void Linker::PutTarget(std::string_view label) {
  const auto it = FindLabel(label);
  const int32_t position = it->second.position;
  // +1 skips the VT_POSITION tag pushed next, so the fixup points at the four position bytes.
  if (position < 0) m_fixups.push_back(st_Fixup{it, uint32_t(m_code.size()) + 1});
  m_code.push_back(uint8_t(VT_POSITION));
  for (int i = 0; i < 4; ++i) m_code.push_back(uint8_t(uint32_t(position) >> (8 * i)));
}

void Linker::Jump(int opcode, const std::string& label) {
  // A switch table entry is the target alone, with no opcode byte.
  if (opcode != OP_LABEL_TAB) m_code.push_back(uint8_t(opcode));
  PutTarget(label);
}

void Linker::Emit(CodeUnit& unit, SyntaxNode* node) {
  // Children are laid out before their parent, so the operand code comes before the instruction
  // that uses it.
  for (SyntaxNode* child = node->GetFirstChild(); child; child = child->GetNext()) Emit(unit, child);
  const int opcode = node->GetCommand();
  if (opcode == OP_GROUP) return;
  Var& operand = node->GetValue();
  if (opcode == OP_LABEL) {
    const char* text = operand.GetString();
    Label(unit, text ? text : "", node->GetLine());
    return;
  }
  Instruction(unit, opcode, operand, node->GetLine());
}

void Linker::Label(CodeUnit& unit, const char* name, int line) {
  st_Label& label = FindLabel(name)->second;
  // The first placement is kept; the link is marked failed, but laying out continues so later
  // errors are still reported.
  if (label.position >= 0) {
    Report(unit, line, "duplicate label found %s", name);
    m_failed = true;
    return;
  }
  label.position = int32_t(m_code.size());
}

void Linker::Report(const CodeUnit& unit, int line, const char* format, ...) {
  ScriptSystem::st_OutputHold* outer = ScriptSystem::GetOutputHold();
  // Reports go to m_errorHold for this call only; the outer hold is restored afterwards.
  if (m_errorHold) ScriptSystem::SetOutputHold(m_errorHold);
  va_list args;
  va_start(args, format);
  VReportFileError(unit.m_fileName.c_str(), line, format, args);
  va_end(args);
  if (m_errorHold) ScriptSystem::SetOutputHold(outer);
}

void Linker::Instruction(CodeUnit& unit, int opcode, Var& operand, int line) {
  if (opcode == OP_LINE) {
    const int sourceLine = operand.ToInt();
    // Repeated line markers for the same line are dropped; m_hasLine makes sure the first one is
    // always emitted.
    if (m_hasLine && sourceLine == m_lastLine) return;
    m_hasLine = true;
    m_lastLine = sourceLine;
  }
  if (opcode != OP_LABEL_TAB) m_code.push_back(uint8_t(opcode));
  // A label operand with the array flag is not a jump and goes through EncodeOperand.
  if (operand.GetType() == VT_LABEL && !operand.HasArrayFlag() && opcode < OP_FIRST_NO_OPERAND) {
    const char* text = operand.GetString();
    PutTarget(text ? text : "");
    return;
  }
  // Opcodes from OP_FIRST_NO_OPERAND up are a single byte.
  if (opcode < OP_FIRST_NO_OPERAND) {
    if (!EncodeOperand(operand, Vocabulary(unit.m_module.get()), m_code)) {
      // A constant the byte code cannot hold would run as nil: the module must not be bound.
      Report(unit, line, "Unsupported type: reference");
      m_failed = true;
    }
  }
}

StringPool* Linker::Vocabulary(const BinCode* module) {
  // Looked up again when the module changes or the symbol epoch moves, since a cached vocabulary
  // may then be stale.
  if (!m_vocab || module != m_vocabModule || GetSymbolEpoch() != m_vocabEpoch) {
    m_vocab = GetVocabulary(module);
    m_vocabModule = module;
    m_vocabEpoch = GetSymbolEpoch();
  }
  return m_vocab;
}

}  // namespace KRX
