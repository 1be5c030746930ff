// Whole functions in register form against the plain interpreter. Each script below runs with
// the register form on and off, at every step budget up to past its end; the outcome (result,
// state, error, line, budget left, reported lines) must not differ, nor must a suspended
// thread's frames (positions, lines, stacks, locals), nor what it does once resumed. The shapes
// cover calls of every kind (script functions in and out of register form, natives, void ones,
// results used as ints, conditions, arguments and statements), loops, branches, run-time
// errors, natives that sleep, pause, fail, convert, change a local, reload modules, and thread
// variables that shadow a function. With a debugger attached the register form steps aside.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "KRX/Interpreter/ScriptVM.h"
#include "KRX/runtime/ThreadList.h"
#include "KRX/runtime/function_adapter.h"
#include "codegen_support.h"
#include "krx_test_util.h"
#include "vm_fixture.h"

using namespace KRX;

namespace {

// Script functions called by name from the tests below. Each covers one shape: recursion, calls in
// loops, void calls, natives, sleeps, pauses, reloads and run-time errors. As a worked result,
// loops(3) gives s = 1 after i = 0, then 1 + inc1(1) = 3 after i = 1, then 3 + 2 + inc1(2) = 8
// after i = 2, which the first test checks.
const char* kScript = R"(
function int fib(int n) {
  if (n < 2) return n;
  return fib(n - 1) + fib(n - 2);
}
function int inc1(int x) { return x + 1; }
function int inc2(int x) { return x + 2; }
function int alternate(int n) {
  int s = 0;
  int i;
  for (i = 0; i < n; i++) {
    s = inc1(s);
    s = inc2(s);
  }
  return s;
}
function void note(int x) {
  int y = x * 2;
}
function int mixed(int a, int b) {
  int i = a;
  int s = 0;
  while (i > b) {
    if (i % 3 == 0) {
      s += inc1(i) * 2;
    } else {
      s -= inc2(b) - i;
    }
    note(s);
    i--;
  }
  if (!a) {
    s++;
  }
  return s - -a + ~b;
}
function int divide(int a, int b) {
  int q = a / b;
  int r = a % b;
  q *= 1000;
  q /= b;
  return q + r;
}
function int natives(int n) {
  int i;
  int s = 0;
  for (i = 0; i < n; i++) {
    s = Add1(s);
    if (IsOdd(s)) s += 10;
    s = s + DebugStackpos() * 100 + DebugPC();
  }
  return s;
}
function int napper(int x) {
  Sleep(0.5);
  return x * 2;
}
function int sleeper(int n) {
  int s = n;
  s = inc1(s) + napper(s) * fib(3);
  return s;
}
function int napsat(int x) {
  if (x == 2) {
    Sleep(0.5);
  }
  return x * 2;
}
function int naps(int n) {
  int i;
  int s = 0;
  for (i = 0; i < n; i++) {
    s = s + napsat(i);
  }
  return s;
}
function int drops(int n) {
  int s = n;
  inc1(s);
  note(s);
  Add1(s);
  s = napsat(s) + inc2(s);
  note(s);
  return s;
}
function auto untyped(int n) {
  if (n > 2) {
    return n;
  }
  note(n);
}
function int callsuntyped(int n) {
  int i;
  for (i = 0; i < n; i++) {
    untyped(i);
  }
  untyped(n);
  return i;
}
function int wraps(int n) { return n + napper(n) + Add1(napper(inc1(n))); }
function int pauses(int n) {
  int s = n;
  Pause();
  return s + 1;
}
function int converts(int n) {
  int s = Half(n);
  return s + Half(n + 1);
}
function int taints(int n) {
  int s = n;
  int t = Taint(s);
  return s + t;
}
function int deep(int n) {
  if (n == 0) return 0;
  return deep(n - 1) + 1;
}
function int badarg(int n) { return Add1("x") + n; }
function int usesstring(int n) {
  string t = "a";
  return n + 1;
}
function int callsplain(int n) { return usesstring(n) + inc1(n); }
function int plaincalls(int n) {
  string t = "b";
  return fib(n) + alternate(n);
}
function int noreturn(int n) {
  if (n > 0) return n;
}
function int shadowed(int n) {
  int s = 0;
  int i;
  for (i = 0; i < n; i++) {
    s += inc2(i);
    if (i == 1) {
      ThreadSetValue(ThreadGetThis(), "inc2", 7);
    }
  }
  return s;
}
function int reloads(int n) {
  int s = inc1(n);
  Reload();
  return s + inc1(n) + fib(n);
}
function void voidloop(int n) {
  int i;
  for (i = 0; i < n; i++) {
    note(i);
  }
}
function int conds(int n) {
  int s = 0;
  if (inc1(n) > 3) s = 1;
  if (IsOdd(n)) s += 2;
  if (fib(n)) s += 4;
  while (IsOdd(s)) {
    s++;
  }
  return s;
}
function int nested(int n) {
  return Add1(Add1(n)) + inc1(inc2(n)) + Walk("Odo", 1.5, Add1(n));
}
function int autoloop(int n) {
  auto s = 0;
  auto i;
  for (i = 0; napsat(i) < n; i++) {
    s = s + inc1(i);
  }
  return s;
}
function int loops(int n) {
  int i = 0;
  int j;
  int s = 0;
  for (i = 0; i < n; i++) {
    for (j = 0; j < i; j++) {
      s = s + j * i;
    }
    s = s % 1000 + inc1(j);
  }
  return s;
}
)";

// The Lua syntax: every local and parameter auto. An auto local is an int register from its first
// store on where only ints are stored into it; stores of other values (a text, an array), paths
// that disagree on whether it was stored, a native that changes it, arguments of other types,
// results of other types and the file's own variables leave a function (or the rest of it) to
// the instructions.
const char* kLuaScript = R"(
local total = 0
function lfib(n)
  if n < 2 then return n end
  return lfib(n - 1) + lfib(n - 2)
end
function linc(x) return x + 1 end
function lsum(n)
  local s = 0
  local i = 0
  while i < n do
    s = s + linc(i) * 2 - IsOdd(i)
    i = i + 1
  end
  return s
end
function retype(n)
  local x = n
  x = x + 1
  if n > 3 then x = "big" .. x end
  return x
end
function branches(n)
  local x
  if n > 2 then x = n * 3 else x = 7 end
  return x - n
end
function maybe(n)
  local x
  if n > 2 then x = 1 end
  return n + linc(n)
end
function later(n)
  local s
  local i = 0
  while i < n do
    s = linc(i)
    i = i + 1
  end
  return i
end
function taints(n)
  local s = n
  local t = Taint(s)
  return s .. t
end
function halves(n)
  local h = Half(n)
  return h + 1
end
function lnap(x)
  Sleep(0.5)
  return x * 2
end
function napsum(n)
  return lfib(n) * 2 + lnap(n) + linc(n)
end
function lazy(n)
  local y
  local z = lnap(n) + 1
  y = z + Add1(n + 1) * 3
  Sleep(0.5)
  return y - z
end
function tables(n)
  local a[3]
  local x = n
  a[0] = x + 1
  x = a
  return x[0] + n
end
function globals(n)
  total = n * 3
  local t = total
  return t * 2 + linc(t)
end
function compares(n)
  local c = 0
  if not (n == 4) then c = c - n end
  if n ~= 5 then c = c + 1 end
  return c + Add1(-n) + IsOdd(n < 3) * 10
end
)";

// The module that Reload compiles; no test calls its function.
const char* kOther = "function int other(int n) { return n; }\n";

// Registered as the native "Add1" in SetUp; badarg passes it a text, so a bad argument to a native
// is among the compared errors.
int Add1(int i) { return i + 1; }
// Its bool result is used as a condition in conds and natives, and as a number in the Lua
// functions lsum and compares.
bool IsOdd(int i) { return (i & 1) != 0; }
// Returns a float, so converts and halves store a non-int native result into a local.
float Half(int i) { return float(i) / 2.0f; }
// Takes a text, a float and an int, so each argument kind is converted on the way in; with speed
// 1.5, int(speed * 2.0f) contributes 3.
int Walk(const char* name, float speed, int n) { return int(name[0]) + int(speed * 2.0f) + n; }
// Takes the caller's variable itself and overwrites it with the text "x", so a native can change a
// local's type behind the caller; the result is always 1.
int Taint(Var* v) {
  // A null variable is left alone and the call still returns 1.
  if (v) v->SetString("x");
  return 1;
}
// Compiles another module, so that every symbol look-up and code cache is made anew.
void Reload() {
  // The unit's file, module name and source are all set before Compile runs; the compile result is
  // not checked.
  CodeUnit unit;
  unit.m_fileName = "other.krx";
  unit.m_moduleName = "other";
  unit.m_source = kOther;
  Compiler::Compile(unit, nullptr);
}

// Every value of a frame or the thread, with references told by the slot they reach.
std::string DescribeValue(const Var& v, const Thread& t) {
  // A reference is printed as "ref(frame.slot)" when its target is a local of some frame, so two
  // runs compare equal even though their addresses differ.
  if (v.IsReference() && v.GetReference()) {
    const Var* target = v.GetReference();
    // Only frames 0 through m_frameIndex are searched, capped at kMaxFrames so a bad index cannot
    // read past the array.
    for (int i = 0; i <= t.m_frameIndex && i < Thread::kMaxFrames; ++i) {
      const Frame* f = t.m_frames[i];
      for (int s = 0; f && s < f->m_locals.GetCount(); ++s)
        if (f->m_locals.GetVariable(s) == target) return "ref(" + std::to_string(i) + "." + std::to_string(s) + ")";
    }
    // A reference that reaches no frame's local is shown by the value it reaches instead.
    return "ref(" + krxtest::Describe(*target) + ")";
  }
  // Call markers show their raw position, so a marker left at a different depth makes the two runs
  // differ.
  if (v.GetType() == VT_STACKPOS) return "marker:" + std::to_string(v.GetRawInt());
  // The auto flag is part of the text, so a register result that loses or gains it is caught.
  return krxtest::Describe(v) + (v.IsAuto() ? " auto" : "");
}

std::string DescribeThread(const Thread& t) {
  // The state and frame index come first, then one line per frame with its function, line,
  // position, stack and locals.
  std::string out = "state " + std::to_string(t.GetState()) + " frames " + std::to_string(t.m_frameIndex);
  for (int i = 0; i <= t.m_frameIndex && i < Thread::kMaxFrames; ++i) {
    const Frame* f = t.m_frames[i];
    // Empty frame slots within the range are skipped rather than printed.
    if (!f) continue;
    // An unnamed function prints as "?".
    const char* name = GetFunctionName(f->m_function);
    out += "\n  " + std::string(name ? name : "?") + " line " + std::to_string(f->m_line) + " at " +
           std::to_string(f->m_position) + " stack";
    for (uint32_t s = 0; s < f->m_stackCount; ++s) out += " " + DescribeValue(f->m_stack[s], t);
    out += " locals";
    for (int s = 0; s < f->m_locals.GetCount(); ++s) out += " " + DescribeValue(*f->m_locals.GetVariable(s), t);
  }
  return out;
}

class RegisterForm : public krxtest::CompileFixture {
 protected:
  // The natives go on the root module before either script is compiled; each compile must succeed,
  // else its messages are printed.
  void SetUp() override {
    CompileFixture::SetUp();
    BinCode* root = ScriptSystem::GetRoot();
    RegisterFunction(root, "Add1", &Add1);
    RegisterFunction(root, "IsOdd", &IsOdd);
    RegisterFunction(root, "Half", &Half);
    RegisterFunction(root, "Walk", &Walk);
    RegisterFunction(root, "Taint", &Taint);
    RegisterFunction(root, "Reload", &Reload);
    ASSERT_TRUE(Compile(kScript)) << AllMessages();
    // The Lua source is compiled under a .lua file name, and the tests run it as module "luatest".
    ASSERT_TRUE(Compile(kLuaScript, "luatest.lua")) << AllMessages();
  }
  // The register-form switch is a static ScriptVM setting that the tests flip, so it is set back
  // on for whatever runs next.
  void TearDown() override {
    ScriptVM::SetRegisterForm(true);
    CompileFixture::TearDown();
  }

  // Everything a run leaves: its outcome, the frames of a thread it suspended, and how that
  // thread ends when it is resumed.
  std::string Run(const char* function, const std::vector<Var>& args, int64_t budget, bool registerForm,
                  const char* module = "test") {
    // The switch is set before the thread is made, so the whole run, including the resumes, uses
    // one form.
    ScriptVM::SetRegisterForm(registerForm);
    // The messages are cleared so that AllMessages at the end holds this run's messages only.
    krxtest::Messages().clear();
    tRefPtr<Thread> t(new Thread());
    t->m_moduleName = module;
    t->m_reportName = "test";
    // A negative budget leaves the thread without a step budget.
    if (budget >= 0) t->SetStepBudget(budget);
    t->Start(function, false, args.data(), int(args.size()));
    // The outcome and frames are taken straight after Start, so a thread that is suspended there
    // is described with all its frames.
    std::string out = Outcome(*t) + "\n" + DescribeThread(*t);
    // At most five resumes, so a thread that never finishes still ends the loop; lazy, for one,
    // sleeps twice.
    for (int step = 0; step < 5 && (t->GetState() == Thread::STATE_WAITING || t->GetState() == Thread::STATE_PAUSED);
         ++step) {
      // A paused thread is put to sleep for zero time so that the next Update wakes it.
      if (t->GetState() == Thread::STATE_PAUSED) t->Sleep(0.0f);
      // Each update passes 1.0, longer than any Sleep(0.5) in the scripts.
      ThreadList::Update(1.0f);
      out += "\nresumed: " + Outcome(*t);
    }
    return out + "\n" + AllMessages();
  }
  static std::string Outcome(const Thread& t) {
    // The const_cast is there because GetReturnValue is not callable on a const thread.
    const Var& r = const_cast<Thread&>(t).GetReturnValue();
    const Frame* f = t.GetCurrentFrame();
    return krxtest::Describe(r) + (r.IsAuto() ? " auto" : "") + " state " + std::to_string(t.GetState()) +
           " error '" + t.m_lastError + "' line " + std::to_string(f ? f->m_line : -2) + " budget left " +
           std::to_string(t.GetStepBudget());
  }
};

TEST_F(RegisterForm, EveryShapeGivesWhatTheInstructionsGiveAtEveryBudget) {
  struct st_Call {
    const char* function;
    std::vector<Var> args;
  };
  // Failing calls are listed alongside the working ones: a zero divisor, INT_MIN / -1, a float for
  // an int parameter, too few and too many arguments, and a text passed to a native.
  const std::vector<st_Call> calls = {
      {"fib", {Var(7)}},
      {"alternate", {Var(6)}},
      {"mixed", {Var(9), Var(-2)}},
      {"mixed", {Var(0), Var(3)}},
      {"divide", {Var(17), Var(5)}},
      {"divide", {Var(17), Var(0)}},
      {"divide", {Var(INT_MIN), Var(-1)}},
      {"natives", {Var(5)}},
      {"sleeper", {Var(4)}},
      {"pauses", {Var(3)}},
      {"wraps", {Var(2)}},
      {"naps", {Var(4)}},
      {"drops", {Var(2)}},
      {"drops", {Var(5)}},
      {"callsuntyped", {Var(4)}},
      {"untyped", {Var(1)}},
      {"untyped", {Var(3)}},
      {"converts", {Var(7)}},
      {"taints", {Var(2)}},
      {"deep", {Var(40)}},
      {"deep", {Var(5)}},
      {"badarg", {Var(1)}},
      {"callsplain", {Var(3)}},
      {"plaincalls", {Var(5)}},
      {"noreturn", {Var(0)}},
      {"noreturn", {Var(4)}},
      {"shadowed", {Var(3)}},
      {"reloads", {Var(4)}},
      {"voidloop", {Var(4)}},
      {"conds", {Var(2)}},
      {"conds", {Var(5)}},
      {"nested", {Var(3)}},
      {"loops", {Var(6)}},
      {"fib", {Var(2.5f)}},
      {"alternate", {}},
      {"inc1", {Var(1), Var(2)}},
      {"autoloop", {Var(7)}},
  };
  // Once ten mismatches have been seen, the budget loops of all later calls are skipped, which
  // keeps the output short.
  int failures = 0;
  for (const st_Call& call : calls) {
    SCOPED_TRACE(call.function);
    // Budget -1 runs without a limit; 0 through 160 stop the thread at every step count up to
    // beyond the end of the longest function here.
    for (int64_t budget = -1; budget <= 160 && failures < 10; ++budget) {
      // Both runs go through Run, so the compared text includes the resumed outcomes and the
      // messages.
      const std::string plain = Run(call.function, call.args, budget, false);
      const std::string registers = Run(call.function, call.args, budget, true);
      EXPECT_EQ(registers, plain) << "budget " << budget;
      failures += registers != plain;
    }
  }
  // And the results themselves, which both could get wrong alike.
  ScriptVM::SetRegisterForm(true);
  auto result = [](const char* fn, std::vector<Var> args) {
    return krxtest::RunNow("test", fn, args)->GetReturnValue().ToInt();
  };
  EXPECT_EQ(result("fib", {Var(10)}), 55);
  // Each round adds 1 then 2, so 100 rounds give 300.
  EXPECT_EQ(result("alternate", {Var(100)}), 300);
  EXPECT_EQ(result("loops", {Var(3)}), 8);
}

TEST_F(RegisterForm, UntypedLocalsGiveWhatTheInstructionsGiveAtEveryBudget) {
  struct st_Call {
    const char* function;
    std::vector<Var> args;
  };
  const std::vector<st_Call> calls = {
      {"lfib", {Var(7)}},     {"lfib", {Var(2.5f)}},  {"lfib", {krxtest::MakeVar("s:x")}},
      {"lsum", {Var(5)}},     {"retype", {Var(2)}},   {"retype", {Var(5)}},
      {"branches", {Var(1)}}, {"branches", {Var(4)}}, {"maybe", {Var(1)}},
      {"maybe", {Var(6)}},    {"later", {Var(3)}},    {"taints", {Var(3)}},
      {"halves", {Var(3)}},   {"halves", {Var(4)}},   {"lazy", {Var(2)}},
      {"napsum", {Var(3)}},   {"compares", {Var(2)}}, {"compares", {Var(4)}},
      {"compares", {Var(7)}}, {"tables", {Var(3)}},   {"globals", {Var(5)}},
  };
  int failures = 0;
  for (const st_Call& call : calls) {
    SCOPED_TRACE(call.function);
    // Budgets up to 120 are tried, from no limit through every step count.
    for (int64_t budget = -1; budget <= 120 && failures < 10; ++budget) {
      const std::string plain = Run(call.function, call.args, budget, false, "luatest");
      const std::string registers = Run(call.function, call.args, budget, true, "luatest");
      EXPECT_EQ(registers, plain) << "budget " << budget;
      failures += registers != plain;
    }
  }
  // The functions of ints run whole; those that store other values or may read a local before
  // its first store do not.
  for (const char* name :
       {"lfib", "linc", "lsum", "branches", "taints", "halves", "lnap", "napsum", "lazy", "compares"}) {
    // Both the module's variable and its function code must exist before register form is asked
    // about.
    const Var* fn = Module("luatest")->Find(name);
    ASSERT_TRUE(fn && fn->GetModule()) << name;
    EXPECT_TRUE(ScriptVM::HasRegisterForm(fn->GetModule())) << name;
  }
  // These are the functions that store a text or an array, store on one path only, store only
  // inside a loop, or use a file variable.
  for (const char* name : {"retype", "maybe", "later", "tables", "globals"})
    EXPECT_FALSE(ScriptVM::HasRegisterForm(Module("luatest")->Find(name)->GetModule())) << name;
  ScriptVM::SetRegisterForm(true);
  EXPECT_EQ(krxtest::RunNow("luatest", "lfib", {Var(12)})->GetReturnValue().ToInt(), 144);
  // linc(i) * 2 sums to 2 * 10 for i = 0..3, and IsOdd takes 1 for i = 1 and 3, giving 18.
  EXPECT_EQ(krxtest::RunNow("luatest", "lsum", {Var(4)})->GetReturnValue().ToInt(), 2 * (1 + 2 + 3 + 4) - 2);
}

// callsplain is expected in register form even though the function it calls, usesstring, is not.
TEST_F(RegisterForm, TakesTheFunctionsItRunsWholeAndLeavesTheOthers) {
  for (const char* name : {"fib", "inc1", "alternate", "note", "mixed", "divide", "natives", "napper", "sleeper", "wraps",
                           "naps", "drops", "untyped", "callsuntyped",
                           "converts", "taints", "deep", "badarg", "callsplain", "noreturn", "voidloop", "conds",
                           "nested", "loops"}) {
    const Var* fn = Module()->Find(name);
    ASSERT_TRUE(fn && fn->GetModule()) << name;
    EXPECT_TRUE(ScriptVM::HasRegisterForm(fn->GetModule())) << name;
  }
  // Both of these declare a string local.
  for (const char* name : {"usesstring", "plaincalls"}) EXPECT_FALSE(ScriptVM::HasRegisterForm(Module()->Find(name)->GetModule())) << name;
  ScriptVM::SetRegisterForm(false);
  // With the switch off, HasRegisterForm answers false even for fib, so it reflects the current
  // setting as well as the function.
  EXPECT_FALSE(ScriptVM::HasRegisterForm(Module()->Find("fib")->GetModule()));
}

TEST_F(RegisterForm, StepsAsideWhileADebuggerWatchesTheLines) {
  struct st_Call {
    const char* function;
    std::vector<Var> args;
  };
  for (const st_Call& call : std::vector<st_Call>{{"alternate", {Var(4)}}, {"natives", {Var(3)}}, {"mixed", {Var(5), Var(1)}}}) {
    ScriptVM::SetRegisterForm(false);
    // The lines the hook sees with register form off are the reference.
    const std::vector<int> plain = krxtest::HookedLines("test", call.function, call.args);
    ScriptVM::SetRegisterForm(true);
    EXPECT_EQ(krxtest::HookedLines("test", call.function, call.args), plain) << call.function;
    // More than eight lines ensures the hook fired across the loops, so equal lists are not empty
    // ones.
    EXPECT_GT(plain.size(), 8u);
  }
}

}  // namespace
