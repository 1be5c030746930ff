// scenec --shot FILE at what is no regular file: a named pipe or a device is written through as a
// shell's ">" would, or refused with the cause and exit code 1, and stays what it was; a link at
// the temporary name leaves the file it points to untouched.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/SpecialTargets.h"

namespace {

namespace fs = std::filesystem;

TEST(ScenecShot, APipeOrDeviceIsWrittenThroughOrRefusedAndALinkAtTheTemporaryNameIsNotFollowed) {
  testprogram::TempDir dir("quillane_scenec_shot");
  const fs::path data = dir.root() / "data", folder = data / "Scenes/Cove";
  fs::create_directories(folder);
  for (const char* file : {"navmesh.xml", "background.tga"})
    fs::copy_file(fs::path(QUILLANE_DATA_DIR) / "Scenes/Office" / file, folder / file);
  std::ofstream(folder / "ProjectFile.xml")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Project name=\"Cove\" w=\"1024\" h=\"640\">\n"
         "<BackgroundElements><Layer x=\"0\" y=\"0\" w=\"1024\" h=\"640\" label=\"background\" "
         "file=\"background.tga\" use_background_pixels=\"0\"/></BackgroundElements>\n"
         "<NavMeshes><NavMesh label=\"default\" file=\"navmesh.xml\"/></NavMeshes>\n</Project>\n";
  int index = 0;
  for (const testsupport::st_PictureTargetCase& kind : testsupport::kPictureTargetCases) {
    SCOPED_TRACE(kind.name);
    const std::string shot = dir.path("shot" + std::to_string(index++) + ".png");
    testsupport::cl_PictureTarget target(kind, shot);
    if (!target.WhyNot().empty()) {
      std::printf("%s: left out, %s\n", kind.name, target.WhyNot().c_str());
      continue;
    }
    const std::string log = dir.path("scenec.log");
    const int status = testsupport::Run(
        {.args = {QUILLANE_SCENEC, "--shot", shot, "Cove"}, .folder = data.string(), .out = log, .err = log});
    const std::string text = testprogram::ReadFile(log);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), kind.exitCode) << text;
    if (kind.says) {
      EXPECT_NE(text.find(kind.says), std::string::npos) << text;
    }
    EXPECT_EQ(target.Check(), "");
  }
}

}  // namespace

namespace {

// A project written with blanks around '=' and single quotes, as XML allows and other tools write
// it, compiles to the same scene as one written the engine's way: the layer's "file = ..." was
// read as an attribute named "file " and the scene compiled without its background, exit code 0.
TEST(ScenecProject, BlanksAroundEqualsAndSingleQuotesCompileTheSameScene) {
  testprogram::TempDir dir("quillane_scenec_syntax");
  const std::string layers[] = {
      "<Layer x=\"0\" y=\"0\" w=\"1024\" h=\"640\" label=\"background\" file=\"background.tga\" "
      "use_background_pixels=\"0\"/>",
      "<Layer x = \"0\" y\t=\t\"0\"\n\tw=\"1024\" h\n=\n\"640\" label=\"background\" file = \"background.tga\" "
      "use_background_pixels =\"0\"/>",
      "<Layer x='0' y='0' w='1024' h='640' label='background' file='background.tga' use_background_pixels='0'/>"};
  std::string compiled[3];
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(layers[i]);
    const fs::path data = dir.root() / ("data" + std::to_string(i)), folder = data / "Scenes/Cove";
    fs::create_directories(folder);
    for (const char* file : {"navmesh.xml", "background.tga"})
      fs::copy_file(fs::path(QUILLANE_DATA_DIR) / "Scenes/Office" / file, folder / file);
    std::ofstream(folder / "ProjectFile.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Project name=\"Cove\" w=\"1024\" h=\"640\">\n"
           "<BackgroundElements>" +
               layers[i] +
               "</BackgroundElements>\n"
               "<NavMeshes><NavMesh label=\"default\" file=\"navmesh.xml\"/></NavMeshes>\n</Project>\n";
    const std::string log = dir.path("scenec" + std::to_string(i) + ".log");
    const int status =
        testsupport::Run({.args = {QUILLANE_SCENEC, "Cove"}, .folder = data.string(), .out = log, .err = log});
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testprogram::ReadFile(log);
    compiled[i] = testprogram::ReadFile(data / "Scenes/Cove.dat");
  }
  ASSERT_GT(compiled[0].size(), 640u * 480u);  // the background's pixels are in it
  for (int i = 1; i < 3; ++i)
    EXPECT_TRUE(compiled[i] == compiled[0])
        << layers[i] << ": " << compiled[i].size() << " bytes against " << compiled[0].size();
}

}  // namespace
