// An entry of a list file a hand keeps (the scene list, the actor list) that the program leaves
// out, kept in the file, and why: the window names it, and a write of the list keeps its line.
#pragma once

#include <string>

namespace quillane {

struct st_LeftOutEntry {
  std::string label;    // as the file writes it; empty for none
  std::string problem;  // a clause: "holds a folder separator"; for no label "element 4 has no label"
};

}  // namespace quillane
