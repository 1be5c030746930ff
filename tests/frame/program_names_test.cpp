// Every name a script, a savegame or a data file hands the program, walked with hostile names in
// one start of the program watched by strace: nothing outside the data folder is asked for, each
// name that leads out is refused with its "ERROR:" line, and the game plays on. The start is a
// QuickLaunch of a savegame whose scene climbs out of the folder (refused: a new game starts); the
// new game's campaign calls every script function that names a file with every hostile name, the
// token table, a video list and a dance's move list name files of their own, and the .play starts
// the mini-games whose missions name their levels, then saves and loads the game. What a climbing
// name would reach stands there outside the copy, so that a fault would be read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KRX/file/BinCodeFile.h"
#include "base/file/DataPath.h"
#include "base/file/FileArchive.h"
#include "base/resource/ResourceMgr.h"
#include "graphics/mesh/Skeleton.h"
#include "graphics/model/Model.h"
#include "quillane/actor/ActorDesc.h"
#include "quillane/editor/EditorMenu.h"
#include "quillane/minigames/MinigameDataFile.h"
#include "quillane/savegame/SavegameImage.h"
#include "quillane/savegame/StageRecords.h"
#include "quillane/scene/Scene.h"
#include "support/ProgramRun.h"
#include "support/TracedRun.h"

namespace namewalk {
namespace {

namespace fs = std::filesystem;
using testprogram::ReadFile;
using testsupport::Inside;

void WriteWalkFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// ---- the hostile names

// How a name is made hostile: a prefix that climbs or starts at the root, a control character or
// a length in it, a link or a FIFO it meets.
const char* const kKinds[] = {"up1", "up2", "up4", "abs", "back", "tab", "nl", "long", "link", "fifo"};

// The name of tag made hostile by kind, ending in suffix; abs starts in the folder outside.
std::string Hostile(const std::string& tag, const std::string& kind, const std::string& suffix, const fs::path& outside) {
  const std::string stem = "q_" + tag + "_" + kind;
  if (kind == "up1") return "../" + stem + suffix;
  if (kind == "up2") return "../../" + stem + suffix;
  if (kind == "up4") return "../../../../" + stem + suffix;
  if (kind == "abs") return (outside / stem).string() + suffix;
  if (kind == "back") return "..\\..\\..\\..\\" + stem + suffix;
  if (kind == "tab") return stem + "\tx" + suffix;
  if (kind == "nl") return stem + "\nx" + suffix;
  if (kind == "long") return stem + std::string(5000, 'x') + suffix;
  if (kind == "link") return "lnk/" + stem + suffix;
  return stem + suffix;  // a FIFO stands at what it names
}

std::string Fill(const std::string& pattern, const std::string& name) {
  std::string out = pattern;
  if (const size_t at = out.find("{}"); at != std::string::npos) out.replace(at, 2, name);
  return out;
}

// The scratch folder with the data copy four folders down, so that every climbing name still
// lands inside it, and what the walk expects.
struct st_Walk : testsupport::st_TracedFolders {
  std::set<std::string> baits;        // files a climbing name reaches, all below root
  std::vector<std::string> refusals;  // texts each of which some "ERROR:" line must hold

  // The hostile name of tag by kind, which the program makes into files (patterns, "{}" the name,
  // the first read first; none: the name as it stands): baits where they land outside the data
  // folder, a FIFO at the first for "fifo". Its refusal is expected where the first file leads out
  // of the folder, or (plain) wherever the name holds a folder, unless the kind only has to stay
  // inside (a long name is a missing file, a FIFO no file, a link the modder's to read) or it
  // names nothing the game knows (unknown: a token of no table takes no picture).
  std::string Name(const std::string& tag, const std::string& kind, const std::string& suffix,
                   std::vector<std::string> files, bool plain = false, bool unknown = false) {
    const std::string name = Hostile(tag, kind, suffix, outside);
    if (files.empty()) files.push_back("{}");
    for (const std::string& pattern : files) {
      const std::string file = Fill(pattern, name);
      const fs::path at = (file[0] == '/' ? fs::path(file) : data / file).lexically_normal();
      if (kind == "fifo" && pattern == files.front() && file.back() != '/') {
        fs::create_directories(at.parent_path());
        EXPECT_EQ(mkfifo(at.c_str(), 0600), 0) << at;
      } else if (Inside(at, root) && !Inside(at, data) && file.size() < 1000) {
        baits.insert(at.string());
      }
    }
    std::string first = Fill(files.front(), name);
    std::replace(first.begin(), first.end(), '\\', '/');  // a folder separator to the program
    const bool out = !Inside(first[0] == '/' ? fs::path(first) : data / first, data);
    const bool control = name.find_first_of("\t\n") != std::string::npos;
    if (kind != "long" && kind != "link" && kind != "fifo" && !unknown && (plain || out || control))
      refusals.push_back("q_" + tag + "_" + kind);
    return name;
  }
};

// A file of the data of the kind path names: the bait a climbing name would read there.
fs::path BaitSource(const fs::path& data, const std::string& path) {
  const auto ends = [&](const char* tail) {
    return path.size() >= std::strlen(tail) && path.compare(path.size() - std::strlen(tail), std::string::npos, tail) == 0;
  };
  if (ends(".tga")) return data / "gui/logo.tga";
  if (ends(".bmp")) return data / "Scenes/Test/Test.bmp";
  if (ends(".ogg")) return data / "msx/office.ogg";
  if (ends(".bik")) return data / "movie/intro.bik";
  if (ends("ProjectFile.xml")) return data / "Scenes/Office/ProjectFile.xml";
  if (ends(".xml")) return data / "gui/minigames/traintravel/demo.xml";
  return {};  // a script
}

// The one start of the program the tests below judge: the walk made, the program run under strace.
struct st_WalkRun : testsupport::st_TracedRun {
  std::unique_ptr<testprogram::TempDir> dir;
  st_Walk w;
  std::string skip;  // why the start could not be made here
  std::map<std::string, std::string> before;  // every file below the scratch folder, before the start
};

void MakeAndRun(st_WalkRun& run) {
  if (run.skip = testsupport::WhyNoTracedStart(); !run.skip.empty()) return;
  run.dir = std::make_unique<testprogram::TempDir>("quillane_names");
  st_Walk& w = run.w;
  static_cast<testsupport::st_TracedFolders&>(w) = testsupport::MakeTracedFolders(run.dir->root(), "1/2/3/4");
  fs::create_directory_symlink(w.outside, w.data / "lnk");

  // Every script function that names a file, with every name; a dialogue takes its caller's
  // thread, so StartDialog gets one of its own each time.
  struct st_Call {
    const char* tag;
    const char* script;  // "{}": the name
    const char* suffix;
    std::vector<std::string> files;
    bool plain;  // a scene's or a partner's name: no folder in it
    bool unknown = false;  // a label the game does not know: no file is taken
  };
  const std::vector<st_Call> calls = {
      {"ShowImage", "ShowImage(\"{}\", 0, 0, 0)", ".tga", {}, false},
      {"AddOverlay", "AddOverlay(\"image\", \"{}\", 0, 0, 0)", ".tga", {}, false},
      {"AddDustOverlay", "AddDustOverlay(\"{}\", 3)", ".bmp", {}, false},
      {"SetLoadingImage", "SetLoadingImage(\"{}\")", ".tga", {}, false},
      {"SetCursor", "SetCursor(\"q_cursor\", \"{}\")", ".tga", {}, false},
      {"Video", "PlayFullscreenVideo(\"{}\")", ".bik", {}, false},
      {"VideoList", "PlayFullscreenVideo(\"{}\")", ".xml", {}, false},
      {"SFXPlayStream", "SFXPlayStream(\"{}\", \"q_stream\", \"MUSIC\")", ".ogg", {}, false},
      {"SFXAddStreamToPlaylist", "SFXAddStreamToPlaylist(\"{}\", \"q_list\")", ".ogg", {}, false},
      {"SFXPlaySound", "SFXPlaySound(\"{}\", \"q_sound\", \"GUI\")", ".ogg", {}, false},
      {"SFXSetCharacterStepsound",
       "SFXSetCharacterStepsound(\"Quillane\", \"{}\", 0.1, 0.5, \"sfx/steps.ogg\", 0.6, 0.5)", ".ogg", {}, false},
      {"Transit", "Transit(\"{}\")", "",
       {"Scenes/{}/ProjectFile.xml", "Scenes/{}.dat", "Scenes/{}.lua", "Scripts/Scenes/{}.lua"}, true},
      {"CallScene", "CallScene(\"{}\", \"F\")", "", {"Scenes/{}.lua", "Scripts/Scenes/{}.lua"}, true},
      {"CallCharacter", "CallCharacter(\"{}\", \"F\")", "", {"Dialogs/{}.lua", "Scripts/Dialogs/{}.lua"}, true},
      {"LoadDialog", "LoadDialog(\"{}\")", "", {"Dialogs/{}.lua", "Scripts/Dialogs/{}.lua"}, true},
      {"StartDialog", "ThreadCreate(Talk, \"{}\")", "", {"Dialogs/{}.lua", "Scripts/Dialogs/{}.lua"}, true},
      {"AcquireToken", "AcquireToken(\"{}\", true, \"inventory\")", "", {"GUI/Tokens/{}.tga"}, false, true},
      {"Include", "Include(\"{}\")", ".lua", {"Scripts/{}", "Scripts/Scripts/{}"}, false},
      {"IncludeAll", "IncludeAll(\"{}\")", "*.lua", {"Scripts/{}"}, false},
      {"ModuleGet", "ModuleGet(\"{}\")", ".bincode", {"{}", "BinCode/{}.bincode"}, false},
      {"ModuleSaveAll", "ModuleSaveAll(\"{}\")", "/", {}, false},
  };
  std::string walk = "function Talk(self, partner)\n  StartDialog(partner)\nend\nfunction Walk(self)\n";
  for (const st_Call& call : calls)
    for (const char* kind : kKinds)
      walk += "  " + Fill(call.script, w.Name(call.tag, kind, call.suffix, call.files, call.plain, call.unknown)) + "\n";
  // The module files are built: a link on their way out of the folder is refused too.
  w.refusals.push_back("q_ModuleSaveAll_link");
  // The data's own names: the token table's pictures, a video list's entries, a move list's song.
  std::string tokens, entries;
  for (const char* kind : {"up4", "back"}) {
    const std::string label = std::string("q_TokenLabel_") + kind;
    tokens += "<Token label=\"" + label + "\" file=\"" + w.Name("Token", kind, ".tga", {"GUI/Tokens/{}"}) + "\"/>";
    walk += "  AcquireToken(\"" + label + "\", true, \"inventory\")\n";
  }
  for (const char* kind : {"up1", "up2", "abs", "back", "tab"}) {
    std::string name = w.Name("Entry", kind, ".bik", {});
    if (const size_t tab = name.find('\t'); tab != std::string::npos) name.replace(tab, 1, "&#9;");  // XML keeps it so
    entries += "<Entry Filename=\"" + name + "\"/>";
  }
  // Module files of its own, for the head checks below.
  walk += "  PlayFullscreenVideo(\"Movie/q_list.xml\")\n  ModuleSaveAll(\"Scripts/\")\n  Log(\"WALK: calls done\")\nend\n";
  std::string table = ReadFile(w.data / "GUI/tokens/tokens.xml");
  table.insert(table.find("</Items>"), tokens);
  WriteWalkFile(w.data / "GUI/tokens/tokens.xml", table);
  WriteWalkFile(w.data / "Movie/q_list.xml", "<List>" + entries + "</List>");
  std::string moves = ReadFile(w.data / "gui/minigames/dance/demo.xml");
  const std::string song = w.Name("Song", "up4", ".ogg", {"msx/dance/../../{}"});
  moves.replace(moves.find("sample=\"demo.ogg\""), 17, "sample=\"../../" + song + "\"");
  WriteWalkFile(w.data / "gui/minigames/dance/q_dance.xml", moves);

  std::string campaign = ReadFile(w.data / "Scripts/campaign.lua");
  campaign.replace(campaign.find("function Startup()"), 18, "function FirstStartup()");
  WriteWalkFile(w.data / "Scripts/campaign.lua", campaign + walk +
                                                 "function Startup()\n  SetValue(\"Office/Greeted\", 1)\n"
                                                 "  ThreadCreate(Walk)\n  FirstStartup()\nend\n");
  // The mini-games' missions name their levels: a train travel's graph with every name (its game
  // is refused without one), then once each a scenario family, a wire-tap grid and a dance, whose
  // games play on without them (the .play skips the first two and ends in the dance).
  std::string games = "function OnTrigger_qgames()\n";
  for (const char* kind : kKinds) {
    if (std::strcmp(kind, "link") == 0 || std::strcmp(kind, "fifo") == 0) continue;
    games += "  SetValue(\"Minigames/TrainTravel/Filename\", \"" +
             w.Name("Graph", kind, ".xml", {"gui/minigames/traintravel/{}"}) + "\")\n  StartMinigame(\"TrainTravel\")\n";
  }
  games += "  SetValue(\"Minigames/TrainTravel/Filename\", \"demo.xml\")\n"
           "  SetValue(\"Minigames/TrainTravel/Scenario\", \"" +
           w.Name("Scenario", "up4", "", {"gui/minigames/traintravel/{}_0.scr"}) +
           "\")\n  StartMinigame(\"TrainTravel\")\n"
           "  SetValue(\"Minigames/Wiretap/Filename\", \"" +
           w.Name("Wiretap", "up4", ".xml", {"gui/minigames/wiretap/{}"}) +
           "\")\n  StartMinigame(\"Wiretap\")\n"
           "  SetValue(\"Minigames/Dance/dance\", \"q_dance\")\n"
           "  SetValue(\"Minigames/Dance/scene\", \"../../q_Stage_up2\")\n  StartMinigame(\"Dance\")\nend\n";
  w.refusals.push_back("q_Stage_up2");
  WriteWalkFile(w.data / "Scripts/Scenes/Office.lua", ReadFile(w.data / "Scripts/Scenes/Office.lua") + games);

  // The savegame QuickLaunch loads: the Office's, but its scene name climbs out of the folder to a
  // scene that stands there, script and all.
  quillane::st_SavegameImage image;
  image.gameState.set_element("GameState");
  fs::create_directories(w.user / "Savegames");
  EXPECT_TRUE(quillane::WriteSavegameFile(
      base::ToolPath((w.user / "Savegames/q_scene.sav").string()), image, [](base::File& file) {
        return quillane::WriteStageText(file, "../../q_Save") && quillane::WriteStageU32(file, 0) &&
               quillane::WriteStageText(file, "Quillane");
      }));
  for (const char* file : {"Scenes/../../q_Save/ProjectFile.xml", "Scenes/../../q_Save.lua"})
    w.baits.insert((w.data / file).lexically_normal().string());
  w.refusals.push_back("scene '../../q_Save' holds a folder separator; the game stays where it was");
  testprogram::WriteUserConfig(w.user.string(), {{"<DevTools ShowIntroMovies=\"1\"/>",
                                                  "<DevTools ShowIntroMovies=\"0\" QuickLaunch=\"game\" "
                                                  "Savegame=\"q_scene.sav\"/>"},
                                                 // the games' skip buttons show at once
                                                 {"<AutoFadeInterface", "<MinigamesPanicButton Value=\"1\"/><AutoFadeInterface"}});
  EXPECT_NE(ReadFile(w.user / "config.xml").find("q_scene.sav"), std::string::npos);

  for (const std::string& bait : w.baits) {
    const fs::path source = BaitSource(w.data, bait);
    if (source.empty()) {
      WriteWalkFile(bait, "function F()\n  Log(\"BAIT read\")\nend\nfunction OnEnterScene()\n  Log(\"BAIT read\")\nend\n");
    } else {
      fs::create_directories(fs::path(bait).parent_path());
      fs::copy_file(source, bait, fs::copy_options::overwrite_existing);
    }
  }
  WriteWalkFile(w.user / "walk.play",
            "wait scene Office 300\nwait idle 200\ncheck log WALK: calls done\nsave 1\nload 1\nwait idle 200\n"
            "check session trigger qgames\nwait minigame TrainTravel 100\nclick skip\nwait minigame Wiretap 100\n"
            "click skip\nwait minigame Dance 200\n");
  run.before = testsupport::FolderStamps(w.root);

  const std::string log = run.dir->path("run.log");
  const testsupport::st_Command command{
      .args = {testprogram::ProgramPath().string()},
      .folder = w.data.string(),
      .env = {"QUILLANE_HEADLESS=1", "QUILLANE_INPUT=" + (w.user / "walk.play").string(),
              "QUILLANE_USER_DIR=" + w.user.string(), "SDL_AUDIODRIVER=dummy"},
      .out = log,
      .err = log};
  static_cast<testsupport::st_TracedRun&>(run) = testsupport::RunTraced(command, run.dir->path("files.trace"));
}

class ProgramNames : public testsupport::cl_OneStart<st_WalkRun, MakeAndRun> {};

TEST_F(ProgramNames, NoNameFromDataLeadsTheGameOutOfItsDataFolder) {
  const st_Walk& w = s_run->w;
  const std::string& lines = s_run->lines;
  EXPECT_TRUE(WIFEXITED(s_run->status) && WEXITSTATUS(s_run->status) == 0)
      << s_run->status << "\n" << lines.substr(lines.size() > 3000 ? lines.size() - 3000 : 0);
  EXPECT_EQ(lines.find("BAIT"), std::string::npos);

  // Judged by the names the program opened: none below the scratch folder outside the data and
  // user folders (but the data folder's parents, which finding it walks), and none of the walk's
  // anywhere else.
  const std::set<std::string> asked = testsupport::PathsOpenedElsewhere(s_run->record, w.data, w.user, w.root, "q_");
  EXPECT_TRUE(asked.empty()) << asked.size() << " outside, the first: " << *asked.begin();

  std::vector<std::string> errors;
  std::istringstream logLines(lines);
  for (std::string line; std::getline(logLines, line);)
    if (line.rfind("ERROR: ", 0) == 0) errors.push_back(line);
  // Each name that leads out is refused by the door's line (or, for a dance's stage, its own).
  const auto refused = [&](const std::string& text) {
    for (const std::string& line : errors) {
      if (line.find(text) == std::string::npos) continue;
      for (const char* cause : {"climbs out of the data folder", "is an absolute path", "holds a control character",
                                "holds a folder separator", "leads out of the data folder", "is refused (no folders"})
        if (line.find(cause) != std::string::npos) return true;
    }
    return false;
  };
  for (const std::string& text : w.refusals) EXPECT_TRUE(refused(text)) << text << " not refused";

  // Outside the data and user folders nothing was made, changed or removed.
  const auto elsewhere = [](auto files) {
    std::erase_if(files, [](const auto& file) {
      return file.first.rfind("1/2/3/4/data/", 0) == 0 || file.first.rfind("1/2/3/4/user/", 0) == 0 ||
             file.first == "files.trace" || file.first == "run.log";
    });
    return files;
  };
  EXPECT_EQ(elsewhere(testsupport::FolderStamps(w.root)), elsewhere(s_run->before));
}

// ---- the head checks

// Every head check of a file the program builds, refusing a file of every other kind the program
// writes: what the start left in the data and user folders (archives, caches, compiled
// characters, protocols, mini-game data, module files, savegames) and what earlier builds wrote
// (kept under tests/*/data/), each its own kind's whole and cut in half.
TEST_F(ProgramNames, EveryHeadCheckTakesTheProgramsFilesOfItsOwnKindAlone) {
  const struct {
    const char* kind;
    base::OwnHeadCheck check;
  } checks[] = {
      {"archive", base::cl_FileArchive::IsOwnHead},
      {"resource group cache", base::cl_ResourceMgr::IsOwnCacheHead},
      {"model cache", gfx::cl_Model::IsOwnCacheHead},
      {"skeleton protocol", base::cl_Skeleton::IsOwnProtocolHead},
      {"compiled scene", quillane::cl_Scene::IsOwnCompiledHead},
      {"scene protocol", quillane::cl_Scene::IsOwnProtocolHead},
      {"compiled character", quillane::cl_ActorDesc::IsOwnCompiledHead},
      {"texture set file", quillane::cl_ActorDesc::IsOwnSideFileHead},
      {"module file", KRX::IsOwnModuleFileHead},
      {"string test file", quillane::cl_EditorMenu::IsOwnStringFileHead},
      {"mini-game data file", quillane::cl_MinigameDataFile::IsOwnHead},
  };
  // The kind of each file the program wrote, by its name; files of no built kind (savegames, the
  // records of a skeleton or a mesh) only have to be refused.
  const auto kindOf = [](const fs::path& file) -> std::string {
    const std::string name = file.filename().string(), folder = file.parent_path().filename().string();
    const auto ends = [&](const char* tail) { return name.size() >= std::strlen(tail) && name.compare(name.size() - std::strlen(tail), std::string::npos, tail) == 0; };
    if (ends(".pak")) return "archive";
    if (ends(".cache")) return "resource group cache";
    if (ends(".bmo")) return "model cache";
    if (ends("_skeleton_protocol.txt")) return "skeleton protocol";
    if (ends("_protocol.txt")) return "scene protocol";
    if (ends(".bincode")) return "module file";
    if (ends(".sav")) return "savegame";
    if (ends(".skeleton") || ends(".mesh")) return "record";
    if (!ends(".dat")) return {};
    if (folder == "minigames") return "mini-game data file";
    if (folder == "characters" || name == "male.dat") return "compiled character";
    return "compiled scene";
  };
  std::vector<std::pair<fs::path, std::string>> files;
  const fs::path earlier = fs::path(QUILLANE_TEST_DIR).parent_path();
  for (const fs::path& folder : {s_run->w.data, s_run->w.user, earlier}) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const bool fixture = folder == earlier;
      if (!entry.is_regular_file() || (fixture && entry.path().parent_path().string().find("/data") == std::string::npos))
        continue;
      if (const std::string kind = kindOf(entry.path()); !kind.empty()) files.emplace_back(entry.path(), kind);
    }
  }
  std::set<std::string> kinds;
  for (const auto& [file, kind] : files) kinds.insert(kind);
  for (const char* kind : {"archive", "resource group cache", "model cache", "skeleton protocol", "compiled scene",
                           "scene protocol", "compiled character", "module file", "mini-game data file", "savegame"})
    EXPECT_TRUE(kinds.count(kind)) << "no " << kind << " to try the checks on";
  for (const auto& [file, kind] : files) {
    const std::string bytes = ReadFile(file);
    const auto head = reinterpret_cast<const unsigned char*>(bytes.data());
    const int size = static_cast<int>(std::min<size_t>(bytes.size(), base::kOwnHeadBytes));
    for (const auto& check : checks) {
      const bool own = kind == check.kind;
      EXPECT_EQ(check.check(head, size, static_cast<int64_t>(bytes.size())), own)
          << check.kind << " on " << kind << " " << file.string();
      if (own && bytes.size() > 1) {
        const int64_t half = static_cast<int64_t>(bytes.size() / 2);
        EXPECT_TRUE(check.check(head, static_cast<int>(std::min<int64_t>(half, size)), half)) << "half of " << file.string();
      }
    }
  }
}

}  // namespace
}  // namespace namewalk
