// Loading scripts: the compile driver that runs the compiler stages over one unit and executes a
// file's top-level code once, the look-ups that load modules on demand (Require, LoadScript,
// Include, ModuleGet, ...) and the ".bincode" save and load of whole modules.
// Main thread only.
#pragma once

#include <cstdio>
#include <string_view>

#include "KRX/runtime/Var.h"
#include "base/file/FileName.h"

namespace KRX {

struct CodeUnit;
struct Frame;
class BinCode;
class Thread;

// The largest script source compiled (4 MiB); a larger one is refused as "too large". Compiling
// goes a statement at a time, so its peak grows with the largest statement, not the file.
inline constexpr size_t kMaxScriptFileSize = size_t(4) << 20;

class Compiler {
 public:
  // Lexes, rewrites (Lua units), parses, generates and links unit, runs its top-level code once
  // and binds the module in the root under the unit's module name (when it has one). With a
  // context thread the code sees that thread's current frame's variables. False when a stage or
  // the top-level code fails; nothing is bound then.
  static bool Compile(CodeUnit& unit, Thread* context);
};

// Every script and module file is named by a base::FileName whose kind its caller chose: a script
// the game names is a data name through the door (DataScript), one the krx command or a test was
// given a ToolPath. What a script names in turn keeps the side of the file it was read from
// (base::ReadBeside): from a data name, Include, IncludeAll (its pattern and every file it finds),
// ModuleGet and ModuleSaveAll refuse a name that climbs out of the data folder or is absolute with
// one line, "ERROR: <script that gave it>: <call> '<path>' <problem>; not loaded" (DataPath.h), and
// read nothing; from a tool's path the names stand as given. A script whose file was not read by
// the loader (a unit compiled from text) counts as one read from the data.

// A script the game names (its main include, a scene's, a dialogue's, the module a game thread
// runs): through the door, refused with "ERROR: scripts: script '<path>' <problem>; not loaded".
base::DataName DataScript(std::string_view path);

// True when the root already binds the module of file; otherwise LoadScript(file, report).
bool Require(const base::FileName& file, bool report);
// Compiles file (else "Scripts/" + its name, on its side), or loads "Scripts/BinCode/<name>.bincode"
// when no source exists; a name holding ".bincode" is loaded as a module file. Reports "<path>(-1) :
// Unable to open file: not found ..." (with report) when nothing can be read. A source that is
// refused before compiling (a folder, too large, a read error part-way: "read error at byte N:
// Input/output error", UTF-16, a NUL byte), that does not compile, or whose top-level code stops
// with an error is named in the log at any warning level, once per file version and cause:
// "ERROR: script <file> cannot be read: <cause>; it is not loaded" ("does not compile: ...",
// "stopped in its top-level code: ..."), an unclosed parenthesis or Lua block named as such at
// the line where it began. That line alone tells it, not also the compiler's report or the
// script output. A refused name reads nothing (the door has said why).
bool LoadScript(const base::FileName& file, bool report);
// True when the module of file defines functionName as a script function (loading it on demand).
bool HasFunction(const base::FileName& file, const char* functionName);
// LoadScript of name relative to the folder of the calling frame's file, on that file's side.
bool Include(const Frame* frame, const char* name);
// Every file matching pattern (relative to the calling frame's folder), each with LoadScript, on
// the calling frame's side.
bool IncludeAll(const Frame* frame, const char* pattern);
bool IncludePattern(const char* pattern, const Frame* frame);
// The module bound under name, loading "<name>.bincode" on demand on the side of the calling
// frame's file (which names the script in the line that refuses it); null when none results.
BinCode* ModuleGet(const Frame* frame, const char* name);
bool UnloadModule(const char* name);
// Compiles the module's source file anew, read as the loader read it before (a file it never read
// counts as the data's).
bool ReloadModule(const char* name);
// Compiles anew every module whose source file was written since it was compiled (a module read
// from a module file is left alone); one that no longer compiles is unbound, with its errors
// reported. The number of modules compiled anew.
int ReloadChangedModules();
// Compiles and runs text (no file, never bound) in the context of thread; the value its
// top-level code returned, or nil when compiling or running failed. A step budget other than -1
// bounds the run (Thread::SetStepBudget).
Var CompileText(const char* text, Thread* context, int64_t stepBudget = -1);
// Writes every module bound in the root to folder + "/" + name + ".bincode". False when one of them
// could not be written (each reported as "Unable to open file '<path>'" to the output callback)
// or was refused with an "ERROR:" line: a module whose name is no plain file name (a module file
// brings its own), a file of another kind at the path. Each file is named beside folder, on its
// side: the krx command's folder (a ToolPath) as it stands.
bool ModuleSaveAll(const base::FileName& folder);
// The same for the folder a script gave, on the side of the calling frame's file: from a data name
// each path stays inside the data folder (base/file/DataPath.h), the lines naming the script.
bool ModuleSaveAll(const Frame* frame, const char* folder);
// Reads one module file (file, else "BinCode/<file>.bincode" on its side) and binds it in the root
// under its module name. No code runs. False (with a message for a damaged file) otherwise.
bool LoadBinCode(const base::FileName& file);

// Called whenever the set of bound modules changed (the debugger lists them).
void SetModulesChangedCallback(void (*callback)());
// Tests: asked first for each script source read by name, giving a stream the loader reads and
// closes (one whose reads fail part-way, as a failing disk's do), or null to read the file as
// usual. Null takes it away.
void SetSourceOpener(std::FILE* (*opener)(const char* path));

namespace detail {
// Installs the built-in functions, the "type_%s" constants and the script loader into a new
// root (called by ScriptSystem::Init).
void InitRootModule();
void NotifyModulesChanged();
// Forgets which side each script file was read from: a new script system has read none.
void ForgetScriptSides();
}  // namespace detail

}  // namespace KRX
