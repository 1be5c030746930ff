// The system's error numbers in a player's terms, for the results of savegame reads, writes and
// removals (base::st_SavegameResult, which the failing call returns).
#pragma once

#include "base/app/SavegameResult.h"

namespace quillane {

using base::en_SavegameFailure;
using base::st_SavegameResult;

// What a system error number (errno) means for a savegame; None for 0.
en_SavegameFailure SavegameFailureOf(int errorNumber);

// The player's words for failure, as a text key ("#loads0_9014 The savegame is damaged."), for a
// write (a save, a removal) or for a read; null for None. The load/save panel shows them under
// what failed, and a load that does not come to a game names them in the log.
const char* SavegameFailureText(en_SavegameFailure failure, bool reading);

}  // namespace quillane
