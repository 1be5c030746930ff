// The dance level editor's tests share this fixture: the editor opened from the editor menu on its
// default stage (the Stage's files under the name ParisTheater), driven by keys and its side panel.
#pragma once

#include <filesystem>

#include "base/app/KeyCode.h"
#include "editor_fixture.h"
#include "quillane/editor/levels/DanceEditor.h"

namespace editortest {

class DanceEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::filesystem::create_directories(m_data / "gui/minigames/dance");
    // The editor opens on the default stage, which the demo makes of the Stage's files.
    CopyFromData("Scenes/Stage");
    CopyFromData("Scenes/ParisTheater");
    ASSERT_TRUE(Menu("Dance"));
    Step();
    m_dance = dynamic_cast<quillane::cl_DanceMinigameEditor*>(Window("DanceGame"));
    ASSERT_NE(m_dance, nullptr) << Log();
  }
  void Tap(uint8_t key) {
    Key(key);
    Step(0.0f);
  }
  // Enter, and a tap once a note has had the time to reach its goal.
  void RecordOneTap(uint8_t key = 'Q') {
    Tap(base::key::Enter);
    Step(5.0f);
    Tap(key);
  }
  quillane::cl_DanceMinigameEditor* m_dance = nullptr;
};

}  // namespace editortest
