// The scene editor panel on a copy of the Office, and the helpers its tests share: the element
// rows selected as a click would, the project file read back, events and pictures made by hand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/app/ICMD.h"
#include "base/data/Variant.h"
#include "editor_fixture.h"

namespace quillane {
class cl_SceneEditorPanel;
}

namespace editortest {

// The attribute's text as the writer prints it; "(none)" when absent.
std::string AttributeText(const base::Variant& v, const char* name);
// The "label" of each child of group, in order.
std::vector<std::string> Labels(const base::Variant* group);
// An element name {category}, as the dialogs and tools answer.
base::Variant Event(const char* name, const char* category = nullptr);
base::ICMD KeyPress(uint8_t key);
// The tree as write_file writes it to file.
std::string XmlOf(const base::Variant& tree, const std::filesystem::path& file);
// An uncompressed 24-bit TGA of width x height pixels of one colour (0xRRGGBB); with header only,
// the header and no pixels.
void WriteTga(const std::filesystem::path& file, int width, int height, uint32_t colour, bool headerOnly = false);
// The pixels of red text (a refusal's colour, anti-aliased edges aside) inside [x0, x1) x [y0, y1).
int RedPixels(const std::function<uint32_t(int, int)>& pixel, int x0, int y0, int x1, int y1);
// Red text of the status line at the window's foot, below the scene's viewport.
int StatusRedPixels(const std::function<uint32_t(int, int)>& pixel);

class SceneEditor : public EditorTest {
 protected:
  void SetUp() override;

  base::Variant& Description();
  std::vector<std::string> Group(const char* group) { return Labels(Description().get_element(group)); }
  // Opens the group's branch and selects the element's row, as a click would.
  void Select(const char* group, const char* label);
  // A sky layer of that label on the desk's picture, added as the browser answers.
  void AddSky(const char* label);
  // The project file on disk read freshly equals the live description, and a second save is alike.
  void ExpectStoredAlike();

  quillane::cl_Scene* m_scene = nullptr;
  quillane::cl_SceneEditorPanel* m_panel = nullptr;
};

// A new scene's folder, no scene open.
using NewScene = EditorTest;

}  // namespace editortest
