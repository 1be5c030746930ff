// What each picture showed over the game and where: a mini-game's help boxes, the mini-game
// over the scene, the session's message boxes, in-game panels, diary and token bar. A press belongs to
// what the picture on the screen showed where and when it was made (base::ICMD::picturesAgo): an
// overlay that covered its point then takes it, whatever the game's clock did since, and nothing
// under it gets it. The overlays record themselves as they draw; their receivers ask here.
// Main thread only.
#pragma once

#include "base/math/Limit.h"

namespace base {
struct ICMD;
}

namespace quillane {

// ORDER OVERLAY: OverlayName's names.
enum class en_Overlay : int {
  HELP_BOX,     // a mini-game's help box, fading in, standing or fading out
  MINIGAME,     // a held mini-game (or its black fade) over the scene
  MESSAGE_BOX,  // a modal window of the session's GUI
  PANEL,        // the in-game menu, the load/save or the options panel
  DIARY,        // the diary's book
  TOKEN_BAR,    // the interface bar with its tokens, while it shows
};

struct st_ShownOverlay {
  en_Overlay kind = en_Overlay::HELP_BOX;
  const void* owner = nullptr;  // who drew it (the game, the window, the bar); never dereferenced
  const void* part = nullptr;   // which of the owner's (a help box); never dereferenced
  base::tRectf rect;            // window pixels
  bool takesClick = false;      // a help box: a click on it then would have closed it
};

const char* OverlayName(en_Overlay kind);  // "a help box", ...
// Records an overlay in the picture being drawn (the one presented next). Drawn again into the
// same picture, the owner's record of that kind is replaced.
void ShowOverlay(const st_ShownOverlay& overlay);
// The same for an overlay that covers rect, or the whole window (one that takes every press while
// shown: a held mini-game, a panel, a message box, the diary).
void ShowOverlay(en_Overlay kind, const void* owner, const base::tRectf& rect);
void ShowOverlayOverWindow(en_Overlay kind, const void* owner);
// The overlay the picture on the screen showed at the press's point when it was made, the last
// drawn (topmost) of them; null for a command that is no press, for one made over the last
// picture drawn (the overlays stand as it shows them), when that picture showed none there, and
// for a picture not recorded.
const st_ShownOverlay* OverlayUnderPress(const base::ICMD& cmd);
void ForgetShownOverlays();  // at a session's end or start: the owners go

}  // namespace quillane
