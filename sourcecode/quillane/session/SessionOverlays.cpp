// The session's overlays in the record of what each picture showed (quillane/screen/
// ShownOverlays.h), and whether the one a press was made over is still there to take it.
#include "quillane/diary/Diary.h"
#include "quillane/gui/GameGUI.h"
#include "quillane/hud/InterfaceBar.h"
#include "quillane/minigames/MinigameManager.h"
#include "quillane/screen/ShownOverlays.h"
#include "quillane/session/Session.h"

namespace quillane {

namespace {

constexpr const char* kPanels[] = {"IngameMenuPanel", "LoadSavePanel", "OptionsPanel"};

// The panel of that label while it shows; null otherwise.
const base::cl_Window* ShownPanel(cl_GameGUI& gui, const char* label) {
  const base::cl_Window* panel = gui.FindByLabel(label);
  return panel && !panel->HasFlag(base::WF_HIDDEN) ? panel : nullptr;
}

}  // namespace

void cl_Session::RecordBarOverlay() const {
  if (!m_interfaceBar || !(m_interfaceBar->GetAlpha() > 0.0f)) return;
  const base::st_ScreenRect& r = m_interfaceBar->m_AbsRect;
  ShowOverlay(en_Overlay::TOKEN_BAR, m_interfaceBar.get(), {r.left, r.top, r.right, r.bottom});
}

// A panel covers the game's picture, and a message box or the diary holds every press while shown.
void cl_Session::RecordOverlays() const {
  if (m_gameGUI) {
    for (const char* label : kPanels)
      if (const base::cl_Window* panel = ShownPanel(*m_gameGUI, label)) ShowOverlayOverWindow(en_Overlay::PANEL, panel);
    for (const base::cl_Window* box : m_gameGUI->GetModalWindows()) ShowOverlayOverWindow(en_Overlay::MESSAGE_BOX, box);
  }
  if (m_diary && m_diary->IsVisible()) ShowOverlayOverWindow(en_Overlay::DIARY, m_diary.get());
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
          if (const base::cl_Window* panel = ShownPanel(*m_gameGUI, label); panel && panel == overlay.owner) return true;
      return false;
    case en_Overlay::DIARY: return m_diary && m_diary->IsVisible();
    case en_Overlay::TOKEN_BAR: return m_interfaceBar && m_interfaceBar->GetAlpha() > 0.0f;
  }
  return false;
}

}  // namespace quillane
