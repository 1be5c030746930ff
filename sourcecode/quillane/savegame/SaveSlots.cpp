// The savegame folder, the list header of a new savegame and the automatic save.
#include "quillane/savegame/SaveSlots.h"

#include "base/file/FileFinder.h"
#include "base/system.h"

// Builds savegame paths in the "Savegames" folder under the user data path, counts the ".sav"
// files in that folder, and writes the automatic save. BuildSaveHeader copies the game time, the
// current mission, Mission4's Started flag and six scores from the game state's Missions element
// into a "SaveData" header. WriteAutoSave stores that header with the localized autosave name in
// the file "auto". A missing state or Missions element gives zeros, and a null session gives an
// empty header and no save.
base::tString<base::BaseString> GetSavegameFolder() {
  base::tString<base::BaseString> folder;
  folder.print("%s/Savegames/", base::sys::GetUserDataPath().c_str());
  return folder;
}

base::tString<base::BaseString> GetSavegameFilePath(const char* fileName) {
  base::tString<base::BaseString> path;
  // A null name gives a file named just ".sav" in the folder.
  path.print("%s%s.sav", GetSavegameFolder().c_str(), fileName ? fileName : "");
  return path;
}

base::UserPath SavegameFile(const char* fileName) {
  // The user's own folder: a link there is the user's.
  return base::UserPath(GetSavegameFilePath(fileName).c_str());
}

int CountSavegames() {
  base::tString<base::BaseString> pattern;
  pattern.print("%s*.sav", GetSavegameFolder().c_str());
  base::list<base::tString<base::BaseString>> files;
  base::cl_FileFinder finder;
  finder.AddToFileList(files, base::UserPath(pattern.c_str()), false);
  return static_cast<int>(files.size());
}

base::Variant BuildSaveHeader(base::i_GameSession* session) {
  base::Variant header;
  if (!session) return header;
  header.set_element("SaveData");
  header.attribute("game_time")->set_float(session->GetGameTime());
  const base::Variant* state = session->GetGameState();
  const base::Variant* missions = state && state->is_element() ? state->get_element("Missions") : nullptr;
  const base::Variant* fourth = missions ? missions->get_element("Mission4") : nullptr;
  int current = 0, started = 0;
  if (missions) missions->get_attribute_int("CurrentMission", current);
  if (fourth) fourth->get_attribute_int("Started", started);
  header.attribute("current_mission")->set_int(current);
  header.attribute("mission4_started")->set_int(started);
  // In each pair, the first name is the header attribute and the second is the Missions attribute
  // it is read from; a missing attribute writes 0.
  static const char* const kScores[][2] = {{"wealth", "Wealth"},       {"spycraft", "Spycraft"},
                                           {"skill", "Skill"},         {"maxwealth", "MaxWealth"},
                                           {"maxspycraft", "MaxSpycraft"}, {"maxskill", "MaxSkill"}};
  for (const auto& score : kScores) {
    int value = 0;
    if (missions) missions->get_attribute_int(score[1], value);
    header.attribute(score[0])->set_int(value);
  }
  return header;
}

bool WriteAutoSave(base::i_GameSession* session) {
  if (!session) return false;
  const base::Variant header = BuildSaveHeader(session);
  base::tString<base::BaseUnicodeString> name;
  base::sys::Localize("#loads0_3492 Autosave", name);
  // The result of SaveGame is reduced to a plain success flag.
  return static_cast<bool>(session->SaveGame(SavegameFile("auto"), name, &header));
}
