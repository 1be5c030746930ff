// The mini-games: their names (what scripts pass to "StartMinigame" and what names their results
// under "Missions/Minigames/"), data files and factories, in registration order. The one list of
// them: the session registers them all, the editor's launchers look up their data files.
#pragma once

namespace quillane {

class cl_MinigameManager;
class i_Minigame;

void RegisterGames(cl_MinigameManager& manager);
// The compiled data file of the game registered as name; null when no game has that name.
const char* GameDataFile(const char* name);
// The name of the index-th game in registration order; null past the last.
const char* RegisteredGameName(int index);
// A new panel of the game registered as name, owned by the caller; null when no game has that name.
i_Minigame* MakeGame(const char* name);

}  // namespace quillane
