// The one door for a name a data file, a typed field or the environment hands the program to read
// or write under the data folder (the working folder): a resource table's "file" and "path", an
// archive's members, a cache, a compiled scene or character. A name that leads out of the folder is
// refused with one "ERROR:" line naming who gave it, and a file the program builds by itself is
// written only where nothing stands or over a file of its own of that kind, never over a modder's
// text, a picture or the resource table.
//
//   if (!base::CheckDataPath("resources.xml", "Archive \"Sfx\": file", file, base::DATA_BUILD)) skip;
//   if (!base::MayBuildAt("resources.xml", "Archive \"Sfx\": file", file, "archive", cl_FileArchive::IsOwnHead)) skip;
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

enum en_DataPathUse {
  DATA_READ,   // read as it stands: the name must not climb out, a link the modder put there is theirs
  DATA_BUILD,  // a file the program builds by itself: no link on its way may lead out of the folder either
};

// Why path cannot be used under the data folder, for a log line: "is empty", "holds a NUL byte",
// "holds a control character", "is an absolute path", "climbs out of the data folder", and for
// DATA_BUILD "leads out of the data folder through a symbolic link (to '…')", "names the data
// folder itself" or "cannot be followed to where it leads"; empty when it can be used.
std::string DataPathProblem(std::string_view path, en_DataPathUse use);

// The path as a log line shows it: between quotes, control characters and NUL as escapes, so that
// a hostile name stays on its line.
std::string QuotedPath(std::string_view path);

// DataPathProblem; when there is one, logs "ERROR: <source>: <entry> <quoted path> <problem>; <outcome>"
// and returns false. source names the file that gave the name (or the field, the variable), entry
// the place in it ("Archive \"Sfx\": file"), outcome what becomes of it.
bool CheckDataPath(const char* source, const char* entry, std::string_view path, en_DataPathUse use,
                   const char* outcome = "skipped");

// Whether the first bytes of a file (head, up to kOwnHeadBytes of them) and its whole size say it is
// one of the program's own files of a kind, damaged or cut short as it may be: true for one that
// may be built anew over.
using OwnHeadCheck = bool (*)(const unsigned char* head, int headSize, int64_t fileSize);
inline constexpr int kOwnHeadBytes = 4096;

// Why the program may not build its file of kind ("archive", "resource group cache") at path:
// empty when nothing stands there (a dangling link included) or the file there is its own
// (ownHead says so); else "is a folder, not a file", "is a named pipe, not a file", "cannot be
// read (…)" or "is no <kind> of this program's (a file of another kind)".
std::string BuiltFileProblem(const char* path, const char* kind, OwnHeadCheck ownHead);

// BuiltFileProblem; when there is one, logs "ERROR: <source>: <entry> <quoted path> <problem>: not
// replaced; <outcome>" and returns false.
bool MayBuildAt(const char* source, const char* entry, const char* path, const char* kind, OwnHeadCheck ownHead,
                const char* outcome = "skipped");

}  // namespace base
