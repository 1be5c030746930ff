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
// The text with control characters and NUL as escapes ("\n", "\x01"), so that a hostile name a log
// line shows stays on its line; QuotedPath without its quotes (a name shown between double quotes).
std::string EscapedText(std::string_view text);

// DataPathProblem; when there is one, logs "ERROR: <source>: <entry> <quoted path> <problem>; <outcome>"
// and returns false. source names the file that gave the name (or the field, the variable), entry
// the place in it ("Archive \"Sfx\": file"), outcome what becomes of it; problem, when given,
// receives "<problem>; <outcome>" for a window that tells the user.
bool CheckDataPath(const char* source, const char* entry, std::string_view path, en_DataPathUse use,
                   const char* outcome = "skipped", std::string* problem = nullptr);

// For a name that stands for one entry of a folder the caller names it into (a scene, a dialogue
// partner): PlainNameProblem; when there is one, logs "ERROR: <source>: <entry> <quoted name>
// <problem>; <outcome>" and returns false.
bool CheckPlainName(const char* source, const char* entry, std::string_view name, const char* outcome = "skipped");

// For a file the program builds beside a source another part named (a model's cache, a
// skeleton's protocol): CheckDataPath with DATA_BUILD when path is relative, a name from the data
// folder (whose lists refuse an absolute name at their door); an absolute path, which only a tool
// or a test gives, is taken as it stands.
bool CheckBuiltBeside(const char* source, const char* entry, std::string_view path, const char* outcome = "skipped");

// Whether the first bytes of a file (head, up to kOwnHeadBytes of them) and its whole size say it is
// one of the program's own files of a kind, damaged or cut short as it may be: true for one that
// may be built anew over.
using OwnHeadCheck = bool (*)(const unsigned char* head, int headSize, int64_t fileSize);
inline constexpr int kOwnHeadBytes = 4096;

// Why the program may not build its file of kind ("archive", "resource group cache") at path:
// empty when nothing stands there (a dangling link included) or the file there is its own
// (ownHead says so); else "is a folder, not a file", "is a FIFO, not a file", "cannot be
// read (…)" or "is no <kind> of this program's (a file of another kind)".
std::string BuiltFileProblem(const char* path, const char* kind, OwnHeadCheck ownHead);

// BuiltFileProblem; when there is one, logs "ERROR: <source>: <entry> <quoted path> <problem>: not
// replaced; <outcome>" and returns false; problem, when given, receives what follows the path.
bool MayBuildAt(const char* source, const char* entry, const char* path, const char* kind, OwnHeadCheck ownHead,
                const char* outcome = "skipped", std::string* problem = nullptr);

// Reads a built file's head for an OwnHeadCheck, part by part in the order its writer wrote them.
// Each part is false when the bytes there are not what the program writes, and true when they are
// or when the head (or the file, cut short) ends before or inside the part: nothing more can be
// told there, and a cut file of the program's own is built anew. An empty file holds nothing to
// lose and counts as one.
//   cl_OwnHead read(head, headSize, fileSize);
//   return read.Name(1, 255) && read.Word(0, 1 << 20);
class cl_OwnHead {
 public:
  cl_OwnHead(const unsigned char* head, int headSize, int64_t fileSize);
  bool Byte(int least, int most);
  bool Skip(int bytes);  // bytes that may hold anything: always true
  // A little-endian i32 (least >= 0); value, when given, receives it when the head holds it whole
  // (else it is left as it was).
  bool Word(int least, int most, int* value = nullptr);
  // A string record as tString writes it: an i32 length in [least, most], then as many bytes, none
  // of them a control character.
  bool Name(int least, int most);
  bool Text(const char* text);  // these bytes, as they stand in the file

 private:
  const unsigned char* m_head;
  int m_size;  // what the head holds of the file
  int m_at = 0;
};

}  // namespace base
