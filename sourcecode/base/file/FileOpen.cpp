// The door's kinds and their words, made from the one table of each.
#include "base/file/FileOpen.h"

#include <cerrno>

#include "platform/os/Path.h"

namespace base {

namespace {

// Each row of BASE_FILE_OPEN_KINDS gives one entry here, in the same order as en_FileOpen, so
// kFileOpenWords[k] always holds the words of kind k.
const char* const kFileOpenWords[] = {
#define BASE_FILE_OPEN_WORDS(kind, words) words,
    BASE_FILE_OPEN_KINDS(BASE_FILE_OPEN_WORDS)
#undef BASE_FILE_OPEN_WORDS
};

// Built from BASE_NAME_CHECK_KINDS in the same way, so it lines up with en_NameCheck.
const char* const kNameCheckWords[] = {
#define BASE_NAME_CHECK_WORDS(kind, words) words,
    BASE_NAME_CHECK_KINDS(BASE_NAME_CHECK_WORDS)
#undef BASE_NAME_CHECK_WORDS
};

// words with "{}" replaced by cause; an empty cause takes the " (…)" around it along.
std::string Filled(const char* words, const std::string& cause) {
  std::string out(words);
  const size_t at = out.find("{}");
  if (at == std::string::npos) return out;
  // With "cannot be opened ({})" and cause "Permission denied", the result is "cannot be opened
  // (Permission denied)". With an empty cause, the five characters " ({})" are erased, giving
  // "cannot be opened". "is larger than {}" has no brackets, so an empty cause just removes "{}".
  if (cause.empty() && at >= 2 && out.compare(at - 2, 2, " (") == 0 && out.compare(at + 2, 1, ")") == 0)
    return out.erase(at - 2, 5);
  return out.replace(at, 2, cause);
}

}  // namespace

std::string st_FileOpen::words() const { return Filled(kFileOpenWords[kind], cause); }

st_FileOpen FileOpenOf(const platform::os::st_OpenFailure& failure) {
  namespace os = platform::os;
  st_FileOpen met;
  switch (failure.error) {
    case os::OPEN_OK: break;
    case os::OPEN_MISSING: met.kind = FILE_MISSING; break;
    case os::OPEN_FAILED:
      // A link loop gets its own kind with no cause. Every other failed open carries the system's
      // words as its cause.
      met.kind = failure.cause == ELOOP ? FILE_LINK_LOOP : FILE_NOT_OPENED;
      if (met.kind == FILE_NOT_OPENED) met.cause = os::FailureWords(failure);
      break;
    case os::OPEN_NOT_REGULAR:
      // ORDER STANDING
      static constexpr en_FileOpen kStanding[] = {FILE_FOLDER, FILE_FIFO, FILE_DEVICE,
                                                  FILE_SOCKET, FILE_LINK, FILE_NOT_REGULAR};
      // The kind is taken by indexing with the platform's standing, so the rows must follow its
      // order. This assert stops the build if the platform's standings and this row differ in
      // count, and an out-of-range standing falls back to FILE_NOT_REGULAR.
      static_assert(sizeof kStanding / sizeof kStanding[0] == os::STANDING_OTHER + 1, "ORDER STANDING");
      met.kind = failure.standing >= os::STANDING_FOLDER && failure.standing <= os::STANDING_OTHER
                     ? kStanding[failure.standing]
                     : FILE_NOT_REGULAR;
      break;
  }
  return met;
}

std::string st_NameCheck::words() const { return Filled(kNameCheckWords[kind], to); }

const char* NameCheckWords(en_NameCheck kind) { return kNameCheckWords[kind]; }

}  // namespace base
