/*
 * Implements the helpers the scene editor tests share and the SceneEditor fixture. SetUp opens a
 * copy of the Office scene, opens the Editor menu and finds the panel by its label; Select, AddSky
 * and ExpectStoredAlike then act on that panel and scene. Description is the live scene settings,
 * which ExpectStoredAlike compares with a fresh load from disk. The free helpers build events, key
 * presses and TGA files, and count red pixels.
 */
#include "scene_editor_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/data/Xml.h"
#include "quillane/editor/SceneEditorPanel.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/scene/Scene.h"
#include "win32dx9/SystemGUI/SystemGUI.h"

namespace editortest {

namespace fs = std::filesystem;
using quillane::cl_SceneEditorPanel;

std::string AttributeText(const base::Variant& v, const char* name) {
  const base::Variant* a = v.get_attribute(name);
  // A missing attribute reads as "(none)", so an expected value shows it as absent rather than as
  // empty text.
  if (!a) return "(none)";
  base::tString<base::BaseString> text;
  a->print_to(text);
  return text.c_str();
}

std::vector<std::string> Labels(const base::Variant* group) {
  std::vector<std::string> labels;
  // A null group gives an empty list, since the loop condition checks it first.
  for (int i = 0; group && i < group->size(); ++i) labels.push_back(AttributeText((*group)[i], "label"));
  return labels;
}

base::Variant Event(const char* name, const char* category) {
  base::Variant event;
  event.set_element(name);
  if (category) event.attribute("category")->set_string(category);
  return event;
}

base::ICMD KeyPress(uint8_t key) {
  base::ICMD cmd;
  cmd.type = base::ICMD::KEY_PRESSED;
  cmd.key = key;
  return cmd;
}

std::string XmlOf(const base::Variant& tree, const fs::path& file) {
  EXPECT_TRUE(base::xml::write_file(tree, base::ToolPath(file.string())));
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An uncompressed 24-bit TGA of width x height pixels of one colour (0xRRGGBB); with header only,
// the header and no pixels.
void WriteTga(const fs::path& file, int width, int height, uint32_t colour, bool headerOnly) {
  // Byte 2 is TGA image type 2, uncompressed true-colour; bytes 12 to 15 hold width and height
  // little-endian, so a width of 300 becomes 0x2C then 0x01.
  unsigned char header[18] = {0, 0, 2};
  header[12] = static_cast<unsigned char>(width), header[13] = static_cast<unsigned char>(width >> 8);
  header[14] = static_cast<unsigned char>(height), header[15] = static_cast<unsigned char>(height >> 8);
  header[16] = 24;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  if (headerOnly) return;
  std::string row;
  // TGA stores blue, green, red, so 0xFF8000 is written as bytes 00 80 FF.
  for (int x = 0; x < width; ++x) row += {char(colour & 0xFF), char((colour >> 8) & 0xFF), char((colour >> 16) & 0xFF)};
  for (int y = 0; y < height; ++y) out << row;
}

int RedPixels(const std::function<uint32_t(int, int)>& pixel, int x0, int y0, int x1, int y1) {
  int red = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = pixel(x, y);
      // Red means red above 200 and green below 120; blue is not checked.
      if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 120) ++red;
    }
  return red;
}

// Red text of the status line at the window's foot, below the scene's viewport.
int StatusRedPixels(const std::function<uint32_t(int, int)>& pixel) { return RedPixels(pixel, 0, 744, 600, 768); }

void SceneEditor::SetUp() {
  EditorTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  m_scene = Open("Office");
  ASSERT_NE(m_scene, nullptr);
  ASSERT_TRUE(Menu("Editor"));
  Step();
  // The panel exists only after the Editor menu and one Step.
  m_panel = dynamic_cast<cl_SceneEditorPanel*>(m_frame->GetSystemGUI()->FindChild(cl_SceneEditorPanel::kLabel));
  ASSERT_NE(m_panel, nullptr);
}

base::Variant& SceneEditor::Description() { return m_scene->GetSettings(); }

void SceneEditor::Select(const char* group, const char* label) {
  base::cl_Window* tree = m_panel->FindByLabel("ResourceList");
  // Setting "_open" and rebuilding before the Step builds the group's rows, so the branch can be
  // searched.
  for (int i = 0; i < tree->m_Value.size(); ++i)
    if (AttributeText(tree->m_Value[i], "label") == group) tree->m_Value[i].attribute("_open")->set_int(1);
  tree->SetFlag(base::WF_REBUILD, true);
  Step();
  base::cl_Window* branch = m_panel->FindByLabel("ClientWindow")->FindByLabel(group);
  ASSERT_NE(branch, nullptr) << group;
  for (int i = 0; base::cl_Window* row = branch->GetChild(i); ++i)
    if (row->m_Label == label && row->GetChild(0) == nullptr) {
      // Clearing first leaves exactly one row selected.
      tree->ClearSelection();
      row->SetFlag(base::WF_SELECTED, true);
      return;
    }
  FAIL() << "no row " << label << " in " << group;
}

void SceneEditor::AddSky(const char* label) {
  base::Variant sky = Event("AddElement", "HeavenElements");
  base::Variant& layer = sky.add_element("Layer");
  layer.attribute("label")->set_string(label), layer.attribute("file")->set_string("desk.tga");
  // The event goes straight to the panel, as the browser's answer would.
  m_panel->ProcessEvent(sky);
}

void SceneEditor::ExpectStoredAlike() {
  quillane::cl_Scene fresh;
  fresh.LoadProjectFile("Office");
  // Both trees pass through the same writer, so they compare as file text.
  EXPECT_EQ(XmlOf(fresh.GetSettings(), m_dir / "fresh.xml"), XmlOf(Description(), m_dir / "live.xml"));
  // Read before saving, so a second save must leave the file byte-identical.
  const std::string first = ReadText("Scenes/Office/ProjectFile.xml");
  ASSERT_TRUE(m_scene->SaveProjectFile());
  EXPECT_EQ(ReadText("Scenes/Office/ProjectFile.xml"), first);
}

}  // namespace editortest
