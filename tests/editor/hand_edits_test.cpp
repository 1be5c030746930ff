// A file the editors write that a modder may also edit by hand, edited by hand while its editor
// holds it: the editor reads it again before it writes, so the hand edit is kept or asked about,
// and a hand edit that left the file malformed is named with its line and never written over; and
// each list or file an editor shows, edited by hand while it is open, is taken as it now stands at
// its next load or Compile. The scene list and the actor list have their own tests (SceneManager,
// CharacterViewerTest); here the scene's project and the files it names, a train level and a dance
// move list, each driven with the modder's hands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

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

// ---- each list taken as it now stands at the next look

// Saved as editors save: the new text beside the file, renamed over it.
void SaveByHand(const fs::path& file, const std::string& text) {
  const fs::path saved = file.string() + ".saved";
  std::ofstream(saved, std::ios::binary | std::ios::trunc) << text;
  fs::rename(saved, file);
}

// The modder's "mine.xml" of folder (under data) edited by hand, each edit's text put in place of
// the first occurrence of its mark, and saved as editors save; a copy added by hand as "added.xml".
void EditMineByHand(const fs::path& data, const char* folder,
                    std::initializer_list<std::pair<std::string, std::string>> edits) {
  const fs::path mine = data / folder / "mine.xml";
  std::string text = Slurp(mine);
  for (const auto& [mark, edit] : edits) {
    const size_t at = text.find(mark);
    ASSERT_NE(at, std::string::npos) << mark;
    text.replace(at, mark.size(), edit);
  }
  SaveByHand(mine, text);
  fs::copy_file(mine, data / folder / "added.xml");
}

// The rows of the file browser on top: whether each of names is listed.
std::string Listed(base::cl_Window* browser, std::initializer_list<const char*> names) {
  base::cl_Window* list = browser ? Below(browser, "FileNames") : nullptr;
  std::string listed;
  for (const char* name : names) listed += std::string(name) + (list && Below(list, name) ? "+ " : "- ");
  return listed;
}

// The dance editor's move lists edited by hand while it holds one: the next load plays the list as
// it now stands, and its browser lists a list added or renamed by hand, not one taken out.
TEST_F(EditorCrawl, AMoveListEditedByHandIsTakenAtItsNextLoad) {
  m_dance = nullptr;
  ASSERT_TRUE(Menu("Dance"));
  Step();
  m_dance = dynamic_cast<quillane::cl_DanceMinigameEditor*>(Window("DanceGame"));
  ASSERT_NE(m_dance, nullptr);
  const auto load = [&](const char* list) {
    Key('L');
    Step(0.0f);
    ASSERT_NO_FATAL_FAILURE(Choose(list));
  };
  ASSERT_NO_FATAL_FAILURE(load("mine.xml"));
  ASSERT_EQ(m_dance->GetKeptNeeded(), 1);
  ASSERT_NO_FATAL_FAILURE(EditMineByHand(
      m_data, kDances, {{"needed=\"1\"", "needed=\"2\""}, {"</Dance>", "<Move dir=\"1\" time=\"2\"/></Dance>"}}));
  fs::copy_file(m_data / kDances / "demo.xml", m_data / kDances / "renamed.xml");
  Step();
  ASSERT_NO_FATAL_FAILURE(load("mine.xml"));
  EXPECT_EQ(m_dance->GetKeptNeeded(), 2) << "the list as first read";
  fs::remove(m_data / kDances / "mine.xml");
  Key('L');
  Step(0.0f);
  EXPECT_EQ(Listed(Dialog(), {"added.xml", "renamed.xml", "mine.xml"}), "added.xml+ renamed.xml+ mine.xml- ");
  ASSERT_NO_FATAL_FAILURE(Choose("added.xml"));
  EXPECT_EQ(std::string(m_dance->GetDanceName().c_str()), "added");
  EXPECT_EQ(m_dance->GetKeptNeeded(), 2);
}

// The train editor's levels edited by hand while it holds one: the next load shows the level as it
// now stands (a station renamed, one added), and its browser lists a level added by hand, not one
// taken out.
TEST_F(EditorCrawl, ALevelEditedByHandIsTakenAtItsNextLoad) {
  ASSERT_TRUE(Menu("TrainTravel"));
  Step();
  m_train = dynamic_cast<quillane::cl_TrainTravelEditor*>(Window("TrainTravelGame"));
  ASSERT_NE(m_train, nullptr);
  const auto load = [&](const char* level) {
    ASSERT_NO_FATAL_FAILURE(PopupEntry(900, 300, "Load"));
    Step();
    ASSERT_NO_FATAL_FAILURE(AnswerYesIfAsked());
    ASSERT_NO_FATAL_FAILURE(Choose(level));
    ASSERT_STREQ(m_train->GetGraphFile().c_str(), level) << Log();
  };
  const auto stations = [&] {
    std::string names;
    for (int i = 0; i < m_train->GetNodeCount(); ++i) names += std::string(m_train->GetNode(i).m_Name.c_str()) + " ";
    return names;
  };
  ASSERT_NO_FATAL_FAILURE(load("mine.xml"));
  ASSERT_EQ(stations(), "A B C D Exit E ");
  ASSERT_NO_FATAL_FAILURE(EditMineByHand(
      m_data, kLevels,
      {{"<Node Name=\"B\"", "<Node Name=\"Bercy\""},
       {"<Link", "<Node Name=\"Vaux\" X=\"300\" Y=\"500\" OriginDistance=\"3\" DestinationDistance=\"3\"/>\n<Link"}}));
  Step();
  ASSERT_NO_FATAL_FAILURE(load("mine.xml"));
  EXPECT_EQ(stations(), "A Bercy C D Exit E Vaux ");
  fs::remove(m_data / kLevels / "mine.xml");
  ASSERT_NO_FATAL_FAILURE(PopupEntry(900, 300, "Load"));
  Step();
  EXPECT_EQ(Listed(Dialog(), {"added.xml", "mine.xml"}), "added.xml+ mine.xml- ");
}

// The files the Office's project names, edited by hand while its panel is open: a nav mesh broken
// by hand refuses Compile naming its line, mended it is compiled; the project's name for it
// changed by hand to another file is the one compiled.
TEST_F(EditorCrawl, TheFilesAProjectNamesAreTakenAsTheyNowStandAtCompile) {
  ASSERT_NE(Open("Office"), nullptr) << Log();
  ASSERT_TRUE(Menu("Editor"));
  Step();
  const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
  const fs::path navmesh = m_data / "Scenes/Office/navmesh.xml";
  const std::string floor = ReadText("Scenes/Office/navmesh.xml");
  const auto compile = [&] {
    ASSERT_TRUE(Click("Compile"));
    Step();
  };
  SaveByHand(navmesh, "<mesh>\n<submeshes x=1/>\n</mesh>\n");
  Step();
  ASSERT_NO_FATAL_FAILURE(compile());
  EXPECT_TRUE(status.failure);
  EXPECT_TRUE(status.text.starts_with("Scenes/Office: not compiled: ")) << status.text;
  EXPECT_NE(status.text.find("line 2"), std::string::npos) << status.text;
  SaveByHand(navmesh, floor);
  Step();
  ASSERT_NO_FATAL_FAILURE(compile());
  EXPECT_FALSE(status.failure) << status.text;
  EXPECT_EQ(status.text, "Compiled Scenes/Office.dat");
  const std::string compiled = ReadText("Scenes/Office.dat");

  // The project names another floor (the old one gone): that one is compiled.
  std::string moved = floor;
  const size_t x = moved.find("<position x=\"-390\"");
  ASSERT_NE(x, std::string::npos);
  moved.replace(x, 18, "<position x=\"-380\"");  // the first vertex a little elsewhere
  std::ofstream(m_data / "Scenes/Office/floor2.xml") << moved;
  fs::remove(navmesh);
  std::string project = ReadText("Scenes/Office/ProjectFile.xml");
  project.replace(project.find("file=\"navmesh.xml\""), 18, "file=\"floor2.xml\"");
  SaveByHand(m_data / "Scenes/Office/ProjectFile.xml", project);
  Step();
  ASSERT_NO_FATAL_FAILURE(compile());
  EXPECT_FALSE(status.failure) << status.text;
  EXPECT_NE(ReadText("Scenes/Office.dat"), compiled) << "compiled from the old floor";
}

}  // namespace
}  // namespace editortest
