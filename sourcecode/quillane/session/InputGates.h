// The gates of the session's input that hold a command back without acting on it, and the
// developer's record of them: with QUILLANE_INPUT_GATES=1 every press (left or right button, key)
// a gate holds back writes one "Input:" line naming the gate and the state that closes it, so a
// game that no longer answers tells which gate it is stuck behind.
#pragma once

#include <string>

namespace base {
struct ICMD;
}

class cl_TokenBar;

namespace quillane {

// ORDER INPUTGATE: InputGateName's names.
enum class en_InputGate : int {
  NONE = 0,     // a receiver took the command, or nothing wanted it
  PAUSED,       // the game is paused without a panel
  MINIGAME,     // a held mini-game fades in or out: nothing reaches it
  MODAL,        // the in-game GUI took it while a message box is shown
  SEQUENCE,     // the running sequence took it (skipped a line or held the press)
  TOKENS_MOVE,  // a token of the bar is animating
  TALK,         // a talk takes only its bar's tokens
  GONE_OVERLAY, // a press made over an overlay (a box, a panel, the bar) that has gone since
  WAITING,      // the world's turn came while a scene change or queued call waits, or movement is locked
};

const char* InputGateName(en_InputGate gate);  // "the pause", ...; "" for NONE
bool InputGateLogOn();                          // QUILLANE_INPUT_GATES is set and not "0"
// The command as the line names it: "left press at X,Y", "right press at X,Y", "key N"; "" for
// anything that is no press.
std::string DescribePress(const base::ICMD& cmd);
// Each animating token: its label, state, queue length and front record (type and progress).
std::string DescribeMovingTokens(const cl_TokenBar& bar);

}  // namespace quillane
