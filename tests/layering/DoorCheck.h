// The door check: every source file of sourcecode/ outside the file layer opens files through it,
// so that a name from the data passes the door (base/file/DataPath.h). The check reads each file
// and reports where a file is opened another way (the C library, streams, the system's calls,
// the libraries that open by path, the platform layer's file functions) and where a file of the
// game makes a user's or a tool's path, unless opens.txt lists that file and opening with why.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "LayerCheck.h"

namespace layering {

// The openings a file may make all the same, read from opens.txt:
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

// Whether file (relative to sourcecode/) is the file layer or the platform layer below it, which
// open files themselves (the platform layer what its callers, which are read, hand it).
bool IsFileLayer(const std::string& file);

// The openings in one file's text that rules do not allow: "quillane/app/Play.cpp:12: opens a file
// with std::ifstream, not through the file layer". Comments and string literals are not code.
// met receives every opening found, allowed or not.
std::vector<st_Violation> CheckOpens(const std::string& file, const std::string& text, const cl_OpenRules& rules,
                                     std::set<std::string>* met = nullptr);

// CheckOpens over every .h and .cpp file under tree (a sourcecode/ folder) outside the file layer;
// then each opens.txt line no file meets any more ("<file> <opening>: listed in opens.txt but not
// met"), so the list stays the list of what is there.
std::vector<st_Violation> CheckTreeOpens(const std::string& tree, const cl_OpenRules& rules);

}  // namespace layering
