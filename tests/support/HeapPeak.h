// The most heap memory a piece of work holds at once. The program's own malloc family, passing on
// to glibc's, counts every block taken and given back while a count runs (and costs nothing else),
// so what the C++ runtime and C libraries (libpng, Lua's allocator) take is counted alike.
// Any source file of a program may include this header: it defines malloc, weakly, so that the
// files that include it share one definition. Under the sanitizers, whose allocator owns malloc,
// nothing is counted.
#pragma once

#include <malloc.h>

#include <cstddef>

namespace testsupport {

#if defined(QUILLANE_SANITIZE) || defined(QUILLANE_FUZZ)
inline constexpr bool kHeapCounted = false;
#else
inline constexpr bool kHeapCounted = true;
#endif

namespace heap {
inline bool counting = false;
inline long long now = 0, peak = 0;
inline void Took(void* p) {
  if (!p || !counting) return;
  now += static_cast<long long>(malloc_usable_size(p));
  if (now > peak) peak = now;
}
inline void Gave(void* p) {
  if (p && counting) now -= static_cast<long long>(malloc_usable_size(p));
}
}  // namespace heap

// Runs work once with counting on: the most heap bytes it held at once above what it began with (a
// block it frees that was taken before counts as given back, so the start is 0); -1 where this build
// counts nothing.
template <class F>
long long HeapPeakOf(F&& work) {
  heap::now = heap::peak = 0;
  heap::counting = kHeapCounted;
  work();
  heap::counting = false;
  return kHeapCounted ? heap::peak : -1;
}

}  // namespace testsupport

#if !defined(QUILLANE_SANITIZE) && !defined(QUILLANE_FUZZ)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

__attribute__((weak)) void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  testsupport::heap::Took(p);
  return p;
}
__attribute__((weak)) void* calloc(size_t n, size_t size) {
  void* p = __libc_calloc(n, size);
  testsupport::heap::Took(p);
  return p;
}
__attribute__((weak)) void* realloc(void* old, size_t n) {
  testsupport::heap::Gave(old);
  void* p = __libc_realloc(old, n);
  testsupport::heap::Took(p ? p : (n ? old : nullptr));
  return p;
}
__attribute__((weak)) void free(void* p) {
  testsupport::heap::Gave(p);
  __libc_free(p);
}
}
#endif
