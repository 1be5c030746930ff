/*
 * Turns module code (BinCode), slot tables, symbol tables, string pools, threads with their
 * frames, and single values into a byte stream, and rebuilds them from such a stream, checking
 * every size against the bytes left. Stream does both jobs. Going out it gathers bytes and gives
 * each module or thread a number in m_writeIds, so an object met again is written as its number
 * alone. Coming in it maps those numbers back to objects and tracks the records still being read,
 * so a cycle can be refused. It keeps the loaded objects alive, and it records only the first
 * failure, with its offset and reason, after which every read fails. The file functions at the end
 * wrap this with size caps and error reports.
 */
#include "KRX/file/BinCodeFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "KRX/BinCode.h"
#include "KRX/LittleEndian.h"
#include "KRX/ScriptSystem.h"
#include "KRX/runtime/StringPool.h"
#include "KRX/runtime/Thread.h"
#include "KRX/runtime/Types.h"
#include "KRX/runtime/Var.h"
#include "KRX/runtime/VarTable.h"
#include "base/File.h"
#include "base/file/DataPath.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Path.h"

namespace KRX {

namespace {
// Records nest (modules in values in modules); a crafted file must not nest them without end.
constexpr int kMaxNesting = 200;
// The smallest Var record: its type word.
constexpr size_t kMinVarRecord = 4;
}  // namespace

// ---- stream

Stream::Stream() = default;
Stream::~Stream() = default;

void Stream::Write(const void* bytes, size_t n) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  // Output only grows; all multi-byte words are written least significant byte first.
  m_bytes.insert(m_bytes.end(), p, p + n);
}
void Stream::WriteU16(uint16_t v) {
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  Write(b, 2);
}
void Stream::WriteU32(uint32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  Write(b, 4);
}

void Stream::SetInput(const uint8_t* data, size_t size) {
  m_data = data;
  // A null input is treated as empty whatever size is given. Resetting the failure state makes the
  // stream reusable for a new input.
  m_size = data ? size : 0;
  m_pos = 0;
  m_failed = false;
  m_failReason.clear();
}

bool Stream::Fail(const char* why) {
  // Only the first failure is kept, so the offset and reason name where reading first went wrong.
  // The result is always false, which lets callers write "return s.Fail(...)".
  if (!m_failed) {
    m_failed = true;
    m_failOffset = m_pos;
    m_failReason = why ? why : "";
  }
  return false;
}

bool Stream::Read(void* out, size_t n, const char* what) {
  // Once failed, every read fails without moving, so a caller may check for failure once after
  // several reads.
  if (m_failed) return false;
  // The cursor moves only when all n bytes are there; a short read copies nothing.
  if (n > Remaining()) {
    std::string why = std::string(what) + " runs past the end of the file";
    return Fail(why.c_str());
  }
  if (n) std::memcpy(out, m_data + m_pos, n);
  m_pos += n;
  return true;
}
bool Stream::ReadU16(uint16_t& v, const char* what) {
  uint8_t b[2];
  if (!Read(b, 2, what)) return false;
  v = ReadLE16(b);
  return true;
}
bool Stream::ReadU32(uint32_t& v, const char* what) {
  uint8_t b[4];
  if (!Read(b, 4, what)) return false;
  v = ReadLE32(b);
  return true;
}

namespace {
// Counts one nesting level for the span of a record.
class cl_Nest {
 public:
  // One of these lives for each record being read, so m_depth is the current recursion depth and
  // falls again as records finish.
  explicit cl_Nest(Stream& s) : m_s(s) { ++m_s.m_depth; }
  ~cl_Nest() { --m_s.m_depth; }
  cl_Nest(const cl_Nest&) = delete;
  cl_Nest& operator=(const cl_Nest&) = delete;
  // Fails the stream once the depth passes kMaxNesting (200), which bounds the recursion of
  // ReadModule, ReadThread and ReadVar.
  bool Ok() { return m_s.m_depth <= kMaxNesting || m_s.Fail("records nested too deeply"); }

 private:
  Stream& m_s;
};
}  // namespace

// ---- module

bool WriteModule(Stream& s, const BinCode* module) {
  if (!module) {
    // Id 0 stands for a null module; ReadModule returns null for it without failing.
    s.WriteU32(0);  // an empty module value
    return true;
  }
  auto it = s.m_writeIds.find(module);
  if (it != s.m_writeIds.end()) {
    s.WriteU32(it->second);
    return true;
  }
  // Modules and threads share one id map, so ids run 1, 2, 3 across both kinds. The id is
  // registered before the body is written, so a module reached again from inside its own body is
  // written as its id alone.
  const uint32_t id = uint32_t(s.m_writeIds.size()) + 1;
  s.m_writeIds[module] = id;
  s.WriteU32(id);
  s.WriteU8(uint8_t(module->GetParamCount()));
  s.WriteU8(uint8_t(module->GetReturnType()));
  return WriteVarTable(s, module->GetVarTable()) && WriteSymbols(s, *module);
}

BinCode* ReadModule(Stream& s) {
  cl_Nest nest(s);
  if (!nest.Ok()) return nullptr;
  uint32_t id = 0;
  if (!s.ReadU32(id, "module id")) return nullptr;
  // A null module is not a failure, so callers must test Failed() rather than the result.
  if (id == 0) return nullptr;
  auto it = s.m_readModules.find(id);
  if (it != s.m_readModules.end()) {
    // A module that holds itself (or an enclosing module) would never be freed.
    if (std::find(s.m_reading.begin(), s.m_reading.end(), it->second) != s.m_reading.end()) {
      s.Fail("a module refers to a module that contains it");
      return nullptr;
    }
    return it->second;
  }
  uint8_t params = 0, returnType = 0;
  if (!s.ReadU8(params, "parameter count") || !s.ReadU8(returnType, "return type")) return nullptr;
  tRefPtr<BinCode> module(new BinCode());
  module->SetParamCount(params);
  module->SetReturnType(returnType);
  // The module is registered before its body is read, so references to it from later, separate
  // records resolve to this object.
  s.m_readModules[id] = module.get();
  s.m_reading.push_back(module.get());
  const bool ok = ReadVarTable(s, module->GetVarTable()) && ReadSymbols(s, *module);
  s.m_reading.pop_back();
  if (!ok) {
    // A module that failed is forgotten, so nothing can resolve its id to a half-read object.
    s.m_readModules.erase(id);
    return nullptr;
  }
  // m_keep holds a reference so the module outlives the local pointer; the caller gets a raw
  // pointer.
  s.m_keep.push_back(module);
  return module.get();
}

// ---- variable table

bool WriteVarTable(Stream& s, const VarTable& table) {
  const StringPool& names = table.GetNames();
  // The layout is a 16-bit slot count, the names' size and bytes, then one Var record per slot. A
  // count above 65535 would be cut to its low 16 bits.
  s.WriteU16(uint16_t(table.GetCount()));
  s.WriteU32(uint32_t(names.GetBlobSize()));
  if (names.GetBlobSize() > 0) s.Write(names.GetBlob(), size_t(names.GetBlobSize()));
  for (int i = 0; i < table.GetCount(); ++i)
    if (!WriteVar(s, *table.GetVariable(i))) return false;
  return true;
}

bool ReadVarTable(Stream& s, VarTable& table) {
  uint16_t n = 0;
  uint32_t m = 0;
  if (!s.ReadU16(n, "slot count") || !s.ReadU32(m, "slot names size")) return false;
  // The names' size is checked against the input before the vector of that size is made.
  if (m > s.Remaining()) return s.Fail("slot names run past the end of the file");
  std::vector<char> blob(m);
  if (!s.Read(blob.data(), m, "slot names")) return false;
  // Example: 1000 slots need at least 4000 more bytes, since each Var record is at least 4 bytes.
  if (size_t(n) * kMinVarRecord > s.Remaining()) return s.Fail("slot count exceeds the file");
  // LoadLayout decides whether the names and the count fit together. After it succeeds,
  // GetVariable(i) is used for each i below n.
  if (!table.LoadLayout(n, blob.data(), int32_t(m))) return s.Fail("invalid slot table");
  for (int i = 0; i < n; ++i)
    if (!ReadVar(s, *table.GetVariable(i))) return false;
  return true;
}

// ---- symbols

bool WriteSymbols(Stream& s, const BinCode& module) {
  for (const auto& [name, value] : module.GetSymbols()) {
    // The "~p" parent link is not written, so a loaded parent never holds a link back that would
    // make a cycle. ReadSymbols rebuilds these links.
    if (name == "~p") continue;
    // A name longer than 65535 bytes cannot fit its 16-bit length, and the whole write fails.
    if (name.size() > 0xFFFF) return false;
    // Each symbol is a 1 byte, the name's length and bytes, then its value; a 0 byte ends the
    // table.
    s.WriteU8(1);
    s.WriteU16(uint16_t(name.size()));
    s.Write(name.data(), name.size());
    if (!WriteVar(s, value)) return false;
  }
  s.WriteU8(0);
  return true;
}

bool ReadSymbols(Stream& s, BinCode& owner) {
  for (;;) {
    uint8_t flag = 0;
    if (!s.ReadU8(flag, "symbol flag")) return false;
    if (flag == 0) return true;
    if (flag != 1) return s.Fail("invalid symbol flag");
    uint16_t length = 0;
    if (!s.ReadU16(length, "symbol name length")) return false;
    std::string name(length, '\0');
    if (!s.Read(name.data(), length, "symbol name")) return false;
    // The name is passed on as a C string, so an embedded NUL would cut it short; such names are
    // refused.
    if (name.find('\0') != std::string::npos) return s.Fail("symbol name holds a NUL");
    if (name == "~p") return s.Fail("stored parent link");
    Var value;
    if (!ReadVar(s, value)) return false;
    // A name that appears twice keeps the value read last.
    owner.FindOrCreate(name.c_str(), 0)->Assign(value);
    // Parent links are not stored; they are rebuilt from the modules' owners.
    if (BinCode* child = value.IsArray() ? nullptr : value.GetModule(); child && child != &owner)
      child->SetParent(&owner);
  }
}

// ---- pool

bool WritePool(Stream& s, const StringPool& pool) {
  // A pool is its size followed by the raw blob; an empty pool is the size 0 alone.
  s.WriteU32(uint32_t(pool.GetBlobSize()));
  if (pool.GetBlobSize() > 0) s.Write(pool.GetBlob(), size_t(pool.GetBlobSize()));
  return true;
}

bool ReadPool(Stream& s, Var& v) {
  uint32_t m = 0;
  if (!s.ReadU32(m, "pool size")) return false;
  // The size is checked against the input before the buffer is allocated.
  if (m > s.Remaining()) return s.Fail("pool runs past the end of the file");
  std::vector<char> blob(m);
  if (!s.Read(blob.data(), m, "pool")) return false;
  auto* pool = new StringPool();
  // The pool is deleted here when SetBlob rejects the blob; on success it is handed to v.
  if (!pool->SetBlob(blob.data(), int32_t(m))) {
    delete pool;
    return s.Fail("invalid string pool");
  }
  v.SetVocabulary(pool);
  return true;
}

// ---- threads and frames

namespace {

bool WriteFrame(Stream& s, const Frame& f) {
  // The frame layout is line, position, the module and the function as module records, the stack
  // count and values, then the locals table.
  s.WriteU32(uint32_t(f.m_line));
  s.WriteU32(f.m_position);
  if (!WriteModule(s, f.m_module.get()) || !WriteModule(s, f.m_function)) return false;
  s.WriteU32(f.m_stackCount);
  for (uint32_t i = 0; i < f.m_stackCount; ++i)
    if (!WriteVar(s, f.m_stack[i])) return false;
  return WriteVarTable(s, f.m_locals);
}

bool ReadFrame(Stream& s, Frame& f) {
  uint32_t line = 0, position = 0, count = 0;
  if (!s.ReadU32(line, "frame line") || !s.ReadU32(position, "frame position")) return false;
  f.m_line = int32_t(line);
  f.m_position = position;
  BinCode* module = ReadModule(s);
  // ReadModule gives null both for id 0 and on failure, so the stream's state tells the two apart.
  // A null module is allowed, but a frame must have a function.
  if (s.Failed()) return false;
  BinCode* function = ReadModule(s);
  if (s.Failed()) return false;
  if (!function) return s.Fail("frame without function");
  f.m_module = module;
  f.m_function = function;
  // The frame keeps its function alive itself: a loaded file need not tie it to the module.
  f.m_functionKeep = function;
  if (!s.ReadU32(count, "stack size")) return false;
  // The stack count is bounded by the bytes left before NewVarArray is called with it.
  if (size_t(count) * kMinVarRecord > s.Remaining()) return s.Fail("stack size exceeds the file");
  if (count > 0) {
    f.m_stack = NewVarArray(int(count));
    if (!f.m_stack) return s.Fail("stack cannot be allocated");
    f.m_stackCapacity = count;
    for (uint32_t i = 0; i < count; ++i) {
      if (!ReadVar(s, f.m_stack[i])) return false;
      // m_stackCount grows one element at a time, so after a failure it covers only the elements
      // already read.
      f.m_stackCount = i + 1;
    }
  }
  return ReadVarTable(s, f.m_locals);
}

}  // namespace

bool WriteThread(Stream& s, const Thread* thread) {
  auto it = s.m_writeIds.find(thread);
  if (it != s.m_writeIds.end()) {
    s.WriteU32(it->second);
    return true;
  }
  // The thread is registered before its body, for the same reason as in WriteModule.
  const uint32_t id = uint32_t(s.m_writeIds.size()) + 1;
  s.m_writeIds[thread] = id;
  s.WriteU32(id);
  s.WriteU32(uint32_t(thread->m_state));
  const std::string& name = thread->m_moduleName;
  if (name.size() > 0xFFFF) return false;
  s.WriteU16(uint16_t(name.size()));
  s.Write(name.data(), name.size());
  s.WriteU8(thread->m_debugFlag ? 1 : 0);
  // Only the frames a run resumes are stored; context copies belong to another thread.
  int top = thread->m_frameIndex;
  if (top >= Thread::kMaxFrames) top = Thread::kMaxFrames - 1;
  for (int i = 0; i <= top; ++i)
    if (!thread->m_frames[i] || thread->m_frames[i]->m_context) top = i - 1;
  // The top index is written as a signed word, so -1 (no frames) goes out as 0xFFFFFFFF.
  s.WriteU32(uint32_t(int32_t(top)));
  if (!WriteVar(s, thread->m_returnValue)) return false;
  // Thread variables are written as records of a 1 byte, the key and the value, with a 0 byte at
  // the end, in the same form as symbols.
  for (const auto& [key, value] : thread->m_variables) {
    if (key.size() > 0xFFFF) return false;
    s.WriteU8(1);
    s.WriteU16(uint16_t(key.size()));
    s.Write(key.data(), key.size());
    if (!WriteVar(s, value)) return false;
  }
  s.WriteU8(0);
  for (int i = 0; i <= top; ++i)
    if (!WriteFrame(s, *thread->m_frames[i])) return false;
  return true;
}

Thread* ReadThread(Stream& s) {
  cl_Nest nest(s);
  if (!nest.Ok()) return nullptr;
  uint32_t id = 0;
  if (!s.ReadU32(id, "thread id")) return nullptr;
  // Id 0 means a null thread, as it does for modules.
  if (id == 0) return nullptr;
  auto known = s.m_readThreads.find(id);
  if (known != s.m_readThreads.end()) {
    // A thread's own record naming it (its "self" parameter) loads empty: a loaded thread must
    // not keep itself alive.
    if (std::find(s.m_readingThreads.begin(), s.m_readingThreads.end(), known->second) != s.m_readingThreads.end())
      return nullptr;
    return known->second;
  }
  tRefPtr<Thread> thread(new Thread());
  // The thread is registered and kept before its body is read, so ids inside the body resolve and
  // the thread survives an early return.
  s.m_readThreads[id] = thread.get();
  s.m_keepThreads.push_back(thread);
  uint32_t state = 0;
  uint16_t length = 0;
  uint8_t debug = 0;
  uint32_t top = 0;
  if (!s.ReadU32(state, "thread state")) return nullptr;
  // States above STATE_PAUSED are refused.
  if (state > Thread::STATE_PAUSED) {
    s.Fail("invalid thread state");
    return nullptr;
  }
  thread->m_state = int32_t(state);
  if (!s.ReadU16(length, "thread module name length")) return nullptr;
  thread->m_moduleName.assign(length, '\0');
  if (!s.Read(thread->m_moduleName.data(), length, "thread module name")) return nullptr;
  if (!s.ReadU8(debug, "thread debug flag")) return nullptr;
  thread->m_debugFlag = debug ? 1 : 0;
  if (!s.ReadU32(top, "frame index")) return nullptr;
  // The frame index must name one of the thread's 32 frames (or none).
  const int32_t frameIndex = int32_t(top);
  // Example: a stored 0xFFFFFFFF becomes -1, meaning no frames, which is accepted; 32 or more is
  // refused.
  if (frameIndex < -1 || frameIndex >= Thread::kMaxFrames) {
    s.Fail("frame index outside the 32 frames");
    return nullptr;
  }
  // The thread is pushed on m_readingThreads around each nested read, so any reference to it
  // inside loads as null.
  s.m_readingThreads.push_back(thread.get());
  const bool valueOk = ReadVar(s, thread->m_returnValue);
  s.m_readingThreads.pop_back();
  if (!valueOk) return nullptr;
  for (;;) {
    uint8_t flag = 0;
    if (!s.ReadU8(flag, "thread variable flag")) return nullptr;
    if (flag == 0) break;
    if (flag != 1) {
      s.Fail("invalid thread variable flag");
      return nullptr;
    }
    uint16_t n = 0;
    if (!s.ReadU16(n, "thread variable name length")) return nullptr;
    std::string key(n, '\0');
    if (!s.Read(key.data(), n, "thread variable name")) return nullptr;
    Var value;
    s.m_readingThreads.push_back(thread.get());
    const bool ok = ReadVar(s, value);
    s.m_readingThreads.pop_back();
    if (!ok) return nullptr;
    thread->m_variables[key].Assign(value);
  }
  s.m_readingThreads.push_back(thread.get());
  bool ok = true;
  for (int i = 0; ok && i <= frameIndex; ++i) {
    thread->m_frames[i] = new Frame();
    // m_frameIndex moves with each frame as it is allocated, so after a failure it covers only the
    // frames created so far. The stored index is set once all of them have loaded.
    thread->m_frameIndex = i;
    ok = ReadFrame(s, *thread->m_frames[i]);
  }
  s.m_readingThreads.pop_back();
  if (!ok) return nullptr;
  thread->m_frameIndex = frameIndex;
  return thread.get();
}

// ---- values

bool WriteVar(Stream& s, const Var& v) {
  const int type = v.GetType();
  // The array flag is tested before the type, so an array of any element type takes this path.
  if (v.HasArrayFlag()) {
    // Arrays: the type word (with the element count), then one record per element. The count
    // has 24 bits in the type word.
    if (v.GetCount() >= (1 << 24)) return false;
    s.WriteU32(v.GetTypeWord());
    for (int i = 0; i < v.GetCount(); ++i)
      if (!WriteVar(s, *v.GetElement(i))) return false;
    return true;
  }
  switch (type) {
    case VT_BOOL:
      s.WriteU32(v.GetTypeWord());
      // Only the low byte of the raw value decides the bool, stored as one byte of 0 or 1.
      s.WriteU8(v.GetRawInt() & 0xFF ? 1 : 0);
      return true;
    case VT_INT:
    case VT_FLOAT:
    case VT_POSITION:
    case VT_STACKPOS:
      s.WriteU32(uint32_t(v.GetTypeByte()));
      s.WriteU32(uint32_t(v.GetRawInt()));
      return true;
    case VT_REFERENCE:
      // An address means nothing in another process; it loads as nil.
      s.WriteU32(uint32_t(v.GetTypeByte()));
      s.WriteU32(0);
      return true;
    case VT_UNINITPARAM:
      // The declared type of a parameter lives in the value word; without it a loaded function
      // could not take its arguments.
      s.WriteU32(uint32_t(v.GetTypeByte()));
      s.WriteU32(v.GetDeclaredTypeWord());
      return true;
    case VT_MODULE:
      s.WriteU32(uint32_t(v.GetTypeByte()));
      return WriteModule(s, v.GetModule());
    case VT_THREAD: {
      s.WriteU32(uint32_t(v.GetTypeByte()));
      const Thread* thread = v.GetThreadObject();
      s.WriteU8(thread ? 1 : 0);
      return !thread || WriteThread(s, thread);
    }
    case VT_BINARY: {
      int size = 0;
      const unsigned char* bytes = v.GetBinary(size);
      // The binary's size goes in the upper 24 bits of the type word, above the type byte, and the
      // bytes follow.
      s.WriteU32(uint32_t(v.GetTypeByte()) | uint32_t(size > 0 ? size : 0) << 8);
      if (bytes && size > 0) s.Write(bytes, size_t(size));
      return true;
    }
    case VT_CONSTSTRING:
    case VT_STRING:
    case VT_LABEL: {
      const char* text = v.GetString();
      const size_t n = text ? std::strlen(text) : 0;
      // The text's length shares the type word in the same way, so lengths from 1 << 24 up fail
      // the write. A null text is written with length 0.
      if (n >= (1u << 24)) return false;
      s.WriteU32(uint32_t(v.GetTypeByte()) | uint32_t(n) << 8);
      if (n) s.Write(text, n);
      return true;
    }
    case VT_VOCABULARY: {
      s.WriteU32(uint32_t(v.GetTypeByte()));
      const StringPool* pool = v.GetVocabulary();
      if (pool) return WritePool(s, *pool);
      // A value with no pool is written as an empty pool, a size of 0.
      s.WriteU32(0);
      return true;
    }
    default:
      s.WriteU32(uint32_t(v.GetTypeByte()));  // nil, c-function, pointer, ignore: no body
      return true;
  }
}

bool ReadVar(Stream& s, Var& v) {
  cl_Nest nest(s);
  if (!nest.Ok()) return false;
  v = Var();
  uint32_t word = 0;
  if (!s.ReadU32(word, "value type")) return false;
  // The low byte holds the type and its flag bits, and the upper 24 bits hold a count. Example: a
  // word of 0x00000305 has kind 0x05 and count 3.
  const uint8_t kind = uint8_t(word & 0xFF);
  const uint32_t count = word >> 8;
  const int type = kind & VF_TYPEMASK;
  const bool autoFlag = (kind & VF_AUTO) != 0;
  if (kind & VF_ARRAY) {
    // Only known element types, or TYPE_AUTO, may form an array.
    if (type > VT_IGNORE && type != TYPE_AUTO) return s.Fail("unknown array element type");
    // The count is capped both by Var::kMaxArraySize and by the bytes left, at 4 bytes per
    // element, before SetSize allocates.
    if (count > uint32_t(Var::kMaxArraySize) || size_t(count) * kMinVarRecord > s.Remaining())
      return s.Fail("array count exceeds the file");
    v.SetArrayType(type);
    if (count > 0 && !v.SetSize(int(count))) return s.Fail("array cannot be allocated");
    for (uint32_t i = 0; i < count; ++i) {
      Var element;
      if (!ReadVar(s, element)) return false;
      // Each element is read into a fresh Var and then assigned, so a failed element leaves the
      // earlier elements in place.
      v.GetElement(int(i))->Assign(element);
    }
    v.SetAuto(autoFlag);
    return true;
  }
  switch (type) {
    case VT_NIL:
    case VT_RESERVED:
      v.SetType(type);
      break;
    case VT_BOOL: {
      uint8_t b = 0;
      if (!s.ReadU8(b, "bool value")) return false;
      v.SetBool(b != 0);
      break;
    }
    case VT_INT:
    case VT_FLOAT:
    case VT_POSITION:
    case VT_STACKPOS:
    case VT_REFERENCE:
    case VT_UNINITPARAM: {
      uint32_t value = 0;
      if (!s.ReadU32(value, "value")) return false;
      if (type == VT_INT) v.SetInt(int32_t(value));
      if (type == VT_FLOAT) {
        float f;
        std::memcpy(&f, &value, sizeof f);
        v.SetFloat(f);
      }
      if (type == VT_POSITION) v.SetPosition(int32_t(value));
      if (type == VT_STACKPOS) v.SetStackPos(int32_t(value));
      // The stored word is read to keep the stream in step, but a reference always loads as nil.
      if (type == VT_REFERENCE) v.SetType(VT_NIL);
      if (type == VT_UNINITPARAM) v.SetUninitializedParam(value);
      break;
    }
    case VT_CFUNCTION:
      // Native functions and pointers have no body in the file and load as null.
      v.SetCFunction(nullptr);
      break;
    case VT_POINTER:
      v.SetPointer(nullptr);
      break;
    case VT_IGNORE:
      v.SetIgnore();
      break;
    case VT_MODULE: {
      BinCode* module = ReadModule(s);
      // A null module (id 0) is a valid value here; only a failed stream ends the read.
      if (s.Failed()) return false;
      v.SetModule(module);
      break;
    }
    case VT_THREAD: {
      uint8_t has = 0;
      if (!s.ReadU8(has, "thread flag")) return false;
      // The thread flag must be 0 or 1; 0 gives a null thread with no record after it.
      if (has > 1) return s.Fail("invalid thread flag");
      Thread* thread = has ? ReadThread(s) : nullptr;
      if (s.Failed()) return false;
      if (thread)
        v.SetThreadRef(thread);
      else
        v.SetThread(nullptr);
      break;
    }
    case VT_BINARY: {
      // The count is checked against the bytes left before the buffer of that size is made.
      if (count > s.Remaining()) return s.Fail("binary runs past the end of the file");
      std::vector<uint8_t> bytes(count);
      if (!s.Read(bytes.data(), count, "binary")) return false;
      v.SetBinary(bytes.data(), int(count));
      break;
    }
    case VT_CONSTSTRING:
    case VT_STRING:
    case VT_LABEL: {
      if (count > s.Remaining()) return s.Fail("text runs past the end of the file");
      std::string text(count, '\0');
      if (!s.Read(text.data(), count, "text")) return false;
      if (type == VT_LABEL)
        v.SetLabel(text.c_str());
      else if (count == 0)
        v.SetType(VT_STRING);  // a null text
      else
        v.SetString(text.data(), int(count));  // a loaded constant owns its text
      break;
    }
    case VT_VOCABULARY:
      if (!ReadPool(s, v)) return false;
      break;
    default:
      return s.Fail("unknown value type");
  }
  // The auto flag is applied after the value is set, for every kind that reaches here.
  v.SetAuto(autoFlag);
  return true;
}

// ---- files

bool WriteModuleFile(const base::FileName& path, const BinCode* module) {
  Stream s;
  // The whole module is turned into bytes before the file is opened, so a value that cannot be
  // stored leaves any existing file untouched.
  if (!WriteModule(s, module)) {
    ReportFileError(path.c_str(), -1, "Unable to save module: it holds a value that cannot be stored");
    return false;
  }
  base::File file;
  if (!file.open(path, base::File::STATUS_WRITE)) return false;
  const auto& bytes = s.GetBytes();
  if (!file.write(bytes.data(), int(bytes.size()))) {
    // A failed write discards the file rather than closing it.
    file.discard();
    return false;
  }
  return file.close();
}

bool IsOwnModuleFileHead(const unsigned char* head, int headSize, int64_t fileSize) {
  // WriteModule numbers the modules of a stream from 1, the file module first; its parameter count
  // and return type, then its slot table: the count, the names' size (within the file) and the
  // names. A module without slots goes on with its symbols, of which a file module always has its
  // name and file ("~m", "~file").
  base::cl_OwnHead read(head, headSize, fileSize);
  // The head is checked as the layout WriteModule produces. Bytes 0 to 3 hold the id, which must
  // be 1, then come one byte of parameter count and one of return type. Bytes 6 and 7 hold the
  // slot count, low byte first, and the next word is the names' size, capped at the file size. A
  // head cut short before a check can fail is accepted.
  int low = 0, high = 0, names = -1;
  const int most = static_cast<int>(fileSize < INT32_MAX ? fileSize : INT32_MAX);
  if (!read.Word(1, 1) || !read.Byte(0, 255) || !read.Byte(0, 255)) return false;
  if (headSize < 8 || fileSize < 8) return true;  // cut before the slot count
  low = head[6];
  high = head[7];
  if (!read.Byte(0, 255) || !read.Byte(0, 255) || !read.Word(0, most, &names)) return false;
  if (names < 0) return true;  // cut inside the names' size
  // With no slots the names' size must be 0, and the next byte is the first symbol flag, which
  // must be 1 because a file module has symbols.
  if (low == 0 && high == 0) return names == 0 && read.Byte(1, 1);
  return names > 0;
}

tRefPtr<BinCode> ReadModuleMemory(const uint8_t* data, size_t size, const char* name) {
  Stream s;
  s.SetInput(data, size);
  tRefPtr<BinCode> module = ReadModule(s);
  // A null module without a failure means the input held id 0, which is not a module file.
  if (!s.Failed() && !module) s.Fail("no module");
  // The module record must use up the input exactly; trailing bytes fail the load.
  if (!s.Failed() && s.Remaining() > 0) s.Fail("bytes after the module record");
  if (s.Failed()) {
    ReportFileError(name, -1, "Unable to load module file %s (corrupt at offset %d: %s)", name ? name : "",
                    int(s.FailOffset()), s.FailReason().c_str());
    return nullptr;
  }
  return module;
}

tRefPtr<BinCode> ReadModuleFile(const base::FileName& name) {
  base::st_FileOpen met;
  std::FILE* f = base::OpenToRead(name, &met);
  const char* path = name.c_str();
  if (!f) {
    if (met.not_a_file())
      ReportFileError(path, -1, "Unable to load module file %s (not a regular file)", path);
    return nullptr;
  }
  const auto tooLarge = [&] {
    std::fclose(f);
    ReportFileError(path, -1, "Unable to load module file %s (too large: more than %zu bytes)", path,
                    kMaxModuleFileSize);
    return nullptr;
  };
  // The descriptor tells a file past the cap at once, before a byte of it is read.
  if (platform::os::OpenFileSize(f) > static_cast<int64_t>(kMaxModuleFileSize)) return tooLarge();
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t n;
  // The file is read in 64 KiB pieces, each appended to the bytes gathered so far.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (bytes.size() + n > kMaxModuleFileSize) return tooLarge();
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  std::fclose(f);
  // The path doubles as the name in load errors.
  return ReadModuleMemory(bytes.data(), bytes.size(), path);
}

}  // namespace KRX
