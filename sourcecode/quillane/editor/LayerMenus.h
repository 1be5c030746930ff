// The property menus of one layer of the edited scene, opened by the scene editor's "Edit" while
// the scene keeps running: cl_HeavenMenu (a sky layer's scroll), cl_LayerMenu (any image layer's
// "use_background_pixels", answered to its listener, the panel that opened it, as
// "UpdateElement") and cl_TextureStripMenu (a strip's play mode, speed, pauses, blur and level of
// detail). The heaven and strip menus change the live layer and its description entry on "Ok" and
// save the project file, each number as typed; a number typed that the file cannot hold
// (FieldNumbers.h: no decimal, not finite, out of its range, a strip's least pause above its most)
// is refused in red, naming its field, and nothing changes. A number field shows what the file
// holds, as written there. They hold the element's group, label and ordinal among the elements of
// its label, not the layer nor a copy of the element: every edit of the scene may free or move
// those, so each "Ok" looks both up again and writes what the menu shows; an element gone by then
// is logged and the menu closes. A menu stays open after "Ok", and shows its element again when the
// scene is read again from its file (changed by another program); after its own "Ok" was refused
// it keeps the values refused beside the red line. Escape closes a menu as its close box does. A
// menu closes itself when the edited scene goes, and the panel closes its menus when it goes. At
// most one menu of each kind is open (the panel's openers toggle them).
#pragma once

#include "base/String.h"
#include "base/data/Variant.h"
#include "base/gui/GUI.h"
#include "quillane/editor/Editor.h"

namespace quillane {

// What the three menus share: the window's own input, the panel that opened them, and their end
// with the scene they edit.
class cl_SceneElementMenu : public base::cl_Panel {
 public:
  // listener: the panel that opened the menu (not owned); it closes the menu before it goes.
  explicit cl_SceneElementMenu(base::cl_Window* listener) : m_listener(listener) {}
  // Closes the menu once the scene it was opened on is no longer edited; shows its element again
  // once the scene was read again.
  void Update(float dt) override;
  // Escape closes the menu as "Cancel" does; other input as a window takes it.
  bool ProcessInput(base::ICMD& cmd) override;
  // Answers the event (Answer); an "Ok" whose write was refused keeps what the controls show
  // (the scene is put back as the file holds it), so the refusal stays said beside the values it
  // refused, and another "Ok" repeats it rather than writing the file's values over it. Always
  // false.
  bool ProcessEvent(const base::Variant& event) final;
  base::cl_Window* GetListener() const { return m_listener; }

 protected:
  // The controls from the element as the scene holds it now; false when it is gone.
  virtual bool ShowElement() = 0;
  // "Ok" written into the scene and its project file; other events pass.
  virtual void Answer(const base::Variant& event) = 0;

 private:
  base::cl_Window* m_listener;
  cl_EditedSceneWatch m_watch;
};

class cl_HeavenMenu : public cl_SceneElementMenu {
 public:
  static constexpr const char* kLabel = "HeavenEditor";
  explicit cl_HeavenMenu(base::cl_Window* listener);  // loads kLabel

  // False when the scene has no sky layer of that label and ordinal (the n-th of the label, from
  // 0); else the controls show its scroll.
  bool Setup(const char* label, int ordinal = 0);
  // "Ok": scroll flag and speed into the layer and "scroll", "scroll_step"; saved.
  void Answer(const base::Variant& event) override;

 protected:
  bool ShowElement() override;

 private:
  base::tString<base::BaseString> m_label;
  int m_ordinal = 0;
};

class cl_LayerMenu : public cl_SceneElementMenu {
 public:
  static constexpr const char* kLabel = "LayerEditor";
  explicit cl_LayerMenu(base::cl_Window* listener);  // loads kLabel

  // Remembers the element's label, its group and its ordinal among the elements of its label;
  // "UseBackgroundPixel" shows its flag. False when the scene has no such element.
  bool Setup(const base::Variant& element, const char* group, int ordinal = 0);
  // "Ok": a copy of the element as the scene holds it now, with the flag shown, goes to the
  // listener as "UpdateElement".
  void Answer(const base::Variant& event) override;

 protected:
  bool ShowElement() override;

 private:
  base::tString<base::BaseString> m_group;
  base::tString<base::BaseString> m_label;
  int m_ordinal = 0;
};

class cl_TextureStripMenu : public cl_SceneElementMenu {
 public:
  static constexpr const char* kLabel = "TextureStripEditor";
  explicit cl_TextureStripMenu(base::cl_Window* listener);  // loads kLabel

  // False when no stage layer of that label and ordinal holds a strip; else the controls show
  // the strip.
  bool Setup(const char* label, int ordinal = 0);
  // "Ok": the settings into the strip, the layer and the description entry; saved.
  void Answer(const base::Variant& event) override;

 protected:
  bool ShowElement() override;

 private:
  base::tString<base::BaseString> m_label;
  int m_ordinal = 0;
};

}  // namespace quillane
