// The files the game hands a library (a video to FFmpeg, a private font to FreeType), in one start
// of the program on a copy of the demo: the intro's video list names a playlist whose segment lies
// outside the data folder, then a pipe, then the intro itself; the resource table names a private
// font that is a pipe and one that is a font file. Each file is opened by the door once and only
// as a file, and the library gets its bytes: the start goes on to the root menu with one line for
// each refusal, and nothing outside the data folder is opened (watched there). Before, the pipe
// font held the start for good, and FFmpeg opened the playlist's segment by itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/OpenWatch.h"
#include "support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

TEST(ProgramLibraryFiles, WhatIsNoFileOrNamesOtherFilesIsRefusedAndTheStartGoesOn) {
  if (!fs::exists(testprogram::ProgramPath())) GTEST_SKIP() << "program not built";
  if (!fs::exists(fs::path(QUILLANE_DATA_DIR) / "movie/intro.bik")) GTEST_SKIP() << "no generated demo data";
  testprogram::TempDir dir("quillane_libfiles");
  const fs::path data = dir.root() / "data", user = dir.root() / "user", outside = dir.root() / "outside";
  testsupport::CopyDemoData(QUILLANE_DATA_DIR, data);
  fs::create_directories(outside);
  fs::copy_file(data / "movie/intro.bik", outside / "seg.ogv");

  std::ofstream(data / "movie/list.bik")
      << "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\n../../outside/seg.ogv\n#EXT-X-ENDLIST\n";
  ASSERT_EQ(mkfifo((data / "movie/pipe.bik").c_str(), 0600), 0);
  std::ofstream(data / "Movie/intro.xml")
      << "<Intro><Entry Filename=\"movie/list.bik\"/><Entry Filename=\"movie/pipe.bik\"/>"
         "<Entry Filename=\"movie/intro.bik\"/></Intro>";
  fs::create_directories(data / "gui/fonts");
  ASSERT_EQ(mkfifo((data / "gui/fonts/Pipe Face.ttf").c_str(), 0600), 0);
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", data / "gui/fonts/DejaVu Serif.ttf");
  std::string table = testprogram::ReadFile(data / "resources.xml");
  const size_t at = table.find("<Resources>");
  ASSERT_NE(at, std::string::npos);
  table.insert(at + 11, "<DXFont label=\"q_pipe\" file=\"Pipe Face\" system=\"0\" size=\"16\"/>"
                        "<DXFont label=\"q_serif\" file=\"DejaVu Serif\" system=\"0\" size=\"16\"/>");
  std::ofstream(data / "resources.xml", std::ios::binary | std::ios::trunc) << table;
  testprogram::WriteUserConfig(user.string(), {});
  std::ofstream(user / "start.play") << "wait state RootMenu 300\n";

  testsupport::cl_OpenWatch watch(outside.string());
  ASSERT_TRUE(watch.IsWatching());
  const std::string log = dir.path("run.log");
  const int status = testprogram::RunProgram(
      {"QUILLANE_HEADLESS=1", "SDL_AUDIODRIVER=dummy", "QUILLANE_INPUT=" + (user / "start.play").string()},
      user.string(), log);
  const std::string text = testprogram::ReadFile(log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << text;
  EXPECT_NE(text.find("GameFrame: state RootMenu"), std::string::npos) << text;
  EXPECT_EQ(watch.Opened(), std::vector<std::string>());

  std::vector<std::string> errors;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("ERROR: ", 0) == 0) errors.push_back(line);
  EXPECT_EQ(errors,
            (std::vector<std::string>{
                "ERROR: DXFont: private font 'gui\\fonts\\Pipe Face.ttf' is a FIFO, not a file; a default face is used",
                "ERROR: video 'movie/list.bik': hls (Apple HTTP Live Streaming) is not a container the game plays; "
                "it is skipped",
                "ERROR: Movie/intro.xml: Entry Filename 'movie/pipe.bik' is a FIFO, not a file; skipped"}))
      << text;
  EXPECT_NE(text.find("Warning: DXFont 'Pipe Face': private font file gui\\fonts\\Pipe Face.ttf not registered"),
            std::string::npos);
  EXPECT_EQ(text.find("DejaVu Serif.ttf not registered"), std::string::npos);
}

}  // namespace
