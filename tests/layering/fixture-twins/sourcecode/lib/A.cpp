// Names private to this file, some repeated by B.cpp.
#include "lib/A.h"

namespace lib {
namespace {

constexpr unsigned kWhite = 0xFFFFFFFFu;
float Finite(float v) { return v == v ? v : 0.0f; }
struct st_Helper {
  int n = 0;
};

}  // namespace

constexpr int kLimit = 4;
int Shared() { return kLimit; }

}  // namespace lib
