// The train-travel level editor's tests share this fixture: the editor opened from the editor
// menu over the demo's levels and the game's train-travel resources, driven by input through the
// system GUI, with the hands a test needs (popups, the name dialog, stations, Ctrl-drags, menu
// commands for boards too large to click together) and the frame's pixels compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/DemoResources.h"
#include "../support/GoldenImage.h"
#include "base/app/ICMD.h"
#include "base/app/KeyCode.h"
#include "base/data/Variant.h"
#include "editor_fixture.h"
#include "quillane/editor/levels/TrainTravelEditor.h"

namespace editortest {

class TrainEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!std::filesystem::exists(std::filesystem::path(QUILLANE_DATA_DIR) / kLevels / "node.tga"))
      GTEST_SKIP() << "no generated train-travel pictures (run demogen)";
    CopyFromData("gui/minigames/traintravel");
    // The board's own font, as the program's whole resource list has it: the play-test's texts
    // are compared with the game's.
    ASSERT_GT(
        testsupport::LoadDemoResources(QUILLANE_DATA_DIR, m_data, {kLevels}, {"train_travel"}, "train_resources.xml"),
        0);
    ASSERT_TRUE(Menu("TrainTravel"));
    Step();
    m_train = dynamic_cast<quillane::cl_TrainTravelEditor*>(Window("TrainTravelGame"));
    ASSERT_NE(m_train, nullptr) << Log();
  }

  // A right-click at (x, y) and the popup's button pressed.
  void Popup(int x, int y, const char* button) {
    Mouse(base::ICMD::MOUSE_MOVE, x, y);
    Mouse(base::ICMD::RIGHT_DOWN, x, y);
    Mouse(base::ICMD::RIGHT_UP, x, y);
    Step();
    ASSERT_TRUE(Click(button)) << button;
    Step();
  }
  // The name dialog answered with text.
  void Answer(const char* text) {
    base::cl_Window* field = Window("Label");
    ASSERT_NE(field, nullptr);
    field->m_Value.set_string(text);
    ASSERT_TRUE(Click("Ok"));
    Step();
  }
  // A station added at (x, y) and named; its centre is (x + half, y + half).
  void Station(int x, int y, const char* name) {
    Popup(x, y, "AddNode");
    Popup(x + Half(), y + Half(), "SetName");
    Answer(name);
  }
  // The icon size is known once the first station is added.
  static int Size() { return quillane::cl_TrainTravelEditor::GetNodeSize(); }
  static int Half() { return Size() / 2; }
  void CtrlDrag(int x0, int y0, int x1, int y1) {
    Key(base::key::LeftCtrl);
    Mouse(base::ICMD::LEFT_DOWN, x0, y0);
    Mouse(base::ICMD::MOUSE_MOVE, x1, y1);
    Mouse(base::ICMD::LEFT_UP, x1, y1);
    Key(base::key::LeftCtrl, 0, false);
    Step();
  }
  // A menu command sent straight to the editor (for boards too large to click together); a
  // station command is preceded by the right-click that selects the station.
  bool Command(const char* label, float x = 0.0f, float y = 0.0f) {
    base::ICMD move;
    move.type = base::ICMD::MOUSE_MOVE;
    move.mouseX = static_cast<uint16_t>(x);
    move.mouseY = static_cast<uint16_t>(y);
    m_train->HandleInput(move);
    const std::string command = label;
    if (command.starts_with("Set") || command == "RemoveNode" || command == "NodeSettings") {
      base::ICMD right = move;
      right.type = base::ICMD::RIGHT_DOWN;
      m_train->HandleInput(right);
      CloseModal();
    }
    base::Variant event;
    event.set_element("ButtonPressed");
    event.attribute("ctrl_label")->set_string(label);
    return m_train->HandleMenuEvent(&event, nullptr);
  }
  // The question the last command opened, answered Yes.
  void Yes() {
    Step();
    ASSERT_NE(Window("DialogBox"), nullptr) << "the question";
    ASSERT_TRUE(Click("button0"));
    Step();
  }
  void CloseModal() {
    if (base::cl_Window* menu = Window("TrainTravelContextMenu")) menu->GetParent()->Close();
    if (base::cl_Window* menu = Window("TrainTravelContextMenuNode")) menu->GetParent()->Close();
    Step(0.0f);
  }
  bool SelectFile(const char* file, const char* category) {
    base::Variant event;
    event.set_element("SelectXML");
    event.attribute("file")->set_string(file);
    event.attribute("category")->set_string(category);
    return m_train->ProcessEvent(event);
  }
  const quillane::st_TrainNode& Node(int i) { return m_train->GetNode(i); }
  // The fixture's editor, opened before any scene, closed; the Office opened in the scene editor
  // and the train editor opened again over it from the menu.
  void ReopenOverTheOffice() {
    m_train->Close();
    Step();
    ASSERT_NE(Open("Office"), nullptr);
    ASSERT_TRUE(Menu("Editor"));
    Step();
    ASSERT_TRUE(Menu("TrainTravel", 900, 200));
    Step();
    m_train = dynamic_cast<quillane::cl_TrainTravelEditor*>(Window("TrainTravelGame"));
    ASSERT_NE(m_train, nullptr);
  }
  // The pixels of the last frame inside [x0, x1) x [y0, y1) that are not black.
  int Lit(int x0, int y0, int x1, int y1) const {
    int lit = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) lit += Pixel(x, y) != 0 ? 1 : 0;
    return lit;
  }
  // The pixels inside [x0, x1) x [y0, y1) where frames a and b differ by more than a little.
  static int Differ(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x0, int y0, int x1, int y1) {
    int differ = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const size_t i = static_cast<size_t>(y) * kWidth + x;
        differ += testsupport::RgbNear(a[i], b[i], 8) ? 0 : 1;
      }
    return differ;
  }
  // The same over the editing area, above the status lines.
  static int BoardDiffer(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    return Differ(a, b, 0, 0, kWidth, static_cast<int>(quillane::cl_TrainTravelEditor::kBoardHeight));
  }

  quillane::cl_TrainTravelEditor* m_train = nullptr;
};

}  // namespace editortest
