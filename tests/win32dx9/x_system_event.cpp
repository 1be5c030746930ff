// The system event SDL tells on X ahead of a button event, pushed through SDL. Xlib's macros
// (None, Status, Bool) would clash with the other tests' names, so this file builds alone.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstdint>

namespace inputtest {

bool PushXButtonEvent(bool press, uint32_t time) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMmsg message{};
  SDL_VERSION(&message.version);
  message.subsystem = SDL_SYSWM_X11;
  message.msg.x11.event.type = press ? ButtonPress : ButtonRelease;
  message.msg.x11.event.xbutton.button = Button1;
  message.msg.x11.event.xbutton.time = time;
  SDL_Event event{};
  event.type = SDL_SYSWMEVENT;
  event.syswm.msg = &message;  // SDL keeps a copy in its queue
  return SDL_PushEvent(&event) == 1;
#else
  (void)press, (void)time;
  return false;
#endif
}

}  // namespace inputtest
