// HiGrammar: the script compiler's code generator. It walks the syntax tree of one compile unit
// (a file's top level or one function body) and builds an assembly list: instruction nodes
// (one opcode and an optional operand each), labels as instructions of their own, and groups
// that only shape the dump. The Linker turns the list into the unit's byte code. A build that
// lays its code out as it is generated (and writes no dump) has it go straight to the Linker
// instead: no node is made for it (SetDirect).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "KRX/compiler/Lexer.h"

namespace KRX {

// A compile unit with its assembly lists.
struct CodeUnit : SyntaxUnit {
  SyntaxNodePtr m_defaults;  // "asm": parameter-default code of a function unit, may be null
  SyntaxNodePtr m_asm;       // "Asm": the body
  // Declarations of a file's top level become symbols of the file module, so that the file's
  // functions (which look up everything that is not their own slot by name) can see them.
  bool m_moduleLevel = false;
  // Why Compiler::Compile failed, for the loader's log line: the build's first report, or the
  // run-time error that ended the unit's top-level code (then m_built is set).
  std::string m_failure;
  bool m_built = false;
  // Set by a caller that tells a failed build itself, with m_failure (the loader's log line): the
  // build's own reports are then dropped, not passed on to repeat it. What the script printed
  // while it compiled is passed on all the same.
  bool m_failureTold = false;
};

class Linker;

class HiGrammar {
 public:
  // While set, what is emitted into list (and into the groups emitted there) goes straight to
  // linker for unit, as if list were laid out node by node right away: groups leave nothing.
  struct st_Direct {
    SyntaxNode* list = nullptr;
    Linker* linker = nullptr;
    CodeUnit* unit = nullptr;
  };
  static void SetDirect(const st_Direct* direct);
  static const st_Direct* GetDirect();
  // Whether list goes straight to a linker: its groups' texts are then not made.
  static bool IsDirect(const SyntaxNode* list);

  // Generates the unit into a new "Asm" root; the label counter starts at 0.
  bool Generate(CodeUnit& unit);
  // Generate without the statements: a new, empty "Asm" root and the label counter at 0, for
  // a caller that hands the statements to Handle_Statement one by one.
  void Begin(CodeUnit& unit);
  // The same without resetting the label counter (a function body after its defaults).
  bool GenerateBody(CodeUnit& unit);
  // Makes fn the unit of the function node defines in unit (the funcdef's module, return type,
  // parameters and their defaults' code) with this generator as its own; its body's statements
  // follow through Handle_Statement into fn.m_asm, which this makes empty. False (reported) on a
  // bad type or parameter.
  bool BeginFunction(SyntaxNode* node, CodeUnit& unit, CodeUnit& fn);
  // Binds the function fn, its code linked, under its name in unit's module.
  static void BindFunction(CodeUnit& unit, CodeUnit& fn);

  // ---- statements
  bool Handle_Statement(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);
  // The "line" instruction every statement starts with; false (reported) when node has no line.
  static bool EmitStatementLine(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);
  // A declaration; returns the declared slot or symbol, null on failure.
  Var* Handle_New(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit, bool isParameter);
  bool Handle_Assign(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);
  bool Handle_Chunk(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);
  bool Handle_If(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);
  bool Handle_Switch(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);
  bool Handle_For(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);
  bool Handle_While(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);
  bool Handle_Break(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);
  bool Handle_BreakOut(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);
  bool Handle_Continue(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);
  bool Handle_Return(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);
  bool Handle_FuncDef(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);

  // ---- statements read a piece at a time (the parser's OPEN, ELSE and CLOSE)
  // The code of a block, or a "while", "for" or "if" chunk, before its body: the statement's line
  // and its head. The body's statements follow through Handle_Statement, each after BodyStatement.
  bool OpenStatement(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);
  // Called with the first node of each statement, or the head, read into an open body (null
  // for an empty statement): an open "for" takes the first one as its body.
  void BodyStatement(const SyntaxNode* node);
  // The innermost open statement, an "if", goes on to its else-statement.
  void ElseStatement(SyntaxNode* list);
  // The code after the body of the innermost open statement. False (as Handle_For) for a "for"
  // that got no body.
  bool CloseStatement(SyntaxNode* list);
  // The labels placed so far that code still to come may jump to: the heads of the open loops.
  const std::vector<std::string>& OpenLabels() const { return m_openLabels; }

  // ---- expressions
  bool AssembleExpression(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);  // no group
  bool Handle_Expression(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);   // "expression" group
  bool Handle_VarRef(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);
  bool Handle_FuncCall(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit);
  // Runs the expression at compile time on a throw-away module and thread; result gets its value.
  bool EvaluateConstant(SyntaxNode* node, CodeUnit& unit, Var& result);

  // ---- instruction nodes
  static SyntaxNodePtr MakeInstruction(int opcode, int subType = 0);
  static SyntaxNode* Emit(SyntaxNode* list, int opcode, int subType = 0);
  static SyntaxNode* Emit(SyntaxNode* list, int opcode, const Var& operand, int subType = 0);
  // The same taking over a value made for it (a name's text is not copied twice).
  static SyntaxNode* Emit(SyntaxNode* list, int opcode, Var&& operand, int subType = 0);
  static SyntaxNode* EmitGroup(SyntaxNode* list, const std::string& text);
  // The same for a text that outlives the list (a literal): not copied.
  static SyntaxNode* EmitGroup(SyntaxNode* list, const char* lastingText);
  static SyntaxNode* EmitLabel(SyntaxNode* list, const std::string& name);
  static SyntaxNode* EmitJump(SyntaxNode* list, int opcode, const std::string& label);

  int GetLabelCounter() const { return m_labelCounter; }

 private:
  struct st_Case {
    int index = 0;
    std::string label;
    Var value;
  };
  bool Handle_Case(st_Case& entry, SyntaxNode* caseNode, SyntaxNode* list, CodeUnit& unit);
  bool Jump(SyntaxNode* node, SyntaxNode* list, CodeUnit& unit, const std::string* target);
  // The pieces of the loops and branches, shared by the whole statements and the ones read in
  // pieces; n is the statement's label number.
  bool IfCondition(SyntaxNode* cond, SyntaxNode* list, CodeUnit& unit, int n);
  static void IfElse(SyntaxNode* list, int n);
  bool WhileHead(SyntaxNode* cond, SyntaxNode* list, CodeUnit& unit, int n);
  static void WhileTail(SyntaxNode* list, int n);
  bool ForHead(SyntaxNode* const parts[3], SyntaxNode* list, CodeUnit& unit, int n);
  bool ForTail(SyntaxNode* const parts[3], SyntaxNode* list, CodeUnit& unit, int n);
  // Enters and leaves a loop: what "break", "breakout" and "continue" jump to.
  void EnterLoop(const char* kind, int n);
  void LeaveLoop();

  enum class en_Open : uint8_t { BLOCK, WHILE, FOR, IF };
  struct st_Open {
    en_Open kind = en_Open::BLOCK;
    int n = 0;
    SyntaxNode* node = nullptr;  // a "for": its header stays in the tree until the end
    CodeUnit* unit = nullptr;
    bool bodySeen = false;  // a "for": its body began
    bool blockBody = false;
    bool inElse = false;
  };
  std::vector<st_Open> m_open;
  // The head labels of the open loops, innermost last: named once as each loop opens, since the
  // layout asks for them after every piece.
  std::vector<std::string> m_openLabels;

  // A Lua local declared in a function where a variable of its name is bound outside it (the
  // file's, or a built-in): its initializer "x = e", the declaration's next statement, takes the
  // new slot as its target while e reads the name as it was, as Lua reads "local x = x + 1".
  struct st_Shadow {
    const SyntaxNode* init = nullptr;  // null: none
    const char* name = nullptr;
    int slot = -1;
    bool targetTaken = false;
    bool inInit = false;  // the initializer is being generated
  };
  st_Shadow m_shadow;

  int m_labelCounter = 0;
  std::deque<std::string> m_continueTargets;
  std::vector<std::string> m_breakTargets;
};

// The slot index of name in the module's variable table (the last slot of that name), or -1.
int FindSlot(const BinCode* module, const char* name);

}  // namespace KRX
