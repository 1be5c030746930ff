// With the developer keys on, a script's failure (a script not loaded, a run-time error) stands
// in the window for some seconds with its file, line and cause, as it stands in the log: a modder
// sees at once why a room came up empty or a click did nothing. With the keys off (the shipped
// configuration) nothing is kept or drawn.
#pragma once

#include <string>
#include <vector>

namespace quillane::scriptnotices {

constexpr float kSeconds = 10.0f;  // how long a notice stands
constexpr size_t kMost = 4;        // the newest this many stand, oldest on top

// Makes the script system tell failures here (the session does at its start).
void Attach();
// A failure's text; the same text again stands anew, once.
void Add(const std::string& text);
// dt seconds passed: notices whose time is over go.
void Update(float dt);
// Draws the standing notices at the top left of the window, in the system font, each cut to the
// window's width with its cause kept whole. Nothing with the developer keys off.
void Render();
std::vector<std::string> Standing();
void Clear();

}  // namespace quillane::scriptnotices
