// The scene list and the scene manager: folders offered by "Add", the byte-wise order, removal,
// "Edit", a name left empty, the file written after each change, read back and written again
// alike, a folder standing where the file should be, and kills of a writer in mid-save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "editor_fixture.h"
#include "graphics/draw/Draw.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/SceneList.h"
#include "quillane/editor/SceneManager.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/scene/Scene.h"
#include "quillane/settings/TweakSettings.h"
#include "scene_editor_fixture.h"
#include "support/KillSaver.h"
#include "write_faults.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using quillane::cl_Editor;

std::vector<std::string> ListLabels(const base::Variant& list) {
  std::vector<std::string> labels;
  for (int i = 0; i < list.size(); ++i) {
    base::tString<base::BaseString> label;
    if (list[i].get_attribute_string("label", label)) labels.emplace_back(label.c_str());
  }
  return labels;
}

std::vector<std::string> FileLabels(const char* file) {
  base::Variant list;
  if (quillane::ReadSceneList(list, base::ToolPath(file)) != base::xml::READ_OK) return {"(unreadable)"};
  return ListLabels(list);
}

base::Variant Answer(const char* name) {
  base::Variant answer;
  answer.set_element("NewScene");
  answer.attribute("name")->set_string(name);
  return answer;
}

class SceneManager : public EditorTest {
 protected:
  // The manager opened from the menu, drawn once.
  quillane::cl_SceneManagerPanel* OpenManager() {
    if (!Menu("Manager")) return nullptr;
    Step();
    return dynamic_cast<quillane::cl_SceneManagerPanel*>(m_frame->GetSystemGUI()->FindChild("Scene Manager"));
  }
};

TEST_F(SceneManager, AddOffersOnlyUnlistedFoldersAndOkWritesTheSortedList) {
  std::ofstream(m_data / "Scenes/readme.txt") << "a file, never a scene";
  fs::create_directories(m_data / "Scenes/Attic");
  quillane::cl_SceneManagerPanel* manager = OpenManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(Rows("SceneList"), (std::vector<std::string>{"Office", "Quay", "Stage"}));
  ASSERT_TRUE(Click("Add"));
  Step();
  std::vector<gfx::st_DrawnText> texts;
  gfx::TraceDrawnText(&texts);
  Step();
  gfx::TraceDrawnText(nullptr);
  EXPECT_EQ(Rows("SceneNames"), (std::vector<std::string>{"Attic", "Test"}));
  ASSERT_EQ(m_frame->GetSystemGUI()->GetModalWindows().size(), 1u);
  // The list says what it offers, under it and above the buttons.
  const base::st_ScreenRect list = Window("SceneNames")->m_AbsRect, ok = Window("Ok")->m_AbsRect;
  int captions = 0;
  for (const gfx::st_DrawnText& t : texts)
    if (t.text.starts_with("Folders of Scenes/ not yet listed")) {
      ++captions;
      EXPECT_GE(t.top, list.bottom);
      EXPECT_LE(t.bottom, ok.top);
      EXPECT_LE(t.right, list.right);
    }
  EXPECT_EQ(captions, 1);
  ASSERT_TRUE(ClickEntry("SceneNames", "Test"));
  ASSERT_TRUE(Click("Ok"));
  Step();
  EXPECT_TRUE(m_frame->GetSystemGUI()->GetModalWindows().empty());
  EXPECT_EQ(Window("SceneNames"), nullptr);
  EXPECT_EQ(FileLabels("scenes/scenes.xml"), (std::vector<std::string>{"Office", "Quay", "Stage", "Test"}));
  EXPECT_EQ(Rows("SceneList"), (std::vector<std::string>{"Office", "Quay", "Stage", "Test"}));
  // Cancel adds nothing.
  ASSERT_TRUE(Click("Add"));
  Step();
  EXPECT_EQ(Rows("SceneNames"), (std::vector<std::string>{"Attic"}));
  ASSERT_TRUE(Click("Cancel"));
  Step();
  EXPECT_EQ(ListLabels(cl_Editor::GetSceneList()).size(), 4u);
}

// A row of the manager's list and of the Add dialog's takes a press anywhere across the list, not
// only over its name; a double click on a row is the dialog's main button: the Add dialog's "Ok",
// the manager's "Edit".
TEST_F(SceneManager, ARowTakesAPressAcrossTheListAndADoubleClickTakesIt) {
  ASSERT_NE(OpenManager(), nullptr);
  const auto pressRight = [this](const char* control, const char* row, bool twice) {
    base::cl_Window* list = Window(control);
    const base::cl_Window* line = list ? Below(list, row) : nullptr;
    ASSERT_NE(line, nullptr) << row;
    const int x = static_cast<int>(list->m_AbsRect.right) - 24;  // clear of the scroll bar
    const int y = static_cast<int>((line->m_AbsRect.top + line->m_AbsRect.bottom) / 2);
    ASSERT_GT(x, static_cast<int>(line->m_AbsRect.left) + 100) << "the press is not beside the name";
    Mouse(base::ICMD::MOUSE_MOVE, x, y);
    Mouse(base::ICMD::LEFT_DOWN, x, y);
    Mouse(base::ICMD::LEFT_UP, x, y);
    Step();
    EXPECT_STREQ(list->GetSelectedLabel().c_str(), row) << control;
    if (!twice) return;
    Mouse(base::ICMD::LEFT_DOWN, x, y);
    Mouse(base::ICMD::LEFT_UP, x, y);
    Step();
  };
  pressRight("SceneList", "Quay", false);
  ASSERT_TRUE(Click("Add"));
  Step();
  pressRight("SceneNames", "Test", true);
  EXPECT_EQ(Window("SceneNames"), nullptr) << "the dialog took the row and closed";
  Step();
  const std::vector<std::string> listed = ListLabels(cl_Editor::GetSceneList());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "Test"), listed.end()) << "Test not added";
  Step(0.5f);
  pressRight("SceneList", "Quay", true);
  ASSERT_NE(cl_Editor::GetEditedScene(), nullptr);
  EXPECT_EQ(std::string(cl_Editor::GetEditedScene()->GetName().c_str()), "Quay");
  EXPECT_EQ(Window("SceneList"), nullptr);
}

// A folder no one could tell from another on its row (blanks only, a blank first, a dot first) is
// not offered, and the dialog names it; a folder whose name is too long for its compiled file is
// refused at Ok with the reason, the list unchanged; a list that is a link to a missing file is
// written through, and the window says where the bytes went.
TEST_F(SceneManager, UntellableAndOverlongFoldersAreNotAddedAndALinkedListIsSaidWrittenThrough) {
  const std::string longName(250, 'n');
  for (const std::string& folder : {std::string("   "), std::string(" lead"), std::string(".hidden"), longName})
    fs::create_directories(m_data / "Scenes" / folder);
  ASSERT_NE(OpenManager(), nullptr);
  ASSERT_TRUE(Click("Add"));
  Step();
  EXPECT_EQ(Rows("SceneNames"), (std::vector<std::string>{longName, "Test"}));
  std::string why = WhyRefused();
  std::replace(why.begin(), why.end(), '\n', ' ');  // wrapped to the dialog's width
  for (const char* named : {"\"Scenes/   \" (its name is only blanks)", "\"Scenes/ lead\" (its name begins with a blank)",
                            "\"Scenes/.hidden\" (its name begins with a dot)"})
    EXPECT_NE(why.find(named), std::string::npos) << why;
  const std::string before = ReadText("scenes/scenes.xml");
  // The long row's middle lies past the list: pressed near its start.
  const base::cl_Window* row = Below(Window("SceneNames"), longName.c_str());
  ASSERT_NE(row, nullptr);
  Mouse(base::ICMD::LEFT_DOWN, static_cast<int>(row->m_AbsRect.left) + 20, static_cast<int>(row->m_AbsRect.top) + 8);
  Mouse(base::ICMD::LEFT_UP, static_cast<int>(row->m_AbsRect.left) + 20, static_cast<int>(row->m_AbsRect.top) + 8);
  Step();
  ASSERT_TRUE(Click("Ok"));
  Step();
  EXPECT_EQ(ReadText("scenes/scenes.xml"), before);
  EXPECT_TRUE(quillane::GetEditorStatus().failure);
  EXPECT_NE(quillane::GetEditorStatus().text.find("is 250 bytes long: its compiled file Scenes/<name>.dat and its "
                                                  "protocol <name>_protocol.txt need a name of at most"),
            std::string::npos)
      << quillane::GetEditorStatus().text;

  fs::create_directories(m_data / "Scenes/Attic");
  const fs::path list = m_data / "scenes/scenes.xml", target = m_data / "mine/scenes.xml";
  fs::remove(list);
  fs::create_symlink("../mine/scenes.xml", list);
  fs::create_directories(target.parent_path());
  Step();
  ASSERT_TRUE(Click("Add"));
  Step();
  ASSERT_TRUE(ClickEntry("SceneNames", "Attic"));
  ASSERT_TRUE(Click("Ok"));
  Step();
  EXPECT_TRUE(fs::is_symlink(list));
  EXPECT_NE(Slurp(target).find("label=\"Attic\""), std::string::npos);
  EXPECT_FALSE(quillane::GetEditorStatus().failure);
  EXPECT_NE(quillane::GetEditorStatus().text.find("is a symbolic link to "), std::string::npos)
      << quillane::GetEditorStatus().text;
}

// Add selects the new scene where the sorted list puts it ("Edit" then opens that one, not the row
// below), and its "Added" line is drawn also with no scene open.
TEST_F(SceneManager, AddSelectsTheNewSceneAndSaysSoWithNoSceneOpen) {
  fs::create_directories(m_data / "Scenes/Attic");
  ASSERT_EQ(cl_Editor::GetEditedScene(), nullptr);
  ASSERT_NE(OpenManager(), nullptr);
  ASSERT_TRUE(Click("Add"));
  Step();
  ASSERT_TRUE(ClickEntry("SceneNames", "Attic"));
  ASSERT_TRUE(Click("Ok"));
  Step();
  Step();  // the rows are built in the frame after the list is filled
  EXPECT_EQ(Rows("SceneList"), (std::vector<std::string>{"Attic", "Office", "Quay", "Stage"}));
  EXPECT_STREQ(Window("SceneList")->GetSelectedLabel().c_str(), "Attic");
  EXPECT_NE(DrawnWords().find("Added \"Attic\" to scenes/scenes.xml"), std::string::npos) << DrawnWords();
  ASSERT_TRUE(Click("Edit"));
  Step();
  ASSERT_NE(cl_Editor::GetEditedScene(), nullptr);
  EXPECT_EQ(std::string(cl_Editor::GetEditedScene()->GetName().c_str()), "Attic");
}

TEST_F(SceneManager, NamesSortByteWiseAndTheListReadsBackAndSavesAgainAlike) {
  quillane::cl_SceneManagerPanel* manager = OpenManager();
  ASSERT_NE(manager, nullptr);
  for (const char* name : {"attic", "Zoo", "Attic"}) manager->ProcessEvent(Answer(name));
  const std::vector<std::string> sorted{"Attic", "Office", "Quay", "Stage", "Zoo", "attic"};
  EXPECT_EQ(ListLabels(cl_Editor::GetSceneList()), sorted);
  EXPECT_EQ(FileLabels("scenes/scenes.xml"), sorted);
  const std::string first = ReadText("scenes/scenes.xml");
  ASSERT_TRUE(m_editor->ChangeSceneList("Zoo", true, "added"));
  EXPECT_EQ(ReadText("scenes/scenes.xml"), first);
  // A nameless "Ok" leaves list and file alone.
  manager->ProcessEvent(Answer(""));
  EXPECT_EQ(ListLabels(cl_Editor::GetSceneList()), sorted);
  EXPECT_NE(Log().find("Warning: Editor: no scene was chosen"), std::string::npos);
  EXPECT_EQ(quillane::GetEditorStatus().text, "New scene: no scene was chosen; the list is unchanged");
  // A new editor reads the file back to the same list (it takes the singleton's place).
  quillane::cl_Editor reader;
  EXPECT_EQ(ListLabels(cl_Editor::GetSceneList()), sorted);
}

// "Remove" asks first, naming the scene and the list file: No (Escape) keeps the file byte for
// byte; Yes drops every entry of the label, rewrites the file at once and says so in place of the
// line's earlier failure.
// A label a hand listed twice (CRLF lines, tabs and blanks, a comment between) is one row, which
// says so; Remove asks first, naming every entry, and takes exactly those two lines, every other
// byte of the file kept, saying it took both.
TEST_F(SceneManager, RemoveAsksFirstThenDropsEveryEntryOfTheLabelItsOneRowNames) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Scenes>\r\n\t<Scene label=\"Office\"/>\r\n";
  const std::string quay = "\t<Scene label=\"Quay\"/>\r\n", again = "  <Scene label=\"Quay\" />\r\n";
  const std::string rest = "\t<!-- the stage last -->\r\n\t<Scene label=\"Stage\"/>\r\n</Scenes>\r\n";
  std::ofstream(m_data / "scenes/scenes.xml", std::ios::binary | std::ios::trunc) << head << quay << again << rest;
  quillane::cl_SceneManagerPanel* manager = OpenManager();
  ASSERT_NE(manager, nullptr);
  Step();
  EXPECT_EQ(Rows("SceneList"), (std::vector<std::string>{"Office", "Quay", "Stage"}));
  EXPECT_NE(DrawnWords().find("Quay (listed twice)"), std::string::npos) << DrawnWords();
  const std::string before = ReadText("scenes/scenes.xml");
  ASSERT_TRUE(Click("Remove"));  // no row selected: said so, nothing written
  EXPECT_EQ(quillane::GetEditorStatus().text, "No scene is selected: select one in the list, then \"Remove\"");
  EXPECT_EQ(ReadText("scenes/scenes.xml"), before);
  EXPECT_EQ(Window("DialogBox"), nullptr);
  ASSERT_TRUE(ClickEntry("SceneList", "Quay"));
  for (const bool yes : {false, true}) {
    ASSERT_TRUE(Click("Remove"));
    Step();
    EXPECT_EQ(Question(),
              "Remove the scene \"Quay\" from scenes/scenes.xml?\nIt is listed 2 times: every entry goes.\n"
              "Its folder Scenes/Quay/ stays on disk.");
    ASSERT_TRUE(AnswerQuestion(yes));
    if (!yes) {
      EXPECT_EQ(ReadText("scenes/scenes.xml"), before);
      EXPECT_EQ(Rows("SceneList"), (std::vector<std::string>{"Office", "Quay", "Stage"}));
    }
  }
  EXPECT_EQ(ReadText("scenes/scenes.xml"), head + rest);
  EXPECT_EQ(Rows("SceneList"), (std::vector<std::string>{"Office", "Stage"}));
  EXPECT_EQ(quillane::GetEditorStatus().text,
            "Removed \"Quay\" (both of its entries) from scenes/scenes.xml; kept 1 comment");
  EXPECT_FALSE(quillane::GetEditorStatus().failure);
}

TEST_F(SceneManager, EditTakesTheLazyCompileBoxOpensTheSceneAndClosesTheManager) {
  ASSERT_NE(OpenManager(), nullptr);
  ASSERT_TRUE(Click("Edit"));  // nothing selected: the manager stays, no scene, and the line says why
  Step();
  EXPECT_NE(Window("SceneList"), nullptr);
  EXPECT_EQ(cl_Editor::GetEditedScene(), nullptr);
  EXPECT_EQ(quillane::GetEditorStatus().text, "No scene is selected: select one in the list, then \"Edit\"");
  Editor_LazyCompile = false;
  ASSERT_TRUE(Click("LazyCompile"));
  ASSERT_TRUE(ClickEntry("SceneList", "Office"));
  EXPECT_EQ(quillane::GetEditorStatus().text, "") << "a row picked ends the line that asks for one";
  ASSERT_TRUE(Click("Edit"));
  Step();
  EXPECT_TRUE(Editor_LazyCompile);
  ASSERT_NE(cl_Editor::GetEditedScene(), nullptr);
  EXPECT_EQ(std::string(cl_Editor::GetEditedScene()->GetName().c_str()), "Office");
  EXPECT_EQ(Window("SceneList"), nullptr);
  EXPECT_NE(m_frame->GetSystemGUI()->FindChild("Scene Editor"), nullptr) << "the scene editor took its place";

  // "Edit" again with the panel open (the panel has an "Edit" of its own, so the manager's is
  // pressed as its event): still one panel, not a second over a stale one.
  quillane::cl_SceneManagerPanel* manager = OpenManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(ClickEntry("SceneList", "Office"));
  base::Variant edit;
  edit.set_element("ButtonPressed");
  edit.attribute("ctrl_label")->set_string("Edit");
  manager->ProcessEvent(edit);
  Step();
  EXPECT_EQ(Window("SceneList"), nullptr) << "the manager's Edit was not pressed";
  int panels = 0;
  for (const base::cl_Window* child : m_frame->GetSystemGUI()->m_Children)
    panels += child->m_Label == "Scene Editor" ? 1 : 0;
  EXPECT_EQ(panels, 1);
}

// A picture thousands of pixels a side holds the window still for seconds: "Edit" says so on the
// status line in a frame drawn before the read begins, then opens the scene.
TEST_F(SceneManager, EditOfAVeryLargePictureSaysSoInAFrameDrawnBeforeTheRead) {
  WriteTga(m_data / "Scenes/Office/background.tga", 6000, 6000, 0x808080, true);
  ASSERT_NE(OpenManager(), nullptr);
  ASSERT_TRUE(ClickEntry("SceneList", "Office"));
  const size_t logged = Log().size();
  ASSERT_TRUE(Click("Edit"));
  const std::string drawn = FrameTexts();
  EXPECT_NE(drawn.find("reading Scenes/Office/background.tga (6000 x 6000)..."), std::string::npos) << drawn;
  EXPECT_EQ(cl_Editor::GetEditedScene(), nullptr) << "read before the word was drawn";
  for (int i = 0; i < 3 && !cl_Editor::GetEditedScene(); ++i) Step();
  ASSERT_NE(cl_Editor::GetEditedScene(), nullptr) << Log().substr(logged);
  EXPECT_EQ(Window("SceneList"), nullptr) << "the manager closed";
  EXPECT_NE(m_frame->GetSystemGUI()->FindChild("Scene Editor"), nullptr);
  const std::string log = Log().substr(logged);
  EXPECT_NE(log.find("Editor: reading Scenes/Office/background.tga"), std::string::npos) << log;
}

// "." and ".." are the scenes folder and its parent, no scene: a list naming "." is read without
// it, and nothing opens or compiles under it. Add offers a folder "a..b", which Edit opens, and
// not one whose name holds "\\", which Edit would refuse.
TEST_F(SceneManager, AddOffersWhatEditOpensAndADotIsNoScene) {
  fs::create_directories(m_data / "Scenes/a..b");
  for (const char* file : {"background.tga", "navmesh.xml"})
    fs::copy_file(m_data / "Scenes/Office" / file, m_data / "Scenes/a..b" / file);
  std::ofstream(m_data / "Scenes/a..b/ProjectFile.xml")
      << "<Project><BackgroundElements><Layer label=\"bg\" file=\"background.tga\"/></BackgroundElements>"
         "<NavMeshes><NavMesh file=\"navmesh.xml\"/></NavMeshes></Project>";
  fs::create_directories(m_data / "Scenes/back\\slash");
  std::ofstream(m_data / "scenes/scenes.xml", std::ios::trunc)
      << "<Scenes><Scene label=\".\"/><Scene label=\"Office\"/></Scenes>";
  const size_t logged = Log().size();
  quillane::cl_Editor editor;  // takes the singleton's place, as the frame's editor reads the list
  EXPECT_NE(Log().find("ERROR: scenes/scenes.xml: the scene label \".\" is only dots", logged), std::string::npos)
      << Log().substr(logged);
  ASSERT_NE(OpenManager(), nullptr);
  EXPECT_EQ(Rows("SceneList"), (std::vector<std::string>{"Office"}));
  ASSERT_TRUE(Click("Add"));
  Step();
  EXPECT_EQ(Rows("SceneNames"), (std::vector<std::string>{"a..b", "Quay", "Stage", "Test"}));
  ASSERT_TRUE(ClickEntry("SceneNames", "a..b"));
  ASSERT_TRUE(Click("Ok"));
  Step();
  ASSERT_TRUE(ClickEntry("SceneList", "a..b"));
  ASSERT_TRUE(Click("Edit"));
  Step();
  ASSERT_NE(cl_Editor::GetEditedScene(), nullptr);
  EXPECT_EQ(std::string(cl_Editor::GetEditedScene()->GetName().c_str()), "a..b");
  ASSERT_TRUE(Click("Compile"));
  EXPECT_TRUE(fs::exists(m_data / "Scenes/a..b.dat"));

  EXPECT_FALSE(editor.OpenScene(base::tString<base::BaseString>(".")));
  ASSERT_NE(cl_Editor::GetEditedScene(), nullptr);
  EXPECT_EQ(std::string(cl_Editor::GetEditedScene()->GetName().c_str()), "a..b") << "the open scene stays";
  quillane::AddScene(cl_Editor::GetSceneList(), ".");  // as an older list held it
  editor.ExportAllScenes();
  EXPECT_FALSE(fs::exists(m_data / "Scenes/..dat"));
  EXPECT_FALSE(fs::exists(m_data / "Scenes/ProjectFile.xml"));
}

TEST_F(SceneManager, AFolderWhereTheListShouldBeGivesOneErrorAndAnEmptyList) {
  fs::remove(m_data / "scenes/scenes.xml");
  fs::create_directories(m_data / "scenes/scenes.xml");
  quillane::cl_Editor reader;  // a list that cannot be read starts empty
  EXPECT_TRUE(ListLabels(cl_Editor::GetSceneList()).empty());
  const size_t before = Log().size();
  EXPECT_FALSE(reader.ChangeSceneList("Office", true, "added"));
  const std::string log = Log().substr(before);
  size_t errors = 0;
  for (size_t at = log.find("ERROR:"); at != std::string::npos; at = log.find("ERROR:", at + 1)) ++errors;
  EXPECT_EQ(errors, 1u) << log;
  EXPECT_TRUE(fs::is_directory(m_data / "scenes/scenes.xml"));
}

// scenes/scenes.xml edited by hand while the manager is open: the rows follow it at the next frame,
// and Add and Remove go on from the file as it stands, also when the hand edit came in the same
// frame as the press: a scene added by hand survives both, one taken out by hand stays out, and the
// Add dialog does not offer the hand-added one. A hand edit that left the file malformed is named
// with its line, and Add and Remove then write nothing over it, until it is mended.
TEST_F(SceneManager, AHandEditOfTheListIsReadAgainBeforeAddAndRemoveAndAMalformedOneStopsThem) {
  for (const char* folder : {"Scenes/Attic", "Scenes/Cellar", "Scenes/Yard"}) fs::create_directories(m_data / folder);
  const fs::path file = m_data / "scenes/scenes.xml";
  const auto handEdit = [&](const std::string& text) { std::ofstream(file, std::ios::trunc) << text; };
  quillane::cl_SceneManagerPanel* manager = OpenManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(Rows("SceneList"), (std::vector<std::string>{"Office", "Quay", "Stage"}));

  handEdit("<Scenes><Scene label=\"Attic\"/><Scene label=\"Office\"/><Scene label=\"Quay\"/><Scene label=\"Stage\"/></Scenes>");
  Step();
  EXPECT_EQ(Rows("SceneList"), (std::vector<std::string>{"Attic", "Office", "Quay", "Stage"})) << "the rows follow";
  EXPECT_EQ(quillane::GetEditorStatus().text, "scenes/scenes.xml was changed by another program: read again");
  ASSERT_TRUE(Click("Add"));
  Step();
  EXPECT_EQ(Rows("SceneNames"), (std::vector<std::string>{"Cellar", "Test", "Yard"})) << "Attic is listed";
  ASSERT_TRUE(ClickEntry("SceneNames", "Cellar"));
  ASSERT_TRUE(Click("Ok"));
  Step();
  EXPECT_EQ(FileLabels("scenes/scenes.xml"), (std::vector<std::string>{"Attic", "Cellar", "Office", "Quay", "Stage"}));

  // Taken out by hand, Quay stays out when Stage is removed in the same frame.
  ASSERT_TRUE(ClickEntry("SceneList", "Stage"));
  ASSERT_TRUE(Click("Remove"));
  Step();
  handEdit("<Scenes><Scene label=\"Attic\"/><Scene label=\"Cellar\"/><Scene label=\"Office\"/><Scene label=\"Stage\"/></Scenes>");
  ASSERT_TRUE(AnswerQuestion(true));
  EXPECT_EQ(FileLabels("scenes/scenes.xml"), (std::vector<std::string>{"Attic", "Cellar", "Office"}));
  EXPECT_EQ(Rows("SceneList"), (std::vector<std::string>{"Attic", "Cellar", "Office"}));
  // Added by hand in the same frame as an Add, Yard survives it.
  ASSERT_TRUE(Click("Add"));
  Step();
  ASSERT_TRUE(ClickEntry("SceneNames", "Test"));
  handEdit("<Scenes><Scene label=\"Attic\"/><Scene label=\"Cellar\"/><Scene label=\"Office\"/><Scene label=\"Yard\"/></Scenes>");
  ASSERT_TRUE(Click("Ok"));
  EXPECT_EQ(FileLabels("scenes/scenes.xml"), (std::vector<std::string>{"Attic", "Cellar", "Office", "Test", "Yard"}));

  // A value without its quotes: named with its line, and neither Add nor Remove writes.
  const std::string malformed = "<Scenes>\n<Scene label=\"Attic\"/>\n<Scene label=Cellar/>\n</Scenes>\n";
  handEdit(malformed);
  Step();
  const auto refusedWithTheLine = [&](const char* what) {
    const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
    EXPECT_TRUE(status.failure) << what;
    EXPECT_NE(status.text.find("scenes/scenes.xml"), std::string::npos) << what << ": " << status.text;
    EXPECT_NE(status.text.find("line 3"), std::string::npos) << what << ": " << status.text;
    EXPECT_EQ(ReadText("scenes/scenes.xml"), malformed) << what;
  };
  refusedWithTheLine("read again");
  ASSERT_TRUE(ClickEntry("SceneList", "Office"));
  ASSERT_TRUE(Click("Remove"));
  Step();
  ASSERT_TRUE(AnswerQuestion(true));
  refusedWithTheLine("Remove");
  ASSERT_TRUE(Click("Add"));
  Step();
  ASSERT_TRUE(ClickEntry("SceneNames", "Quay"));
  ASSERT_TRUE(Click("Ok"));
  refusedWithTheLine("Add");

  // Mended by hand: read again, and the next Add writes.
  handEdit("<Scenes><Scene label=\"Attic\"/><Scene label=\"Cellar\"/></Scenes>");
  Step();
  EXPECT_EQ(Rows("SceneList"), (std::vector<std::string>{"Attic", "Cellar"}));
  ASSERT_TRUE(Click("Add"));
  Step();
  ASSERT_TRUE(ClickEntry("SceneNames", "Yard"));
  ASSERT_TRUE(Click("Ok"));
  EXPECT_EQ(FileLabels("scenes/scenes.xml"), (std::vector<std::string>{"Attic", "Cellar", "Yard"}));
}

// Entries of scenes/scenes.xml mended by hand while the manager is open (one left out for its
// folder separator, one renamed from a misspelling): the rows follow at the next frame, and "Edit"
// on the mended row opens the scene it now names.
TEST_F(SceneManager, AnEntryMendedOrRenamedByHandIsEditedAsItNowStands) {
  for (const char* folder : {"Scenes/Attic", "Scenes/Yard"}) fs::create_directories(m_data / folder);
  const fs::path file = m_data / "scenes/scenes.xml";
  const auto saveByHand = [&](const std::string& text) {
    std::ofstream(m_data / "scenes/scenes.xml.saved", std::ios::binary) << text;
    fs::rename(m_data / "scenes/scenes.xml.saved", file);
  };
  saveByHand("<Scenes><Scene label=\"Attic/\"/><Scene label=\"Office\"/><Scene label=\"Yrd\"/></Scenes>");
  quillane::cl_SceneManagerPanel* manager = OpenManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(Rows("SceneList"), (std::vector<std::string>{"Office", "Yrd"}));
  saveByHand("<Scenes><Scene label=\"Attic\"/><Scene label=\"Office\"/><Scene label=\"Yard\"/></Scenes>");
  Step();
  EXPECT_EQ(Rows("SceneList"), (std::vector<std::string>{"Attic", "Office", "Yard"}));
  for (const char* scene : {"Yard", "Attic"}) {
    SCOPED_TRACE(scene);
    if (!Window("SceneList")) manager = OpenManager();  // closed by the Edit before
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(ClickEntry("SceneList", scene));
    // Pressed as the manager's event: the panel of the scene open has an "Edit" of its own.
    manager->ProcessEvent(Button("Edit"));
    Step();
    ASSERT_NE(cl_Editor::GetEditedScene(), nullptr);
    EXPECT_EQ(std::string(cl_Editor::GetEditedScene()->GetName().c_str()), scene);
  }
}

// Another program on the same data folder (or a hand) lists the scene chosen in the open Add
// dialog, a frame before its Ok or in the same frame: the Ok reads the list again, writes nothing,
// says the scene is listed already and shows the list as it is, the scene once. A double click
// on Ok adds it once too.
TEST_F(SceneManager, AnAddRacingAnotherProgramListsTheSceneOnce) {
  fs::create_directories(m_data / "Scenes/Loft");
  ASSERT_NE(OpenManager(), nullptr);
  const size_t logged = Log().size();
  const std::vector<std::string> once{"Loft", "Office", "Quay", "Stage"};
  for (const bool sameFrame : {false, true}) {
    SCOPED_TRACE(sameFrame ? "in the Ok's frame" : "a frame before the Ok");
    ASSERT_TRUE(m_editor->ChangeSceneList("Loft", false, "removed"));
    Step();
    ASSERT_TRUE(Click("Add"));
    Step();
    ASSERT_TRUE(ClickEntry("SceneNames", "Loft"));
    // The other program's Add: its list read, Loft added, written as its editor writes it.
    base::Variant theirs;
    ASSERT_EQ(quillane::ReadSceneList(theirs, base::ToolPath("scenes/scenes.xml")), base::xml::READ_OK);
    ASSERT_TRUE(quillane::AddScene(theirs, "Loft"));
    ASSERT_TRUE(quillane::WriteSceneList(theirs, base::ToolPath("scenes/scenes.xml")));
    if (!sameFrame) Step(0.0f);
    const std::string written = ReadText("scenes/scenes.xml");
    ASSERT_TRUE(Click("Ok"));
    Step();
    Step();  // the rows are built in the frame after the list is filled
    EXPECT_EQ(ReadText("scenes/scenes.xml"), written) << "written again";
    EXPECT_EQ(ListLabels(cl_Editor::GetSceneList()), once);
    EXPECT_EQ(Rows("SceneList"), once);
    EXPECT_STREQ(Window("SceneList")->GetSelectedLabel().c_str(), "Loft");
    EXPECT_EQ(quillane::GetEditorStatus().text, "\"Loft\" is listed already in scenes/scenes.xml; nothing written");
  }
  ASSERT_TRUE(m_editor->ChangeSceneList("Loft", false, "removed"));
  ASSERT_TRUE(Click("Add"));
  Step();
  ASSERT_TRUE(ClickEntry("SceneNames", "Loft"));
  ASSERT_TRUE(Click("Ok"));
  Mouse(base::ICMD::LEFT_DOWN, m_mouseX, m_mouseY);
  Mouse(base::ICMD::LEFT_UP, m_mouseX, m_mouseY);
  Step();
  EXPECT_EQ(FileLabels("scenes/scenes.xml"), once) << "double click";
  EXPECT_EQ(Log().find("ERROR:", logged), std::string::npos) << Log().substr(logged);
}

// A Remove or an Add the window called failed (a folder where the list stands, its folder
// read-only, a full disk; the file deleted, which is asked about and left deleted) leaves the
// rows as the file is, and once the file is put back as it was
// (one rename: its bytes are those last read), the next change writes the list from the file: the
// failed change is nowhere, neither in the rows nor in the file.
TEST_F(SceneManager, AFailedRemoveOrAddIsNotWrittenByTheNextChangeOnceTheFileIsPutBack) {
  for (const char* folder : {"Scenes/Attic", "Scenes/Cellar"}) fs::create_directories(m_data / folder);
  const fs::path file = m_data / "scenes/scenes.xml";
  quillane::cl_SceneManagerPanel* manager = OpenManager();
  ASSERT_NE(manager, nullptr);
  const std::vector<std::string> listed{"Office", "Quay", "Stage"};
  ASSERT_EQ(Rows("SceneList"), listed);
  const auto add = [&](const char* scene) {
    ASSERT_TRUE(Click("Add"));
    Step();
    ASSERT_TRUE(ClickEntry("SceneNames", scene));
    ASSERT_TRUE(Click("Ok"));
    Step();
  };
  const auto remove = [&](const char* scene) {
    ASSERT_TRUE(ClickEntry("SceneList", scene));
    ASSERT_TRUE(Click("Remove"));
    Step();
    ASSERT_TRUE(AnswerQuestion(true));
  };
  const auto failed = [&](en_WriteFault fault, const std::vector<std::string>& rows) {
    EXPECT_TRUE(quillane::GetEditorStatus().failure) << quillane::GetEditorStatus().text;
    EXPECT_NE(quillane::GetEditorStatus().text.find("scenes/scenes.xml"), std::string::npos);
    if (fault == en_WriteFault::Deleted) {  // asked about, and left deleted
      EXPECT_NE(Question().find("scenes/scenes.xml was deleted by another program"), std::string::npos) << Question();
      EXPECT_TRUE(AnswerQuestion(false));
      EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_EQ(Rows("SceneList"), rows) << "the rows stay as the file is";
  };
  for (const st_WriteFaultCase& way : WriteFaults()) {
    SCOPED_TRACE(way.name);
    {
      cl_BrokenWrite broken(way.fault, file);
      if (!broken.Made()) {
        std::cout << "[ SKIPPED  ] " << way.name << ": " << broken.Why() << "\n";
        continue;
      }
      remove("Quay");
      failed(way.fault, listed);
    }
    Step();
    add("Attic");
    EXPECT_EQ(FileLabels("scenes/scenes.xml"), (std::vector<std::string>{"Attic", "Office", "Quay", "Stage"}));
    EXPECT_EQ(Rows("SceneList"), (std::vector<std::string>{"Attic", "Office", "Quay", "Stage"}));
    {
      cl_BrokenWrite broken(way.fault, file);
      add("Cellar");
      failed(way.fault, {"Attic", "Office", "Quay", "Stage"});
    }
    Step();
    remove("Attic");
    EXPECT_EQ(FileLabels("scenes/scenes.xml"), listed) << "neither Cellar nor Attic";
    EXPECT_EQ(Rows("SceneList"), listed);
  }
}

// A child writes the list over and over, each time with other contents; every kill leaves a list
// that parses, as one of the versions written.
TEST(SceneListKill, FiftyKillsOfASavingWriterLeaveAParsableList) {
  const fs::path dir = fs::temp_directory_path() / ("quillane_scenelist_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = (dir / "scenes.xml").string();
  base::Variant list;
  list.set_element("Scenes");
  for (int i = 0; i < 200; ++i) quillane::AddScene(list, ("Scene" + std::to_string(i)).c_str());
  ASSERT_TRUE(quillane::WriteSceneList(list, base::ToolPath(file)));
  std::mt19937 random(20261208);
  const auto save = [&list, &file](int round) {
    quillane::AddScene(list, ("Extra" + std::to_string(round)).c_str());
    quillane::WriteSceneList(list, base::ToolPath(file));
  };
  for (int kill = 0; kill < 50; ++kill) {
    ASSERT_TRUE(testsupport::KillSavingChild(save, random));
    base::Variant back;
    ASSERT_TRUE(quillane::ReadSceneList(back, base::ToolPath(file))) << "after kill " << kill;
    ASSERT_STREQ(back.get_label(), "Scenes");
    ASSERT_GE(back.size(), 200) << "after kill " << kill;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace editortest
