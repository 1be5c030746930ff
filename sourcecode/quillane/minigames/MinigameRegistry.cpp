/*
 * Holds the one constant table of the seven mini-games and answers every question about them from
 * it. RegisterGames copies each row into the manager in table order, while the lookups scan the
 * same table by exact, case-sensitive name. No state is shared apart from that read-only table.
 */
#include "quillane/minigames/MinigameRegistry.h"

#include <cstring>
#include <iterator>

#include "quillane/minigames/MinigameManager.h"
#include "quillane/minigames/bookshelf/BookShelf.h"
#include "quillane/minigames/dance/DanceMinigame.h"
#include "quillane/minigames/decoder/Decoder.h"
#include "quillane/minigames/floorlights/FloorLights.h"
#include "quillane/minigames/sabotage/Sabotage.h"
#include "quillane/minigames/traintravel/TrainTravel.h"
#include "quillane/minigames/wiretap/WireTap.h"

namespace quillane {

namespace {

struct st_Game {
  const char* m_name;
  const char* m_dataFile;
  cl_MinigameManager::tFactory m_factory;  // makes the game's panel
};

// ORDER: the registration order is the order CompileMissing builds data files in.
constexpr st_Game kGames[] = {
    {"TrainTravel", "gui/minigames/traintravel.dat", cl_TrainTravelPanel::Create},
    {"Wiretap", "gui/minigames/wiretap.dat", cl_WiretapPanel::Create},
    {"Decoder", "gui/minigames/decoder.dat", cl_DecoderPanel::Create},
    {"Bookshelf", "gui/minigames/bookshelf.dat", cl_BookshelfPanel::Create},
    {"Dance", "gui/minigames/dance.dat", cl_DanceMinigame::Create},
    {"Sabotage", "gui/minigames/sabotage.dat", cl_Sabotage::Create},
    {"FloorLights", "gui/minigames/FloorLights.dat", cl_FloorLightsPanel::Create},
};

// A linear scan in table order where the first match wins; a null name matches nothing, so
// GameDataFile and MakeGame return null for it.
const st_Game* FindGame(const char* name) {
  for (const st_Game& game : kGames)
    if (name && std::strcmp(game.m_name, name) == 0) return &game;
  return nullptr;
}

}  // namespace

// The manager does not check for duplicates, so calling this twice registers every game twice.
void RegisterGames(cl_MinigameManager& manager) {
  for (const st_Game& game : kGames) manager.Register(game.m_name, game.m_dataFile, game.m_factory);
}

const char* GameDataFile(const char* name) {
  const st_Game* game = FindGame(name);
  return game ? game->m_dataFile : nullptr;
}

// With seven rows, index 0 gives "TrainTravel", 6 gives "FloorLights", and 7 or any negative index
// gives null.
const char* RegisteredGameName(int index) {
  return index >= 0 && index < static_cast<int>(std::size(kGames)) ? kGames[index].m_name : nullptr;
}

// Each call makes a fresh instance, separate from the one the manager's entry keeps.
i_Minigame* MakeGame(const char* name) {
  const st_Game* game = FindGame(name);
  return game ? game->m_factory() : nullptr;
}

}  // namespace quillane
