// The system's error numbers in a player's terms, for the results of savegame reads, writes and
// removals (base::st_SavegameResult, which the failing call returns).
#pragma once

#include "base/app/SavegameResult.h"

namespace quillane {

using base::en_SavegameFailure;
using base::st_SavegameResult;

// What a system error number (errno) means for a savegame; None for 0.
en_SavegameFailure SavegameFailureOf(int errorNumber);

}  // namespace quillane
