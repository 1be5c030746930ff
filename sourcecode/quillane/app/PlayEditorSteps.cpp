// The .play driver's steps for the editors: clicks, moves and drags at window points, keys held
// and released, typed text, list rows, windows coming and going, and the files the editors write.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/FileTools.h"
#include "base/data/Variant.h"
#include "base/data/Xml.h"
#include "base/file/DataPath.h"
#include "base/gui/GUI.h"
#include "platform/input/Input.h"
#include "quillane/app/PlayDriver.h"

namespace {

// Scan code that Type presses before a character and releases after it when KeyOfCharacter asks
// for Shift; ScanCodeOfKey gives the same code for the key name "Shift".
constexpr uint8_t kScanShift = 0x2A;
// Type sends at most this many characters in one frame and keeps its place in m_stepFrame, so a
// 20-character text goes out as 8, 8 and 4 characters over three frames.
constexpr size_t kCharactersPerFrame = 8;  // well inside the keyboard buffer of one frame
constexpr int kLeftButton = 0, kRightButton = 1;

// Shown: the window and every window above it are visible.
bool IsShown(const base::cl_Window* w) {
  // Walks from the window itself up through every parent, and one hidden window on the way hides
  // it. A null window returns true, so callers test for null first.
  for (; w; w = w->m_Parent)
    if (w->HasFlag(base::WF_HIDDEN)) return false;
  return true;
}

// The first window below root (not root itself) labelled label, depth first.
base::cl_Window* FindBelow(base::cl_Window* root, const std::string& label) {
  // Depth first in child order: a child's whole subtree is searched before its next sibling, so a
  // deep match under an early child wins over a shallow one under a later child.
  for (base::cl_Window* child : root->m_Children) {
    if (child->m_Label == label.c_str()) return child;
    if (base::cl_Window* below = FindBelow(child, label)) return below;
  }
  return nullptr;
}

// The first child element of v that has that name or that "label".
const base::Variant* ChildNamed(const base::Variant& v, const std::string& name) {
  // Only element children count. A child matches on its tag, or failing that on its "label"
  // attribute.
  for (int i = 0; i < v.size(); ++i) {
    const base::Variant& child = v[i];
    if (!child.is_element()) continue;
    base::tString<base::BaseString> label;
    const char* tag = child.get_label();
    if ((tag && name == tag) || (child.get_attribute_string("label", label) && name == label.c_str())) return &child;
  }
  return nullptr;
}

// Resolves step.argument as a slash-separated path of ChildNamed lookups from the root ("." is the
// root itself). It then compares step.attribute there with step.value, or requires the attribute
// to be missing when the value is "absent". On false, why names the file, the path and what was
// found.
bool ExpectXml(const st_PlayStep& step, std::string* why) {
  base::Variant root;
  // A file of the data folder the play file names: through the door.
  if (!base::xml::read_file(root, base::ReadName("play file", "expect xml", step.name)) || !root.is_element()) {
    *why = step.name + " cannot be read as XML";
    return false;
  }
  const base::Variant* element = &root;
  if (step.argument != ".") {
    size_t start = 0;
    // For "scene/actor" the walk calls ChildNamed(root, "scene") and then ChildNamed on its result
    // with "actor". A part that is not found leaves element null, which stops the walk and is
    // later reported as "nothing at" the path.
    while (element && start <= step.argument.size()) {
      const size_t slash = step.argument.find('/', start);
      const std::string part = step.argument.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      element = ChildNamed(*element, part);
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }
  const base::Variant* value = element ? element->get_attribute(step.attribute.c_str()) : nullptr;
  if (step.value == "absent") {
    if (!value) return true;
    *why = step.name + ": " + step.argument + " has " + step.attribute;
    return false;
  }
  if (!value) {
    *why = step.name + ": " + (element ? step.argument + " has no " + step.attribute : "nothing at " + step.argument);
    return false;
  }
  base::tString<base::BaseString> text;
  value->print_to(text);
  char* end = nullptr;
  // The expected text counts as a number only when strtod consumed all of it and the attribute is
  // numeric. Then values within 1e-4 match, so "0.5" passes for 0.50004. Otherwise the printed
  // attribute must equal the text exactly.
  const double number = std::strtod(step.value.c_str(), &end);
  const bool numeric = end && *end == 0 && value->is_number();
  if (numeric ? std::fabs(value->get_double() - number) <= 1e-4 : step.value == text.c_str()) return true;
  *why = step.name + ": " + step.argument + " " + step.attribute + " is " + text.c_str() + ", expected " + step.value;
  return false;
}

}  // namespace

// Sends the jump from the queue's current cursor as a relative motion together with the absolute
// target, stamped with the frame's input time.
void cl_PlayDriver::PointerTo(platform::input::Queue& input, int x, int y) {
  int cx = 0, cy = 0;
  input.GetCursor(&cx, &cy);
  input.MouseMotion(x - cx, y - cy, x, y, m_inputTime);
}

cl_PlayDriver::en_Outcome cl_PlayDriver::RunEditorStep(const st_PlayStep& step, platform::input::Queue& input,
                                                       std::string* why) {
  switch (step.kind) {
    case st_PlayStep::CLICK_AT:
    case st_PlayStep::RCLICK_AT: {
      const int button = step.kind == st_PlayStep::CLICK_AT ? kLeftButton : kRightButton;
      PointerTo(input, step.point[0], step.point[1]);
      // Press and release go one and two ticks after the move stamped m_inputTime, so the queue
      // keeps them in the order move, press, release.
      input.MouseButton(button, true, m_inputTime + 1);
      input.MouseButton(button, false, m_inputTime + 2);
      return en_Outcome::Sent;
    }
    case st_PlayStep::DCLICK_AT:
      PointerTo(input, step.point[0], step.point[1]);
      // Two press/release pairs at ticks +1 to +4, all after the single move, so both presses land
      // on the same point.
      for (uint32_t press = 0; press < 2; ++press) {
        input.MouseButton(kLeftButton, true, m_inputTime + 1 + 2 * press);
        input.MouseButton(kLeftButton, false, m_inputTime + 2 + 2 * press);
      }
      return en_Outcome::Sent;
    case st_PlayStep::MOVE:
      PointerTo(input, step.point[0], step.point[1]);
      return en_Outcome::Sent;
    case st_PlayStep::DRAG:
    case st_PlayStep::RDRAG:
      return Drag(step, input);
    case st_PlayStep::HOLD:
    case st_PlayStep::RELEASE:
      // step.number holds the scan code the reader got from ScanCodeOfKey. After "hold" the key
      // stays down until a "release" step sends it up.
      input.Key(static_cast<uint8_t>(step.number), step.kind == st_PlayStep::HOLD, m_inputTime);
      return en_Outcome::Sent;
    case st_PlayStep::TYPE:
      return Type(step, input);
    case st_PlayStep::CLICK_ENTRY:
      return ClickEntry(step, input, why);
    case st_PlayStep::WAIT_WINDOW:
    case st_PlayStep::WAIT_GONE: {
      const base::cl_Window* window = FindOpenWindow(step.name);
      const bool shown = window && IsShown(window);
      // The step is done as soon as the window's shown state matches what it waits for. Otherwise
      // each frame counts against step.number: a budget of 50 yields 50 frames and fails on the
      // 51st check.
      if (shown == (step.kind == st_PlayStep::WAIT_WINDOW)) return en_Outcome::Next;
      if (++m_waited > step.number) {
        *why = "the window \"" + step.name + (shown ? "\" still shows" : "\" did not show") + " after " +
               std::to_string(step.number) + " frames";
        return en_Outcome::Fail;
      }
      return en_Outcome::Yield;
    }
    case st_PlayStep::EXPECT_XML:
      return ExpectXml(step, why) ? en_Outcome::Next : en_Outcome::Fail;
    case st_PlayStep::EXPECT_FILE: {
      // step.argument is either "exists" or "missing", because the reader accepts nothing else.
      const bool exists = base::FileExists(base::ReadName("play file", "expect file", step.name));
      if (exists == (step.argument == "exists")) return en_Outcome::Next;
      *why = step.name + (exists ? " exists" : " is missing");
      return en_Outcome::Fail;
    }
    default:
      *why = "not an editor step";
      return en_Outcome::Fail;
  }
}

// The press at the first point, one move a frame along the line, the release at the second point.
cl_PlayDriver::en_Outcome cl_PlayDriver::Drag(const st_PlayStep& step, platform::input::Queue& input) {
  const int button = step.kind == st_PlayStep::DRAG ? kLeftButton : kRightButton;
  const int frames = step.number;
  // m_stepFrame drives the drag: 0 presses at the first point, 1 to frames move along the line,
  // and frames+1 releases and resets. With 4 frames from (0,0) to (100,40), the moves go to
  // (25,10), (50,20), (75,30) and (100,40) before the release, so the step takes six frames and
  // only the last returns Sent.
  if (m_stepFrame == 0) {
    PointerTo(input, step.point[0], step.point[1]);
    input.MouseButton(button, true, m_inputTime + 1);
  } else if (m_stepFrame <= frames) {
    // The reader requires frames to be at least 1, which keeps this division defined. t reaches 1
    // on the last move, so the pointer sits on the second point before the release.
    const float t = static_cast<float>(m_stepFrame) / static_cast<float>(frames);
    PointerTo(input, static_cast<int>(std::lround(step.point[0] + (step.point[2] - step.point[0]) * t)),
              static_cast<int>(std::lround(step.point[1] + (step.point[3] - step.point[1]) * t)));
  } else {
    input.MouseButton(button, false, m_inputTime + 1);
    m_stepFrame = 0;
    return en_Outcome::Sent;
  }
  ++m_stepFrame;
  return en_Outcome::Yield;
}

// A few characters a frame, each a press and release of its key, with Shift around it when the
// layout needs it.
cl_PlayDriver::en_Outcome cl_PlayDriver::Type(const st_PlayStep& step, platform::input::Queue& input) {
  // m_stepFrame counts the characters already sent, so each frame continues from where the
  // previous one stopped.
  const size_t begin = static_cast<size_t>(m_stepFrame);
  const size_t end = std::min(step.name.size(), begin + kCharactersPerFrame);
  // Every event takes its own tick so that Shift, press, text and release keep their order within
  // one frame.
  uint32_t time = m_inputTime;
  for (size_t i = begin; i < end; ++i) {
    uint8_t scan = 0;
    bool shift = false, text = false;
    if (!KeyOfCharacter(step.name[i], &scan, &shift, &text)) continue;  // the reader refused such text
    if (shift) input.Key(kScanShift, true, time++);
    input.Key(scan, true, time++);
    // A text event goes only with characters that the key code alone does not give. It is stamped
    // between the key's press and its release.
    if (text) input.Text(std::u32string(1, static_cast<unsigned char>(step.name[i])), time);
    input.Key(scan, false, time++);
    if (shift) input.Key(kScanShift, false, time++);
  }
  m_stepFrame = static_cast<int>(end);
  // Leaving m_stepFrame at the count until the end lets the next frame resume; it returns to zero
  // only when the whole text has gone.
  if (end < step.name.size()) return en_Outcome::Yield;
  m_stepFrame = 0;
  return en_Outcome::Sent;
}

// A click in the middle of the row, once the list has been drawn with it.
cl_PlayDriver::en_Outcome cl_PlayDriver::ClickEntry(const st_PlayStep& step, platform::input::Queue& input,
                                                    std::string* why) {
  base::cl_Window* control = FindOpenWindow(step.name);
  base::cl_Window* row = control ? FindBelow(control, step.argument) : nullptr;
  // A row counts as drawn only when its rectangle has a width and every window above it is
  // visible. A row that exists but is not laid out yet waits exactly like a missing one.
  const bool drawn = row && row->m_AbsRect.right > row->m_AbsRect.left && IsShown(row);
  if (!drawn) {
    // The failure names the control when the control itself was never found, and names the row
    // otherwise.
    if (++m_waited > step.number) {
      *why = control ? "the list \"" + step.name + "\" shows no row \"" + step.argument + "\""
                     : "no window labelled \"" + step.name + "\" is open";
      return en_Outcome::Fail;
    }
    return en_Outcome::Yield;
  }
  // The click goes to the middle of the row's absolute rectangle, truncated to whole pixels.
  PointerTo(input, static_cast<int>((row->m_AbsRect.left + row->m_AbsRect.right) * 0.5f),
            static_cast<int>((row->m_AbsRect.top + row->m_AbsRect.bottom) * 0.5f));
  input.MouseButton(kLeftButton, true, m_inputTime + 1);
  input.MouseButton(kLeftButton, false, m_inputTime + 2);
  // Resetting the wait counter here lets the next waiting step start its budget from zero.
  m_waited = 0;
  return en_Outcome::Sent;
}
