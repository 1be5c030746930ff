// One program run by Lua 5.4 and by the script system on each of its roads, each printing through
// Debugout(text), so that the outputs can be compared: Lua is the oracle of what a Lua-syntax
// script prints, and every road of the script system must print exactly what the others print.
#pragma once

#include <cstdint>
#include <string>

namespace krxlua {

// A road through the script system: how a unit is compiled and which forms the interpreter may
// run its code in. The roads give the same byte code and the same output, each by its own code.
struct st_Road {
  bool registerForm = true;  // whole int functions in register form (ScriptVM::SetRegisterForm)
  bool sequences = true;     // fused sequences, int statements and loops (ScriptVM::SetSequences)
  bool wholeUnits = false;   // each compiler stage over the whole unit (SetWholeUnitBuilds)
};
// The roads every program runs on: the default road first, then the interpreter without the
// register form, without the sequences and without both, then the default interpreter on code
// compiled whole (the compile roads give the same byte code: the interpreter's roads are not
// taken again for it).
inline constexpr int kRoadCount = 5;
st_Road RoadAt(int index);
std::string RoadName(const st_Road& road);

// What Lua 5.4 prints running text: each Debugout(text) a line. An error, or a run past some
// ten million instructions, ends the output with "ERROR: " and Lua's message ("ERROR: (compile) "
// when the text does not load).
std::string RunLua(const std::string& text);

// What the script system prints compiling text as "prog.lua" (the Lua syntax) in a fresh system
// on road and running its top level: each Debugout(text) a line, and every message it reports (a
// compile or run-time error) a line of its own after "ERROR: " ("ERROR: (compile) " for the first
// when it does not compile). A run stops after ten million steps, or stepBudget (not -1).
std::string RunKrx(const std::string& text, const st_Road& road = st_Road(), int64_t stepBudget = -1);

// The output with its error lines cut to what Lua and the script system must agree on: whether,
// and after what, a compile or run-time error ended the program, not its wording or line (Lua
// names the function's first line for some errors).
std::string ErrorsCut(const std::string& output);

// Empty when every road prints what the default road prints and that agrees with Lua's output
// (ErrorsCut); otherwise the program, the outputs that differ and their roads, for a failure
// message. With a step budget other than -1, the interpreter's roads run the program again with
// it and must stop alike: at the same step, with the same output and the same line.
std::string Difference(const std::string& text, int64_t stepBudget = -1);

}  // namespace krxlua
