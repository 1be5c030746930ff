// cl_Editor: the editor mode, the game frame's state "Editor". It keeps the list of known scenes
// ("scenes/scenes.xml"), owns the one scene being edited, scrolls and draws it into the editor
// viewport with the editor's status line, lets the user drag stage sort lines and move or turn
// locators with the mouse, toggles the four debug show flags (SceneDisplay()) and opens the
// editor menu on a right click. Its panels, dialogs and tools are windows of the frame's system
// GUI. There is one editor; GetEditor reaches it. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/String.h"
#include "base/app/Module.h"
#include "base/data/Variant.h"
#include "base/file/DataPath.h"
#include "base/file/KeptFile.h"
#include "base/math/Limit.h"
#include "base/math/Vector.h"
#include "quillane/editor/SceneList.h"

namespace base {
class cl_ErrorCatcher;
class cl_GUI;
struct ICMD;
}  // namespace base

namespace quillane {

class cl_EditorCloseRequest;
class cl_Layer;
class cl_Scene;
class cl_SceneLocator;

class cl_Editor : public base::cl_Module {
 public:
  // The path of the scene list, relative to the working folder.
  static constexpr const char* kSceneListFile = "scenes/scenes.xml";

  // Becomes the editor; reads the scene list (an empty "Scenes" when the file is missing or
  // damaged; a damaged one is named on the status line and never written over) and removes the
  // temporary files killed writes left beside its scenes. In a program without a quit
  // confirmation (the editor started by QuickLaunch) it takes the window's close request, which
  // then asks first over a level editor's unsaved work (cl_EditorCloseRequest).
  cl_Editor();
  // Deletes the open scene, lets go of the list and of the close request; no editor afterwards.
  ~cl_Editor() override;
  cl_Editor(const cl_Editor&) = delete;
  cl_Editor& operator=(const cl_Editor&) = delete;

  // ---- the module
  bool StartUp() override { return true; }
  bool ShutDown() override { return true; }
  // A project file or scene list changed on disk read again, edge scrolling, the scene (while runScene), then
  // the system GUI.
  void Update(float time, float dt) override;
  // The backdrop, the scene in the editor viewport, the system GUI, the status line, a dragged
  // sort line and the editor's cursor.
  void Render() override;
  // The GUI, the toggle keys, Shift and F1, the menu on a right press, and the drags of sort
  // lines and locators (see the ORDER in Editor.cpp's input section).
  bool ProcessInput(base::ICMD& cmd) override;
  // The editor menu at (x, y), kept inside the window: the way to it from a view whose own
  // right-click menu takes the right button (the train board's "Editor menu").
  void OpenMenuAt(float x, float y);

  // ---- the singleton and what other editor windows read
  static cl_Editor* GetEditor();                        // null outside the editor
  static cl_Editor* GetInstance() { return GetEditor(); }
  static cl_Scene* GetEditedScene();                    // the open scene; null without one
  static cl_Scene* GetScene() { return GetEditedScene(); }
  // The editor's list; an empty stand-in element without an editor.
  static base::Variant& GetSceneList();
  // H, N, L, B toggle the hotspot, nav-mesh, locator and boundary display: key presses without
  // Ctrl, only with the tweakable "Debug_KeysEnabled". True when the command was used.
  static bool HandleToggleKeys(base::ICMD& cmd);

  // ---- scenes
  // Opens the scene of that name for editing, in place of an open one, once the temporary files
  // killed writes left beside it are gone. False (the cause on the status line) for an empty
  // name, a name that would leave the scenes folder or a scene whose folder "Scenes/<name>/" does
  // not exist, the scene open before kept open; and for one whose project file cannot be read,
  // no scene open then.
  bool OpenScene(const base::tString<base::BaseString>& name);
  // Deletes the open scene. The windows onto it (the scene editor panel, the layer menus) close
  // themselves when they next see it gone (cl_EditedSceneWatch).
  void CloseScene();
  // When another program changed the open scene's project file (cl_Scene::IsProjectFileChanged),
  // reads the scene again from it, so that the editor shows and goes on from what is on disk,
  // and says so on the status line; the windows onto it follow. True when it did.
  bool ReadChangedProject();
  // Builds the open scene again from its description, which a failed save put back as the file
  // holds it; the windows onto it follow, as after a reading.
  void ShowProjectAsRead();
  // Compiles every listed scene whose "Scenes/<name>.dat" is missing or was not made from its
  // project as it stands (cl_Scene::IsCompiledSceneStale), logging each; a scene without a
  // project file is skipped with a warning. The counts (compiled, already up to date, without a
  // project file, failed) and the first failure go to the status line.
  void ExportAllScenes();
  // When another program changed kSceneListFile since the editor last read or wrote it (a scene
  // added or taken out by hand), reads the list again, so that the manager shows and the next Add
  // or Remove goes on from what is on disk; says so on the status line. A list that no longer
  // reads is named there with its line and cause, and kept as it is on disk until it reads again.
  // True when it read the file.
  bool ReadChangedSceneList();
  // Adds the scene of that label to the list (add) or removes every entry of it, and writes that
  // change into kSceneListFile's own text (crash-safe; write protection cleared first), which
  // keeps every other line: the entries the editor left out, comments, elements that name no
  // scene. Written: done shown on the status line, with what the write kept besides the scenes
  // and a note of the write (a link's missing file made). False (logged and shown on the status
  // line, the old file kept) when it cannot be written, or when the file on disk could not be
  // read (at start or since another program changed it): the cause with its line is shown again.
  // A list not written is put back as the file holds it, so the manager never shows, and no later
  // change writes, what was called failed. A file deleted by another program since is not written
  // anew without a word: asked about (AskAboutDeletedFile), and Yes writes the list shown, whole
  // and without the change. A change calls ReadChangedSceneList before it changes the list.
  bool ChangeSceneList(const std::string& label, bool add, const std::string& done);
  bool IsSceneListUnreadable() const { return m_sceneListUnreadable; }
  // Counted up at each reading of the list after the first: a window showing it fills it again.
  int GetSceneListReadings() const { return m_sceneListReadings; }

  // Off hides the show flags while a view covers the window; they come back once none does.
  void SetShowStatus(bool on) { m_showStatus = on; }
  bool GetShowStatus() const { return m_showStatus; }
  cl_Layer* GetPickedSortLayer() const { return m_pickedSortLayer; }
  cl_SceneLocator* GetPickedLocator() const { return m_pickedLocator; }

  // Draw and update the open scene; the test run clears it while its own stage draws the scene.
  bool runScene = true;

 private:
  void ClearPicks();
  void DeleteScene();  // the one place an edited scene ends: cl_EditedSceneWatch counts on it
  void PressLeft(const base::ICMD& cmd);
  void MoveMouse(const base::ICMD& cmd);
  void ReleaseLeft();
  void OpenMenu(const base::ICMD& cmd);
  // Over a view the menu opened, with nothing of its own over it: Escape leaves it and the right
  // button brings the menu as its row says (en_MenuOverView). True when the command was used.
  bool TakeViewWayOut(base::cl_GUI& gui, const base::ICMD& cmd);
  void RenderStatus();

  // Reads kSceneListFile into m_sceneList (an empty "Scenes" when it is missing or cannot be
  // read); errors catches the reader's cause.
  void ReadSceneListFile(const base::cl_ErrorCatcher& errors);

  base::Variant m_sceneList;
  std::vector<st_LeftOutEntry> m_sceneListLeftOut;  // entries of the file the list does not take
  bool m_sceneListUnreadable = false;  // kept on disk as it is: never written over
  std::string m_sceneListProblem;      // why it cannot be read, with its line
  // The file and the list as last read or written.
  base::cl_KeptFile m_sceneListFile{base::OwnName(kSceneListFile, base::DATA_EDIT)};
  int m_sceneListReadings = 0;
  cl_Scene* m_scene = nullptr;  // owned
  cl_Layer* m_pickedSortLayer = nullptr;
  cl_SceneLocator* m_pickedLocator = nullptr;
  float m_dragA = 0.0f;  // sort line: its value at the press; locator: the grab offset in y
  float m_dragB = 0.0f;  // sort line: the mouse y at the press; locator: the grab offset in x
  float m_turnReferenceX = 0.0f;  // mouse x when Shift went down
  base::tVector2<float> m_cursorAnchor{0.0f, 0.0f};  // the pointer at that Shift press
  bool m_shiftHeld = false;
  bool m_rightPressed = false;  // a right press went to a view that drags with it
  base::tVector2<float> m_rightPress{0.0f, 0.0f};
  bool m_showStatus = true;
  std::unique_ptr<cl_EditorCloseRequest> m_closeRequest;  // the engine's quit module; null when the game has one
};

// What a window onto the edited scene remembers of it, so that it can follow the scene each frame
// instead of being found and closed by the editor: whether that scene is still the one edited,
// and whether it was read again from its project file since the window last asked.
class cl_EditedSceneWatch {
 public:
  cl_EditedSceneWatch();  // watches the scene edited now (none, without one)
  // The scene watched is no longer edited: closed, or another one (or the same again) opened.
  bool IsGone() const;
  // True once after each time the scene was read again from its project file.
  bool TakeReread();

 private:
  int m_scene;     // the editor's scene count when the scene was opened
  int m_readings;  // the readings seen so far
};

// The window area the edited scene is drawn into: the full width W, a height of W * 10 / 16,
// centred vertically.
base::tRectf GetEditorViewportRect();

// The GUI every editor window lives in: the frame's system GUI (without a frame, the GUI root);
// null when there is neither.
base::cl_GUI* GetEditorGUI();

// Fills the editor services: the frame's editor module, the session's toggle keys and the quit
// confirmation's question over a level editor's unsaved work.
void InstallEditorServices();

}  // namespace quillane
