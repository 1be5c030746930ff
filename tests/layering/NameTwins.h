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

// The files of one library, test program or program as the build lists them: its headers apart.
struct st_SourceGroup {
  std::string kind;    // "library", "test program" or "program"
  std::string folder;  // relative to the root: "sourcecode/base", "tests/menu"
  std::vector<std::string> files;    // the .c and .cpp files it compiles, relative to the root when below it
  std::vector<std::string> headers;  // its .h files: the names they define are taken for all its files
};

// The groups of the lists in listsFolder, one file each (cmake/Quillane.cmake writes them into
// the build folder): a first line "KIND FOLDER", then one file a line, a relative one standing
// under FOLDER, FOLDER under root; files neither .c, .cpp nor .h are left out. Sorted by folder;
// empty when the folder holds no list.
std::vector<st_SourceGroup> ReadSourceLists(const std::string& listsFolder, const std::string& root);

// One name defined by two files of one library or test program, or by a file and a header of the
// library.
struct st_Twin {
  std::string name;
  std::string first;   // the file that sorts first (a header before any file)
  std::string second;
  std::string group;   // the folder of the library or test program
  std::string text;    // "twin name 'kWhite': a.cpp and b.cpp (both in library sourcecode/quillane)"
};

// The twins of each group, its files read from root.
std::vector<st_Twin> CheckNameTwins(const std::vector<st_SourceGroup>& groups, const std::string& root);

}  // namespace layering
