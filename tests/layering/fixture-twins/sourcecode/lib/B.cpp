// Names private to this file, some of them A.cpp's and A.h's too.
#include "lib/A.h"

namespace lib {
namespace {

constexpr unsigned kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
double Finite(double v) { return v == v ? v : 0.0; }
struct cl_Scope {};

}  // namespace

static const int kLimit = 8;

}  // namespace lib
