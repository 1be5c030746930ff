// Feeds arbitrary bytes to the .play reader: it must accept or refuse with a message naming the
// file and line, and every step it keeps must be within its bounds (known kind, budgets and
// counts in range, a key with a scan code, picture names without path separators, window pixels
// in range, typed text that keys can type).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../BaseFuzz.h"
#include "quillane/app/PlayScript.h"

// Every step the reader keeps is checked against its kind's limits, including steps kept from an
// input it refused, and any breach aborts so that the fuzzer records the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input is skipped without being read when BeginBaseInput refuses it; kMaxPlayFileBytes is
  // passed as the size bound.
  if (!fuzzsupport::BeginBaseInput(size, kMaxPlayFileBytes)) return 0;
  std::vector<st_PlayStep> steps;
  std::string error;
  const bool ok = ReadPlayScript(reinterpret_cast<const char*>(data), size, "fuzz.play", steps, &error);
  // rfind at position 0 is a prefix test. A refusal must come with an error such as "fuzz.play:3:
  // ...", and an empty error aborts.
  if (!ok && error.rfind("fuzz.play:", 0) != 0) std::abort();
  for (const st_PlayStep& step : steps) {
    if (step.lateMs < 0 || step.lateMs > kMaxLateMs) std::abort();
    // whileShown is allowed on CLICK_GAME steps only.
    if (step.whileShown && step.kind != st_PlayStep::CLICK_GAME) std::abort();
    // The test is written as a negated range so that a NaN fails it as well.
    for (float v : step.aim)
      if (!(v >= 0.0f && v <= 1.0f)) std::abort();
    // No default: a step kind the reader gains must be checked here too (the switch warning fails
    // the build).
    switch (step.kind) {
      case st_PlayStep::WAIT_STATE:
      case st_PlayStep::WAIT_SCENE:
      case st_PlayStep::WAIT_MINIGAME:
        // These waits need a name and a frame count from 1 to kMaxFrameCount.
        if (step.number < 1 || step.number > kMaxFrameCount || step.name.empty()) std::abort();
        break;
      case st_PlayStep::WAIT_IDLE:
      case st_PlayStep::CLICK_SKIP:
        if (step.number < 1 || step.number > kMaxFrameCount) std::abort();
        break;
      // WAIT_FRAMES alone among the waits may count zero frames.
      case st_PlayStep::WAIT_FRAMES:
        if (step.number < 0 || step.number > kMaxFrameCount) std::abort();
        break;
      case st_PlayStep::KEY:
        // number holds the scan code, 1 to 255, and must equal the code ScanCodeOfKey gives for
        // the name, so the name and the number cannot disagree.
        if (step.number <= 0 || step.number > 0xFF || ScanCodeOfKey(step.name) != step.number) std::abort();
        break;
      case st_PlayStep::SHOT:
        // A shot name with a slash or a dot is rejected, so it can carry neither a folder nor an
        // extension.
        if (step.name.empty() || step.name.find('/') != std::string::npos || step.name.find('.') != std::string::npos)
          std::abort();
        break;
      case st_PlayStep::CLICK_BUTTON:
      case st_PlayStep::CLICK_HOTSPOT:
      case st_PlayStep::CLICK_CHARACTER:
      case st_PlayStep::EXPECT:
      case st_PlayStep::CHECK:
        if (step.name.empty()) std::abort();
        break;
      case st_PlayStep::DRAG_TOKEN:
        if (step.name.empty() || step.argument.empty()) std::abort();
        break;
      case st_PlayStep::EXPECT_TOKEN:
        if (step.name.empty() || step.number < 0 || step.number > kMaxFrameCount) std::abort();
        break;
      case st_PlayStep::SAVE:
      case st_PlayStep::LOAD:
        if (step.number < 1 || step.number > kMaxSaveSlot) std::abort();
        break;
      case st_PlayStep::CLICK_FLOOR:
        for (float v : step.floor) {
          // Comparing fabs against the bound also rejects NaN, because every comparison with NaN
          // is false.
          if (!(std::fabs(v) <= kMaxFloorCoordinate)) std::abort();
        }
        break;
      case st_PlayStep::CLOSE:
        break;
      case st_PlayStep::CLICK_AT:
      case st_PlayStep::RCLICK_AT:
      case st_PlayStep::DCLICK_AT:
      case st_PlayStep::MOVE:
      case st_PlayStep::DRAG:
      case st_PlayStep::RDRAG:
        for (int v : step.point)
          if (v < 0 || v > kMaxWindowCoordinate) std::abort();
        // Drags also carry a frame count in number; plain clicks and moves are checked only for
        // their pixels.
        if ((step.kind == st_PlayStep::DRAG || step.kind == st_PlayStep::RDRAG) &&
            (step.number < 1 || step.number > kMaxFrameCount))
          std::abort();
        break;
      case st_PlayStep::HOLD:
      case st_PlayStep::RELEASE:
        if (step.number <= 0 || step.number > 0xFF || ScanCodeOfKey(step.name) != step.number) std::abort();
        break;
      case st_PlayStep::TYPE:
        if (step.name.empty()) std::abort();
        for (char c : step.name) {
          uint8_t scan = 0;
          bool shift = false, text = false;
          // Each character must map to a key with a nonzero scan code, so the whole text can be
          // typed key by key.
          if (!KeyOfCharacter(c, &scan, &shift, &text) || scan == 0) std::abort();
        }
        break;
      case st_PlayStep::CLICK_ENTRY:
      case st_PlayStep::WAIT_WINDOW:
      case st_PlayStep::WAIT_GONE:
        if (step.name.empty() || step.number < 1 || step.number > kMaxFrameCount) std::abort();
        if (step.kind == st_PlayStep::CLICK_ENTRY && step.argument.empty()) std::abort();
        break;
      case st_PlayStep::EXPECT_XML:
        if (step.name.empty() || step.argument.empty() || step.attribute.empty() || step.value.empty()) std::abort();
        break;
      case st_PlayStep::EXPECT_FILE:
        // The argument must be exactly "exists" or "missing"; any other word aborts.
        if (step.name.empty() || (step.argument != "exists" && step.argument != "missing")) std::abort();
        break;
      case st_PlayStep::CLICK_GAME:
      case st_PlayStep::RCLICK_GAME:
      case st_PlayStep::MOVE_GAME:
      case st_PlayStep::WAIT_GAME:
      case st_PlayStep::WAIT_CHECK:
        if (step.name.empty() || step.number < 1 || step.number > kMaxFrameCount) std::abort();
        break;
      case st_PlayStep::RESTLESS:
        if (step.number < 1 || step.number > kMaxRestlessSteps) std::abort();
        break;
      case st_PlayStep::PACE:
        // point holds three numbers here: the shortest pace, the longest pace and a percent. The
        // shortest must not be below kMinPaceMs, the longest must not be below the shortest or
        // above kMaxPaceMs, and the percent must lie from 0 to kMaxPacePercent.
        if (step.point[0] < kMinPaceMs || step.point[1] < step.point[0] || step.point[1] > kMaxPaceMs ||
            step.point[2] < 0 || step.point[2] > kMaxPacePercent)
          std::abort();
        break;
    }
    // Whatever its kind, every step must record a line of at least 1, so that messages about it
    // can name a real line.
    if (step.line < 1) std::abort();
  }
  return 0;
}
