// base::cl_FileWatch: a file as its program last read or wrote it, so that a change another
// program made since (a modder's hand edit in a text editor) is told from the program's own before
// the program writes over it. It keeps the bytes and the write time; a file touched but not changed
// is no change, and a file gone from disk is none either (the program's next write puts it back).
//
//   base::cl_FileWatch watch("scenes/scenes.xml");
//   read the file, then watch.remember();
//   ...
//   if (watch.is_changed()) read the file again, then watch.remember();
//   write the file, then watch.remember();
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/file/FileName.h"

namespace base {

class cl_FileWatch {
 public:
  cl_FileWatch() = default;
  explicit cl_FileWatch(FileName path) : m_path(std::move(path)) {}

  // Watches another file; nothing is remembered of it until remember().
  void set_path(FileName path);
  const FileName& path() const { return m_path; }
  // Takes the file as it stands now as the program's own: call it after reading or writing it.
  // Only a regular file is read (a pipe in its place would block); another kind counts as none.
  void remember();
  // The file is on disk, a regular file, and its bytes differ from those remember() took (or it
  // was not there then). A mere touch moves the remembered time on, so the bytes are compared
  // once per touch, not at every call.
  bool is_changed() const;
  // Whether the file was there at the last remember(), and its bytes then.
  bool was_on_disk() const { return m_onDisk; }
  const std::string& bytes() const { return m_bytes; }

 private:
  FileName m_path;
  bool m_onDisk = false;
  std::string m_bytes;
  mutable int64_t m_time = 0;  // the write time at remember(), moved on by a touch
};

}  // namespace base
