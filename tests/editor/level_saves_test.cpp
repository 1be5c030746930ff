// What the level editors' saves keep and ask: a move list saved over keeps what stands around the
// list in its file, byte for byte; a value refused is said in red until the values are good; a
// name where a link to a missing file stands is no file to write over, in either editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/app/KeyCode.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "dance_editor_fixture.h"
#include "scene_editor_fixture.h"
#include "train_editor_fixture.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

// The demo's move list, its head comment and a comment added below it, loaded and recorded over
// with one tap. A speed refused is said in red; typed good, the question before nine moves are lost
// is asked without that line beside it, and Yes writes the tap with every byte around the list as
// it was. "Saved" goes to the log as to the overlay.
TEST_F(DanceEditorTest, ASaveKeepsWhatStandsAroundTheListAndARefusedLineGoesOnceTheValuesAreGood) {
  CopyFromData("gui/minigames/dance/demo.xml");
  const fs::path demo = m_data / "gui/minigames/dance/demo.xml";
  const std::string text = Slurp(demo);
  const std::string head = text.substr(0, text.find("<Dance"));
  ASSERT_NE(head.find("<!-- The dance on the ferry deck"), std::string::npos) << head;
  const std::string foot = "\n<!-- kept below the list too -->\n";
  std::ofstream(demo, std::ios::binary | std::ios::trunc) << text << foot.substr(1);
  const auto red = [this] {
    Step(0.0f);
    return RedPixels([this](int x, int y) { return Pixel(x, y); }, 0, 768 - 60, 1024, 768);
  };
  Tap('L');
  ASSERT_TRUE(ClickEntry("FileNames", "demo.xml"));
  ASSERT_TRUE(Click("Ok"));
  Step(0.0f);
  RecordOneTap();
  Tap('F');
  ASSERT_NE(Window("DanceEditor"), nullptr);
  Window("speed")->m_Value.set_string("abc");
  ASSERT_TRUE(Click("ok"));
  Step();
  EXPECT_NE(S(m_dance->GetOverlayText()).find("Speed \"abc\" is not a finite number above 0"), std::string::npos);
  EXPECT_GT(red(), 50);
  EXPECT_EQ(Question(), "");
  Window("speed")->m_Value.set_string("1.5");
  ASSERT_TRUE(Click("ok"));
  Step();
  EXPECT_TRUE(
      Question().ends_with("gui/minigames/dance/demo.xml holds 10 moves, the recording 1: 9 would be lost. "
                           "Write over it?"))
      << Question();
  EXPECT_EQ(S(m_dance->GetOverlayText()).find("Error"), std::string::npos) << S(m_dance->GetOverlayText());
  EXPECT_LT(red(), 5) << "the refusal still said under the question";
  ASSERT_TRUE(Click("button0"));
  Step();
  const std::string saved = Slurp(demo);
  EXPECT_EQ(saved.substr(0, head.size()), head);
  EXPECT_TRUE(saved.ends_with("</Dance>" + foot)) << saved;
  base::Variant list;
  ASSERT_TRUE(m_dance->ReadMinigameData(list, "gui/minigames/dance/demo.xml"));
  EXPECT_EQ(list.size(), 1) << saved;
  float speed = 0.0f;
  EXPECT_TRUE(list.get_attribute_float("speed", speed) && speed == 1.5f) << saved;
  EXPECT_NE(Log().find("Dance editor: Saved gui/minigames/dance/demo.xml\n"), std::string::npos) << Log();
}

// A link to a missing file where the typed name stands: the save asks nothing (there is no file to
// write over), makes the file in the folder the link names, keeps the link and says where; one into a
// folder that does not exist is refused in red, asking nothing, with the writer's cause.
TEST_F(DanceEditorTest, ASaveOverALinkToNothingAsksNothing) {
  const fs::path folder = m_data / "gui/minigames/dance";
  fs::create_directories(m_data / "elsewhere");
  fs::create_symlink("../../../elsewhere/made.xml", folder / "made.xml");
  fs::create_symlink("../../../gone/lost.xml", folder / "lost.xml");
  for (const char* name : {"made", "lost"}) {
    SCOPED_TRACE(name);
    RecordOneTap();
    Tap('F');
    Window("dance_name")->m_Value.set_string(name);
    ASSERT_TRUE(Click("ok"));
    Step();
    EXPECT_EQ(Question(), "");
    EXPECT_TRUE(fs::is_symlink(folder / (std::string(name) + ".xml")));
  }
  EXPECT_TRUE(fs::is_regular_file(m_data / "elsewhere/made.xml"));
  EXPECT_FALSE(fs::exists(m_data / "gone"));
  const std::string overlay = S(m_dance->GetOverlayText());
  EXPECT_NE(overlay.find("Error: gui/minigames/dance/lost.xml: the move list could not be saved: "), std::string::npos)
      << overlay;
  EXPECT_NE(Log().find("Dance editor: Saved gui/minigames/dance/made.xml; "), std::string::npos) << Log();
}

TEST_F(TrainEditorTest, ASaveOverALinkToNothingAsksNothing) {
  const fs::path folder = m_data / kLevels;
  fs::create_directories(m_data / "elsewhere");
  fs::create_symlink("../../../elsewhere/made.xml", folder / "made.xml");
  fs::create_symlink("../../../gone/lost.xml", folder / "lost.xml");
  Station(200, 300, "A");
  for (const char* name : {"made", "lost"}) {
    SCOPED_TRACE(name);
    Popup(800, 600, "SaveAs");
    Answer(name);
    EXPECT_EQ(Question(), "");
    EXPECT_TRUE(fs::is_symlink(folder / (std::string(name) + ".xml")));
  }
  EXPECT_TRUE(fs::is_regular_file(m_data / "elsewhere/made.xml"));
  EXPECT_FALSE(fs::exists(m_data / "gone"));
  const std::string said = S(m_train->GetMessage());
  EXPECT_EQ(said.rfind("gui/minigames/traintravel/lost.xml: the level could not be saved: ", 0), 0u) << said;
}

}  // namespace
}  // namespace editortest
