// What the door answers: what an open of a file to read met, and why a name from the data cannot
// be used, each as a kind the caller decides on. Their words are written here alone, one row per
// kind, so that a caller never tells one case from another by its words and a line never spells
// a case in words of its own.
//
//   base::st_FileOpen met;
//   std::FILE* f = base::OpenToRead(name, &met);
//   if (!f && met.kind == base::FILE_MISSING) say it the caller's way; else base::SayNotOpened(name, met);
#pragma once

#include <string>

namespace platform::os {
struct st_OpenFailure;
}

namespace base {

// ORDER FILE_OPEN: the kinds and their words. "{}" stands for the cause; a cause left empty takes
// its brackets with it ("cannot be read").
#define BASE_FILE_OPEN_KINDS(X)                                     \
  X(FILE_OPENED, "")                                                \
  X(FILE_MISSING, "is missing")                                     \
  X(FILE_FOLDER, "is a folder, not a file")                         \
  X(FILE_FIFO, "is a FIFO, not a file")                             \
  X(FILE_DEVICE, "is a device, not a file")                         \
  X(FILE_SOCKET, "is a socket, not a file")                         \
  X(FILE_LINK, "is a symbolic link, not a file")                    \
  X(FILE_NOT_REGULAR, "is not a regular file")                      \
  X(FILE_LINK_LOOP, "is a symbolic link loop, not a file")          \
  X(FILE_NOT_OPENED, "cannot be opened ({})")                       \
  X(FILE_NOT_READ, "cannot be read ({})")                           \
  X(FILE_TOO_LARGE, "is larger than {}")                            \
  X(FILE_NO_NAME, "is empty")                                       \
  X(FILE_REFUSED, "{}") /* the door refused the name and said so */

enum en_FileOpen {
#define BASE_FILE_OPEN_ENUM(kind, words) kind,
  BASE_FILE_OPEN_KINDS(BASE_FILE_OPEN_ENUM)
#undef BASE_FILE_OPEN_ENUM
};

struct st_FileOpen {
  en_FileOpen kind = FILE_OPENED;
  // What the words name besides the kind: the system's reason (FILE_NOT_OPENED, FILE_NOT_READ),
  // the bound (FILE_TOO_LARGE), the door's own words for a refused name (FILE_REFUSED).
  std::string cause;

  explicit operator bool() const { return kind == FILE_OPENED; }
  // Something other than a regular file stands at the name (a folder, a FIFO, a device, ...).
  bool not_a_file() const { return kind >= FILE_FOLDER && kind <= FILE_NOT_REGULAR; }
  // What stood in the way, as a line says it after the file's name: "is a FIFO, not a file".
  std::string words() const;
};

// What the platform's open or look at a name met, as the door's kind.
st_FileOpen FileOpenOf(const platform::os::st_OpenFailure& failure);

// ORDER NAME_CHECK: why a name cannot be used, and the words. "{}" stands for where a link leads.
#define BASE_NAME_CHECK_KINDS(X)                                                                     \
  X(NAME_OK, "")                                                                                     \
  X(NAME_EMPTY, "is empty")                                                                          \
  X(NAME_NUL, "holds a NUL byte")                                                                    \
  X(NAME_CONTROL, "holds a control character")                                                       \
  X(NAME_SEPARATOR, "holds a folder separator")                                                      \
  X(NAME_DOTS, "is only dots")                                                                       \
  X(NAME_ABSOLUTE, "is an absolute path")                                                            \
  X(NAME_CLIMBS_OUT, "climbs out of the data folder")                                                \
  X(NAME_LINKS_OUT, "leads out of the data folder through a symbolic link (to {})")                  \
  X(NAME_DATA_FOLDER, "names the data folder itself")                                                \
  X(NAME_LOST, "cannot be followed to where it leads (a link loop, or a folder that cannot be looked at)")

enum en_NameCheck {
#define BASE_NAME_CHECK_ENUM(kind, words) kind,
  BASE_NAME_CHECK_KINDS(BASE_NAME_CHECK_ENUM)
#undef BASE_NAME_CHECK_ENUM
};

struct st_NameCheck {
  en_NameCheck kind = NAME_OK;
  std::string to;  // NAME_LINKS_OUT: where the link leads, quoted

  bool refused() const { return kind != NAME_OK; }
  // The name leads out of the data folder (a path from the root, "..", a link): a modder is told
  // where the file belongs.
  bool leads_out() const { return kind == NAME_ABSOLUTE || kind == NAME_CLIMBS_OUT || kind == NAME_LINKS_OUT; }
  // As a line says it after the name: "climbs out of the data folder"; empty for NAME_OK.
  std::string words() const;
};

// The words of kind, as the table holds them ("{}" left in): for a caller that hands up a C string.
const char* NameCheckWords(en_NameCheck kind);

}  // namespace base
