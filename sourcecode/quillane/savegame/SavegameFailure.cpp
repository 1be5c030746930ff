// The system's error numbers in a player's terms.
#include "quillane/savegame/SavegameFailure.h"

#include <cerrno>
#include <iterator>

namespace quillane {

namespace {

// ORDER SAVEFAILURE
struct st_Cause {
  // The text key shown when a write (a save or a removal) failed with this cause; read is the one
  // for a failed load.
  const char* written;
  const char* read;
};
// Indexed by the en_SavegameFailure value, so the rows follow the enumeration's order: row 0 holds
// the nulls returned for None, and the last row is Other.
constexpr st_Cause kCauses[] = {
    {nullptr, nullptr},
    {"#loads0_9010 The disk is full.", "#loads0_9010 The disk is full."},
    {"#loads0_9011 There is no permission to write to the savegame folder.",
     "#loads0_9012 There is no permission to read the savegame."},
    {"#loads0_9013 The savegame is no longer there.", "#loads0_9013 The savegame is no longer there."},
    {"#loads0_9014 The savegame is damaged.", "#loads0_9014 The savegame is damaged."},
    {"#loads0_9018 The savegame's scene is not in this game.",
     "#loads0_9018 The savegame's scene is not in this game."},
    {"#loads0_9016 The savegame folder could not be written to.", "#loads0_9017 The savegame could not be read."},
};
// Stops the build when a cause is added or removed without a matching row, since Other must land
// on the last row.
static_assert(std::size(kCauses) == static_cast<size_t>(en_SavegameFailure::Other) + 1, "ORDER SAVEFAILURE");

}  // namespace

const char* SavegameFailureText(en_SavegameFailure failure, bool reading) {
  const size_t at = static_cast<size_t>(failure);
  // A value past the table falls back to the last row, Other's text, instead of reading beyond the
  // array.
  const st_Cause& cause = kCauses[at < std::size(kCauses) ? at : std::size(kCauses) - 1];
  return reading ? cause.read : cause.written;
}

en_SavegameFailure SavegameFailureOf(int errorNumber) {
  // EDQUOT and EFBIG count as a full disk and EROFS as no permission; every number not listed
  // becomes Other.
  switch (errorNumber) {
    case 0: return en_SavegameFailure::None;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return en_SavegameFailure::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS: return en_SavegameFailure::NotPermitted;
    case ENOENT: return en_SavegameFailure::Missing;
    default: return en_SavegameFailure::Other;
  }
}

}  // namespace quillane
