// The scene's project file and its compile, on a copy of the Office: kills of a saving child
// leave a file that parses, a file put back from outside is read again rather than written over,
// a failed save or compile is shown in the window and undone, a scene without its background or
// floor, or with a file that cannot be read, is not compiled and the window says why, and long
// scene names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "graphics/draw/Draw.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/SceneEditorPanel.h"
#include "quillane/editor/SceneList.h"
#include "quillane/scene/Scene.h"
#include "scene_editor_fixture.h"
#include "support/KillSaver.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using quillane::cl_Editor;
using quillane::cl_SceneEditorPanel;

// A child saves the Office's project file over and over, one stage element more each time; every
// kill leaves a file that parses, with all of the first version's elements.
TEST(SceneProjectKill, FiftyKillsOfASavingChildLeaveAParsableFile) {
  const fs::path home = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("quillane_projectkill_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "Scenes/Office");
  fs::copy_file(fs::path(QUILLANE_DATA_DIR) / "Scenes/Office/ProjectFile.xml", dir / "Scenes/Office/ProjectFile.xml");
  fs::current_path(dir);
  quillane::cl_Scene scene;
  scene.LoadProjectFile("Office");
  const int stage = scene.GetSettings().get_element("StageElements")->size();
  std::mt19937 random(20261208);
  const auto save = [&scene](int round) {
    // Each child is another editor: it reads the file as the killed one left it.
    if (round == 0) scene.LoadProjectFile("Office");
    base::Variant& layer = scene.GetSettings().get_element("StageElements")->add_element("Layer");
    layer.attribute("label")->set_string(("extra" + std::to_string(round)).c_str());
    layer.attribute("file")->set_string("crate.tga");
    scene.SaveProjectFile();
  };
  for (int kill = 0; kill < 50; ++kill) {
    ASSERT_TRUE(testsupport::KillSavingChild(save, random));
    base::Variant back;
    ASSERT_TRUE(base::xml::read_file(back, base::ToolPath("Scenes/Office/ProjectFile.xml"))) << "after kill " << kill;
    ASSERT_NE(back.get_element("StageElements"), nullptr) << "after kill " << kill;
    ASSERT_GE(back.get_element("StageElements")->size(), stage) << "after kill " << kill;
  }
  fs::current_path(home);
  fs::remove_all(dir);
}

// A project file put back from outside while the scene is open (a backup, older than the last
// save) is not written over: the next write is refused, the editor reads the file again and the
// next change goes on from it.
TEST_F(SceneEditor, AProjectFilePutBackFromOutsideIsReadAgainNotWrittenOver) {
  const fs::path project = m_data / "Scenes/Office/ProjectFile.xml";
  const std::string backup = ReadText("Scenes/Office/ProjectFile.xml");
  const auto before = fs::last_write_time(project);
  auto addHotspot = [this](const char* label) {
    base::Variant add = Event("AddElement", "HotSpots");
    add.add_element("HotSpot").attribute("label")->set_string(label);
    m_panel->ProcessEvent(add);
  };
  addHotspot("later");
  ASSERT_NE(ReadText("Scenes/Office/ProjectFile.xml").find("\"later\""), std::string::npos);

  std::ofstream(project, std::ios::binary | std::ios::trunc) << backup;
  fs::last_write_time(project, before);
  EXPECT_TRUE(m_scene->IsProjectFileChanged());
  EXPECT_FALSE(m_scene->SaveProjectFile());
  EXPECT_EQ(ReadText("Scenes/Office/ProjectFile.xml"), backup);
  EXPECT_NE(Log().find("ERROR: Scenes/Office/ProjectFile.xml: changed by another program"), std::string::npos);

  const auto treeHas = [this](const char* label) {
    const base::Variant& tree = m_panel->FindByLabel("ResourceList")->m_Value;
    for (int g = 0; g < tree.size(); ++g)
      if (AttributeText(tree[g], "label") == "HotSpots") {
        const std::vector<std::string> rows = Labels(&tree[g]);
        return std::find(rows.begin(), rows.end(), label) != rows.end();
      }
    return false;
  };
  EXPECT_TRUE(treeHas("later"));
  Step();
  EXPECT_EQ(cl_Editor::GetEditedScene(), m_scene) << "read again in place";
  EXPECT_FALSE(m_scene->IsProjectFileChanged());
  const std::vector<std::string> hotspots = Group("HotSpots");
  EXPECT_EQ(std::find(hotspots.begin(), hotspots.end(), "later"), hotspots.end());
  EXPECT_EQ(Window(cl_SceneEditorPanel::kLabel), m_panel) << "the panel stays";
  EXPECT_FALSE(treeHas("later")) << "the panel's tree follows";
  EXPECT_NE(quillane::GetEditorStatus().text.find("read again"), std::string::npos) << quillane::GetEditorStatus().text;
  addHotspot("next");
  const std::string now = ReadText("Scenes/Office/ProjectFile.xml");
  EXPECT_NE(now.find("\"next\""), std::string::npos);
  EXPECT_EQ(now.find("\"later\""), std::string::npos);

  // Touched without a change, or gone: nothing to read again. A file gone is asked about at the
  // next change, which is not written; Yes writes the file anew, and the change after it is written.
  fs::last_write_time(project, before);
  EXPECT_FALSE(m_scene->IsProjectFileChanged());
  fs::remove(project);
  EXPECT_FALSE(m_scene->IsProjectFileChanged());
  addHotspot("again");
  EXPECT_NE(Question().find("Scenes/Office/ProjectFile.xml was deleted"), std::string::npos) << Question();
  ASSERT_TRUE(AnswerQuestion(true));
  EXPECT_EQ(ReadText("Scenes/Office/ProjectFile.xml").find("\"again\""), std::string::npos);
  addHotspot("again");
  EXPECT_NE(ReadText("Scenes/Office/ProjectFile.xml").find("\"again\""), std::string::npos);
}

TEST_F(SceneEditor, AFailedSaveOrCompileIsShownInTheWindowAndTheTreeKeepsWhatIsOnDisk) {
  auto pixel = [this](int x, int y) { return Pixel(x, y); };
  Step();
  EXPECT_EQ(StatusRedPixels(pixel), 0);
  // Root writes through permissions: a folder in the file's place makes the write fail.
  fs::remove(m_data / "Scenes/Office/ProjectFile.xml");
  fs::create_directories(m_data / "Scenes/Office/ProjectFile.xml");
  Select("StageElements", "desk");
  auto branchRows = [this] {
    std::vector<std::string> rows;
    base::cl_Window* branch = m_panel->FindByLabel("ClientWindow")->FindByLabel("StageElements");
    for (int i = 0; base::cl_Window* row = branch ? branch->GetChild(i) : nullptr; ++i)
      if (row->GetChild(0) == nullptr) rows.emplace_back(row->m_Label.c_str());
    return rows;
  };
  const std::vector<std::string> rows = branchRows();
  m_panel->ProcessEvent(Button("Down"));
  m_panel->ProcessEvent(Button("Remove"));
  AnswerQuestion(true);
  EXPECT_EQ(Group("StageElements"), (std::vector<std::string>{"desk", "lamp"})) << "the edits are undone";
  EXPECT_EQ(m_scene->StageElements.size(), 2u);
  Step();
  EXPECT_EQ(branchRows(), rows) << "the tree shows what is on disk";
  EXPECT_NE(Log().find("ERROR: Scenes/Office/ProjectFile.xml: the change could not be saved"), std::string::npos);
  EXPECT_TRUE(quillane::GetEditorStatus().failure);
  EXPECT_NE(quillane::GetEditorStatus().text.find("Scenes/Office/ProjectFile.xml"), std::string::npos)
      << quillane::GetEditorStatus().text;
  EXPECT_GT(StatusRedPixels(pixel), 20) << "the failure is drawn in the window";
  EXPECT_TRUE(fs::is_directory(m_data / "Scenes/Office/ProjectFile.xml"));

  fs::create_directories(m_data / "Scenes/Office.dat");
  m_panel->ProcessEvent(Button("Compile"));
  EXPECT_NE(Log().find("ERROR: Scenes/Office.dat: the scene could not be compiled"), std::string::npos);
  EXPECT_NE(quillane::GetEditorStatus().text.find("Scenes/Office.dat"), std::string::npos);
  fs::remove(m_data / "Scenes/Office.dat");
  m_panel->ProcessEvent(Button("Compile"));
  EXPECT_TRUE(fs::is_regular_file(m_data / "Scenes/Office.dat"));
  EXPECT_EQ(quillane::GetEditorStatus().text, "Compiled Scenes/Office.dat");
  Step();
  EXPECT_EQ(StatusRedPixels(pixel), 0) << "success replaces the failure";
}

// A compile that fails shows the step that failed: not a missing picture it went on past, nor an
// error another thread (the sound thread's) logged meanwhile.
std::atomic<bool> g_echoed{false};
bool EchoFromAnotherThread(const char* text) {
  if (g_echoed || !std::string(text).starts_with("ERROR: ") || std::string(text).find("Office.dat") == std::string::npos)
    return true;
  g_echoed = true;
  std::thread([] { base::sys::Output("ERROR: stream 'music.ogg' cut short\n"); }).join();
  return true;
}

TEST_F(SceneEditor, AFailedCompileShowsTheStepThatFailedNotWhatItWentOnPastNorAnotherThreadsLine) {
  fs::remove(m_data / "Scenes/Office/frame.tga");
  fs::create_directories(m_data / "Scenes/Office.dat");
  g_echoed = false;
  base::sys::AddOutputCallback(EchoFromAnotherThread);
  m_panel->ProcessEvent(Button("Compile"));
  base::sys::RemoveOutputCallback(EchoFromAnotherThread);
  EXPECT_LT(Log().find("picture 'Scenes/Office/frame.tga' is missing"), Log().find("Office.dat")) << Log();
  EXPECT_NE(Log().find("stream 'music.ogg' cut short"), std::string::npos) << Log();
  const std::string shown = quillane::GetEditorStatus().text;
  EXPECT_TRUE(quillane::GetEditorStatus().failure);
  EXPECT_NE(shown.find("Scenes/Office.dat"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("frame.tga"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("cut short"), std::string::npos) << shown;
}

// A scene the game would show empty, through no camera of its own, or could not walk is not
// compiled, and the old compiled file stays: the file that cannot be read is named in the window when the scene opens and when
// Compile or Export refuses it. A stage picture that is missing is left out with a word.
TEST_F(SceneEditor, ASceneWithoutItsBackgroundOrFloorIsNotCompiledAndTheWindowSaysWhy) {
  const fs::path compiled = m_data / "Scenes/Office.dat";
  const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
  const auto compile = [&](const char* scene) {
    EXPECT_TRUE(m_editor->OpenScene(scene));
    Step();
    const std::string opened = status.text;
    EXPECT_TRUE(Menu("Editor"));
    Step();
    if (base::cl_Window* panel = Window(cl_SceneEditorPanel::kLabel)) panel->ProcessEvent(Button("Compile"));
    return opened;
  };
  const struct {
    const char* removed;
    bool compiles;
  } cases[] = {{"background.tga", false}, {"navmesh.xml", false}, {"desk.tga", true}};
  // A compiled file an earlier build wrote: the compile's own kind, which it may write over.
  const fs::path earlier = fs::path(QUILLANE_TEST_DIR).parent_path() / "scene/data/Tiny.dat";
  std::ifstream earlierFile(earlier, std::ios::binary);
  const std::string old(std::istreambuf_iterator<char>(earlierFile), {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removed);
    CopyFromData("Scenes/Office");
    fs::remove(m_data / "Scenes/Office" / c.removed);
    std::ofstream(compiled, std::ios::binary | std::ios::trunc) << old;
    const std::string missing = std::string("Scenes/Office/") + c.removed;
    EXPECT_NE(compile("Office").find(missing + " (is missing)"), std::string::npos) << "on opening";
    EXPECT_TRUE(status.failure);
    if (c.compiles) {
      EXPECT_EQ(status.text, "Compiled Scenes/Office.dat without " + missing + " (is missing)");
      EXPECT_NE(ReadText("Scenes/Office.dat"), old);
      continue;
    }
    const std::string refusal = "Scenes/Office: not compiled: " + missing + " cannot be read (is missing)";
    EXPECT_EQ(status.text, refusal);
    EXPECT_TRUE(ReadText("Scenes/Office.dat") == old);
    EXPECT_NE(Log().find("ERROR: " + refusal), std::string::npos) << Log();
  }

  // A nav mesh without its cameras, which would show the room through a default camera.
  CopyFromData("Scenes/Office");
  const std::string mesh = ReadText("Scenes/Office/navmesh.xml");
  std::ofstream(m_data / "Scenes/Office/navmesh.xml", std::ios::binary | std::ios::trunc)
      << mesh.substr(0, mesh.find("<cameras>"));
  std::ofstream(compiled, std::ios::trunc) << "old";
  const std::string noCameras = "Scenes/Office/navmesh.xml (no element '<cameras>')";
  EXPECT_NE(compile("Office").find(noCameras), std::string::npos) << "on opening";
  EXPECT_EQ(status.text, "Scenes/Office: not compiled: Scenes/Office/navmesh.xml cannot be read (no element '<cameras>')");
  EXPECT_TRUE(ReadText("Scenes/Office.dat") == "old") << "the old compiled file stays";

  // Export refuses alike; a scene of neither picture nor floor is refused too.
  CopyFromData("Scenes/Office");
  fs::remove(m_data / "Scenes/Office/background.tga");
  fs::remove(compiled);
  quillane::RemoveScene(cl_Editor::GetSceneList(), "Quay");
  quillane::RemoveScene(cl_Editor::GetSceneList(), "Stage");
  m_editor->ExportAllScenes();
  EXPECT_EQ(status.text,
            "Export all scenes: 0 compiled, 1 failed (Scenes/Office: not compiled: Scenes/Office/background.tga "
            "cannot be read (is missing))");
  EXPECT_FALSE(fs::exists(compiled));
  fs::create_directories(m_data / "Scenes/Bare");
  EXPECT_EQ(compile("Bare"), "");
  EXPECT_EQ(status.text, "Scenes/Bare: not compiled: it has neither a background picture nor a nav mesh");
  EXPECT_FALSE(fs::exists(m_data / "Scenes/Bare.dat"));
}

// A picture or nav mesh that is there but cannot be read (cut short) is named with its reader's
// cause when the scene opens and when Compile refuses it: "cannot be read (cannot be read)" left
// the cause to another line of the log.
TEST_F(SceneEditor, AFileThatCannotBeReadIsNamedWithItsReadersCause) {
  const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
  for (const char* file : {"background.tga", "navmesh.xml"}) {
    SCOPED_TRACE(file);
    CopyFromData("Scenes/Office");
    fs::resize_file(m_data / "Scenes/Office" / file, 2000);
    const std::string path = std::string("Scenes/Office/") + file;
    const size_t logged = Log().size();
    ASSERT_TRUE(m_editor->OpenScene("Office"));
    Step();
    // The reader's own line: "ERROR: <what> '<path>': <cause>".
    const std::string log = Log().substr(logged);
    const size_t named = log.find("'" + path + "': ");
    ASSERT_NE(named, std::string::npos) << log;
    const size_t from = named + path.size() + 4;
    const std::string cause = log.substr(from, log.find('\n', from) - from);
    EXPECT_NE(status.text.find(path + " (" + cause + ")"), std::string::npos) << "on opening: " << status.text;
    ASSERT_TRUE(Menu("Editor"));
    Step();
    ASSERT_NE(Window(cl_SceneEditorPanel::kLabel), nullptr);
    Window(cl_SceneEditorPanel::kLabel)->ProcessEvent(Button("Compile"));
    EXPECT_EQ(status.text, "Scenes/Office: not compiled: " + path + " cannot be read (" + cause + ")");
  }
}

// Every name the description gives for a file (a layer's picture in each layer group, a texture
// strip, the nav mesh, a light's picture) that leads out of the data folder, from the root or
// climbing out, is refused as written: the window names the project file, the name as written and
// where the file belongs, when the scene opens, when its project is read again after that edit,
// and at Compile, which writes nothing without the background and the floor (naming both) and,
// with them, says what it went without. Never "is missing" for a file that is there, never the name glued to the
// scene's folder; the game's lines say the same cause.
TEST_F(SceneEditor, NamesLeadingOutOfTheDataFolderAreRefusedAsWrittenInEveryField) {
  const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
  const fs::path outside = m_data.parent_path() / "outside";
  fs::create_directories(outside);
  const struct {
    const char* file;
    const char* word;  // what the project calls it
    bool floor;        // without it nothing is compiled
  } fields[] = {{"background.tga", "picture", true},
                {"desk.tga", "picture", false},
                {"lamp.tst", "picture", false},
                {"frame.tga", "picture", false},
                {"blur.tga", "picture", false},
                {"navmesh.xml", "nav mesh", true},
                {"light_office.tga", "light picture", false}};
  for (const auto& field : fields)
    if (fs::is_regular_file(m_data / "Scenes/Office" / field.file))
      fs::copy_file(m_data / "Scenes/Office" / field.file, outside / field.file, fs::copy_options::overwrite_existing);
  const std::string original = ReadText("Scenes/Office/ProjectFile.xml");
  const struct {
    std::string folder;  // what each name is written as, before the file's own name
    const char* cause;
  } ways[] = {{outside.string() + "/",
               "is an absolute path, which lies outside the data folder: copy the file into "
               "Scenes/Office/"},
              {"../../../outside/", "climbs out of the data folder: copy the file into Scenes/Office/"}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.folder);
    const std::string compiled = ReadText("Scenes/Office.dat");
    // The project with the given fields' names leading out.
    const auto project = [&](bool floor) {
      std::string text = original;
      for (const auto& field : fields) {
        if (field.floor && !floor) continue;
        const std::string name = std::string("file=\"") + field.file + "\"";
        const size_t at = text.find(name);
        EXPECT_NE(at, std::string::npos) << field.file;
        if (at != std::string::npos) text.replace(at, name.size(), "file=\"" + way.folder + field.file + "\"");
      }
      return text;
    };
    const auto refusal = [&](const char* file, const char* word) {
      return std::string("Scenes/Office/ProjectFile.xml: ") + word + " '" + way.folder + file + "' " + way.cause;
    };
    const auto expectAsWritten = [&](const std::string& text, bool floor, const char* when) {
      for (const auto& field : fields) {
        if (field.floor && !floor) continue;
        EXPECT_NE(text.find(refusal(field.file, field.word)), std::string::npos) << when << ": " << field.file << "\n"
                                                                                 << text;
      }
      EXPECT_EQ(text.find("missing"), std::string::npos) << when << ": " << text;
      EXPECT_EQ(text.find("Scenes/Office/" + way.folder), std::string::npos) << when << ": glued: " << text;
    };
    std::ofstream(m_data / "Scenes/Office/ProjectFile.xml", std::ios::trunc) << project(true);
    size_t logged = Log().size();
    ASSERT_TRUE(m_editor->OpenScene("Office"));
    Step();
    expectAsWritten(status.text, true, "opened");
    EXPECT_TRUE(status.failure);
    const std::string log = Log().substr(logged);
    EXPECT_NE(log.find("ERROR: scene 'Office': picture '" + way.folder + "desk.tga' " + way.cause), std::string::npos)
        << log;
    EXPECT_NE(log.find("ERROR: scene 'Office': nav mesh '" + way.folder + "navmesh.xml' " + way.cause),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Warning: light picture '" + way.folder + "light_office.tga' " + way.cause), std::string::npos)
        << log;
    EXPECT_EQ(log.find("missing"), std::string::npos) << log;
    ASSERT_TRUE(Menu("Editor"));
    Step();
    ASSERT_NE(Window(cl_SceneEditorPanel::kLabel), nullptr);
    Window(cl_SceneEditorPanel::kLabel)->ProcessEvent(Button("Compile"));
    EXPECT_EQ(status.text, "Scenes/Office: not compiled: " + refusal("background.tga", "picture") + "; " +
                               refusal("navmesh.xml", "nav mesh"))
        << "every refused name said, not the first alone";
    EXPECT_TRUE(ReadText("Scenes/Office.dat") == compiled) << "written without its background";

    // Read again after a hand edit that gives the background and the floor back: the rest are
    // still refused, and Compile says it went without them.
    std::ofstream(m_data / "Scenes/Office/ProjectFile.xml", std::ios::trunc) << project(false);
    Step();
    EXPECT_NE(status.text.find("read again"), std::string::npos) << status.text;
    expectAsWritten(status.text, false, "read again");
    logged = Log().size();
    Window(cl_SceneEditorPanel::kLabel)->ProcessEvent(Button("Compile"));
    EXPECT_TRUE(status.failure);
    EXPECT_TRUE(status.text.starts_with("Compiled Scenes/Office.dat; ")) << status.text;
    expectAsWritten(status.text, false, "compiled");
    EXPECT_NE(Log().find("Warning: Scenes/Office.dat was compiled; left out: ", logged), std::string::npos) << Log();
    Window(cl_SceneEditorPanel::kLabel)->Close();
    Step();
  }
  fs::remove_all(outside);
}

// A scene name of 248 characters compiles (its temporary file gets a shorter name beside the
// target, whose name fits), leaving no temporary file; one whose compiled file's name is too long
// for the folder is refused, and the status line shows that cause whole.
TEST_F(SceneEditor, ALongSceneNameCompilesAndALongerOneIsRefusedWithItsWholeCause) {
  const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
  for (const size_t length : {size_t(248), size_t(253)}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'c');
    fs::copy(m_data / "Scenes/Office", m_data / "Scenes" / name, fs::copy_options::recursive);
    ASSERT_TRUE(m_editor->OpenScene(base::tString<base::BaseString>(name.c_str()))) << Log();
    Step();
    ASSERT_TRUE(Menu("Editor"));
    Step();
    ASSERT_NE(Window(cl_SceneEditorPanel::kLabel), nullptr);
    Window(cl_SceneEditorPanel::kLabel)->ProcessEvent(Button("Compile"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_data / "Scenes"))
      if (entry.path().filename().string().find(".tmp") != std::string::npos) left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "no temporary file stays";
    if (length == 248) {
      EXPECT_EQ(status.text, "Compiled Scenes/" + name + ".dat");
      EXPECT_TRUE(fs::is_regular_file(m_data / "Scenes" / (name + ".dat")));
      continue;
    }
    EXPECT_NE(Log().find("its name is 257 bytes long, the folder takes at most 255"), std::string::npos) << Log();
    const std::string cause = "the scene cannot be created (File name too long)";
    EXPECT_TRUE(status.failure);
    EXPECT_TRUE(status.text.ends_with(cause)) << status.text;
    // Drawn whole, inside the window, where a panel leaves the status line free.
    Window(cl_SceneEditorPanel::kLabel)->Close();
    std::vector<gfx::st_DrawnText> texts;
    gfx::TraceDrawnText(&texts);
    Step(0.0f);
    gfx::TraceDrawnText(nullptr);
    bool drawn = false;
    for (const gfx::st_DrawnText& t : texts)
      if (t.text.ends_with(cause)) {
        drawn = true;
        EXPECT_LE(t.right, 1024.0f) << t.text;
      }
    EXPECT_TRUE(drawn) << status.text;
  }
}

// The line of text where what first occurs, from 1.
int LineOf(const std::string& text, const std::string& what) {
  const size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Every file the scene editor reads is refused, never read in part, when it is not well-formed or
// holds a number no scene can use (a layer's size, a hotspot's corner, a light's colour, a nav
// mesh's vertex or its camera's angle): the log and the window name the file, the line and (for a
// number) the attribute. A project file so made is neither opened, nor written over by a change
// tried after it was made so under the open scene, nor compiled; a nav mesh or its camera so made
// is named on opening and refuses Compile; a scene list so made is kept. A number made unusable in
// memory is neither saved nor compiled.
TEST_F(SceneEditor, AFileThatIsNotWellFormedOrHoldsAnUnusableNumberIsRefusedWithItsLine) {
  const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
  const fs::path project = m_data / "Scenes/Office/ProjectFile.xml", compiled = m_data / "Scenes/Office.dat";
  const std::string good = ReadText("Scenes/Office/ProjectFile.xml");
  const auto damaged = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const struct {
    const char* name;
    std::string text, cause;
  } projects[] = {
      {"unquoted", damaged("label=\"desk\"", "label=desk"),
       "attribute value without opening quote at line " + std::to_string(LineOf(good, "label=\"desk\""))},
      {"size", damaged("w=\"312\"", "w=\"abc\""),
       "line " + std::to_string(LineOf(good, "w=\"312\"")) + ": attribute \"w\" of <Layer>: \"abc\" is not a number"},
      {"corner", damaged("<Point x=\"419\" y=\"268\"/>", "<Point x=\"7e99\" y=\"-\"/>"),
       "line " + std::to_string(LineOf(good, "<Point x=\"419\"")) + ": attribute \"x\" of <Point>: \"7e99\" is not"},
      {"light", damaged("color_r=\"96\"", "color_r=\"300\""),
       "line " + std::to_string(LineOf(good, "color_r=\"96\"")) +
           ": attribute \"color_r\" of <Light>: \"300\" is not a whole number from 0 to 255"},
  };
  for (const auto& p : projects) {
    SCOPED_TRACE(p.name);
    std::ofstream(compiled, std::ios::binary | std::ios::trunc) << "old";
    // Made so under the open scene: read again, refused, and nothing is written over it.
    ASSERT_TRUE(m_editor->OpenScene("Office"));
    ASSERT_TRUE(Menu("Editor"));
    Step();
    m_panel = dynamic_cast<cl_SceneEditorPanel*>(Window(cl_SceneEditorPanel::kLabel));
    ASSERT_NE(m_panel, nullptr);
    std::ofstream(project, std::ios::binary | std::ios::trunc) << p.text;
    Step();
    EXPECT_NE(status.text.find("Scenes/Office/ProjectFile.xml"), std::string::npos) << status.text;
    EXPECT_NE(status.text.find(p.cause), std::string::npos) << status.text;
    base::Variant light = Event("AddElement", "Lights");
    light.add_element("Light").attribute("label")->set_string("ambient2");
    m_panel->ProcessEvent(light);
    m_panel->ProcessEvent(Button("Compile"));
    EXPECT_EQ(status.text.find("Compiled"), std::string::npos) << status.text;
    EXPECT_EQ(Slurp(project), p.text) << "kept byte for byte";
    EXPECT_TRUE(Slurp(compiled) == "old") << "the old compiled file stays";
    // Opened so: refused, the cause in the log and in the window.
    const size_t logged = Log().size();
    EXPECT_FALSE(m_editor->OpenScene("Office"));
    EXPECT_EQ(cl_Editor::GetEditedScene(), nullptr);
    EXPECT_NE(Log().find("Scenes/Office/ProjectFile.xml", logged), std::string::npos) << Log().substr(logged);
    EXPECT_NE(Log().find(p.cause, logged), std::string::npos) << Log().substr(logged);
    EXPECT_NE(status.text.find(p.cause), std::string::npos) << status.text;
    m_editor->ExportAllScenes();
    EXPECT_TRUE(Slurp(compiled) == "old") << "the old compiled file stays";
    EXPECT_EQ(Slurp(project), p.text);
    std::ofstream(project, std::ios::binary | std::ios::trunc) << good;
  }

  // A nav mesh, or its camera, that is not well-formed or holds an unusable number: named when the
  // scene opens, and Compile refuses the scene.
  const std::string mesh = ReadText("Scenes/Office/navmesh.xml");
  const std::string vertex = "<position x=\"-390\"", fov = "horizontal=\"50\"";
  const struct {
    const char* name;
    std::string from, to, cause;
  } meshes[] = {
      {"vertex", vertex, "<position x=\"abc\"",
       "line " + std::to_string(LineOf(mesh, vertex)) + ": attribute \"x\" of <position>: \"abc\" is not a number"},
      {"camera", fov, "horizontal=\"0\"",
       "line " + std::to_string(LineOf(mesh, fov)) + ": attribute \"horizontal\" of <fov>: \"0\" is not a number"},
      {"unquoted", vertex, "<position x=-390", "attribute value without opening quote at line " +
                                                    std::to_string(LineOf(mesh, vertex))},
  };
  for (const auto& m : meshes) {
    SCOPED_TRACE(m.name);
    std::string text = mesh;
    text.replace(text.find(m.from), m.from.size(), m.to);
    std::ofstream(m_data / "Scenes/Office/navmesh.xml", std::ios::binary | std::ios::trunc) << text;
    std::ofstream(compiled, std::ios::binary | std::ios::trunc) << "old";
    ASSERT_TRUE(m_editor->OpenScene("Office"));
    EXPECT_NE(status.text.find("Scenes/Office/navmesh.xml (" + m.cause), std::string::npos) << status.text;
    ASSERT_TRUE(Menu("Editor"));
    Step();
    Window(cl_SceneEditorPanel::kLabel)->ProcessEvent(Button("Compile"));
    EXPECT_NE(status.text.find("not compiled: Scenes/Office/navmesh.xml cannot be read (" + m.cause), std::string::npos)
        << status.text;
    EXPECT_TRUE(Slurp(compiled) == "old") << "the old compiled file stays";
  }
  std::ofstream(m_data / "Scenes/Office/navmesh.xml", std::ios::binary | std::ios::trunc) << mesh;

  // Made unusable in memory (a corner at infinity): neither saved nor compiled, the attribute named.
  m_scene = Open("Office");
  ASSERT_NE(m_scene, nullptr);
  ASSERT_TRUE(Menu("Editor"));
  Step();
  std::ofstream(compiled, std::ios::binary | std::ios::trunc) << "old";
  (*Description().get_element("HotSpots"))[0][0].attribute("x")->set_float(INFINITY);
  const std::string before = Slurp(project);
  Window(cl_SceneEditorPanel::kLabel)->ProcessEvent(Button("Compile"));
  EXPECT_NE(status.text.find("attribute \"x\" of <Point> in <HotSpot label=\"telegram\">: inf is not a number"),
            std::string::npos)
      << status.text;
  EXPECT_EQ(status.text.find("Compiled"), std::string::npos) << status.text;
  EXPECT_TRUE(Slurp(compiled) == "old") << "the old compiled file stays";
  // The save refused puts the description back as the file holds it.
  EXPECT_FALSE(m_scene->SaveProjectFile());
  EXPECT_EQ(Slurp(project), before);
  float x = 0.0f;
  EXPECT_TRUE((*Description().get_element("HotSpots"))[0][0].get_attribute_float("x", x) && std::isfinite(x));

  // The scene list: refused with its line and kept.
  const fs::path list = m_data / cl_Editor::kSceneListFile;
  std::string scenes = Slurp(list);
  scenes.replace(scenes.find("label=\"Quay\""), 12, "label=Quay");
  std::ofstream(list, std::ios::binary | std::ios::trunc) << scenes;
  {
    quillane::cl_Editor editor;
    EXPECT_TRUE(editor.IsSceneListUnreadable());
    EXPECT_NE(status.text.find("attribute value without opening quote at line " + std::to_string(LineOf(scenes, "label=Quay"))),
              std::string::npos)
        << status.text;
    EXPECT_FALSE(editor.ChangeSceneList("Office", true, "added"));
  }
  EXPECT_EQ(Slurp(list), scenes);
}

}  // namespace
}  // namespace editortest
