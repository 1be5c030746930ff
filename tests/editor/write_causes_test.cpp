// Every write an editor makes for the modder, refused, says so naming the file once, with the
// writer's own cause: the scene's project, its compile and the scene list, the character list,
// the dance editor's move list and the train editor's level and scenario, and the editors' reads
// of their own files. The scene's project is refused in each way a write can be (write_faults.h: a
// folder in the file's place, its folder read-only, a full disk, and, read first, the file
// malformed or too large to read): the file layer's cause of each way is the same for every
// writer. Each other writer is refused in one way that reaches its own line (a read of a move list
// in a folder's place, a compile of a project too large to read named the file twice).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "base/app/KeyCode.h"
#include "base/gui/GUI.h"
#include "crawler_fixture.h"
#include "graphics/mesh/Skeleton.h"
#include "quillane/actor/ActorRegistry.h"
#include "quillane/editor/CharacterList.h"
#include "quillane/editor/CharacterViewer.h"
#include "quillane/editor/Editor.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/editor/SceneCompile.h"
#include "quillane/editor/levels/DanceEditor.h"
#include "quillane/editor/levels/TrainTravelEditor.h"
#include "quillane/frame/GameFrame.h"
#include "quillane/scene/Scene.h"
#include "write_faults.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

class RefusedWrites : public EditorCrawl {
 protected:
  using en_Way = en_WriteFault;

  static const char* WayName(en_Way way) {
    switch (way) {
      case en_Way::FolderInPlace: return "a folder in the file's place";
      case en_Way::ReadOnlyFolder: return "the file's folder read-only";
      case en_Way::FullDisk: return "a full disk";
      case en_Way::Deleted: return "the file deleted";
      case en_Way::Malformed: return "the file malformed";
      case en_Way::TooLarge: return "the file too large to read";
    }
    return "";
  }
  // Whether the line gives the cause of that way, in the writer's or the system's words.
  static bool SaysTheCause(const std::string& line, en_Way way) {
    switch (way) {
      case en_Way::FolderInPlace:
        return line.find("folder") != std::string::npos || line.find(std::strerror(EISDIR)) != std::string::npos;
      case en_Way::ReadOnlyFolder: return line.find(std::strerror(EROFS)) != std::string::npos;
      case en_Way::FullDisk: return line.find(std::strerror(EFBIG)) != std::string::npos;
      case en_Way::Malformed: return line.find("line 2") != std::string::npos;
      case en_Way::TooLarge: return line.find("too large") != std::string::npos;
      case en_Way::Deleted: break;
    }
    return false;
  }
  static size_t Count(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  }

  void SetUp() override {
    EditorCrawl::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    CopyFromData("characters");
    CopyFromData("Shader");
    base::RegisterSkeletonResourceType();  // the figures the character viewer shows
    ASSERT_NE(quillane::GetActorRegistry(), nullptr);
    ASSERT_TRUE(quillane::GetActorRegistry()->LoadActorList(base::ToolPath(quillane::kCharacterListFile)));
  }

  // A write or read the window reports: the file the ways are made on (from the data folder), the
  // name the line must say once, and the act that asks for it and gives the line the window shows.
  struct st_Writer {
    const char* name;
    std::string file;
    std::string named;
    std::vector<en_Way> ways;
    std::function<void()> before;  // the editor holding the file, before the way is made
    std::function<std::string()> act;
  };

  // Each writer in each of its ways; then the windows they opened close, for the next walk's.
  void WalkWriters(const std::vector<st_Writer>& writers) {
    const std::set<base::cl_Window*> before = Shown();
    for (const st_Writer& writer : writers)
      for (const en_Way way : writer.ways) {
        SCOPED_TRACE(std::string(writer.name) + ", " + WayName(way));
        if (writer.before) {
          ASSERT_NO_FATAL_FAILURE(writer.before());
        }
        const std::string bytes = Slurp(m_data / writer.file);
        std::string line;
        {
          cl_BrokenWrite broken(way, m_data / writer.file);
          if (!broken.Made()) {
            std::cout << "[ SKIPPED  ] " << writer.name << ", " << WayName(way) << ": " << broken.Why() << "\n";
            continue;
          }
          line = writer.act();
        }
        EXPECT_EQ(Count(line, writer.named), 1u) << "the file named once: " << line;
        EXPECT_TRUE(SaysTheCause(line, way)) << "the cause: " << line;
        EXPECT_EQ(Slurp(m_data / writer.file), bytes) << "put back";
        Step();  // a file read again as it was put back
      }
    CloseAllBut(before);
    Step();
  }
};

TEST_F(RefusedWrites, ARefusedWriteNamesItsFileOnceWithItsCause) {
  quillane::cl_Scene* scene = Open("Office");
  ASSERT_NE(scene, nullptr) << Log();
  constexpr en_Way kFolder = en_Way::FolderInPlace, kReadOnly = en_Way::ReadOnlyFolder, kFull = en_Way::FullDisk,
                   kBroken = en_Way::Malformed, kTooLarge = en_Way::TooLarge;
  ASSERT_TRUE(quillane::CompileScene(*scene).written) << "the compiled file to refuse writes over";
  const auto status = [] { return quillane::GetEditorStatus().text; };
  const auto projectStored = [&] {
    Step();  // the project read again, as another program left it
    quillane::StoreProjectFile(*scene, "the change");
    return status();
  };
  const auto compiled = [&] {
    Step();
    return quillane::CompileScene(*scene).text;
  };
  const auto sceneListStored = [&] {
    m_editor->ReadChangedSceneList();
    m_editor->ChangeSceneList("Office", true, "added");
    return status();
  };
  quillane::cl_CharacterViewer* viewer = nullptr;
  const auto viewerOpen = [&] {
    if (viewer) return;
    ASSERT_TRUE(Menu("CharacterViewer"));
    Step();
    for (base::cl_Window* w : Gui().m_Children)
      if (auto* v = dynamic_cast<quillane::cl_CharacterViewer*>(w)) viewer = v;
    ASSERT_NE(viewer, nullptr);
  };
  const auto characterDeleted = [&] {
    viewer->RemoveCharacter("odo");
    return status();
  };
  const auto danceSaved = [&] {
    Key('F');
    Step(0.0f);
    base::cl_Window* panel = Window("DanceEditor");
    if (!panel) return std::string("(no save panel)");
    Type(Below(panel, "dance_name"), "mine");
    PressMiddle(Below(panel, "ok"));
    Step(0.0f);
    AnswerYesIfAsked();
    // A name refused is said in the panel, a write refused at the overlay's foot.
    const std::string why = WhyRefused();
    const std::string line = why.empty() ? S(m_dance->GetMessage()) : why;
    if (Window("DanceEditor")) Click("cancel");
    Step(0.0f);
    return line;
  };
  const auto danceRead = [&] {
    m_dance->LoadOwnMoveList("mine.xml");
    return S(m_dance->GetMessage());
  };
  const auto boardSaved = [&] {
    PopupEntry(900, 300, "Save");
    Step();
    Click("Ok");
    Step();
    AnswerYesIfAsked();
    // A name refused is said in the browser, which stays open.
    const std::string why = WhyRefused();
    const std::string line = why.empty() ? S(m_train->GetMessage()) : why;
    if (Dialog()) Key(base::key::Escape);
    Step();
    return line;
  };
  const auto scenarioSaved = [&] {
    PopupEntry(900, 300, "SaveScenario");
    Step();
    if (base::cl_Window* field = Window("Label")) field->m_Value.set_string("sc");
    Click("Ok");
    Step();
    return S(m_train->GetMessage());
  };
  const std::string level = std::string(kLevels) + "mine.xml";
  const std::string dance = std::string(kDances) + "mine.xml";
  const std::vector<en_Way> all = {kFolder, kReadOnly, kFull, kBroken, kTooLarge};
  // clang-format off
  WalkWriters({
      {"the scene's project", "Scenes/Office/ProjectFile.xml", "ProjectFile.xml", all, nullptr, projectStored},
      {"the scene's compile", "Scenes/Office.dat", "Office.dat", {kFull}, nullptr, compiled},
      {"the compile of a project that does not read", "Scenes/Office/ProjectFile.xml", "ProjectFile.xml",
       {kTooLarge}, nullptr, compiled},
      {"the scene list", "scenes/scenes.xml", "scenes.xml", {kReadOnly}, nullptr, sceneListStored},
      {"the character list", quillane::kCharacterListFile, "characters.xml", {kBroken}, viewerOpen, characterDeleted},
  });
  WalkWriters({
      {"the dance editor's own move list", dance, "mine.xml", {kReadOnly}, [&] { OpenRecording("mine.xml"); },
       danceSaved},
      {"the dance editor's read of a move list", dance, "mine.xml", {kFolder}, [&] { OpenRecording(); }, danceRead},
  });
  WalkWriters({
      {"the train editor's own level", level, "mine.xml", {kBroken}, [&] { OpenBoard("mine.xml"); }, boardSaved},
      {"the train editor's scenario", level, "sc_0.scr", {kReadOnly}, [&] { OpenBoard("mine.xml"); }, scenarioSaved},
  });
  // clang-format on
}

}  // namespace
}  // namespace editortest
