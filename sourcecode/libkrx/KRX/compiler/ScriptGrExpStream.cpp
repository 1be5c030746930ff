// The parser read a piece at a time (ScriptGrExp.h, "statement by statement"): tokens are made
// into nodes as the parse reaches them and dropped once their statement is read, and a statement
// that holds a block is read as its head, then its body a statement at a time, then its end, so
// that what the parse holds at once is one piece and the heads around it. Each piece is read by
// the functions the whole parse uses, at the depth it would read it, so that tree and messages
// are those of the whole parse.
#include <utility>

#include "KRX/compiler/Lexer.h"
#include "KRX/compiler/ScriptGrExp.h"

namespace KRX {

bool ScriptGrExp::BeginStream(TokenStream& stream) {
  m_stream = &stream;
  m_nextToken = 0;
  m_open.clear();
  m_unit.m_tokens = SyntaxNode::Make(OT_REM, 0, nullptr, -1);
  m_unit.m_tree = SyntaxNode::Make(OT_REM, 0, "grammar", -1);
  // The pre-pass of Parse over the compact tokens, in the same order, so that the same first
  // error is found; qualifiers move under their names as the tokens are made (PullToken).
  const size_t count = stream.GetCount();
  for (size_t i = 0; i < count; ++i) {
    const t_Operation& row = stream.GetRow(i);
    if (row.subType == OS_MODULE) {
      if (i + 1 >= count || stream.GetRow(i + 1).type != OT_ID || stream.GetRow(i + 1).subType != OS_VAR) {
        Error(stream.GetLine(i), "unexpected module information found");
        return false;
      }
    } else if (row.subType == OS_LPAREN && i > 0 && stream.GetRow(i - 1).subType == OS_VAR) {
      stream.SetRow(i - 1, kRowFunc);
    }
  }
  return true;
}

ScriptGrExp::en_Step ScriptGrExp::ParseNextStatement() {
  m_stepNode = nullptr;
  m_stepTokens = 0;
  SyntaxNode* token = FirstToken();
  m_stepLine = token ? token->GetLine() : -1;
  if (m_open.empty()) {
    if (!token) return m_error ? en_Step::FAILED : en_Step::END;
    return ReadStatement(token, nullptr, m_unit.m_tree.get(), 0);
  }
  st_Open& open = m_open.back();
  if (open.end) {
    // ParseBlock's loop over the statements up to the closing brace.
    if (open.done || token == open.end.get()) {
      if (!open.done && !DropThrough(open.end.get())) return en_Step::FAILED;
      return Close();
    }
    if (!token) return Fail();
    return ReadStatement(token, open.end.get(), open.body, open.depth);
  }
  if (!open.done) {
    if (!token || token == Stop()) return Fail();
    return ReadStatement(token, Stop(), open.body, open.depth);
  }
  if (open.kind == en_Open::IF && !open.inElse && !open.endsOnStop) {
    // ParseIf: jumps and a bare "return" leave their ";" standing, so "if (c) break; else ..."
    // meets it before the "else".
    SyntaxNode* stop = Stop();
    SyntaxNode* next = token;
    if (next && next != stop && next->GetSubType() == OS_SEMICOLON) {
      SyntaxNode* after = Next(next);
      if (after && after != stop && SyntaxNode::HasText(after, "else")) next = after;
    }
    if (next && next != stop && SyntaxNode::HasText(next, "else")) {
      if (!DropThrough(next)) return Fail();
      SyntaxNode* thenChunk = open.head->GetFirstChild()->GetNext();
      open.body = thenChunk->GetNext();
      open.inElse = true;
      open.done = false;
      m_stepNode = open.head;
      return en_Step::ELSE;
    }
  }
  return Close();
}

bool ScriptGrExp::FirstNodeOnly() const {
  return !m_open.empty() && (m_open.back().kind == en_Open::FOR || m_open.back().inElse);
}

// ---- one statement of a body

// statement -> block | while | if | for | function | any statement read whole
ScriptGrExp::en_Step ScriptGrExp::ReadStatement(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent, int depth) {
  const int subType = token->GetSubType();
  if (subType == OS_LBRACE) return OpenBlock(token, stop, parent, depth);
  if (subType == OS_KEYWORD || subType == OS_FUNC) {
    if (SyntaxNode::HasText(token, "while")) return OpenWhile(token, stop, parent, depth);
    if (SyntaxNode::HasText(token, "if")) return OpenIf(token, stop, parent, depth);
    if (SyntaxNode::HasText(token, "for")) return OpenFor(token, stop, parent, depth);
    if (SyntaxNode::HasText(token, "function")) return OpenFunction(token, stop, parent, depth);
  }
  return ReadWhole(token, stop, parent, depth);
}

ScriptGrExp::en_Step ScriptGrExp::ReadWhole(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent, int depth) {
  SyntaxNode* before = parent->GetLastChild();
  m_depth = depth;
  SyntaxNode* last = ParseStatement(token, stop, parent);
  m_depth = 0;
  if (!last) return Fail();
  m_stepNode = before ? before->GetNext() : parent->GetFirstChild();
  return Statement(last, stop);
}

bool ScriptGrExp::BodyBrace(SyntaxNode* brace, SyntaxNode* stop, int depth, size_t& end) {
  // The brace is the newest token made (nothing was read past it), so the tokens after it are all
  // still in the stream, however many of those before it were dropped.
  if (m_error || !brace || brace == stop || brace->GetSubType() != OS_LBRACE || brace->GetNext()) return false;
  // As ParseStatement enters the block, then ParseBlock looks for its end, but in the compact
  // tokens: an unclosed block is told without a node for every token after it.
  if (depth > kMaxDepth)
    Error(brace->GetLine(), "nesting too deep (more than %d levels)", kMaxDepth);
  else if (!m_stream->FindClosingBrace(m_nextToken, end))
    Error(brace->GetLine(), "unable to find matching '}'");  // PAIRING
  return !m_error;
}

bool ScriptGrExp::SmallBlock(SyntaxNode* brace, SyntaxNode* stop, size_t& end) const {
  return !m_error && brace && brace != stop && brace->GetSubType() == OS_LBRACE && !brace->GetNext() &&
         m_stream->FindClosingBrace(m_nextToken, end, kWholeTokens);
}

bool ScriptGrExp::SmallIf(SyntaxNode* then, SyntaxNode* stop) const {
  size_t end = 0;
  if (!SmallBlock(then, stop, end)) return false;
  const size_t next = end + 1, count = m_stream->GetCount();
  if (next >= count) return true;
  if (m_stream->GetRow(next).subType == OS_SEMICOLON) return false;
  if (m_stream->GetName(next) != "else") return true;
  return next + 1 < count && m_stream->GetRow(next + 1).subType == OS_LBRACE &&
         m_stream->FindClosingBrace(next + 2, end, kWholeTokens);
}

ScriptGrExp::en_Step ScriptGrExp::Open(en_Open kind, SyntaxNode* head, SyntaxNode* body, SyntaxNode* brace,
                                       size_t end, int depth, int line) {
  st_Open open;
  open.kind = kind;
  open.head = head;
  open.body = body;
  if (brace) {
    open.end = SyntaxNodePtr(new SyntaxNode());
    open.endIndex = end;
    if (!DropThrough(brace)) return Fail();
  }
  open.depth = depth;
  open.line = line;
  m_open.push_back(std::move(open));
  m_stepNode = head;
  return en_Step::OPEN;
}

// block -> "{" statement* "}"
ScriptGrExp::en_Step ScriptGrExp::OpenBlock(SyntaxNode* brace, SyntaxNode* stop, SyntaxNode* parent, int depth) {
  size_t end = 0;
  if (SmallBlock(brace, stop, end) || !BodyBrace(brace, stop, depth + 1, end))
    return ReadWhole(brace, stop, parent, depth);
  SyntaxNode* chunk = AppendNew(parent, OT_CHUNK, 0, nullptr, brace->GetLine());
  return Open(en_Open::BLOCK, chunk, chunk, brace, end, depth + 1, brace->GetLine());
}

// while -> "while" condition block: the head is read as ParseWhile reads it, at the depth
// ParseStatement gives it; any other body is read whole.
ScriptGrExp::en_Step ScriptGrExp::OpenWhile(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent, int depth) {
  m_depth = depth + 1;
  SyntaxNode* last = depth + 1 <= kMaxDepth ? ParseExpression(Next(token), stop, nullptr) : nullptr;
  SyntaxNode* brace = last && last != stop ? Next(last) : nullptr;
  size_t end = 0;
  if (m_error || !brace || brace == stop || brace->GetSubType() != OS_LBRACE || brace->GetNext() ||
      SmallBlock(brace, stop, end))
    return ReadWhole(token, stop, parent, depth);
  const int line = token->GetLine();
  SyntaxNode* whileChunk = AppendNew(parent, OT_CHUNK, 0, "while", line);
  SyntaxNode* condition = AppendNew(whileChunk, OT_CHUNK, 0, nullptr, line);
  last = ParseExpression(Next(token), stop, condition);
  if (!last || !BodyBrace(brace, stop, depth + 2, end)) {
    // The condition's error, or the body's (told by BodyBrace), as ParseWhile meets it: the
    // whole parse of the body leaves the tree that parse leaves.
    SyntaxNode* body = last ? ParseStatement(brace, stop, whileChunk) : nullptr;
    m_depth = 0;
    m_stepNode = whileChunk;
    return body ? Statement(body, stop) : Fail();
  }
  m_depth = 0;
  SyntaxNode* body = AppendNew(whileChunk, OT_CHUNK, 0, nullptr, brace->GetLine());
  return Open(en_Open::WHILE, whileChunk, body, brace, end, depth + 2, line);
}

// if -> "if" condition statement ["else" statement]: the head is read as ParseIf reads it; its
// then-statement, and the else-statement after it, are the one statement of its body.
ScriptGrExp::en_Step ScriptGrExp::OpenIf(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent, int depth) {
  m_depth = depth + 1;
  SyntaxNode* last = depth + 1 <= kMaxDepth ? ParseExpression(Next(token), stop, nullptr) : nullptr;
  SyntaxNode* then = last && last != stop ? Next(last) : nullptr;
  if (m_error || !then || then == stop || SmallIf(then, stop)) return ReadWhole(token, stop, parent, depth);
  const int line = token->GetLine();
  SyntaxNode* ifChunk = AppendNew(parent, OT_CHUNK, 0, "if", line);
  SyntaxNode* condition = AppendNew(ifChunk, OT_CHUNK, 0, nullptr, line);
  SyntaxNode* thenChunk = AppendNew(ifChunk, OT_CHUNK, 0, nullptr, line);
  AppendNew(ifChunk, OT_CHUNK, 0, nullptr, line);
  last = ParseExpression(Next(token), stop, condition);
  m_depth = 0;
  if (!last || !DropThrough(last)) {
    Error(line, "Error while parsing if expression");
    return Fail();
  }
  return Open(en_Open::IF, ifChunk, thenChunk, nullptr, 0, depth + 1, line);
}

// for -> "for" "(" [expression] ";" [expression] ";" [expression] ")" statement: the header is
// read as ParseFor reads it (checked first without a tree, which reports nothing).
ScriptGrExp::en_Step ScriptGrExp::OpenFor(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent, int depth) {
  m_depth = depth + 1;
  SyntaxNode* forChunk = nullptr;
  SyntaxNode* close = depth + 1 <= kMaxDepth ? ParseForHead(token, stop, nullptr, forChunk) : nullptr;
  SyntaxNode* body = close ? Next(close) : nullptr;
  size_t end = 0;
  if (m_error || !body || body == stop || SmallBlock(body, stop, end)) return ReadWhole(token, stop, parent, depth);
  const int line = token->GetLine();
  close = ParseForHead(token, stop, parent, forChunk);
  m_depth = 0;
  if (!close || !DropThrough(close)) {
    Error(line, "Error while parsing for loop");
    return Fail();
  }
  return Open(en_Open::FOR, forChunk, forChunk, nullptr, 0, depth + 1, line);
}

// function -> "function" [type] name "(" [declaration {"," declaration}] ")" statement: the head
// as ParseFunction reads it; a body that is no block is read whole with it.
ScriptGrExp::en_Step ScriptGrExp::OpenFunction(SyntaxNode* token, SyntaxNode* stop, SyntaxNode* parent, int depth) {
  if (depth + 1 > kMaxDepth) return ReadWhole(token, stop, parent, depth);
  SyntaxNode* before = parent->GetLastChild();
  m_depth = depth + 1;
  SyntaxNode* funcdef = nullptr;
  SyntaxNode* close = ParseFunctionHead(token, stop, parent, funcdef);
  if (!close) {
    m_depth = 0;
    return Fail();
  }
  SyntaxNode* brace = Next(close);
  size_t end = 0;
  if (BodyBrace(brace, stop, depth + 2, end)) {
    m_depth = 0;
    SyntaxNode* body = AppendNew(funcdef, OT_CHUNK, 0, nullptr, brace->GetLine());
    return Open(en_Open::FUNCTION, funcdef, body, brace, end, depth + 2, token->GetLine());
  }
  SyntaxNode* last = ParseStatement(brace, stop, funcdef);
  m_depth = 0;
  if (!last) return Fail();
  m_stepNode = before ? before->GetNext() : parent->GetFirstChild();
  return Statement(last, stop);
}

// ---- the end of a statement and of a body

ScriptGrExp::en_Step ScriptGrExp::Statement(SyntaxNode* last, SyntaxNode* stop) {
  if (m_tooLong) return en_Step::FAILED;
  if (!m_open.empty()) {
    st_Open& open = m_open.back();
    const bool onStop = stop && last == stop;
    if (!open.end) {
      open.done = true;
      open.endsOnStop = onStop;
    }
    // A statement that took the closing brace with it (a bare "return" before it) ends the body.
    if (onStop)
      for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
        if (it->end.get() == stop) it->done = true;
  }
  return DropThrough(last) ? en_Step::STATEMENT : en_Step::FAILED;
}

ScriptGrExp::en_Step ScriptGrExp::Close() {
  const bool endsOnStop = !m_open.back().end && m_open.back().endsOnStop;
  m_stepNode = m_open.back().head;
  m_open.pop_back();
  // The head and its body were one statement of the body around them.
  if (!m_open.empty() && !m_open.back().end) {
    m_open.back().done = true;
    m_open.back().endsOnStop = endsOnStop;
  }
  return en_Step::CLOSE;
}

ScriptGrExp::en_Step ScriptGrExp::Fail() {
  // As ParseStatement says of an "if" or "for" it could not read, from the innermost outwards;
  // only the first message of a parse is shown.
  for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
    if (it->kind == en_Open::IF) Error(it->line, "Error while parsing if expression");
    if (it->kind == en_Open::FOR) Error(it->line, "Error while parsing for loop");
  }
  return en_Step::FAILED;
}

// ---- tokens

SyntaxNode* ScriptGrExp::FirstToken() {
  SyntaxNode* first = m_unit.m_tokens ? m_unit.m_tokens->GetFirstChild() : nullptr;
  return first ? first : PullToken();
}

SyntaxNode* ScriptGrExp::Stop() const {
  for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
    if (it->end) return it->end.get();
  return nullptr;
}

bool ScriptGrExp::DropThrough(SyntaxNode* last) {
  // The statement's tokens are done with; only those read ahead stay. A statement always ends
  // on a token of the list; were it not so, the same statement would be parsed forever.
  SyntaxNode* tokens = m_unit.m_tokens.get();
  if (last->GetParent() != tokens) {
    Error(last->GetLine(), "Unable to parse expression");
    return false;
  }
  for (SyntaxNode* t = tokens->GetFirstChild(); t;) {
    SyntaxNode* next = t->GetNext();
    const bool done = t == last;
    SyntaxNode::Detach(t);
    if (done) break;
    t = next;
  }
  // Those made into nodes, read ahead or not, are not asked for again.
  if (m_stream) m_stream->DropBefore(m_nextToken);
  return true;
}

SyntaxNode* ScriptGrExp::PullToken() {
  if (!m_stream || m_nextToken >= m_stream->GetCount()) return nullptr;
  // A piece is refused as it grows past the cap, before its tree is built.
  if (m_stepTokens >= kMaxStatementTokens) {
    m_tooLong = true;
    Error(m_stepLine, "statement too long (more than %zu tokens)", kMaxStatementTokens);
    return nullptr;
  }
  ++m_stepTokens;
  const size_t index = m_nextToken++;
  SyntaxNodePtr token = m_stream->MakeNode(index);
  // The closing brace of a body read in pieces is the node made for it beforehand. Bodies nest,
  // so the next such brace is that of the innermost body whose brace is still to come.
  for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
    if (!it->end || it->endMade) continue;
    if (it->endIndex == index) {
      it->end->SetOperation(token->GetOperation());
      it->end->SetValue(token->GetValue());
      it->end->SetLine(token->GetLine());
      it->endMade = true;
      token = it->end;
    }
    break;
  }
  if (token->GetSubType() == OS_MODULE && m_nextToken < m_stream->GetCount()) {
    SyntaxNodePtr name = m_stream->MakeNode(m_nextToken++);
    SyntaxNode::AppendChild(name.get(), token.get());
    token = name;
  }
  SyntaxNode::AppendChild(m_unit.m_tokens.get(), token.get());
  return token.get();
}

}  // namespace KRX
