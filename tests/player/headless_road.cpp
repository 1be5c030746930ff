// The headless road of the window tests: the game's own entry routine under a play driver whose
// "note" check records points.
#include "headless_road.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "graphics/mesh/Mesh.h"
#include "quillane/app/EntryRoutine.h"
#include "quillane/app/PlayDriver.h"
#include "quillane/minigames/Minigame.h"
#include "quillane/minigames/MinigameManager.h"
#include "quillane/session/Session.h"
#include "support/HeadlessGpu.h"
#include "support/ProgramRun.h"
#include "x_session.h"

namespace playertest {

namespace fs = std::filesystem;

// Looks up the point by its key; a missing key becomes a non-fatal ADD_FAILURE, so the calling
// test goes on with (-1, -1) instead of stopping here.
std::pair<int, int> NotedPoint(const tPoints& points, const std::string& what) {
  const auto it = points.find(what);
  if (it != points.end()) return it->second;
  ADD_FAILURE() << "the headless run noted no " << what;
  return {-1, -1};
}

std::string WindowTestsUnavailable(std::string& failure) {
  const std::string missing = MissingTools();
  if (!missing.empty()) {
    const std::string why = "missing here: " + missing + " (scripts/install-deps.sh installs them)";
    if (std::getenv("CI")) failure = why;  // CI installs them: their absence is a fault there
    return why;
  }
  // These three causes only ever give a reason to skip; unlike missing tools, they never set
  // failure, not even under CI.
  if (!fs::exists(testprogram::ProgramPath()) || !testsupport::HeadlessGpuAvailable() ||
      !fs::exists(fs::path(QUILLANE_DATA_DIR) / "gui/loading_screens/loading_main.tga"))
    return "no program, no demo data or no headless graphics device";
  return std::string();
}

namespace {

// The point of "kind name" on the screen now; false when there is none.
bool PointOf(const std::string& kind, const std::string& name, int& x, int& y) {
  // Every kind but "game" is answered by the play driver; a "game" target needs the session, its
  // mini-game manager and a running game, and a missing link at any step gives false.
  if (kind != "game") return cl_PlayDriver::FindPoint(kind, name, &x, &y);
  quillane::cl_Session* session = quillane::GetSession();
  quillane::cl_MinigameManager* games = session ? session->GetMinigameManager() : nullptr;
  quillane::i_Minigame* game = games ? games->GetGame() : nullptr;
  float fx = 0.0f, fy = 0.0f;
  if (!game || !game->GetPlayTarget(name.c_str(), fx, fy)) return false;
  // The float target is truncated toward zero, so 12.9 becomes 12.
  x = static_cast<int>(fx), y = static_cast<int>(fy);
  return true;
}

}  // namespace

std::string RunHeadlessRoad(const char* script, const std::string& data, const std::string& user, tPoints& points) {
  std::vector<st_PlayStep> steps;
  std::string error;
  // A script that does not parse stops here with the parser's message, before the working folder
  // changes or the game starts.
  if (!ReadPlayScript(script, std::strlen(script), "road", steps, &error)) return error;
  cl_PlayDriver driver(std::move(steps), (fs::path(user) / "golden").string());
  driver.AddCheck("note", [&points](const std::string& argument, std::string* why) {
    // For "button Load game as load", what is "button Load game", blank is 6 and key is "load";
    // without " as ", what and key are the whole argument.
    const size_t as = argument.find(" as ");
    const std::string what = argument.substr(0, as);
    const size_t blank = what.find(' ');
    const std::string key = as == std::string::npos ? argument : argument.substr(as + 4);
    if (what.rfind("window ", 0) == 0) {
      // The label is everything after the 7 characters of "window ".
      const base::cl_Window* window = cl_PlayDriver::FindOpenWindow(what.substr(7));
      if (!window) {
        *why = "no open " + what;
        return false;
      }
      const base::tRectf r = cl_PlayDriver::ShownRect(window);
      points[key + " top left"] = {static_cast<int>(r.min.x), static_cast<int>(r.min.y)};
      // The bottom right corner is pulled in by one pixel, so it lies inside the shown rectangle:
      // a rect from (100, 50) to (300, 250) notes (100, 50) and (299, 249).
      points[key + " bottom right"] = {static_cast<int>(r.max.x) - 1, static_cast<int>(r.max.y) - 1};
      return true;
    }
    int x = 0, y = 0;
    // Only the first blank splits kind from name, so the name may itself hold blanks, as in
    // "button Load game".
    if (blank == std::string::npos || !PointOf(what.substr(0, blank), what.substr(blank + 1), x, y)) {
      *why = "nothing to note for " + argument;
      return false;
    }
    points[key] = {x, y};
    return true;
  });
  // The game runs with data as its working folder, and the old folder is set back once RunGame
  // returns.
  const fs::path cwd = fs::current_path();
  fs::current_path(data);
  base::RegisterMeshResourceType();
  st_StartOptions options;
  options.userDir = user;
  options.display = st_StartOptions::en_Display::Headless;
  options.fixedStep = true;
  options.handleSignals = false;
  options.driver = &driver;
  const int code = RunGame(options);
  fs::current_path(cwd);
  // A nonzero exit code and a script whose steps did not all run both count as a failure, reported
  // with the driver's message.
  if (code != 0 || !driver.Finished()) return "the headless road failed: " + driver.GetFailure();
  return std::string();
}

// ---- roads shared by the window tests of one CTest run

std::string SharedRoadFolder(const std::string& name) {
  const char* roads = std::getenv("QUILLANE_WINDOW_ROADS");
  // A variable that is set but empty counts as unset.
  return roads && *roads ? (fs::path(roads) / name).string() : std::string();
}

std::string RoadSetUpSkipped(const std::string& name) {
  if (SharedRoadFolder(name).empty()) return "the set-up test of the window tests CTest runs";
  std::string failure;
  const std::string skip = WindowTestsUnavailable(failure);
  // Under CI, missing tools make this set-up test fail instead of only being skipped.
  EXPECT_EQ(failure, "");
  return skip;
}

bool ShareRoad(const std::string& folder, const tPoints& points, const std::string& user) {
  std::error_code ec;
  // The folder is emptied first, so nothing from an earlier run survives beside the new outcome; a
  // failure to remove is ignored.
  fs::remove_all(folder, ec);
  if (!fs::create_directories(folder, ec)) return false;
  // Every savegame the road made.
  if (!user.empty() && fs::exists(fs::path(user) / "Savegames"))
    for (const fs::directory_entry& save : fs::directory_iterator(fs::path(user) / "Savegames", ec))
      if (save.path().extension() == ".sav" && !fs::copy_file(save.path(), fs::path(folder) / save.path().filename(), ec))
        return false;
  // Written last: its presence says the rest is there.
  std::ofstream out(fs::path(folder) / "points.txt");
  // Each line is "x y what", with the name last so it may hold blanks, for example "299 249 dlg
  // bottom right".
  for (const auto& [what, point] : points) out << point.first << ' ' << point.second << ' ' << what << '\n';
  // This is false when the file could not be opened or written.
  return bool(out.flush());
}

std::string ReadSharedRoad(const std::string& folder, tPoints& points, const std::string& user) {
  std::ifstream in(fs::path(folder) / "points.txt");
  if (!in) return "the set-up test of the road left nothing in " + folder;
  int x = 0, y = 0;
  std::string what;
  while (in >> x >> y && std::getline(in >> std::ws, what)) points[what] = {x, y};
  // Without a user folder, only the points are read and no savegames are copied.
  if (user.empty()) return std::string();
  std::error_code ec;
  fs::create_directories(fs::path(user) / "Savegames", ec);
  for (const fs::directory_entry& save : fs::directory_iterator(folder, ec)) {
    if (save.path().extension() != ".sav") continue;
    // Existing savegames of the same name are overwritten; the first copy that fails ends the read
    // with its cause.
    fs::copy_file(save.path(), fs::path(user) / "Savegames" / save.path().filename(), fs::copy_options::overwrite_existing,
                  ec);
    if (ec) return "cannot copy " + save.path().string() + ": " + ec.message();
  }
  // An error set while iterating the folder, such as a folder that cannot be read, is reported
  // here.
  return ec ? "cannot read " + folder + ": " + ec.message() : std::string();
}

}  // namespace playertest
