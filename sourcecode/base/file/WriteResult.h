// base::st_WriteResult: what became of a write the user asked for (an editor's file, the
// configuration): written, or not, with the file and the cause in the writer's own words, so that
// the window that asked can say both where the user works and not only in the log. The writers
// (the XML writer, the editors' files, the configuration) hand it up as a value; RefusalLine is
// the one way it becomes the line a window shows (in red, for a refusal).
//
//   const base::st_WriteResult saved = base::xml::write_file(tree, file);
//   if (!saved) show RefusalLine(saved, "the change could not be saved") in red
#pragma once

#include <string>

namespace base {

struct st_WriteResult {
  bool written = false;
  std::string file;   // the file the write was for, as the user names it
  std::string cause;  // not written: why, without the file's name (a reader's line and column, the system's word)
  std::string note;   // written, with a word the user must hear (a file another program deleted, written anew)

  explicit operator bool() const { return written; }

  static st_WriteResult Written(std::string file, std::string note = std::string());
  static st_WriteResult Refused(std::string file, std::string cause);
};

// The note of a write that made the missing file a dangling symbolic link at file named (target):
// the window says where the bytes went, not that the file was deleted.
std::string LinkMadeNote(const std::string& file, const std::string& target);

// The line a window shows for the result: not written, "<file>: <what>: <cause>" (without what,
// "<file>: <cause>"); written, its note; empty for one written without a word.
std::string RefusalLine(const st_WriteResult& result, const char* what = nullptr);

}  // namespace base
