// base::cl_KeptFile: an XML file a program keeps in memory as a tree and writes back after each
// change (an editor's scene list, a scene's project file). Its write is the one door such a change
// goes through, so that what the program holds is what the file holds: a write that fails puts the
// tree back as the file held it, and the failure the window shows is then true of the window too.
// A file put back by hand as it was (its bytes as last read) is rightly no change: the tree held
// is that file.
//
//   base::cl_KeptFile list("scenes/scenes.xml");
//   list.remember(); read the file into tree; list.keep(tree);
//   change tree; if (!list.write(tree, writer)) the tree is as before the change, and the result
//   says why
#pragma once

#include <functional>
#include <string>

#include "base/data/Variant.h"
#include "base/file/FileWatch.h"
#include "base/file/WriteResult.h"

namespace base {

class cl_KeptFile {
 public:
  cl_KeptFile() = default;
  explicit cl_KeptFile(FileName path) : m_watch(std::move(path)) {}

  // Keeps another file; nothing is remembered of it until remember() and keep().
  void set_path(FileName path);
  const FileName& path() const { return m_watch.path(); }
  // Takes the file's bytes as they stand now (cl_FileWatch::remember): call it before reading,
  // so that a change made during the read is seen as one.
  void remember() { m_watch.remember(); }
  // tree is what the program holds of the file as remembered (what it read, or the stand-in of a
  // file missing or unreadable): a failed write puts it back.
  void keep(const Variant& tree) { m_tree = tree; }
  // Another program changed the file since it was remembered (cl_FileWatch::is_changed).
  bool is_changed() const { return m_watch.is_changed(); }
  // The file was on disk when remembered and nothing stands at its path now: deleted by another
  // program, not to be written anew without a word. A symbolic link to a missing file is no
  // deletion: the next write makes that file.
  bool is_deleted() const;
  // Writes tree through writer (which logs its own failure). Written: the file as it stands now
  // and tree are remembered and kept. Not written: tree becomes the tree last kept, so nothing of
  // a change the window called failed stays in memory for the next change to write. The writer's
  // result, with LinkMadeNote when it made the missing file a link at the path names.
  st_WriteResult write(Variant& tree, const std::function<st_WriteResult(const Variant&)>& writer);
  // A change refused before any write (the file changed or deleted by another program, a value
  // that cannot be stored): tree goes back to the tree last kept, as write() does on a failure.
  void undo(Variant& tree) const { tree = m_tree; }

  const cl_FileWatch& watch() const { return m_watch; }
  const Variant& kept() const { return m_tree; }

 private:
  cl_FileWatch m_watch;
  Variant m_tree;
};

}  // namespace base
