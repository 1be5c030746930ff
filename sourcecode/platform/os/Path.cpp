// Case-insensitive path resolution with a cached folder scan, temporary files and memory streams.
#include "platform/os/Path.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/os/StopSignals.h"

namespace platform::os {

namespace {

// The UTF-8 character at p (n bytes left) into c; its length, or 0 for a byte that starts none.
size_t DecodeUtf8(const unsigned char* p, size_t n, char32_t& c) {
  const size_t length = p[0] < 0xC2 ? 0 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : p[0] < 0xF5 ? 4 : 0;
  if (length == 0 || length > n) return 0;
  c = p[0] & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and what lies past Unicode's end are no characters.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) return 0;
  return length;
}

void EncodeUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// The C library's case mapping of every character, whatever locale the program runs in; null
// where the system has none, and then only A to Z fold.
locale_t UnicodeCase() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
  return locale;
}

}  // namespace

std::string FoldCase(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  const size_t n = name.size();
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      out += p[i] >= 'A' && p[i] <= 'Z' ? char(p[i] + ('a' - 'A')) : char(p[i]);
      ++i;
      continue;
    }
    char32_t c = 0;
    const size_t length = DecodeUtf8(p + i, n - i, c);
    if (length == 0 || !UnicodeCase()) {
      out += char(p[i]);
      ++i;
      continue;
    }
    EncodeUtf8(char32_t(towlower_l(wint_t(c), UnicodeCase())), out);
    i += length;
  }
  return out;
}

namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

struct Folder {
  timespec mtime{};
  std::unordered_map<std::string, std::string> byFolded;  // folded name -> name on disk
};

class FolderCache {
 public:
  // The on-disk spelling of name inside folder ("" for the working folder), or "" when none.
  std::string Find(const std::string& folder, const std::string& name) {
    const std::string key = folder.empty() ? "." : folder;
    struct stat st;
    if (stat(key.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_folders.find(key);
    const std::string folded = FoldCase(name);
    if (it != m_folders.end() && SameTime(it->second.mtime, st.st_mtim)) {
      auto hit = it->second.byFolded.find(folded);
      if (hit != it->second.byFolded.end()) return hit->second;
    }
    // Missing, changed, or a miss that a change within the folder's time resolution may hide.
    Folder& f = m_folders[key];
    Scan(key, f);
    f.mtime = st.st_mtim;
    auto hit = f.byFolded.find(folded);
    return hit == f.byFolded.end() ? std::string() : hit->second;
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folders.clear();
  }

 private:
  static void Scan(const std::string& folder, Folder& f) {
    f.byFolded.clear();
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) names.emplace_back(e->d_name);
    closedir(dir);
    // Sorted so that names differing only in case resolve the same way every time.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) f.byFolded.emplace(FoldCase(n), n);
  }

  std::mutex m_mutex;
  std::unordered_map<std::string, Folder> m_folders;
};

FolderCache& Cache() {
  static FolderCache cache;
  return cache;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool ResolvePath(const char* path, std::string& out) {
  out.assign(path ? path : "");
  std::replace(out.begin(), out.end(), '\\', '/');
  if (out.empty()) return false;
  if (Exists(out)) return true;

  std::string result;
  size_t pos = 0;
  if (out[0] == '/') {
    result = "/";
    pos = 1;
  }
  bool found = true;
  while (pos <= out.size()) {
    size_t end = out.find('/', pos);
    if (end == std::string::npos) end = out.size();
    const std::string part = out.substr(pos, end - pos);
    const bool last = end >= out.size();
    if (!part.empty()) {
      // The folder so far, without its trailing separator ("" stands for the working folder).
      std::string folder = result;
      if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      std::string name = part;
      if (found && part != "." && part != "..") {
        const std::string exact = result + part;
        if (!Exists(exact)) {
          const std::string real = Cache().Find(folder, part);
          if (real.empty()) {
            found = false;
          } else {
            name = real;
          }
        }
      }
      result += name;
    }
    if (!last) result += '/';
    pos = end + 1;
  }
  out.swap(result);
  return found && Exists(out);
}

void ForgetFolderCache() { Cache().Clear(); }

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  for (size_t pos = 0; pos <= path.size();) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    if (end > pos) parts.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

en_Standing StandingOf(unsigned mode) {
  return S_ISDIR(mode)                    ? STANDING_FOLDER
         : S_ISFIFO(mode)                 ? STANDING_FIFO
         : S_ISCHR(mode) || S_ISBLK(mode) ? STANDING_DEVICE
         : S_ISSOCK(mode)                 ? STANDING_SOCKET
         : S_ISLNK(mode)                  ? STANDING_LINK
                                          : STANDING_OTHER;
}

const char* StandingWords(en_Standing standing) {
  // ORDER STANDING
  static const char* const kWords[] = {"a folder", "a FIFO", "a device", "a socket", "a symbolic link",
                                       "not a regular file"};
  static_assert(sizeof kWords / sizeof kWords[0] == STANDING_OTHER + 1, "ORDER STANDING");
  return standing >= STANDING_FOLDER && standing <= STANDING_OTHER ? kWords[standing] : kWords[STANDING_OTHER];
}

std::string FailureWords(const st_OpenFailure& failure) {
  if (failure.error == OPEN_NOT_REGULAR) return StandingWords(failure.standing);
  if (failure.error == OPEN_FAILED) return failure.cause == ELOOP ? "a symbolic link loop" : std::strerror(failure.cause);
  return std::string();
}

std::FILE* OpenResolved(const char* path, const char* mode, st_OpenFailure& failure) {
  failure = st_OpenFailure{};
  failure.error = OPEN_MISSING;
  std::string resolved;
  ResolvePath(path, resolved);
  if (resolved.empty() || !mode) return nullptr;
  const bool readOnly = mode[0] == 'r' && !std::strchr(mode, '+');
  if (!readOnly) {
    std::FILE* f = std::fopen(resolved.c_str(), mode);
    failure.error = f ? OPEN_OK : (errno == ENOENT ? OPEN_MISSING : OPEN_FAILED);
    if (failure.error == OPEN_FAILED) failure.cause = errno;
    return f;
  }
  // Non-blocking, so that a named pipe without a writer cannot hold the open; the type is then
  // checked on what was opened, not on a name that may change in between.
  const int fd = open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // A socket (or a device without its driver) opens not at all: what stands there is told for
    // the line, by a look at the name, since there is no descriptor to look at.
    struct stat st {};
    if (error == ENXIO && stat(resolved.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      failure.error = OPEN_NOT_REGULAR;
      failure.standing = StandingOf(st.st_mode);
      return nullptr;
    }
    failure.error = error == ENOENT || error == ENOTDIR ? OPEN_MISSING : OPEN_FAILED;
    if (failure.error == OPEN_FAILED) failure.cause = error;
    errno = error;
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    failure.error = OPEN_NOT_REGULAR;
    failure.standing = StandingOf(st.st_mode);
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, mode);
  if (!f) {
    failure.error = OPEN_FAILED;
    failure.cause = errno;
    close(fd);
    errno = failure.cause;
    return nullptr;
  }
  failure.error = OPEN_OK;
  return f;
}

std::FILE* OpenResolved(const char* path, const char* mode, en_OpenError* error, std::string* what) {
  st_OpenFailure failure;
  std::FILE* f = OpenResolved(path, mode, failure);
  if (error) *error = failure.error;
  if (what) *what = FailureWords(failure);
  return f;
}

size_t LongestNameBeside(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<size_t>(longest) : NAME_MAX;
}

std::string TempPrefixBeside(const std::string& target) {
  const size_t start = target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1;
  return target.substr(0, start) + TempPrefixIn(target.substr(start), LongestNameBeside(target));
}

std::string TempPrefixIn(const std::string& name, size_t longest) {
  constexpr size_t kRandom = 6;  // mkstemp's characters
  if (name.size() + 4 + kRandom <= longest) return name + ".tmp";
  // FNV-1a: the same name gives the same prefix in every run, so a killed run's file is found.
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
  char tail[32];
  std::snprintf(tail, sizeof tail, "~%016llx.tmp", static_cast<unsigned long long>(hash));
  size_t keep = std::min(name.size(), longest > kRandom + std::strlen(tail) ? longest - kRandom - std::strlen(tail) : 0);
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;  // a whole UTF-8 character
  return name.substr(0, keep) + tail;
}

std::FILE* CreateTempBeside(const std::string& target, std::string& tempPath) {
  tempPath = TempPrefixBeside(target) + "XXXXXX";
  std::vector<char> name(tempPath.begin(), tempPath.end());
  name.push_back(0);
  // O_EXCL (mkostemp's own) already refuses a link at the name; O_NOFOLLOW says so twice.
  const int fd = mkostemp(name.data(), O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    tempPath.clear();
    return nullptr;
  }
  // mkstemp makes the file private; a data file gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  tempPath.assign(name.data());
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    unlink(tempPath.c_str());
    tempPath.clear();
  }
  return f;
}

std::string FollowLink(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* followed = realpath(path.c_str(), nullptr);
  if (!followed) {
    const std::string missing = DanglingLinkTarget(path);
    return missing.empty() ? path : missing;
  }
  std::string file(followed);
  std::free(followed);
  return file;
}

std::string DanglingLinkTarget(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::string();
  if (stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return std::string();
  std::string lands;
  return WhereWriteLands(path.c_str(), lands) ? lands : std::string();
}

namespace {

// WhereWriteLands on an absolute path, taken component by component from the root so that a ".."
// behind a link means the folder the link leads to, as it does to the kernel; hops counts the
// links followed so far.
bool Land(const std::string& path, int hops, std::string& out) {
  const std::vector<std::string> parts = SplitPath(path);
  std::string real;  // what is walked so far, links resolved: its ".." is its own parent
  bool missing = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      real.erase(real.empty() ? 0 : real.find_last_of('/'));
      continue;
    }
    const std::string next = real + "/" + part;
    struct stat st;
    // Below a missing folder nothing exists (a builder may make the folders, none of them a link);
    // nor under a name too long for its folder, which the write itself refuses with its cause.
    if (missing || lstat(next.c_str(), &st) != 0) {
      if (!missing && errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG) return false;
      missing = true;
      real = next;
      continue;
    }
    if (!S_ISLNK(st.st_mode)) {
      real = next;
      continue;
    }
    // The same bound as the kernel's on the links of one lookup.
    if (hops >= 40) return false;
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, 0);
    const ssize_t n = readlink(next.c_str(), target.data(), target.size() - 1);
    if (n <= 0) return false;
    std::string rest(target.data(), static_cast<size_t>(n));
    if (rest[0] != '/') rest = real + "/" + rest;
    for (size_t j = i + 1; j < parts.size(); ++j) rest += "/" + parts[j];
    return Land(rest, hops + 1, out);
  }
  out = real.empty() ? "/" : real;
  return true;
}

}  // namespace

bool WhereWriteLands(const char* path, std::string& out) {
  std::string resolved;
  ResolvePath(path, resolved);
  if (resolved.empty()) return false;
  if (resolved[0] != '/') {
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return false;
    resolved = std::string(cwd) + "/" + resolved;
    std::free(cwd);
  }
  return Land(resolved, 0, out);
}

en_WriteTarget InspectWriteTarget(const std::string& target, std::string& what) {
  what.clear();
  struct stat st;
  if (stat(target.c_str(), &st) != 0) {
    // A dangling link is replaced as a missing file would be: rename puts the file at the name.
    if (errno == ENOENT || errno == ENOTDIR) return TARGET_REPLACE;
    what = errno == ELOOP ? "a symbolic link loop" : std::string("not to be looked at (") + std::strerror(errno) + ")";
    return TARGET_REFUSED;
  }
  if (S_ISREG(st.st_mode)) return TARGET_REPLACE;
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    what = S_ISFIFO(st.st_mode) ? "a named pipe" : "a device";
    return TARGET_THROUGH;
  }
  if (S_ISDIR(st.st_mode)) {
    what = "a folder";
    return TARGET_FOLDER;
  }
  what = S_ISBLK(st.st_mode) ? "a block device" : S_ISSOCK(st.st_mode) ? "a socket" : "not a regular file";
  return TARGET_REFUSED;
}

namespace {

// How often a write that waits for its reader asks whether the program is to stop.
constexpr double kStallSliceSeconds = 0.2;

// The stream's own end of a write-through: the descriptor, left non-blocking, and whether a write
// already failed (the stream's buffer is then dropped, not written into the stalled pipe again).
struct st_Through {
  int fd = -1;
  int error = 0;
};

ssize_t WriteThrough(void* cookie, const char* data, size_t size) {
  st_Through& through = *static_cast<st_Through*>(cookie);
  // Signals wait while the loop runs and come only inside the wait for room: one that came
  // between a full write and the wait would be taken by its handler and leave the wait its 30 s.
  // A fault stays open to the crash handler.
  sigset_t held, own;
  sigfillset(&held);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&held, fault);
  pthread_sigmask(SIG_BLOCK, &held, &own);
  size_t done = 0;
  double stalled = 0;  // seconds the reader has taken nothing
  while (done < size && through.error == 0) {
    const ssize_t n = write(through.fd, data + done, size - done);
    if (n > 0) {
      done += size_t(n);
      stalled = 0;
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      through.error = errno;
      break;
    }
    // Waits for room, not for ever: a signal or a reader that took nothing ends the write. The
    // wait is cut into slices: a signal that another thread of the program took (one that came
    // while this one held signals) leaves only its stop request, seen at the slice's end.
    pollfd room{through.fd, POLLOUT, 0};
    const double slice = std::min(kStallSliceSeconds, kWriteThroughStallSeconds - stalled);
    const timespec wait{time_t(slice), long((slice - double(time_t(slice))) * 1e9)};
    const int ready = ppoll(&room, 1, &wait, &own);
    if (ready < 0) through.error = errno;
    if (ready != 0) continue;
    stalled += slice;
    if (StopRequested()) {
      through.error = EINTR;
    } else if (stalled >= kWriteThroughStallSeconds) {
      through.error = ETIMEDOUT;
    }
  }
  pthread_sigmask(SIG_SETMASK, &own, nullptr);
  if (through.error == 0) return ssize_t(size);
  errno = through.error;
  return -1;
}

int CloseThrough(void* cookie) {
  st_Through* through = static_cast<st_Through*>(cookie);
  const int result = close(through->fd);
  delete through;
  return result;
}

}  // namespace

std::FILE* OpenWriteThrough(const std::string& target) {
  // No O_CREAT and no O_TRUNC: nothing is made or cut here, whatever the name stands for by now.
  const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
    close(fd);
    errno = EEXIST;  // swapped for a file since it was looked at: that is replaced, not written into
    return nullptr;
  }
  st_Through* through = new st_Through{fd, 0};
  std::FILE* f = fopencookie(through, "wb", cookie_io_functions_t{nullptr, WriteThrough, nullptr, CloseThrough});
  if (!f) CloseThrough(through);
  return f;
}

bool ReplaceFile(const std::string& temp, const std::string& target) {
  if (std::rename(temp.c_str(), target.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

bool SyncAndClose(std::FILE* f) {
  if (!f) return false;
  // The first failure's errno is kept for the caller's message.
  int error = 0;
  if (std::fflush(f) != 0 || std::ferror(f)) error = errno ? errno : EIO;
  if (fsync(fileno(f)) != 0 && !error) error = errno;
  if (std::fclose(f) != 0 && !error) error = errno;
  errno = error;
  return error == 0;
}

bool SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

bool IsWriteProtected(const std::string& path) {
  if (access(path.c_str(), F_OK) != 0) return false;
  // The write bits are the file's protection attribute: a process that could write anyway (the
  // superuser) still leaves a protected file alone.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    errno = EACCES;
    return true;
  }
  return access(path.c_str(), W_OK) != 0;
}

std::FILE* OpenMemoryStream(const void* data, size_t size) {
  // Some C libraries refuse an empty memory stream; an empty device reads the same.
  if (size == 0) return std::fopen("/dev/null", "rb");
  return fmemopen(const_cast<void*>(data), size, "rb");
}

}  // namespace platform::os
