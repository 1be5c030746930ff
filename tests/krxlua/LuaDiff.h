// One program run by Lua 5.4 and by the script system, each printing through Debugout(text), so
// that the two outputs can be compared: Lua is the oracle of what a Lua-syntax script prints.
#pragma once

#include <string>

namespace krxlua {

// What Lua 5.4 prints running text: each Debugout(text) a line. An error, or a run past some
// ten million instructions, ends the output with "ERROR: " and Lua's message.
std::string RunLua(const std::string& text);

// What the script system prints compiling text as "prog.lua" (the Lua syntax) in a fresh system
// and running its top level: each Debugout(text) a line, and every message it reports (a compile
// or run-time error) a line of its own after "ERROR: ". A run stops after ten million steps.
std::string RunKrx(const std::string& text);

// Empty when both print the same; otherwise the program and both outputs, for a failure message.
std::string Difference(const std::string& text);

}  // namespace krxlua
