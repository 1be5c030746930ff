// The kinds of the action queue's actions: what a waiting script waits for. The queue counts the
// timed kinds down; the others end by their completion event or when the character doing the work
// is done. Characters and the interface ask the session for a kind, never for its name.
#pragma once

#include <cstdint>

namespace quillane {

// X(enumerator, name): the name is what the queue's debug list and the play checks show.
// ORDER ACTION_KIND
#define QL_GAME_ACTION_KINDS(X)                                        \
  X(ACTION_EVENT, "") /* ended only by its completion event */         \
  X(ACTION_SPEAK, "speak")                                             \
  X(ACTION_SLEEP, "sleep")                                             \
  X(ACTION_SKIPPABLE_SLEEP, "skippable_sleep") /* a picture on show */ \
  X(ACTION_TURN, "turn")                                               \
  X(ACTION_WALK, "walk")                                               \
  X(ACTION_PLAY_ANIMATION, "play_animation")                           \
  X(ACTION_WAIT_FOR_GUI, "WaitForGUI")

enum en_GameActionKind : uint8_t {
#define QL_ACTION_KIND_ENUM(id, name) id,
  QL_GAME_ACTION_KINDS(QL_ACTION_KIND_ENUM)
#undef QL_ACTION_KIND_ENUM
      ACTION_KIND_COUNT
};

// The kind's name; "" for ACTION_EVENT and for a value outside the list.
inline const char* GetGameActionKindName(en_GameActionKind kind) {
  static constexpr const char* kNames[] = {
#define QL_ACTION_KIND_NAME(id, name) name,
      QL_GAME_ACTION_KINDS(QL_ACTION_KIND_NAME)
#undef QL_ACTION_KIND_NAME
  };
  return kind < ACTION_KIND_COUNT ? kNames[kind] : "";
}

}  // namespace quillane
