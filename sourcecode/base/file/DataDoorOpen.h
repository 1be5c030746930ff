// What the file layer's own opens of a data name the program builds ask of the door (SafeFile.cpp):
// the walk's verdict and the check of what stands at the name, in the door's words and lines.
#pragma once

#include <string>

#include "base/file/FileName.h"
#include "platform/os/Beneath.h"

namespace base {

// Why a walk to a built file's folder refuses it, in DataPathProblem's words; empty when it does
// not (a folder still missing included: the write says so).
std::string WalkProblem(platform::os::en_Beneath walked, const std::string& path);
// BuiltFileProblem of what stands at target's name, looked at on its descriptor.
std::string BuiltProblemAt(const FileName& name, const platform::os::cl_BuiltTarget& target);
// Logs "ERROR: <source>: <entry> <quoted path> <found>[: not replaced]; <outcome>"; problem,
// when given, receives what follows the path.
void RefuseBuild(const FileName& name, const std::string& found, bool replaced, std::string* problem = nullptr);

}  // namespace base
