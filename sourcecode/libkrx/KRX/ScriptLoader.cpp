#include "KRX/ScriptLoader.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "KRX/BinCode.h"
#include "KRX/ScriptSystem.h"
#include "KRX/compiler/CompileStages.h"
#include "KRX/compiler/HiGrammar.h"
#include "KRX/compiler/Unclosed.h"
#include "KRX/file/BinCodeFile.h"
#include "KRX/runtime/Thread.h"
#include "KRX/runtime/Types.h"
#include "base/File.h"
#include "base/FileTools.h"
#include "base/String.h"
#include "base/file/DataPath.h"
#include "base/file/FileFinder.h"
#include "base/system.h"
#include "platform/os/FileSystem.h"

namespace KRX {

namespace {

void (*g_modulesChanged)() = nullptr;
std::FILE* (*g_sourceOpener)(const char* path) = nullptr;
// The source file each module was last compiled from, with that file's write time then, so that
// a file changed since can be told from one that was not.
struct st_Source {
  base::FileName file;
  int64_t writeTime = 0;
};
std::map<std::string, st_Source, std::less<>> g_sources;

// The name each script file (as its module's "~file" holds it) was last read through, so that what
// the script names in turn stays on its side: through the door for a data name, as it stands for a
// tool's. Only the loader writes it, from the names its callers chose.
std::map<std::string, base::FileName, std::less<>> g_readThrough;

// What the build reported first: the error that stopped it.
std::string FirstReport(const ScriptSystem::st_OutputHold& said) {
  for (const ScriptSystem::st_OutputHold::st_Text& text : said.texts)
    if (!text.callbackOnly) return text.text.substr(0, text.text.find_last_not_of('\n') + 1);
  return {};
}

// The script library's own reports reach the game's log only at a raised script warning level;
// a script that is not loaded is named there at any level, once per file version and cause,
// however often the game asks it for a function. what: "cannot be read", "does not compile", ...
// True when the line was new (the first attempt at this file version for this cause).
bool LogNotLoaded(const std::string& file, int64_t writeTime, const char* what, const std::string& cause) {
  const std::string line =
      "script " + file + " " + what + (cause.empty() ? "" : ": ") + cause + "; it is not loaded";
  // A window that shows failures is told at every attempt, so that it shows the script while
  // the game keeps asking for it.
  ScriptSystem::ReportFailure(line.c_str());
  static std::map<std::string, std::string, std::less<>> logged;
  std::string key = std::to_string(writeTime) + '\n' + what + '\n' + cause;
  std::string& last = logged[file];
  if (last == key) return false;
  last = std::move(key);
  base::sys::Output("ERROR: %s\n", line.c_str());
  return true;
}

void LogNotLoaded(const std::string& file, int64_t writeTime, const CodeUnit& unit) {
  LogNotLoaded(file, writeTime, unit.m_built ? "stopped in its top-level code" : "does not compile", unit.m_failure);
}

std::string ModuleNameOf(const char* path) {
  base::String name;
  SplitPath(path, name);
  return name.c_str() ? name.c_str() : "";
}

// The calling frame's file, for a line that names the script that gave a name.
const char* FileOf(const Frame* frame) {
  const char* file = frame ? GetFileName(frame->m_function) : nullptr;
  return file ? file : "(unknown)";
}

// The calling frame's file as the name it was read through; one the loader did not read (a unit
// compiled from text) as a data name, the safe side.
base::FileName ScriptOf(const Frame* frame) {
  const char* file = FileOf(frame);
  const auto read = g_readThrough.find(std::string_view(file));
  return read != g_readThrough.end() ? read->second : base::FileName(base::ReadNameQuietly(file));
}

// A name the calling frame's script gave, on its side; refused with the door's line for a data name.
base::FileName NamedBy(const Frame* frame, std::string_view path, const char* entry) {
  return base::ReadBeside(ScriptOf(frame), path, entry, "not loaded");
}

// The folder of the calling frame's file, with its separator; empty when there is none.
std::string FolderOf(const Frame* frame) {
  const char* file = frame ? GetFileName(frame->m_function) : nullptr;
  if (!file) return std::string();
  const char* slash = nullptr;
  for (const char* p = file; *p; ++p)
    if (*p == '/' || *p == '\\') slash = p;
  return slash ? std::string(file, size_t(slash - file + 1)) : std::string();
}

enum class en_Source { READ, MISSING, REFUSED };

// A text in UTF-16 (as some editors save by default) has a byte order mark, or a NUL beside each
// character of plain text.
bool LooksLikeUtf16(const std::vector<char>& bytes) {
  if (bytes.size() < 2) return false;
  const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
  return (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF) || ((b0 == 0) != (b1 == 0));
}

// The whole file as text, NUL-terminated. MISSING when nothing can be opened under path;
// REFUSED (why in cause) for a folder, a named pipe or a device, a
// file over the size cap, a read that fails, text in UTF-16 and text with a NUL byte.
en_Source ReadSource(const base::FileName& name, std::vector<char>& out, std::string& cause) {
  const char* path = name.c_str();
  base::st_FileOpen met;
  std::FILE* f = g_sourceOpener && !name.refused() ? g_sourceOpener(path) : nullptr;
  if (!f) f = base::OpenToRead(name, &met);
  if (!f) {
    if (!met.not_a_file()) return en_Source::MISSING;
    cause = met.kind == base::FILE_FOLDER ? "it is a folder, not a file" : "it is not a regular file";
    return en_Source::REFUSED;
  }
  out.clear();
  const auto tooLarge = [&] {
    std::fclose(f);
    cause = "too large (more than " + std::to_string(kMaxScriptFileSize) + " bytes, the most a script may have)";
    return en_Source::REFUSED;
  };
  // The descriptor tells a file past the cap at once, before a byte of it is read.
  if (platform::os::OpenFileSize(f) > static_cast<int64_t>(kMaxScriptFileSize)) return tooLarge();
  char buffer[65536];
  size_t n;
  errno = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (out.size() + n > kMaxScriptFileSize) return tooLarge();
    out.insert(out.end(), buffer, buffer + n);
  }
  // A read that fails part-way (a failing disk) is no end of the text: the part read would
  // compile as a shorter script, or be blamed for what it lacks.
  const int readError = std::ferror(f) ? (errno ? errno : EIO) : 0;
  std::fclose(f);
  if (readError) {
    cause = "read error at byte " + std::to_string(out.size()) + ": " + std::strerror(readError);
    return en_Source::REFUSED;
  }
  if (LooksLikeUtf16(out)) {
    cause = "not UTF-8 (the text is UTF-16: save it as UTF-8)";
    return en_Source::REFUSED;
  }
  // The compiler reads up to the first NUL: a NUL inside would silently cut the script short.
  if (const void* nul = out.empty() ? nullptr : std::memchr(out.data(), 0, out.size())) {
    const size_t at = size_t(static_cast<const char*>(nul) - out.data());
    const int line = 1 + int(std::count(out.begin(), out.begin() + std::ptrdiff_t(at), '\n'));
    cause =
        std::string(path) + "(" + std::to_string(line) + ") : a NUL byte in the text (byte " + std::to_string(at) + ")";
    return en_Source::REFUSED;
  }
  out.push_back('\0');
  return en_Source::READ;
}

bool CanOpen(const base::FileName& name) { return base::IsRegularFile(name); }

// Reads the module file name names and binds its module in the root; false when there is none.
bool LoadModuleFile(const base::FileName& name) {
  BinCode* root = ScriptSystem::GetRoot();
  if (!root) return false;
  tRefPtr<BinCode> module = ReadModuleFile(name);
  if (!module) return false;
  // The module's code names files beside the one it claims as its source, on the module file's side.
  if (const char* file = GetFileName(module.get())) g_readThrough.insert_or_assign(file, name);
  const char* moduleName = GetModuleName(module.get());
  const std::string key = moduleName ? moduleName : "";
  module->SetParent(root);
  root->FindOrCreate(key.c_str(), VT_MODULE)->SetModule(module.get());
  detail::NotifyModulesChanged();
  return true;
}

// LoadBinCode of a name a script, the game or a tool gave.
bool LoadModuleNamed(const base::FileName& name);

BinCode* ModuleOf(const Var* entry) {
  return entry && !entry->IsArray() ? entry->GetModule() : nullptr;
}

}  // namespace

void SetModulesChangedCallback(void (*callback)()) { g_modulesChanged = callback; }

void SetSourceOpener(std::FILE* (*opener)(const char* path)) { g_sourceOpener = opener; }

void detail::ForgetScriptSides() { g_readThrough.clear(); }

void detail::NotifyModulesChanged() {
  if (g_modulesChanged) g_modulesChanged();
}

// ---- the compile driver

bool Compiler::Compile(CodeUnit& unit, Thread* context) {
  BinCode* root = ScriptSystem::GetRoot();
  unit.m_module = new BinCode();
  BinCode* module = unit.m_module.get();
  module->SetParent(root);
  module->FindOrCreate("~m", VT_STRING)->SetString(unit.m_moduleName.c_str());
  module->FindOrCreate("~file", VT_STRING)->SetString(unit.m_fileName.c_str());
  CreateVocabulary(module);
  unit.m_moduleLevel = true;
  if (context) {
    if (const Frame* frame = context->GetCurrentFrame()) {
      module->GetVarTable().CopyTable(frame->m_locals);
      if (frame->m_function) {
        // The copy must not take the hidden entries that make a module what it is.
        for (const auto& [name, value] : frame->m_function->GetSymbols())
          if (name.empty() || name[0] != '~') module->FindOrCreate(name.c_str(), 0)->Assign(value);
      }
    }
  }
  // The build's words are held so that a failure can keep its cause for the loader's log line.
  ScriptSystem::st_OutputHold said;
  ScriptSystem::st_OutputHold* outer = ScriptSystem::GetOutputHold();
  ScriptSystem::SetOutputHold(&said);
  unit.m_built = BuildUnitCode(unit);
  ScriptSystem::SetOutputHold(outer);
  if (!unit.m_built) {
    // In the writer's words where a mark or a block is left open: the parser speaks of braces the
    // Lua rewrite made, or says nothing. Another report of the parser's may name what else it met.
    unit.m_failure = FirstReport(said);
    if (const std::string unclosed = FindUnclosed(unit); !unclosed.empty())
      unit.m_failure = unit.m_failure.empty() || IsPairingReport(unit.m_failure)
                           ? unclosed
                           : unclosed + " (" + unit.m_failure + ")";
  }
  if (!unit.m_built && unit.m_failureTold)
    std::erase_if(said.texts, [](const ScriptSystem::st_OutputHold::st_Text& text) { return !text.callbackOnly; });
  said.Release();
  if (!unit.m_built) return false;
  if (module->Find("~b")) {
    tRefPtr<Thread> thread(new Thread());
    thread->m_reportName = unit.m_fileName;
    // The loader's line tells a stop with its hint, once a file version; the raw report would
    // repeat it in the log and the window at every attempt.
    thread->m_errorToldByCaller = unit.m_failureTold;
    if (context) thread->CopyFrames(*context);
    thread->SetStepBudget(unit.m_stepBudget);
    module->SetReturnType(TYPE_AUTO);
    const bool ok = thread->Call(ScriptSystem::GetModule(), module, false, nullptr, 0);
    if (!ok || thread->GetState() == Thread::STATE_DEAD) {
      unit.m_failure = thread->m_lastError;
      // A writer used to Lua sets a global by assigning it; here a name is made by declaring it.
      if (unit.m_failure.find("undefinied variable") != std::string::npos)
        unit.m_failure += " (a name is made by declaring it first, \"local name = value\")";
      return false;
    }
    unit.m_result.AssignOwned(thread->GetReturnValue());
  }
  module->Erase("~b");
  if (!unit.m_moduleName.empty() && GetParent(module)) {
    GetParent(module)->FindOrCreate(unit.m_moduleName.c_str(), VT_MODULE)->SetModule(module);
    detail::NotifyModulesChanged();
  }
  return true;
}

// ---- look-ups and loading

base::DataName DataScript(std::string_view path) { return base::ReadName("scripts", "script", path, "not loaded"); }

bool Require(const base::FileName& file, bool report) {
  if (ScriptSystem::IsModuleLoaded(ModuleNameOf(file.c_str()).c_str())) return true;
  return LoadScript(file, report);
}

bool LoadScript(const base::FileName& name, bool report) {
  // A name the door refused has its line; nothing is looked for under it, nor beside it.
  if (name.refused()) return false;
  const char* path = name.c_str();
  if (std::strstr(path, ".bincode")) return LoadModuleNamed(name);
  base::FileName opened = name;
  std::vector<char> source;
  // The time before the read: a change made while reading is seen as one later.
  int64_t writeTime = 0;
  base::GetWriteTime(opened, writeTime);
  std::string refused;
  en_Source got = ReadSource(opened, source, refused);
  if (got == en_Source::MISSING) {
    opened = base::ReadBeside(name, std::string("Scripts/") + path, "script", "not loaded");
    base::GetWriteTime(opened, writeTime);
    got = ReadSource(opened, source, refused);
  }
  if (got == en_Source::REFUSED) {
    // Said once per file version, by the log's line alone: the game asks again for every function
    // it looks up in the script, and the script output, which reaches the log at a raised warning
    // level, would only repeat it.
    LogNotLoaded(opened.str(), writeTime, "cannot be read", refused);
    return false;
  }
  if (got == en_Source::MISSING) {
    const std::string binPath = "Scripts/BinCode/" + ModuleNameOf(path) + ".bincode";
    const base::FileName bin = base::ReadBeside(name, binPath, "module file", "not loaded");
    if (CanOpen(bin)) return LoadModuleFile(bin);
    if (report)
      ReportFileError(path, -1, "Unable to open file: not found (nor Scripts/%s, nor %s)", path, binPath.c_str());
    return false;
  }
  CodeUnit unit;
  unit.m_fileName = opened.str();
  unit.m_moduleName = ModuleNameOf(opened.c_str());
  unit.m_source = source.data();
  // A script that does not compile is named by the log's one line with its cause, however often
  // the game asks it for a function: the parser's own report (in the braces of the Lua rewrite, as
  // often as not) would only repeat it at every call.
  unit.m_failureTold = true;
  // Its top-level code may include already: the side is known before it runs.
  g_readThrough.insert_or_assign(opened.str(), opened);
  if (!Compiler::Compile(unit, nullptr)) {
    LogNotLoaded(opened.str(), writeTime, unit);
    return false;
  }
  g_sources[unit.m_moduleName] = st_Source{opened, writeTime};
  return true;
}

bool HasFunction(const base::FileName& file, const char* functionName) {
  const char* path = file.c_str();
  const Var* symbol = ScriptSystem::FindSymbol(path, functionName);
  const std::string name = ModuleNameOf(path);
  if (!symbol) symbol = ScriptSystem::FindSymbol(name.c_str(), functionName);
  if (!symbol && Require(file, true)) symbol = ScriptSystem::FindSymbol(name.c_str(), functionName);
  return ModuleOf(symbol) != nullptr;
}

bool Include(const Frame* frame, const char* name) {
  if (!name) return false;
  return LoadScript(NamedBy(frame, FolderOf(frame) + name, "Include"), true);
}

bool IncludeAll(const Frame* frame, const char* pattern) {
  if (!pattern) return false;
  return IncludePattern((FolderOf(frame) + pattern).c_str(), frame);
}

bool IncludePattern(const char* pattern, const Frame* frame) {
  const char* file = FileOf(frame);
  const int line = frame ? frame->m_line : -1;
  // The pattern leads where the files it finds lie: a pattern that leads out finds none.
  const base::FileName found = NamedBy(frame, pattern, "IncludeAll");
  if (found.refused()) return false;
  std::string folder;
  if (const char* slash = std::max(std::strrchr(pattern, '/'), std::strrchr(pattern, '\\')))
    folder.assign(pattern, size_t(slash - pattern + 1));
  std::vector<std::string> names;
  base::cl_FileFinder finder;
  if (finder.FindFile(found)) {
    bool more;
    do {
      more = finder.FindNextFileA();
      if (!finder.IsDirectory() && finder.GetFileName()) names.emplace_back(finder.GetFileName());
    } while (more);
  }
  if (names.empty()) {
    ReportFileError(file, line, "Unable to load file %s", pattern);
    return false;
  }
  // Directory order differs between file systems; name order makes loading repeatable.
  std::sort(names.begin(), names.end());
  bool ok = true;
  for (const std::string& name : names) {
    const std::string path = folder + name;
    const base::FileName script = NamedBy(frame, path, "IncludeAll");
    if (script.refused()) {
      ok = false;
      continue;
    }
    if (!LoadScript(script, true)) {
      ReportFileError(file, line, "Unable to load file %s", path.c_str());
      ok = false;
    }
  }
  return ok;
}

BinCode* ModuleGet(const Frame* frame, const char* name) {
  BinCode* root = ScriptSystem::GetRoot();
  if (!root || !name) return nullptr;
  if (!root->Find(name)) LoadModuleNamed(NamedBy(frame, name, "ModuleGet"));
  return ModuleOf(root->Find(name));
}

namespace {
// The root's entry of name, else of its module name; null unless it is a module.
const char* FindModuleKey(const char* name, std::string& key) {
  BinCode* root = ScriptSystem::GetRoot();
  if (!root || !name) return nullptr;
  key = name;
  if (!ModuleOf(root->Find(key.c_str()))) key = ModuleNameOf(name);
  return ModuleOf(root->Find(key.c_str())) ? key.c_str() : nullptr;
}
}  // namespace

bool UnloadModule(const char* name) {
  std::string key;
  if (!FindModuleKey(name, key)) return false;
  ScriptSystem::GetRoot()->Erase(key.c_str());
  detail::NotifyModulesChanged();
  return true;
}

bool ReloadModule(const char* name) {
  std::string key;
  if (!FindModuleKey(name, key)) return false;
  BinCode* root = ScriptSystem::GetRoot();
  const char* file = GetSymbolText(ModuleOf(root->Find(key.c_str())), "~file");
  if (!file) return false;
  // Read as before: a file the loader did not read counts as the data's.
  const auto read = g_readThrough.find(std::string_view(file));
  const base::FileName source = read != g_readThrough.end() ? read->second : base::FileName(DataScript(file));
  root->Erase(key.c_str());
  const bool ok = Require(source, true);
  if (!ok) detail::NotifyModulesChanged();
  return ok;
}

int ReloadChangedModules() {
  BinCode* root = ScriptSystem::GetRoot();
  if (!root) return 0;
  std::vector<std::string> changed;
  for (const auto& [name, entry] : root->GetSymbols()) {
    const BinCode* module = ModuleOf(&entry);
    const char* file = module ? GetSymbolText(module, "~file") : nullptr;
    const auto source = g_sources.find(name);
    // Modules read from module files, or compiled by an earlier script system, have no record.
    if (!file || source == g_sources.end() || source->second.file.str() != file) continue;
    int64_t writeTime = 0;
    if (base::GetWriteTime(source->second.file, writeTime) && writeTime != source->second.writeTime)
      changed.push_back(name);
  }
  int reloaded = 0;
  for (const std::string& name : changed) reloaded += ReloadModule(name.c_str()) ? 1 : 0;
  return reloaded;
}

Var CompileText(const char* text, Thread* context, int64_t stepBudget) {
  Var result;
  if (!text) return result;
  CodeUnit unit;
  unit.m_source = text;
  unit.m_stepBudget = stepBudget;
  if (Compiler::Compile(unit, context)) result.AssignOwned(unit.m_result);
  return result;
}

// ---- module files

namespace {
// Writes every module to folder; each file is built beside by (the script that gave the folder, or
// the folder itself) on its side, who naming the saver in the line that refuses a module's name.
bool SaveModules(const char* folder, const base::FileName& by, const char* who) {
  BinCode* root = ScriptSystem::GetRoot();
  if (!root) return true;
  // A folder name and a module name are joined with a separator, so that a module's file lies in
  // the folder named and not beside it under a longer name.
  std::string base = folder ? folder : "";
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  bool ok = true;
  for (const auto& [name, value] : root->GetSymbols()) {
    if (name.empty() || name[0] == '~') continue;
    BinCode* module = ModuleOf(&value);
    if (!module) continue;
    // A source's module is named after its file; a module file names itself, with any text.
    if (const char* problem = base::PlainNameProblem(name.c_str())) {
      base::sys::Output("ERROR: %s: the module name \"%s\" %s; not saved\n", who, base::EscapedText(name).c_str(),
                        problem);
      ok = false;
      continue;
    }
    const std::string path = base + name + ".bincode";
    // A file the program builds, over nothing or a module file of its own: looked at before the
    // write, so that one of another kind is refused by the door's line alone, without the write's.
    const base::FileName file =
        base::BuildBeside(by, path, "module file", "module file", IsOwnModuleFileHead, "not saved");
    if (!base::MayBuildAt(file)) {
      ok = false;
      continue;
    }
    if (!WriteModuleFile(file, module)) {
      char message[1200];
      std::snprintf(message, sizeof message, "Unable to open file '%.1100s'", path.c_str());
      if (ScriptSystem::OutputCallback out = ScriptSystem::GetOutputCallback()) out(message);
      ok = false;
    }
  }
  return ok;
}
}  // namespace

bool ModuleSaveAll(const base::FileName& folder) { return SaveModules(folder.c_str(), folder, "ModuleSaveAll"); }

bool ModuleSaveAll(const Frame* frame, const char* folder) {
  const char* file = frame ? GetFileName(frame->m_function) : nullptr;
  return SaveModules(folder, ScriptOf(frame), file && *file ? file : "a script");
}

bool LoadBinCode(const base::FileName& file) { return LoadModuleNamed(file); }

namespace {
bool LoadModuleNamed(const base::FileName& name) {
  if (name.refused()) return false;
  if (CanOpen(name)) return LoadModuleFile(name);
  const base::FileName inFolder =
      base::ReadBeside(name, "BinCode/" + name.str() + ".bincode", name.entry(), "not loaded");
  return CanOpen(inFolder) && LoadModuleFile(inFolder);
}
}  // namespace

}  // namespace KRX
