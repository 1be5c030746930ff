// Runs the steps of a .play file against the running game, one frame at a time: at the start of
// each frame it carries out steps until one has to wait (for a state, for frames) or has put
// input into the platform's queue, which the frame then consumes. A failed step stops the run
// with the step, the reason and the last 20 log lines; the frame after the last step ends it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/math/Limit.h"
#include "quillane/app/PlayScript.h"

namespace base {
class cl_System;
class cl_Window;
}  // namespace base
namespace win32dx9 {
class cl_Platform;
}
namespace platform::input {
class Queue;
}
class cl_RestlessPlayer;
class cl_StepClock;

class cl_PlayDriver {
 public:
  static constexpr int kShotWidth = 256;
  static constexpr int kShotHeight = 192;
  static constexpr size_t kLogLines = 20;
  static constexpr int kGoneFrames = 4;  // a "while shown" target shown in none of them has gone

  // A host's check: true when it holds; why says what did not.
  using tCheck = std::function<bool(const std::string& argument, std::string* why)>;

  static constexpr size_t kLogLimit = 16u << 20;  // bytes of the whole log kept for the checks

  // goldenDir: where "shot" finds (or, when missing or with QUILLANE_UPDATE_GOLDEN=1, writes)
  // its pictures. The built-in checks (PlayChecks.h) are registered.
  cl_PlayDriver(std::vector<st_PlayStep> steps, std::string goldenDir);
  ~cl_PlayDriver();
  cl_PlayDriver(const cl_PlayDriver&) = delete;
  cl_PlayDriver& operator=(const cl_PlayDriver&) = delete;

  // Whether a check with that argument reads the screen's pixels.
  using tLooks = std::function<bool(const std::string& argument)>;

  // looks: which of its arguments read the screen's pixels (none without it).
  void AddCheck(const std::string& name, tCheck check, tLooks looks = nullptr) {
    m_checks[name] = std::move(check);
    m_looks[name] = std::move(looks);
  }
  // The first step that reads the screen's pixels (a shot, a check that looks at the picture);
  // null when none does, and the run's frames need not be filled in.
  const st_PlayStep* StepLookingAtTheScreen() const;
  // The run's clock, which "pace" sets (not owned); without one that step fails.
  void SetClock(cl_StepClock* clock) { m_clock = clock; }

  // The frame loop's hook: carries out steps until one waits; once every step is done (their
  // input consumed by a frame), the system's quit flag.
  void OnFrame(win32dx9::cl_Platform& platform, base::cl_System& system);
  // After the frame loop: steps left over fail the run ("the program ended before ...").
  void OnEnd();

  bool Finished() const { return m_next >= m_steps.size() && m_failure.empty(); }
  bool Failed() const { return !m_failure.empty(); }
  const std::string& GetFailure() const { return m_failure; }
  size_t GetNextStep() const { return m_next; }
  int GetFrames() const { return m_frames; }
  // The log since the driver was made (its first kLogLimit bytes).
  const std::string& GetLog() const { return m_fullLog; }

  // The window with that label among the open GUIs (the quit box first, then the session's, the
  // system and the game GUI); null when none is open.
  static base::cl_Window* FindOpenWindow(const std::string& label);
  // The window point a step aims at for kind "button" (a window with that label, where a scaled
  // panel shows it), "token" (a token of the bar), "character", "hotspot" or "diary" ("close":
  // its close button); false when nothing of that name is shown.
  static bool FindPoint(const std::string& kind, const std::string& name, int* x, int* y);
  // A window's rectangle where the screen shows it: the load/save and options panels draw all
  // they hold smaller in a window too small for them.
  static base::tRectf ShownRect(const base::cl_Window* window);
  // The last frame scaled to kShotWidth x kShotHeight (0xFFRRGGBB); empty without a device.
  static std::vector<uint32_t> GrabShot();
  // The part [x0, x1) x [y0, y1) of the last frame (clamped to it) scaled to width x height;
  // empty without a device or with nothing of the frame inside.
  static std::vector<uint32_t> GrabShot(int x0, int y0, int x1, int y1, int width, int height);
  // frame against the PNG at path: mean difference at most 3 per channel and at most 1 % of
  // pixels off by more than 24 in a channel. A missing picture is written (and passes).
  static bool CompareWithGolden(const std::vector<uint32_t>& frame, int width, int height, const std::string& path,
                                std::string* why);

 private:
  // Next: done, the next step runs in this frame; Sent: done, its input is this frame's; Yield:
  // not done, again next frame; Fail: the run ends.
  enum class en_Outcome { Next, Sent, Yield, Fail };
  en_Outcome RunStep(const st_PlayStep& step, win32dx9::cl_Platform& platform, std::string* why);
  en_Outcome DragToken(const st_PlayStep& step, platform::input::Queue& input, std::string* why);
  // "shot <name> <character>...": the frame around those characters' faces against its golden.
  en_Outcome FacesShot(const st_PlayStep& step, std::string* why);
  // "click game", "move game" and "wait game": the held mini-game's play targets and conditions.
  en_Outcome GameStep(const st_PlayStep& step, platform::input::Queue& input, std::string* why);
  // A move there, then a press and release of button (0 left, 1 right), at the step's time or
  // at the time given.
  void Click(platform::input::Queue& input, int x, int y, int button = 0);
  void Click(platform::input::Queue& input, int x, int y, int button, uint32_t time);
  // The time of the frame's input: the frame's start on the run's clock.
  uint32_t Now() const;
  // A left click made now at (x, y) and read lateMs later, as a busy machine reads it.
  void QueueLateClick(int x, int y, int lateMs);
  // The clicks made earlier that are due to be read in this frame.
  void FeedLateClicks(platform::input::Queue& input);
  void MoveMouse(platform::input::Queue& input, float x, float y);
  void Fail(const st_PlayStep* step, const std::string& why, base::cl_System* system);
  // "restless": the player's steps run as a file's; a step of them that cannot be done (its
  // target went, a wait ran out) ends that step of the player's, not the run. A fault found
  // after a step (a line "ERROR:" in the log, an error valgrind counted) fails the run, naming
  // the seed, the step and what it did.
  en_Outcome Restless(const st_PlayStep& step, win32dx9::cl_Platform& platform, std::string* why);
  void StopRestless();
  // ---- the editors' steps (PlayEditorSteps.cpp)
  en_Outcome RunEditorStep(const st_PlayStep& step, platform::input::Queue& input, std::string* why);
  en_Outcome Drag(const st_PlayStep& step, platform::input::Queue& input);
  en_Outcome Type(const st_PlayStep& step, platform::input::Queue& input);
  en_Outcome ClickEntry(const st_PlayStep& step, platform::input::Queue& input, std::string* why);
  void PointerTo(platform::input::Queue& input, int x, int y);  // the cursor there at once

  static bool CaptureLog(const char* text);
  static bool SaveOrLoad(const st_PlayStep& step, std::string* why);  // the user's slot step.number

  std::vector<st_PlayStep> m_steps;
  cl_StepClock* m_clock = nullptr;
  std::string m_goldenDir;
  std::map<std::string, tCheck> m_checks;
  std::map<std::string, tLooks> m_looks;
  size_t m_next = 0;
  int m_waited = 0;  // frames spent in the current wait
  int m_frames = 0;
  uint32_t m_inputTime = 0;  // the time of this frame's input (Now)
  // Clicks made over a picture and read later ("late"), in the order they are due.
  struct st_LateClick {
    int x, y;
    uint32_t made, due;
  };
  std::deque<st_LateClick> m_late;
  float m_dragX = 0.0f, m_dragY = 0.0f;  // where the dragged token was picked up
  int m_dragFrame = -1;                   // frames since the pick-up; -1 before it
  int m_dragSettled = 0;                  // frames the bar has been shown and still
  int m_stepFrame = 0;                    // frames a drag has run, characters a typing has sent, late
                                          // clicks a "while shown" step has made
  std::unique_ptr<cl_RestlessPlayer> m_restless;
  std::vector<st_PlayStep> m_restlessSteps;  // the player's current step, as play steps
  size_t m_restlessAt = 0;                   // the one running
  int m_restlessErrorLines = 0;              // the log's "ERROR:" lines before the step
  unsigned m_restlessErrorsSeen = 0;         // valgrind's error count after the last step
  int m_restlessDropped = 0;                 // play steps of the player's that could not be done
  int m_restlessStartFrame = 0;
  std::string m_failure;
  std::deque<std::string> m_log;
  std::string m_partialLine;
  std::string m_fullLog;
  int m_errorLines = 0;     // lines of the log that hold "ERROR:"
  std::string m_lastError;  // the last of them
};
