// With the developer keys on, a script's failure (a script not loaded, a run-time error) stands
// in the window for some seconds with its file, line and cause, as it stands in the log: a modder
// sees at once why a room came up empty or a click did nothing. The newest few are kept after
// they go, to be shown again. With the keys off (the shipped configuration) nothing is kept or
// drawn.
#pragma once

#include <string>
#include <vector>

namespace quillane::scriptnotices {

constexpr float kSeconds = 10.0f;  // how long a notice stands
constexpr size_t kMost = 4;        // the newest this many stand, oldest on top, and are kept

// Makes the script system tell failures here (the session does at its start).
void Attach();
// A failure's text; the same text again stands anew, once.
void Add(const std::string& text);
// dt seconds passed: notices whose time is over go.
void Update(float dt);
// The kept notices stand again for kSeconds (the developer key F7). The number shown.
size_t Recall();
// Draws the standing notices at the top left of the window, in the system font, each wrapped to
// the window's width, so the whole text shows. Nothing with the developer keys off.
void Render();
std::vector<std::string> Standing();
void Clear();  // none standing, none kept

}  // namespace quillane::scriptnotices
