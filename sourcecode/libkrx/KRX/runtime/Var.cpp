// KRX::Var storage: ownership, setters, readers, arrays and the copying stores.
#include "KRX/runtime/Var.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

#include "KRX/BinCode.h"
#include "KRX/runtime/StringPool.h"
#include "KRX/runtime/Thread.h"

namespace KRX {

namespace {

// The count sits in front of the elements; 16 bytes keep the elements 8-aligned.
constexpr size_t kArrayHeader = kVarArrayHeader;

// The element count lives kArrayHeader bytes before element 0, so this also gives the address
// NewVarArray got from malloc, which DeleteVarArray hands back to free.
int32_t* ArrayHeader(const Var* array) {
  return reinterpret_cast<int32_t*>(const_cast<char*>(reinterpret_cast<const char*>(array)) - kArrayHeader);
}

template <class T>
uint64_t PointerWord(T* p) {
  // The pointer as the 64-bit value word that Install stores; a null pointer gives 0.
  return uint64_t(reinterpret_cast<uintptr_t>(p));
}

// Callers pass a null text only with n 0, which skips the memcpy and yields an owned empty string;
// a failed malloc returns null, and callers then store a count of 0.
char* CopyText(const char* text, size_t n) {
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (!copy) return nullptr;
  if (n) std::memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}

// Float to int truncating toward zero; NaN gives 0 and values beyond the int range saturate,
// where a plain cast would be undefined.
int TruncateToInt(float f) {
  // Examples: 3.9f gives 3 and -3.9f gives -3; 3e9f reaches the first bound (2^31, the smallest
  // float above INT_MAX) and gives INT_MAX.
  if (std::isnan(f)) return 0;
  if (f >= 2147483648.0f) return INT_MAX;
  if (f <= -2147483648.0f) return INT_MIN;
  return int(f);
}

void SetElementType(Var& element, int type) {
  // The element takes exactly the array's element type, without this Var's own auto flag; for the
  // auto code, SetType makes an auto nil.
  element.SetAuto(false);
  element.SetType(type);
}

}  // namespace

// ---- array blocks

Var* NewVarArray(int n) {
  // n 0 gives null, which callers use as an empty array; the second test keeps header + n *
  // sizeof(Var) from overflowing size_t.
  if (n < 1 || size_t(n) > (SIZE_MAX - kArrayHeader) / sizeof(Var)) return nullptr;
  char* block = static_cast<char*>(std::malloc(kArrayHeader + sizeof(Var) * size_t(n)));
  if (!block) return nullptr;
  *reinterpret_cast<int32_t*>(block) = n;
  Var* array = reinterpret_cast<Var*>(block + kArrayHeader);
  // Every element starts as a plain nil, so the block can be destroyed at once if a caller stops
  // early.
  for (int i = 0; i < n; ++i) new (static_cast<void*>(array + i)) Var();
  return array;
}

void DeleteVarArray(Var* array) {
  if (!array) return;
  int n = VarArrayCount(array);
  // The destructors release what each element owns, nested arrays included, before the block is
  // freed from its header.
  for (int i = 0; i < n; ++i) array[i].~Var();
  std::free(ArrayHeader(array));
}

// ---- ownership

void Var::ReleaseOld(uint8_t kind, uint64_t raw) {
  // Rebuilds the union from the saved word; Install has already overwritten the Var, so the
  // release may destroy the Var's container without harm.
  Value v;
  v.raw = raw;
  // The array flag is tested first because an array's type bits name its element type, not its
  // payload.
  if (kind & VF_ARRAY) {
    DeleteVarArray(v.array);
    return;
  }
  switch (kind & VF_TYPEMASK) {
    case VT_MODULE:
      if (v.module) v.module->Release();
      break;
    case VT_THREAD:
      if (v.thread) {
        Thread* thread = v.thread->thread;
        // The holder is deleted before the reference is dropped, so the release cannot find a
        // holder still pointing at a destroyed thread.
        delete v.thread;
        if (thread) thread->Release();
      }
      break;
    case VT_BINARY:
    case VT_STRING:
    case VT_LABEL:
      std::free(v.p);
      break;
    case VT_VOCABULARY:
      delete v.pool;
      break;
    default:
      break;
  }
}

void Var::SetOwnedPointer(int type, uint32_t count, const void* p) {
  // Keeps only the auto flag of the old type byte; the array flag and the old type code are
  // replaced.
  Install(uint8_t((m_kind & VF_AUTO) | type), count, PointerWord(p));
}

void Var::SetType(int t) {
  if (t == TYPE_AUTO)
    Install(VF_AUTO, 0, 0);
  else
    Install(uint8_t((m_kind & VF_AUTO) | (t & VF_TYPEMASK)), 0, 0);
}

// Example: word 0x0503 gives type byte 0x03 and count 5, with the value 0.
void Var::SetTypeWord(uint32_t word) { Install(uint8_t(word & 0xFF), word >> 8, 0); }

// ---- setters

void Var::SetCFunction(detail::function_adapter_base* adapter) { SetOwnedPointer(VT_CFUNCTION, 0, adapter); }
void Var::SetPointer(void* p) { SetOwnedPointer(VT_POINTER, 0, p); }
void Var::SetConstString(const char* text) {
  // The text is kept by pointer, not copied; the count is its strlen, 0 for null.
  SetOwnedPointer(VT_CONSTSTRING, text ? uint32_t(std::strlen(text)) : 0, text);
}

void Var::SetModule(BinCode* module) {
  // The reference is taken before Install releases the old value, so storing the module this Var
  // already holds cannot drop it to zero.
  if (module) module->AddRef();
  SetOwnedPointer(VT_MODULE, 0, module);
}

void Var::SetThread(ThreadHolder* holder) { SetOwnedPointer(VT_THREAD, 0, holder); }

void Var::SetThreadRef(Thread* thread) {
  auto* holder = new ThreadHolder{thread};
  // As in SetModule, AddRef comes before Install releases an old holder of the same thread.
  if (thread) thread->AddRef();
  SetThread(holder);
}

void Var::SetBinary(const void* bytes, int n) {
  void* copy = nullptr;
  // n <= 0 stores null with count 0; null bytes give n zero bytes; a failed malloc also leaves
  // null and count 0.
  if (n > 0) {
    copy = std::malloc(size_t(n));
    if (copy && bytes) std::memcpy(copy, bytes, size_t(n));
    if (copy && !bytes) std::memset(copy, 0, size_t(n));
  }
  SetOwnedPointer(VT_BINARY, copy ? uint32_t(n) : 0, copy);
}

void Var::SetString(const char* text) { SetString(text, text ? int(std::strlen(text)) : 0); }

void Var::SetString(const char* text, int n) {
  // A negative n or a null text stores an owned empty string; the count is n, not strlen, so n
  // bytes are copied even past a NUL.
  if (!text || n < 0) n = 0;
  char* copy = CopyText(text, size_t(n));
  SetOwnedPointer(VT_STRING, copy ? uint32_t(n) : 0, copy);
}

void Var::SetLabel(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  char* copy = CopyText(text, n);
  SetOwnedPointer(VT_LABEL, copy ? uint32_t(n) : 0, copy);
}

void Var::SetVocabulary() { SetVocabulary(new StringPool()); }
void Var::SetVocabulary(StringPool* pool) { SetOwnedPointer(VT_VOCABULARY, 0, pool); }

void Var::SetArrayType(int elementType) {
  // The value stays null and the count 0: an empty array until SetSize allocates.
  Install(uint8_t((m_kind & VF_AUTO) | VF_ARRAY | (elementType & VF_TYPEMASK)), 0, 0);
}

void Var::SetUninitializedParam(uint32_t declaredTypeWord) {
  // The declared type word sits in the value word, where step 1 of AssignTyped reads it back.
  Install(uint8_t((m_kind & VF_AUTO) | VT_UNINITPARAM), 0, declaredTypeWord);
}

// ---- readers

bool Var::GetBool(bool& out) const {
  const Var* v = Deref();
  // Arrays return false without writing out.
  if (v->m_kind & VF_ARRAY) return false;
  switch (v->m_kind & VF_TYPEMASK) {
    case VT_NIL:
      out = false;
      return false;
    case VT_BOOL:
      out = v->m_value.b != 0;
      return true;
    case VT_INT:
    case VT_POSITION:
      out = v->m_value.i != 0;
      return true;
    case VT_FLOAT:
      out = v->m_value.f != 0.0f;  // a NaN counts as true
      return true;
    case VT_CFUNCTION:
    case VT_MODULE:
    case VT_POINTER:
    case VT_BINARY:
    case VT_CONSTSTRING:
    case VT_STRING:
    case VT_LABEL:
    case VT_VOCABULARY:
      // Pointer-like values set out to whether they are non-null but return false, so ToBool sees
      // their truthiness while AssignTyped into a bool refuses them.
      out = v->m_value.p != nullptr;
      return false;
    case VT_STACKPOS:
      out = true;
      return false;
    default:
      return false;
  }
}

bool Var::GetIntSlow(const Var* v, int& out) {
  if (v->m_kind & VF_ARRAY) return false;
  switch (v->m_kind & VF_TYPEMASK) {
    case VT_BOOL:
      out = v->m_value.b != 0 ? 1 : 0;
      return true;
    case VT_INT:
    case VT_POSITION:
      out = v->m_value.i;
      return true;
    case VT_FLOAT:
      out = TruncateToInt(v->m_value.f);
      return true;
    default:
      return false;
  }
}

// Unlike GetIntSlow, a position is not accepted here. Example: int 16777217 rounds to 16777216.0f.
bool Var::GetFloatSlow(const Var* v, float& out) {
  if (v->m_kind & VF_ARRAY) return false;
  switch (v->m_kind & VF_TYPEMASK) {
    case VT_BOOL:
      out = v->m_value.b != 0 ? 1.0f : 0.0f;
      return true;
    case VT_INT:
      out = float(v->m_value.i);
      return true;
    case VT_FLOAT:
      out = v->m_value.f;
      return true;
    default:
      return false;
  }
}

const char* Var::GetString() const {
  const Var* v = Deref();
  // Masking only the auto flag keeps the array flag, so an array never matches and gives null.
  int k = v->m_kind & ~VF_AUTO;
  return (k == VT_CONSTSTRING || k == VT_STRING || k == VT_LABEL) ? v->m_value.ctext : nullptr;
}

void* Var::GetPointer() const {
  const Var* v = Deref();
  return (v->m_kind & ~VF_AUTO) == VT_POINTER ? v->m_value.p : nullptr;
}

ThreadHolder* Var::GetThread() const {
  const Var* v = Deref();
  return (v->m_kind & ~VF_AUTO) == VT_THREAD ? v->m_value.thread : nullptr;
}

Thread* Var::GetThreadObject() const {
  ThreadHolder* holder = GetThread();
  return holder ? holder->thread : nullptr;
}


// ---- arrays


int Var::GetArraySize() const {
  const Var* v = Deref();
  // An empty array (null block) counts 0, a non-array -1.
  return (v->m_kind & VF_ARRAY) ? VarArrayCount(v->m_value.array) : -1;
}

int Var::GetElementType() const {
  const Var* v = Deref();
  return (v->m_kind & VF_ARRAY) ? (v->m_kind & VF_TYPEMASK) : -1;
}

// Example: an int array of 3 resized to 5 converts elements 0-2 into a new block, copies the typed
// nil into 3 and 4, then frees the old block. Resizing to 0 leaves a null block.
bool Var::SetSize(int n) {
  Var* a = Deref();
  if (!(a->m_kind & VF_ARRAY) || n < 0 || n > kMaxArraySize) return false;
  Var* old = a->m_value.array;
  int oldCount = VarArrayCount(old);
  // Same size, or empty to empty: nothing is allocated and the block stays.
  if (old && oldCount == n) return true;
  if (!old && n == 0) return true;
  Var* block = n > 0 ? NewVarArray(n) : nullptr;
  if (n > 0 && !block) return false;
  int type = a->m_kind & VF_TYPEMASK;
  int kept = oldCount < n ? oldCount : n;
  for (int i = 0; i < kept; ++i) {
    SetElementType(block[i], type);
    const Var* from = old[i].Deref();
    // Nil elements stay typed nils; an element whose conversion fails stays a typed nil too.
    if ((from->m_kind & ~VF_AUTO) != VT_NIL) block[i].AssignTyped(old[i]);
  }
  // New elements are typed nils: their value word is 0, so the bytes of one made once are
  // copied into the fresh (owning nothing) rest, where a million elements would each be set.
  Var proto;
  SetElementType(proto, type);
  for (int i = kept; i < n; ++i) std::memcpy(static_cast<void*>(block + i), static_cast<const void*>(&proto), sizeof(Var));
  // The new block is installed before the old one is freed, since the conversions above read from
  // it.
  a->m_value.array = block;
  a->m_count = uint32_t(n);
  DeleteVarArray(old);
  return true;
}

// ---- copies

void Var::CopyArray(const Var& src, bool owned) {
  // When allocation fails, n becomes 0 and the result is an empty array, not a failure.
  int n = VarArrayCount(src.m_value.array);
  Var* block = n > 0 ? NewVarArray(n) : nullptr;
  if (!block) n = 0;
  for (int i = 0; i < n; ++i) {
    if (owned)
      block[i].AssignOwned(src.m_value.array[i]);
    else
      block[i].Assign(src.m_value.array[i]);
  }
  // Keeps this Var's auto flag and takes src's element type; Install runs last, so src may live
  // inside what this Var releases.
  Install(uint8_t((m_kind & VF_AUTO) | VF_ARRAY | (src.m_kind & VF_TYPEMASK)), uint32_t(n), PointerWord(block));
}

void Var::AssignSlow(const Var& src) {
  // Reached only when src or this Var owns a payload; a non-owning src is copied word for word by
  // the default case.
  if (this == &src) return;
  if (src.m_kind & VF_ARRAY) {
    CopyArray(src, false);
    return;
  }
  // Each case prepares the new payload before Install releases the old one, so src may live
  // inside what this Var owns.
  switch (src.m_kind & VF_TYPEMASK) {
    case VT_MODULE:
      SetModule(src.m_value.module);
      return;
    case VT_THREAD:
      if (src.m_value.thread)
        SetThreadRef(src.m_value.thread->thread);
      else
        SetThread(nullptr);
      return;
    case VT_BINARY:
      // The count is copied only with a non-null block.
      SetBinary(src.m_value.bytes, src.m_value.bytes ? int(src.m_count) : 0);
      return;
    case VT_STRING:
      if (src.m_value.ctext)
        SetString(src.m_value.ctext, int(src.m_count));
      else
        SetOwnedPointer(VT_STRING, 0, nullptr);  // a null text stays null
      return;
    case VT_LABEL: {
      // Labels likewise copy their stored count; a null label stays null with count 0.
      size_t n = src.m_value.ctext ? src.m_count : 0;
      char* copy = src.m_value.ctext ? CopyText(src.m_value.ctext, n) : nullptr;
      SetOwnedPointer(VT_LABEL, copy ? uint32_t(n) : 0, copy);
      return;
    }
    case VT_VOCABULARY:
      SetVocabulary(src.m_value.pool ? new StringPool(*src.m_value.pool) : nullptr);
      return;
    default:
      Install(src.m_kind, src.m_count, src.m_value.raw);
      return;
  }
}

void Var::AssignOwned(const Var& src) {
  // Assigning a Var to itself only turns its string(const) values into private strings.
  if (this == &src) {
    MakeOwned();
    return;
  }
  if (src.m_kind & VF_ARRAY) {
    CopyArray(src, true);
  } else if ((src.m_kind & VF_TYPEMASK) == VT_CONSTSTRING) {
    // The copy runs to the first NUL (strlen), not to the stored count; a null text gives "".
    SetString(src.m_value.ctext);
  } else {
    Assign(src);
  }
}

void Var::MakeOwned() {
  if (m_kind & VF_ARRAY) {
    // Nested arrays recurse through their elements' MakeOwned.
    for (int i = 0, n = VarArrayCount(m_value.array); i < n; ++i) m_value.array[i].MakeOwned();
  } else if ((m_kind & VF_TYPEMASK) == VT_CONSTSTRING) {
    SetString(m_value.ctext);
  }
}

bool Var::AssignTyped(const Var& src) {
  // 1. A typed parameter takes its declared type first; array parameters bind by reference.
  if ((m_kind & ~VF_AUTO) == VT_UNINITPARAM) {
    // The low byte is the declared type byte; the upper 24 bits are the declared array size (0
    // meaning any).
    uint32_t word = m_value.word;
    uint8_t declared = uint8_t(word & 0xFF);
    int declaredType = declared & VF_TYPEMASK;
    if (!(declared & VF_ARRAY)) {
      // A scalar parameter becomes a nil of its declared type (keeping the declared auto flag) and
      // then goes through the steps below like any variable.
      if (declaredType == TYPE_AUTO)
        Install(VF_AUTO, 0, 0);
      else
        Install(uint8_t(declared & (VF_AUTO | VF_TYPEMASK)), 0, 0);
    } else {
      int n = int(word >> 8);
      // Example: a declared size of 4 with a 3-element argument fails; the argument must be a
      // reference, as only a named variable binds.
      if (n != 0 && src.GetArraySize() != n) return false;
      if (!src.IsReference()) return false;
      const Var* target = src.Deref();
      if (!(target->m_kind & VF_ARRAY)) return false;
      int targetType = target->m_kind & VF_TYPEMASK;
      if (targetType == VT_IGNORE) return true;
      if (declaredType != TYPE_AUTO && targetType != declaredType) return false;
      SetReference(const_cast<Var*>(target));
      return true;
    }
  }
  const Var* s = src.Deref();
  // 2. "ignore" leaves every target untouched (an empty argument keeps the default).
  if ((s->m_kind & ~VF_AUTO) == VT_IGNORE) return true;
  // 3. "auto" takes the value and its type. An argument naming a variable arrives as a reference
  // to it: the parameter takes the variable's value, and an array binds by reference, as it does
  // to an array parameter.
  if (m_kind & VF_AUTO) {
    // An array reached through a reference binds by reference; an array given directly is
    // deep-copied by Assign.
    if ((s->m_kind & VF_ARRAY) && src.IsReference()) {
      SetReference(const_cast<Var*>(s));
      return true;
    }
    Assign(*s);
    // Assign took src's type byte, which may lack the auto flag; restoring it keeps the variable
    // auto for later stores.
    m_kind |= VF_AUTO;
    return true;
  }
  // 4. Arrays copy element by element.
  if (m_kind & VF_ARRAY) {
    if (!(s->m_kind & VF_ARRAY)) return false;
    if (s == this) return true;
    Var copy;
    // The copy is taken first because SetSize frees this Var's old block, which may hold s.
    copy.CopyArray(*s, false);  // s may be an element of this array
    int n = VarArrayCount(copy.m_value.array);
    if (!SetSize(n)) return false;
    // The elements take the copy's values and types by Assign, replacing the conversion SetSize
    // just did.
    for (int i = 0; i < n; ++i) m_value.array[i].Assign(copy.m_value.array[i]);
    return true;
  }
  // 5. Conversion into the declared type; the value changes only on success.
  switch (m_kind & VF_TYPEMASK) {
    case VT_BOOL: {
      bool b = false;
      if (!src.GetBool(b)) return false;
      SetBool(b);
      return true;
    }
    case VT_INT: {
      int i = 0;
      // Example: a float 2.7 stores 2; a nil or a string fails and leaves the int unchanged.
      if (!src.GetInt(i)) return false;
      SetInt(i);
      return true;
    }
    case VT_FLOAT: {
      float f = 0.0f;
      if (!src.GetFloat(f)) return false;
      SetFloat(f);
      return true;
    }
    case VT_CFUNCTION: {
      detail::function_adapter_base* adapter = src.GetCFunction();
      if (!adapter) return false;
      SetCFunction(adapter);
      return true;
    }
    case VT_MODULE: {
      BinCode* module = src.GetModule();
      if (!module) return false;
      SetModule(module);
      return true;
    }
    case VT_THREAD: {
      ThreadHolder* holder = src.GetThread();
      if (!holder) return false;
      SetThreadRef(holder->thread);
      return true;
    }
    case VT_STRING:
      // A string(const), string or label all store an owned string; a label arriving here loses
      // its label type.
      if (!src.IsString()) return false;
      SetString(src.GetString());
      return true;
    default:
      // Every other type code, a plain non-auto nil included, refuses the store and keeps its
      // value.
      return false;
  }
}

}  // namespace KRX
