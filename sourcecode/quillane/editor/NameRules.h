// The rules every name typed into an editor dialog is held to, so that the name the modder sees is
// the one the files and scripts get: no name of blanks, none with a blank at either end (a file
// " demo.xml" beside "demo.xml", a label no one can tell from another), none beginning with a dot
// (a hidden file), and a hotspot or locator name a script can answer. And the one place a dialog
// says why it refuses a name: a "Why" text under its buttons, which the dialog grows to hold.
#pragma once

#include <string>

namespace base {
class cl_Window;
}

namespace quillane {

// Why name breaks the blank and dot rules, as a clause ("is only blanks", "begins with a blank",
// "ends with a blank", "begins with a dot"); empty when it keeps them. An empty name is its
// callers' to refuse (they say "is empty").
std::string BlankOrDotProblem(const char* name);
// Scripts answer hotspots and locators by functions named after them ("OnTrigger_<label>",
// "OnEnter_<label>"): why none can answer this label of that group ("HotSpots", "Locators"), as a
// sentence; empty when one can, and for the other groups.
std::string UncallableLabelNote(const char* group, const char* label);
// Why the dialog that names a new element of group refuses name, as a sentence for the dialog;
// empty when it takes it. Empty names, the blank and dot rules, a folder separator ("/" or "\": a
// name that reads as a path), for hotspots and locators the
// names no script can answer, and a label an element of that group of the edited scene bears
// already (the scene would take the new one under another name). Labels are told apart letter
// case and all, as the scene and the scripts look them up.
std::string ElementNameRefusal(const char* group, const char* name);

// Shows why in dialog's text labelled "Why", in red, fitted as the question box fits its text
// (FitSheetText: the sheet widened to it as far as the window allows, wrapped beyond); an empty
// why clears it. refusal false: a note, drawn as the dialog's other texts.
void ShowRefusal(base::cl_Window& dialog, const std::string& why, bool refusal = true);

}  // namespace quillane
