// Native functions bound by name: typed arguments converted from the last to the first, the
// bad-parameter error with the highest bad index, results wrapped into script values.
#include <gtest/gtest.h>

#include "KRX/runtime/Interface.h"
#include "KRX/Interpreter/DebugHooks.h"
#include "KRX/runtime/function_adapter.h"
#include "vm_fixture.h"

using namespace KRX;
using krxtest::Asm;

namespace {

// Holds what the last native that ran wrote. Tests reset it before a call and read it after, so a
// value of "untouched" after a failed call shows that the native body never ran.
std::string g_seen;

// A null argument becomes the text "(null)", so a missing text parameter can be told apart from an
// empty one.
void TakeText(const char* s) { g_seen = s ? s : "(null)"; }
void TakeFour(const char* s, float a, float b, float c) {
  char text[128];
  // %g prints whole floats without a fraction, so the arguments "x", 2 and true, with the fourth
  // missing, show as "x 2 1 0".
  std::snprintf(text, sizeof text, "%s %g %g %g", s ? s : "(null)", double(a), double(b), double(c));
  g_seen = text;
}
// The float is scaled by ten and truncated, so 0.5 shows as 5. With the arguments 3.9, 0 and 0.5,
// the result is "3 false 5".
void TakeMixed(int i, bool b, float f) { g_seen = std::to_string(i) + (b ? " true " : " false ") + std::to_string(int(f * 10)); }
float HalfOf(float f) { return f / 2; }
int Length(const char* s) { return s ? int(std::strlen(s)) : -1; }
bool Not(bool b) { return !b; }
const char* Greeting() { return "hello"; }
// Copies the pointed-to value into a new Var. With no argument it returns an empty Var, which
// Describe reports as "nil:NULL".
Var Pair(const Var* a) {
  Var v;
  v.Assign(a ? *a : Var());
  return v;
}
// Hands back the module it was given with const removed, so the result can be compared with the
// fixture's module.
BinCode* Self(const BinCode* m) { return const_cast<BinCode*>(m); }
void First(const char*) { g_seen = "first"; }
void Second(const char*) { g_seen = "second"; }

class NativeBinding : public krxtest::VmTest {
 protected:
  // Registers every native in the root module before each test. g_seen is cleared so that output
  // from one test cannot leak into the next.
  void SetUp() override {
    VmTest::SetUp();
    g_seen.clear();
    Module& root = ScriptSystem::GetModule();
    RegisterFunction(root, "TakeText", &TakeText);
    RegisterFunction(root, "TakeFour", &TakeFour);
    RegisterFunction(root, "TakeMixed", &TakeMixed);
    RegisterFunction(root, "Half", &HalfOf);
    RegisterFunction(root, "Length", &Length);
    RegisterFunction(root, "Not", &Not);
    RegisterFunction(root, "Greeting", &Greeting);
    RegisterFunction(root, "Pair", &Pair);
    RegisterFunction(root, "Self", &Self);
  }
  // Calls native with the pushed arguments and returns what the call yields.
  tRefPtr<Thread> CallNative(const char* native, const std::function<void(Asm&)>& args,
                             const std::vector<krxtest::Slot>& slots = {},
                             const std::function<void(Asm&)>& before = nullptr) {
    // Each call gets a fresh function name ("call0", "call1", and so on) from this static counter,
    // so a function defined by an earlier call is never picked up again.
    static int n = 0;
    std::string name = "call" + std::to_string(n++);
    Asm a = NewAsm();
    // The line set here is the one the expected error messages name, as in "test.krx(3)".
    a.ParamCpy().Line(3);
    // Runs before the argument setup, so it can assign locals that the pushed arguments then refer
    // to.
    if (before) before(a);
    a.FuncInit().FuncInit();
    args(a);
    // The native's result is returned from the script function, which is how GetReturnValue sees
    // it.
    a.Global(native).Call().Return().Stop();
    Function(name.c_str(), a, slots);
    return krxtest::RunNow("m", name.c_str());
  }
};

TEST_F(NativeBinding, ArgumentsAreConvertedOrDefaulted) {
  auto t = CallNative("TakeText", [](Asm& a) { a.Str("abc"); });
  EXPECT_EQ(g_seen, "abc");
  EXPECT_TRUE(t->GetReturnValue().IsNil());
  CallNative("TakeText", [](Asm&) {});
  EXPECT_EQ(g_seen, "(null)");  // a missing text is null
  CallNative("TakeText", [](Asm& a) { a.Str("one").Int(2); });
  EXPECT_EQ(g_seen, "one");  // extra arguments are ignored
  // A text parameter takes a reference to a string variable.
  CallNative("TakeText", [](Asm& a) { a.Local(0); }, {{"s", VT_STRING}},
             [](Asm& a) { a.Local(0).Str("var").Op(OP_ASSIGN).Eoc(); });
  EXPECT_EQ(g_seen, "var");
  // Floats take ints and bools; missing floats are 0.
  CallNative("TakeFour", [](Asm& a) { a.Str("x").Int(2).Bool(true); });
  EXPECT_EQ(g_seen, "x 2 1 0");
  CallNative("TakeMixed", [](Asm& a) { a.Float(3.9f).Int(0).Float(0.5f); });
  EXPECT_EQ(g_seen, "3 false 5");
}

TEST_F(NativeBinding, ResultsBecomeScriptValues) {
  const struct {
    const char* native;
    std::function<void(Asm&)> args;
    const char* result;
  } cases[] = {
      {"Half", [](Asm& a) { a.Int(3); }, "float:1.500000"},
      {"Length", [](Asm& a) { a.Str("four"); }, "int:4"},
      {"Not", [](Asm& a) { a.Int(0); }, "bool:true"},
      {"Greeting", [](Asm&) {}, "string:hello"},
      {"Pair", [](Asm& a) { a.Int(8); }, "int:8"},
      {"Pair", [](Asm&) {}, "nil:NULL"},
  };
  for (const auto& c : cases) {
    auto t = CallNative(c.native, c.args);
    // On failure, reports which native it was together with the thread's last error.
    EXPECT_EQ(t->GetState(), Thread::STATE_FINISHED) << c.native << t->m_lastError;
    EXPECT_EQ(krxtest::Describe(t->GetReturnValue()), c.result) << c.native;
  }
  // Module parameters and results: the module value of "m" comes back as the same module.
  auto t = CallNative("Self", [](Asm& a) { a.Global("m"); });
  // The module goes in and comes back out unchanged, so the very same module object is expected
  // back.
  EXPECT_EQ(t->GetReturnValue().GetModule(), m_module);
}

TEST_F(NativeBinding, BadParametersNameTheHighestIndexAndKillTheThread) {
  const struct {
    const char* native;
    std::function<void(Asm&)> args;
    const char* message;
  } cases[] = {
      {"TakeText", [](Asm& a) { a.Int(5); }, "invalid parameter 1: found int / expected string"},
      {"TakeFour", [](Asm& a) { a.Int(1).Str("a").Str("b").Str("c"); }, "invalid parameter 4: found string(const) / expected float"},
      {"TakeFour", [](Asm& a) { a.Int(1).Str("a"); }, "invalid parameter 2: found string(const) / expected float"},
      {"TakeFour", [](Asm& a) { a.Int(1).Float(1.0f); }, "invalid parameter 1: found int / expected string"},
      {"TakeMixed", [](Asm& a) { a.Int(1).Nil(); }, "invalid parameter 2: found nil / expected bool"},
      {"Self", [](Asm& a) { a.Int(1); }, "invalid parameter 1: found int / expected const BinCode*"},
  };
  for (const auto& c : cases) {
    // A sentinel that any run of the native would overwrite.
    g_seen = "untouched";
    Log().clear();
    auto t = CallNative(c.native, c.args);
    EXPECT_EQ(t->GetState(), Thread::STATE_DEAD) << c.message;
    // The message is prefixed with the file and the line set in CallNative.
    EXPECT_EQ(t->m_lastError, std::string("test.krx(3) : ") + c.message);
    EXPECT_NE(Log().find(c.message), std::string::npos);
    EXPECT_EQ(g_seen, "untouched");  // nothing ran
  }
}

std::string g_where;
bool DescribeWhere(std::string& out) {
  out = g_where;
  return true;
}

TEST_F(NativeBinding, AnAttachedDebuggerDescribesTheCall) {
  static st_DebugHooks hooks;
  hooks.describePosition = &DescribeWhere;
  SetDebugHooks(&hooks);
  // Gives only a non-null address. The callback ignores the Debugger pointer and appends the text
  // to the log.
  int fake = 0;
  ScriptSystem::AttachDebugger(reinterpret_cast<Debugger*>(&fake), [](Debugger*, const char* text) {
    Log() += text;
  });
  g_where = "TakeText in m";
  auto t = CallNative("TakeText", [](Asm& a) { a.Int(5); });
  // Detaching before the checks keeps the debugger and hooks from outliving this test.
  ScriptSystem::DetachDebugger();
  SetDebugHooks(nullptr);
  EXPECT_TRUE(krxtest::EndsWith(t->m_lastError, "expected string at c-call TakeText in m")) << t->m_lastError;
}

TEST_F(NativeBinding, RegisteringAgainReplacesTheBinding) {
  Module& root = ScriptSystem::GetModule();
  // Both registrations report success, and the later one decides what the name calls.
  EXPECT_TRUE(RegisterFunction(root, "Twice", &First));
  EXPECT_TRUE(RegisterFunction(root, "Twice", &Second));
  CallNative("Twice", [](Asm& a) { a.Str("x"); });
  EXPECT_EQ(g_seen, "second");
  // The natives live in "~bind", whose parent is the module.
  BinCode* bind = ScriptSystem::GetRoot()->Find("~bind")->GetModule();
  ASSERT_NE(bind, nullptr);
  EXPECT_EQ(GetParent(bind), ScriptSystem::GetRoot());
  // A "~bind" that is not a module refuses further bindings.
  auto* other = new BinCode();
  Var hold;
  hold.SetModule(other);
  // Occupies "~bind" with an int, so the registration finds a non-module under that name.
  other->FindOrCreate("~bind", VT_INT);
  // The registration fails because "~bind" is not a module.
  EXPECT_FALSE(RegisterFunction(other, "x", &First));
}

}  // namespace
