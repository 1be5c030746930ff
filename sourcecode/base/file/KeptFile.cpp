// base::cl_KeptFile: a file's tree as last read or written, put back when a write fails.
#include "base/file/KeptFile.h"

#include <utility>

#include "platform/os/FileSystem.h"
#include "platform/os/Path.h"

namespace base {

namespace {

// The path as the system finds it (any letter case, "\\" separators).
std::string Resolved(const std::string& path) {
  std::string resolved;
  platform::os::ResolvePath(path.c_str(), resolved);
  return resolved;
}

}  // namespace

void cl_KeptFile::set_path(FileName path) {
  m_watch.set_path(std::move(path));
  m_tree.set_nil();
}

bool cl_KeptFile::is_deleted() const {
  const std::string& file = m_watch.path().str();
  std::string standing;
  // A link to a missing file was put there, not deleted: the write makes its file.
  return m_watch.was_on_disk() && !file.empty() &&
         platform::os::InspectEntry(file.c_str(), standing) == platform::os::ENTRY_MISSING &&
         platform::os::DanglingLinkTarget(Resolved(file)).empty();
}

st_WriteResult cl_KeptFile::write(Variant& tree, const std::function<st_WriteResult(const Variant&)>& writer) {
  const std::string made = platform::os::DanglingLinkTarget(Resolved(m_watch.path().str()));
  st_WriteResult written = writer(tree);
  if (written && !made.empty() && written.note.empty()) written.note = LinkMadeNote(m_watch.path().str(), made);
  if (written) {
    m_watch.remember();
    m_tree = tree;
  } else {
    undo(tree);
  }
  return written;
}

}  // namespace base
