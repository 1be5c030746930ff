// The names the file layer opens, for reading and for writing. A name the data hands the program
// (a resource table, a scene, a level, a layout, a script call, a savegame, a video list, a typed
// field) is a DataName, which only the door makes (DataPath.h): it has refused what leads out of
// the data folder and keeps who gave the name. The user's own files (the user folder: savegames,
// configuration, screenshots; and the files the modder's editors write) are UserPaths, a tool's or
// a test's files anywhere ToolPaths, each made by its own factory. Every open of the file layer
// takes one of them and never a bare path, so a caller who did not pass the door does not compile.
//
//   base::File f(base::ReadName("resources.xml", "Model 'x': file", file), base::File::STATUS_READ);
//   base::LoadFile(base::UserPath(folder + "/config.xml"), bytes);
//   base::LoadFile(base::ToolPath(argv[1]), bytes);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

enum en_DataPathUse {
  DATA_READ,   // read as it stands: the name must not climb out, a link the modder put there is theirs
  DATA_BUILD,  // a file the program builds by itself: no link on its way may lead out of the folder either
  DATA_EDIT,   // a file the modder's editors write: a link the modder put there is theirs, written through
};

// Whether the first bytes of a file (head, up to kOwnHeadBytes of them) and its whole size say it is
// one of the program's own files of a kind, damaged or cut short as it may be: true for one that
// may be built anew over.
using OwnHeadCheck = bool (*)(const unsigned char* head, int headSize, int64_t fileSize);
inline constexpr int kOwnHeadBytes = 4096;

class FileName {
 public:
  enum en_Side : unsigned char {
    SIDE_DATA,  // inside the data folder, through the door
    SIDE_USER,  // the user's own: a symbolic link there is theirs and written through
    SIDE_TOOL,  // a tool's or a test's, anywhere, taken as it stands
  };

  FileName() = default;  // names no file: every open of it fails

  const std::string& str() const { return m_path; }
  const char* c_str() const { return m_path.c_str(); }
  bool empty() const { return m_path.empty(); }
  en_Side side() const { return m_side; }
  en_DataPathUse use() const { return m_use; }
  // The door refused the name and said so in the log: every open of it fails without a look at
  // the disk, and problem() says why ("climbs out of the data folder; skipped").
  bool refused() const { return !m_problem.empty(); }
  const std::string& problem() const { return m_problem; }

  // Who gave the name (a file, a field, a script call), the place in it and what becomes of it,
  // for the line of a build refused at its open.
  const std::string& source() const { return m_source; }
  const std::string& entry() const { return m_entry; }
  const std::string& outcome() const { return m_outcome; }
  // A file the program builds: what kind of its files it is and how its head is told.
  const std::string& kind() const { return m_kind; }
  OwnHeadCheck own_head() const { return m_ownHead; }

 private:
  // Only the three kinds of name and the door make a path: a class derived from FileName elsewhere
  // cannot, so no name reaches an open that none of them made.
  friend class cl_DataDoor;
  friend class DataName;
  friend class UserPath;
  friend class ToolPath;
  FileName(std::string path, en_Side side) : m_path(std::move(path)), m_side(side) {}

  std::string m_path;
  en_Side m_side = SIDE_DATA;
  en_DataPathUse m_use = DATA_READ;
  std::string m_problem;
  std::string m_source, m_entry, m_outcome, m_kind;
  OwnHeadCheck m_ownHead = nullptr;
};

// A name inside the data folder that passed the door: only the door makes one.
class DataName final : public FileName {
 private:
  friend class cl_DataDoor;
  DataName(std::string path) : FileName(std::move(path), SIDE_DATA) {}
};

// A file of the user's (the user folder's savegames, configuration and screenshots), where a
// symbolic link is the user's and written through. Only the places that keep those files make one.
class UserPath final : public FileName {
 public:
  explicit UserPath(std::string_view path) : FileName(std::string(path), SIDE_USER) {}
};

// A path a tool or a test was given, anywhere, taken as it stands. Not for the game.
class ToolPath final : public FileName {
 public:
  explicit ToolPath(std::string_view path) : FileName(std::string(path), SIDE_TOOL) {}
};

}  // namespace base
