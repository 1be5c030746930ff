// Every write of a scene's project file the editor's hands make (the panel's Down, Up and Remove, a
// sort line dragged in the scene), walked with each way a write can fail (write_faults.h): the
// window shows what the file holds after the failure, and once the file is put back as it was the
// next change writes the file from it, without the change the window called failed. A file
// deleted by hand is asked about, naming it, and only a Yes writes it anew.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/app/ICMD.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/scene/Layer.h"
#include "quillane/scene/Scene.h"
#include "scene_editor_fixture.h"
#include "write_faults.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProject = "Scenes/Office/ProjectFile.xml";

// The stage elements in order, each with its sort line: what the window shows of the Office's
// stage (from the scene's layers) or what the file holds (from its description).
std::string StageOf(const base::Variant& description) {
  std::string text;
  if (const base::Variant* group = description.get_element("StageElements"))
    for (int i = 0; i < group->size(); ++i)
      text += AttributeText((*group)[i], "label") + "@" + AttributeText((*group)[i], "ysort") + " ";
  return text;
}

class FailedWrites : public SceneEditor {
 protected:
  // The stage as the layers show it: order and sort lines.
  std::string Shown() {
    std::string text;
    for (const quillane::cl_Layer* layer : m_scene->StageElements)
      text += std::string(layer->GetLabel().c_str()) + "@" + std::to_string(layer->GetYSort()) + " ";
    return text;
  }
  std::string Stored() {
    base::Variant stored;
    if (!base::xml::read_file(stored, base::ToolPath((m_data / kProject).string()))) return "(unreadable)";
    return StageOf(stored);
  }

  // The panel's Down on the desk, pressed where it is drawn; Up when it is last already.
  void Move() {
    const bool last = m_scene->StageElements.back()->GetLabel() == "desk";
    Select("StageElements", "desk");
    Step();
    ASSERT_TRUE(Click(last ? "Up" : "Down"));
    Step();
  }
  // The lamp removed with the panel's Remove, the question answered Yes.
  void Remove() {
    Select("StageElements", "lamp");
    Step();
    ASSERT_TRUE(Click("Remove"));
    Step();
    ASSERT_TRUE(AnswerQuestion(true));
  }
  // The desk's sort line (shown) dragged twelve pixels down and let go, which saves it.
  void Drag() {
    quillane::SceneDisplay().showBoundaries = true;
    const quillane::cl_Layer* desk = m_scene->FindLayer("desk");
    ASSERT_NE(desk, nullptr);
    const base::tVector2<float> at = m_scene->SceneToScreen(500.0f, static_cast<float>(desk->GetYSort()));
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    Mouse(base::ICMD::LEFT_DOWN, x, y);
    ASSERT_NE(m_editor->GetPickedSortLayer(), nullptr) << "no sort line at " << x << ", " << y << ": " << DrawnWords();
    Mouse(base::ICMD::MOUSE_MOVE, x, y + 12, 0, 12);
    Mouse(base::ICMD::LEFT_UP, x, y + 12);
    Step();
  }
};

TEST_F(FailedWrites, AFailedProjectWriteLeavesTheSceneAsTheFileAndIsNotWrittenLater) {
  struct st_Change {
    const char* name;
    std::function<void()> act;
    std::function<void()> other;  // another change of the same file, after the file is put back
  };
  const std::vector<st_Change> changes = {
      {"the panel's Down or Up", [&] { Move(); }, [&] { Drag(); }},
      {"a sort line dragged", [&] { Drag(); }, [&] { Move(); }},
      {"the panel's Remove", [&] { Remove(); }, [&] { Drag(); }},
  };
  const fs::path file = m_data / kProject;
  ASSERT_EQ(Shown(), Stored());
  for (const st_Change& change : changes)
    for (const st_WriteFaultCase& way : WriteFaults()) {
      SCOPED_TRACE(std::string(change.name) + ", " + way.name);
      const std::string before = Stored();
      {
        cl_BrokenWrite broken(way.fault, file);
        if (!broken.Made()) {
          std::cout << "[ SKIPPED  ] " << way.name << ": " << broken.Why() << "\n";
          continue;
        }
        change.act();
        if (way.fault == en_WriteFault::Deleted) {
          EXPECT_NE(Question().find(std::string(kProject) + " was deleted by another program"), std::string::npos)
              << Question();
          ASSERT_TRUE(AnswerQuestion(false));  // left deleted
          EXPECT_FALSE(fs::exists(file)) << "not written anew without a Yes";
        } else {
          EXPECT_TRUE(quillane::GetEditorStatus().failure) << quillane::GetEditorStatus().text;
          EXPECT_NE(quillane::GetEditorStatus().text.find(kProject), std::string::npos)
              << quillane::GetEditorStatus().text;
        }
        EXPECT_EQ(StageOf(Description()), before) << "the description is the file's";
        EXPECT_EQ(Shown(), before) << "the scene shows the file";
      }
      Step();
      EXPECT_EQ(Stored(), before);
      EXPECT_EQ(Shown(), before) << "put back: the window and the file agree";
      change.other();
      EXPECT_EQ(Shown(), Stored()) << "the next change writes what the window shows";
      EXPECT_EQ(StageOf(Description()), Stored());
      EXPECT_FALSE(quillane::GetEditorStatus().failure) << quillane::GetEditorStatus().text;
      EXPECT_NE(Stored(), before) << "the other change was written";
    }
}

// Deleted by hand, the project is written anew on Yes: from the scene as it was read, the change
// that asked not in it.
TEST_F(FailedWrites, ADeletedProjectIsWrittenAnewOnlyOnYes) {
  const fs::path file = m_data / kProject;
  const std::string before = Stored();
  fs::remove(file);
  Drag();
  ASSERT_NE(Question().find(std::string(kProject) + " was deleted"), std::string::npos) << Question();
  ASSERT_TRUE(AnswerQuestion(true));
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(Shown(), before);
  EXPECT_EQ(quillane::GetEditorStatus().text, std::string(kProject) + " written anew");
  Drag();
  EXPECT_EQ(Shown(), Stored());
  EXPECT_NE(Stored(), before);
}

// A symbolic link to a missing file in the project's place was put there, not deleted: the next
// change makes the file where the link names it, the link kept, and says so in white; a link into
// a folder that does not exist is refused in red, and nothing is made.
TEST_F(FailedWrites, ADanglingLinkAtTheProjectMakesItsFileOrIsRefused) {
  const fs::path file = m_data / kProject;
  const fs::path made = m_data / "elsewhere/ProjectFile.xml";
  const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
  fs::create_directories(made.parent_path());
  fs::remove(file);
  fs::create_symlink("../../elsewhere/ProjectFile.xml", file);
  Drag();
  EXPECT_EQ(Question(), "");
  EXPECT_TRUE(fs::is_symlink(file));
  ASSERT_TRUE(fs::exists(made));
  EXPECT_EQ(Shown(), Stored());
  EXPECT_FALSE(status.failure) << status.text;
  EXPECT_EQ(status.text, std::string(kProject) + " is a symbolic link to " +
                             (fs::canonical(made.parent_path()) / "ProjectFile.xml").string() +
                             ", which was missing: written there, the link kept");

  fs::remove(file);
  fs::create_symlink("../../gone/ProjectFile.xml", file);
  Drag();
  EXPECT_EQ(Question(), "");
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_FALSE(fs::exists(m_data / "gone"));
  EXPECT_TRUE(status.failure) << status.text;
  EXPECT_NE(status.text.find("whose folder does not exist"), std::string::npos) << status.text;
  EXPECT_EQ(status.text.find("deleted"), std::string::npos) << status.text;
}

// The project deleted by hand and left so: Compile writes no scene from what the editor holds
// (the game would load it for a scene no longer there to edit) and says why in red, not
// "Compiled". Its folder moved away instead: "Write anew" says in red the write that failed, not
// the pictures the moved folder took along, which the scene shown again then misses.
TEST_F(FailedWrites, WithoutItsProjectFileTheSceneIsNotCompiledAndAFailedWriteAnewIsNamed) {
  const fs::path file = m_data / kProject;
  const fs::path compiled = m_data / "Scenes/Office.dat";
  const std::string bytes = ReadText(kProject);
  const auto pixel = [this](int x, int y) { return Pixel(x, y); };
  const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
  fs::remove(file);
  Drag();
  ASSERT_NE(Question().find(std::string(kProject) + " was deleted"), std::string::npos) << Question();
  ASSERT_TRUE(AnswerQuestion(false));
  m_panel->ProcessEvent(Button("Compile"));
  Step();
  EXPECT_FALSE(fs::exists(compiled)) << "compiled from memory";
  EXPECT_TRUE(status.failure) << status.text;
  EXPECT_NE(status.text.find(std::string(kProject) + " was deleted by another program"), std::string::npos)
      << status.text;
  EXPECT_EQ(status.text.find("Compiled"), std::string::npos) << status.text;
  EXPECT_GT(StatusRedPixels(pixel), 20);
  EXPECT_NE(Log().find("ERROR: Scenes/Office: not compiled: " + std::string(kProject)), std::string::npos) << Log();

  // Put back as it was read, then the scene's folder moved away: the write anew fails.
  CopyFromData(kProject);
  Step();
  fs::rename(m_data / "Scenes/Office", m_data / "Scenes/Moved");
  Drag();
  ASSERT_NE(Question().find(std::string(kProject) + " was deleted"), std::string::npos) << Question();
  ASSERT_TRUE(AnswerQuestion(true));
  Step();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(status.failure) << status.text;
  EXPECT_EQ(status.text.rfind(std::string(kProject) + ": the change could not be saved: cannot be created", 0), 0u)
      << status.text;
  EXPECT_GT(StatusRedPixels(pixel), 20);
  EXPECT_EQ(ReadText("Scenes/Moved/ProjectFile.xml"), bytes);
}

// A file's immutable attribute set or cleared (chattr +i / -i); false where the file system or
// the process's rights refuse it.
bool SetImmutable(const fs::path& file, bool on) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

// The project file a link to a file made immutable (whose write protection the editor cannot
// clear): the change is refused as made to a write-protected file, not as one that cannot be
// created, and the file stays.
TEST_F(FailedWrites, ALinkToAnImmutableProjectFileIsSaidWriteProtected) {
  const fs::path project = m_data / kProject, kept = m_data / "Scenes/Office/kept.xml";
  fs::rename(project, kept);
  fs::create_symlink("kept.xml", project);
  const std::string bytes = Slurp(kept);
  if (!SetImmutable(kept, true))
    GTEST_SKIP() << "no immutable files here (tests/base/read_only_target_test.cpp says a write-protected one)";
  {
    // Cleared however the move ends: the scratch folder goes after the test.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> clear(&kept,
                                                                          [](const fs::path* f) { SetImmutable(*f, false); });
    ASSERT_NO_FATAL_FAILURE(Move());
  }
  const quillane::st_EditorStatus& status = quillane::GetEditorStatus();
  EXPECT_TRUE(status.failure);
  EXPECT_NE(status.text.find("is write-protected"), std::string::npos) << status.text;
  EXPECT_EQ(status.text.find("cannot be created"), std::string::npos) << status.text;
  EXPECT_EQ(Slurp(kept), bytes);
  EXPECT_TRUE(fs::is_symlink(project));
}

}  // namespace
}  // namespace editortest
