// base::cl_FileWatch: a file's bytes and write time as last read or written.
#include "base/file/FileWatch.h"

#include <string_view>
#include <utility>

#include "base/FileTools.h"
#include "base/data/Binary.h"
#include "platform/os/FileSystem.h"

namespace base {

namespace {

std::string_view BytesOf(const Binary& bytes) {
  // A size of zero or below gives an empty view, and the buffer is not read.
  if (bytes.size() <= 0) return {};
  return {reinterpret_cast<const char*>(bytes.get_buffer()), static_cast<size_t>(bytes.size())};
}

}  // namespace

void cl_FileWatch::set_path(FileName path) {
  m_path = std::move(path);
  m_onDisk = false;
  m_bytes.clear();
  m_time = 0;
}

void cl_FileWatch::remember() {
  Binary bytes;
  const char* path = m_path.c_str();
  // This is true only if every step succeeds. The order matters: a refused, empty or non-regular
  // name stops before any read that could block. On any failure the remembered bytes become empty.
  m_onDisk = !m_path.empty() && !m_path.refused() && platform::os::IsRegularFile(path) &&
             platform::os::GetWriteTime(path, m_time) && LoadFile(m_path, bytes);
  m_bytes.assign(BytesOf(bytes));
}

bool cl_FileWatch::is_changed() const {
  const char* path = m_path.c_str();
  int64_t time = 0;
  if (m_path.empty() || m_path.refused() || !platform::os::IsRegularFile(path) ||
      !platform::os::GetWriteTime(path, time))
    return false;
  const int64_t size = platform::os::GetFileSize(path);
  // If the time and size match what remember() saw, the file counts as unchanged without reading
  // it.
  if (m_onDisk && time == m_time && size == static_cast<int64_t>(m_bytes.size())) return false;
  Binary bytes;
  if (!LoadFile(m_path, bytes)) return false;
  const bool same = m_onDisk && BytesOf(bytes) == m_bytes;
  // m_time is mutable, so this const check can move it forward. The next call then takes the fast
  // path above.
  if (same) m_time = time;  // touched, not changed
  return !same;
}

}  // namespace base
