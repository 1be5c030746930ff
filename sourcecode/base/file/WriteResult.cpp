// base::st_WriteResult: a write's outcome with its file and cause, and the line a window shows.
#include "base/file/WriteResult.h"

#include <utility>

namespace base {

st_WriteResult st_WriteResult::Written(std::string file, std::string note) {
  st_WriteResult result;
  result.written = true;
  result.file = std::move(file);
  result.note = std::move(note);
  return result;
}

// written stays false from its default, so the result tests false and RefusalLine builds a line
// from file and cause.
st_WriteResult st_WriteResult::Refused(std::string file, std::string cause) {
  st_WriteResult result;
  result.file = std::move(file);
  result.cause = std::move(cause);
  return result;
}

std::string LinkMadeNote(const std::string& file, const std::string& target) {
  return file + " is a symbolic link to " + target + ", which was missing: written there, the link kept";
}

std::string RefusalLine(const st_WriteResult& result, const char* what) {
  if (result.written) return result.note;
  std::string line = result.file;
  // A separator goes in only after text already there: an empty file with what "x" and cause "y"
  // gives "x: y", not ": x: y".
  if (what && *what) line += std::string(line.empty() ? "" : ": ") + what;
  // With file "a.xml", what "could not be saved" and cause "Read-only file system", the line is
  // "a.xml: could not be saved: Read-only file system".
  if (!result.cause.empty()) line += (line.empty() ? "" : ": ") + result.cause;
  return line;
}

}  // namespace base
