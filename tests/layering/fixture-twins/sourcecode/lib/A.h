// The library's header: its class name is taken in every file of the library.
#pragma once

namespace lib {
class cl_Scope {
 public:
  int Depth() const { return 0; }
};
int Shared();
}  // namespace lib
