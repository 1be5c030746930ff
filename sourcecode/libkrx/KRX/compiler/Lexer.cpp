#include "KRX/compiler/Lexer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace KRX {

namespace {

constexpr bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// By byte: letters, digits and '_'. Identifiers are read a character at a time through it.
constexpr std::array<bool, 256> kIdentChar = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[size_t(c)] = IsLetter(uint8_t(c)) || IsDigit(uint8_t(c)) || c == '_';
  return table;
}();
bool IsIdentChar(unsigned char c) { return kIdentChar[c]; }

// The value of a digit of any base up to 36; 99 for anything else.
int DigitValue(unsigned char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// A previous token after which a mark continues an expression (binary, postfix) rather than
// starting an operand (prefix).
bool EndsOperand(const t_Operation* row) {
  if (!row) return false;
  return row->type == OT_POSTFIX || row->subType == OS_LITERAL || row->subType == OS_VAR ||
         row->subType == OS_RPAREN || row->subType == OS_RBRACKET;
}

// The operator rows that can match source text, by their text's first byte, in table order,
// with their lengths: the scanner tries only the rows that can start at a character. The rows
// made of letters (keywords and type names) match a whole identifier: they are found by it.
struct st_OperatorIndex {
  std::vector<int16_t> rows[256];
  size_t lengths[kOperationRows] = {};
  // The rows whose text starts with a letter, by that letter, in table order.
  static constexpr size_t kLongestWord = 15;
  std::vector<int16_t> words[256];
  // The rows of the marks that are a row whatever comes before or after them ("(", ";" ...), by
  // their character; -1 for the others.
  int16_t lone[256];
  st_OperatorIndex() {
    std::fill(std::begin(lone), std::end(lone), int16_t(-1));
    for (int i = kRowFirstSource; i < kOperationRows && g_Operations[i].text; ++i) {
      const t_Operation& row = g_Operations[i];
      lengths[i] = std::strlen(row.text);
      if (row.type < OT_SYS || row.type > OT_POSTFIX || lengths[i] == 0) continue;
      const unsigned char first = static_cast<unsigned char>(row.text[0]);
      rows[first].push_back(int16_t(i));
      if (IsLetter(first) && lengths[i] <= kLongestWord) words[first].push_back(int16_t(i));
    }
    // A mark is lone when it is the only row its character starts, a one-character row of
    // punctuation, which no previous token and no peek can change.
    for (int c = 0; c < 256; ++c)
      if (rows[c].size() == 1 && lengths[rows[c][0]] == 1 && g_Operations[rows[c][0]].type == OT_SYS &&
          !IsLetter(uint8_t(c)) && c != ':')
        lone[c] = rows[c][0];
  }
  // The first row whose whole text is the identifier at p (n characters), or null.
  const t_Operation* Word(const char* p, size_t n) const {
    if (n > kLongestWord) return nullptr;
    for (const int16_t rowIndex : words[static_cast<unsigned char>(p[0])])
      if (lengths[rowIndex] == n && std::memcmp(g_Operations[rowIndex].text, p, n) == 0) return &g_Operations[rowIndex];
    return nullptr;
  }
};

const st_OperatorIndex& OperatorIndex() {
  static const st_OperatorIndex s_index;
  return s_index;
}

// st_Token::flags: a made token (value indexes the made texts), a source token whose value stays
// the name it was scanned as while its row changed, and a literal's kind in the low bits.
constexpr uint16_t kMade = 0x8000, kNameValue = 0x4000, kLiteralBits = 0x0007;
enum en_Literal : uint16_t { LIT_NONE, LIT_INT, LIT_FLOAT, LIT_TRUE, LIT_FALSE, LIT_NIL, LIT_TEXT };

struct st_Comment {
  int depth = 0;
  bool line = false;
  bool Active() const { return line || depth > 0; }
};

// What the scanner found besides a row: the token's value (see st_Token) and a literal's kind.
struct st_Found {
  uint32_t value = 0;
  uint16_t literal = LIT_NONE;
};

int RowIndexOf(const t_Operation* row) { return int(row - g_Operations); }

}  // namespace

class TokenStream::cl_Scanner {
 public:
  explicit cl_Scanner(SyntaxUnit& unit)
      : m_unit(unit), m_src(reinterpret_cast<const unsigned char*>(unit.m_source ? unit.m_source : "")) {}

  // Appends the tokens of the whole source to stream; false after the first error.
  bool Run(TokenStream& stream);
  const char* TextOf(uint32_t id) const { return m_unit.m_textPool.TextOf(id); }
  uint32_t Intern(const char* text, size_t n) { return m_unit.m_textPool.InternId(text, n); }

 private:
  // The token scanner: a row or null, and the length passed over (at least 1); what the token
  // holds goes into found.
  const t_Operation* ScanToken(size_t p, const t_Operation* prev, bool report, st_Comment& comment, st_Found& found,
                               size_t& n);
  const t_Operation* ScanOperator(size_t p, const t_Operation* prev, const st_Comment& comment, size_t& n);
  bool ScanNumber(size_t p, st_Found& found, size_t& n);
  // Whether the text before p, past blanks and line ends, ends in a minus sign.
  bool AfterMinus(size_t p) const;
  const t_Operation* ScanIdentifier(size_t p, bool report, st_Found& found, size_t& n);
  void MakeSystemValue(const char* name, size_t length, bool report, st_Found& found);
  // The row of the first token from q on, scanning with candidate as previous row and a copy of
  // the comment state; null at the end, after an error or when nothing comes back.
  const t_Operation* Peek(size_t q, const t_Operation* candidate, st_Comment comment);
  void BuildLineTable();
  void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));

  SyntaxUnit& m_unit;
  const unsigned char* m_src;
  const st_OperatorIndex& m_index = OperatorIndex();
  int m_line = 1;
  st_Comment m_comment;
  bool m_error = false;
  bool m_linesBuilt = false;
  std::map<int, std::string> m_lines;
  int m_peekDepth = 0;
  // The token a peek read ahead, when its row does not depend on what precedes it (a name, a
  // keyword, a number or a text): the scan takes it from here when it gets there, so that it is
  // read once. at: where it starts (SIZE_MAX: none).
  struct st_Ahead {
    size_t at = SIZE_MAX;
    const t_Operation* row = nullptr;
    size_t n = 0;
    st_Found found;
  } m_ahead;
  // Peek results by (position, previous ends an operand, comment depth, line comment) for the
  // tokens a peek reads that depend on what precedes them (marks after marks): without them a run
  // like "------x" would be peeked along every split into "--" and "-". Entries before the scan
  // position are dropped as it moves on: they are never asked for again.
  std::map<std::tuple<size_t, bool, int, bool>, int> m_peeks;
};

void TokenStream::cl_Scanner::Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VReportFileError(m_unit.m_fileName.c_str(), m_line, format, args);
  va_end(args);
}

bool TokenStream::cl_Scanner::Run(TokenStream& stream) {
  const t_Operation* prev = nullptr;
  size_t p = 0;
  for (;;) {
    unsigned char c = m_src[p];
    if (c == 0) {
      if (m_comment.depth <= 0) return true;
      Report("unterminated comment (no closing '*/')");
      m_error = true;
      return false;
    }
    if (c < 0x20 || c >= 0x80) {
      if (c == '\n') {
        ++m_line;
        m_comment.line = false;
      }
      ++p;
      continue;
    }
    if (c == ' ' && !m_comment.Active()) {  // the commonest byte: passed over as a blank run is
      while (m_src[++p] == ' ') {
      }
      continue;
    }
    size_t n = 1;
    st_Found found;
    const t_Operation* row = nullptr;
    if (p == m_ahead.at) {
      row = m_ahead.row;
      n = m_ahead.n;
      found = m_ahead.found;
      m_ahead.at = SIZE_MAX;
    } else if (m_comment.Active()) {
      row = ScanToken(p, prev, true, m_comment, found, n);
    } else if (IsLetter(c) || c == '_') {
      row = ScanIdentifier(p, true, found, n);
    } else if (const int16_t lone = m_index.lone[c]; lone >= 0) {
      row = &g_Operations[lone];
    } else {
      row = ScanToken(p, prev, true, m_comment, found, n);
    }
    if (row) {
      stream.Append({found.value, uint16_t(RowIndexOf(row)), found.literal}, m_line);
      prev = row;
    }
    if (m_error) return false;
    if (!m_peeks.empty()) m_peeks.erase(m_peeks.begin(), m_peeks.lower_bound(std::make_tuple(p + n, false, 0, false)));
    // A string may span lines; its line ends still count.
    if (c == '"')
      for (size_t i = p; i < p + n; ++i)
        if (m_src[i] == '\n') ++m_line;
    p += n;
  }
}

const t_Operation* TokenStream::cl_Scanner::ScanToken(size_t p, const t_Operation* prev, bool report,
                                                      st_Comment& comment, st_Found& found, size_t& n) {
  n = 1;
  const unsigned char c = m_src[p];
  const unsigned char c1 = m_src[p + 1];
  if (c == '"') {
    const char* start = reinterpret_cast<const char*>(m_src + p + 1);
    const char* close = std::strchr(start, '"');
    if (!close) {
      if (report && !comment.Active()) {
        Report("unterminated string (no closing '\"')");
        m_error = true;
      }
      return nullptr;
    }
    n = size_t(close - start) + 2;
    if (comment.Active()) return nullptr;
    found.value = Intern(start, size_t(close - start));
    found.literal = LIT_TEXT;
    return &g_Operations[kRowLiteral];
  }
  if (m_unit.m_lua) {
    if (c == '-' && c1 == '-') {
      comment.line = true;
      n = 2;
      return nullptr;
    }
  } else if (c == '/' && c1 == '/') {
    comment.line = true;
    n = 2;
    return nullptr;
  } else if (c == '/' && c1 == '*') {
    ++comment.depth;
    n = 2;
    return nullptr;
  } else if (c == '*' && c1 == '/') {
    --comment.depth;
    n = 2;
    return nullptr;
  }
  if (comment.Active()) return nullptr;
  if (c == ' ' || c == '\t' || c == '\r') {
    while (m_src[p + n] == ' ' || m_src[p + n] == '\t' || m_src[p + n] == '\r') ++n;
    return nullptr;
  }
  if (c == '\n') return nullptr;
  if (IsDigit(c)) {
    if (!ScanNumber(p, found, n)) return nullptr;
    return &g_Operations[kRowLiteral];
  }
  if (IsLetter(c) || c == '_') return ScanIdentifier(p, report, found, n);
  if (const t_Operation* row = ScanOperator(p, prev, comment, n)) return row;
  if (m_error) return nullptr;
  if (c == '@') return ScanIdentifier(p, report, found, n);
  if (report) {
    Report("Unexpected token found '%c'", c);
    m_error = true;
  }
  n = 1;
  return nullptr;
}

const t_Operation* TokenStream::cl_Scanner::ScanOperator(size_t p, const t_Operation* prev,
                                                         const st_Comment& comment, size_t& n) {
  const bool endsOperand = EndsOperand(prev);
  const char* at = reinterpret_cast<const char*>(m_src + p);
  const t_Operation* best = nullptr;
  size_t bestLength = 0;
  const st_OperatorIndex& index = m_index;
  for (const int16_t rowIndex : index.rows[static_cast<unsigned char>(at[0])]) {
    const t_Operation* row = &g_Operations[rowIndex];
    if ((row->type == OT_BINARY || row->type == OT_POSTFIX) && !endsOperand) continue;
    if (row->type == OT_PREFIX && endsOperand) continue;
    const size_t length = index.lengths[rowIndex];
    // The first character matched by the index; the rest compared here (marks are short), up to
    // the first that differs, as a byte strncmp would.
    if (length <= bestLength) continue;
    size_t same = 1;
    while (same < length && at[same] == row->text[same]) ++same;
    if (same < length) continue;
    if (IsIdentChar(m_src[p + length]) && IsIdentChar(static_cast<unsigned char>(row->text[length - 1]))) continue;
    if (row->type != OT_SYS) {
      const t_Operation* next = Peek(p + length, row, comment);
      if (m_error) return nullptr;
      // A module qualifier starts an operand too ("x = Mod::f()"); without it every qualified
      // name after an operator would be rejected.
      bool operandFollows = next && (next->subType == OS_LPAREN || next->subType == OS_LITERAL ||
                                     next->subType == OS_VAR || next->subType == OS_MODULE ||
                                     next->type == OT_PREFIX);
      if (row->type == OT_POSTFIX ? operandFollows : !operandFollows) continue;
    }
    // Only a strictly longer text displaces a candidate: equal lengths keep the earlier row.
    best = row;
    bestLength = length;
  }
  if (best) n = bestLength;
  return best;
}

const t_Operation* TokenStream::cl_Scanner::Peek(size_t q, const t_Operation* candidate, st_Comment comment) {
  // Blanks and line ends first: what follows them is the same whoever asks.
  for (;; ++q) {
    const unsigned char c = m_src[q];
    if (c == '\n')
      comment.line = false;
    else if (c == 0 || (c != ' ' && c != '\t' && c != '\r' && c >= 0x20 && c < 0x80))
      break;
  }
  if (q == m_ahead.at) return m_ahead.row;
  const unsigned char c = m_src[q];
  if (const int16_t lone = m_index.lone[c]; lone >= 0 && !comment.Active()) return &g_Operations[lone];
  if (!comment.Active() && (IsLetter(c) || c == '_' || IsDigit(c) || c == '"')) {
    // A token whose row no previous token changes: read once, here, for the scan to take. A quote
    // without its closing one is passed over, as the scan below would.
    st_Ahead ahead;
    ahead.row = ScanToken(q, candidate, false, comment, ahead.found, ahead.n);
    if (m_error) return nullptr;  // a malformed number: reported where it is met
    if (ahead.row) {
      ahead.at = q;
      m_ahead = ahead;
      return ahead.row;
    }
  }
  const auto key = std::make_tuple(q, EndsOperand(candidate), comment.depth, comment.line);
  auto known = m_peeks.find(key);
  if (known != m_peeks.end()) return known->second < 0 ? nullptr : &g_Operations[known->second];
  if (m_peekDepth >= Lexer::kMaxOperatorRun) {
    Report("too many operators in a row (more than %d)", Lexer::kMaxOperatorRun);
    m_error = true;
    return nullptr;
  }
  ++m_peekDepth;
  const t_Operation* found = nullptr;
  for (;;) {
    unsigned char b = m_src[q];
    if (b == 0) break;
    if (b < 0x20 || b >= 0x80) {
      if (b == '\n') comment.line = false;
      ++q;
      continue;
    }
    size_t n = 1;
    st_Found unused;
    found = ScanToken(q, candidate, false, comment, unused, n);
    if (m_error || found) break;
    q += n;
  }
  --m_peekDepth;
  if (m_error) return nullptr;
  m_peeks[key] = found ? RowIndexOf(found) : -1;
  return found;
}

bool TokenStream::cl_Scanner::AfterMinus(size_t p) const {
  while (p > 0 && (m_src[p - 1] == ' ' || m_src[p - 1] == '\t' || m_src[p - 1] == '\r' || m_src[p - 1] == '\n')) --p;
  return p > 0 && m_src[p - 1] == '-';
}

bool TokenStream::cl_Scanner::ScanNumber(size_t p, st_Found& found, size_t& n) {
  size_t q = p;
  unsigned base = 10;
  if (m_src[q] == '0' && m_src[q + 1] == 'x') {
    base = 16;
    q += 2;
  } else if (m_src[q] == '0' && m_src[q + 1] == 'b') {
    base = 2;
    q += 2;
  }
  // The integer part in double precision, so that a float literal past 32 bits keeps its value.
  // An int literal is a 32-bit int: a hexadecimal or binary one gives its bits (0xFFFFFFFF is -1),
  // a decimal one its value, up to 2147483647, and 2147483648 after a minus ("-2147483648", the
  // smallest int, and "x - 2147483648" give the value as the wrapping ints do).
  double whole = 0.0;
  for (unsigned d; (d = unsigned(DigitValue(m_src[q]))) < base; ++q) whole = whole * base + d;
  bool bad = false;
  if (m_src[q] == '.') {
    ++q;
    double fraction = 0.0;
    double scale = 1.0 / base;
    for (unsigned d; (d = unsigned(DigitValue(m_src[q]))) < base; ++q) {
      fraction += d * scale;
      scale /= base;
    }
    if (m_src[q] == 'f')
      ++q;
    else if (IsLetter(m_src[q]) || IsDigit(m_src[q]) || m_src[q] == '.')
      bad = true;
    if (!bad) {
      const float value = float(whole + fraction);
      std::memcpy(&found.value, &value, sizeof value);
      found.literal = LIT_FLOAT;
    }
  } else if (IsLetter(m_src[q]) || IsDigit(m_src[q])) {
    bad = true;
  } else if (whole > 4294967295.0) {
    Report("Number '%.*s' does not fit in 32 bits", int(q - p), reinterpret_cast<const char*>(m_src + p));
    m_error = true;
    n = 1;
    return false;
  } else if (base == 10 && whole > 2147483647.0 && !(whole == 2147483648.0 && AfterMinus(p))) {
    Report("Number '%.*s' is past the largest int, 2147483647 (a float is written with a fraction: %.*s.0)", int(q - p),
           reinterpret_cast<const char*>(m_src + p), int(q - p), reinterpret_cast<const char*>(m_src + p));
    m_error = true;
    n = 1;
    return false;
  } else {
    found.value = uint32_t(whole);
    found.literal = LIT_INT;
  }
  if (bad) {
    // Reported even while peeking: a malformed number ends the run wherever it is met.
    Report("Unexpected token '%c' found after number '%.*s'", m_src[q], int(q - p),
           reinterpret_cast<const char*>(m_src + p));
    m_error = true;
    n = 1;
    return false;
  }
  n = q - p;
  return true;
}

const t_Operation* TokenStream::cl_Scanner::ScanIdentifier(size_t p, bool report, st_Found& found, size_t& n) {
  n = 1;
  while (IsIdentChar(m_src[p + n])) ++n;
  const char* at = reinterpret_cast<const char*>(m_src + p);
  if (at[0] == '@') {
    MakeSystemValue(at + 1, n - 1, report, found);
    return &g_Operations[kRowLiteral];
  }
  // A keyword or type name is the whole identifier: "if" is no keyword in "iffy".
  if (const t_Operation* word = OperatorIndex().Word(at, n)) return word;
  if (at[n] == ':' && at[n + 1] == ':') {
    found.value = Intern(at, n);
    n += 2;
    return &g_Operations[kRowModule];
  }
  if (n == 4 && std::strncmp(at, "true", 4) == 0) {
    found.literal = LIT_TRUE;
    return &g_Operations[kRowLiteral];
  }
  if (n == 5 && std::strncmp(at, "false", 5) == 0) {
    found.literal = LIT_FALSE;
    return &g_Operations[kRowLiteral];
  }
  if (n == 4 && std::strncmp(at, "NULL", 4) == 0) {
    found.literal = LIT_NIL;
    return &g_Operations[kRowLiteral];
  }
  found.value = Intern(at, n);
  return &g_Operations[kRowVar];
}

void TokenStream::cl_Scanner::MakeSystemValue(const char* name, size_t length, bool report, st_Found& found) {
  std::string key(name, length);
  if (key == "VERSION" || key == "LINENUMBER") {
    found.value = uint32_t(key == "VERSION" ? 34 : m_line);
    found.literal = LIT_INT;
    return;
  }
  std::string text;
  if (key == "LINE" || key == "PREVLINE") {
    BuildLineTable();
    if (key == "LINE") {
      auto it = m_lines.find(m_line);
      if (it != m_lines.end()) text = it->second;
    } else {
      auto it = m_lines.lower_bound(m_line);
      if (it != m_lines.begin()) text = std::prev(it)->second;
    }
  } else if (key == "MODULE") {
    text = m_unit.m_moduleName;
  } else if (key == "TIME" || key == "DATE") {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    if (key == "TIME")
      std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    else
      std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
    text = buffer;
  } else {
    if (report) {
      Report("unknown sys variable %s", key.c_str());
      m_error = true;
    }
    found.literal = LIT_NIL;
    return;
  }
  found.value = Intern(text.data(), text.size());
  found.literal = LIT_TEXT;
}

void TokenStream::cl_Scanner::BuildLineTable() {
  if (m_linesBuilt) return;
  m_linesBuilt = true;
  int line = 1;
  const unsigned char* p = m_src;
  for (;;) {
    const unsigned char* end = p;
    while (*end && *end != '\n') ++end;
    const unsigned char* first = p;
    while (first < end && (*first < 0x20 || *first > 0x7F)) ++first;
    const unsigned char* last = end;
    while (last > first && (last[-1] < 0x20 || last[-1] > 0x7F)) --last;
    if (last > first) m_lines[line].assign(reinterpret_cast<const char*>(first), size_t(last - first));
    if (!*end) break;
    p = end + 1;
    ++line;
  }
}

// ---- the stream

TokenStream::TokenStream(SyntaxUnit& unit) : m_scanner(new cl_Scanner(unit)) {}

TokenStream::~TokenStream() = default;

bool TokenStream::Scan() {
  m_tokens.clear();
  m_made.clear();
  m_lines.clear();
  m_first = m_madeFirst = m_lineRun = m_linesFirst = 0;
  return m_scanner->Run(*this);
}

void TokenStream::Append(const st_Token& token, int line) {
  if (m_lines.empty() || m_lines.back().line != line) m_lines.push_back({GetCount(), line});
  m_tokens.push_back(token);
}

int TokenStream::GetLine(size_t i) const {
  // The run found last, or the next one; else the run that starts last at or before i.
  const size_t runs = m_lines.size();
  size_t k = m_lineRun >= m_linesFirst && m_lineRun < runs ? m_lineRun : m_linesFirst;
  if (!(m_lines[k].first <= i && (k + 1 == runs || m_lines[k + 1].first > i))) {
    if (k + 1 < runs && m_lines[k + 1].first <= i && (k + 2 == runs || m_lines[k + 2].first > i)) {
      ++k;
    } else {
      auto it = std::upper_bound(m_lines.begin() + ptrdiff_t(m_linesFirst), m_lines.end(), i,
                                 [](size_t index, const st_LineRun& run) { return index < run.first; });
      k = it == m_lines.begin() + ptrdiff_t(m_linesFirst) ? m_linesFirst : size_t(it - m_lines.begin()) - 1;
    }
  }
  m_lineRun = k;
  return m_lines[k].line;
}

std::string_view TokenStream::GetName(size_t i) const {
  const st_Token& t = At(i);
  if (t.flags & kMade) {
    const char* text = m_made[t.value - m_madeFirst];
    return text ? std::string_view(text) : std::string_view();
  }
  const t_Operation& row = GetRow(i);
  if (t.flags & kNameValue || row.subType == OS_VAR) return m_scanner->TextOf(t.value);
  if (row.subType == OS_KEYWORD && row.text) return row.text;
  return {};
}

bool TokenStream::FindClosingBrace(size_t after, size_t& close, size_t most) const {
  int depth = 1;
  const size_t last = after < GetCount() && GetCount() - after > most ? after + most : GetCount();
  for (size_t i = std::max(after, m_first); i < last; ++i) {
    const int subType = GetRow(i).subType;
    if (subType == OS_LBRACE) ++depth;
    if (subType == OS_RBRACE && --depth == 0) {
      close = i;
      return true;
    }
  }
  return false;
}

SyntaxNodePtr TokenStream::MakeNode(size_t i) {
  const st_Token& t = At(i);
  const int line = GetLine(i);
  const t_Operation& row = GetRow(i);
  SyntaxNodePtr node(new SyntaxNode(row, Var()));
  Var& value = node->GetValue();
  if (t.flags & kMade) {
    if (const char* text = m_made[t.value - m_madeFirst]) value.SetString(text);
  } else if (t.flags & kNameValue || (row.type == OT_ID && row.subType != OS_LITERAL)) {
    value.SetConstString(m_scanner->TextOf(t.value));  // a name, the name a retyped token was
  } else if (row.subType == OS_KEYWORD) {
    value.SetConstString(row.text);
  } else {
    switch (t.flags & kLiteralBits) {
      case LIT_INT: value.SetInt(int32_t(t.value)); break;
      case LIT_FLOAT: {
        float f;
        std::memcpy(&f, &t.value, sizeof f);
        value.SetFloat(f);
        break;
      }
      case LIT_TRUE: value.SetBool(true); break;
      case LIT_FALSE: value.SetBool(false); break;
      case LIT_TEXT: value.SetConstString(m_scanner->TextOf(t.value)); break;
      default: break;  // nil, and the tokens that hold nothing
    }
  }
  node->SetLine(line);
  return node;
}

SyntaxNodePtr TokenStream::MakeList() {
  SyntaxNodePtr list = SyntaxNode::Make(OT_REM, 0, nullptr, -1);
  for (size_t i = m_first; i < GetCount(); ++i) SyntaxNode::AppendChild(list.get(), MakeNode(i).get());
  return list;
}

void TokenStream::DropBefore(size_t i) {
  for (; m_first < i && !m_tokens.empty(); ++m_first) {
    if (m_tokens.front().flags & kMade) {
      m_made.pop_front();
      ++m_madeFirst;
    }
    m_tokens.pop_front();
  }
  // The runs that end before the first token kept go, a large share at a time.
  while (m_linesFirst + 1 < m_lines.size() && m_lines[m_linesFirst + 1].first <= m_first) ++m_linesFirst;
  if (m_linesFirst > 4096 && m_linesFirst * 2 > m_lines.size()) {
    m_lines.erase(m_lines.begin(), m_lines.begin() + ptrdiff_t(m_linesFirst));
    m_lineRun = m_lineRun >= m_linesFirst ? m_lineRun - m_linesFirst : 0;
    m_linesFirst = 0;
  }
}

TokenStream::st_Edit TokenStream::WithRow(size_t i, int rowIndex) {
  st_Token t = At(i);
  if (!(t.flags & kMade) && !(t.flags & kNameValue)) {
    // The value becomes the name the token was scanned as: a keyword's is its row's text.
    const t_Operation& row = GetRow(i);
    if (row.subType == OS_KEYWORD && row.text) t.value = m_scanner->Intern(row.text, std::strlen(row.text));
    t.flags = uint16_t(kNameValue | (t.flags & ~kLiteralBits));
  }
  t.row = uint16_t(rowIndex);
  return {t, GetLine(i)};
}

TokenStream::st_Edit TokenStream::Make(int rowIndex, const char* text, int line) {
  m_made.push_back(text);
  return {{uint32_t(m_madeFirst + m_made.size() - 1), uint16_t(rowIndex), kMade}, line};
}

void TokenStream::Replace(tTokens&& tokens) {
  // The made tokens are numbered again in the order of the new sequence, for DropBefore; those
  // the sequence no longer holds go.
  std::deque<const char*> made;
  for (st_Edit& edit : tokens) {
    st_Token& t = edit.token;
    if (!(t.flags & kMade)) continue;
    made.push_back(m_made[t.value - m_madeFirst]);
    t.value = uint32_t(made.size() - 1);
  }
  m_made = std::move(made);
  m_tokens.clear();
  m_lines.clear();
  m_first = m_madeFirst = m_lineRun = m_linesFirst = 0;
  for (const st_Edit& edit : tokens) Append(edit.token, edit.line);
}

bool Lexer::Run(SyntaxUnit& unit) {
  TokenStream stream(unit);
  const bool ok = stream.Scan();
  unit.m_tokens = stream.MakeList();
  return ok;
}

}  // namespace KRX
