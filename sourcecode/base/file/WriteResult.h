// base::st_WriteResult: what became of a write the user asked for (an editor's file, the
// configuration): written, or not, with the file and the cause in the writer's own words, so that
// the window that asked can say both where the user works and not only in the log. RefusalLine is
// the one way such a result becomes the line a window shows (in red, for a refusal).
//
//   base::cl_ErrorCatcher errors;
//   const base::st_WriteResult saved = base::st_WriteResult::Caught(file, WriteIt(), errors, "not written");
//   if (!saved) show RefusalLine(saved, "the change could not be saved") in red
#pragma once

#include <string>

namespace base {

class cl_ErrorCatcher;

struct st_WriteResult {
  bool written = false;
  std::string file;   // the file the write was for, as the user names it
  std::string cause;  // not written: why, without the file's name (a reader's line and column, the system's word)
  std::string note;   // written, with a word the user must hear (a file another program deleted, written anew)

  explicit operator bool() const { return written; }

  static st_WriteResult Written(std::string file, std::string note = std::string());
  static st_WriteResult Refused(std::string file, std::string cause);
  // Written as written says; not written, the cause is the last error line errors caught (fallback
  // when none), the file's name taken out where the line names it ("xml-file '<file>': ...",
  // "file '<file>': ...", "<file>: ..."). Take it before anything else logs: the last line wins.
  static st_WriteResult Caught(std::string file, bool written, const cl_ErrorCatcher& errors, const char* fallback);
};

// The line a window shows for the result: not written, "<file>: <what>: <cause>" (without what,
// "<file>: <cause>"); written, its note; empty for one written without a word.
std::string RefusalLine(const st_WriteResult& result, const char* what = nullptr);

}  // namespace base
