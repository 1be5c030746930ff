// Every file below a folder with its bytes, or with its stamps, to tell afterwards which files a
// step made, changed or removed.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace testsupport {

// Every regular file below root by its path from root ("a/b.xml"), with its bytes.
inline std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const std::filesystem::directory_entry& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[std::filesystem::relative(e.path(), root).generic_string()] = bytes.str();
  }
  return files;
}

// Every regular file below root by its path from root, with its size, change time and inode: any
// write or replacement shows, without reading the bytes of a large folder.
inline std::map<std::string, std::string> FolderStamps(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const std::filesystem::directory_entry& e : std::filesystem::recursive_directory_iterator(root)) {
    struct stat st {};
    if (!e.is_regular_file() || ::stat(e.path().c_str(), &st) != 0) continue;
    files[std::filesystem::relative(e.path(), root).generic_string()] =
        std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
        ":" + std::to_string(st.st_ino);
  }
  return files;
}

}  // namespace testsupport
