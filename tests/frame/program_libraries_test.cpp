// The files the program hands a library (the video library a video list's entry and
// PlayFullscreenVideo's video, the font library a private font, the sound library a sample and a
// stream, the window system the splash picture) are opened by the door alone, once per use and a
// regular file only, and the library takes them from it: in two starts of the program watched by
// strace, every such name holds an HLS playlist or an ffconcat list naming videos outside the data
// folder and a FIFO, or is a FIFO, a folder, a device, or a link a thread of the test swaps between
// two files of the data folder while the program runs. Each that is no file is refused with its
// line and the game plays on; no file a list names is opened, nothing outside the data folder is,
// and each name is opened once per use, never to wait. The test lets go of a library that waits on
// a FIFO (OpenPipesForWriting), so that the start runs on and the record names it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/FolderSnapshot.h"
#include "support/ProgramRun.h"
#include "support/SpecialTargets.h"
#include "support/TracedRun.h"

namespace libwalk {
namespace {

namespace fs = std::filesystem;
using testprogram::ReadFile;
using testsupport::Inside;

// ---- the cases

// Who takes a file from the program: where its names lie and how they end, and two files of its
// kind a swapped link points at.
struct st_Taker {
  const char* tag;  // in its names, q_<tag>_<kind>
  const char* what;
  const char* folder;  // in the data folder
  const char* suffix;
  const char* first;  // the link's targets, from the data folder (or absolute)
  const char* second;
};
const st_Taker kTakers[] = {
    {"P", "PlayFullscreenVideo", "movie", ".bik", "movie/intro.bik", "movie/credits.bik"},
    {"V", "a video list's entry", "movie", ".bik", "movie/intro.bik", "movie/credits.bik"},
    {"F", "a private font", "gui/fonts", ".ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
     "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"},
    {"S", "SFXPlaySound", "qlib", ".ogg", "sfx/door.ogg", "sfx/water.ogg"},
    {"T", "SFXPlayStream", "qlib", ".ogg", "msx/office.ogg", "msx/quay.ogg"},
};

// What stands at a name: a playlist naming a video by a climbing name, by an absolute one, or a
// FIFO outside; an ffconcat list naming both kinds of name, or (by a name of its own folder, the
// only kind its reader takes by default) a FIFO; a FIFO, a folder, a device; a swapped link.
const char* const kLibraryKinds[] = {"hls_up", "hls_abs", "hls_fifo", "concat_out", "concat_fifo",
                                     "fifo",   "folder",  "device",   "swap"};

// The door's words for what stood at a name of kind instead of a file; empty where any line that
// names the file will do (a list), null for the swapped link, which is read.
const char* DoorWords(const std::string& kind) {
  if (kind == "fifo") return "is a FIFO, not a file";
  if (kind == "folder") return "is a folder, not a file";
  if (kind == "device") return "is a device, not a file";
  return kind == "swap" ? nullptr : "";
}

struct st_Case {
  const st_Taker* taker = nullptr;
  std::string kind, stem, name;  // name: from the data folder
  fs::path path;                 // absolute
  std::string Label() const { return std::string(taker->tag) + " " + kind + " (" + taker->what + ", " + name + ")"; }
};

void WriteLibFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The scratch folder: the data copy and the user folder one below it, so that a name climbing two
// folders out of the data's lands inside it; what the start expects.
struct st_Libraries : testsupport::st_TracedFolders {
  std::vector<st_Case> cases;
  std::vector<std::string> pipes;  // every FIFO made
  std::vector<testsupport::st_SwappedLink> links;
  std::vector<std::string> left;  // cases that could not be made here, and why

  // A video of the data copied to path: what a list's name reaches there, were it followed.
  void Bait(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file(data / "movie/intro.bik", path, fs::copy_options::overwrite_existing);
  }
  void Fifo(const fs::path& path) {
    fs::create_directories(path.parent_path());
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    pipes.push_back(path.string());
  }

  // The case of taker by kind, made; false when it cannot be made here.
  bool Make(const st_Taker& taker, const std::string& kind) {
    st_Case c;
    c.taker = &taker;
    c.kind = kind;
    c.stem = std::string("q_") + taker.tag + "_" + kind;
    c.name = std::string(taker.folder) + "/" + c.stem + taker.suffix;
    c.path = data / c.name;
    fs::create_directories(c.path.parent_path());
    // A name that climbs out of the folder of the list: one more ".." than the folder is deep.
    std::string up = "../";
    for (const char ch : std::string(taker.folder))
      if (ch == '/') up += "../";
    up += "../" + c.stem;
    const fs::path folder = c.path.parent_path();
    const fs::path climbing = (folder / (up + "_seg_up.ogv")).lexically_normal();
    const fs::path absolute = outside / (c.stem + "_seg_abs.ogv");
    if (kind == "hls_up" || kind == "hls_abs" || kind == "hls_fifo") {
      fs::path segment = kind == "hls_up" ? climbing : absolute;
      if (kind == "hls_fifo") segment = outside / (c.stem + "_seg_fifo.ogv");
      kind == "hls_fifo" ? Fifo(segment) : Bait(segment);
      WriteLibFile(c.path,
                   "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:4.0,\n" +
                       (kind == "hls_up" ? up + "_seg_up.ogv" : segment.string()) + "\n#EXT-X-ENDLIST\n");
    } else if (kind == "concat_out") {
      Bait(climbing);
      Bait(absolute);
      WriteLibFile(c.path, "ffconcat version 1.0\nfile '" + up + "_seg_up.ogv'\nduration 4\nfile '" +
                               absolute.string() + "'\nduration 4\n");
    } else if (kind == "concat_fifo") {
      const fs::path segment = folder / (c.stem + "_seg.ogv");
      Fifo(segment);
      WriteLibFile(c.path, "ffconcat version 1.0\nfile " + c.stem + "_seg.ogv\nduration 4\n");
    } else if (kind == "fifo") {
      Fifo(c.path);
    } else if (kind == "folder") {
      fs::create_directories(c.path / "inside");
    } else if (kind == "device") {
      // Where the system lets a test make one (root, a file system that honours devices).
      if (!testsupport::MakeMemoryDevice(c.path.string(), 3)) {
        left.push_back(c.Label() + ": no device made here (" + std::strerror(errno) + ")");
        return false;
      }
      const int fd = open(c.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        left.push_back(c.Label() + ": the device made here does not open (" + std::strerror(errno) + ")");
        fs::remove(c.path);
        return false;
      }
      close(fd);
    } else {  // swap: between two files of the data folder beside the name
      const auto source = [&](const char* from) { return from[0] == '/' ? fs::path(from) : data / from; };
      const std::string a = c.stem + "_a" + taker.suffix, b = c.stem + "_b" + taker.suffix;
      fs::copy_file(source(taker.first), folder / a);
      fs::copy_file(source(taker.second), folder / b);
      links.push_back({c.path.string(), a, b});
    }
    cases.push_back(c);
    return true;
  }
};

// The one start with every case the tests below judge, and the start in a window that shows the
// splash picture, a FIFO there.
struct st_LibraryRun {
  std::unique_ptr<testprogram::TempDir> dir;
  st_Libraries l;
  std::string skip;        // why no start could be made here
  std::string splashSkip;  // why the start in a window could not be made here
  testsupport::st_TracedRun game, splash;
  fs::path splashPath;
  long swaps = 0;
  std::map<std::string, std::string> before, after;  // every file below the scratch folder
};

// The script that plays every case's name, each after a line that says which: the videos to
// their ends, the list's last.
std::string WalkScript(const std::vector<st_Case>& cases) {
  std::string walk = "function OnTrigger_qlibraries()\n";
  for (const st_Case& c : cases) {
    const std::string tag = c.taker->tag;
    const std::string say = "  Log(\"CASE: " + tag + " " + c.kind + "\")\n";
    if (tag == "P") walk += say + "  PlayFullscreenVideo(\"" + c.name + "\")\n";
    if (tag == "S") walk += say + "  SFXPlaySound(\"" + c.name + "\", \"" + c.stem + "\", \"GUI\")\n";
    if (tag == "T") walk += say + "  SFXPlayStream(\"" + c.name + "\", \"" + c.stem + "\", \"MUSIC\")\n";
  }
  return walk + "  Log(\"CASE: V list\")\n  PlayFullscreenVideo(\"Movie/q_list.xml\")\n" +
         "  Log(\"LIBRARIES: calls done\")\nend\n";
}

// The video list whose entries are the V cases' names.
std::string VideoList(const std::vector<st_Case>& cases) {
  std::string list = "<List>";
  for (const st_Case& c : cases)
    if (std::strcmp(c.taker->tag, "V") == 0) list += "<Entry Filename=\"" + c.name + "\"/>";
  return list + "</List>";
}

void MakeLibraryStarts(st_LibraryRun& run) {
  if (run.skip = testsupport::WhyNoTracedStart(); !run.skip.empty()) return;
  for (const st_Taker& taker : kTakers)
    for (const char* target : {taker.first, taker.second})
      if (target[0] == '/' && !fs::exists(target)) return void(run.skip = std::string("no ") + target + " here");
  run.dir = std::make_unique<testprogram::TempDir>("quillane_libraries");
  st_Libraries& l = run.l;
  static_cast<testsupport::st_TracedFolders&>(l) = testsupport::MakeTracedFolders(run.dir->root(), "1");
  for (const st_Taker& taker : kTakers)
    for (const char* kind : kLibraryKinds) l.Make(taker, kind);

  // The private fonts load with the resource table, before the game.
  std::string fonts;
  for (const st_Case& c : l.cases)
    if (std::strcmp(c.taker->tag, "F") == 0)
      fonts += "\t<DXFont label=\"" + c.stem + "\" file=\"" + c.stem + "\" system=\"0\" size=\"16\"/>\n";
  std::string table = ReadFile(l.data / "resources.xml");
  table.insert(table.rfind("</Resources>"), fonts);
  WriteLibFile(l.data / "resources.xml", table);

  // The Office plays the rest when the play triggers it, its greeting talk passed.
  std::string campaign = ReadFile(l.data / "Scripts/campaign.lua");
  campaign.replace(campaign.find("function Startup()\n"), 19,
                   "function Startup()\n  SetValue(\"Office/Greeted\", 1)\n");
  WriteLibFile(l.data / "Scripts/campaign.lua", campaign);
  WriteLibFile(l.data / "Movie/q_list.xml", VideoList(l.cases));
  // A scene's trigger runs on a game thread, which waits for each video to end.
  WriteLibFile(l.data / "Scripts/Scenes/Office.lua",
               ReadFile(l.data / "Scripts/Scenes/Office.lua") + WalkScript(l.cases));
  testprogram::WriteUserConfig(l.user.string(), {{"<DevTools ShowIntroMovies=\"1\"/>",
                                                  "<DevTools ShowIntroMovies=\"0\" QuickLaunch=\"game\"/>"}});
  EXPECT_NE(ReadFile(l.user / "config.xml").find("QuickLaunch"), std::string::npos);
  // The game goes on after the calls: the list played out, the game idle and saved.
  WriteLibFile(l.user / "libraries.play",
               "wait scene Office 300\nwait idle 200\ncheck session trigger qlibraries\nwait check log CASE: V list\n"
               "wait check log LIBRARIES: calls done\nwait idle 200\nsave 1\n");

  // The splash picture, shown only in a window, is a FIFO for the second start.
  run.splashPath = l.data / "loca/English/splash_screen.bmp";
  fs::remove(run.splashPath);
  l.Fifo(run.splashPath);
  const fs::path splashUser = l.root / "1/splash_user";
  testprogram::WriteUserConfig(splashUser.string(), {{"ShowIntroMovies=\"1\"", "ShowIntroMovies=\"0\""}});

  run.before = testsupport::FolderStamps(l.root);
  {
    const auto opener = testsupport::OpenPipesForWriting(l.pipes);
    const auto swapper = testsupport::SwapLinks(l.links);
    const std::string log = run.dir->path("game.log");
    run.game = testsupport::RunTraced(
        {.args = {testprogram::ProgramPath().string()},
         .folder = l.data.string(),
         .env = {"QUILLANE_HEADLESS=1", "QUILLANE_INPUT=" + (l.user / "libraries.play").string(),
                 "QUILLANE_USER_DIR=" + l.user.string(), "SDL_AUDIODRIVER=dummy", "QUILLANE_SKIP_PIXELS=1"},
         .out = log,
         .err = log},
        run.dir->path("game.trace"));
    run.swaps = swapper->Rounds();

    if (testsupport::FindProgram("Xvfb").empty()) {
      run.splashSkip = "no Xvfb here: the splash is shown only in a window";
    } else {
      testsupport::cl_XServer x;
      if (!x.Start(1280, 1024)) {
        run.splashSkip = "Xvfb did not start";
      } else {
        std::vector<std::string> env = testprogram::WindowEnvironment(x);
        env.insert(env.end(),
                   {"QUILLANE_FRAMES=30", "QUILLANE_USER_DIR=" + splashUser.string(), "SDL_AUDIODRIVER=dummy"});
        const std::string splashLog = run.dir->path("splash.log");
        run.splash = testsupport::RunTraced({.args = {testprogram::ProgramPath().string()},
                                             .folder = l.data.string(),
                                             .env = env,
                                             .out = splashLog,
                                             .err = splashLog},
                                            run.dir->path("splash.trace"));
      }
    }
  }
  run.after = testsupport::FolderStamps(l.root);
  for (const std::string& why : l.left) std::printf("left out: %s\n", why.c_str());
}

// The calls of a record by the paths they name, as the names read.
std::map<std::string, std::vector<testsupport::st_FileCall>> CallsByPath(const std::string& record,
                                                                         const fs::path& cwd) {
  std::map<std::string, std::vector<testsupport::st_FileCall>> byPath;
  for (const testsupport::st_FileCall& call : testsupport::FileCalls(record, cwd))
    for (const std::string& path : call.paths) byPath[fs::path(path).lexically_normal().string()].push_back(call);
  return byPath;
}

// The end of a log, for a message.
std::string Tail(const std::string& lines) { return lines.substr(lines.size() > 3000 ? lines.size() - 3000 : 0); }

// Where a start that stood still stood: after the log's last "CASE:" line, at its last line.
std::string StoodAt(const std::string& lines) {
  const auto lineAt = [&](size_t at) { return "\"" + lines.substr(at, lines.find('\n', at) - at) + "\""; };
  const size_t last = lines.find_last_not_of('\n');
  const size_t at = lines.rfind("CASE: ");
  return (at == std::string::npos ? "before the first case" : "after " + lineAt(at)) + ", the log's last line " +
         lineAt(last == std::string::npos ? 0 : lines.rfind('\n', last) + 1);
}

// What is wrong with how the record's calls opened the name at path, handed to be played once:
// an open that would wait on a FIFO (all but the door's), a second open (exact: not one), any
// open of another name holding stem, the mark of every name made for it (what its list names,
// what a library guesses beside it), each on a line of its own. Empty when all holds.
std::string WrongOpens(const std::map<std::string, std::vector<testsupport::st_FileCall>>& calls, const fs::path& path,
                       const std::string& stem, bool exact) {
  std::string wrong;
  size_t opens = 0;
  for (const auto& [name, made] : calls) {
    if (fs::path(name).filename().string().find(stem) == std::string::npos) continue;
    for (const testsupport::st_FileCall& call : made) {
      const std::string line = testsupport::Unhex(call.line);
      if (name != path.string()) {
        wrong += "\n  a library opened a name it was not handed: " + line;
      } else if (++opens, !call.nonBlocking) {
        wrong += "\n  opened by name, as what would wait on a FIFO there opens (not the door): " + line;
      }
    }
  }
  if (opens > 1) wrong += "\n  " + std::to_string(opens) + " opens: opened again where the door's open was to be read";
  if (exact && opens == 0) wrong += "\n  never opened by the door";
  return wrong;
}

// Whether some "ERROR:" line of lines names stem (with words, when given).
bool Refused(const std::string& lines, const std::string& stem, const std::string& words) {
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ERROR: ", 0) == 0 && line.find(stem) != std::string::npos && line.find(words) != std::string::npos)
      return true;
  return false;
}

class ProgramLibraries : public testsupport::cl_OneStart<st_LibraryRun, MakeLibraryStarts> {};

// Each name that holds no file is refused with its line, a list with a line that names it, the
// swapped link is played without one, and the game plays on to the last step of the play.
TEST_F(ProgramLibraries, EachNameThatHoldsNoFileIsRefusedWithItsLineAndTheGamePlaysOn) {
  const testsupport::st_TracedRun& game = s_run->game;
  const std::string tail = Tail(game.lines);
  ASSERT_NE(game.status, -1) << "the program stood still " << StoodAt(game.lines) << "\n" << tail;
  EXPECT_TRUE(WIFEXITED(game.status) && WEXITSTATUS(game.status) == 0) << game.status << "\n" << tail;
  EXPECT_NE(game.lines.find("LIBRARIES: calls done"), std::string::npos) << tail;
  for (const st_Case& c : s_run->l.cases) {
    const char* words = DoorWords(c.kind);
    if (words)
      EXPECT_TRUE(Refused(game.lines, c.stem, words)) << c.Label() << ": no \"ERROR:\" line names it " << words;
    else
      EXPECT_FALSE(Refused(game.lines, c.stem, ""))
          << c.Label() << ": refused, though two files of the data swap there";
  }
  EXPECT_GT(s_run->swaps, 0);
}

// Judged by the calls strace saw: each name was opened at most once per use, never to wait (the
// door's open, which tells a file from what is none), the swapped link's exactly once; no other
// name of a case's was opened (what a list names, what a library guesses beside a file), nor
// anything outside the data and user folders; and nothing outside them was made, changed or
// removed.
TEST_F(ProgramLibraries, NoLibraryOpensAFileItFindsNamedOrWaitsOnOneThatIsNoFile) {
  const st_Libraries& l = s_run->l;
  const auto calls = CallsByPath(s_run->game.record, l.data);
  for (const st_Case& c : l.cases)
    if (const std::string wrong = WrongOpens(calls, c.path, c.stem, c.kind == "swap"); !wrong.empty())
      ADD_FAILURE() << c.Label() << ":" << wrong;
  const std::set<std::string> asked =
      testsupport::PathsOpenedElsewhere(s_run->game.record, l.data, l.user, l.root, "q_");
  EXPECT_TRUE(asked.empty()) << asked.size() << " outside, the first: " << *asked.begin();

  const auto elsewhere = [](auto files) {
    std::erase_if(files, [](const auto& file) {
      return file.first.rfind("1/data/", 0) == 0 || file.first.rfind("1/user/", 0) == 0 ||
             file.first.rfind("1/splash_user/", 0) == 0 || file.first == "game.trace" || file.first == "game.log" ||
             file.first == "splash.trace" || file.first == "splash.log";
    });
    return files;
  };
  EXPECT_EQ(elsewhere(s_run->after), elsewhere(s_run->before));
}

// The splash picture, shown in a window before anything loads, is a FIFO: refused by the door's
// line, never opened to wait, and the program runs its frames.
TEST_F(ProgramLibraries, TheSplashPictureIsOpenedByTheDoorAloneAndAFifoThereIsRefused) {
  if (!s_run->splashSkip.empty()) GTEST_SKIP() << s_run->splashSkip;
  const testsupport::st_TracedRun& splash = s_run->splash;
  ASSERT_NE(splash.status, -1) << "the program stood still " << StoodAt(splash.lines);
  EXPECT_TRUE(WIFEXITED(splash.status) && WEXITSTATUS(splash.status) == 0) << splash.status << "\n"
                                                                           << Tail(splash.lines);
  EXPECT_NE(splash.lines.find("Frame loop ended after 30 frames"), std::string::npos) << Tail(splash.lines);
  EXPECT_TRUE(Refused(splash.lines, "splash_screen.bmp", "is a FIFO, not a file")) << Tail(splash.lines);
  const std::string wrong =
      WrongOpens(CallsByPath(splash.record, s_run->l.data), s_run->splashPath, "splash_screen", false);
  EXPECT_TRUE(wrong.empty()) << "the splash picture:" << wrong;
  const st_Libraries& l = s_run->l;
  const std::set<std::string> asked =
      testsupport::PathsOpenedElsewhere(splash.record, l.data, l.root / "1/splash_user", l.root, "q_");
  EXPECT_TRUE(asked.empty()) << asked.size() << " outside, the first: " << *asked.begin();
}

}  // namespace
}  // namespace libwalk
