// cl_CharacterViewer: the editor's full-screen panel for one character of the actor list: the
// figure turning on a grid under an orbiting camera, its clips played by rows, its emotes set by
// value rows, the lip-sync test, and the dialogs that add, edit and delete characters of
// "characters/characters.xml". The rows follow the current state every frame; they are its only
// children, each kept in its place (with its text's cut) while the state leaves it there.
#pragma once

#include <string>

#include "base/String.h"
#include "base/data/Variant.h"
#include "base/file/DataPath.h"
#include "base/file/FileWatch.h"
#include "base/gui/GUI.h"
#include "graphics/Camera.h"
#include "graphics/Texture.h"
#include "quillane/editor/PointerTrack.h"
#include "quillane/editor/SimpleWindow.h"
#include "quillane/editor/ViewerAnimCtrl.h"

namespace quillane {

class cl_ActorRegistry;

// The actor list the viewer and its dialogs edit.
constexpr const char* kCharacterListFile = "characters/characters.xml";
// The character list as the file layer opens it: the modder's file, which the editor writes.
base::DataName CharacterListFile();

// A new element labelled tag with "label" = label and the float "value" = value: a row's event.
base::Variant MakeRowEvent(const char* tag, const char* label, float value);

class cl_CharacterViewer : public base::cl_Panel {
 public:
  static constexpr float kMinDistance = 140.0f;
  static constexpr float kMaxDistance = 800.0f;
  static constexpr float kMaxSpeed = 2.0f;
  static constexpr const char* kStartActor = "Quillane_EveningDress";
  static constexpr const char* kLabel = "Character Viewer";  // the menu's entry closes the open one by it

  static cl_CharacterViewer* Open();  // null when allocation fails; the caller adds it to the GUI
  static base::cl_Window* Create() { return Open(); }  // the menu's launcher
  cl_CharacterViewer();
  ~cl_CharacterViewer() override;

  void ResetView();  // view, toggles and folders back to their start
  // Makes the rows anew from the current state: each in the place of the row before it, extra
  // rows deleted.
  void Build();
  // The rows, then the 3D view: grid, figure (or its skeleton), light gizmo and caption.
  void Render(float px, float py) override;
  void Update(float dt) override;
  // Scroll bar, rows, keys, mouse; takes every command while open.
  bool ProcessInput(base::ICMD& cmd) override;
  // The rows' events and the dialogs' answers; true for every element.
  bool ProcessEvent(const base::Variant& event) override;

  // Material script at path into character's "Mesh" materials and "Texture" elements, texture
  // files prefixed with folder.
  static void ImportMaterialScript(base::Variant& character, base::tString<base::BaseString> path,
                                   base::tString<base::BaseString> folder);
  // Drops label from the list file (every other line of it kept) and the registry; the first
  // remaining actor, loaded, becomes current. Its compiled files go; the status line says what
  // the list file kept and a file of another kind kept at a compiled file's name.
  void RemoveCharacter(base::tString<base::BaseString> label);
  // The set-up dialog wrote label's element: the registry reads the list again (the rows show a
  // new character at once), and a record made from the old element is made anew, shown anew
  // when it is the current actor. Its compiled files go; a file of another kind at their names
  // stays, and the clause that says so is returned (empty: none).
  std::string ShowSavedCharacter(const base::tString<base::BaseString>& label);

  // The current actor's label, "" without one.
  base::tString<base::BaseString> GetCurrentLabel() const;
  // The camera placed as Render places it.
  void PlaceCamera();

  cl_CharacterViewerAnimCtrl animCtrl;
  base::cl_Camera camera;
  bool paused = false;
  float orbitYaw = 0.0f;
  float orbitPitch = 0.0f;
  float lookAtHeight = 0.0f;
  float distance = 0.0f;
  float lightPitch = 0.0f;
  float lightYaw = 0.0f;
  bool flatLighting = false;
  bool skeletonView = false;
  gfx::cl_Texture silhouette;
  bool loop = true;
  bool pelvisMarker = false;
  float speed = 1.0f;
  cl_SimpleScrollBar scrollBar;
  bool charactersOpen = true;
  bool animationsOpen = false;
  bool emotesOpen = false;

 private:
  void BuildLeftColumn();
  void BuildRightColumn();
  cl_SimpleWindow* AddRow(const base::Variant& event, const char* text, float x, float y, float width,
                          uint32_t style);
  void ProcessCharacterCommand(const base::tString<base::BaseString>& command);
  void OpenSetupDialog(const base::tString<base::BaseString>& name);
  void OpenNewCharacterDialog();
  bool ProcessKey(const base::ICMD& cmd);
  // Drags turn, lift and move the view by the pointer's way (dx, dy).
  void ProcessMouseMove(const base::ICMD& cmd, float dx, float dy);
  // The control leaves the old record before it may go: its clips may be playing or fading out.
  void MakeCurrent(cl_ActorDesc* actor);
  // label's record made anew from the list last read, its compiled files gone (a file of another
  // kind at their names stays: the clause that says so is returned, empty for none), and shown
  // again, loaded, when it is the current actor; kept with a log line while a game or a child
  // record may hold it.
  std::string RenewActor(const base::tString<base::BaseString>& label);
  // The list file changed by another program: read again, and every record its entry no longer
  // gives as it was made anew.
  void ReadListAgain(cl_ActorRegistry& registry);
  // The row of label picked: its record, made anew first when its last load refused a source
  // (the modder may have put the file where the entry names it since), becomes current.
  void PickActor(const base::tString<base::BaseString>& label);
  // The entries of the list the registry left out, in red on the status line, with why (after
  // their line) when the set differs from the one last said.
  void SayLeftOut(const cl_ActorRegistry& registry, const char* why);
  // Why the current actor goes without a source its element names, in red on the status line;
  // a line about another actor's goes when this one took every source.
  void SayActorProblem();
  void RenderScene();
  void RenderLightGizmo(const base::tVector3<float>& d);

  // The list file as the registry last read it here. Nothing is remembered at first: the registry
  // read it at the program's start, and a hand edit since is read at the first Update.
  base::cl_FileWatch m_listFile{CharacterListFile()};
  st_PointerTrack m_pointer;
  size_t m_builtRows = 0;  // rows Build has made anew so far
  std::string m_leftOutSaid;  // the line that last named the entries left out; empty: none
};

}  // namespace quillane
