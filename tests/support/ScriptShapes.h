// Large scripts in the shapes that made compiling and running a script cost the file many times
// over, written as a modder writes a scene script (the Lua-like syntax): many small functions, one
// long function, one function on one line, one function of dense short lines (the most code a
// byte of script makes), a function whose statements sit in a loop, an "if"
// or a "do" block, a file of top-level statements, and the statements too large to be read
// whole (one call with a huge argument list, a ".." or "+" chain, a long "a, a, ... = 1"), and
// many functions of some thousand lines each called once; and one long function of ints in the
// brace syntax, which the interpreter would translate.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

struct st_ScriptShape {
  const char* name;      // the file's stem
  const char* extension;  // ".lua", or ".krx" for the brace syntax (which no scene script has)
  const char* function;  // the function a caller runs once the file is loaded; null: none
  // What the loader's ERROR line says of a shape it refuses (with the line), or null.
  const char* refusal;
  std::string head;
  std::string piece;  // repeated until the file is as large as asked, "#" its number each time
  std::string tail;
};

inline const std::vector<st_ScriptShape>& ScriptShapes() {
  const std::string statement = "    if sum > 9 then sum = sum - 7 * a else sum = sum + (a % 7) end\n";
  const std::string head = "function Big()\n  local a = 3\n  local sum = 0\n";
  static const std::vector<st_ScriptShape> shapes = {
      {"small_functions", ".lua", "F", nullptr, "",
       "function F() local a = 9 local b = 2 local s = a while s > b do s = s - b end return s end\n", ""},
      {"one_function", ".lua", "Big", nullptr, head, statement, "  return sum\nend\n"},
      {"one_line", ".lua", "Line", nullptr, "function Line() local a = 0", " a = a + 1", " return a end\n"},
      {"dense_lines", ".lua", "Big", nullptr, "function Big()\n  local x = 0\n", " x=x+1\n", "  return x\nend\n"},
      {"loop_body", ".lua", "Big", nullptr, head + "  while true do\n", statement,
       "    break\n  end\n  return sum\nend\n"},
      {"if_body", ".lua", "Big", nullptr, head + "  if a then\n", statement,
       "  end\n  return sum\nend\n"},
      {"do_body", ".lua", "Big", nullptr, head + "  do\n", statement, "  end\n  return sum\nend\n"},
      {"top_level", ".lua", nullptr, nullptr, "local sum = 0\nlocal a = 3\n", statement, ""},
      {"argument_list", ".lua", "Big", "(2) : statement too long (more than 65536 tokens)", "function Big()\n  Debugout(1",
       ", 1", ")\nend\n"},
      {"concat_chain", ".lua", "Big", "(2) : nesting too deep (more than 400 levels)", "function Big()\n  local s = \"a\"",
       " .. \"a\"", "\nend\n"},
      {"sum_chain", ".lua", "Big", "(2) : nesting too deep (more than 400 levels)", "function Big()\n  local s = 1", " + 1",
       "\nend\n"},
      {"assigned_list", ".lua", "Big", "(3) : Unable to parse expression", "function Big()\n  local a = 0\n  a", ", a",
       " = 1\nend\n"},
      // Functions just short enough for the interpreter to run their sequences fused, each called.
      {"called_functions", ".lua", nullptr, nullptr, "",
       [&] {
         std::string function = "function Part#()\n  local a = 3\n  local sum = 0\n";
         for (int i = 0; i < 700; ++i) function += statement;
         return function + "  return sum\nend\n";
       }(),
       [] {
         std::string calls;  // 80 of the some 85 the file makes, once it has made them all
         for (int i = 0; i < 80; ++i) calls += "Part" + std::to_string(i) + "()\n";
         return calls;
       }()},
      {"typed_function", ".krx", "Main", nullptr, "function int Big(int a) {\n  int sum = 0;\n",
       "  if (sum > 9) { sum = sum - 7 * a; } else sum = sum + (a % 7);\n",
       "  return sum;\n}\nfunction void Main() { Big(3); }\n"},
  };
  return shapes;
}

// The shape's text, pieces repeated as long as the whole stays within size bytes.
inline std::string ScriptShapeText(const st_ScriptShape& shape, size_t size) {
  std::string text = shape.head;
  text.reserve(size);
  const size_t mark = shape.piece.find('#');
  for (int n = 0;; ++n) {
    std::string piece = shape.piece;
    if (mark != std::string::npos) piece.replace(mark, 1, std::to_string(n));
    if (text.size() + piece.size() + shape.tail.size() > size) break;
    text += piece;
  }
  return text + shape.tail;
}

// Just under the loader's cap of 4 MiB.
inline constexpr size_t kLargeScriptBytes = size_t(39) * 1024 * 1024 / 10;

}  // namespace testsupport
