// The interpreter's shortcuts for strings appended in place, typed array elements, native calls,
// call markers, arithmetic stored by a statement, whole integer statements and returns in
// register form, and loop steps, each against the instructions it stands in for. Every shape
// runs as emitted and with a no-op "group" between its instructions, so that nothing is taken as
// a whole, over operand values that also make it fail; results, errors, the step budget's end
// and the line hook's calls must not differ.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "KRX/Interpreter/DebugHooks.h"
#include "KRX/runtime/function_adapter.h"
#include "vm_fixture.h"

using namespace KRX;
using krxtest::Asm;
using krxtest::Slot;

namespace shortcutstest {
namespace {

// Slots: a, b (auto parameters), s, t (string), x (auto), arr (int[4]), farr (float[4]), i (int).
const std::vector<Slot> kShortcutSlots = {{"a", TYPE_AUTO, true}, {"b", TYPE_AUTO, true}, {"s", VT_STRING},
                                  {"t", VT_STRING},       {"x", TYPE_AUTO},      {"arr", VT_INT},
                                  {"farr", VT_FLOAT},     {"i", VT_INT}};
// Indexes into kShortcutSlots; the order must match that list.
enum { A = 0, B = 1, S = 2, T = 3, X = 4, ARR = 5, FARR = 6, I = 7 };

using ShortcutSep = std::function<void()>;
using ShortcutCode = std::function<void(Asm&, const ShortcutSep& sep)>;
// One emitted function body under test, plus optionally a second body that it calls.
struct ShortcutShape {
  ShortcutShape(const char* n, ShortcutCode c, ShortcutCode called = {}) : name(n), code(std::move(c)), callee(std::move(called)) {}
  // Only a label for the trace; several shapes share one name, such as the twelve "b op arr[x]"
  // shapes.
  const char* name;
  // Emits the body and calls sep wherever a group may split one instruction sequence from the
  // next.
  ShortcutCode code;
  // When set: an int function of the same slots, bound beside the shape (split alike), which
  // the shape calls by the name in g_callee.
  ShortcutCode callee;
};
// Set by Bind to the callee's name before the shape's own code is emitted, so a caller lambda
// reading it gets the matching cf or cs name.
std::string g_callee;

// s = <a's text>, then s = s + b appended as the statement ends or stays open.
void AppendShapes(std::vector<ShortcutShape>& shapes) {
  // s first takes a's value, which may be any value; the append is split between the add and the
  // store.
  shapes.push_back({"s = s + b; eoc", [](Asm& a, const ShortcutSep& sep) {
                      a.Line(1).Local(S).Local(A).Op(OP_ASSIGN).Eoc();
                      a.Line(2).Local(S).Local(S).Local(B).Op(OP_ADD);
                      sep();
                      a.Op(OP_ASSIGN).Eoc().Line(3).FuncInit().Local(S).Return();
                    }});
  // The assignment has no eoc, so the statement stays open when the return follows.
  shapes.push_back({"s = s + b (no eoc)", [](Asm& a, const ShortcutSep& sep) {
                      a.Line(1).Local(S).Local(A).Op(OP_ASSIGN).Eoc();
                      a.Line(2).Local(S).Local(S).Local(B).Op(OP_ADD);
                      sep();
                      a.Op(OP_ASSIGN).FuncInit().Local(S).Return();
                    }});
  // The string is appended to itself.
  shapes.push_back({"s = s + s", [](Asm& a, const ShortcutSep& sep) {
                      a.Line(1).Local(S).Local(A).Op(OP_ASSIGN).Eoc();
                      a.Line(2).Local(S).Local(S).Local(S).Op(OP_ADD);
                      sep();
                      a.Op(OP_ASSIGN).Eoc().FuncInit().Local(S).Return();
                    }});
  // The result is returned as s|t, so an append into s in place would show in the result.
  shapes.push_back({"t = s + b leaves s", [](Asm& a, const ShortcutSep& sep) {
                      a.Line(1).Local(S).Local(A).Op(OP_ASSIGN).Eoc();
                      a.Line(2).Local(T).Local(S).Local(B).Op(OP_ADD);
                      sep();
                      a.Op(OP_ASSIGN).Eoc().FuncInit().Local(S).Str("|").Op(OP_ADD).Local(T).Op(OP_ADD).Return();
                    }});
  // The same append into an auto local.
  shapes.push_back({"x = x + b (auto)", [](Asm& a, const ShortcutSep& sep) {
                      a.Line(1).Local(X).Local(A).Op(OP_ASSIGN).Eoc();
                      a.Line(2).Local(X).Local(X).Local(B).Op(OP_ADD);
                      sep();
                      a.Op(OP_ASSIGN).Eoc().FuncInit().Local(X).Return();
                    }});
  // A loop that grows s over several blocks; a copy taken half-way must not see later appends.
  shapes.push_back({"appending loop", [](Asm& a, const ShortcutSep& sep) {
                      // The loop runs 300 times with two appends each time; at i == 150, t copies
                      // s.
                      a.Line(1).Local(S).Local(A).Op(OP_ASSIGN).Eoc();
                      a.Line(2).Local(I).Int(0).Op(OP_ASSIGN).Eoc();
                      a.Label("top").Line(3).Local(I).Int(300).Op(OP_LESS).JumpFalse("end");
                      a.Line(4).Local(S).Local(S).Local(I).Op(OP_ADD);
                      sep();
                      a.Op(OP_ASSIGN).Eoc();
                      a.Line(5).Local(S).Local(S).Local(B).Op(OP_ADD);
                      sep();
                      a.Op(OP_ASSIGN).Eoc();
                      a.Local(I).Int(150).Op(OP_EQUAL).JumpFalse("skip");
                      a.Local(T).Local(S).Op(OP_ASSIGN).Eoc();
                      a.Label("skip").Local(I).Op(OP_POST_INC).Eoc().Jump("top");
                      // t must hold only what s had after round 150, not what the later rounds
                      // appended.
                      a.Label("end").Line(6).FuncInit().Local(S).Str("|").Op(OP_ADD).Local(T).Op(OP_ADD).Return();
                    }});
}

// Elements of local arrays by a local index (x = a, so any value may be the index), read,
// written and as the second operand of arithmetic, comparisons and assignments.
void ElementShapes(std::vector<ShortcutShape>& shapes) {
  // arr[0] is never stored, and only farr[1] of farr is set.
  auto fill = [](Asm& a) {  // arr = {0, 7, -3, 9}, farr[1] = 2.5
    a.Line(1).Int(1).Element(ARR).Int(7).Op(OP_ASSIGN).Eoc().Int(2).Element(ARR).Int(-3).Op(OP_ASSIGN).Eoc();
    a.Int(3).Element(ARR).Int(9).Op(OP_ASSIGN).Eoc().Int(1).Element(FARR).Float(2.5f).Op(OP_ASSIGN).Eoc();
    a.Line(2).Local(X).Local(A).Op(OP_ASSIGN).Eoc();
  };
  // The index is pushed and then split from the element read; a = 1 reads 7, while an index
  // outside 0..3 or a text makes both forms fail.
  shapes.push_back({"read arr[x]", [fill](Asm& a, const ShortcutSep& sep) {
                      fill(a);
                      a.Line(3).FuncInit().Local(X);
                      sep();
                      a.Element(ARR).Return();
                    }});
  // The first split comes right after the line instruction.
  shapes.push_back({"line, then write arr[x] = b", [fill](Asm& a, const ShortcutSep& sep) {
                      fill(a);
                      a.Line(3);
                      sep();
                      a.Local(X);
                      sep();
                      a.Element(ARR).Local(B).Op(OP_ASSIGN).Eoc();
                      a.FuncInit().Int(0).Element(ARR).Return();
                    }});
  // Six operators times two arrays give twelve shapes; a = 1 picks 7 or 2.5.
  for (int op : {OP_ADD, OP_SUB, OP_MOD, OP_DIV, OP_LESS, OP_NOT_EQUAL}) {
    for (int array : {ARR, FARR}) {
      shapes.push_back({"b op arr[x]", [fill, op, array](Asm& a, const ShortcutSep& sep) {
                          fill(a);
                          a.Line(3).FuncInit().Local(B);
                          sep();
                          a.Local(X);
                          sep();
                          a.Element(array);
                          sep();
                          a.Op(op).Return();
                        }});
    }
  }
  // The comparison feeds a branch directly, and the shape returns "yes" or "no".
  shapes.push_back({"b < arr[x], then branch", [fill](Asm& a, const ShortcutSep& sep) {
                      fill(a);
                      a.Line(3).Local(B);
                      sep();
                      a.Local(X);
                      sep();
                      a.Element(ARR).Op(OP_LESS).JumpFalse("no").FuncInit().Str("yes").Return();
                      a.Label("no").FuncInit().Str("no").Return();
                    }});
  // Only farr[1] is returned, so the store shows only when a is 1.
  shapes.push_back({"farr[x] = b", [fill](Asm& a, const ShortcutSep& sep) {
                      fill(a);
                      a.Line(3).Local(X).Element(FARR).Local(B);
                      sep();
                      a.Op(OP_ASSIGN).Eoc().FuncInit().Int(1).Element(FARR).Return();
                    }});
  // Four operators times three destinations give twelve shapes; the string destination receives an
  // int element.
  for (int op : {OP_ASSIGN, OP_ASSIGN_ADD, OP_ASSIGN_SUB, OP_ASSIGN_MUL}) {
    for (int dest : {I, B, S}) {
      shapes.push_back({"d op= arr[x]; eoc", [fill, op, dest](Asm& a, const ShortcutSep& sep) {
                          fill(a);
                          a.Line(3).Local(dest);
                          sep();
                          a.Local(X);
                          sep();
                          a.Element(ARR);
                          sep();
                          a.Op(op).Eoc().FuncInit().Local(dest).Return();
                        }});
    }
  }
}

// Natives of plain and text signatures, called with any values: bad arguments fail alike.
void NativeShapes(std::vector<ShortcutShape>& shapes) {
  // Twice takes an int and Half takes a float, both called with every operand, so conversions and
  // refusals are compared.
  for (const char* native : {"Twice", "Half"}) {
    shapes.push_back({"native(a)", [native](Asm& a, const ShortcutSep& sep) {
                        a.Line(1).FuncInit().FuncInit().Local(A).Global(native);
                        sep();
                        a.Call().Return();
                      }});
  }
  // A text and an int go into Join, and its text result is stored into s.
  shapes.push_back({"s = Join(a, b)", [](Asm& a, const ShortcutSep& sep) {
                      a.Line(1).Local(S).FuncInit().Local(A);
                      sep();
                      a.Local(B).Global("Join");
                      sep();
                      a.Call().Op(OP_ASSIGN).Eoc().FuncInit().Local(S).Return();
                    }});
}

// Call markers after a statement's line: one, two, and two before a local argument.
void MarkerShapes(std::vector<ShortcutShape>& shapes) {
  // Two markers are split from the line and from each other before a call on a + b.
  shapes.push_back({"line, marker, marker, call", [](Asm& a, const ShortcutSep& sep) {
                      a.Line(4);
                      sep();
                      a.FuncInit();
                      sep();
                      a.FuncInit().Local(A).Local(B).Op(OP_ADD).Global("Twice").Call().Return();
                    }});
  // The call's result is dropped at eoc, and b is returned on the next line.
  shapes.push_back({"line, marker, call", [](Asm& a, const ShortcutSep& sep) {
                      a.Line(4);
                      sep();
                      a.FuncInit().Int(3).Local(A).Op(OP_ADD).Global("Twice").Call().Eoc();
                      a.Line(5).FuncInit().Local(B).Return();
                    }});
  // The split falls between the two markers, and a local is passed directly as the argument.
  shapes.push_back({"marker, marker with a local argument", [](Asm& a, const ShortcutSep& sep) {
                      a.Line(4).FuncInit();
                      sep();
                      a.FuncInit().Local(A).Global("Twice").Call().Return();
                    }});
}

// d = (a - 1) op b; as a statement, into int, auto and string variables and an int element.
void StoreShapes(std::vector<ShortcutShape>& shapes) {
  // d = a op b; and d = b op arr[x]; of locals, taken with their operator as one step.
  for (int op : {OP_ADD, OP_MUL, OP_MOD, OP_LESS, OP_EQUAL}) {
    // Five operators, three destinations and two operand forms give thirty shapes.
    for (int dest : {I, X, S}) {
      for (bool element : {false, true}) {
        shapes.push_back({"d = a op b; eoc (locals)", [op, dest, element](Asm& a, const ShortcutSep& sep) {
                            // arr[1] = 7, x = a and i = 5 are set before the statement, so each
                            // destination holds a known value.
                            a.Line(1).Int(1).Element(ARR).Int(7).Op(OP_ASSIGN).Eoc();
                            a.Line(2).Local(X).Local(A).Op(OP_ASSIGN).Eoc();
                            a.Line(3).Local(I).Int(5).Op(OP_ASSIGN).Eoc();
                            a.Line(4).Local(dest);
                            sep();
                            // With element set, the operands are b and arr[x] instead of a and b.
                            if (element) {
                              a.Local(B);
                              sep();
                              a.Local(X);
                              sep();
                              a.Element(ARR);
                            } else {
                              a.Local(A);
                              sep();
                              a.Local(B);
                            }
                            sep();
                            a.Op(op);
                            sep();
                            a.Op(OP_ASSIGN).Eoc().FuncInit().Local(dest).Return();
                          }});
      }
    }
  }
  // Six operators times four destinations give twenty-four shapes.
  for (int op : {OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_CONCAT}) {
    for (int dest : {I, X, S, ARR}) {
      shapes.push_back({"d = (a - 1) op b; eoc", [op, dest](Asm& a, const ShortcutSep& sep) {
                          // i = 5 is set first; a split falls only between the operator and the
                          // store.
                          a.Line(1).Local(I).Int(5).Op(OP_ASSIGN).Eoc();
                          a.Line(2);
                          // The ARR destination is always arr[1].
                          if (dest == ARR)
                            a.Int(1).Element(ARR);
                          else
                            a.Local(dest);
                          a.Local(A).Int(1).Op(OP_SUB).Local(B).Op(op);
                          sep();
                          a.Op(OP_ASSIGN).Eoc().FuncInit();
                          if (dest == ARR)
                            a.Int(1).Element(ARR);
                          else
                            a.Local(dest);
                          a.Return();
                        }});
    }
  }
}

// Whole integer statements of locals, constants and elements with + - * / %, and for loops
// stepping a local against a constant: into int, auto, string and element destinations, with
// division by zero, INT_MIN / -1, indexes out of range and float elements among the operands.
void IntStatementShapes(std::vector<ShortcutShape>& shapes) {
  // arr[0] is never stored.
  auto setup = [](Asm& a) {  // arr = {0, 7, -3, 9}, x = a, i = 2
    a.Line(1).Int(1).Element(ARR).Int(7).Op(OP_ASSIGN).Eoc().Int(2).Element(ARR).Int(-3).Op(OP_ASSIGN).Eoc();
    a.Int(3).Element(ARR).Int(9).Op(OP_ASSIGN).Eoc();
    a.Line(2).Local(X).Local(A).Op(OP_ASSIGN).Eoc().Local(I).Int(2).Op(OP_ASSIGN).Eoc();
  };
  // Three operators times four destinations. With a = 3 and b = 4: 3 + 12 = 15, 15 % 3 = 0, and 0
  // - arr[2] = 3; with b = 1 the modulo divides by zero.
  for (int op : {OP_ASSIGN, OP_ASSIGN_ADD, OP_ASSIGN_MUL}) {
    for (int dest : {I, X, S, ARR}) {
      // d op= (a + b * 3) % (b - 1) - arr[i];
      shapes.push_back({"d op= (a + b * 3) % (b - 1) - arr[i]", [setup, op, dest](Asm& a, const ShortcutSep& sep) {
                          setup(a);
                          a.Line(3);
                          if (dest == ARR)
                            a.Local(X).Element(ARR);
                          else
                            a.Local(dest);
                          a.Local(A).Local(B).Int(3).Op(OP_MUL).Op(OP_ADD).Local(B).Int(1).Op(OP_SUB);
                          sep();
                          a.Op(OP_MOD).Local(I).Element(ARR).Op(OP_SUB).Op(op).Eoc();
                          // t = d; d = b; then t | d: what d held, and whether it took b as it is.
                          auto target = [&a, dest] {
                            if (dest == ARR)
                              a.Local(X).Element(ARR);
                            else
                              a.Local(dest);
                          };
                          // A different value in t and d at the end shows a conversion when d took
                          // b.
                          a.Line(4).Local(T);
                          target();
                          a.Op(OP_ASSIGN).Eoc();
                          target();
                          a.Local(B).Op(OP_ASSIGN).Eoc().FuncInit().Local(T).Str("|").Op(OP_ADD);
                          target();
                          a.Op(OP_ADD).Return();
                        }});
    }
  }
  // The same without an "eoc" (the statements of a block share its one): the destination's
  // reference stays on the stack, where the next instruction takes it as an element's index.
  for (int op : {OP_ASSIGN, OP_ASSIGN_ADD}) {
    for (int dest : {I, X, S, ARR}) {
      shapes.push_back({"d op= a * b - arr[i] (no eoc); arr[d] = 5", [setup, op, dest](Asm& a, const ShortcutSep& sep) {
                          setup(a);
                          auto target = [&a, dest] {
                            if (dest == ARR)
                              a.Local(X).Element(ARR);
                            else
                              a.Local(dest);
                          };
                          a.Line(3);
                          target();
                          a.Local(A).Local(B).Op(OP_MUL);
                          sep();
                          // The statement ends without an eoc, so its result stays on the stack.
                          a.Local(I).Element(ARR).Op(OP_SUB).Op(op);
                          // That result is the index of the next store. For an int destination
                          // with a = -1 and b = 0, 0 - arr[2] = 3, so arr[3] becomes 5.
                          a.Element(ARR).Int(5).Op(OP_ASSIGN).Eoc();
                          // Builds "arr[0]|arr[1]|arr[2]|arr[3]|" and then appends d.
                          a.Line(4).FuncInit().Str("");
                          for (int k = 0; k < 4; ++k) a.Int(k).Element(ARR).Op(OP_ADD).Str("|").Op(OP_ADD);
                          target();
                          a.Op(OP_ADD).Return();
                        }});
    }
  }
  for (int op : {OP_DIV, OP_MOD, OP_SUB}) {
    // The index (a + 1) % 4 is out of range for negative a; the result is the sum of all four
    // elements.
    shapes.push_back({"arr[(a + 1) % 4] = arr[x] op b", [setup, op](Asm& a, const ShortcutSep& sep) {
                        setup(a);
                        a.Line(3).Local(A).Int(1).Op(OP_ADD).Int(4).Op(OP_MOD).Element(ARR).Local(X);
                        sep();
                        a.Element(ARR).Local(B).Op(op).Op(OP_ASSIGN).Eoc();
                        a.FuncInit().Int(0).Element(ARR).Int(1).Element(ARR).Op(OP_ADD).Int(2).Element(ARR).Op(OP_ADD);
                        a.Int(3).Element(ARR).Op(OP_ADD).Return();
                      }});
  }
  // A float element plus an int constant is stored into an int local; a = 1 reads 2.5.
  shapes.push_back({"i = farr[x] + 1", [setup](Asm& a, const ShortcutSep& sep) {
                      setup(a);
                      a.Line(3).Local(I).Local(X).Element(FARR).Int(1);
                      sep();
                      a.Op(OP_ADD).Op(OP_ASSIGN).Eoc().FuncInit().Local(I).Return();
                    }});
  // Ten operands are pushed and nine subtractions are applied. With a = 3 and b = 4, the innermost
  // a - b is -1, and the chain ends at i = -5.
  shapes.push_back({"i = a - (b - (a - ... )) deeper than the register list", [](Asm& a, const ShortcutSep& sep) {
                      a.Line(1).Local(I);
                      for (int k = 0; k < 10; ++k) a.Local(k % 2 ? B : A);
                      sep();
                      for (int k = 0; k < 9; ++k) a.Op(OP_SUB);
                      a.Op(OP_ASSIGN).Eoc().FuncInit().Local(I).Return();
                    }});
  // The constant index is pushed and then split from its element.
  shapes.push_back({"arr[1] = a; arr[1] += b (constant index first)", [](Asm& a, const ShortcutSep& sep) {
                      a.Line(1).Int(1).Element(ARR).Local(A).Op(OP_ASSIGN).Eoc();
                      a.Line(2).Int(1);
                      sep();
                      a.Element(ARR).Local(B).Op(OP_ASSIGN_ADD).Eoc().FuncInit().Int(1).Element(ARR).Return();
                    }});
  // for (i = 0; i < 4; i++) { x = x + (i + a) % 3; } and counting down with i-- until i <= -2.
  for (bool down : {false, true}) {
    // Both directions run four rounds, i = 0..3 or i = 2..-1. With a = 3 and b = 4, x = 4 + 0 + 1
    // + 2 + 0 = 7.
    shapes.push_back({"for loop with a constant bound", [down](Asm& a, const ShortcutSep& sep) {
                        a.Line(1).Local(X).Local(B).Op(OP_ASSIGN).Eoc();
                        a.Line(2).Local(I).Int(down ? 2 : 0).Op(OP_ASSIGN).Eoc();
                        a.Label("top").Local(I).Int(down ? -2 : 4).Op(down ? OP_LESS_EQUAL : OP_LESS);
                        sep();
                        if (down)
                          a.JumpTrue("end");
                        else
                          a.JumpFalse("end");
                        a.Line(3).Local(X).Local(X).Local(I).Local(A).Op(OP_ADD).Int(3).Op(OP_MOD).Op(OP_ADD);
                        a.Op(OP_ASSIGN).Eoc();
                        a.Local(I).Op(down ? OP_POST_DEC : OP_POST_INC);
                        sep();
                        a.Jump("top");
                        a.Label("end").Line(4).FuncInit().Local(X).Return();
                      }});
  }
  // return e; of an int function called by a script function: e of any operands, after a line.
  auto caller = [](Asm& a, const ShortcutSep&) {
    a.Line(1).FuncInit().FuncInit().Local(A).Local(B).Global(g_callee.c_str()).Call().Return();
  };
  shapes.push_back({"int f(a, b) { return a; }", caller, [](Asm& a, const ShortcutSep& sep) {
                      a.Line(7).FuncInit();
                      sep();
                      a.Local(A).Return();
                    }});
  shapes.push_back({"int f(a, b) { return (a + b * 3) % (b - 1); }", caller, [](Asm& a, const ShortcutSep& sep) {
                      a.Line(7).FuncInit().Local(A).Local(B).Int(3).Op(OP_MUL).Op(OP_ADD);
                      sep();
                      a.Local(B).Int(1).Op(OP_SUB).Op(OP_MOD).Return();
                    }});
  // The callee stores arr[2] = -3 in its own array; other b values read an element that was never
  // stored, or fail.
  shapes.push_back({"int f(a, b) { i = 2; return arr[b] - a / i; }", caller, [](Asm& a, const ShortcutSep& sep) {
                      a.Line(7).Local(I).Int(2).Op(OP_ASSIGN).Eoc().Int(2).Element(ARR).Int(-3).Op(OP_ASSIGN).Eoc();
                      a.FuncInit().Local(B).Element(ARR).Local(A).Local(I);
                      sep();
                      a.Op(OP_DIV).Op(OP_SUB).Return();
                    }});
  // i runs from 0 while i <= 3, so the loop ends with i = 4 and x = 3 and returns 12.
  shapes.push_back({"for loop stepping the bound's variable", [](Asm& a, const ShortcutSep& sep) {
                      a.Line(1).Local(I).Int(0).Op(OP_ASSIGN).Eoc();
                      a.Label("top").Local(I).Int(3).Op(OP_LESS_EQUAL).JumpFalse("end");
                      a.Line(2).Local(X).Local(I).Op(OP_ASSIGN).Eoc();
                      a.Local(I).Op(OP_POST_INC);
                      sep();
                      a.Jump("top");
                      a.Label("end").Line(3).FuncInit().Local(I).Local(X).Op(OP_MUL).Return();
                    }});
}

// A shape's position in this list gives its function names, f<n> and s<n>, plus cf<n> and cs<n>
// for a callee.
std::vector<ShortcutShape> ShortcutShapes() {
  std::vector<ShortcutShape> shapes;
  AppendShapes(shapes);
  ElementShapes(shapes);
  NativeShapes(shapes);
  MarkerShapes(shapes);
  StoreShapes(shapes);
  IntStatementShapes(shapes);
  return shapes;
}

// Operand pairs that reach failure paths: texts with an empty string and an embedded NUL, nil, a
// label, floats, a bool, zero divisors, and INT_MIN with -1.
std::vector<std::pair<Var, Var>> ShortcutOperands() {
  Var text("ab"), empty(""), none, withNul;
  // The length of 3 keeps the NUL and the y inside the text.
  withNul.SetString("x\0y", 3);
  Var label;
  label.SetLabel("lab");
  return {{text, Var("cd")}, {text, Var(-17)},   {empty, Var(INT_MIN)}, {text, Var(2.5f)}, {text, none},
          {text, Var(true)}, {Var(42), text},    {withNul, text},       {text, withNul},   {none, text},
          {text, label},     {Var(1.5f), Var(3)}, {Var(3), Var(4)},     {Var(-1), Var(0)},
          {Var(2), Var(5)},  {Var(1), Var(2.5f)}, {Var(4), Var(1)},     {Var(INT_MIN), Var(-1)},
          {Var(INT_MIN + 1), Var(-1)}, {Var(8), Var(0)}, {Var(-20), Var(6)}};
}

std::string ShortcutOutcome(const tRefPtr<Thread>& t) {
  const Var& r = t->GetReturnValue();
  // The count is compared too, so a text that differs only in its stored length is caught.
  return krxtest::Describe(r) + (r.IsAuto() ? " auto" : "") + " count " + std::to_string(r.GetCount()) + " state " +
         std::to_string(int(t->GetState())) + " error '" + t->m_lastError + "'";
}

std::vector<int> g_shortcutLines;
// Appends the frame's line on each hook call; the list is cleared before each run.
void RecordShortcutLine(Thread&, Frame& frame) { g_shortcutLines.push_back(frame.m_line); }

class VmShortcuts : public krxtest::VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    // The doubling is done as unsigned so that overflow wraps instead of overflowing a signed int.
    RegisterFunction(ScriptSystem::GetModule(), "Twice", +[](int v) { return int(unsigned(v) * 2u); });  // wraps
    RegisterFunction(ScriptSystem::GetModule(), "Half", +[](float v) { return v / 2.0f; });
    // Returns a pointer into one static string that the next call overwrites; a null text shows as
    // "(null)".
    RegisterFunction(ScriptSystem::GetModule(), "Join", +[](const char* l, int r) -> const char* {
      static std::string joined;
      joined = std::string(l ? l : "(null)") + "/" + std::to_string(r);
      return joined.c_str();
    });
  }
  // Binds the shape as emitted ("f<n>") and split by "group"s ("s<n>").
  void Bind(const ShortcutShape& shape, int n) {
    // Each shape is bound twice: as emitted, and split wherever it calls sep.
    for (bool split : {false, true}) {
      if (shape.callee) {
        // Named cf<n> or cs<n>, and set before shape.code runs, so the caller emitted next calls
        // the callee of the same form.
        g_callee = (split ? "cs" : "cf") + std::to_string(n);
        Asm c = NewAsm();
        c.ParamCpy();
        // In the split form, each sep call emits an OP_GROUP.
        shape.callee(c, [&c, split] {
          if (split) c.Op(OP_GROUP);
        });
        c.Stop();
        // The callee is bound with an int return type and gets the same slots as the shape.
        BinCode* fn = Function(g_callee.c_str(), c, kShortcutSlots, VT_INT);
        fn->GetVarTable().GetVariable(ARR)->SetArrayType(VT_INT);
        fn->GetVarTable().GetVariable(ARR)->SetSize(4);
      }
      Asm a = NewAsm();
      a.ParamCpy();
      shape.code(a, [&a, split] {
        if (split) a.Op(OP_GROUP);
      });
      a.Stop();
      // The shape's own function is bound without a return type argument, unlike the callee.
      BinCode* fn = Function(((split ? "s" : "f") + std::to_string(n)).c_str(), a, kShortcutSlots);
      // The array slots are typed and sized after binding: arr as int[4], farr as float[4].
      fn->GetVarTable().GetVariable(ARR)->SetArrayType(VT_INT);
      fn->GetVarTable().GetVariable(ARR)->SetSize(4);
      fn->GetVarTable().GetVariable(FARR)->SetArrayType(VT_FLOAT);
      fn->GetVarTable().GetVariable(FARR)->SetSize(4);
    }
  }
  // The outcome of one run with a step budget (-1: none), and the line the thread stopped at.
  static std::string RunWith(const std::string& fn, const std::vector<Var>& args, int budget) {
    tRefPtr<Thread> t(new Thread());
    t->m_moduleName = "m";
    t->m_reportName = "test";
    if (budget >= 0) t->SetStepBudget(budget);
    t->Start(fn.c_str(), false, args.data(), int(args.size()));
    // With no current frame the line prints as -2.
    return ShortcutOutcome(t) + " line " + std::to_string(t->GetCurrentFrame() ? t->GetCurrentFrame()->m_line : -2);
  }
};

TEST_F(VmShortcuts, EachShapeGivesTheResultsErrorsBudgetEndsAndLinesOfItsInstructions) {
  const std::vector<ShortcutShape> shapes = ShortcutShapes();
  // All shapes are bound before any run, so callees exist by the time a caller is started.
  for (size_t n = 0; n < shapes.size(); ++n) Bind(shapes[n], int(n));
  st_DebugHooks hooks;
  hooks.lineHook = &RecordShortcutLine;
  int fakeDebugger = 0;
  int failures = 0;
  // The loop stops after twenty mismatches.
  for (size_t n = 0; n < shapes.size() && failures < 20; ++n) {
    const std::string fused = "f" + std::to_string(n), split = "s" + std::to_string(n);
    for (const auto& [a, b] : ShortcutOperands()) {
      SCOPED_TRACE(std::string(shapes[n].name) + " with " + krxtest::Describe(a) + ", " + krxtest::Describe(b));
      const std::vector<Var> args = {a, b};
      for (int budget : {-1, 0, 1, 2, 3, 5, 8, 11, 12}) {  // the loops end at 11 and 12
        const std::string x = RunWith(fused, args, budget), y = RunWith(split, args, budget);
        EXPECT_EQ(x, y) << "budget " << budget;
        failures += x != y;
      }
      // The line hook and debugger are attached only for the line comparison and detached
      // afterwards, so the budget runs above go without them.
      SetDebugHooks(&hooks);
      ScriptSystem::AttachDebugger(reinterpret_cast<Debugger*>(&fakeDebugger), [](Debugger*, const char*) {});
      std::vector<int> seen[2];
      for (int k = 0; k < 2; ++k) {
        g_shortcutLines.clear();
        // k = 0 runs the emitted form and k = 1 runs the split form.
        krxtest::RunNow("m", (k ? split : fused).c_str(), args);
        seen[k] = g_shortcutLines;
      }
      ScriptSystem::DetachDebugger();
      SetDebugHooks(nullptr);
      EXPECT_EQ(seen[0], seen[1]);
    }
  }
}

// ---- strings grown in place against the join of the general path

std::string ExactText(const Var& v) {
  // The type byte is included, so equal text in a string and in a const string still compare as
  // different.
  return krxtest::Describe(v) + " kind " + std::to_string(v.GetTypeByte()) + " count " + std::to_string(v.GetCount());
}

TEST(StringAppend, InPlaceGivesWhatTheOperatorGives) {
  std::vector<Var> values;
  // Plain texts, an empty text, a const text, ints, a float, a bool, nil and a label are all tried
  // as both left and right operands.
  for (const char* desc : {"s:abc", "s:", "c:const", "i:-42", "i:0", "f:2.5", "b:1", "n", "l:label"})
    values.push_back(krxtest::MakeVar(desc));
  Var autoText = krxtest::MakeVar("s:auto");
  // An auto text is tried as well, so the auto flag is part of the compared result.
  autoText.SetAuto(true);
  values.push_back(autoText);
  Var withNul;
  // A NUL in the middle checks that the length, not a terminator, governs the append.
  withNul.SetString("ab\0cd", 5);
  values.push_back(withNul);
  int appended = 0;
  for (const Var& left : values) {
    for (const Var& right : values) {
      SCOPED_TRACE(ExactText(left) + " += " + ExactText(right));
      Var inPlace = left, general = left;
      // OpAdd changes its second argument, so general becomes left + right.
      const bool generalOk = Var::OpAdd(right, general);
      // A refused in-place append must leave the value exactly as it was.
      if (!inPlace.AppendInPlace(right)) {
        EXPECT_EQ(ExactText(inPlace), ExactText(left));
        continue;
      }
      ++appended;
      EXPECT_TRUE(generalOk);
      EXPECT_EQ(ExactText(inPlace), ExactText(general));
      // Again on the grown block, and a copy of it is a string of its own.
      const Var copy = inPlace;
      const std::string before = ExactText(copy);
      ASSERT_TRUE(inPlace.AppendInPlace(right));
      ASSERT_TRUE(Var::OpAdd(right, general));
      EXPECT_EQ(ExactText(inPlace), ExactText(general));
      EXPECT_EQ(ExactText(copy), before);
    }
  }
  EXPECT_GE(appended, 2 * 5);  // plain strings left, strings, a string(const) and ints right
}

// 5000 int appends grow one string over many blocks, and every digit must arrive in order.
TEST(StringAppend, GrowsOverManyBlocksAndStopsAtTheLengthCap) {
  Var s;
  s.SetString("");
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    ASSERT_TRUE(s.AppendInPlace(Var(i)));
    expected += std::to_string(i);
  }
  EXPECT_EQ(std::string(s.GetString()), expected);
  EXPECT_EQ(s.GetCount(), int(expected.size()));
  // After a move, the moved value keeps appending.
  Var moved = static_cast<Var&&>(s);  // the block moves with the value and keeps growing
  ASSERT_TRUE(moved.AppendInPlace(krxtest::MakeVar("c:!")));
  EXPECT_EQ(std::string(moved.GetString()), expected + "!");

  // One character short of kMaxStringLength, so the next append reaches the cap exactly.
  std::string big(size_t(kMaxStringLength) - 1, 'x');
  Var full;
  full.SetString(big.c_str(), int(big.size()));
  ASSERT_TRUE(full.AppendInPlace(krxtest::MakeVar("c:y")));
  EXPECT_EQ(full.GetCount(), kMaxStringLength);
  // One more character is refused, both in place and by OpAdd, and the length stays at the cap.
  EXPECT_FALSE(full.AppendInPlace(krxtest::MakeVar("c:z")));
  EXPECT_EQ(full.GetCount(), kMaxStringLength);
  EXPECT_FALSE(Var::OpAdd(krxtest::MakeVar("c:z"), full));
}

// ---- arrays

TEST(ArrayElements, GrownElementsAreTypedNilsOfEveryType) {
  // The array is grown from 2 to 300 elements for each element type; every new element must match
  // a plain Var set to that type.
  for (int type : {int(VT_BOOL), int(VT_INT), int(VT_FLOAT), int(VT_STRING), int(VT_MODULE), int(VT_THREAD),
                   int(VT_BINARY), int(VT_CFUNCTION), TYPE_AUTO}) {
    SCOPED_TRACE(type);
    Var expected;
    expected.SetType(type);
    Var array;
    array.SetArrayType(type);
    ASSERT_TRUE(array.SetSize(2));
    array.GetElement(0)->SetString("kept");  // converted or refused by the element type, then kept
    ASSERT_TRUE(array.SetSize(300));
    for (int i = 2; i < 300; ++i) ASSERT_EQ(ExactText(*array.GetElement(i)), ExactText(expected)) << i;
    array.GetElement(299)->SetString("owned");  // released with the array
    // The array shrinks back to one element after element 299 was given a text.
    ASSERT_TRUE(array.SetSize(1));
  }
}

}  // namespace
}  // namespace shortcutstest
