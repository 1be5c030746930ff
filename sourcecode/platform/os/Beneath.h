// The steps of building a file inside the data folder (the working folder) taken on descriptors: the folder
// is opened beneath a descriptor of the working folder (which the process holds by its folder, not its
// name) in one step where the kernel has openat2 (RESOLVE_BENEATH), else, and for what that step does not
// take (a link at the name, a letter case to find), walked one name at a time, a symbolic link on the way
// is followed only while it stays inside, what stands at the name is looked at through a descriptor opened
// without following a link, and the new file is made in the folder reached and renamed onto the name there.
// A link another program puts on the way or at the name meanwhile is then never followed out, and never
// written through. No dependency on base.
#pragma once

#include <cstdio>
#include <string>

#include "platform/os/Path.h"

namespace platform::os {

// What a walk to a built file's folder met.
enum en_Beneath {
  BENEATH_OK,         // folder and name found (the name need not exist)
  BENEATH_OUT,        // a symbolic link on the way leads out of the data folder
  BENEATH_FOLDER,     // the path names the data folder itself, or a folder ("x/..")
  BENEATH_LOST,       // a link loop, a folder that cannot be looked at, or no data folder
  BENEATH_NO_FOLDER,  // a folder on the way is missing (errno ENOENT) or is none (ENOTDIR)
};

// Tests: true makes every walk take the steps one name at a time, as where the kernel has no
// openat2 (the path is otherwise opened beneath the data folder in one step when it can be).
void WalkOnlyForTests(bool walkOnly);

// Where a built file lands: the folder it lies in (open, owned: closed by the destructor) and its
// name there. A symbolic link at the name itself that stays inside is followed, so that a link the
// modder put there is built through to its file, as a write by name would.
class cl_BuiltTarget {
 public:
  cl_BuiltTarget() = default;
  ~cl_BuiltTarget();
  cl_BuiltTarget(const cl_BuiltTarget&) = delete;
  cl_BuiltTarget& operator=(const cl_BuiltTarget&) = delete;

  // Walks path (relative, in the engine's spelling: any letter case, "\" separators) beneath the
  // data folder. Anything but BENEATH_OK leaves the target closed; errno tells a BENEATH_NO_FOLDER.
  en_Beneath Walk(const std::string& path);
  int folder() const { return m_folder; }
  const std::string& name() const { return m_name; }

  // What stands at the name, looked at without following a link: ENTRY-like answer for the head
  // check. Regular file: its descriptor (the caller reads and closes it), else -1 with found saying
  // what stands there (OPEN_NOT_REGULAR: a folder, a FIFO, a device, a socket, or a symbolic link
  // put there since the walk), why it cannot be looked at or read (OPEN_FAILED and errno), or that
  // nothing does (OPEN_MISSING). size receives a regular file's length.
  int OpenStanding(st_OpenFailure& found, long long& size) const;
  // True when what stands at the name has no write permission left (errno EACCES), or this
  // process may not write it.
  bool IsWriteProtected() const;
  // The longest name the folder takes.
  size_t LongestName() const;
  // A new, empty temporary file in the folder, named after the built file (TempPrefixBeside's
  // pattern), made with O_EXCL and without following a link, opened "wb"; its name there goes to
  // tempName. Null (errno set) when it cannot be made.
  std::FILE* CreateTemp(std::string& tempName) const;
  // Renames the temporary file onto the name in the folder: whatever stands there by now (a link
  // included) is replaced, never written through. False (errno set, the temporary file removed)
  // when that fails.
  bool Replace(const std::string& tempName) const;
  // Removes the temporary file.
  void RemoveTemp(const std::string& tempName) const;
  // Forces the folder's entries to the disk.
  bool SyncFolder() const;

 private:
  int m_folder = -1;
  std::string m_name;
};

}  // namespace platform::os
