// /proc/meminfo and /proc/self/status reading.
#include "platform/os/MemoryInfo.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform::os {

namespace {

// An unreadable file gives an empty text.
std::string ReadText(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

}  // namespace

// A match that does not start a line is passed over, and the search resumes one byte later.
// Example: "MemTotal:   16384 kB" gives 16384, since strtoull stops at the space.
bool ParseKilobytes(const std::string& text, const char* key, uint64_t* kilobytes) {
  const size_t keyLength = std::strlen(key);
  size_t at = 0;
  while ((at = text.find(key, at)) != std::string::npos) {
    if (at == 0 || text[at - 1] == '\n') break;  // a key at a line start, not inside another
    at += 1;
  }
  if (at == std::string::npos) return false;
  const char* p = text.c_str() + at + keyLength;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p < '0' || *p > '9') return false;
  *kilobytes = std::strtoull(p, nullptr, 10);
  return true;
}

bool ParseMemTotal(const std::string& text, uint64_t* kilobytes) { return ParseKilobytes(text, "MemTotal:", kilobytes); }

// A missing or empty file fails before any parsing.
bool ReadMemTotal(uint64_t* kilobytes, const char* path) {
  const std::string text = ReadText(path);
  return !text.empty() && ParseMemTotal(text, kilobytes);
}

// True only when both figures are found.
bool ReadResidentMemory(uint64_t* nowKilobytes, uint64_t* peakKilobytes) {
  const std::string text = ReadText("/proc/self/status");
  return ParseKilobytes(text, "VmRSS:", nowKilobytes) && ParseKilobytes(text, "VmHWM:", peakKilobytes);
}

// With zero padding, every free page the heap can give back is returned.
void ReturnFreeMemory() { malloc_trim(0); }

}  // namespace platform::os
