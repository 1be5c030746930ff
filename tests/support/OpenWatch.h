// Which entries of a folder were opened while a test watched it (inotify's IN_OPEN), for tests
// that must see nothing opened outside the data folder: a playlist's segment, a list's entry. The
// system queues an event as each open happens, so every open the calls made before Opened() is
// there when it reads; nothing waits for time to pass.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

class cl_OpenWatch {
 public:
  explicit cl_OpenWatch(const std::string& folder) {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0 && inotify_add_watch(m_fd, folder.c_str(), IN_OPEN) < 0) {
      close(m_fd);
      m_fd = -1;
    }
  }
  ~cl_OpenWatch() {
    if (m_fd >= 0) close(m_fd);
  }
  cl_OpenWatch(const cl_OpenWatch&) = delete;
  cl_OpenWatch& operator=(const cl_OpenWatch&) = delete;

  bool IsWatching() const { return m_fd >= 0; }
  // The names of the entries opened since the last call, in order ("." for the folder itself).
  std::vector<std::string> Opened() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
      const ssize_t got = m_fd >= 0 ? read(m_fd, buffer, sizeof buffer) : -1;
      if (got <= 0) return names;
      for (ssize_t at = 0; at < got;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        names.emplace_back(event.len > 0 ? buffer + at + sizeof event : ".");
        at += static_cast<ssize_t>(sizeof event + event.len);
      }
    }
  }

 private:
  int m_fd = -1;
};

}  // namespace testsupport
