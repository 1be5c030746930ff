// base::cl_KeptFile: a file's tree as last read or written, put back when a write fails.
#include "base/file/KeptFile.h"

#include <utility>

#include "platform/os/FileSystem.h"

namespace base {

void cl_KeptFile::set_path(std::string path) {
  m_watch.set_path(std::move(path));
  m_tree.set_nil();
}

bool cl_KeptFile::is_deleted() const {
  const std::string& file = m_watch.path();
  std::string standing;
  return m_watch.was_on_disk() && !file.empty() &&
         platform::os::InspectEntry(file.c_str(), standing) == platform::os::ENTRY_MISSING;
}

st_WriteResult cl_KeptFile::write(Variant& tree, const std::function<st_WriteResult(const Variant&)>& writer) {
  st_WriteResult written = writer(tree);
  if (written) {
    m_watch.remember();
    m_tree = tree;
  } else {
    undo(tree);
  }
  return written;
}

}  // namespace base
