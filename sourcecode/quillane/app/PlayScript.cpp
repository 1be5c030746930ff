// The .play reader.
#include "quillane/app/PlayScript.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "base/File.h"
#include "base/FileTools.h"
#include "base/app/ICMD.h"
#include "win32dx9/DX9InputDevice.h"

namespace {

// Lines longer than this fail the whole file. The check runs before '#' comments are stripped, so
// a long comment line fails too.
constexpr size_t kMaxLine = 4096;

// Splits on any whitespace, so runs of blanks collapse and the original spacing is lost. RestAfter
// keeps it where it matters.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// A whole decimal number in [0, kMaxFrameCount]; false for anything else.
bool ReadCount(const std::string& text, int* out) {
  // Six digits at most keeps strtol far from overflow, and accepting digits only rejects signs and
  // blanks; "007" reads as 7.
  if (text.empty() || text.size() > 6) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > kMaxFrameCount) return false;
  *out = static_cast<int>(value);
  return true;
}

// A decimal number within kMaxFloorCoordinate either way; false for anything else.
bool ReadCoordinate(const std::string& text, float* out) {
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  // strtof must consume the whole text. The negated comparison also rejects NaN, because NaN
  // compares false with any bound.
  if (text.empty() || !end || *end != 0 || !(std::fabs(value) <= kMaxFloorCoordinate)) return false;
  *out = value;
  return true;
}

// Everything after the first n words, as written.
std::string RestAfter(const std::string& line, int n) {
  // Skips n words, then leading blanks, and drops trailing blanks. For "wait window Scene Manager
  // 50" with n 2, it gives "Scene Manager 50"; with n 0 it gives the line trimmed on both sides.
  size_t i = 0;
  for (int w = 0; w < n; ++w) {
    i = line.find_first_not_of(" \t", i);
    i = line.find_first_of(" \t", i);
    if (i == std::string::npos) return std::string();
  }
  i = line.find_first_not_of(" \t", i);
  if (i == std::string::npos) return std::string();
  const size_t end = line.find_last_not_of(" \t");
  return line.substr(i, end - i + 1);
}

// A savegame slot of up to three digits; 0 for anything else.
int ParseSlot(const std::string& word) {
  // "000" parses to 0, which callers reject just as they reject a bad word.
  if (word.empty() || word.size() > 3 || word.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::atoi(word.c_str());
}

// A window pixel coordinate in [0, kMaxWindowCoordinate]; false for anything else.
bool ReadPixel(const std::string& text, int* out) { return ReadCount(text, out) && *out <= kMaxWindowCoordinate; }

// NotMine lets ParseLine try the other verbs; Bad carries the reason in why.
enum class en_Parsed { NotMine, Done, Bad };

// The editors' steps: pointer, held keys, typed text, list rows, windows and files.
en_Parsed ParseEditorStep(const std::vector<std::string>& w, const std::string& line, st_PlayStep& step,
                          std::string* why) {
  const std::string& verb = w[0];
  auto bad = [why](const std::string& text) {
    *why = text;
    return en_Parsed::Bad;
  };
  // "click at" takes exactly two pixel words; "click entry" and "click game" fall through to their
  // own branches.
  if ((verb == "click" || verb == "rclick" || verb == "dclick") && w.size() >= 2 && w[1] == "at") {
    step.kind = verb == "click"    ? st_PlayStep::CLICK_AT
                : verb == "rclick" ? st_PlayStep::RCLICK_AT
                                   : st_PlayStep::DCLICK_AT;
    if (w.size() != 4 || !ReadPixel(w[2], &step.point[0]) || !ReadPixel(w[3], &step.point[1]))
      return bad("expected \"" + verb + " at <x> <y>\" with pixels from 0 to 16384");
    return en_Parsed::Done;
  }
  // "move" and "drag" followed by a word are the game and token steps' lines (or no step at all).
  const bool word = w.size() >= 2 && std::isalpha(static_cast<unsigned char>(w[1][0]));
  // "move foo" returns NotMine and, with no later branch for "move", ends as an unknown step.
  // "drag token ..." reaches the token-drag branch in ParseLine.
  if ((verb == "move" || verb == "drag") && word) return en_Parsed::NotMine;
  if (verb == "move") {
    step.kind = st_PlayStep::MOVE;
    if (w.size() != 3 || !ReadPixel(w[1], &step.point[0]) || !ReadPixel(w[2], &step.point[1]))
      return bad("expected \"move <x> <y>\" with pixels from 0 to 16384");
    return en_Parsed::Done;
  }
  if (verb == "drag" || verb == "rdrag") {
    step.kind = verb == "drag" ? st_PlayStep::DRAG : st_PlayStep::RDRAG;
    step.number = kDefaultDragFrames;
    // Five or six words: four pixels and an optional frame count, which must be at least 1 because
    // Drag divides by it.
    bool ok = w.size() == 5 || w.size() == 6;
    for (size_t i = 1; ok && i < 5; ++i) ok = ReadPixel(w[i], &step.point[i - 1]);
    if (ok && w.size() == 6) ok = ReadCount(w[5], &step.number) && step.number >= 1;
    if (!ok) return bad("expected \"" + verb + " <x0> <y0> <x1> <y1> [frames]\" with pixels from 0 to 16384 and 1 frame or more");
    return en_Parsed::Done;
  }
  if (verb == "hold" || verb == "release") {
    step.kind = verb == "hold" ? st_PlayStep::HOLD : st_PlayStep::RELEASE;
    // A name ScanCodeOfKey does not know gives 0 and fails here. The stored number is the code
    // that HOLD and RELEASE send.
    if (w.size() != 2 || (step.number = ScanCodeOfKey(w[1])) == 0)
      return bad("expected \"" + verb + " <key>\" with a known key name");
    step.name = w[1];
    return en_Parsed::Done;
  }
  if (verb == "type") {
    step.kind = st_PlayStep::TYPE;
    // The text is taken verbatim after "type", inner blanks included. It can hold no '#', because
    // ReadPlayScript has already cut the line there.
    step.name = RestAfter(line, 1);
    if (step.name.empty()) return bad("expected \"type <text>\"");
    // Each character must map to a key, allowing the layout's text as a fallback, so Type at run
    // time never has to skip a character of a file that was read.
    for (char c : step.name) {
      uint8_t scan = 0;
      bool shift = false, text = false;
      if (!KeyOfCharacter(c, &scan, &shift, &text)) return bad(std::string("no key types '") + c + "'");
    }
    return en_Parsed::Done;
  }
  // The control is one word (w[2]); the row label is everything after it and may hold blanks.
  if (verb == "click" && w.size() >= 2 && w[1] == "entry") {
    step.kind = st_PlayStep::CLICK_ENTRY;
    step.number = kDefaultWaitBudget;
    if (w.size() < 4) return bad("expected \"click entry <control> <row>\"");
    step.name = w[2];
    step.argument = RestAfter(line, 3);
    return en_Parsed::Done;
  }
  if (verb == "wait" && w.size() >= 2 && (w[1] == "window" || w[1] == "gone")) {
    // The label may hold blanks ("Scene Manager"); a last word of digits is the frame budget.
    step.kind = w[1] == "window" ? st_PlayStep::WAIT_WINDOW : st_PlayStep::WAIT_GONE;
    step.number = kDefaultWaitBudget;
    step.name = RestAfter(line, 2);
    // With four words or more, an all-digit last word is taken as the budget. "wait window Scene
    // Manager 50" gives the label "Scene Manager" and a budget of 50; "wait window 42" keeps "42"
    // as the label.
    const bool budget = w.size() >= 4 && w.back().find_first_not_of("0123456789") == std::string::npos;
    // The label is cut at the budget word's last occurrence, which is the line's end because
    // RestAfter trimmed it. The trailing blanks left before it are erased next.
    if (budget) step.name = RestAfter(line, 2).substr(0, step.name.rfind(w.back()));
    step.name.erase(step.name.find_last_not_of(' ') + 1);
    if (w.size() < 3 || (budget && (!ReadCount(w.back(), &step.number) || step.number == 0)))
      return bad("expected \"wait " + w[1] + " <label> [frames]\" with a budget from 1 to 100000");
    return en_Parsed::Done;
  }
  if (verb == "expect" && w.size() >= 2 && w[1] == "xml") {
    step.kind = st_PlayStep::EXPECT_XML;
    // Exactly six words, so the file, the path, the attribute and the value can hold no blanks.
    if (w.size() != 6) return bad("expected \"expect xml <file> <path> <attribute> <value>|absent\"");
    step.name = w[2];
    step.argument = w[3];
    step.attribute = w[4];
    step.value = w[5];
    return en_Parsed::Done;
  }
  if (verb == "expect" && w.size() >= 2 && w[1] == "file") {
    step.kind = st_PlayStep::EXPECT_FILE;
    // Only "exists" and "missing" are accepted, which is what RunEditorStep compares against.
    if (w.size() != 4 || (w[3] != "exists" && w[3] != "missing"))
      return bad("expected \"expect file <file> exists|missing\"");
    step.name = w[2];
    step.argument = w[3];
    return en_Parsed::Done;
  }
  return en_Parsed::NotMine;
}

// The mini-game steps "click game", "rclick game", "move game" and "wait game": a target or condition of one
// or more words, a wait with its frame budget last.
bool ParseGameStep(const std::vector<std::string>& w, st_PlayStep& step, std::string* why) {
  // Only these four verbs reach here, and they always arrive with w[1] == "game".
  const std::string& verb = w[0];
  step.kind = verb == "click"    ? st_PlayStep::CLICK_GAME
              : verb == "rclick" ? st_PlayStep::RCLICK_GAME
              : verb == "move"   ? st_PlayStep::MOVE_GAME
                                 : st_PlayStep::WAIT_GAME;
  step.number = kDefaultWaitBudget;
  size_t end = w.size();
  // Only "wait game" takes a budget, and only when at least one condition word stays before it
  // (end > 3).
  if (step.kind == st_PlayStep::WAIT_GAME && end > 3 &&
      w[end - 1].find_first_not_of("0123456789") == std::string::npos) {
    if (!ReadCount(w[end - 1], &step.number) || step.number == 0) {
      *why = "the frame budget must be a number from 1 to 100000";
      return false;
    }
    --end;
  }
  // "click game <target> late <ms> [while shown]": made where the picture shows the target, read
  // ms later; while shown, one such click in every frame while the game shows it.
  if (step.kind == st_PlayStep::CLICK_GAME && end > 4 && w[end - 2] == "while" && w[end - 1] == "shown") {
    step.whileShown = true;
    end -= 2;
  }
  // ReadCount already excludes negatives, so only the upper bound is checked here.
  if (step.kind == st_PlayStep::CLICK_GAME && end > 4 && w[end - 2] == "late") {
    if (!ReadCount(w[end - 1], &step.lateMs) || step.lateMs > kMaxLateMs) {
      *why = "expected \"click game <target> late <ms> [while shown]\" with 0 to " + std::to_string(kMaxLateMs) + " ms";
      return false;
    }
    end -= 2;
  } else if (step.whileShown) {
    *why = "\"while shown\" goes with \"late <ms>\"";
    return false;
  }
  // Fewer than three words left means the target or condition is missing.
  if (end < 3) {
    *why = "expected \"" + verb + " game <" + (verb == "wait" ? "condition> [frames]\"" : "target>\"");
    return false;
  }
  // Target words are joined with single blanks, so spacing inside the target is not kept.
  step.name = w[2];
  for (size_t i = 3; i < end; ++i) step.name += " " + w[i];
  return true;
}

// The caller passes only lines with at least one word, so w[0] exists. Game steps go first, then
// the editors' steps, then the rest.
bool ParseLine(const std::string& line, st_PlayStep& step, std::string* why) {
  const std::vector<std::string> w = Words(line);
  const std::string& verb = w[0];
  if ((verb == "click" || verb == "rclick" || verb == "move" || verb == "wait") && w.size() >= 2 && w[1] == "game")
    return ParseGameStep(w, step, why);
  if (const en_Parsed editor = ParseEditorStep(w, line, step, why); editor != en_Parsed::NotMine)
    return editor == en_Parsed::Done;
  if (verb == "wait") {
    // Named waits take a name and an optional budget; "wait idle" takes only the optional budget.
    const bool named = w.size() >= 3 && w.size() <= 4 && (w[1] == "state" || w[1] == "scene" || w[1] == "minigame");
    const bool idle = w.size() >= 2 && w.size() <= 3 && w[1] == "idle";
    if (named || idle) {
      step.kind = idle                ? st_PlayStep::WAIT_IDLE
                  : w[1] == "state"   ? st_PlayStep::WAIT_STATE
                  : w[1] == "scene"   ? st_PlayStep::WAIT_SCENE
                                      : st_PlayStep::WAIT_MINIGAME;
      if (named) step.name = w[2];
      step.number = kDefaultWaitBudget;
      // The budget's index is the word after the fixed part: w[2] for idle, w[3] for the named
      // waits.
      const size_t budget = idle ? 2 : 3;
      if (w.size() == budget + 1 && (!ReadCount(w[budget], &step.number) || step.number == 0)) {
        *why = "the frame budget must be a number from 1 to 100000";
        return false;
      }
      return true;
    }
    // "wait check" keeps everything after the check's name as its argument and always uses the
    // default budget.
    if (w.size() >= 3 && w[1] == "check") {
      step.kind = st_PlayStep::WAIT_CHECK;
      step.name = w[2];
      step.argument = RestAfter(line, 3);
      step.number = kDefaultWaitBudget;
      return true;
    }
    // Unlike the budgets, "wait frames 0" is accepted.
    if (w.size() == 3 && w[1] == "frames") {
      step.kind = st_PlayStep::WAIT_FRAMES;
      if (!ReadCount(w[2], &step.number)) {
        *why = "the frame count must be a number from 0 to 100000";
        return false;
      }
      return true;
    }
    *why =
        "expected \"wait state|scene|minigame <name> [frames]\", \"wait game <condition> [frames]\", \"wait check "
        "<name> [argument]\", \"wait idle [frames]\" or \"wait frames <n>\"";
    return false;
  }
  if (verb == "key") {
    step.kind = st_PlayStep::KEY;
    if (w.size() != 2 || (step.number = ScanCodeOfKey(w[1])) == 0) {
      *why = "expected \"key <name>\" with a known key name";
      return false;
    }
    step.name = w[1];
    return true;
  }
  if (verb == "click") {
    // The label is the rest of the line, so "late <ms>" after it becomes part of the label rather
    // than a late click.
    if (w.size() >= 3 && w[1] == "button") {
      step.kind = st_PlayStep::CLICK_BUTTON;
      step.name = RestAfter(line, 2);
      return true;
    }
    // A click into the scene may be read late: "... late <ms>".
    std::vector<std::string> words = w;
    // The last two words are taken as "late <ms>" and removed before the target is read. A late
    // click is allowed only for hotspot, character and floor clicks.
    bool late = words.size() >= 2 && words[words.size() - 2] == "late";
    if (late) {
      late = ReadCount(words.back(), &step.lateMs) && step.lateMs <= kMaxLateMs;
      words.resize(words.size() - 2);
      if (!late || (words.size() >= 2 && words[1] != "hotspot" && words[1] != "character" && words[1] != "floor")) {
        *why = "expected \"click hotspot|character ... late <ms>\" or \"click floor <x> <z> late <ms>\" with 0 to " +
               std::to_string(kMaxLateMs) + " ms";
        return false;
      }
    }
    // A hotspot or character click with no aim goes to the middle of the target.
    if (words.size() == 3 && (words[1] == "hotspot" || words[1] == "character")) {
      step.kind = words[1] == "hotspot" ? st_PlayStep::CLICK_HOTSPOT : st_PlayStep::CLICK_CHARACTER;
      step.name = words[2];
      return true;
    }
    // A character's box aimed at a point other than its middle: "<fx> <fy>", each 0 to 1.
    if (words.size() == 5 && words[1] == "character" && ReadCoordinate(words[3], &step.aim[0]) &&
        ReadCoordinate(words[4], &step.aim[1]) && step.aim[0] >= 0.0f && step.aim[0] <= 1.0f && step.aim[1] >= 0.0f &&
        step.aim[1] <= 1.0f) {
      step.kind = st_PlayStep::CLICK_CHARACTER;
      step.name = words[2];
      return true;
    }
    // "click skip" waits up to the default budget.
    if (words.size() == 2 && words[1] == "skip") {
      step.kind = st_PlayStep::CLICK_SKIP;
      step.number = kDefaultWaitBudget;
      return true;
    }
    // Floor coordinates go through ReadCoordinate, so they may be fractional or negative within
    // its bound.
    if (words.size() == 4 && words[1] == "floor" && ReadCoordinate(words[2], &step.floor[0]) &&
        ReadCoordinate(words[3], &step.floor[1])) {
      step.kind = st_PlayStep::CLICK_FLOOR;
      return true;
    }
    *why =
        "expected \"click button <label>\", \"click hotspot <label> [late <ms>]\", \"click character <name> [<fx> "
        "<fy>] [late <ms>]\" (fractions of its box from 0 to 1), \"click skip\", \"click game <target>\" or \"click "
        "floor <x> <z> [late <ms>]\" (coordinates within 100000)";
    return false;
  }
  // "close" must stand alone on its line.
  if (verb == "close") {
    step.kind = st_PlayStep::CLOSE;
    if (w.size() != 1) {
      *why = "\"close\" takes nothing";
      return false;
    }
    return true;
  }
  // The name becomes part of a picture's file name, so only letters, digits, '_' and '-' are
  // allowed. A missing name fails.
  if (verb == "shot") {
    step.kind = st_PlayStep::SHOT;
    bool plain = w.size() >= 2;
    for (char c : plain ? w[1] : std::string())
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') plain = false;
    if (!plain) {
      *why = "expected \"shot <name> [<character>...]\" with letters, digits, '_' or '-' in the name";
      return false;
    }
    step.name = w[1];
    // The character names are joined with single blanks into step.argument; for a plain shot it
    // stays empty.
    for (size_t i = 2; i < w.size(); ++i) step.argument += (i > 2 ? " " : "") + w[i];
    return true;
  }
  if (verb == "drag") {
    step.kind = st_PlayStep::DRAG_TOKEN;
    if (w.size() != 4 || w[1] != "token") {
      *why = "expected \"drag token <token> <target>\"";
      return false;
    }
    step.name = w[2];
    step.argument = w[3];
    return true;
  }
  // The count may be 0, which expects the token to be absent.
  if (verb == "expect" && w.size() >= 2 && w[1] == "token") {
    step.kind = st_PlayStep::EXPECT_TOKEN;
    if (w.size() != 4 || !ReadCount(w[3], &step.number)) {
      *why = "expected \"expect token <token> <count>\" with a count from 0 to 100000";
      return false;
    }
    step.name = w[2];
    return true;
  }
  // Any other "expect" compares a one-word game-state path with the rest of the line, inner blanks
  // kept.
  if (verb == "expect") {
    step.kind = st_PlayStep::EXPECT;
    if (w.size() < 3) {
      *why = "expected \"expect <game-state path> <value>\"";
      return false;
    }
    step.name = w[1];
    step.argument = RestAfter(line, 2);
    return true;
  }
  // The check's argument is the rest of the line and may be empty.
  if (verb == "check") {
    step.kind = st_PlayStep::CHECK;
    if (w.size() < 2) {
      *why = "expected \"check <name> [argument]\"";
      return false;
    }
    step.name = w[1];
    step.argument = RestAfter(line, 2);
    return true;
  }
  if (verb == "restless") {
    step.kind = st_PlayStep::RESTLESS;
    char* end = nullptr;
    // The seed must be all digits and fit in 32 bits. An overflowing strtoull returns its maximum,
    // which fails the bound. When the line does not have three words, end stays null and the seed
    // fails, before w[2] is ever read.
    const unsigned long long seed = w.size() == 3 ? std::strtoull(w[1].c_str(), &end, 10) : 0;
    const bool seedRead =
        end && *end == 0 && std::isdigit(static_cast<unsigned char>(w[1][0])) && seed <= 0xFFFFFFFFull;
    // end is reused here, now pointing into w[2]. An overflowing strtoll fails the upper bound the
    // same way.
    const long long steps = w.size() == 3 ? std::strtoll(w[2].c_str(), &end, 10) : 0;
    if (!seedRead || !end || *end != 0 || !std::isdigit(static_cast<unsigned char>(w[2][0])) || steps < 1 ||
        steps > kMaxRestlessSteps) {
      *why = "expected \"restless <seed> <steps>\" with a seed from 0 to 4294967295 and 1 to 100000000 steps";
      return false;
    }
    step.seed = static_cast<uint32_t>(seed);
    step.number = static_cast<int>(steps);
    return true;
  }
  if (verb == "pace") {
    // "pace <ms> [<max ms> <seed>] [sound <percent>]"
    step.kind = st_PlayStep::PACE;
    std::vector<std::string> times(w.begin() + 1, w.end());
    // Fields of the pace step: point[0] is the lowest delay, point[1] the highest, point[2] the
    // sound percent, with 100 when "sound" is absent.
    step.point[2] = 100;
    bool ok = true;
    // "pace 50 120 7 sound 80" first loses "sound 80" (percent 80), which leaves 50 as the
    // minimum, 120 as the maximum and 7 as the seed.
    if (times.size() >= 2 && times[times.size() - 2] == "sound") {
      ok = ReadCount(times.back(), &step.point[2]) && step.point[2] <= kMaxPacePercent;
      times.resize(times.size() - 2);
    }
    // The short-circuit keeps times[0] from being read when nothing follows "pace". With a single
    // time, the maximum equals the minimum and the seed keeps its default.
    ok = ok && (times.size() == 1 || times.size() == 3) && ReadCount(times[0], &step.point[0]);
    step.point[1] = step.point[0];
    if (ok && times.size() == 3) {
      char* end = nullptr;
      const unsigned long long seed = std::strtoull(times[2].c_str(), &end, 10);
      ok = ReadCount(times[1], &step.point[1]) && end && *end == 0 &&
           std::isdigit(static_cast<unsigned char>(times[2][0])) && seed <= 0xFFFFFFFFull;
      step.seed = static_cast<uint32_t>(seed);
    }
    // Both ends must lie within the pace limits, and the maximum may not fall below the minimum.
    if (!ok || step.point[0] < kMinPaceMs || step.point[1] > kMaxPaceMs || step.point[1] < step.point[0]) {
      *why = "expected \"pace <ms> [<max ms> <seed>] [sound <percent>]\" with 10 <= ms <= max ms <= 10000, a seed "
             "from 0 to 4294967295 and a percent from 0 to 10000";
      return false;
    }
    return true;
  }
  if (verb == "save" || verb == "load") {
    step.kind = verb == "save" ? st_PlayStep::SAVE : st_PlayStep::LOAD;
    // ParseSlot gives 0 for anything that is not up to three digits, so those, and slot 0, fail.
    step.number = w.size() == 2 ? ParseSlot(w[1]) : 0;
    if (step.number < 1) {
      *why = "expected \"" + verb + " <slot 1.." + std::to_string(kMaxSaveSlot) + ">\"";
      return false;
    }
    return true;
  }
  *why = "unknown step \"" + verb + "\"";
  return false;
}

}  // namespace

// Splits on '\n' only. A final line without a newline is still read, and a trailing newline adds
// no empty line. A null text gives no steps and true. On failure, the steps of earlier lines are
// already in out.
bool ReadPlayScript(const char* text, size_t size, const char* fileName, std::vector<st_PlayStep>& out,
                    std::string* error) {
  const std::string name = fileName ? fileName : "(play)";
  size_t start = 0;
  int lineNumber = 0;
  while (text && start < size) {
    size_t stop = start;
    while (stop < size && text[stop] != '\n') ++stop;
    // Blank and comment lines count too, so both step.line and the errors refer to the file's own
    // line numbers.
    ++lineNumber;
    std::string line(text + start, stop - start);
    start = stop + 1;
    auto fail = [&](const std::string& why) {
      if (error) *error = name + ":" + std::to_string(lineNumber) + ": " + why;
      return false;
    };
    if (line.size() > kMaxLine) return fail("line longer than 4096 characters");
    // CR and tab become blanks, so CRLF files and tab-indented lines read normally. Any other
    // control character, even inside a comment, fails the file.
    for (char& c : line) {
      if (c == '\r' || c == '\t') c = ' ';
      else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return fail("control character in the line");
    }
    // Everything from '#' to the end of the line is a comment, so no step can contain '#'.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    st_PlayStep step;
    step.line = lineNumber;
    // step.text keeps the line without its comment, trimmed on both sides.
    step.text = RestAfter(line, 0);
    std::string why;
    if (!ParseLine(line, step, &why)) return fail(why);
    out.push_back(std::move(step));
  }
  return true;
}

// Anything that is not a regular file, or that fails to open, gives the same "cannot be read"
// error.
bool LoadPlayScript(const base::FileName& file, std::vector<st_PlayStep>& out, std::string* error) {
  // A FIFO would block the start and a folder would read as an empty file: the file layer opens
  // regular files alone, without waiting.
  const char* path = file.c_str();
  base::File in;
  if (!base::IsRegularFile(file) || !in.open(file, base::File::STATUS_READ)) {
    if (error) *error = std::string(path) + ": cannot be read";
    return false;
  }
  // The size limit is checked before the buffer is allocated.
  if (in.get_size() > static_cast<int>(kMaxPlayFileBytes)) {
    if (error) *error = std::string(path) + ": larger than 1 MiB";
    return false;
  }
  // An empty file skips the read and yields no steps.
  std::string text(static_cast<size_t>(in.get_size()), '\0');
  if (!text.empty() && !in.read(text.data(), static_cast<int>(text.size()))) {
    if (error) *error = std::string(path) + ": cannot be read";
    return false;
  }
  return ReadPlayScript(text.data(), text.size(), path, out, error);
}

// Returns 0 for a name it does not know, and callers treat 0 as an unknown key.
uint8_t ScanCodeOfKey(const std::string& name) {
  struct st_Key {
    const char* name;
    uint8_t scan;
  };
  static const st_Key kKeys[] = {
      {"Escape", 0x01}, {"Enter", 0x1C}, {"Space", 0x39}, {"Tab", 0x0F}, {"Backspace", 0x0E},
      {"Up", 0xC8},     {"Down", 0xD0},  {"Left", 0xCB},  {"Right", 0xCD}, {"PageUp", 0xC9}, {"PageDown", 0xD1},
      {"F1", 0x3B},     {"F2", 0x3C},    {"F3", 0x3D},    {"F4", 0x3E},    {"F5", 0x3F},     {"F6", 0x40},
      {"F7", 0x41},     {"F8", 0x42},    {"F9", 0x43},    {"F10", 0x44},   {"F11", 0x57},    {"F12", 0x58},
      {"Shift", 0x2A},  {"Ctrl", 0x1D},  {"KeypadPlus", 0x4E}, {"KeypadMinus", 0x4A},
      {"Pause", 0xC5},  {"PrintScreen", 0xB7},
  };
  // Named keys are matched case-sensitively and before single characters.
  for (const st_Key& key : kKeys)
    if (name == key.name) return key.scan;
  if (name.size() != 1) return 0;
  static const char kRows[] = "1234567890";
  static const char kLetters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
  static const uint8_t kLetterScans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                                         0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
  // A single letter or digit matches in either case. Digits take consecutive codes in the order 1
  // to 9 and then 0.
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  for (int i = 0; kRows[i]; ++i)
    if (c == kRows[i]) return static_cast<uint8_t>(0x02 + i);
  for (int i = 0; kLetters[i]; ++i)
    if (c == kLetters[i]) return kLetterScans[i];
  return 0;
}

// Finds a scan code and Shift state whose key gives c, first through the key code alone and then,
// only when asText is non-null, through the layout's text. The first hit wins: the lowest scan
// code, unshifted before shifted.
bool KeyOfCharacter(char c, uint8_t* scan, bool* shift, bool* asText) {
  // Control characters have no key here. 0x7F passes this test, but ReadPlayScript rejects it
  // before any line reaches this function.
  if (static_cast<unsigned char>(c) < 0x20) return false;
  // The layout's answer for each key, plain before shifted, the main block before the keypad:
  // first what the key code gives alone, then what only the layout's text gives.
  for (const bool text : {false, true}) {
    // Without asText, a character only the layout's text can give has no key.
    if (text && !asText) return false;
    for (int s = 1; s < 0x80; ++s)
      for (const bool shifted : {false, true}) {
        base::ICMD press;
        press.type = base::ICMD::KEY_PRESSED;
        press.scan = static_cast<uint8_t>(s);
        press.key = win32dx9::cl_DX9InputDevice::KeyCodeOf(press.scan);
        press.modifiers = shifted ? base::ICMD::MOD_SHIFT : 0;
        // Scan codes with no key code are skipped.
        if (press.key == 0) continue;
        // c goes through unsigned char so that characters at or above 0x80 compare as positive
        // values, just like the typed result.
        const char16_t typed = text ? press.GetUnicodeChar() : static_cast<unsigned char>(press.GetChar());
        if (typed != static_cast<unsigned char>(c)) continue;
        *scan = press.scan;
        *shift = shifted;
        if (asText) *asText = text;
        return true;
      }
  }
  return false;
}
