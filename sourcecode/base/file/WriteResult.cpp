// base::st_WriteResult: a write's outcome with its file and cause, and the line a window shows.
#include "base/file/WriteResult.h"

#include <utility>

#include "base/ErrorCatcher.h"

namespace base {

namespace {

// The error line without the file's name where it names it, so that the window's line names the
// file once: "xml-file 'a.xml' cannot be created (...)" is "cannot be created (...)" of a.xml.
std::string WithoutFile(const std::string& line, const std::string& file) {
  if (file.empty()) return line;
  const std::string quoted = "'" + file + "'";
  if (const size_t at = line.find(quoted); at != std::string::npos) {
    size_t rest = at + quoted.size();
    if (rest < line.size() && line[rest] == ':') ++rest;
    while (rest < line.size() && line[rest] == ' ') ++rest;
    return rest < line.size() ? line.substr(rest) : line;
  }
  const std::string named = file + ": ";
  if (line.compare(0, named.size(), named) == 0 && line.size() > named.size()) return line.substr(named.size());
  return line;
}

}  // namespace

st_WriteResult st_WriteResult::Written(std::string file, std::string note) {
  st_WriteResult result;
  result.written = true;
  result.file = std::move(file);
  result.note = std::move(note);
  return result;
}

st_WriteResult st_WriteResult::Refused(std::string file, std::string cause) {
  st_WriteResult result;
  result.file = std::move(file);
  result.cause = std::move(cause);
  return result;
}

st_WriteResult st_WriteResult::Caught(std::string file, bool written, const cl_ErrorCatcher& errors,
                                      const char* fallback) {
  if (written) return Written(std::move(file));
  std::string cause = WithoutFile(errors.Cause(fallback), file);
  return Refused(std::move(file), std::move(cause));
}

std::string RefusalLine(const st_WriteResult& result, const char* what) {
  if (result.written) return result.note;
  std::string line = result.file;
  if (what && *what) line += std::string(line.empty() ? "" : ": ") + what;
  if (!result.cause.empty()) line += (line.empty() ? "" : ": ") + result.cause;
  return line;
}

}  // namespace base
