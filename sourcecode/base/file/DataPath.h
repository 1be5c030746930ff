// The one door for a name a data file, a typed field, a script or the environment hands the
// program to read or write under the data folder (the working folder): a resource table's "file"
// and "path", an archive's members, a cache, a scene, a script's file, a savegame's scene. The door
// makes the DataName every open of the file layer takes (FileName.h): a name that leads out of the
// folder is refused with one "ERROR:" line naming who gave it, and its opens fail. A file the
// program builds by itself is built only where nothing stands or over a file of its own of that
// kind, never over a modder's text, a picture or the resource table, and never through a link that
// leads out, checked on the open itself (Beneath.h).
//
//   const base::DataName file = base::ReadName("resources.xml", "Model 'x': file", path);
//   if (file.refused()) skip;  // said
//   const base::DataName pak = base::BuildName("resources.xml", "Archive 'Sfx': file", path, "archive",
//                                              cl_FileArchive::IsOwnHead);
//   if (pak.refused() || !base::MayBuildAt(pak)) skip;  // said
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/file/FileName.h"
#include "base/file/FileOpen.h"

namespace base {

// ---- the door

// A name from the data to read: refused (logged "ERROR: <source>: <entry> <quoted path>
// <problem>; <outcome>") when it is empty, holds a control character, is absolute or climbs out of
// the data folder. problem, when given, receives "<problem>; <outcome>" for a window that tells the
// user.
DataName ReadName(std::string_view source, std::string_view entry, std::string_view path,
                  const char* outcome = "skipped", std::string* problem = nullptr);
// A name for a file the program builds (a cache, an archive, a compiled file) of kind, whose own
// files ownHead tells: refused as ReadName refuses. A symbolic link on its way that leads out of
// the data folder is refused by MayBuildAt and by its open for writing, which walks to it on
// descriptors and checks what stands there then, so that nothing put at the name meanwhile is
// written through; read, it is read as the modder's links are (LinksStayInside asks before).
DataName BuildName(std::string_view source, std::string_view entry, std::string_view path, const char* kind,
                   OwnHeadCheck ownHead, const char* outcome = "skipped", std::string* problem = nullptr);
// Whether no symbolic link on the way to a built file's name leads out of the data folder (nor
// the name at the folder itself), for a caller that refuses the whole entry before it reads
// anything; when one does, logs the door's line ("… leads out of the data folder through a
// symbolic link (to '…'); <outcome>"), refuses built (its opens fail from now on) and returns
// false. A refused name is refused again, quietly.
bool LinksStayInside(FileName& built, std::string* problem = nullptr);
// A file the modder's editors write at the modder's word (a scene's project file, the scene list,
// a level): refused as ReadName refuses; a symbolic link the modder put there is theirs, written
// through as the user's files are.
DataName EditName(std::string_view source, std::string_view entry, std::string_view path,
                  const char* outcome = "not saved", std::string* problem = nullptr);

// The door's rule without its line, for a caller that has said it (or says it in its own words,
// kept as they were): the name, refused when ReadName would refuse it; problem receives the cause.
DataName ReadNameQuietly(std::string_view path, std::string* problem = nullptr);

// A name the program itself spells, a literal that stays inside the data folder ("resources.xml",
// "loca/"): checked as the program is compiled.
struct st_OwnLiteral {
  consteval st_OwnLiteral(const char* literal) : text(literal) {
    bool fits = literal[0] != '\0' && literal[0] != '/';
    for (const char* c = literal; *c; ++c) {
      if (c[0] == '.' && c[1] == '.') fits = false;
      if (static_cast<unsigned char>(*c) < 0x20) fits = false;
    }
    if (!fits) OwnLiteralLeadsOut();
  }
  const char* text;

 private:
  static void OwnLiteralLeadsOut();  // not constexpr: a literal that leads out does not compile
};
// DATA_EDIT for a file the modder's editors write (the scene list).
DataName OwnName(st_OwnLiteral name, en_DataPathUse use = DATA_READ);

// A file read beside of, or named after it (a texture's low-resolution picture, a strip's frames):
// a data name through the door again, given by of; a user's or a tool's of the same side as it
// stands.
FileName ReadBeside(const FileName& of, std::string_view path, std::string_view entry, const char* outcome = "skipped");
// A file the program builds beside of (a model's cache, a skeleton's protocol): BuildName given by
// of for a data name, a user's or a tool's of the same side as it stands, carrying kind and
// ownHead (MayBuildAt and the open check what stands there either way: a data name's on
// descriptors, a user's or a tool's by name).
FileName BuildBeside(const FileName& of, std::string_view path, std::string_view entry, const char* kind,
                     OwnHeadCheck ownHead, const char* outcome = "skipped");

// Why the program may not build name's file (of name's kind) now: empty when nothing stands there
// (a dangling link included) or the file there is its own (its head check says so); else "is a
// folder, not a file", "is a FIFO, not a file", "cannot be read (…)", "is no <kind> of this
// program's (a file of another kind)", for a data name what leads out as DataPathProblem words it,
// and for a refused name why the door refused it. Quiet: for a caller that says it in its own
// words. A data name's is looked at on descriptors (Beneath.h).
std::string BuiltFileProblem(const FileName& name);

// Whether the program may build name's file now (BuiltFileProblem, on descriptors for a data
// name); when not, logs "ERROR: <source>: <entry> <quoted path> <problem>: not replaced;
// <outcome>" and returns false. A refused name is refused again, quietly. problem, when given,
// receives what follows the path.
bool MayBuildAt(const FileName& name, std::string* problem = nullptr);

// ---- the rules

// Why path cannot be used under the data folder, as a kind (FileOpen.h): NAME_EMPTY, NAME_NUL,
// NAME_CONTROL, NAME_ABSOLUTE, NAME_CLIMBS_OUT, and for DATA_BUILD NAME_LINKS_OUT (with where to),
// NAME_DATA_FOLDER or NAME_LOST; NAME_OK when it can be used.
st_NameCheck CheckDataPath(std::string_view path, en_DataPathUse use);
// CheckDataPath's words, for a log line: "is empty", "climbs out of the data folder", "leads out of
// the data folder through a symbolic link (to '…')"; empty when it can be used.
std::string DataPathProblem(std::string_view path, en_DataPathUse use);

// The path as a log line shows it: between quotes, control characters and NUL as escapes, so that
// a hostile name stays on its line.
std::string QuotedPath(std::string_view path);
// The text with control characters and NUL as escapes ("\n", "\x01"), so that a hostile name a log
// line shows stays on its line; QuotedPath without its quotes (a name shown between double quotes).
std::string EscapedText(std::string_view text);

// For a name that stands for one entry of a folder the caller names it into (a scene, a dialogue
// partner): PlainNameProblem; when there is one, logs "ERROR: <source>: <entry> <quoted name>
// <problem>; <outcome>" and returns false.
bool CheckPlainName(const char* source, const char* entry, std::string_view name, const char* outcome = "skipped");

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
