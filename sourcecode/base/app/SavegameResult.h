// What a savegame's write, read or removal came to: done, or why not in the terms a player is told
// (the load/save panel says it under what failed; the log holds the details). The call that failed
// returns it, so the cause stays with its failure and the next call cannot change it.
#pragma once

namespace base {

// ORDER SAVEFAILURE
enum class en_SavegameFailure {
  None,
  DiskFull,      // no space left, over the quota or the file size limit
  NotPermitted,  // the folder or file may not be written or read, or the disk is read-only
  Missing,       // the savegame is no longer there
  Damaged,       // the file is cut short, too large or not a savegame
  Foreign,       // whole, but of a scene this game does not have (or no plain scene name)
  Other,
};

struct st_SavegameResult {
  en_SavegameFailure failure = en_SavegameFailure::None;

  static st_SavegameResult Done() { return {}; }
  // A failure; one whose cause nobody told (None) is Other.
  static st_SavegameResult Failed(en_SavegameFailure why) {
    return {why == en_SavegameFailure::None ? en_SavegameFailure::Other : why};
  }
  explicit operator bool() const { return failure == en_SavegameFailure::None; }
};

}  // namespace base
