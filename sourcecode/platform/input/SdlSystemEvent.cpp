// The X server's time of a system event. Xlib's macros (None, Status, Bool) would clash with the
// names of the other sources, so this one builds alone and includes Xlib last.
#include "platform/input/SdlEvents.h"

#include <SDL2/SDL_syswm.h>

namespace platform::input {

uint32_t MadeAt(const SDL_Event& systemEvent) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const SDL_SysWMmsg* message = systemEvent.syswm.msg;
  if (systemEvent.type != SDL_SYSWMEVENT || !message || message->subsystem != SDL_SYSWM_X11) return 0;
  const XEvent& event = message->msg.x11.event;
  if (event.type == ButtonPress || event.type == ButtonRelease) return static_cast<uint32_t>(event.xbutton.time);
#else
  (void)systemEvent;
#endif
  return 0;
}

}  // namespace platform::input
