// base::cl_SafeFile: temporary file, checked writes, fsync, rename, fsync of the folder.
#include "base/file/SafeFile.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/file/DataDoorOpen.h"
#include "base/file/DataPath.h"
#include "base/system.h"
#include "platform/os/Beneath.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Path.h"

namespace base {

namespace {
void (*g_builtOpenHook)(const std::string& path) = nullptr;
}  // namespace

void SetBuiltOpenHook(void (*hook)(const std::string& path)) { g_builtOpenHook = hook; }

cl_SafeFile::cl_SafeFile() = default;

cl_SafeFile::~cl_SafeFile() { abandon(); }

bool cl_SafeFile::begin(const FileName& name) {
  abandon();
  m_name = name.str();
  m_failed = false;
  m_refused = false;
  m_error = 0;
  m_cause.clear();
  m_target.clear();
  if (name.refused()) return refuse(name.problem());
  if (name.side() == FileName::SIDE_DATA && name.use() == DATA_READ)
    return fail("not written: the program reads that file, it does not write it", 0);
  if (name.side() == FileName::SIDE_DATA && name.use() == DATA_BUILD) return beginBuilt(name);
  // A user's or a tool's file the program builds (a cache beside a model a tool was given) replaces
  // only its own kind too: looked at by name, since nothing walks to it on descriptors.
  if (name.use() == DATA_BUILD) {
    std::string cause;
    if (!MayBuildAt(name, &cause)) return refuse(cause);
  }
  return beginNamed();
}

bool cl_SafeFile::refuse(const std::string& cause) {
  m_failed = true;
  m_refused = true;
  m_error = EPERM;
  m_cause = cause;
  return false;
}

bool cl_SafeFile::beginBuilt(const FileName& name) {
  m_built = std::make_unique<platform::os::cl_BuiltTarget>();
  const platform::os::en_Beneath walked = m_built->Walk(name.str());
  if (const std::string problem = WalkProblem(walked, name.str()); !problem.empty()) {
    RefuseBuild(name, problem, false, &m_cause);
    return refuse(m_cause);
  }
  if (walked == platform::os::BENEATH_NO_FOLDER) return fail("cannot create a temporary file beside it", errno);
  if (const std::string problem = BuiltProblemAt(name, *m_built); !problem.empty()) {
    RefuseBuild(name, problem, true, &m_cause);
    return refuse(m_cause);
  }
  // Said as a write by name says it (File::open): the caller tells the cause in its own words.
  if (m_built->IsWriteProtected()) {
    m_failed = true;
    m_error = errno;
    return false;
  }
  if (const size_t longest = m_built->LongestName(); m_built->name().size() > longest) {
    char what[128];
    std::snprintf(what, sizeof what, "cannot be created: its name is %zu bytes long, the folder takes at most %zu",
                  m_built->name().size(), longest);
    return fail(what, ENAMETOOLONG);
  }
  if (g_builtOpenHook) g_builtOpenHook(name.str());
  errno = 0;
  m_stream = m_built->CreateTemp(m_temp);
  if (!m_stream) return fail("cannot create a temporary file beside it", errno);
  m_target = name.str();
  return true;
}

bool cl_SafeFile::beginNamed() {
  if (m_name.empty()) return fail("no file name", 0);
  platform::os::ResolvePath(m_name.c_str(), m_target);
  // A link's file is written, and the link stays: a modder's config.xml linked from elsewhere
  // stays linked. The file a dangling link names is made, as ">" makes it, but no folder for it.
  const std::string named = m_target;
  m_target = platform::os::FollowLink(m_target);
  if (m_target != named) {
    const size_t end = m_target.rfind('/');
    const std::string folder = end == 0 ? std::string("/") : m_target.substr(0, end);
    if (end != std::string::npos && !platform::os::IsFolder(folder.c_str()))
      return fail(("not written: it is a symbolic link to " + m_target + ", whose folder does not exist").c_str(), 0);
  }
  // Said before the bytes are written: only the rename at the end would find it.
  const size_t slash = m_target.rfind('/');
  const size_t length = m_target.size() - (slash == std::string::npos ? 0 : slash + 1);
  if (const size_t longest = platform::os::LongestNameBeside(m_target); length > longest) {
    char what[128];
    std::snprintf(what, sizeof what, "cannot be created: its name is %zu bytes long, the folder takes at most %zu",
                  length, longest);
    return fail(what, ENAMETOOLONG);
  }
  std::string what;
  switch (platform::os::InspectWriteTarget(m_target, what)) {
    case platform::os::TARGET_THROUGH: return beginThrough();
    case platform::os::TARGET_REFUSED: return fail(("not written: it is " + what).c_str(), 0);
    case platform::os::TARGET_FOLDER:  // written as usual: the rename says why it fails, at commit
    case platform::os::TARGET_REPLACE: break;
  }
  errno = 0;
  m_stream = platform::os::CreateTempBeside(m_target, m_temp);
  if (!m_stream) return fail("cannot create a temporary file beside it", errno);
  return true;
}

bool cl_SafeFile::write(const void* data, size_t size) {
  if (!m_stream || m_failed) return false;
  if (size == 0) return true;
  errno = 0;
  if (!data || std::fwrite(data, 1, size, m_stream) != size) {
    m_failed = true;
    m_error = errno ? errno : EIO;
    return false;
  }
  return true;
}

bool cl_SafeFile::flush() {
  if (!m_stream || m_failed) return false;
  errno = 0;
  if (std::fflush(m_stream) != 0) {
    m_failed = true;
    m_error = errno ? errno : EIO;
    return false;
  }
  return true;
}

const char* cl_SafeFile::write_error() const {
  // A write through a pipe ends with these two for causes the system's words do not tell.
  if (m_error == EINTR) return "a signal ended the wait for the reader";
  if (m_error == ETIMEDOUT) {
    static const std::string stalled =
        "the reader took nothing for " + std::to_string(platform::os::kWriteThroughStallSeconds) + " s";
    return stalled.c_str();
  }
  return m_error ? std::strerror(m_error) : "";
}

bool cl_SafeFile::beginThrough() {
  // A reader that goes away mid-write fails the write (EPIPE) instead of ending the program.
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  m_pipeSignalHeld = pthread_sigmask(SIG_BLOCK, &pipe, &old) == 0 && !sigismember(&old, SIGPIPE);
  errno = 0;
  m_stream = platform::os::OpenWriteThrough(m_target);
  if (!m_stream) {
    const int error = errno;
    endThrough();
    if (error == ENXIO) return fail("not written: it is a named pipe nobody reads", 0);
    return fail("cannot be opened for writing", error);
  }
  m_through = true;
  return true;
}

int cl_SafeFile::endThrough() {
  int error = 0;
  if (m_stream) {
    errno = 0;
    if (std::fflush(m_stream) != 0 || std::ferror(m_stream)) error = errno ? errno : EIO;
    if (std::fclose(m_stream) != 0 && !error) error = errno;
    m_stream = nullptr;
  }
  m_through = false;
  if (m_pipeSignalHeld) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    const timespec now{};
    while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
    m_pipeSignalHeld = false;
  }
  return error;
}

bool cl_SafeFile::commit() {
  if (!m_stream) return fail("not open for writing", 0);
  if (m_through) {
    const int error = endThrough();
    if (!m_error) m_error = error;
    if (m_error == ETIMEDOUT || m_error == EINTR)
      return fail((std::string("not written: ") + write_error()).c_str(), 0);
    if (m_failed || error) return fail("not written", m_error);
    return true;
  }
  std::FILE* stream = m_stream;
  m_stream = nullptr;
  errno = 0;
  const bool synced = platform::os::SyncAndClose(stream);
  if (m_failed || !synced) {
    const int error = m_error ? m_error : errno;
    removeTemp();
    return fail("not written, the previous contents are kept", error);
  }
  if (m_built) return commitBuilt();
  // A pipe or device that took the target's place since begin() is not replaced either.
  std::string what;
  const platform::os::en_WriteTarget now = platform::os::InspectWriteTarget(m_target, what);
  if (now == platform::os::TARGET_THROUGH || now == platform::os::TARGET_REFUSED) {
    platform::os::RemoveFile(m_temp);
    m_temp.clear();
    return fail(("not put in place: it is now " + what).c_str(), 0);
  }
  if (!platform::os::ReplaceFile(m_temp, m_target)) {
    const int error = errno;
    m_temp.clear();
    return fail("cannot be put in place, the previous contents are kept", error);
  }
  m_temp.clear();
  // The rename is only durable once the folder's entry is on the disk too.
  if (!platform::os::SyncFolderOf(m_target))
    sys::Output("Warning: file '%s': written, but its folder could not be synced (%s)\n", m_name.c_str(),
                std::strerror(errno));
  return true;
}

bool cl_SafeFile::commitBuilt() {
  // Renamed onto the name in the folder walked to: whatever stands there by now, a link put there
  // included, is replaced and never written through.
  const bool replaced = m_built->Replace(m_temp);
  const int error = errno;
  m_temp.clear();
  if (!replaced) {
    m_built.reset();
    return fail("cannot be put in place, the previous contents are kept", error);
  }
  if (!m_built->SyncFolder())
    sys::Output("Warning: file '%s': written, but its folder could not be synced (%s)\n", m_name.c_str(),
                std::strerror(errno));
  m_built.reset();
  return true;
}

void cl_SafeFile::removeTemp() {
  if (m_built) {
    m_built->RemoveTemp(m_temp);
  } else if (!m_temp.empty()) {
    platform::os::RemoveFile(m_temp);
  }
  m_temp.clear();
}

void cl_SafeFile::abandon() {
  if (m_through) endThrough();
  if (m_stream) {
    std::fclose(m_stream);
    m_stream = nullptr;
  }
  removeTemp();
  m_built.reset();
}

bool cl_SafeFile::fail(const char* what, int error) {
  m_failed = true;
  if (!m_error) m_error = error;
  m_cause = error ? std::string(what) + " (" + std::strerror(error) + ")" : what;
  sys::Output("ERROR: file '%s': %s\n", m_name.c_str(), m_cause.c_str());
  return false;
}

int RemoveStaleTempFiles(const FileName& name) {
  if (name.empty() || name.refused()) return 0;
  std::string target;
  platform::os::ResolvePath(name.c_str(), target);
  target = platform::os::FollowLink(target);  // where begin() put them
  const size_t slash = target.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : (slash == 0 ? std::string("/") : target.substr(0, slash));
  // The pattern CreateTempBeside makes: the prefix and six characters.
  const std::string prefix = platform::os::TempPrefixBeside(target);
  const std::string stem = prefix.substr(slash == std::string::npos ? 0 : slash + 1);
  std::vector<platform::os::FolderEntry> entries;
  if (!platform::os::ListFolder(folder, entries)) return 0;
  int removed = 0;
  for (const platform::os::FolderEntry& entry : entries) {
    if (entry.directory || entry.name.size() != stem.size() + 6 || entry.name.compare(0, stem.size(), stem) != 0)
      continue;
    if (platform::os::RemoveFile(folder.empty() ? entry.name : folder + "/" + entry.name)) ++removed;
  }
  return removed;
}

bool WriteReplacesFile(const FileName& name) {
  if (name.empty() || name.refused()) return false;
  std::string target, what;
  platform::os::ResolvePath(name.c_str(), target);
  return platform::os::InspectWriteTarget(target, what) == platform::os::TARGET_REPLACE;
}

bool SaveFileSafely(const FileName& name, const void* data, size_t size, std::string* cause) {
  cl_SafeFile out;
  bool written = out.begin(name);
  if (written) {
    out.write(data, size);  // a failure shows at commit
    written = out.commit();
  }
  if (!written && cause) *cause = out.cause();
  return written;
}

}  // namespace base
