// The walk beneath the data folder and the built file's steps on the folder's descriptor.
#include "platform/os/Beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/os/Path.h"

namespace platform::os {

namespace {

bool g_walkOnly = false;  // WalkOnlyForTests

// The data folder is the working folder, which the process holds by its folder, not by its name:
// a descriptor of "." opened for each walk is the data folder even when another program renamed it
// or put a link at its name since the start, and it is the mount the process sees now (a folder
// made read-only since is read-only to the walk too).
int OpenDataFolder() { return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// Where the working folder lies, links resolved; empty when it cannot be told.
std::string WorkingFolderPath() {
  char* real = realpath(".", nullptr);
  const std::string path = real ? real : "";
  std::free(real);
  return path;
}

// The folders walked so far, the data folder first: ".." steps back to the one before, as the
// kernel's ".." behind a link means the folder the link led to.
class cl_FolderStack {
 public:
  explicit cl_FolderStack(int root) { m_fds.push_back(root); }
  ~cl_FolderStack() {
    for (const int fd : m_fds) close(fd);
  }
  int top() const { return m_fds.back(); }
  bool at_root() const { return m_fds.size() == 1; }
  void push(int fd) { m_fds.push_back(fd); }
  void pop() {
    close(m_fds.back());
    m_fds.pop_back();
  }
  void to_root() {
    while (!at_root()) pop();
  }
  // Hands the top folder on to the caller; the stack is empty afterwards.
  int release() {
    const int fd = m_fds.back();
    m_fds.pop_back();
    return fd;
  }

 private:
  std::vector<int> m_fds;
};

// The folder parts name beneath root, opened in one step by the kernel: no link on the way may
// lead out (RESOLVE_BENEATH) nor be a magic one. -1 where the kernel has no openat2, where the
// way holds a link leading out, a missing folder or anything else: the walk below then tells
// what it met, and finds the letter case the engine's names may differ in.
int OpenFolderBeneath(int root, const std::vector<std::string>& parts) {
#ifdef SYS_openat2
  std::string folder;
  for (const std::string& part : parts) folder += (folder.empty() ? "" : "/") + part;
  if (folder.empty()) return dup(root);
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(syscall(SYS_openat2, root, folder.c_str(), &how, sizeof how));
#else
  (void)root;
  (void)parts;
  return -1;
#endif
}

std::string ReadLinkAt(int folder, const std::string& name) {
  std::vector<char> target(PATH_MAX + 1, 0);
  const ssize_t n = readlinkat(folder, name.c_str(), target.data(), target.size() - 1);
  return n > 0 ? std::string(target.data(), size_t(n)) : std::string();
}

}  // namespace

void WalkOnlyForTests(bool walkOnly) { g_walkOnly = walkOnly; }

cl_BuiltTarget::~cl_BuiltTarget() {
  if (m_folder >= 0) close(m_folder);
}

en_Beneath cl_BuiltTarget::Walk(const std::string& path) {
  if (m_folder >= 0) close(m_folder);
  m_folder = -1;
  m_name.clear();
  std::string resolved;
  ResolvePath(path.c_str(), resolved);
  const int root = OpenDataFolder();
  if (root < 0) return BENEATH_LOST;
  cl_FolderStack walked(root);
  std::vector<std::string> parts = SplitPath(resolved);
  // One step where the kernel takes it: the folder, then the name in it as it stands (a link there,
  // "." or ".." is the walk's, which follows a link that stays inside).
  if (!parts.empty() && parts.back() != "." && parts.back() != ".." && !g_walkOnly) {
    const int folder = OpenFolderBeneath(root, std::vector<std::string>(parts.begin(), parts.end() - 1));
    struct stat st;
    if (folder >= 0 && (fstatat(folder, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                            ? !S_ISLNK(st.st_mode)
                            : errno == ENOENT || errno == ENAMETOOLONG)) {
      m_name = parts.back();
      m_folder = folder;
      return BENEATH_OK;
    }
    if (folder >= 0) close(folder);
  }
  // The same bound as the kernel's on the links of one lookup.
  int hops = 0;
  for (size_t i = 0; i < parts.size();) {
    const std::string part = parts[i];
    const bool last = i + 1 == parts.size();
    if (part == "." || part == "..") {
      if (last) return BENEATH_FOLDER;
      if (part == "..") {
        if (walked.at_root()) return BENEATH_OUT;
        walked.pop();
      }
      ++i;
      continue;
    }
    struct stat st;
    if (fstatat(walked.top(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // A name longer than the folder takes stands nowhere: the build says how long it is.
      if (errno == ENAMETOOLONG && last) break;
      if (errno != ENOENT) return errno == ENOTDIR ? BENEATH_NO_FOLDER : BENEATH_LOST;
      if (!last) return BENEATH_NO_FOLDER;
      break;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++hops > 40) return BENEATH_LOST;
      std::string target = ReadLinkAt(walked.top(), part);
      if (target.empty()) return BENEATH_LOST;
      if (target[0] == '/') {
        // A link that names a place inside by its absolute path stays inside.
        const std::string rootPath = WorkingFolderPath();
        if (rootPath.empty() || target.compare(0, rootPath.size(), rootPath) != 0 ||
            (target.size() > rootPath.size() && target[rootPath.size()] != '/'))
          return BENEATH_OUT;
        target = target.substr(rootPath.size());
        walked.to_root();
      }
      std::vector<std::string> rest = SplitPath(target);
      if (rest.empty()) return BENEATH_FOLDER;
      rest.insert(rest.end(), parts.begin() + std::ptrdiff_t(i) + 1, parts.end());
      parts.swap(rest);
      i = 0;
      continue;
    }
    if (last) break;
    if (!S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return BENEATH_NO_FOLDER;
    }
    // Without following a link: one put here since the look is met again by the next turn.
    const int fd = openat(walked.top(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if ((errno == ELOOP || errno == ENOTDIR) && ++hops <= 40) continue;
      return BENEATH_LOST;
    }
    walked.push(fd);
    ++i;
  }
  if (parts.empty()) return BENEATH_FOLDER;
  m_name = parts.back();
  m_folder = walked.release();
  return BENEATH_OK;
}

int cl_BuiltTarget::OpenStanding(st_OpenFailure& found, long long& size) const {
  found = st_OpenFailure{};
  size = 0;
  const auto fail = [&found](en_OpenError error, int cause) {
    found.error = error;
    found.cause = error == OPEN_FAILED ? cause : 0;
    return -1;
  };
  struct stat st;
  if (fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    // Nothing stands at a name longer than the folder takes: the build says how long it is.
    return fail(errno == ENOENT || errno == ENAMETOOLONG ? OPEN_MISSING : OPEN_FAILED, errno);
  }
  if (!S_ISREG(st.st_mode)) {
    found.standing = StandingOf(st.st_mode);
    return fail(OPEN_NOT_REGULAR, 0);
  }
  // Non-blocking and without following a link: what is opened is looked at again, not the name.
  const int fd = openat(m_folder, m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ELOOP) found.standing = STANDING_LINK;
    return fail(errno == ENOENT ? OPEN_MISSING : errno == ELOOP ? OPEN_NOT_REGULAR : OPEN_FAILED, errno);
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return fail(OPEN_NOT_REGULAR, 0);
  }
  size = st.st_size;
  return fd;
}

bool cl_BuiltTarget::IsWriteProtected() const {
  struct stat st;
  if (fstatat(m_folder, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    errno = EACCES;
    return true;
  }
  return faccessat(m_folder, m_name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0;
}

size_t cl_BuiltTarget::LongestName() const {
  const long longest = fpathconf(m_folder, _PC_NAME_MAX);
  return longest > 0 ? static_cast<size_t>(longest) : NAME_MAX;
}

std::FILE* cl_BuiltTarget::CreateTemp(std::string& tempName) const {
  // The prefix of TempPrefixBeside, so that a killed build's file is found as a write's is.
  const std::string prefix = TempPrefixIn(m_name, LongestName());
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static thread_local std::minstd_rand random(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = prefix;
    for (int i = 0; i < 6; ++i) tempName += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = openat(m_folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      tempName.clear();
      return nullptr;
    }
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
      const int error = errno;
      close(fd);
      unlinkat(m_folder, tempName.c_str(), 0);
      tempName.clear();
      errno = error;
    }
    return f;
  }
  tempName.clear();
  errno = EEXIST;
  return nullptr;
}

bool cl_BuiltTarget::Replace(const std::string& tempName) const {
  if (renameat(m_folder, tempName.c_str(), m_folder, m_name.c_str()) == 0) return true;
  const int error = errno;
  unlinkat(m_folder, tempName.c_str(), 0);
  errno = error;
  return false;
}

void cl_BuiltTarget::RemoveTemp(const std::string& tempName) const {
  if (!tempName.empty()) unlinkat(m_folder, tempName.c_str(), 0);
}

bool cl_BuiltTarget::SyncFolder() const { return fsync(m_folder) == 0; }

}  // namespace platform::os
