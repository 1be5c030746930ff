// A call of a function that gives no value (a bare "return", the end of its code, a void
// function) is nil where its value is taken, as in Lua, on every road the interpreter takes: the
// fused sequences, code past 64 KiB run an instruction at a time, a callee in register form,
// the register form switched off. No assignment writes a variable it does not name. The brace
// syntax refuses the value of a void function it knows while compiling, with the line.
#include <gtest/gtest.h>

#include <string>

#include "KRX/Interpreter/ScriptVM.h"
#include "KRX/Interpreter/VMDecodeTable.h"
#include "KRX/runtime/Thread.h"
#include "codegen_support.h"

namespace {

using krxtest::CompileFixture;
using krxtest::Messages;

// The issue's cases, a function each: another variable written, a string written into a number,
// a loop whose counter was set back, and an assignment with nothing below it on the stack. CALL is
// the call that gives nothing, PAD what makes a function long.
const char* const kLuaCases = R"(function Show(v)
  if v == nil then return "nil" end
  return "" .. v
end
function Other()
PAD  local c = 0
  local x = 0
  c = 5
  x = CALL
  Debugout("c=" .. c .. " x=" .. Show(x))
end
function Text()
PAD  local c = 0
  local s = "str"
  c = 5
  s = CALL
  Debugout("c=" .. c .. " s=" .. Show(s))
end
function Loop()
PAD  local n = 0
  local y = 0
  while n < 4 do n = n + 1 y = CALL end
  Debugout("n=" .. n .. " y=" .. Show(y))
end
function First()
  local first = CALL
PAD  Debugout("first=" .. Show(first))
end
function Bare(a)
  if a > 0 then return end
  return a
end
function FallsOff(a)
  if a < 0 then return a end
end
)";

// The brace syntax: the callees come after the cases, so that only the run meets their nothing.
const char* const kBraceCases = R"(function auto Show(auto v) {
  if (v == NULL) return "nil";
  return "" + v;
}
function auto Other() {
PAD  auto c = 0;
  auto x = 0;
  c = 5;
  x = CALL;
  Debugout("c=" + c + " x=" + Show(x));
}
function auto Text() {
PAD  auto c = 0;
  auto s = "str";
  c = 5;
  s = CALL;
  Debugout("c=" + c + " s=" + Show(s));
}
function auto Loop() {
PAD  auto n = 0;
  auto y = 0;
  while (n < 4) { n = n + 1; y = CALL; }
  Debugout("n=" + n + " y=" + Show(y));
}
function auto First() {
  auto first = CALL;
PAD  Debugout("first=" + Show(first));
}
function Plain(int a) {
  auto kept = "not in register form";
  if (a > 0) return;
}
function void Registers(int a) {
  int b = a + 1;
  if (b > 1) return;
}
)";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class MissingValue : public CompileFixture {
 protected:
  void TearDown() override {
    KRX::ScriptVM::SetRegisterForm(true);
    CompileFixture::TearDown();
  }
  // What function prints, run on a thread of its own (a loop that never ends stops soon).
  std::string Run(const char* module, const char* function) {
    Messages().clear();
    KRX::tRefPtr<KRX::Thread> t(new KRX::Thread());
    t->SetStepBudget(100000);
    t->LoadModule(base::ToolPath(module));
    t->Start(function, false, nullptr, 0);
    return AllMessages();
  }
};

TEST_F(MissingValue, IsNilOnEveryRoadAndWritesNoOtherVariable) {
  const struct {
    const char* function;
    const char* prints;
  } expected[] = {{"Other", "c=5 x=nil\n"}, {"Text", "c=5 s=nil\n"}, {"Loop", "n=4 y=nil\n"}, {"First", "first=nil\n"}};
  struct st_Case {
    const char* source;
    const char* extension;
    const char* call;
  };
  const st_Case cases[] = {
      {kLuaCases, ".lua", "Bare(1)"},    {kLuaCases, ".lua", "FallsOff(1)"},
      {kBraceCases, ".krx", "Plain(1)"}, {kBraceCases, ".krx", "Registers(1)"},
  };
  int file = 0;
  for (const st_Case& c : cases) {
    for (const bool padded : {false, true}) {
      for (const bool registerForm : {true, false}) {
        const bool lua = std::string(c.extension) == ".lua";
        std::string pad;
        if (padded) {
          // Past 64 KiB of code a function runs an instruction at a time, without fused sequences.
          pad = lua ? "  local pad = 0\n" : "  auto pad = 0;\n";
          for (int i = 0; i < 6000; ++i) pad += lua ? "  pad = pad + 1\n" : "  pad = pad + 1;\n";
        }
        const std::string name = "novalue" + std::to_string(++file);
        SCOPED_TRACE(name + c.extension + " " + c.call + (padded ? " padded" : "") +
                     (registerForm ? "" : " without the register form"));
        KRX::ScriptVM::SetRegisterForm(registerForm);
        ASSERT_TRUE(Compile(Replace(Replace(c.source, "CALL", c.call), "PAD", pad), name + c.extension))
            << AllMessages();
        if (std::string(c.call) == "Registers(1)") {
          EXPECT_EQ(KRX::ScriptVM::HasRegisterForm(Module(name.c_str())->Find("Registers")->GetModule()),
                    registerForm);
        }
        for (const auto& e : expected) {
          int size = 0;
          KRX::GetCode(Module(name.c_str())->Find(e.function)->GetModule(), size);
          EXPECT_EQ(padded, uint32_t(size) > KRX::vm::kMaxSequencedCode) << e.function << " " << size;
          EXPECT_EQ(Run(name.c_str(), e.function), e.prints) << e.function;
        }
      }
    }
  }
}

// A void function's value, where the brace syntax takes it, is refused with the line of the call;
// the call as a statement of its own is not.
TEST_F(MissingValue, TheValueOfAVoidFunctionIsRefusedWhenCompiled) {
  const char* const taken[] = {
      "auto x = 0; x = V(1);", "auto x = V(1);", "int x = 1 + V(1);", "Debugout(V(1));",
      "if (V(1)) { }",          "while (V(1)) { }", "return V(1);",     "auto x = (V(1));",
  };
  for (const char* body : taken) {
    SCOPED_TRACE(body);
    Messages().clear();
    const std::string source = std::string("function void V(int a) { }\nfunction auto F() {\n  ") + body + "\n}\n";
    EXPECT_FALSE(Compile(source));
    EXPECT_NE(AllMessages().find("test.krx(3) : the void function 'V' gives no value"), std::string::npos)
        << AllMessages();
  }
  Messages().clear();
  EXPECT_TRUE(Compile("function void V(int a) { }\nfunction void F() {\n  int i;\n  V(1);\n"
                      "  for (V(2); i < 1; V(3)) { i++; }\n  { V(4); }\n}\n"))
      << AllMessages();
  // The Lua syntax takes nil, as Lua does.
  EXPECT_TRUE(Compile("function V(a)\nend\nfunction F()\n  local x = V(1)\nend\n", "t.lua")) << AllMessages();
}

}  // namespace
