// The session's overlays in the record of what each picture showed (quillane/screen/
// ShownOverlays.h), and whether the one a press was made over is still there to take it.
#include "base/system.h"
#include "quillane/diary/Diary.h"
#include "quillane/gui/GameGUI.h"
#include "quillane/hud/InterfaceBar.h"
#include "quillane/minigames/MinigameManager.h"
#include "quillane/screen/ShownOverlays.h"
#include "quillane/session/Session.h"

namespace quillane {

namespace {

constexpr const char* kPanels[] = {"IngameMenuPanel", "LoadSavePanel", "OptionsPanel"};

void RecordShown(en_Overlay kind, const void* owner, const base::tRectf& rect) {
  st_ShownOverlay shown;
  shown.kind = kind;
  shown.owner = owner;
  shown.rect = rect;
  ShowOverlay(shown);
}

// A panel covers the game's picture, and a message box or the diary holds every press while shown.
base::tRectf WholeWindow() {
  return {0.0f, 0.0f, static_cast<float>(base::sys::GetWindowWidth()),
          static_cast<float>(base::sys::GetWindowHeight())};
}

}  // namespace

void cl_Session::RecordBarOverlay() const {
  if (!m_interfaceBar || !(m_interfaceBar->GetAlpha() > 0.0f)) return;
  const base::st_ScreenRect& r = m_interfaceBar->m_AbsRect;
  RecordShown(en_Overlay::TOKEN_BAR, m_interfaceBar.get(), {r.left, r.top, r.right, r.bottom});
}

void cl_Session::RecordOverlays() const {
  if (m_gameGUI) {
    for (const char* label : kPanels)
      if (const base::cl_Window* panel = m_gameGUI->FindByLabel(label); panel && !panel->HasFlag(base::WF_HIDDEN))
        RecordShown(en_Overlay::PANEL, panel, WholeWindow());
    for (const base::cl_Window* box : m_gameGUI->GetModalWindows()) RecordShown(en_Overlay::MESSAGE_BOX, box, WholeWindow());
  }
  if (m_diary && m_diary->IsVisible()) RecordShown(en_Overlay::DIARY, m_diary.get(), WholeWindow());
}

bool cl_Session::IsStillShown(const st_ShownOverlay& overlay) const {
  switch (overlay.kind) {
    // The held game judges its own boxes.
    case en_Overlay::HELP_BOX:
    case en_Overlay::MINIGAME: return m_minigames && m_minigames->IsRunning();
    case en_Overlay::MESSAGE_BOX:
      if (m_gameGUI)
        for (const base::cl_Window* box : m_gameGUI->GetModalWindows())
          if (box == overlay.owner) return true;
      return false;
    case en_Overlay::PANEL:
      if (m_gameGUI)
        for (const char* label : kPanels)
          if (const base::cl_Window* panel = m_gameGUI->FindByLabel(label);
              panel == overlay.owner && !panel->HasFlag(base::WF_HIDDEN))
            return true;
      return false;
    case en_Overlay::DIARY: return m_diary && m_diary->IsVisible();
    case en_Overlay::TOKEN_BAR: return m_interfaceBar && m_interfaceBar->GetAlpha() > 0.0f;
  }
  return false;
}

}  // namespace quillane
