// The name-twin check: libraries and test programs compile their files a few at a time (unity
// batches), so a name private to one file (in an anonymous namespace, static, or a const variable
// at namespace scope) must not be defined again by another file of the same library or program, or
// the build breaks as soon as an added file shifts the two into one batch.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace layering {

// The names a C++ source text defines at file scope with internal linkage: what its anonymous
// namespaces define (types, functions with a body, variables, aliases), static functions and
// variables, and const or constexpr variables of a named namespace that are neither extern nor
// inline. Declarations without a definition, macros and out-of-line members are left out.
std::set<std::string> FileScopeNames(const std::string& text);

// One name defined by two files of one library or test program, or by a file and a header of the
// library.
struct st_Twin {
  std::string name;
  std::string first;   // relative to the root, the file that sorts first
  std::string second;
  std::string group;   // the folder of the library or test program
  std::string text;    // "twin name 'kWhite': a.cpp and b.cpp (both in library sourcecode/quillane)"
};

// Scans a source root (the project's top folder): each library (a folder under sourcecode/ whose
// CMakeLists.txt calls quillane_library, with every .c and .cpp below it but those of a nested
// CMakeLists.txt folder and those after EXCLUDE, its .h files' names checked against them too) and
// each test program (a folder under tests/
// whose CMakeLists.txt calls quillane_test, with the .cpp files in it). Folders named fixture...
// (sample trees of the checks) are left out.
std::vector<st_Twin> CheckNameTwins(const std::string& root);

}  // namespace layering
