// A file the editors write that a modder may also edit by hand, edited by hand while its editor
// holds it: the editor reads it again before it writes, so the hand edit is kept or asked about,
// and a hand edit that left the file malformed is named with its line and never written over. The
// scene list has its own test (SceneManager); here the scene's project, a train level and a dance
// move list, each driven with the modder's hands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/app/KeyCode.h"
#include "crawler_fixture.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/levels/DanceEditor.h"
#include "quillane/editor/levels/TrainTravelEditor.h"
#include "quillane/scene/Scene.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

void HandEdit(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::trunc) << text; }

// A hand edit that reads ("<!-- … -->" added, the content as it was) and one that does not: an
// attribute's value without its quotes on line 2.
std::string Commented(const std::string& text) {
  const size_t root = text.find('<', text.rfind("?>") == std::string::npos ? 0 : text.rfind("?>"));
  return text.substr(0, root) + "<!-- edited by hand -->\n" + text.substr(root);
}
constexpr const char* kMalformed = "<Nodes>\n<Node Name=Paris/>\n</Nodes>\n";

// The train board's own level ("mine.xml", loaded, two stations added since) changed by hand: a
// save reads it again and asks, naming it; No leaves the hand edit byte for byte and Yes writes the
// board. Made malformed by hand, the save is refused with the line, and the file stays.
TEST_F(EditorCrawl, AHandEditedLevelIsAskedAboutAndAMalformedOneIsNotWrittenOver) {
  const fs::path level = m_data / kLevels / "mine.xml";
  const auto save = [&] {
    ASSERT_NO_FATAL_FAILURE(PopupEntry(900, 300, "Save"));
    Step();
    ASSERT_TRUE(Click("Ok")) << "no save browser";
    Step();
  };
  ASSERT_NO_FATAL_FAILURE(OpenBoard("mine.xml"));
  const std::string edited = Commented(ReadText(std::string(kLevels) + "mine.xml"));
  HandEdit(level, edited);
  for (const bool yes : {false, true}) {
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_EQ(Question(), "gui/minigames/traintravel/mine.xml was changed by another program since the editor read "
                         "it. Write the board over it?");
    ASSERT_TRUE(AnswerQuestion(yes));
    if (!yes) {
      EXPECT_EQ(ReadText(std::string(kLevels) + "mine.xml"), edited) << "written over without a Yes";
    }
  }
  EXPECT_EQ(ReadText(std::string(kLevels) + "mine.xml").find("edited by hand"), std::string::npos) << "Yes wrote nothing";
  EXPECT_FALSE(m_train->HasUnsavedChanges());

  PopupEntry(kStationX, kStationY, "AddNode");
  Step();
  HandEdit(level, kMalformed);
  ASSERT_NO_FATAL_FAILURE(save());
  EXPECT_EQ(Question(), "") << "asked over a file that does not read";
  EXPECT_EQ(ReadText(std::string(kLevels) + "mine.xml"), kMalformed);
  const std::string info = S(m_train->GetEditorInfo());
  EXPECT_NE(
      info.find("gui/minigames/traintravel/mine.xml: not written over: changed by another program and cannot be read"),
      std::string::npos)
      << info;
  EXPECT_NE(info.find("line 2"), std::string::npos) << info;
  EXPECT_TRUE(m_train->HasUnsavedChanges()) << "the board's work is kept";
}

// The dance editor's own move list ("mine.xml", played with L and recorded over) changed by hand:
// the save panel's "ok" under its name reads it again and asks; made malformed, "ok" writes nothing
// and the overlay names the line.
TEST_F(EditorCrawl, AHandEditedMoveListIsAskedAboutAndAMalformedOneIsNotWrittenOver) {
  const fs::path list = m_data / kDances / "mine.xml";
  const auto saveAsMine = [&] {
    Key('F');
    Step(0.0f);
    base::cl_Window* panel = Window("DanceEditor");
    ASSERT_NE(panel, nullptr) << "no save panel";
    ASSERT_NO_FATAL_FAILURE(Type(Below(panel, "dance_name"), "mine"));
    ASSERT_TRUE(PressMiddle(Below(panel, "ok")));
    Step(0.0f);
  };
  ASSERT_NO_FATAL_FAILURE(OpenRecording("mine.xml"));
  const std::string edited = Commented(ReadText(std::string(kDances) + "mine.xml"));
  HandEdit(list, edited);
  ASSERT_NO_FATAL_FAILURE(saveAsMine());
  EXPECT_EQ(Question(), "gui/minigames/dance/mine.xml was changed by another program since the editor read it. "
                        "Write the recording over it?");
  ASSERT_TRUE(AnswerQuestion(false));
  EXPECT_EQ(ReadText(std::string(kDances) + "mine.xml"), edited);

  HandEdit(list, "<Dance speed=\"1\">\n<Note dir=0 time=\"1\"/>\n</Dance>\n");
  ASSERT_TRUE(PressMiddle(Below(Window("DanceEditor"), "ok")));
  Step(0.0f);
  EXPECT_EQ(Question(), "") << "asked over a file that does not read";
  EXPECT_EQ(ReadText(std::string(kDances) + "mine.xml"), "<Dance speed=\"1\">\n<Note dir=0 time=\"1\"/>\n</Dance>\n");
  const std::string overlay = S(m_dance->GetOverlayText());
  EXPECT_NE(
      overlay.find("gui/minigames/dance/mine.xml: not written over: changed by another program and cannot be read"),
      std::string::npos)
      << overlay;
  EXPECT_NE(overlay.find("line 2"), std::string::npos) << overlay;
  EXPECT_TRUE(m_dance->HasUnsavedTaps()) << "the recording is kept";
}

// The Office's project changed by hand while its panel is open: the next frame reads it again, so
// the panel's next change keeps the hand-added locator; made malformed, the change is refused
// with the line and the file stays.
TEST_F(EditorCrawl, AHandEditedProjectIsReadAgainAndAMalformedOneIsNotWrittenOver) {
  const fs::path project = m_data / "Scenes/Office/ProjectFile.xml";
  ASSERT_NE(Open("Office"), nullptr) << Log();
  ASSERT_TRUE(Menu("Editor"));
  Step();
  std::string text = ReadText("Scenes/Office/ProjectFile.xml");
  const size_t locators = text.find("<Locators>");
  ASSERT_NE(locators, std::string::npos);
  text.insert(locators + 10, "<Locator label=\"ByHand\" x=\"1\" y=\"2\" z=\"3\" yaw=\"0\"/>");
  HandEdit(project, text);
  Step();
  ASSERT_TRUE(OpenBranch("ResourceList", "Locators"));
  ASSERT_TRUE(ClickEntry("ResourceList", "ByHand")) << "the panel does not show the hand-added locator";
  Step();
  ASSERT_TRUE(Click("Up"));
  Step();
  EXPECT_NE(ReadText("Scenes/Office/ProjectFile.xml").find("\"ByHand\""), std::string::npos);

  // Malformed: the status line and the panel name the line, and the panel's buttons are
  // disabled, Compile too; a press on them writes nothing.
  const std::string malformed = "<Project>\n<Locators><Locator label=Start/></Locators>\n</Project>\n";
  HandEdit(project, malformed);
  Step();
  const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
  EXPECT_TRUE(status.failure) << status.text;
  EXPECT_NE(status.text.find("line 2"), std::string::npos) << status.text;
  EXPECT_NE(DrawnWords().find("opening quote at line 2"), std::string::npos) << "the panel does not say why";
  for (const char* button : {"Compile", "Add", "Test"}) {
    ASSERT_NE(Window(button), nullptr) << button;
    EXPECT_TRUE(Window(button)->HasFlag(base::WF_DISABLED)) << button << " is live over a project that does not read";
    Click(button);
    Step();
  }
  EXPECT_EQ(ReadText("Scenes/Office/ProjectFile.xml"), malformed);
  EXPECT_FALSE(fs::exists(m_data / "Scenes/Office.dat.tmp"));
}

}  // namespace
}  // namespace editortest
