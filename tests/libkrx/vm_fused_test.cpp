// The interpreter runs common local-variable statement shapes (compare and branch, assignments,
// arithmetic, post-increment, each with the statement's "line") as one step. Each shape here runs
// twice over many operand values: as emitted, and with a no-op "group" between its instructions
// so that nothing is fused. Results, errors, lines and hook calls must not differ.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "KRX/Interpreter/DebugHooks.h"
#include "KRX/Interpreter/ScriptVM.h"
#include "KRX/runtime/ThreadList.h"
#include "vm_fixture.h"

using namespace KRX;
using krxtest::Asm;
using krxtest::Slot;

namespace fusedtest {
namespace {

// Slots: a, b (auto parameters), i (int), s (string), x (auto), arr (int[3]), j (int).
const std::vector<Slot> kSlots = {{"a", TYPE_AUTO, true}, {"b", TYPE_AUTO, true}, {"i", VT_INT}, {"s", VT_STRING},
                                  {"x", TYPE_AUTO},      {"arr", VT_INT},        {"j", VT_INT}};
// Slot indexes into kSlots, in the same order. The two parameter slots A and B take the run's two
// arguments in turn, so every shape reads its operands from them.
enum { A = 0, B = 1, I = 2, S = 3, X = 4, ARR = 5, J = 6 };

// The name only labels failures. The code builder calls sep at each point where a fused step would
// join two instructions. Bind passes a sep that does nothing for the fused copy and one that emits
// OP_GROUP for the split copy, so both copies are built from the same calls.
struct Shape {
  const char* name;
  std::function<void(Asm&, const std::function<void()>& sep)> code;
};

// Each shape's position in this list becomes the number in its function names f<n> and s<n>, so a
// fused function and a split function are paired only through that index.
std::vector<Shape> FusedShapes() {
  std::vector<Shape> shapes;
  // Six comparisons, two jumps and two operand forms give 24 branch shapes.
  const int compares[] = {OP_LESS, OP_LESS_EQUAL, OP_GREATER, OP_GREATER_EQUAL, OP_EQUAL, OP_NOT_EQUAL};
  for (int cmp : compares) {
    for (int jump : {OP_JUMP_FALSE, OP_JUMP_TRUE}) {
      // Each path ends with its own call marker, text and Return, so the returned "yes" or "no"
      // shows which branch ran.
      shapes.push_back({"compare local/local then branch", [cmp, jump](Asm& a, const auto& sep) {
                          a.Line(7);
                          sep();
                          a.Local(A);
                          sep();
                          a.Local(B);
                          sep();
                          a.Op(cmp);
                          sep();
                          a.Branch(jump, "no").FuncInit().Str("yes").Return().Label("no").FuncInit().Str("no").Return();
                        }});
      shapes.push_back({"compare local/int then branch", [cmp, jump](Asm& a, const auto& sep) {
                          a.Local(A);
                          sep();
                          // 100000 matches the operand pair {100000, 100000}, so the
                          // local-against-constant form also meets equal values and not only
                          // unequal ones.
                          a.Int(100000);
                          sep();
                          a.Op(cmp);
                          sep();
                          a.Branch(jump, "no").FuncInit().Str("yes").Return().Label("no").FuncInit().Str("no").Return();
                        }});
    }
  }
  // Division and modulo meet the pairs {7, 0} and {INT_MIN, -1}, and addition and multiplication
  // meet {INT_MAX, 2}. Whatever the separate instructions produce for these, the fused step must
  // produce the same value or error.
  const int arith[] = {OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_LESS, OP_EQUAL, OP_NOT_EQUAL, OP_GREATER_EQUAL};
  for (int op : arith) {
    shapes.push_back({"local op local", [op](Asm& a, const auto& sep) {
                        a.Line(7).FuncInit();
                        sep();
                        a.Local(A);
                        sep();
                        a.Local(B);
                        sep();
                        a.Op(op).Return();
                      }});
    // The constants cover a zero divisor, a negative, a small positive and a larger negative. With
    // nine operators this gives 36 constant shapes.
    for (int c : {0, -1, 3, -200}) {
      shapes.push_back({"local op int", [op, c](Asm& a, const auto& sep) {
                          a.FuncInit();
                          sep();
                          a.Line(7);
                          sep();
                          a.Local(A);
                          sep();
                          a.Int(c);
                          sep();
                          a.Op(op).Return();
                        }});
    }
  }
  const int assigns[] = {OP_ASSIGN, OP_ASSIGN_ADD, OP_ASSIGN_SUB, OP_ASSIGN_MUL};
  for (int op : assigns) {
    // The destinations are an auto parameter, an int, a string and an auto local. The same source
    // therefore goes through a different conversion into each, while B stays the right-hand side.
    for (int dest : {A, I, S, X}) {
      shapes.push_back({"local op= local; eoc", [op, dest](Asm& a, const auto& sep) {
                          a.Line(7);
                          sep();
                          a.Local(dest);
                          sep();
                          a.Local(B);
                          sep();
                          a.Op(op);
                          sep();
                          // Eoc closes the statement. The destination is then read back and
                          // returned, so the outcome shows what the assignment stored.
                          a.Eoc().FuncInit().Local(dest).Return();
                        }});
      shapes.push_back({"local op= int (no eoc)", [op, dest](Asm& a, const auto& sep) {
                          a.Line(7);
                          sep();
                          a.Local(dest);
                          sep();
                          a.Int(-7);
                          sep();
                          a.Op(op);
                          sep();
                          // The target's reference stays below the call marker.
                          a.FuncInit().Local(dest).Return();
                        }});
    }
  }
  // Post-increment and post-decrement run on the auto parameter. Its operands include INT_MAX, a
  // float, the text "12", an empty Var and a bool.
  for (int op : {OP_POST_INC, OP_POST_DEC}) {
    shapes.push_back({"local X++ then jump", [op](Asm& a, const auto& sep) {
                        a.Line(7);
                        sep();
                        a.Local(A);
                        sep();
                        a.Op(op);
                        sep();
                        // The jump's target is the very next instruction, so control flow does not
                        // change. Only the pairing of increment and jump differs between the two
                        // forms. A is then returned to show the stored value.
                        a.Jump("on").Label("on").FuncInit().Local(A).Return();
                      }});
    shapes.push_back({"local X++ value", [op](Asm& a, const auto& sep) {
                        a.FuncInit().Line(7);
                        sep();
                        a.Local(A);
                        sep();
                        a.Op(op).Return();
                      }});
  }
  shapes.push_back({"return a local", [](Asm& a, const auto& sep) {
                      a.Line(7).FuncInit();
                      sep();
                      a.Local(B);
                      sep();
                      a.Return();
                    }});
  // There are two call markers: the call to twice uses the inner one and Return uses the outer
  // one.
  shapes.push_back({"call with a local argument", [](Asm& a, const auto& sep) {
                      a.Line(7).FuncInit().FuncInit();
                      sep();
                      a.Local(A).Global("twice").Call().Return();
                    }});
  shapes.push_back({"line then a local read", [](Asm& a, const auto& sep) {
                      a.FuncInit().Line(7);
                      sep();
                      a.Local(A).Return();
                    }});
  // Array elements: read, written, an index missing, a non-array indexed.
  shapes.push_back({"element read", [](Asm& a, const auto& sep) {
                      // A is the index and the constant ARR names the slot. The operand pairs {2,
                      // 9}, {-1, 9} and {3, 9} give one index inside the three-element array and
                      // one just outside it at each end.
                      a.Line(7).FuncInit().Local(A).Int(ARR);
                      sep();
                      a.PushVar(PUSHVAR_INDEXED).Return();
                    }});
  shapes.push_back({"element write", [](Asm& a, const auto& sep) {
                      a.Line(7).Local(A).Int(ARR);
                      sep();
                      // The statement stores B into arr[A]. The element is then indexed again and
                      // returned, so a store that went astray would show in the result.
                      a.PushVar(PUSHVAR_INDEXED).Local(B).Op(OP_ASSIGN).Eoc();
                      a.FuncInit().Local(A).Int(ARR).PushVar(PUSHVAR_INDEXED).Return();
                    }});
  // Only the slot is pushed, so the indexed push finds no index of its own. With no Return, the
  // function ends at the Stop that Bind appends.
  shapes.push_back({"element without index", [](Asm& a, const auto& sep) {
                      a.Line(7).Int(ARR);
                      sep();
                      a.PushVar(PUSHVAR_INDEXED);
                    }});
  // J is a plain int slot, so indexing it with 1 goes down the not-an-array route.
  shapes.push_back({"element of a non-array", [](Asm& a, const auto& sep) {
                      a.Line(7).FuncInit().Int(1).Int(J);
                      sep();
                      a.PushVar(PUSHVAR_INDEXED).Return();
                    }});
  // A named function called at once: script, native, undefined, not a function.
  for (const char* callee : {"twice", "twiceInt", "TypeName", "nothing", "n"}) {
    // The name is pushed just before the separator, so the fused form covers both the name lookup
    // and the call. The test sets "n" to a module int, so it resolves but is not callable.
    shapes.push_back({"named call", [callee](Asm& a, const auto& sep) {
                        a.Line(7).FuncInit().FuncInit().Local(A).Global(callee);
                        sep();
                        a.Call().Return();
                      }});
  }
  return shapes;
}

// Each pair becomes the parameters a and b. The pairs hold the int limits, zero divisors, floats
// mixed with ints, a numeric string on either side, an empty Var on either side, a bool, and the
// three array indexes.
std::vector<std::pair<Var, Var>> FusedOperands() {
  Var text("12"), none;
  return {{Var(5), Var(3)},          {Var(100000), Var(100000)}, {Var(INT_MAX), Var(2)}, {Var(INT_MIN), Var(-1)},
          {Var(7), Var(0)},          {Var(2.5f), Var(2)},        {Var(4), Var(0.5f)},    {text, Var(3)},
          {Var(3), text},            {none, Var(1)},             {Var(1), none},         {Var(true), Var(1)},
          {Var(2), Var(9)},          {Var(-1), Var(9)},          {Var(3), Var(9)}};
}

// The value alone is not enough to compare. The auto flag, the thread state and the last error are
// joined into the string, so the fused and split runs must also agree on those.
std::string Outcome(const tRefPtr<Thread>& t) {
  const Var& r = t->GetReturnValue();
  return krxtest::Describe(r) + (r.IsAuto() ? " auto" : "") + " state " + std::to_string(int(t->GetState())) +
         " error '" + t->m_lastError + "'";
}

class VmFused : public krxtest::VmTest {
 protected:
  // Binds the shape fused ("f<n>") and split ("s<n>").
  void Bind(const Shape& shape, int n) {
    Asm fused = NewAsm();
    fused.ParamCpy();
    shape.code(fused, [] {});
    // Every body ends in Stop, so shapes without a Return still end at a defined instruction.
    fused.Stop();
    SizeArray(Function(("f" + std::to_string(n)).c_str(), fused, kSlots));
    Asm split = NewAsm();
    split.ParamCpy();
    // The separator captures split by reference and runs while the shape is still emitting into
    // it. Each OP_GROUP therefore lands between exactly the instructions that sep separates.
    shape.code(split, [&split] { split.Op(OP_GROUP); });
    split.Stop();
    SizeArray(Function(("s" + std::to_string(n)).c_str(), split, kSlots));
  }
  // kSlots declares ARR as an int. Both copies of each function make it a three-element int array
  // here, so indexes 0 to 2 are valid.
  static void SizeArray(BinCode* fn) {
    fn->GetVarTable().GetVariable(ARR)->SetArrayType(VT_INT);
    fn->GetVarTable().GetVariable(ARR)->SetSize(3);
  }
};

TEST_F(VmFused, EachShapeGivesTheSameResultsAndErrorsAsItsInstructions) {
  Asm twice = NewAsm();
  // This one body returns v * 2. It is registered twice: once with an auto parameter, and once
  // with an int parameter and an int return type.
  twice.ParamCpy().Line(3).FuncInit().Local(0).Int(2).Op(OP_MUL).Return().Stop();
  Function("twice", twice, {{"v", TYPE_AUTO, true}});
  Function("twiceInt", twice, {{"v", VT_INT, true}}, VT_INT);
  m_module->FindOrCreate("n", VT_INT)->SetInt(1);
  const std::vector<Shape> shapes = FusedShapes();
  // All functions are bound before any of them runs, so every f<n> and s<n> exists when the loops
  // call them by number.
  for (size_t n = 0; n < shapes.size(); ++n) Bind(shapes[n], int(n));
  int failures = 0;
  for (size_t n = 0; n < shapes.size(); ++n) {
    for (const auto& [a, b] : FusedOperands()) {
      const std::vector<Var> args = {a, b};
      const std::string fused = Outcome(krxtest::RunNow("m", ("f" + std::to_string(n)).c_str(), args));
      const std::string split = Outcome(krxtest::RunNow("m", ("s" + std::to_string(n)).c_str(), args));
      EXPECT_EQ(fused, split) << shapes[n].name << " #" << n << " with " << krxtest::Describe(a) << ", "
                              << krxtest::Describe(b);
      // After more than 20 mismatches the test returns. EXPECT_EQ has already recorded each
      // failure, and this keeps the output readable.
      if (fused != split && ++failures > 20) return;
    }
  }
}

// A counting loop: for (a = 0; a < b; a++) { x += a; } with a line per statement.
void CountingLoop(Asm& a, bool split) {
  auto sep = [&a, split] {
    if (split) a.Op(OP_GROUP);
  };
  a.ParamCpy().Line(1).Local(X).Int(0).Op(OP_ASSIGN).Eoc();
  a.Line(2).Local(A).Int(0).Op(OP_ASSIGN).Eoc();
  a.Label("top").Line(2);
  sep();
  a.Local(A);
  sep();
  a.Local(B).Op(OP_LESS).JumpFalse("end");
  a.Line(3);
  sep();
  a.Local(X).Local(A).Op(OP_ASSIGN_ADD).Eoc();
  // a++ has no Eoc before the jump back, so the increment and the jump are a pair the fused form
  // may join.
  a.Local(A).Op(OP_POST_INC);
  sep();
  a.Jump("top");
  a.Label("end").Line(4).FuncInit().Local(X).Return().Stop();
}

std::vector<int> g_hookLines;
void RecordFusedLine(Thread&, Frame& frame) { g_hookLines.push_back(frame.m_line); }

TEST_F(VmFused, LinesStepsAndHooksAreThoseOfTheInstructions) {
  Asm fused = NewAsm(), split = NewAsm();
  CountingLoop(fused, false);
  CountingLoop(split, true);
  Function("fused", fused, kSlots);
  Function("split", split, kSlots);
  // With a = 0 and b = 5, x adds 0, 1, 2, 3 and 4 to reach 10. It stays auto because its slot is
  // auto.
  const std::vector<Var> args = {Var(0), Var(5)};
  EXPECT_EQ(Outcome(krxtest::RunNow("m", "fused", args)), "int:10 auto state " +
                                                              std::to_string(int(Thread::STATE_FINISHED)) + " error ''");

  // A step budget ends both at the same line with the same text.
  for (int budget : {3, 4, 5, 6, 7, 11, 12}) {
    // The budgets stop the run during the set-up, on the loop test, and inside the early passes.
    // Both forms must run out at the same step.
    std::string outcome[2];
    int line[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      tRefPtr<Thread> t(new Thread());
      t->m_moduleName = "m";
      t->m_reportName = "test";
      t->SetStepBudget(budget);
      t->Start(k ? "split" : "fused", false, args.data(), 2);
      outcome[k] = Outcome(t);
      // -2 marks a thread that no longer has a current frame.
      line[k] = t->GetCurrentFrame() ? t->GetCurrentFrame()->m_line : -2;
    }
    EXPECT_EQ(outcome[0], outcome[1]) << "budget " << budget;
    EXPECT_EQ(line[0], line[1]) << "budget " << budget;
  }

  // With a debugger the line hook sees every line, in the same order.
  st_DebugHooks hooks;
  hooks.lineHook = &RecordFusedLine;
  SetDebugHooks(&hooks);
  int fakeDebugger = 0;
  ScriptSystem::AttachDebugger(reinterpret_cast<Debugger*>(&fakeDebugger), [](Debugger*, const char*) {});
  std::vector<int> seen[2];
  for (int k = 0; k < 2; ++k) {
    g_hookLines.clear();
    krxtest::RunNow("m", k ? "split" : "fused", args);
    seen[k] = g_hookLines;
  }
  ScriptSystem::DetachDebugger();
  SetDebugHooks(nullptr);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0].size(), 2u + 6u + 5u + 1u);
}

// A line hook that acts at line 3 as a debugger's command may: pause the thread, make every code
// cache go, or give x a string. A sequence that runs the line's hook itself must then go on as the
// line instruction does: stop, reload, or read x anew.
int g_hookAction = 0;
void ActingLineHook(Thread& thread, Frame& frame) {
  g_hookLines.push_back(frame.m_line);
  if (frame.m_line != 3) return;
  if (g_hookAction == 1) thread.Pause();
  if (g_hookAction == 2) ScriptVM::SetRegisterForm(true);  // a new symbol epoch
  // x becomes a string just before the body's x += a. A step that kept an earlier read of x would
  // then give a different sum than re-reading it.
  if (g_hookAction == 3) frame.m_locals.GetVariable(X)->SetString("s");
}

TEST_F(VmFused, ASequenceGoesOnAfterTheLineHookAsTheLineInstructionDoes) {
  Asm fused = NewAsm(), split = NewAsm();
  CountingLoop(fused, false);
  CountingLoop(split, true);
  Function("fused", fused, kSlots);
  Function("split", split, kSlots);
  const std::vector<Var> args = {Var(0), Var(4)};
  st_DebugHooks hooks;
  hooks.lineHook = &ActingLineHook;
  SetDebugHooks(&hooks);
  int fakeDebugger = 0;
  ScriptSystem::AttachDebugger(reinterpret_cast<Debugger*>(&fakeDebugger), [](Debugger*, const char*) {});
  for (g_hookAction = 1; g_hookAction <= 3; ++g_hookAction) {
    std::string outcome[2];
    std::vector<int> seen[2];
    for (int k = 0; k < 2; ++k) {
      g_hookLines.clear();
      tRefPtr<Thread> t(new Thread());
      t->m_moduleName = "m";
      t->Start(k ? "split" : "fused", false, args.data(), 2);
      // Each round notes the paused line, then calls Sleep and ThreadList::Update before checking
      // the state again. The limit of ten rounds ends the loop even if the thread keeps pausing.
      for (int step = 0; step < 10 && t->GetState() == Thread::STATE_PAUSED; ++step) {
        outcome[k] += "paused at " + std::to_string(t->GetCurrentFrame()->m_line) + "; ";
        t->Sleep(0.0f);
        ThreadList::Update(1.0f);
      }
      outcome[k] += Outcome(t);
      seen[k] = g_hookLines;
    }
    EXPECT_EQ(outcome[0], outcome[1]) << "action " << g_hookAction;
    EXPECT_EQ(seen[0], seen[1]) << "action " << g_hookAction;
  }
  // Both the debugger and the hooks are cleared, so later tests run without the line hook.
  ScriptSystem::DetachDebugger();
  SetDebugHooks(nullptr);
}

}  // namespace
}  // namespace fusedtest
