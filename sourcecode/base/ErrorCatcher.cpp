// The catcher of a thread's error lines.
#include "base/ErrorCatcher.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "base/system.h"

namespace base {

// The live catchers; Output may come from any thread, so they are guarded.
struct st_ErrorCatchers {
  std::mutex mutex;
  std::vector<cl_ErrorCatcher*> live;

  static st_ErrorCatchers& Get() {
    static st_ErrorCatchers* catchers = new st_ErrorCatchers;  // never destroyed: static destructors log
    return *catchers;
  }

  static bool Catch(const char* text) {
    static const char kPrefix[] = "ERROR: ";
    // A line logged while one is caught is the heap refusing the copy ("out of memory"): caught
    // too, it would come back here for ever.
    thread_local bool catching = false;
    if (catching || !text || std::strncmp(text, kPrefix, sizeof kPrefix - 1) != 0) return false;
    st_ErrorCatchers& catchers = Get();
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(catchers.mutex);
    // No copy for nobody: the line may be the heap's own, and the heap may refuse every copy.
    if (std::none_of(catchers.live.begin(), catchers.live.end(),
                     [&](const cl_ErrorCatcher* catcher) { return catcher->m_thread == self; }))
      return false;
    catching = true;
    try {
      std::string line = text + sizeof kPrefix - 1;
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      for (cl_ErrorCatcher* catcher : catchers.live)
        if (catcher->m_thread == self) catcher->m_last = line;
    } catch (const std::bad_alloc&) {
      // The catchers keep the line before: a cause a little old rather than none.
    }
    catching = false;
    return false;
  }
};

cl_ErrorCatcher::cl_ErrorCatcher() : m_thread(std::this_thread::get_id()) {
  // Installed once for the process: adding and removing it with every catcher would change the
  // callback list under the other threads' lines for nothing.
  static std::once_flag installed;
  std::call_once(installed, [] { sys::AddOutputCallback(st_ErrorCatchers::Catch); });
  st_ErrorCatchers& catchers = st_ErrorCatchers::Get();
  std::lock_guard<std::mutex> lock(catchers.mutex);
  catchers.live.push_back(this);
}

cl_ErrorCatcher::~cl_ErrorCatcher() {
  st_ErrorCatchers& catchers = st_ErrorCatchers::Get();
  std::lock_guard<std::mutex> lock(catchers.mutex);
  std::erase(catchers.live, this);
}

std::string cl_ErrorCatcher::Cause(const char* fallback) const {
  std::lock_guard<std::mutex> lock(st_ErrorCatchers::Get().mutex);
  if (!m_last.empty()) return m_last;
  return fallback ? fallback : "";
}

std::string cl_ErrorCatcher::CauseOf(const char* file, const char* fallback) const {
  std::string cause = Cause(fallback);
  if (!file || !*file) return cause;
  // The name quoted after a word ("image 'a.tga': ", "xml-file 'a.xml' cannot"), before the line's
  // first colon, so a name quoted in the cause itself stays; or the name opening the line.
  const std::string quoted = std::string("'") + file + "'";
  size_t rest = std::string::npos;
  if (const size_t at = cause.find(quoted); at != std::string::npos && at < cause.find(':'))
    rest = at + quoted.size();
  else if (const std::string named = std::string(file) + ":"; cause.starts_with(named))
    rest = named.size() - 1;
  if (rest == std::string::npos) return cause;
  if (rest < cause.size() && cause[rest] == ':') ++rest;
  while (rest < cause.size() && cause[rest] == ' ') ++rest;
  return rest < cause.size() ? cause.substr(rest) : cause;
}

}  // namespace base
