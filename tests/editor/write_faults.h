// The ways a write of a file an editor keeps can fail, made around a test's act and put back after
// it as a modder would: a folder standing in the file's place, the file's folder read-only (a
// read-only bind mount: the tests run as root, where permission bits stop no write), a full disk
// (a file size limit, so a write fails with EFBIG) and the file deleted between the editor's read
// and its write; and the ways a file read before it is written may not read: malformed by a hand
// edit (on its line 2), or past the XML reader's 64 MiB.
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace editortest {

enum class en_WriteFault { FolderInPlace, ReadOnlyFolder, FullDisk, Deleted, Malformed, TooLarge };

struct st_WriteFaultCase {
  en_WriteFault fault;
  const char* name;
};

inline const std::vector<st_WriteFaultCase>& WriteFaults() {
  static const std::vector<st_WriteFaultCase> all = {{en_WriteFault::FolderInPlace, "a folder in the file's place"},
                                                     {en_WriteFault::ReadOnlyFolder, "the file's folder read-only"},
                                                     {en_WriteFault::FullDisk, "a full disk"},
                                                     {en_WriteFault::Deleted, "the file deleted"}};
  return all;
}

// While alive, file's write fails as fault says; PutBack (or the end of its life) puts the file
// back as it was, byte for byte, by one rename as a text editor saves: its bytes are then those
// the editor last read.
class cl_BrokenWrite {
 public:
  cl_BrokenWrite(en_WriteFault fault, std::filesystem::path file) : m_fault(fault), m_file(std::move(file)) {
    namespace fs = std::filesystem;
    std::ifstream in(m_file, std::ios::binary);
    m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::error_code ec;
    switch (m_fault) {
      case en_WriteFault::FolderInPlace:
        fs::remove(m_file, ec);
        m_made = fs::create_directories(m_file, ec);
        break;
      case en_WriteFault::Deleted: m_made = fs::remove(m_file, ec); break;
      case en_WriteFault::Malformed:
        m_made = static_cast<bool>(std::ofstream(m_file, std::ios::binary | std::ios::trunc)
                                   << "<Root>\n<Element value=1/>\n</Root>\n");
        break;
      case en_WriteFault::TooLarge:
        // One byte past what the XML reader takes, without writing 64 MiB: a sparse file.
        m_made = static_cast<bool>(std::ofstream(m_file, std::ios::binary | std::ios::trunc));
        fs::resize_file(m_file, (64u << 20) + 1, ec);
        m_made = m_made && !ec;
        break;
      case en_WriteFault::FullDisk: {
        getrlimit(RLIMIT_FSIZE, &m_limit);
        m_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_limit;
        small.rlim_cur = 8;
        m_made = setrlimit(RLIMIT_FSIZE, &small) == 0;
        break;
      }
      case en_WriteFault::ReadOnlyFolder: {
        // Only this thread's mount namespace: the watchdog's and the system's stay as they were.
        const std::string folder = m_file.parent_path().string();
        static const bool own = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        m_made = own && mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (m_made && mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
          umount2(folder.c_str(), MNT_DETACH);
          m_made = false;
        }
        if (!m_made) m_why = std::strerror(errno);
        break;
      }
    }
  }
  ~cl_BrokenWrite() { PutBack(); }
  cl_BrokenWrite(const cl_BrokenWrite&) = delete;
  cl_BrokenWrite& operator=(const cl_BrokenWrite&) = delete;

  // False when the fault could not be made here (a system without mount namespaces): why says so.
  bool Made() const { return m_made; }
  const std::string& Why() const { return m_why; }

  void PutBack() {
    namespace fs = std::filesystem;
    if (!m_made) return;
    m_made = false;
    std::error_code ec;
    if (m_fault == en_WriteFault::FullDisk) {
      setrlimit(RLIMIT_FSIZE, &m_limit);
      signal(SIGXFSZ, m_handler);
    } else if (m_fault == en_WriteFault::ReadOnlyFolder) {
      umount2(m_file.parent_path().c_str(), MNT_DETACH);
    }
    if (m_fault == en_WriteFault::FolderInPlace) fs::remove_all(m_file, ec);
    const fs::path beside = m_file.string() + ".putback";
    std::ofstream(beside, std::ios::binary | std::ios::trunc) << m_bytes;
    fs::rename(beside, m_file, ec);
  }

 private:
  en_WriteFault m_fault;
  std::filesystem::path m_file;
  std::string m_bytes;
  bool m_made = false;
  std::string m_why;
  rlimit m_limit{};
  sighandler_t m_handler = SIG_DFL;
};

}  // namespace editortest
