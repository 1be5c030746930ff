// File-name resolution and safe file replacement for the engine's file layer. The data and the
// code spell folders and files with differing case ("Scripts/" and "scripts/") and with "\"
// separators; on Linux both are resolved here. No dependency on base.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace platform::os {

// Turns every "\" into "/" and matches each path component against the disk: an exact match
// first, else a case-insensitive one from a cached folder scan (rescanned when the folder
// changes or a name is missing). Components that do not exist are kept as given, so the result
// can name a file about to be created. Returns true when the result names an existing entry.
bool ResolvePath(const char* path, std::string& out);

// Drops every cached folder scan (tests that rename folders under the resolver's feet).
void ForgetFolderCache();

// The names between a path's "/" separators, empty ones dropped ("/a//b/" gives "a", "b").
std::vector<std::string> SplitPath(const std::string& path);

// The key under which ResolvePath matches a name without regard to letter case: every letter as
// its lower case, not only A to Z ("TÜR" and "tür" are one name; the C library's Unicode case
// mapping). Bytes that form no UTF-8 character are kept as they stand. Whatever else compares
// names as the lookup does (a name a user types) compares these keys.
std::string FoldCase(const std::string& name);

// Why OpenResolved gave null.
enum en_OpenError { OPEN_OK, OPEN_MISSING, OPEN_NOT_REGULAR, OPEN_FAILED };

// What stands at a name in place of a regular file, told on a descriptor or by a look at the name
// (ORDER STANDING: StandingWords follows it).
enum en_Standing { STANDING_FOLDER, STANDING_FIFO, STANDING_DEVICE, STANDING_SOCKET, STANDING_LINK, STANDING_OTHER };
// What a file of mode is, for one that is no regular file (STANDING_LINK only where a link is
// looked at, not followed).
en_Standing StandingOf(unsigned mode);
// "a folder", "a FIFO", "a device", "a socket", "a symbolic link", "not a regular file".
const char* StandingWords(en_Standing standing);

// What stood in the way of an open for reading or of a look at a name, as kinds the caller decides
// on (base's door words them).
struct st_OpenFailure {
  en_OpenError error = OPEN_OK;
  en_Standing standing = STANDING_OTHER;  // OPEN_NOT_REGULAR: what stands there
  int cause = 0;                          // OPEN_FAILED: the system's errno (ELOOP: a symbolic link loop)
};

// failure in the platform's own words: what stands there (StandingWords), or the system's reason
// ("a symbolic link loop" for ELOOP); empty for OPEN_OK and OPEN_MISSING.
std::string FailureWords(const st_OpenFailure& failure);

// fopen over ResolvePath; mode as for fopen. Null when the file cannot be opened, failure saying
// why. A read ("r" without "+") opens only a regular file, and never blocks: a folder, a named pipe
// or a device gives null with OPEN_NOT_REGULAR, what stands there told on the descriptor opened.
std::FILE* OpenResolved(const char* path, const char* mode, st_OpenFailure& failure);
// The same, error (may be null) receiving the kind and what (when given) the words: what stood
// there instead ("a FIFO", "a folder", "a device", "a socket"), or for OPEN_FAILED the system's
// reason.
std::FILE* OpenResolved(const char* path, const char* mode, en_OpenError* error = nullptr, std::string* what = nullptr);

// The longest file name target's folder takes (its file system's limit), in bytes.
size_t LongestNameBeside(const std::string& target);
// The path of target's temporary files up to their six random characters: target + ".tmp", or
// where that name would be too long for the folder while target's fits, a shorter one that still
// names target alone (its start, "~" and a hash of the whole name, ".tmp").
std::string TempPrefixBeside(const std::string& target);
// The same for a file name alone, in a folder that takes names of at most longest bytes.
std::string TempPrefixIn(const std::string& name, size_t longest);
// A new, empty temporary file beside target (same folder, so the final rename stays on one file
// system), named TempPrefixBeside(target) and six random characters, opened "wb"; its path goes
// to tempPath. Its name is unique and made with O_EXCL, so a link someone put at a temporary name
// is never followed. Null when it cannot be created.
std::FILE* CreateTempBeside(const std::string& target, std::string& tempPath);

// The file a symbolic link at path leads to, through every link on its way: a write by name puts
// its bytes there and leaves the link as it is, as a shell's ">" does, and makes the file a
// dangling link names (DanglingLinkTarget). path itself when it is no link, or when the link
// leads nowhere that can be told (a loop: the write says what stands there).
std::string FollowLink(const std::string& path);
// Where the missing file a dangling symbolic link at path names lies (links on its way followed,
// its missing part as the link gives it); empty when path is no link or its link leads to
// something that stands, or nowhere that can be told.
std::string DanglingLinkTarget(const std::string& path);

// Where a write by name to path lands, every symbolic link on its way followed (its folders', its
// own, a dangling link's target too, which a rename would not create but a tool might): an absolute
// path with no link in the part that exists, the part that does not exist appended as given. False
// when it cannot be told (a link loop, a folder that cannot be looked at, no working folder).
bool WhereWriteLands(const char* path, std::string& out);

// What a write by name does with what stands at target (links followed, as a shell's ">" does):
// REPLACE nothing or a regular file (through a temporary file renamed over it); THROUGH a named
// pipe or a character device, which must not be replaced by a file (a reader waiting on the pipe,
// /dev/null); FOLDER a folder, which the rename refuses with the system's own word; REFUSED
// anything else. what names all but a file: "a named pipe", "a device", "a folder", "a socket",
// "a block device", or the system's reason it cannot be looked at.
enum en_WriteTarget { TARGET_REPLACE, TARGET_THROUGH, TARGET_FOLDER, TARGET_REFUSED };
en_WriteTarget InspectWriteTarget(const std::string& target, std::string& what);
// How long a write through to a pipe or device waits while its reader takes nothing.
inline constexpr int kWriteThroughStallSeconds = 30;
// Opens a named pipe or character device at target for writing, "wb", without waiting for a
// reader: a pipe nobody reads gives null with errno ENXIO. Null (errno set) as well when what is
// opened turned out to be anything else. Its writes wait for a slow reader, but fail (and every
// later one at once) with errno ETIMEDOUT when the reader took nothing for
// kWriteThroughStallSeconds, and with EINTR when a signal with a handler came while they were
// under way and had to wait, or the program was asked to stop (StopSignals.h) while they waited:
// the signals that end the program end it also while it writes into a stalled pipe.
std::FILE* OpenWriteThrough(const std::string& target);
// Renames temp onto target, replacing it. False (temp removed) when that fails.
bool ReplaceFile(const std::string& temp, const std::string& target);
// Flushes f, forces its bytes to the disk (fsync) and closes it. False when any step failed or
// an earlier write on f did; f is closed either way.
bool SyncAndClose(std::FILE* f);
// Forces the folder that holds path to the disk, so that a rename into it survives a crash.
bool SyncFolderOf(const std::string& path);
// Removes a file; true when it is gone afterwards.
bool RemoveFile(const std::string& path);
// True when path exists and is write-protected (no write bit) or this process may not write it;
// errno then says why (EACCES for a cleared write bit, else what access(2) gave: EROFS, ...).
bool IsWriteProtected(const std::string& path);

// A read-only stdio stream over size bytes at data (not copied; they must outlive the stream).
std::FILE* OpenMemoryStream(const void* data, size_t size);

}  // namespace platform::os
