// The input gates' names and the parts of their lines that do not need the session.
#include "quillane/session/InputGates.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/app/ICMD.h"
#include "quillane/hud/Token.h"
#include "quillane/hud/TokenBar.h"

namespace quillane {

// The enum's value indexes the table, so NONE gets the empty first entry, and a value outside the
// table, such as one cast from a stray int, also gets "".
const char* InputGateName(en_InputGate gate) {
  // ORDER INPUTGATE
  static constexpr const char* kNames[] = {"",
                                           "the pause",
                                           "the held mini-game",
                                           "a message box",
                                           "the running sequence",
                                           "a token in motion",
                                           "the talk",
                                           "an overlay gone since the press",
                                           "what waits"};
  const int i = static_cast<int>(gate);
  return i >= 0 && i < static_cast<int>(sizeof kNames / sizeof kNames[0]) ? kNames[i] : "";
}

bool InputGateLogOn() {
  // Unset, empty or exactly "0" turns the record off; any other value, such as "1" or "00", turns
  // it on.
  const char* value = std::getenv("QUILLANE_INPUT_GATES");
  return value && *value && std::strcmp(value, "0") != 0;
}

std::string DescribePress(const base::ICMD& cmd) {
  // A press line is short, and snprintf cuts anything longer than the buffer rather than
  // overrunning it; the returned array becomes a std::string.
  char text[48];
  switch (cmd.type) {
    case base::ICMD::LEFT_DOWN:
    case base::ICMD::RIGHT_DOWN:
      std::snprintf(text, sizeof text, "%s press at %d,%d", cmd.type == base::ICMD::LEFT_DOWN ? "left" : "right",
                    int(cmd.mouseX), int(cmd.mouseY));
      return text;
    case base::ICMD::KEY_PRESSED:
      std::snprintf(text, sizeof text, "key %d", int(cmd.key));
      return text;
    // A release, a move or any other command is no press, so the caller gets an empty string.
    default: return {};
  }
}

namespace {

// Names are indexed by the token's animation type; the static_assert stops the build when a type
// is added without a name.
const char* AnimationName(int type) {
  // ORDER TOKENANIM
  static constexpr const char* kNames[] = {"appear", "pulse",  "glide home", "slide home", "sparkle", "use grow",
                                           "use",    "fade in home", "fade out home", "dissolve", "mark removed",
                                           "wait",   "show",   "hide",       "glow",       "pop in"};
  static_assert(sizeof kNames / sizeof kNames[0] == cl_Token::ANIM_TYPE_COUNT);
  return type >= 0 && type < cl_Token::ANIM_TYPE_COUNT ? kNames[type] : "unknown";
}

}  // namespace

std::string DescribeMovingTokens(const cl_TokenBar& bar) {
  std::string out;
  // A line longer than 199 characters is cut short by snprintf; the label comes first, so it
  // survives.
  char text[200];
  for (const base::cl_Window* w : bar.m_Children) {
    const cl_Token* token = static_cast<const cl_Token*>(w);
    if (!token->IsAnimating()) continue;
    const auto& queue = token->GetAnimations();
    // A token can report animating with nothing queued, and it is still listed, since that state
    // can hold input.
    if (queue.empty()) {
      std::snprintf(text, sizeof text, "%s state %d, queue empty", token->m_Label.c_str(), token->GetState());
    } else {
      const st_TokenAnimation& front = queue.front();
      std::snprintf(text, sizeof text, "%s state %d, %d queued, front %s at %g (speed %g), at %g,%g home %g,%g",
                    token->m_Label.c_str(), token->GetState(), int(queue.size()), AnimationName(front.type),
                    double(front.progress), double(front.speed), double(token->m_Rect.x), double(token->m_Rect.y),
                    double(token->GetHomeX()), double(token->GetHomeY()));
    }
    // The separator goes only between entries, so a bar with no animating token gives "".
    if (!out.empty()) out += "; ";
    out += text;
  }
  return out;
}

}  // namespace quillane
