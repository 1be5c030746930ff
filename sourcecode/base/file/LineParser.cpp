// Line and token readers over files and byte blocks.
#include "base/file/LineParser.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/data/Binary.h"
#include "base/File.h"

namespace base {

namespace {

bool IsFieldSeparator(char c) { return c == ' ' || c == ',' || c == '\n' || c == '\r' || c == '\t'; }

// Finds token i of line; its start and length go to begin and length. Re-entrant, unlike the
// standard tokenizer, so two parsers never disturb each other.
bool FindToken(const char* line, int i, const char*& begin, int& length) {
  // The walk skips each run of separators, then takes one token. For the line "a, b" and i = 1,
  // begin points at "b" and length is 1.
  const char* p = line;
  for (int k = 0;; ++k) {
    while (*p && IsFieldSeparator(*p)) ++p;
    if (!*p) return false;
    const char* start = p;
    while (*p && !IsFieldSeparator(*p)) ++p;
    if (k == i) {
      begin = start;
      length = static_cast<int>(p - start);
      return true;
    }
  }
}

// This uses the same walk as FindToken. For example, "  12,3\n" counts 2 tokens.
int CountTokens(const char* line) {
  int n = 0;
  const char* p = line;
  for (;;) {
    while (*p && IsFieldSeparator(*p)) ++p;
    if (!*p) return n;
    ++n;
    while (*p && !IsFieldSeparator(*p)) ++p;
  }
}

const char* CopyToken(const char* line, int i, char* out) {
  // A negative index or a missing token gives null. out must have room for length + 1 bytes, and
  // each parser's token buffer is at least as large as its line.
  if (i < 0) return nullptr;
  const char* begin = nullptr;
  int length = 0;
  if (!FindToken(line, i, begin, length)) return nullptr;
  std::memcpy(out, begin, static_cast<size_t>(length));
  out[length] = 0;
  return out;
}

int ToInt(const char* token) {
  if (!token) return 0;
  // strtol reads only the leading digits: "12abc" gives 12, and "abc" gives 0. Where long is wider
  // than int, "3000000000" is clamped to INT_MAX.
  const long v = std::strtol(token, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

float ToReal(const char* token) { return token ? static_cast<float>(std::strtod(token, nullptr)) : 0.0f; }

bool BeginsWith(const char* line, const tString<BaseString>& prefix) {
  const int n = prefix.size();
  // An empty prefix matches any line, so SeekLine with it stops at the next line read.
  return n == 0 || std::strncmp(line, prefix.c_str(), static_cast<size_t>(n)) == 0;
}

}  // namespace

// ---- cl_FileParser

cl_FileParser::cl_FileParser(const FileName& name) { OpenFile(name); }

cl_FileParser::~cl_FileParser() { CloseFile(); }

bool cl_FileParser::OpenFile(const FileName& name) {
  // Closing first releases the earlier stream and clears the old line before the new open is
  // tried.
  CloseFile();
  if (name.empty()) return false;
  m_file = OpenFileStream(name);
  return m_file != nullptr;
}

void cl_FileParser::CloseFile() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  // The line is cleared so its tokens are not read after the file is closed.
  m_line[0] = 0;
}

void cl_FileParser::Rewind() {
  if (m_file) std::rewind(m_file);
  m_line[0] = 0;
}

bool cl_FileParser::NextLine() {
  m_line[0] = 0;
  if (!m_file) return false;
  // fgets keeps the '\n' and stops after kLineSize - 1 characters. The line is cleared again
  // because fgets may leave the buffer unreliable on a read error.
  if (!std::fgets(m_line, kLineSize, m_file)) {
    m_line[0] = 0;
    return false;
  }
  return true;
}

int cl_FileParser::GetNumTokens() const { return m_file ? CountTokens(m_line) : 0; }

const char* cl_FileParser::GetToken(int i) { return m_file ? CopyToken(m_line, i, m_token) : nullptr; }

int cl_FileParser::GetIntToken(int i) { return ToInt(GetToken(i)); }

float cl_FileParser::GetRealToken(int i) { return ToReal(GetToken(i)); }

tString<BaseString> cl_FileParser::GetStringToken(int i) { return tString<BaseString>(GetToken(i)); }

bool cl_FileParser::SeekLine(const tString<BaseString>& prefix) {
  while (NextLine()) {
    if (BeginsWith(m_line, prefix)) return true;
  }
  return false;
}

// ---- cl_BinaryParser

cl_BinaryParser::cl_BinaryParser(const Binary& data) : m_data(&data) {}

bool cl_BinaryParser::NextLine() {
  m_line[0] = 0;
  const int size = m_data->size();
  const unsigned char* bytes = m_data->get_buffer();
  if (size < 1 || !bytes || m_position >= size) return false;
  auto isBreak = [](unsigned char c) { return c == '\n' || c == '\r' || c == 0; };
  int n = 0;
  while (m_position + n < size && n < kLineSize && !isBreak(bytes[m_position + n])) ++n;
  std::memcpy(m_line, bytes + m_position, static_cast<size_t>(n));
  m_line[n] = 0;
  m_position += n;
  while (m_position < size && isBreak(bytes[m_position])) ++m_position;
  return true;
}

int cl_BinaryParser::GetNumTokens() const { return m_data->size() > 0 ? CountTokens(m_line) : 0; }

// No size check is needed here: m_line starts zeroed, and it is cleared on each call, so an empty
// Binary yields no token.
const char* cl_BinaryParser::GetToken(int i) { return CopyToken(m_line, i, m_token); }

int cl_BinaryParser::GetIntToken(int i) { return ToInt(GetToken(i)); }

float cl_BinaryParser::GetRealToken(int i) { return ToReal(GetToken(i)); }

tString<BaseString> cl_BinaryParser::GetStringToken(int i) { return tString<BaseString>(GetToken(i)); }

bool cl_BinaryParser::SeekLine(const tString<BaseString>& prefix) {
  while (NextLine()) {
    if (BeginsWith(m_line, prefix)) return true;
  }
  return false;
}

}  // namespace base
