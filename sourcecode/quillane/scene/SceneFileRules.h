// What the numbers of the files a scene is made from must be: its project file, and its nav mesh
// files with their camera. The files are checked against these as they are read, and the project
// before it is written or compiled, so a value no scene can use (a size "abc", a corner at 7e99)
// is refused with its line and attribute rather than read as 0 or infinity and written back so.
#pragma once

#include "base/data/XmlCheck.h"

namespace quillane {

base::xml::tNumberRules ProjectFileRules();
base::xml::tNumberRules NavMeshFileRules();

}  // namespace quillane
