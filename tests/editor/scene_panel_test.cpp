// The scene editor panel's tree and buttons on a copy of the Office: the answers it takes (backgrounds,
// skies, strips, nav meshes, an empty file) and the labels it gives them, the buttons at the ends
// of a group, Edit only on layers, elements of one label kept apart, the panel closed with its
// scene; the item dialog and a new scene's first nav mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/data/Variant.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/LayerMenus.h"
#include "quillane/editor/SceneEditorPanel.h"
#include "quillane/editor/SceneList.h"
#include "quillane/editor/SelectItemDialog.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/scene/Layer.h"
#include "quillane/scene/Scene.h"
#include "scene_editor_fixture.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using quillane::cl_Editor;
using quillane::cl_SceneEditorPanel;

TEST(SceneEditorLabels, TheInfoLineTakesEachGroupsForm) {
  base::Variant element;
  element.set_element("Layer");
  element.attribute("label")->set_string("desk");
  element.attribute("x")->set_float(12.7f);
  EXPECT_EQ(std::string(quillane::FormatElementInfo(element, "StageElements").c_str()),
            "ElementLabel: desk File:  x:12 y:0 w:0 h:0 UseBackgroundPixel:0");
  element.attribute("ysort")->set_int(380);
  EXPECT_NE(std::string(quillane::FormatElementInfo(element, "StageElements").c_str()).find(" YSort:380"),
            std::string::npos);
  EXPECT_EQ(std::string(quillane::FormatElementInfo(element, "Locators").c_str()),
            "ElementLabel: desk x:12.700000 y:0.000000 z:0.000000 yaw:0.000000 pitch:0.000000 roll:0.000000");
  element.attribute("color_r")->set_int(255);
  EXPECT_EQ(std::string(quillane::FormatElementInfo(element, "Lights").c_str()),
            "ElementLabel: desk File:  Type:  nx:0.000000 ny:0.000000 nz:0.000000 r:255 g:0 b:0 a:0");

  // A hotspot is an outline: its corners and the rectangle around them; a label no script
  // function can be named after says so.
  base::Variant hotspot;
  hotspot.set_element("HotSpot");
  hotspot.attribute("label")->set_string("door");
  for (const auto& [x, y] : {std::pair{400.0f, 300.0f}, {460.5f, 280.0f}, {430.0f, 350.0f}}) {
    base::Variant& point = hotspot.add_element("Point");
    point.attribute("x")->set_float(x), point.attribute("y")->set_float(y);
  }
  EXPECT_EQ(std::string(quillane::FormatElementInfo(hotspot, "HotSpots").c_str()),
            "ElementLabel: door Corners:3 x:400 y:280 w:60 h:70");
  hotspot.attribute("label")->set_string("front door");
  EXPECT_EQ(std::string(quillane::FormatElementInfo(hotspot, "HotSpots").c_str()),
            "ElementLabel: front door Corners:3 x:400 y:280 w:60 h:70 - no script can answer it: "
            "\"OnTrigger_front door\" is no function name (letters A-Z, digits and _ only)");
}

TEST_F(SceneEditor, AnswersAddToTheirGroupsAndTheFileReadsBackEqual) {
  std::vector<std::string> groups;
  for (int i = 0; i < Description().size(); ++i) groups.emplace_back(Description()[i].get_label());
  EXPECT_EQ(Rows("ResourceList"), groups);
  const float width = m_scene->GetWidth(), height = m_scene->GetHeight();

  // A second background leaves the scene size; a sky sets it, with its scroll from the flag.
  base::Variant background = Event("AddElement", "BackgroundElements");
  base::Variant& bg = background.add_element("Layer");
  bg.attribute("label")->set_string("bg0"), bg.attribute("file")->set_string("crate.tga");
  bg.attribute("w")->set_float(64.0f), bg.attribute("h")->set_float(32.0f);
  m_panel->ProcessEvent(background);
  EXPECT_EQ(m_scene->GetWidth(), width);
  EXPECT_EQ(m_scene->GetHeight(), height);
  base::Variant sky = background;
  sky.attribute("category")->set_string("HeavenElements");
  sky[0].attribute("label")->set_string("default");
  sky[0].attribute("use_background_pixels")->set_int(1);
  m_panel->ProcessEvent(sky);
  EXPECT_EQ(m_scene->GetWidth(), 64.0f);
  EXPECT_EQ(AttributeText(Description(), "h"), "32");
  const base::Variant& added = (*Description().get_element("HeavenElements"))[0];
  EXPECT_EQ(AttributeText(added, "scroll"), "1");
  EXPECT_EQ(AttributeText(added, "use_background_pixels"), "0");
  EXPECT_EQ(m_scene->HeavenElements.size(), 1u);

  // A strip becomes a stage element with the strip defaults; "zref" from y and ys.
  base::Variant strip = Event("AddElement", "TextureStrip");
  base::Variant& s = strip.add_element("Layer");
  s.attribute("label")->set_string("elem0"), s.attribute("file")->set_string("lamp.tst");
  s.attribute("y")->set_float(300.0f), s.attribute("ys")->set_float(100.0f);
  m_panel->ProcessEvent(strip);
  const base::Variant* stage = Description().get_element("StageElements");
  ASSERT_EQ(Group("StageElements").back(), "elem0");
  const base::Variant& last = (*stage)[stage->size() - 1];
  for (const auto& [name, value] : {std::pair{"zref", "390"},
                                    {"playmode", "1"},
                                    {"frame_step", "0.1"},
                                    {"min_time", "0"},
                                    {"use_blur", "1"},
                                    {"LOD_level", "0"}})
    EXPECT_EQ(AttributeText(last, name), value) << name;

  // "Ok" in the browser without a choice adds nothing.
  const size_t before = Group("StageElements").size();
  base::Variant empty = Event("AddElement", "StageElements");
  empty.add_element("Layer").attribute("label")->set_string("elem1");
  m_panel->ProcessEvent(empty);
  EXPECT_EQ(Group("StageElements").size(), before);
  EXPECT_NE(Log().find("no file was chosen for the new StageElements element"), std::string::npos);

  // A nav mesh: renamed, and the nav meshes read again so that the graph has it; removed the same
  // way. The layers are not built again (an 8000 x 8000 background was read twice for it).
  const size_t meshes = m_scene->NavMeshes.size();
  quillane::cl_Layer* layer = m_scene->BackgroundElements.front();
  layer->m_alpha = 0.25f;  // what a layer built anew would not have
  base::Variant nav = Event("AddElement", "NavMeshes");
  base::Variant& node = nav.add_element("Node");
  node.attribute("label")->set_string("default"), node.attribute("file")->set_string("navmesh.xml");
  m_panel->ProcessEvent(nav);
  EXPECT_EQ(std::string((*Description().get_element("NavMeshes"))[1].get_label()), "NavMesh");
  EXPECT_EQ(m_scene->NavMeshes.size(), meshes + 1);
  ASSERT_EQ(m_scene->BackgroundElements.front(), layer);
  EXPECT_EQ(layer->m_alpha, 0.25f) << "the background was built again";
  ExpectStoredAlike();
  Select("NavMeshes", "default");
  m_panel->ProcessEvent(Button("Remove"));
  AnswerQuestion(true);
  EXPECT_EQ(Group("NavMeshes"), std::vector<std::string>{"floor"});
  EXPECT_EQ(m_scene->NavMeshes.size(), meshes);
  ExpectStoredAlike();
}

TEST_F(SceneEditor, UpDownAndRemoveKeepTheEndsOpenGroupsAndTheSelection) {
  const std::vector<std::string> stage = Group("StageElements");
  ASSERT_EQ(stage, (std::vector<std::string>{"desk", "lamp"}));
  Select("StageElements", "desk");
  Step();
  EXPECT_EQ(std::string(quillane::g_SelectedElementLabel.c_str()), "desk");
  EXPECT_FALSE(Window("Remove")->HasFlag(base::WF_DISABLED));
  EXPECT_TRUE(Window("Add")->HasFlag(base::WF_DISABLED));
  m_panel->ProcessEvent(Button("Up"));  // at the top already
  EXPECT_EQ(Group("StageElements"), stage);
  m_panel->ProcessEvent(Button("Down"));
  EXPECT_EQ(Group("StageElements"), (std::vector<std::string>{"lamp", "desk"}));
  EXPECT_EQ(m_scene->StageElements.back()->GetLabel(), "desk");
  Step();
  base::tString<base::BaseString> group, label;
  ASSERT_TRUE(m_panel->GetSelectedElement(group, label)) << "an open group keeps its selection";
  EXPECT_EQ(std::string(label.c_str()), "desk");
  m_panel->ProcessEvent(Button("Down"));  // at the bottom already
  EXPECT_EQ(Group("StageElements"), (std::vector<std::string>{"lamp", "desk"}));
  ExpectStoredAlike();

  // A closed group loses the mark; nothing selected: Remove changes nothing but still saves.
  base::cl_Window* tree = m_panel->FindByLabel("ResourceList");
  for (int i = 0; i < tree->m_Value.size(); ++i) tree->m_Value[i].attribute("_open")->set_int(0);
  m_panel->RebuildResourceTree();
  Step();
  EXPECT_FALSE(m_panel->GetSelectedElement(group, label));
  // The file deleted by hand is asked about, and written anew on Yes.
  fs::remove(m_data / "Scenes/Office/ProjectFile.xml");
  m_panel->ProcessEvent(Button("Remove"));
  EXPECT_EQ(Group("StageElements").size(), 2u);
  EXPECT_NE(Question().find("Scenes/Office/ProjectFile.xml was deleted"), std::string::npos) << Question();
  ASSERT_TRUE(AnswerQuestion(true));
  EXPECT_TRUE(fs::exists(m_data / "Scenes/Office/ProjectFile.xml"));

  Select("StageElements", "lamp");
  Step();
  m_panel->ProcessEvent(Button("Remove"));
  AnswerQuestion(true);
  EXPECT_EQ(Group("StageElements"), std::vector<std::string>{"desk"});
  EXPECT_EQ(m_scene->StageElements.size(), 1u);
  // The removed element's label goes with it: the scene and the game frame elements by that name.
  Step();
  EXPECT_EQ(std::string(quillane::g_SelectedElementLabel.c_str()), "");
  EXPECT_FALSE(m_panel->GetSelectedElement(group, label));
  EXPECT_TRUE(Window("Remove")->HasFlag(base::WF_DISABLED));
}

// A hotspot or locator whose label cannot end a script function's name, and a first background
// that cannot be a texture or does not fill the view, are added with a warning in the window.
TEST_F(SceneEditor, UncallableLabelsAndUnfitSceneSizesAreAddedWithAWarning) {
  for (const auto& [group, label, warned] : {std::tuple{"HotSpots", "cup_2", false},
                                             {"HotSpots", "cup board", true},
                                             {"HotSpots", "../up", true},
                                             {"Locators", "T\xc3\xbcr", true},
                                             {"Locators", "Exit_1", false}}) {
    SCOPED_TRACE(label);
    quillane::ClearEditorStatus();
    base::Variant add = Event("AddElement", group);
    base::Variant& element = add.add_element(std::string(group) == "HotSpots" ? "HotSpot" : "Locator");
    element.attribute("label")->set_string(label);
    m_panel->ProcessEvent(add);
    EXPECT_EQ(Group(group).back(), label) << "kept as typed";
    const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
    EXPECT_EQ(status.text.find("no script can answer it") != std::string::npos, warned) << status.text;
    EXPECT_EQ(status.failure, warned);
  }
  EXPECT_NE(Log().find("Warning: Editor: HotSpots \"cup board\": no script can answer it: \"OnTrigger_cup board\""),
            std::string::npos);

  Select("BackgroundElements", "background");
  m_panel->ProcessEvent(Button("Remove"));
  AnswerQuestion(true);
  ASSERT_EQ(Group("BackgroundElements").size(), 0u);
  for (const auto& [side, warning] : {std::pair{8000.0f, "8000 x 8000 pixels: more than 4096 pixels a side"},
                                      {1.0f, "1 x 1 pixels: smaller than the game's 1024 x 640 view"}}) {
    SCOPED_TRACE(side);
    base::Variant add = Event("AddElement", "BackgroundElements");
    base::Variant& layer = add.add_element("Layer");
    layer.attribute("label")->set_string("bg"), layer.attribute("file")->set_string("crate.tga");
    layer.attribute("w")->set_float(side), layer.attribute("h")->set_float(side);
    m_panel->ProcessEvent(add);
    EXPECT_EQ(m_scene->GetWidth(), side) << "the size is taken";
    EXPECT_NE(quillane::GetEditorStatus().text.find(warning), std::string::npos) << quillane::GetEditorStatus().text;
    Select("BackgroundElements", "bg");
    m_panel->ProcessEvent(Button("Remove"));
    AnswerQuestion(true);
  }
}

// The panel closed by its menu entry takes the element's menu it opened along; so do another
// scene opened (the same one again too) and a menu entry that closes the scene, which take the
// panel, and with them the selection.
TEST_F(SceneEditor, ClosingTheSceneClosesItsPanelAndMenus) {
  base::cl_GUI* gui = m_frame->GetSystemGUI();
  const auto editDesk = [&] {
    m_panel = dynamic_cast<cl_SceneEditorPanel*>(gui->FindChild(cl_SceneEditorPanel::kLabel));
    ASSERT_NE(m_panel, nullptr);
    Select("StageElements", "desk");
    m_panel->ProcessEvent(Button("Edit"));
    Step();
    ASSERT_NE(gui->FindChild(quillane::cl_LayerMenu::kLabel), nullptr);
  };
  editDesk();
  ASSERT_TRUE(Menu("Editor"));
  Step();
  EXPECT_EQ(gui->FindChild(cl_SceneEditorPanel::kLabel), nullptr);
  EXPECT_EQ(gui->FindChild(quillane::cl_LayerMenu::kLabel), nullptr) << "the panel's menu goes with it";
  ASSERT_TRUE(Menu("Editor"));
  Step();
  editDesk();
  ASSERT_TRUE(m_editor->OpenScene("Office"));
  Step();
  EXPECT_EQ(gui->FindChild(cl_SceneEditorPanel::kLabel), nullptr);
  EXPECT_EQ(gui->FindChild(quillane::cl_LayerMenu::kLabel), nullptr);

  ASSERT_TRUE(Menu("Editor"));
  Step();
  m_panel = dynamic_cast<cl_SceneEditorPanel*>(gui->FindChild(cl_SceneEditorPanel::kLabel));
  ASSERT_NE(m_panel, nullptr);
  m_scene = cl_Editor::GetEditedScene();
  Select("StageElements", "desk");
  m_panel->ProcessEvent(Button("Edit"));
  Step();
  ASSERT_NE(gui->FindChild(quillane::cl_LayerMenu::kLabel), nullptr);
  ASSERT_TRUE(Menu("CharacterViewer"));
  Step();
  EXPECT_EQ(cl_Editor::GetEditedScene(), nullptr);
  EXPECT_EQ(gui->FindChild(cl_SceneEditorPanel::kLabel), nullptr);
  EXPECT_EQ(gui->FindChild(quillane::cl_LayerMenu::kLabel), nullptr);
  EXPECT_EQ(std::string(quillane::g_SelectedElementLabel.c_str()), "");
}

// "Ok" in the panel's browsers before anything is chosen adds nothing and says so in the window:
// the nav-mesh list wrote a nav mesh without a file into the project, the picture browser opened
// the crop tool over a stand-in picture.
TEST_F(SceneEditor, OkBeforeAChoiceAddsNothingAndSaysSo) {
  const std::string project = ReadText("Scenes/Office/ProjectFile.xml");
  const std::vector<std::string> meshes = Group("NavMeshes"), backgrounds = Group("BackgroundElements");
  for (const char* group : {"NavMeshes", "BackgroundElements"}) {
    base::cl_Window* tree = m_panel->FindByLabel("ResourceList");
    tree->ClearSelection();
    tree->Select(group, true);
    m_panel->ProcessEvent(Button("Add"));
    Step();
    const base::tWindowList& modal = m_frame->GetSystemGUI()->GetModalWindows();
    ASSERT_EQ(modal.size(), 1u) << group;
    modal.front()->ProcessEvent(Button("Ok"));
    Step();
    EXPECT_TRUE(modal.empty()) << group << ": no crop tool, no other dialog";
    EXPECT_FALSE(m_panel->HasFlag(base::WF_HIDDEN)) << group;
    const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
    EXPECT_TRUE(status.failure) << group;
    EXPECT_EQ(status.text, std::string("no file was chosen for the new ") + group + " element; nothing is added");
  }
  EXPECT_EQ(Group("NavMeshes"), meshes);
  EXPECT_EQ(Group("BackgroundElements"), backgrounds);
  EXPECT_EQ(ReadText("Scenes/Office/ProjectFile.xml"), project);
  EXPECT_EQ(Log().find("attribute \"file\" missing"), std::string::npos) << Log();
}

// Edit is offered only where it opens a property menu: on a layer, not on a light, a locator, a
// hotspot or a nav mesh.
TEST_F(SceneEditor, EditIsOfferedOnlyOnTheLayers) {
  const std::pair<const char*, const char*> elements[] = {{"StageElements", "desk"},
                                                          {"Lights", "ambient"},
                                                          {"Locators", "Start"},
                                                          {"HotSpots", "drawer"},
                                                          {"NavMeshes", "floor"}};
  for (const auto& [group, label] : elements) {
    Select(group, label);
    Step();
    EXPECT_EQ(Window("Edit")->HasFlag(base::WF_DISABLED), std::string(group) != "StageElements") << group;
    EXPECT_FALSE(Window("Remove")->HasFlag(base::WF_DISABLED)) << group;
  }
}

// A closed group's row takes a click at its middle, also with an element selected elsewhere.
TEST_F(SceneEditor, ClosedGroupRowsTakeAClickAtTheirMiddle) {
  base::cl_Window* tree = m_panel->FindByLabel("ResourceList");
  ASSERT_TRUE(ClickEntry("ResourceList", "StageElements"));
  EXPECT_STREQ(tree->GetSelectedLabel().c_str(), "StageElements");
  Select("Lights", "ambient");
  Step();
  ASSERT_TRUE(ClickEntry("ResourceList", "NavMeshes"));
  EXPECT_STREQ(tree->GetSelectedLabel().c_str(), "NavMeshes");
}

TEST_F(SceneEditor, TwoLightsOfOneTypeAreKeptApartAndRemoveTakesOnlyTheSelectedOne) {
  base::Variant add = Event("AddElement", "Lights");
  base::Variant& light = add.add_element("Light");
  light.attribute("type")->set_string("blobb shadow");
  light.attribute("label")->set_string("blobb shadow");
  const size_t before = Group("Lights").size();
  m_panel->ProcessEvent(add);
  m_panel->ProcessEvent(add);
  std::vector<std::string> lights = Group("Lights");
  ASSERT_EQ(lights.size(), before + 2);
  EXPECT_EQ(lights.back(), "blobb shadow2") << "a new element takes a free label";
  EXPECT_EQ(quillane::GetEditorStatus().text,
            "Lights already has an element \"blobb shadow\"; the new one is \"blobb shadow2\"")
      << "the name the scripts must use is shown";
  EXPECT_FALSE(quillane::GetEditorStatus().failure) << "the light is added: no refusal, not in red";
  Select("Lights", "blobb shadow");
  m_panel->ProcessEvent(Button("Remove"));
  AnswerQuestion(true);
  quillane::cl_Scene stored;
  ASSERT_TRUE(stored.LoadProjectFile("Office"));
  EXPECT_EQ(Labels(stored.GetSettings().get_element("Lights")).size(), before + 1);
  EXPECT_EQ(Labels(stored.GetSettings().get_element("Lights")).back(), "blobb shadow2");
  EXPECT_EQ(m_scene->Lights.size(), before + 1);
  EXPECT_NE(quillane::GetEditorStatus().text, "") << "the line speaks of the light still there";
  // Once that light goes too, the line naming it goes with it: the removal is said instead.
  Select("Lights", "blobb shadow2");
  m_panel->ProcessEvent(Button("Remove"));
  AnswerQuestion(true);
  EXPECT_EQ(quillane::GetEditorStatus().text, "Removed Lights \"blobb shadow2\"");
  EXPECT_EQ(m_scene->Lights.size(), before);

  // A project written before labels were kept apart: two of one label, the second one selected.
  base::Variant* group = Description().get_element("Lights");
  for (const char* nx : {"1", "2"}) {
    base::Variant& old = group->add_element("Light");
    old.attribute("label")->set_string("twin"), old.attribute("type")->set_string("directional");
    old.attribute("nx")->set_string(nx);
  }
  m_scene->ReadFromVariant(true);
  m_panel->RebuildResourceTree();
  Select("Lights", "twin");
  base::cl_Window* branch = m_panel->FindByLabel("ClientWindow")->FindByLabel("Lights");
  base::cl_Window* second = nullptr;
  for (int i = 0, seen = 0; base::cl_Window* row = branch->GetChild(i); ++i)
    if (row->m_Label == "twin" && seen++ == 1) second = row;
  ASSERT_NE(second, nullptr);
  m_panel->FindByLabel("ResourceList")->ClearSelection();
  second->SetFlag(base::WF_SELECTED, true);
  m_panel->ProcessEvent(Button("Remove"));
  AnswerQuestion(true);
  int twins = 0;
  for (int i = 0; i < group->size(); ++i)
    if (AttributeText((*group)[i], "label") == "twin") {
      ++twins;
      EXPECT_EQ(AttributeText((*group)[i], "nx"), "1") << "the first stays";
    }
  EXPECT_EQ(twins, 1);
  int live = 0;
  for (const quillane::cl_SceneLight* l : m_scene->Lights) live += l->label == "twin" ? 1 : 0;
  EXPECT_EQ(live, 1);
}

TEST_F(SceneEditor, ItemDialogAnswersANodeOnlyOnOk) {
  cl_Listener opener;
  auto* dialog = quillane::cl_SelectItemDialog::Open(&opener, "NavMeshes", "default");
  dialog->ProcessEvent(Button("Cancel"));
  EXPECT_TRUE(opener.events.empty());
  dialog->ProcessEvent(Button("Ok"));
  ASSERT_EQ(opener.events.size(), 1u);
  EXPECT_EQ(AttributeText(opener.events[0], "category"), "NavMeshes");
  EXPECT_EQ(std::string(opener.events[0][0].get_label()), "Node");
  EXPECT_EQ(AttributeText(opener.events[0][0], "label"), "default");
  EXPECT_EQ(AttributeText(opener.events[0][0], "file"), "");
  delete dialog;
}

// A nav mesh picked through "Add" as a new scene's first, the one its camera comes from: one the
// scene cannot read, or that has no camera, is refused where it is added, with the file and the
// cause drawn on the status line, and the project keeps no trace of it; the one with its camera is
// taken, and after it one without a camera as well (the camera is the first's).
TEST_F(NewScene, ANavMeshThatCannotGiveTheSceneItsCameraIsRefusedWhenAdded) {
  const fs::path folder = m_data / "Scenes/Cellar";
  fs::create_directories(folder);
  const std::string mesh = ReadText("Scenes/Office/navmesh.xml");
  const size_t cameras = mesh.find("<cameras>");
  ASSERT_NE(cameras, std::string::npos);
  std::ofstream(folder / "withcamera.xml") << mesh;
  std::ofstream(folder / "nocameras.xml") << mesh.substr(0, cameras);
  std::ofstream(folder / "emptycameras.xml") << mesh.substr(0, cameras) << "<cameras>\n</cameras>\n";
  std::ofstream(folder / "broken.xml") << mesh.substr(0, mesh.size() / 2);
  // Picks file in the nav meshes' Add as the modder does; the texts the next frame draws.
  const auto add = [&](const char* file) {
    if (!Window("ResourceList")) {
      EXPECT_TRUE(Menu("Editor"));
      Step();
    }
    EXPECT_TRUE(ClickEntry("ResourceList", "NavMeshes"));
    Step();
    EXPECT_TRUE(Click("Add"));
    Step();
    EXPECT_TRUE(ClickEntry("Items", file)) << file;
    Step();
    EXPECT_TRUE(Click("Ok"));
    return FrameTexts();
  };
  const auto meshes = [] {
    const base::Variant* group = quillane::cl_Editor::GetEditedScene()->GetSettings().get_element("NavMeshes");
    std::vector<std::string> files;
    for (int i = 0; group && i < group->size(); ++i) files.push_back(AttributeText((*group)[i], "file"));
    return files;
  };
  for (const char* file : {"nocameras.xml", "emptycameras.xml", "broken.xml"}) {
    SCOPED_TRACE(file);
    fs::remove(folder / "ProjectFile.xml");
    ASSERT_NE(Open("Cellar"), nullptr);
    const std::string drawn = add(file);
    EXPECT_NE(drawn.find(std::string("Nav mesh not added: Scenes/Cellar/") + file + " cannot be read ("),
              std::string::npos)
        << drawn;
    EXPECT_EQ(meshes(), std::vector<std::string>{});
    EXPECT_EQ(ReadText("Scenes/Cellar/ProjectFile.xml").find(file), std::string::npos);
    EXPECT_NE(Log().find(std::string("ERROR: Editor: Nav mesh not added: Scenes/Cellar/") + file), std::string::npos);
  }
  EXPECT_EQ(add("withcamera.xml").find("Nav mesh not added"), std::string::npos);
  EXPECT_EQ(add("nocameras.xml").find("Nav mesh not added"), std::string::npos);
  EXPECT_EQ(meshes(), (std::vector<std::string>{"withcamera.xml", "nocameras.xml"}));
  EXPECT_NE(ReadText("Scenes/Cellar/ProjectFile.xml").find("nocameras.xml"), std::string::npos);
}

}  // namespace
}  // namespace editortest
