// The scene manager (layout "Scene Manager"): the editor's scene list with "Add" (a folder under
// "Scenes" chosen in the modal cl_NewScene dialog, layout "NewScene"), "Remove", and "Edit", which
// opens the selected scene for the scene editor. Every change rewrites "scenes/scenes.xml", read
// again first when another program changed it.
#pragma once

#include "base/String.h"
#include "base/gui/GUI.h"

namespace quillane {

class cl_SceneManagerPanel : public base::cl_Panel {
 public:
  static constexpr const char* kLabel = "Scene Manager";  // the menu toggles the panel by it

  // Takes the label kLabel, loads the layout and fills the list; the description is not read.
  bool Init(base::StaticVariantIterator desc) override;
  // "SceneList" shows the list, the row of select selected (null: the row selected before, where
  // it is still listed); "LazyCompile" the tweakable "Editor_LazyCompile".
  void FillSceneList(const char* select = nullptr);
  // The rows follow the list when the editor read it again from disk.
  void Update(float dt) override;
  // Marks the note of a long read pending as drawn.
  void Render(float x, float y) override;
  // "Add", "Remove", "Edit" and the answers of the dialogs they open; false for every event.
  // "Remove" asks first, naming the scene and the list file, and removes it on Yes. "Remove" and
  // "Edit" without a selected row say so on the status line until a row is picked; "Edit" while a level editor runs
  // opens nothing and says so in a box. "Edit" of a scene with a very large picture says so on the
  // status line and opens it at the next Update after a frame was drawn.
  bool ProcessEvent(const base::Variant& event) override;
  // A double click on a scene's row is its "Edit"; Escape closes the manager.
  bool ProcessInput(base::ICMD& cmd) override;

 private:
  void OfferNewScenes();
  void EditSelected();
  void OpenScene(const base::tString<base::BaseString>& scene);  // opens it in the scene panel, closing the manager
  void AddNewScene(const base::Variant& answer);
  void AskRemove();      // the question about the selected scene
  void RemovePending();  // its Yes

  base::tString<base::BaseString> m_pendingRemoval;  // the scene the open question names
  int m_readings = 0;  // the editor's readings of the list when the rows were filled
  base::tString<base::BaseString> m_pendingOpen;  // the scene whose long read waits for its note
  bool m_noteDrawn = false;                        // that note has been drawn
};

class cl_NewScene : public base::cl_Panel {
 public:
  explicit cl_NewScene(base::cl_Window* listener);  // loads "NewScene"; listener not owned

  // "Ok" sends the listener "NewScene" {name = the selected entry of "SceneNames"}, then closes;
  // "Cancel" closes. Every event is consumed.
  bool ProcessEvent(const base::Variant& event) override;
  // A double click on a folder's row is its "Ok".
  bool ProcessInput(base::ICMD& cmd) override;

 private:
  base::cl_Window* m_listener;
};

}  // namespace quillane
