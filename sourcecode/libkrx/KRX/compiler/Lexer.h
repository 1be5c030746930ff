// The first stage of the script compiler: turns the whole source text of one compile unit into
// tokens, matching keywords, type names, operators and punctuation against the operation table.
// Whether "+" or "-" is unary or binary, prefix or postfix, is decided here by what precedes the
// mark and by peeking at the token after it. TokenStream keeps the tokens compact (each one's row,
// line and value, read once as the token is scanned) and makes token nodes from them on demand;
// Lexer::Run makes them all at once.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "KRX/ScriptSystem.h"
#include "KRX/compiler/SyntaxNode.h"
#include "KRX/compiler/TextPool.h"

namespace KRX {

// The compile unit as the front end sees it: the driver's unit plus the token list, the syntax
// tree and the pool of texts that token values point into.
struct SyntaxUnit : CompileUnit {
  SyntaxNodePtr m_tokens;  // "rem" root; its children are the tokens in source order
  SyntaxNodePtr m_tree;    // "grammar" root built by the parser
  TextPool m_textPool;

  // A NUL-terminated copy of n bytes of text that lives as long as the unit (shared by equal texts).
  const char* PoolText(const char* text, size_t n) { return m_textPool.Intern(text, n); }
};

// The tokens of one unit's source, eight bytes each, and where their lines change; a node for a
// token is made when asked for. The Lua rewrite (DeLua.h) edits them in this form: a token it
// makes keeps its text beside the stream.
class TokenStream {
 public:
  explicit TokenStream(SyntaxUnit& unit);
  ~TokenStream();
  TokenStream(const TokenStream&) = delete;
  TokenStream& operator=(const TokenStream&) = delete;

  // Scans the unit's whole source; true when no error was reported. After an error the tokens
  // scanned so far stay.
  bool Scan();

  size_t GetCount() const { return m_first + m_tokens.size(); }
  // The operation row of token i (m_first <= i < GetCount()).
  const t_Operation& GetRow(size_t i) const { return g_Operations[At(i).row]; }
  // Gives token i the row of that index (the parser marks names before "(" as function names).
  void SetRow(size_t i, int rowIndex) { m_tokens[i - m_first].row = uint16_t(rowIndex); }
  // The text the node of token i holds when it is a name or a word (a variable, a keyword, a made
  // token's text); empty for other tokens.
  std::string_view GetName(size_t i) const;
  // The line token i starts on. Cheapest in source order.
  int GetLine(size_t i) const;
  // The index of the "}" that closes a "{" that stands just before token after (which may have
  // been dropped: the braces from after on are counted, as the parser pairs them); false when
  // the tokens end first, or when most tokens from after on hold no such "}".
  bool FindClosingBrace(size_t after, size_t& close, size_t most = SIZE_MAX) const;
  // A new node for token i with its row, value and line, no links. Cheapest in source order.
  SyntaxNodePtr MakeNode(size_t i);
  // A "rem" root holding a node of every token, in order (the whole-file stages' token list).
  SyntaxNodePtr MakeList();
  // The tokens before i are not asked for again (a parse that made their nodes): they go, so
  // that a large script's tokens do not outlast their statements.
  void DropBefore(size_t i);

  struct st_Token {
    // A name's or a text literal's number in the unit's text pool, an int literal, a float
    // literal's bits; a made token's index among the made ones.
    uint32_t value;
    uint16_t row;
    uint16_t flags;  // kMade, kNameValue, and a literal's kind
  };

  // ---- edits of the Lua rewrite: it copies tokens, changed or not, with their lines into a new
  // sequence
  struct st_Edit {
    st_Token token;
    int32_t line;
  };
  using tTokens = std::deque<st_Edit>;
  st_Edit GetToken(size_t i) const { return {At(i), GetLine(i)}; }
  // Token i with the row of rowIndex, its value still the name it was scanned as ("then" made a
  // brace keeps the text "then").
  st_Edit WithRow(size_t i, int rowIndex);
  // A token of the row of rowIndex on line whose value is a copy of text (nil for null text).
  // text must live as long as the unit: a literal or a text of its pool.
  st_Edit Make(int rowIndex, const char* text, int line);
  // The rewritten sequence becomes the stream (read from its first token; none dropped yet).
  void Replace(tTokens&& tokens);

 private:
  const st_Token& At(size_t i) const { return m_tokens[i - m_first]; }
  // Appends a token on line.
  void Append(const st_Token& token, int line);

  class cl_Scanner;

  std::unique_ptr<cl_Scanner> m_scanner;
  std::deque<st_Token> m_tokens;  // blocks, not one array: no copy, no unused half while it grows
  size_t m_first = 0;             // the index of m_tokens' first token: those before it were dropped
  // Where the lines change: the index of the first token of each run of tokens on one line, and
  // that line, in token order; and the run GetLine found last.
  struct st_LineRun {
    size_t first;
    int line;
  };
  std::vector<st_LineRun> m_lines;
  size_t m_linesFirst = 0;  // runs before it end before the first token kept
  mutable size_t m_lineRun = 0;
  // The texts of made tokens (null: nil), in the order of the tokens that hold them, so that they
  // are dropped with those.
  std::deque<const char*> m_made;
  size_t m_madeFirst = 0;
};

class Lexer {
 public:
  // Lexes unit.m_source into a new token list (replacing an older one) of a node per token; true
  // when no error was reported. After an error the list keeps the tokens made so far.
  static bool Run(SyntaxUnit& unit);

  // The longest run of operator marks whose kinds the lexer resolves by peeking ahead; a longer
  // run is a compile error instead of a deep recursion.
  static constexpr int kMaxOperatorRun = 256;
};

}  // namespace KRX
