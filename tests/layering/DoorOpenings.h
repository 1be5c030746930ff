// The ways to a file the door check knows: every call that reaches the file system by a name (the
// C library, the system's calls, std::filesystem, the libraries that open by path, the platform
// layer's functions that take a path), each with how it is spelled in code, so that a name of the
// same spelling that reaches nothing (std::remove the algorithm, a member called open, a local
// called stat, exists on a file_status) is not taken for one.
#pragma once

#include <span>

namespace layering {

// How an opening is spelled in code.
enum en_Form {
  FORM_C,            // a C or system call: bare, "::" or "std::", never a member; its name is the opening
  FORM_QUALIFIED,    // a call after one of the qualifiers given
  FORM_CONSTRUCTED,  // an object made with arguments, after one of the qualifiers: "fs::directory_iterator it(p)"
  FORM_MEMBER_OF,    // a member call in a file whose code names the class given as qualifiers
  FORM_TYPE,         // a type: any use, qualified by "std::" or not
  FORM_FACTORY,      // a path factory of the file layer: any use, qualified by "base::" or not
  FORM_BASE,         // a base class named in a class head, qualified by "base::" or not
  FORM_USING,        // a using-directive of the namespace given as qualifiers: its names may go bare
};

// What the arguments of a call must be for it to reach the file system.
enum en_Takes {
  TAKES_ANY,
  TAKES_PATH,        // the first is no std::filesystem::file_status (exists(status) asks the disk nothing)
  TAKES_SETTER,      // one besides a std::error_code: current_path(ec) only tells the working folder
  TAKES_DESCRIPTOR,  // the fifth, a descriptor, is not -1 (mmap of anonymous memory opens nothing)
};

struct st_Opening {
  const char* opening;  // as reports and opens.txt name it
  const char* name;     // the identifier in code
  en_Form form;
  const char* qualifiers;  // FORM_QUALIFIED, FORM_CONSTRUCTED: the qualifiers that end before the name,
                           // space-separated; FORM_MEMBER_OF: the class
  int arguments = 0;       // the argument count a call must have (0: any)
  en_Takes takes = TAKES_ANY;
};

// Every opening the check knows, in the order reports of one name are made.
std::span<const st_Opening> Openings();

// The system's calls that reach a file by a name and have no C function of the check's under that
// name (openat2, newfstatat): with the C calls of FORM_C, what a raw system call number
// ("SYS_unlink", "__NR_openat2") names when it reaches a file.
std::span<const char* const> SystemCallsOnly();
// The opening a raw system call number that reaches a file is reported as.
inline constexpr const char* kSystemCallOpening = "syscall(SYS_...)";

}  // namespace layering
