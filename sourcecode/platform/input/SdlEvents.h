// The translation of SDL2 events into the input Queue and window messages. Only the platform's
// own sources and tests include this header (it pulls in SDL).
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

#include "platform/input/Window.h"

namespace platform::input {

class Queue;

// The PC scan code (set 1, 0x80 for extended keys) of an SDL scan code; 0 for keys without one.
uint8_t ScanCodeFromSdl(SDL_Scancode code);

// Feeds a keyboard, mouse or focus event to input and returns the window message the event
// stands for (None for pure input events and events of no interest). Key repeats are dropped:
// holding a key gives one press. Text input gives each press the characters it typed. The event's
// time plus toQueueClock is its time stamp in the queue; madeAt, when not 0, is when a mouse
// button event was made by the window system's clock (MadeAt of the system event before it).
Message TranslateEvent(const SDL_Event& event, Queue& input, uint32_t toQueueClock, uint32_t madeAt = 0);

// SDL stamps an event when it reads it from the window system, which a busy machine does late and
// for many events at once. With SDL_SYSWMEVENT on, SDL tells each X event just before the events
// it makes of it: this is the time the X server gave a button's press or release (its
// milliseconds), 0 for any other system event.
uint32_t MadeAt(const SDL_Event& systemEvent);

}  // namespace platform::input
