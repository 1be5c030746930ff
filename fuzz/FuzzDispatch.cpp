// quillane-fuzz: every fuzz target in one program, one link of the instrumented product in place of
// one for each target. It is started as bin/fuzz_NAME, a link to it, and runs target NAME: each
// target's file defines libFuzzer's entry points as a target of its own would, compiled under
// names of its own (quillane_fuzz_one_NAME, quillane_fuzz_init_NAME; cmake/Quillane.cmake), and
// this file defines the real ones, which pass on to the chosen target's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/system.h"

// ---- the targets
// FuzzTargets.inc, written by the build: QUILLANE_FUZZ_TARGET(NAME) for each target. A target's
// initialiser is optional; the weak declaration leaves it null where the file has none.
#define QUILLANE_FUZZ_TARGET(name)                                              \
  extern "C" int quillane_fuzz_one_##name(const uint8_t* data, size_t size);   \
  extern "C" int quillane_fuzz_init_##name(int* argc, char*** argv) __attribute__((weak));
#include "FuzzTargets.inc"
#undef QUILLANE_FUZZ_TARGET

namespace {

struct st_FuzzTarget {
  const char* name;
  int (*one)(const uint8_t* data, size_t size);
  int (*init)(int* argc, char*** argv);
};

constexpr st_FuzzTarget kTargets[] = {
#define QUILLANE_FUZZ_TARGET(name) {#name, quillane_fuzz_one_##name, quillane_fuzz_init_##name},
#include "FuzzTargets.inc"
#undef QUILLANE_FUZZ_TARGET
};

const st_FuzzTarget* g_chosen = nullptr;

// The target "fuzz_NAME" names by the last part of its path; null for any other name.
const st_FuzzTarget* FindTarget(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const std::string base = slash ? slash + 1 : path;
  if (base.rfind("fuzz_", 0) != 0) return nullptr;
  for (const st_FuzzTarget& target : kTargets) {
    if (base.compare(5, std::string::npos, target.name) == 0) return &target;
  }
  return nullptr;
}

}  // namespace

// ---- libFuzzer's entry points

// libFuzzer calls this once, before its own flags are read, so a target's initialiser may still
// change them. Without a target the run stops here: every input would be thrown away unseen.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* program = *argc > 0 ? (*argv)[0] : "";
  g_chosen = FindTarget(program);
  if (!g_chosen) {
    std::string known;
    for (const st_FuzzTarget& target : kTargets) known += std::string(known.empty() ? "" : ", ") + target.name;
    base::sys::Output("ERROR: '%s' names no fuzz target: start it as fuzz_NAME (a link to quillane-fuzz), NAME one of %s\n",
                      program, known.c_str());
    std::exit(1);
  }
  // The run's log then says which target it ran, whatever the link it was started by is called.
  base::sys::Output("INFO: fuzz target %s\n", g_chosen->name);
  return g_chosen->init ? g_chosen->init(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return g_chosen->one(data, size); }
