#include "KRX/compiler/DeLua.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KRX/compiler/Lexer.h"

namespace KRX {

namespace {

using tTokens = TokenStream::tTokens;

// Prefixes that named no loaded module when a call used them; only grows during a run.
std::set<std::string>& IgnoredPrefixes() {
  static std::set<std::string> prefixes;
  return prefixes;
}

int SubType(const TokenStream& s, size_t i) { return s.GetRow(i).subType; }

// The index of the first row of that type and subtype (0 matches any), or -1.
int RowIndex(int type, int subType) {
  const t_Operation* row = FindOperation(type, subType, nullptr);
  return row ? OperationRowIndex(row) : -1;
}

// Token i with the row of type and subtype when there is one, else as it is.
TokenStream::st_Edit Retyped(TokenStream& s, size_t i, int type, int subType) {
  const int row = RowIndex(type, subType);
  return row < 0 ? s.GetToken(i) : s.WithRow(i, row);
}

// Appends a token of the row whose text is text (a keyword or a mark), valued text.
void AppendNamed(TokenStream& s, tTokens& out, const char* text, int line) {
  if (const t_Operation* row = FindOperation(0, 0, text)) out.push_back(s.Make(OperationRowIndex(row), text, line));
}

// Appends a token of the first row of type and subtype, valued text.
void AppendMade(TokenStream& s, tTokens& out, int type, int subType, const char* text, int line) {
  const int row = RowIndex(type, subType);
  if (row >= 0) out.push_back(s.Make(row, text, line));
}

void CopyRest(const TokenStream& s, size_t from, tTokens& out) {
  for (size_t i = from; i < s.GetCount(); ++i) out.push_back(s.GetToken(i));
}

// Pass 1: Lua words become the brace syntax's marks and keywords. lists: whether the name lists
// of pass 2 may be there (a "local" name without its "=", or a name and a "," outside any
// parentheses), which it then looks for; most scripts have none.
void RewriteWords(TokenStream& s, tTokens& out, bool& lists) {
  int depth = 0;
  bool name = false;  // the token before was a name outside any parentheses
  bool found = false;
  const size_t n = s.GetCount();
  for (size_t i = 0; i < n; ++i) {
    const int subType = SubType(s, i);
    switch (subType) {
      case OS_LPAREN:
      case OS_LBRACKET: ++depth; break;
      case OS_RPAREN:
      case OS_RBRACKET: --depth; break;
      case OS_COMMA: found = found || name; break;
      default: break;
    }
    name = subType == OS_VAR && depth == 0;
    const std::string_view text = subType == OS_VAR || subType == OS_KEYWORD ? s.GetName(i) : std::string_view();
    if (text == "then" || text == "do") {
      out.push_back(Retyped(s, i, OT_SYS, OS_LBRACE));
    } else if (text == "end") {
      out.push_back(Retyped(s, i, OT_SYS, OS_RBRACE));
    } else if (text == "elseif") {
      const int line = s.GetLine(i);
      out.push_back(Retyped(s, i, OT_SYS, OS_RBRACE));
      AppendNamed(s, out, "else", line);
      AppendNamed(s, out, "if", line);
    } else if (text == "else") {
      const int line = s.GetLine(i);
      out.push_back(Retyped(s, i, OT_SYS, OS_RBRACE));
      AppendNamed(s, out, "else", line);
      AppendNamed(s, out, "{", line);
    } else if (text == "not") {
      out.push_back(Retyped(s, i, OT_PREFIX, 131));
    } else if (text == "or") {
      out.push_back(Retyped(s, i, OT_BINARY, 178));
    } else if (text == "and") {
      out.push_back(Retyped(s, i, OT_BINARY, 177));
    } else if (text == "local") {
      found = found || (i + 1 < n && SubType(s, i + 1) == OS_VAR && !(i + 2 < n && SubType(s, i + 2) == OS_ASSIGN));
      const t_Operation* type = FindOperation(0, 0, "auto");
      out.push_back(s.Make(type ? OperationRowIndex(type) : s.GetToken(i).token.row, "auto", s.GetLine(i)));
    } else if (text == "nil") {
      out.push_back(s.Make(kRowLiteral, nullptr, s.GetLine(i)));
    } else {
      out.push_back(s.GetToken(i));
    }
  }
  lists = found;
}

// ---- pass 2: name lists
// Lua assigns lists: "a, b = b, a" takes every value before it stores any, a name left without a
// value gets nil, and "local y" is nil however often its loop has set it before. The brace
// syntax has none of that, so each list becomes single assignments and declarations, through
// temporaries where a later value reads an earlier name or calls a function (which may read it).

// One past the last token of the expression that starts at i (i itself when none starts there):
// operands (literals, names, qualified names, groups) joined by binary operators, with prefix
// operators before and calls, indexes and postfix operators after them, as the parser reads it.
size_t ExpressionEnd(const TokenStream& s, size_t i) {
  const size_t n = s.GetCount();
  auto closing = [&](size_t open) {
    int depth = 0;
    for (size_t k = open; k < n; ++k) {
      const int sub = SubType(s, k);
      if (sub == OS_LPAREN || sub == OS_LBRACKET) ++depth;
      if ((sub == OS_RPAREN || sub == OS_RBRACKET) && --depth == 0) return k + 1;
    }
    return size_t(0);
  };
  size_t k = i;
  bool operand = true;  // an operand is wanted next
  while (k < n) {
    const t_Operation& row = s.GetRow(size_t(k));
    if (operand) {
      if (row.type == OT_PREFIX) {
        ++k;
      } else if (row.subType == OS_LPAREN) {
        if (!(k = closing(k))) return i;
        operand = false;
      } else if (row.subType == OS_MODULE) {
        ++k;
      } else if (row.subType == OS_LITERAL || row.subType == OS_VAR) {
        ++k;
        operand = false;
      } else {
        return i;
      }
    } else if (row.subType == OS_LPAREN || row.subType == OS_LBRACKET) {
      if (!(k = closing(k))) return i;
    } else if (row.type == OT_POSTFIX) {
      ++k;
    } else if (row.type == OT_BINARY && row.subType != OS_ASSIGN) {
      ++k;
      operand = true;
    } else {
      break;
    }
  }
  return operand ? i : k;
}

// The most names, and values, one list assigns (Lua refuses longer ones too).
constexpr size_t kMaxListed = 200;

bool IsPlainAssign(const TokenStream& s, size_t i) {
  return i < s.GetCount() && SubType(s, i) == OS_ASSIGN && std::strcmp(s.GetRow(i).text, "=") == 0;
}

class cl_ListRewrite {
 public:
  cl_ListRewrite(TokenStream& s, tTokens& out, SyntaxUnit& unit) : m_s(s), m_out(out), m_unit(unit) {
    const t_Operation* autoRow = FindOperation(0, 0, "auto");
    const t_Operation* assignRow = FindOperation(OT_BINARY, OS_ASSIGN, "=");
    m_autoRow = autoRow ? OperationRowIndex(autoRow) : -1;
    m_assignRow = assignRow ? OperationRowIndex(assignRow) : -1;
  }

  // False, with nothing written, when the stream holds no list to rewrite (most scripts): the
  // other passes then read it as it is.
  bool Run() {
    const size_t n = m_s.GetCount();
    size_t copied = 0;  // the tokens before it are in the output
    bool rewritten = false;
    int depth = 0;
    for (size_t i = 0; i < n;) {
      // Each token is fetched once, and the next one only after an "auto" or a name: this pass
      // reads the whole script, and rewrites hardly any of it.
      const int row = OperationRowIndex(&m_s.GetRow(i));
      const int sub = g_Operations[row].subType;
      if (sub == OS_LPAREN || sub == OS_LBRACKET) ++depth;
      if (sub == OS_RPAREN || sub == OS_RBRACKET) --depth;
      size_t end = i + 1;
      if ((row == m_autoRow || (sub == OS_VAR && depth == 0)) && i + 1 < n && m_assignRow >= 0) {
        const int next = SubType(m_s, i + 1);
        // "local x = v", the common one, stays as it is: looked at no further.
        const bool local = row == m_autoRow && next == OS_VAR && !IsPlainAssign(m_s, i + 2);
        const bool list = !local && sub == OS_VAR && next == OS_COMMA &&
                          (i == 0 || std::strcmp(m_s.GetRow(i - 1).text, "return") != 0);
        if (local || list) {
          m_made.clear();
          if (Statement(i, local, end)) {
            for (; copied < i; ++copied) m_out.push_back(m_s.GetToken(copied));
            m_out.insert(m_out.end(), m_made.begin(), m_made.end());
            copied = end;
            rewritten = true;
          }
        }
      }
      i = end;
    }
    if (!rewritten) return false;
    for (; copied < n; ++copied) m_out.push_back(m_s.GetToken(copied));
    return true;
  }

 private:
  // Rewrites the list statement at i (after "auto" when local) and sets end past it; false when
  // it is no list this rewrite takes, with end past the tokens to copy as they are: a name list
  // without its "=" is none from any of its names on either, so each token is looked at once.
  bool Statement(size_t i, bool local, size_t& end) {
    const size_t n = m_s.GetCount();
    std::vector<size_t> names;  // the first kMaxListed + 1: a longer list is refused all the same
    size_t k = local ? i + 1 : i;
    for (;;) {
      if (k >= n || SubType(m_s, k) != OS_VAR) {
        end = std::max(k, i + 1);
        return false;
      }
      if (names.size() <= kMaxListed) names.push_back(k);
      ++k;
      if (k < n && SubType(m_s, k) == OS_COMMA) {
        ++k;
        continue;
      }
      break;
    }
    end = k;
    std::vector<std::pair<size_t, size_t>> values;
    if (IsPlainAssign(m_s, k)) {
      ++k;
      for (;;) {
        const size_t last = ExpressionEnd(m_s, k);
        if (last == k) return false;
        values.emplace_back(k, last);
        if (values.size() > kMaxListed) return false;
        k = last;
        if (k < n && SubType(m_s, k) == OS_COMMA) {
          ++k;
          continue;
        }
        break;
      }
    } else if (!local || (k < n && SubType(m_s, k) == OS_LBRACKET)) {
      return false;  // "local a[4]" declares an array, fresh as it stands
    }
    // "local x = 1" and "x = 1" stay as they are; a list longer than Lua takes is left for the
    // parser to refuse.
    if ((names.size() == 1 && values.size() == 1) || names.size() > kMaxListed || values.size() > kMaxListed)
      return false;
    end = k;
    const int line = m_s.GetLine(i);
    const bool temporaries = NeedsTemporaries(names, values);
    // The values, each into its name or a temporary; the names without one get nil.
    for (size_t v = 0; v < values.size(); ++v) {
      if (temporaries || v >= names.size()) {
        Declare(Temporary(v), line);
      } else {
        if (local) Declare(nullptr, line);
        m_made.push_back(m_s.GetToken(names[v]));
      }
      m_made.push_back(m_s.Make(m_assignRow, nullptr, line));
      for (size_t t = values[v].first; t < values[v].second; ++t) m_made.push_back(m_s.GetToken(t));
    }
    for (size_t v = 0; v < names.size(); ++v) {
      if (v < values.size() && !temporaries) continue;
      if (local) Declare(nullptr, line);
      m_made.push_back(m_s.GetToken(names[v]));
      m_made.push_back(m_s.Make(m_assignRow, nullptr, line));
      if (v < values.size())
        m_made.push_back(m_s.Make(kRowVar, Temporary(v), line));
      else
        m_made.push_back(m_s.Make(kRowLiteral, nullptr, line));
    }
    return true;
  }

  // A later value that reads an earlier name, or calls anything, must be taken before any name
  // is stored.
  bool NeedsTemporaries(const std::vector<size_t>& names, const std::vector<std::pair<size_t, size_t>>& values) {
    for (size_t v = 1; v < values.size(); ++v)
      for (size_t t = values[v].first; t < values[v].second; ++t) {
        if (SubType(m_s, t) == OS_LPAREN && t > values[v].first && SubType(m_s, t - 1) == OS_VAR) return true;
        if (SubType(m_s, t) != OS_VAR) continue;
        for (size_t k = 0; k < v && k < names.size(); ++k)
          if (m_s.GetName(t) == m_s.GetName(names[k])) return true;
      }
    return false;
  }

  // "auto", and the name when given (a temporary's).
  void Declare(const char* name, int line) {
    m_made.push_back(m_s.Make(m_autoRow, "auto", line));
    if (name) m_made.push_back(m_s.Make(kRowVar, name, line));
  }

  // The name of temporary v: no script can spell it, since "@" begins a system variable.
  const char* Temporary(size_t v) {
    const std::string name = "@" + std::to_string(v + 1);
    return m_unit.PoolText(name.data(), name.size());
  }

  TokenStream& m_s;
  tTokens& m_out;
  tTokens m_made;  // the statement being rewritten
  SyntaxUnit& m_unit;
  int m_autoRow = -1;
  int m_assignRow = -1;
};

// Pass 3: "function Name(a, b)" gets the declared types and the body's opening brace. A header
// without its parenthesis ends the pass.
void RewriteFunctionHeaders(TokenStream& s, tTokens& out) {
  const size_t n = s.GetCount();
  for (size_t i = 0; i < n; ++i) {
    const t_Operation& row = s.GetRow(i);
    if (row.subType != OS_KEYWORD || std::strcmp(row.text, "function") != 0) {
      out.push_back(s.GetToken(i));
      continue;
    }
    const int line = s.GetLine(i);
    out.push_back(s.GetToken(i));
    AppendNamed(s, out, "auto", line);
    // The parameters start three tokens on, counting the "auto" put in.
    size_t close = i + 2;
    while (close < n && SubType(s, close) != OS_RPAREN) ++close;
    if (close >= n) {
      CopyRest(s, i + 1, out);
      return;
    }
    out.push_back(s.GetToken(i + 1));
    for (size_t k = i + 2; k < close; ++k) {
      if (SubType(s, k) == OS_VAR) AppendNamed(s, out, "auto", s.GetLine(k));
      out.push_back(s.GetToken(k));
    }
    out.push_back(s.GetToken(close));
    AppendMade(s, out, 0, OS_LBRACE, "funcdecl", line);
    i = close;
  }
}

// Pass 4: "if c then" and "while c do" get parentheses around the condition. A condition without
// its brace ends the pass.
void RewriteConditions(TokenStream& s, tTokens& out) {
  const size_t n = s.GetCount();
  for (size_t i = 0; i < n; ++i) {
    const std::string_view word = SubType(s, i) == OS_KEYWORD ? s.GetName(i) : std::string_view();
    if (word != "if" && word != "while") {
      out.push_back(s.GetToken(i));
      continue;
    }
    const int line = s.GetLine(i);
    out.push_back(s.GetToken(i));
    AppendMade(s, out, OT_SYS, OS_LPAREN, "cond_begin", line);
    size_t brace = i + 1;
    while (brace < n && SubType(s, brace) != OS_LBRACE) ++brace;
    if (brace >= n) {
      CopyRest(s, i + 1, out);
      return;
    }
    for (size_t k = i + 1; k < brace; ++k) out.push_back(s.GetToken(k));
    AppendMade(s, out, OT_SYS, OS_RPAREN, "cond_end", line);
    i = brace - 1;
  }
}

// Pass 5: the prefixes of calls spelled "Module_Name(".
void RemoveFunctionPrefixes(TokenStream& s, tTokens& out, SyntaxUnit& unit) {
  const std::string& module = unit.m_moduleName;
  const size_t n = s.GetCount();
  for (size_t i = 0; i < n; ++i) {
    const std::string_view text = SubType(s, i) == OS_VAR ? s.GetName(i) : std::string_view();
    const size_t underscore = text.find('_');
    if (i + 1 >= n || SubType(s, i + 1) != OS_LPAREN || underscore == std::string_view::npos) {
      out.push_back(s.GetToken(i));
      continue;
    }
    const std::string prefix(text.substr(0, underscore));
    const std::string_view rest = text.substr(underscore + 1);
    const int line = s.GetLine(i);
    if (module.compare(0, prefix.size(), prefix) == 0 && module.size() >= prefix.size()) {
      out.push_back(s.Make(s.GetToken(i).token.row, unit.PoolText(rest.data(), rest.size()), line));
      continue;
    }
    std::set<std::string>& ignored = IgnoredPrefixes();
    if (ignored.count(module)) {
      ReportFileError(unit.m_fileName.c_str(), line,
                      "DeLua::_RemoveFunctionPrefixes - ERROR the function prefix '%s' was ignored on a module "
                      "before. Please fix the include order of the scripts and include '%s' earlier.",
                      module.c_str(), module.c_str());
      CopyRest(s, i, out);
      return;
    }
    if (ScriptSystem::IsModuleLoaded(prefix.c_str())) {
      out.push_back(s.Make(kRowModule, unit.PoolText(prefix.data(), prefix.size()), line));
      AppendMade(s, out, OT_ID, OS_VAR, unit.PoolText(rest.data(), rest.size()), line);
      continue;
    }
    // A function defined under such a name ("function OnTrigger_Door()", the handlers the game
    // calls by name) calls no module: that is the normal case and no news.
    const bool defined = i >= 2 && SubType(s, i - 2) == OS_KEYWORD && s.GetName(i - 2) == "function";
    if (ignored.insert(prefix).second && !defined) {
      if (ScriptSystem::OutputCallback output = ScriptSystem::GetOutputCallback()) {
        const std::string message =
            "DeLua::_RemoveFunctionPrefixes - NOTIFY: Ignoring the function prefix '" + prefix + "'";
        output(message.c_str());
      }
    }
    out.push_back(s.GetToken(i));
  }
}

}  // namespace

void DeLua::ResetIgnoredPrefixes() { IgnoredPrefixes().clear(); }

bool DeLua::Run(TokenStream& stream, SyntaxUnit& unit) {
  // Each pass reads the stream as the one before left it.
  bool lists = false;
  for (int pass = 0; pass < 5; ++pass) {
    tTokens out;
    switch (pass) {
      case 0: RewriteWords(stream, out, lists); break;
      case 1:
        if (!lists || !cl_ListRewrite(stream, out, unit).Run()) continue;
        break;
      case 2: RewriteFunctionHeaders(stream, out); break;
      case 3: RewriteConditions(stream, out); break;
      case 4: RemoveFunctionPrefixes(stream, out, unit); break;
    }
    stream.Replace(std::move(out));
  }
  return true;
}

}  // namespace KRX
