// Free functions around files and paths: whole files into memory and back, existence and time
// stamps, the read-only attribute (cleared before a tool overwrites a data file), path and
// extension manipulation, the recursive folder operations of the development tools, and the
// lookup-table record. "\" and "/" are both separators wherever one is searched. Every function
// that looks at the disk takes a FileName (FileName.h); one the door refused is no file.
#pragma once

#include <map>
#include <string>

#include "base/String.h"
#include "base/file/FileName.h"
#include "base/file/FileOpen.h"

namespace base {

class Binary;
class File;

// ---- loading and saving (binary mode)

// The kinds of data file read whole, each with the most bytes a file of its kind may hold, in MiB,
// and why (ORDER DATA_KIND).
#define BASE_DATA_KINDS(X)                                                                                     \
  X(KIND_FILE, "file", 2047)       /* of no kind the program knows (a tool's, a test's): what an i32 counts */ \
  X(KIND_PICTURE, "picture", 1366) /* a DDS of 16384 pixels square at 32 bits with its mip levels */           \
  X(KIND_SOUND, "sound", 64)       /* the largest sample the sound library reads whole */                      \
  X(KIND_XML, "XML file", 64)      /* what the XML readers take */                                             \
  X(KIND_TEXT, "text", 16)         /* a text an editor imports (a material script): a few kilobytes */         \
  X(KIND_LEVEL, "level", 16)       /* a mini-game's level: a few kilobytes of XML or records */
enum en_DataKind {
#define BASE_DATA_KIND_ENUM(kind, words, mib) kind,
  BASE_DATA_KINDS(BASE_DATA_KIND_ENUM)
#undef BASE_DATA_KIND_ENUM
};
// The most bytes a file of kind holds, and the kind in words ("picture").
int64_t MaxDataBytes(en_DataKind kind);
const char* DataKindWords(en_DataKind kind);

// out := the whole file. False (out empty) when it cannot be opened or read in full, and when it is
// larger than a file of its kind may be: that is refused by the file's size before a byte of it is
// read, in the door's line ("… is larger than 64 MiB, more than any XML file the game reads; …").
bool LoadFile(const FileName& name, Binary& out, en_DataKind kind = KIND_FILE);
// out := length bytes from offset. False (out empty) when the file cannot be opened, the range
// is negative or reaches past the end of the file, or the read comes up short.
bool LoadFile(const FileName& name, int offset, int length, Binary& out);
// A new[] block of size + 1 bytes: the file and a terminating 0 (caller releases with delete[]).
// Null, size 0, when the file cannot be opened or read.
unsigned char* LoadFile(const FileName& name, int& size);
unsigned char* LoadFile(const FileName& name);
// Writes size bytes through a temporary file renamed into place. False when the file cannot be
// created or a write comes up short (the old file then stays).
bool SaveFile(const FileName& name, const unsigned char* data, int size);
bool FileExists(const FileName& name);  // a regular file that can be opened for reading
// Why name is no file FileExists takes, as a kind (FileOpen.h): FILE_MISSING, what stands there
// instead (FILE_FOLDER, FILE_FIFO, ...: looked at before anything is opened, so a device is never
// opened to be told), FILE_NOT_OPENED with the cause, FILE_REFUSED for a name the door refused;
// FILE_OPENED when it is one.
st_FileOpen LookAtFile(const FileName& name);
// LookAtFile's words, for a log line: "is missing", "is a folder, not a file", "cannot be opened
// (<cause>)", for a name the door refused why it did; empty when it is a file.
std::string FileProblem(const FileName& name);
bool IsFolder(const FileName& name);
// What stands at name, for a file that may be absent but must not be taken as absent when
// something else is there: ENTRY_MISSING (nothing, a link to nothing, a name the door refused),
// ENTRY_FILE, or ENTRY_OTHER with what ("a folder", "a FIFO", "a device", "a socket", "a symbolic
// link loop", or why it cannot be looked at).
enum en_Entry { ENTRY_MISSING, ENTRY_FILE, ENTRY_OTHER };
en_Entry InspectEntry(const FileName& name, std::string& what);
// The size of a regular file; -1 when it is missing or not a file.
int64_t GetFileSize(const FileName& name);
// Where the missing file a dangling symbolic link at name names lies; empty when name is no link
// or its link leads to something that stands (the user's link, which a write makes the file of).
std::string DanglingLinkTarget(const FileName& name);
bool IsRegularFile(const FileName& name);  // without opening it
// name as the disk spells it (any letter case, "\" separators), for a line or a question that
// names the file as it was found; never for a library to open by (OpenToRead opens a file
// for one). False for a name the door refused and for one that names nothing.
bool ResolvedPath(const FileName& name, std::string& out);
// Removes the file; false when it could not be removed (or did not exist, or the door refused it).
bool DeleteFile(const FileName& name);
// Last-write time in nanoseconds; false when the entry cannot be read.
bool GetWriteTime(const FileName& name, int64_t& out);

// ---- time stamps and attributes

// -1 when a was written before b, 0 at the same time, 1 after; -2 when either cannot be read.
int FileTimeCompare(const FileName& a, const FileName& b);
bool FileTimeCopy(const FileName& target, const FileName& source);  // target's write time := source's
void SetFileWriteProtection(const FileName& name, bool protect);
// Every file below folder (all levels) made writable; refused for names shorter than 3 characters.
void SetFilesNormalRecursive(const FileName& folder);

// ---- paths and extensions

// The text after the first '.' of the file name (the part after the last separator), lower case;
// the whole name in lower case when it has no '.'.
tString<BaseString> GetFileExtension(const tString<BaseString>& name);
// name := the text up to and including its last '.', then ext; a name without '.' becomes ext.
void ReplaceFileExtension(tString<BaseString>& name, const tString<BaseString>& ext);
tString<BaseString> StripExtension(const tString<BaseString>& name);   // before the last '.'
tString<BaseString> StripPath(const tString<BaseString>& name);        // after the last separator
tString<BaseString> ExtractLastFolder(const tString<BaseString>& name);  // same; empty after a trailing one
tString<BaseString> ExtractPath(const tString<BaseString>& name);      // before the last separator

// Why name cannot stand for one entry inside a folder (it would reach outside it or name none),
// in the door's words (FileOpen.h): "is empty", "holds a folder separator", "holds a control
// character" (a line break, an escape), "is only dots" ("." and ".."); null when it can.
const char* PlainNameProblem(const char* name);
// Whether a path read from the working folder (the data folder) would leave it: NAME_ABSOLUTE
// (from the root, or a drive "C:"), or NAME_CLIMBS_OUT (its ".." parts reach above it); NAME_OK
// when it stays inside. The game reads its data from that folder alone.
en_NameCheck OutsideDataFolder(const char* path);

// ---- folder operations (development tools; the working folder is never changed)

// Creates the folder, and its missing parents; logs "EagerMkdir: %s" to the debugger output for
// each folder created.
void EagerMkdir(const FileName& path);
// Copies a file, creating the target's folders; with failIfExists an existing target is kept.
bool ThoroughFileCopy(const FileName& source, const FileName& target, bool failIfExists);
bool MyMoveFile(const FileName& from, const FileName& to);
// source and target end with a separator; copies every matching entry, folders recursively.
void CopyFolderContent(const FileName& source, const FileName& target, const tString<BaseString>& pattern);
// Deletes every file and sub-folder inside folder; refused below 3 characters.
void DeleteContent(const FileName& folder);
// Deletes every file at every level, keeping the folders; refused below 2 characters.
void DeleteFileContent(const FileName& folder);
// DeleteContent(folder) and the folder itself; refused when guard is shorter than 3 characters.
void Eradicate(const tString<BaseString>& guard, const FileName& folder);

// ---- lookup tables: i32 count, then per entry in key order the key's string record and an i32

bool WriteLookup(File* file, const std::map<tString<BaseString>, int>& table);
// Empties table, then reads; a repeated key keeps its first value. False (and table empty) on a
// damaged record.
bool ReadLookup(File* file, std::map<tString<BaseString>, int>& table);

}  // namespace base
