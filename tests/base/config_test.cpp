#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/app/SystemRoot.h"
#include "base/data/Variant.h"
#include "base/data/VariantTools.h"
#include "base/file/WriteResult.h"
#include "base/system.h"
#include "test_support.h"

namespace {

using testsupport::LogCapture;
using testsupport::TempDir;

// Runs the test with the working directory (the application path) in app/ and the user data path
// in user/ of a scratch folder.
class Config : public testing::Test {
 protected:
  void SetUp() override {
    m_oldCwd = std::filesystem::current_path();
    std::filesystem::create_directories(m_dir.path("app"));
    std::filesystem::create_directories(m_dir.path("user"));
    std::filesystem::current_path(m_dir.path("app"));
    m_system.SetUserDataPath(m_dir.path("user").c_str());
  }
  void TearDown() override { std::filesystem::current_path(m_oldCwd); }

  static std::string ConfigText(const char* quality) {
    return std::string("<?xml version=\"1.0\"?>\n<!-- the user's settings -->\n<Config>\n\t<Options>\n\t\t<Gfx>\n\t\t\t<GfxQuality Value=\"") +
           quality + "\"/>\n\t\t</Gfx>\n\t</Options>\n</Config>\n";
  }

  TempDir m_dir;
  std::filesystem::path m_oldCwd;
  base::cl_System m_system;
};

TEST_F(Config, UserFileFirstThenTheApplicationFolder) {
  EXPECT_EQ(std::string(base::sys::GetApplicationPath().c_str()),
            std::filesystem::canonical(m_dir.path("app")).string());
  m_dir.write("app/config.xml", ConfigText("1"));
  m_dir.write("user/config.xml", ConfigText("3"));
  ASSERT_TRUE(m_system.LoadConfig(nullptr));
  EXPECT_EQ(base::get_int(base::sys::GetOptionValue("Gfx/GfxQuality/Value")), 3);

  std::filesystem::remove(m_dir.path("user/config.xml"));
  ASSERT_TRUE(m_system.LoadConfig("config.xml"));
  EXPECT_EQ(base::get_int(base::sys::GetOptionValue("Gfx/GfxQuality/Value")), 1);

  // The system configuration is asked for as "Config.xml": the same file, whatever the case.
  base::Variant other;
  ASSERT_TRUE(base::sys::LoadConfig(other, "Config.xml"));
  EXPECT_STREQ(base::get_label(&other), "Config");

  std::filesystem::remove(m_dir.path("app/config.xml"));
  EXPECT_FALSE(base::sys::LoadConfig(other, nullptr));
}

TEST_F(Config, MalformedFileIsRejectedWithALogLine) {
  m_dir.write("user/config.xml", "<Config>\n\t<Options>\n");
  LogCapture log;
  base::Variant tree;
  EXPECT_FALSE(base::sys::LoadConfig(tree, nullptr));
  ASSERT_FALSE(log.get().empty());
  EXPECT_TRUE(log.contains("ERROR:"));
  EXPECT_TRUE(log.contains("config.xml"));
}

TEST_F(Config, OptionPaths) {
  EXPECT_EQ(base::sys::GetOptions(), nullptr);
  EXPECT_EQ(base::sys::GetOptionValue("Gfx/GfxQuality/Value"), nullptr);

  // A tree without "Options" gives null and stays without it.
  m_dir.write("user/config.xml", "<Config><Display Width=\"800\"/></Config>");
  ASSERT_TRUE(m_system.LoadConfig(nullptr));
  EXPECT_EQ(base::sys::GetOptionValue("Gfx/GfxQuality/Value"), nullptr);
  EXPECT_EQ(base::sys::GetOptions(), nullptr);
  EXPECT_EQ(base::sys::GetConfig().size(), 1);

  m_dir.write("user/config.xml", ConfigText("2"));
  ASSERT_TRUE(m_system.LoadConfig(nullptr));
  ASSERT_NE(base::sys::GetOptions(), nullptr);
  base::Variant* quality = base::sys::GetOptionValue("Gfx/GfxQuality/Value");
  ASSERT_NE(quality, nullptr);
  EXPECT_TRUE(quality->is_float());  // numbers read from XML are floats
  EXPECT_EQ(quality->get_int(), 2);
  EXPECT_EQ(base::sys::GetOptionValue(nullptr), nullptr);
  EXPECT_EQ(base::sys::GetOptionValue("Gfx/GfxQuality/Missing"), nullptr);
  EXPECT_EQ(base::sys::GetOptionValue("Sfx/MasterVolume/Value"), nullptr);
  EXPECT_EQ(base::sys::GetOptionValue("Gfx"), nullptr);  // names an attribute of "Options"
  EXPECT_EQ(base::sys::GetOptions()->size(), 1);        // nothing was added on the way
}

// Every writer of the configuration goes through SaveConfig: what a person wrote into the file by
// hand while the program ran (a value, a comment, the layout) is still there after it.
TEST_F(Config, SaveChangesOnlyTheNamedSettingsOfTheFileAsItStandsNow) {
  m_dir.write("user/config.xml", ConfigText("2"));
  ASSERT_TRUE(m_system.LoadConfig(nullptr));
  // By hand, after the program read it: a tweak, a comment, a single-quoted value.
  const std::string edited =
      "<?xml version=\"1.0\"?>\n<!-- the user's settings -->\n<Config>\n\t<!-- mine -->\n\t<Tweakables Debug_ScriptWarningLevel='2'/>\n"
      "\t<Options>\n\t\t<Gfx>\n\t\t\t<GfxQuality Value='2'   Type=\"Slider\"/>\n\t\t</Gfx>\n\t</Options>\n</Config>\n";
  m_dir.write("user/config.xml", edited);
  chmod(m_dir.path("user/config.xml").c_str(), 0444);

  base::sys::GetOptionValue("Gfx/GfxQuality/Value")->set_string("it's <4>");
  base::Variant& config = m_system.GetConfigTree();
  base::variant_get_attribute_by_path(config, "Display/Width", true)->set_int(800);
  base::variant_get_attribute_by_path(config, "Tweakables/Debug_ScriptWarningLevel", true)->set_int(0);
  EXPECT_TRUE(base::sys::SaveConfig(nullptr, {"Options/Gfx/GfxQuality/Value", "Display/Width", "Nowhere/Value"}));
  EXPECT_EQ(m_dir.read("user/config.xml"),
            "<?xml version=\"1.0\"?>\n<!-- the user's settings -->\n<Config>\n\t<!-- mine -->\n\t<Tweakables Debug_ScriptWarningLevel='2'/>\n"
            "\t<Options>\n\t\t<Gfx>\n\t\t\t<GfxQuality Value='it&apos;s &lt;4>'   Type=\"Slider\"/>\n\t\t</Gfx>\n\t</Options>\n"
            "\t<Display Width=\"800\"/>\n</Config>\n");
  EXPECT_FALSE(std::filesystem::exists(m_dir.path("app/config.xml")));  // written where the user's file is

  // Without a file of the user's the shipped one is the start, its comments kept.
  m_dir.write("app/shipped.xml", "<!-- shipped -->\n<Config><Display Width=\"1024\"/></Config>\n");
  EXPECT_TRUE(base::sys::SaveConfig("shipped.xml", {"Display/Width"}));
  EXPECT_EQ(m_dir.read("user/shipped.xml"), "<!-- shipped -->\n<Config><Display Width=\"800\"/></Config>\n");
  EXPECT_EQ(m_dir.read("app/shipped.xml"), "<!-- shipped -->\n<Config><Display Width=\"1024\"/></Config>\n");
}

TEST_F(Config, SaveLeavesAFileItCannotReadAsItIs) {
  LogCapture log;
  base::Variant& config = m_system.GetConfigTree();
  base::variant_get_attribute_by_path(config, "Display/Width", true)->set_int(800);
  const std::string broken = "<Config>\n\t<Display Width=\"640\">\n";
  m_dir.write("user/config.xml", broken);
  EXPECT_FALSE(base::sys::SaveConfig(nullptr, {"Display/Width"}));
  EXPECT_EQ(m_dir.read("user/config.xml"), broken);
  EXPECT_TRUE(log.contains("ERROR:")) << log.text("\n");
  EXPECT_TRUE(log.contains("line 2")) << log.text("\n");

  std::filesystem::remove(m_dir.path("user/config.xml"));
  std::filesystem::create_directories(m_dir.path("user/config.xml"));
  EXPECT_FALSE(base::sys::SaveConfig(nullptr, {"Display/Width"}));
  EXPECT_TRUE(std::filesystem::is_directory(m_dir.path("user/config.xml")));

  m_dir.write("app/config.xml", ConfigText("1"));
  m_system.SetUserDataPath(m_dir.path("gone/deeper").c_str());
  EXPECT_FALSE(base::sys::SaveConfig(nullptr, {"Display/Width"}));
  EXPECT_TRUE(log.contains("gone/deeper/config.xml")) << log.text("\n");
}

// A save refused says so in the box that follows naming the file once, with its cause, in every
// way it can be refused: a hand edit left the file malformed or too large to read, a folder
// stands in its place, its folder is read-only, the disk is full. The file stays as it was.
TEST_F(Config, ARefusedSaveNamesTheFileOnceWithItsCause) {
  base::variant_get_attribute_by_path(m_system.GetConfigTree(), "Display/Width", true)->set_int(800);
  const std::string file = m_dir.path("user/config.xml");
  const auto refusal = [] { return base::RefusalLine(base::sys::SaveConfig(nullptr, {"Display/Width"})); };
  const auto expectSaid = [&](const std::string& line, const std::string& cause) {
    size_t named = 0;
    for (size_t at = line.find("config.xml"); at != std::string::npos; at = line.find("config.xml", at + 1)) ++named;
    EXPECT_EQ(named, 1u) << line;
    EXPECT_NE(line.find(cause), std::string::npos) << line;
  };
  const std::string malformed = "<Config>\n<Display Width=640/>\n</Config>\n";
  m_dir.write("user/config.xml", malformed);
  expectSaid(refusal(), "line 2");
  EXPECT_EQ(m_dir.read("user/config.xml"), malformed);
  std::filesystem::resize_file(file, (64u << 20) + 1);
  expectSaid(refusal(), "too large");
  std::filesystem::remove(file);
  std::filesystem::create_directories(file);
  expectSaid(refusal(), "folder");
  std::filesystem::remove(file);

  m_dir.write("user/config.xml", ConfigText("1"));
  {
    testsupport::cl_FileSizeLimit full(16);
    expectSaid(refusal(), std::strerror(EFBIG));
  }
  const int status =
      testsupport::RunWithReadOnlyFolder(m_dir.path("user"), m_dir.path("lines.txt"), [&](std::string& line) {
        line = refusal();
        return true;
      });
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == testsupport::kNoReadOnlyMount)
    GTEST_SKIP() << "no private read-only mount here: " << m_dir.read("lines.txt");
  expectSaid(m_dir.read("lines.txt"), std::strerror(EROFS));
  EXPECT_EQ(m_dir.read("user/config.xml"), ConfigText("1"));
}

}  // namespace
