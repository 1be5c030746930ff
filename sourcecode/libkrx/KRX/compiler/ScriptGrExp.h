// ScriptGrExp: the script compiler's parser. A hand-written recursive descent over the token
// list for statements; expressions are first measured by a small recogniser, then their tokens
// are copied into an "exp" node and split recursively at the operator that binds least.
// Most leaves of the tree are deep copies of tokens, so the token list stays intact apart
// from the pre-pass (module qualifiers move under their names, names before "(" become
// function names).
//
// Every parse function takes a first token, a stop token (nothing at or beyond it is consumed;
// null for none) and a parent (null: check the syntax only, build nothing), and returns the
// last token it consumed, or null on failure.
//
// The tree (kind = en_OpType, "text" = the value's text; token copies keep row and value):
//   root             rem "grammar": the top-level statements in source order
//   block            chunk "": its statements
//   expression       exp "(...)": one operand, or an operator followed by its operands
//   if               chunk "if": chunk[exp cond], chunk[then statement], chunk[else statement or empty]
//   while            chunk "while": chunk[exp cond], body statement
//   for              chunk "for": params "" [one exp per header part, empty when left out], body
//   switch           chunk "switch": exp value, then per label a kw node "case" [exp constant,
//                    statements...] or "default" [statements...]
//   function         funcdef "<name>": [type "<type>"], params "Func()" [declarations, each
//                    default as an exp after its new], body statement
//   declaration      new "": type "<type>", lval [name copy (+ exp child for an index)];
//                    an initialiser follows as an exp holding the whole assignment
//   return           sys/return node: [exp] ; break, breakout, continue: copies of their tokens
// Operators in an exp: binary = operator, val 0 [left], val 1 [right]; prefix = [children before
// it], operator, val 0; postfix = operator, val 0. Operands: literal copy (row "d"), name copy
// (row "var"; module qualifier child, index exp child), call (row "func"; qualifier child, last
// child params "parambracket" with one exp per argument; a left-out argument is an exp holding a
// literal of type ignore), group (params "parambracket", one exp per comma-separated part).
// Assignments are binary operators of subtype 5 whose command (230-240) tells which.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KRX/compiler/SyntaxNode.h"

namespace KRX {

struct SyntaxUnit;
class SyntaxNode;
class TokenStream;
struct t_Operation;

class ScriptGrExp {
 public:
  // Parsing deeper than this (nested blocks, statements, groups, calls, indexes, parentheses and
  // the operator levels of one expression together) is a compile error, not a stack overflow.
  static constexpr int kMaxDepth = 400;

  explicit ScriptGrExp(SyntaxUnit& unit) : m_unit(unit) {}

  // Builds unit.m_tree from unit.m_tokens; false after the first error (the tree built so far
  // stays in the unit).
  bool Parse();
  // Convenience: ScriptGrExp(unit).Parse().
  static bool Parse(SyntaxUnit& unit);

  // ---- statement by statement (ScriptGrExpStream.cpp)
  // A parse that makes token nodes from stream as it reads on, so that unit.m_tokens holds only
  // the tokens not yet consumed. Starts new token and tree roots and runs Parse's pre-pass over
  // the whole stream; false (reported) on a qualifier without a name after it.
  bool BeginStream(TokenStream& stream);
  // What ParseNextStatement read. A statement that holds a block (a function whose body is one,
  // "while" and a block themselves, and every "if" and "for") comes in pieces, so that no piece
  // costs more than a head or a statement of its body, however long and deep the blocks: OPEN
  // leaves the head in the tree with its body empty (a funcdef with its type and parameters, a
  // chunk "while" with its condition, "if" with its condition and its then and else chunks,
  // "for" with its header, or a block's chunk), each STATEMENT is one whole statement of the
  // innermost open body, ELSE says that the innermost, an "if", goes on to its else, and CLOSE
  // that the innermost body ended (its head is still in the tree). A caller that drops nothing in
  // between gets the tree Parse makes.
  enum class en_Step { STATEMENT, OPEN, ELSE, CLOSE, END, FAILED };
  // Parses the next piece after what unit.m_tree holds and drops the tokens it consumed. FAILED
  // after a reported error; HasError() may also be true after a STATEMENT (an error the parse
  // could go on from), which fails the parse all the same.
  en_Step ParseNextStatement();
  // STATEMENT: the first node the statement made (null for none; "int a = 1, b;" makes three),
  // the others its siblings after it; OPEN, ELSE and CLOSE: the head.
  SyntaxNode* StepNode() const { return m_stepNode; }
  // Whether the statement STATEMENT gave counts with its first node only, as the code of the
  // innermost head takes it: the body of a "for" and the else of an "if".
  bool FirstNodeOnly() const;
  // The most tokens one piece may hold: a statement read whole, or a head. A larger one is
  // refused with its line before its tree is built.
  static constexpr size_t kMaxStatementTokens = size_t(1) << 16;

  // The root operation of an expression node: the operator child that binds least (greatest
  // priority; the later one among equals unless it groups right to left). Null when none.
  static SyntaxNode* _FindOperation(SyntaxNode* node);

  // Reports "file(line) : message" for the first error of the parse only.
  void Error(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
  bool HasError() const { return m_error; }

 private:
  SyntaxNode* ParseStatement(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent);
  SyntaxNode* ParseBlock(SyntaxNode* brace, SyntaxNode* stop, SyntaxNode* parent);
  SyntaxNode* ParseExpression(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent);
  SyntaxNode* FindExpressionEnd(SyntaxNode* token, SyntaxNode* stop);
  SyntaxNode* ParseVariable(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent);
  SyntaxNode* ParseCall(SyntaxNode* target, SyntaxNode* function, SyntaxNode* stop);
  SyntaxNode* ParseParenList(SyntaxNode* target, SyntaxNode* open, SyntaxNode* stop, const char* name);
  bool BuildExpression(SyntaxNode* node);
  // An operator of an expression being split, and the operators its two parts split at next
  // (indexes into the expression's list, -1 for none).
  struct st_Split {
    SyntaxNode* op;
    int left;
    int right;
  };
  // Splits node at the operator splits[at] and its parts on down the list; inPlace: node is a
  // part made by a split, which may hand its children on whole.
  bool Split(SyntaxNode* node, int at, const std::vector<st_Split>& splits, bool inPlace);
  SyntaxNode* ParseIf(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent);
  SyntaxNode* ParseWhile(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent);
  SyntaxNode* ParseFor(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent);
  SyntaxNode* ParseSwitch(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent);
  SyntaxNode* ParseFunction(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent);
  // The function's name, type and parameters; returns the ")" of the parameters, funcdef the
  // node made (null without parent).
  SyntaxNode* ParseFunctionHead(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent, SyntaxNode*& funcdef);
  // The header "(" ... ")" of a for; returns its ")", forChunk the chunk made (null without
  // parent). Without parent nothing is reported.
  SyntaxNode* ParseForHead(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent, SyntaxNode*& forChunk);
  SyntaxNode* ParseParameters(SyntaxNode* target, SyntaxNode* open, SyntaxNode* stop);
  SyntaxNode* ParseDeclaration(SyntaxNode* type, SyntaxNode* stop, SyntaxNode* parent);
  SyntaxNode* ParseReturn(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent);

  bool PrePass(SyntaxNode* tokens);
  // Appends a node of the given kind and text to parent; null (and nothing made) without parent.
  // The text must outlive the tree (a literal or a row's text).
  static SyntaxNode* AppendNew(SyntaxNode* parent, int type, int subType, const char* text, int line);
  // The token or node after node; at the end of a streamed token list, the next token made.
  // Inline: the parse asks it for nearly every token.
  SyntaxNode* Next(SyntaxNode* node) {
    if (SyntaxNode* next = node->GetNext()) return next;
    return m_stream ? PullAfter(node) : nullptr;
  }
  // The token made after node, the last of the streamed token list; null for any other node.
  SyntaxNode* PullAfter(SyntaxNode* node);
  SyntaxNode* PullToken();
  // Enters one nesting level; false (with the error reported) past kMaxDepth.
  bool Enter(const SyntaxNode* at);
  // A copy of token with its children for an expression node. While an expression is being
  // reduced its source tokens are discarded afterwards, so the children are moved, not copied:
  // deep copies at every level of nested groups would cost the square of their depth.
  SyntaxNodePtr TakeToken(SyntaxNode* token) const;
  void VError(int line, const char* format, va_list args);

  class cl_Level;

  // ---- statement by statement
  enum class en_Open : uint8_t { BLOCK, FUNCTION, WHILE, IF, FOR };
  // A head whose body is being read a statement at a time.
  struct st_Open {
    en_Open kind = en_Open::BLOCK;
    SyntaxNode* head = nullptr;  // the funcdef or chunk OPEN gave
    SyntaxNode* body = nullptr;  // where the statements of its body go
    // A braced body: the node of its closing brace, made before the parse reaches it so that each
    // statement can be told where the block ends (PullToken gives it the token's row, value and
    // line when it gets there), and that token's index. "if" and "for" take one statement instead.
    SyntaxNodePtr end;
    size_t endIndex = 0;
    bool endMade = false;
    bool done = false;        // the closing brace was consumed, or the one statement read
    bool endsOnStop = false;  // that statement ended on the closing brace of the body around it
    bool inElse = false;
    int depth = 0;  // the nesting depth its statements are read at, as ParseBlock or ParseIf would
    int line = 0;
  };
  en_Step ReadStatement(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent, int depth);
  en_Step ReadWhole(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent, int depth);
  en_Step OpenBlock(SyntaxNode* brace, SyntaxNode* stop, SyntaxNode* parent, int depth);
  en_Step OpenWhile(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent, int depth);
  en_Step OpenIf(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent, int depth);
  en_Step OpenFor(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent, int depth);
  en_Step OpenFunction(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent, int depth);
  // Whether brace, the newest token made and not stop, opens a block read at depth whose "}" the
  // stream holds (its index in end). A block too deep or left open is reported as the whole parse
  // reports it (which the caller then runs, for the tree it leaves).
  bool BodyBrace(SyntaxNode* brace, SyntaxNode* stop, int depth, size_t& end);
  // Whether brace, the newest token made and not stop, opens a block that closes within
  // kWholeTokens tokens (its "}" at end). A statement whose body is so small is read whole, as a plain statement
  // is: reading it in pieces costs more time than its tree costs memory.
  bool SmallBlock(SyntaxNode* brace, SyntaxNode* stop, size_t& end) const;
  // As SmallBlock for the block at then, and what follows it: nothing that ParseIf reads on
  // into (an "else", a ";" it looks past), or an "else" with a small block.
  bool SmallIf(SyntaxNode* then, SyntaxNode* stop) const;
  static constexpr size_t kWholeTokens = 1024;
  // Pushes a head with a braced body that opens at brace (ending at the token of index end).
  en_Step Open(en_Open kind, SyntaxNode* head, SyntaxNode* body, SyntaxNode* brace, size_t end, int depth, int line);
  en_Step Statement(SyntaxNode* last, SyntaxNode* stop);
  en_Step Close();
  // Reports what the whole parse reports when a statement inside the open heads fails.
  en_Step Fail();
  // The next token: the first read ahead, else the next one made.
  SyntaxNode* FirstToken();
  // The closing brace of the innermost braced body, or null at the top level.
  SyntaxNode* Stop() const;
  // Drops the list's tokens up to and including last (which must be one of them) and the
  // stream's made ones; false (reported) when last is not in the list.
  bool DropThrough(SyntaxNode* last);

  SyntaxUnit& m_unit;
  bool m_error = false;
  int m_depth = 0;
  bool m_reducing = false;  // inside BuildExpression: see TakeToken
  std::vector<st_Split> m_splits;  // BuildExpression's, kept for the next expression
  std::vector<int> m_openSplits;
  TokenStream* m_stream = nullptr;  // set by BeginStream
  size_t m_nextToken = 0;           // the stream's next token to make
  std::vector<st_Open> m_open;  // the heads read in pieces, innermost last
  SyntaxNode* m_stepNode = nullptr;
  size_t m_stepTokens = 0;  // tokens made since the piece began
  int m_stepLine = -1;      // where it began
  bool m_tooLong = false;   // a piece went past kMaxStatementTokens
};

}  // namespace KRX
