// The door check: every source file of sourcecode/ outside the file layer reaches files through it,
// so that a name from the data passes the door (base/file/DataPath.h). The check reads each file
// and reports where a file is reached another way (the C library, streams, the system's calls,
// std::filesystem, the libraries that open by path, the platform layer's functions that take a
// path, DoorOpenings.h) and where a file of the game makes a user's or a tool's path or derives a
// name of its own, unless opens.txt lists that file and opening with why.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "LayerCheck.h"

namespace layering {

// The openings a file may make all the same, read from opens.txt (an opening runs to the first
// ": ", and may hold blanks):
//   <file> <opening>: <why>
class cl_OpenRules {
 public:
  // False with error set when a line cannot be read (no why, no opening the check knows).
  bool Load(const std::string& path);
  bool Allows(const std::string& file, const std::string& opening) const;
  // The listed (file, opening) pairs, for the check that every one is still met.
  const std::map<std::string, std::set<std::string>>& Listed() const { return m_allowed; }
  const std::string& GetError() const { return m_error; }

 private:
  std::map<std::string, std::set<std::string>> m_allowed;
  std::string m_error;
};

// Whether file (relative to sourcecode/) is the file layer, which opens files itself and is not
// read: base/file/, base/File.*, base/FileTools.*, and the platform's file-system primitives they
// stand on (platform/os/Path.*, Beneath.*, FileSystem.*), a call of which elsewhere is an opening
// the check names. The rest of the
// platform layer is read: what it opens by itself (the environment's, /proc's, /sys's, the user
// folder's files) and what its callers hand it is listed in opens.txt.
bool IsFileLayer(const std::string& file);

// The openings in one file's text that rules do not allow: "quillane/app/Play.cpp:12: opens a file
// with std::ifstream, not through the file layer", "…: makes a path by deriving from
// base::FileName, not through the door". Comments and string literals are not code; a call's
// literal argument counts as one. A C function taken without a call where a call elsewhere
// reaches it ("&std::fopen", "#define OPEN fopen") counts as one, so do a raw system call's number
// of a call that reaches a file ("SYS_unlink") and a using-directive of std::filesystem or
// platform::os, after which, as under an alias of them, their functions are found however they
// are qualified. met receives every opening found, allowed or not.
std::vector<st_Violation> CheckOpens(const std::string& file, const std::string& text, const cl_OpenRules& rules,
                                     std::set<std::string>* met = nullptr);

// CheckOpens over every code file under tree (a sourcecode/ folder) outside the file layer;
// then each opens.txt line no file meets any more ("<file> <opening>: listed in opens.txt but not
// met"), so the list stays the list of what is there.
std::vector<st_Violation> CheckTreeOpens(const std::string& tree, const cl_OpenRules& rules);

}  // namespace layering
