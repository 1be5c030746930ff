#include "ProgramGenerator.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <vector>

namespace krxlua {

int cl_Choices::Below(int n) {
  if (n < 2) return 0;
  uint32_t raw = 0;
  if (m_bytes) {
    const int bytes = n > 256 ? 2 : 1;
    for (int i = 0; i < bytes; ++i) raw = raw << 8 | (m_at < m_size ? m_data[m_at++] : 0u);
  } else {
    m_state ^= m_state >> 12;  // xorshift64*
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    raw = uint32_t((m_state * 0x2545F4914F6CDD1Dull) >> 32);
  }
  return int(raw % uint32_t(n));
}

namespace {

// What a value is: a whole number, a string, a boolean, a number or nil, a number that may be a
// float (FLT), or nothing at all (a function that returns no value: its call gives nil).
enum class en_Kind : uint8_t { NUM, STR, BOOL, MAYBE, FLT, NONE };

// Numbers held in variables, passed and returned stay within this; an expression may reach
// kExpBound before it is brought back (Wrap), far inside 32 bits.
constexpr int64_t kVarBound = 1000;
constexpr int64_t kExpBound = int64_t(1) << 30;
// FLT values, ints or floats, are whole eighths, exact in single precision (KRX) and in double
// (Lua) alike, and printed only through ShowF, which finds eight times the value by comparisons
// (the two print floats otherwise). Their bounds are kept in eighths; an expression may reach
// kFltExpBound before it is brought back (WrapF), far inside a float's 24 bits.
constexpr int64_t kFltVarBound = 500 * 8;
constexpr int64_t kFltExpBound = int64_t(1) << 22;
// Statements one call of a function, and the whole program, may run (estimated).
constexpr int64_t kFunctionCost = 300;
constexpr int64_t kProgramCost = 1500;
constexpr int kMaxFunctions = 5;

struct st_Var {
  std::string name;
  en_Kind kind;
  bool fixed = false;  // a loop counter or a recursion depth: no statement assigns it
};

struct st_Function {
  std::string name;
  std::vector<en_Kind> params;
  en_Kind result = en_Kind::NONE;
  int64_t cost = 1;
  bool recursive = false;  // its first parameter is a depth from 0 to 4
};

// How an expression's text binds: an atom (a name, a literal, a call, anything in parentheses)
// or the operator at its top.
enum en_Level : uint8_t { kAtom, kAdditive, kMultiplicative, kComparison, kAnd, kOr };

// An expression; lo and hi bound a number's value (a FLT's in eighths).
struct st_Exp {
  std::string text;
  int64_t lo = 0;
  int64_t hi = 0;
  uint8_t level = kAtom;
};

const char* const kStrings[] = {"", "a", "bc", "x y", "Z", "a", "10", "-"};

class cl_Generator {
 public:
  explicit cl_Generator(cl_Choices& c) : m_c(c) {}

  std::string Program() {
    // Now and then a program may fail at run time (a "%" by zero, arithmetic on nil): both stop
    // there, after the same output; the script system's roads, at the same line with the same words.
    m_risky = m_c.Chance(20);
    const int globals = 1 + m_c.Below(4);
    for (int i = 0; i < globals; ++i) {
      static const en_Kind kinds[] = {en_Kind::NUM,   en_Kind::STR, en_Kind::BOOL,
                                      en_Kind::MAYBE, en_Kind::NUM, en_Kind::FLT};
      const en_Kind kind = kinds[m_c.Below(6)];
      const std::string name = "g" + std::to_string(i + 1);
      m_out += "local " + name + " = " + Literal(kind) + "\n";
      m_globals.push_back({name, kind});
    }
    m_out += "function Wrap(v)\n  if v < 0 then v = -v end\n  return v % 1000\nend\n";
    m_out += "function Show(v)\n  if v == nil then return \"nil\" end\n  return \"\" .. v\nend\n";
    if (m_risky) {
      // Int functions the interpreter runs in its register form, and their loops as int loops,
      // each failing on a "%" by zero where its arguments say (a divisor that would turn negative,
      // where the two would differ, is never reached).
      m_out += "function Mod(a, b)\n  local r = a % b\n  if b > 5 then r = r % 0 end\n  return r\nend\n";
      m_out +=
          "function Steps(n, k)\n  local s = 0\n  local i = 0\n  while i < n do\n    s = s + i % (k - i)\n"
          "    i = i + 1\n  end\n  return s\nend\n";
    }
    m_out += "function WrapF(v)\n  if v < 0 then v = -v end\n  return v % 500\nend\n";
    m_out +=
        "function ShowF(v)\n  local s = \"\"\n  if v < 0 then\n    s = \"-\"\n    v = -v\n  end\n"
        "  local q = 0\n  local step = 4096\n  while step > 0 do\n"
        "    if q + step <= v * 8 then q = q + step end\n    step = step >> 1\n  end\n  return s .. q\nend\n";
    const int functions = m_c.Below(kMaxFunctions + 1);
    for (int i = 0; i < functions; ++i) {
      if (m_c.Chance(20))
        Recursive();
      else
        Function();
    }
    // The top level: statements over the globals, then every global printed.
    st_Body top;
    top.limit = kProgramCost;
    top.callable = m_functions.size();
    m_body = &top;
    const int statements = 1 + m_c.Below(8);
    for (int i = 0; i < statements; ++i) Statement(2);
    for (const st_Function& f : m_functions) {
      if (top.cost + f.cost > top.limit) continue;
      top.cost += f.cost;
      Line("Debugout(\"" + f.name + " \" .. " + Printable(Root([&] { return Call(f, 1); }), f.result) + ")");
    }
    for (const st_Var& g : m_globals) Line("Debugout(\"" + g.name + " \" .. " + Printable(g.name, g.kind) + ")");
    m_body = nullptr;
    return m_out;
  }

 private:
  // The function body (or the top level) being written.
  struct st_Body {
    std::vector<st_Var> params;
    std::vector<st_Var> locals;     // in scope now
    std::vector<st_Function> nested;  // nested functions defined so far, callable after
    en_Kind result = en_Kind::NONE;
    bool function = false;
    bool noCalls = false;     // a nested or recursive function: it calls nothing, its cost stays known
    bool shadows = false;     // a local of a global's name: no function is nested after it
    size_t callable = 0;      // the program's functions it may call: the first callable
    int loops = 0;
    int64_t multiplier = 1;  // runs of the statement being written per run of the body
    int64_t cost = 0;
    int64_t limit = kFunctionCost;
    int indent = 0;
  };

  // ---- output
  void Line(const std::string& text) {
    m_out.append(size_t(2 * (m_body ? m_body->indent : 0)), ' ');
    m_out += text;
    m_out += '\n';
  }
  std::string NewName(const char* prefix) { return prefix + std::to_string(++m_names); }

  std::string Literal(en_Kind kind) {
    switch (kind) {
      case en_Kind::NUM: return std::to_string(m_c.Below(21));
      case en_Kind::STR: return std::string("\"") + kStrings[m_c.Below(8)] + "\"";
      case en_Kind::BOOL: return m_c.Below(2) ? "true" : "false";
      case en_Kind::FLT: return FltLiteral(m_c.Below(161) - 80);
      default: return m_c.Chance(50) ? std::to_string(m_c.Below(10)) : "nil";
    }
  }

  // The literal of eighths / 8: a float, or now and then an int where it is whole; a negative
  // one in parentheses.
  std::string FltLiteral(int64_t eighths) {
    static const char* const kFractions[] = {".0", ".125", ".25", ".375", ".5", ".625", ".75", ".875"};
    const int64_t a = eighths < 0 ? -eighths : eighths;
    std::string text = std::to_string(a / 8);
    if (a % 8 || m_c.Chance(50)) text += kFractions[a % 8];
    return eighths < 0 ? "(-" + text + ")" : text;
  }

  // A text that both print alike for a value of kind.
  static std::string Printable(const std::string& value, en_Kind kind) {
    switch (kind) {
      case en_Kind::STR: return value;
      case en_Kind::BOOL: return "tostring(" + value + ")";
      case en_Kind::FLT: return "ShowF(" + value + ")";
      default: return "Show(" + value + ")";
    }
  }

  // ---- names in scope
  // The variables of kind the body sees; assignable: without loop counters and depths.
  bool IsGlobal(const st_Var* v) const { return v >= m_globals.data() && v < m_globals.data() + m_globals.size(); }
  bool IsGlobalName(const std::string& name) const {
    for (const st_Var& g : m_globals)
      if (g.name == name) return true;
    return false;
  }

  std::vector<const st_Var*> Vars(en_Kind kind, bool assignable) const {
    std::vector<const st_Var*> out;
    auto take = [&](const std::vector<st_Var>& list) {
      for (const st_Var& v : list)
        if (v.kind == kind && !(assignable && v.fixed)) out.push_back(&v);
    };
    take(m_globals);
    take(m_body->params);
    take(m_body->locals);
    return out;
  }
  const st_Var* PickVar(en_Kind kind, bool assignable) {
    std::vector<const st_Var*> vars = Vars(kind, assignable);
    if (vars.empty()) return nullptr;
    const st_Var* v = vars[size_t(m_c.Below(int(vars.size())))];
    if (assignable && m_body->function && IsGlobal(v)) m_volatile.insert(v->name);
    if (!assignable && IsGlobal(v) && m_volatile.count(v->name)) m_volatileRead = true;
    return v;
  }

  // A function of result kind the body may call within its cost, or null.
  const st_Function* PickFunction(en_Kind result) {
    if (m_forbidCalls) return nullptr;
    std::vector<const st_Function*> fit;
    auto take = [&](const st_Function& f) {
      const bool kindFits = f.result == result || (result == en_Kind::MAYBE && f.result == en_Kind::NONE) ||
                            ((result == en_Kind::MAYBE || result == en_Kind::FLT) && f.result == en_Kind::NUM);
      if (kindFits && m_body->cost + m_body->multiplier * f.cost <= m_body->limit) fit.push_back(&f);
    };
    if (!m_body->noCalls) {
      for (size_t i = 0; i < m_body->callable; ++i) take(m_functions[i]);
      for (const st_Function& f : m_body->nested) take(f);
    }
    if (fit.empty()) return nullptr;
    const st_Function* f = fit[size_t(m_c.Below(int(fit.size())))];
    m_body->cost += m_body->multiplier * f->cost;
    m_calls = true;
    return f;
  }

  std::string Call(const st_Function& f, int depth) {
    std::string text = f.name + "(";
    for (size_t i = 0; i < f.params.size(); ++i) {
      if (i) text += ", ";
      text += i == 0 && f.recursive ? std::to_string(m_c.Below(5)) : Value(f.params[i], depth - 1);
    }
    return text + ")";
  }

  // ---- expressions
  // The expression make() makes at the root of a statement. Whether a name beside a call is read
  // before or after the call runs is left open in Lua (a local of the running function is read
  // after it, a global before) and in KRX (after it): an expression that calls and reads a global
  // some function writes is made again without calls.
  template <class F>
  std::string Root(F make) {
    m_calls = m_volatileRead = false;
    const int64_t cost = m_body->cost;
    std::string text = make();
    if (!(m_calls && m_volatileRead)) return text;
    m_body->cost = cost;
    m_forbidCalls = true;
    text = make();
    m_forbidCalls = false;
    return text;
  }

  // Operands go without parentheses now and then where both languages group alike (a + b * c,
  // a < b and c, x and y or z); Lua then says whether KRX groups as it does.
  std::string Operand(const st_Exp& e, std::initializer_list<int> bareLevels) {
    if (e.level == kAtom) return e.text;
    for (int level : bareLevels)
      if (e.level == level && m_c.Chance(50)) return e.text;
    return "(" + e.text + ")";
  }
  static std::string Atom(const st_Exp& e) { return e.level == kAtom ? e.text : "(" + e.text + ")"; }
  static st_Exp Fixed(int64_t v) { return {std::to_string(v), v, v}; }

  st_Exp Num(int depth) {
    switch (depth <= 0 ? m_c.Below(2) : m_c.Below(m_risky ? 12 : 10)) {
      case 0: return Fixed(m_c.Below(21));
      case 1: {
        const st_Var* v = PickVar(en_Kind::NUM, false);
        if (!v) return Fixed(m_c.Below(21));
        return {v->name, -kVarBound, kVarBound};
      }
      case 2: {
        const st_Exp a = Num(depth - 1);
        return {"(-" + Atom(a) + ")", -a.hi, -a.lo};
      }
      case 3:
      case 4: {
        const st_Exp a = Num(depth - 1), b = Num(depth - 1);
        return {Operand(a, {kAdditive, kMultiplicative}) + " + " + Operand(b, {kMultiplicative}), a.lo + b.lo,
                a.hi + b.hi, kAdditive};
      }
      case 5: {
        const st_Exp a = Num(depth - 1), b = Num(depth - 1);
        return {Operand(a, {kAdditive, kMultiplicative}) + " - " + Operand(b, {kMultiplicative}), a.lo - b.hi,
                a.hi - b.lo, kAdditive};
      }
      case 6: {
        const st_Exp a = Num(depth - 1), b = Num(depth - 1);
        const int64_t p[] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
        const int64_t lo = *std::min_element(p, p + 4), hi = *std::max_element(p, p + 4);
        if (lo < -kExpBound || hi > kExpBound) return {Atom(a) + " + " + Atom(b), a.lo + b.lo, a.hi + b.hi, kAdditive};
        return {Operand(a, {kMultiplicative}) + " * " + Atom(b), lo, hi, kMultiplicative};
      }
      case 7: {
        // "%" where both languages agree: a non-negative left operand and a positive divisor, or
        // -1 (0 in both). A divisor of low bits ("&" takes the same bits of a negative number in
        // both) is in a register; in a risky program it may be 0.
        const st_Exp a = Num(depth - 1);
        if (a.lo < 0) return {"Wrap(" + a.text + ")", 0, 999};
        switch (m_c.Below(5)) {
          case 0: return {Atom(a) + " % -1", 0, 0, kMultiplicative};
          case 1: {
            const st_Exp b = Num(depth - 1);
            return {Atom(a) + " % ((" + Atom(b) + " & 7) + 1)", 0, std::min<int64_t>(a.hi, 7), kMultiplicative};
          }
          default: {
            const int64_t k = 1 + m_c.Below(12);
            return {Atom(a) + " % " + std::to_string(k), 0, std::min(a.hi, k - 1), kMultiplicative};
          }
        }
      }
      case 8: {
        // Bit operators on non-negative operands (KRX's ints have 32 bits, Lua's 64), always in
        // parentheses: KRX binds them below the comparisons, as C does.
        const st_Exp a = Num(depth - 1);
        if (a.lo < 0) return {"Wrap(" + a.text + ")", 0, 999};
        const int64_t k = m_c.Below(6);
        switch (m_c.Below(4)) {
          case 0: {
            const st_Exp b = Num(depth - 1);
            if (b.lo < 0) return {"(" + Atom(a) + " & " + std::to_string(k) + ")", 0, k};
            return {"(" + Atom(a) + " & " + Atom(b) + ")", 0, std::min(a.hi, b.hi)};
          }
          case 1: return {"(" + Atom(a) + " | " + std::to_string(k) + ")", 0, a.hi + k};
          case 2:
            if (a.hi << k > kExpBound) return a;
            return {"(" + Atom(a) + " << " + std::to_string(k) + ")", a.lo << k, a.hi << k};
          default: return {"(" + Atom(a) + " >> " + std::to_string(k) + ")", a.lo >> k, a.hi >> k};
        }
      }
      case 9: {
        if (const st_Function* f = PickFunction(en_Kind::NUM)) return {Call(*f, depth), -kVarBound, kVarBound};
        return {"Wrap(" + Num(depth - 1).text + ")", 0, 999};
      }
      default: {
        // Risky: a "%" by zero, or arithmetic on nil.
        const st_Exp a = Num(depth - 1), b = Num(depth - 1);
        switch (m_c.Below(5)) {
          case 0:
          case 1:
            if (a.lo < 0) return {"Wrap(" + a.text + ")", 0, 999};
            return {"Mod(" + a.text + ", " + Atom(b) + " & 7)", 0, std::min<int64_t>(a.hi, 5)};
          case 2:
          case 3: return {"Steps(" + std::to_string(m_c.Below(6)) + ", " + Atom(b) + " & 7)", 0, 21};
          default: {
            const st_Var* v = PickVar(en_Kind::MAYBE, false);
            if (!v) return a;
            return {"(" + v->name + " + " + Atom(b) + ")", b.lo - kVarBound, b.hi + kVarBound};
          }
        }
      }
    }
  }

  // ---- numbers that may be floats
  // A FLT expression, its bounds in eighths.
  st_Exp Flt(int depth) {
    switch (depth <= 0 ? m_c.Below(2) : m_c.Below(11)) {
      case 0: {
        const int64_t v = m_c.Below(161) - 80;
        return {FltLiteral(v), v, v};
      }
      case 1: {
        const st_Var* v = PickVar(en_Kind::FLT, false);
        if (!v) return Flt(0);
        return {v->name, -kFltVarBound, kFltVarBound};
      }
      case 2: return Eighths(Num(depth - 1));  // an int is one too
      case 3: {
        const st_Exp a = Flt(depth - 1);
        return {"(-" + Atom(a) + ")", -a.hi, -a.lo};
      }
      case 4:
      case 5: {
        const st_Exp a = Flt(depth - 1);
        const st_Exp b = m_c.Below(3) ? Flt(depth - 1) : Eighths(Num(depth - 1));
        return {Operand(a, {kAdditive, kMultiplicative}) + " + " + Operand(b, {kMultiplicative}), a.lo + b.lo,
                a.hi + b.hi, kAdditive};
      }
      case 6: {
        const st_Exp a = Flt(depth - 1);
        const st_Exp b = m_c.Below(3) ? Flt(depth - 1) : Eighths(Num(depth - 1));
        return {Operand(a, {kAdditive, kMultiplicative}) + " - " + Operand(b, {kMultiplicative}), a.lo - b.hi,
                a.hi - b.lo, kAdditive};
      }
      case 7: {
        // Times a small int, or divided by one of 1, -1, 0.5, 0.25 and 0.125: whole eighths stay so.
        const st_Exp a = Flt(depth - 1);
        static const char* const kDivisors[] = {"1", "-1", "0.5", "0.25", "0.125"};
        static const int kFactors[] = {1, -1, 2, 4, 8};
        const bool divide = m_c.Below(2);
        const int pick = m_c.Below(5);
        const int64_t k = divide ? kFactors[pick] : m_c.Below(7) - 3;
        const int64_t lo = std::min(a.lo * k, a.hi * k), hi = std::max(a.lo * k, a.hi * k);
        if (lo < -kFltExpBound || hi > kFltExpBound) return a;
        if (divide)
          return {Operand(a, {kMultiplicative}) + " / " + (k < 0 ? "(-1)" : kDivisors[pick]), lo, hi, kMultiplicative};
        return {Operand(a, {kMultiplicative}) + " * " + (k < 0 ? "(" + std::to_string(k) + ")" : std::to_string(k)), lo,
                hi, kMultiplicative};
      }
      case 8: {
        // "%" of a non-negative value by a positive int or float of eighths.
        const st_Exp a = Flt(depth - 1);
        if (a.lo < 0) return {"WrapF(" + a.text + ")", 0, kFltVarBound};
        const int64_t k = m_c.Below(2) ? 8 * (1 + m_c.Below(12)) : 1 + m_c.Below(40);
        return {Atom(a) + " % " + FltLiteral(k), 0, std::min(a.hi, k - 1), kMultiplicative};
      }
      case 9: {
        if (const st_Function* f = PickFunction(en_Kind::FLT)) return {Call(*f, depth), -8 * kVarBound, 8 * kVarBound};
        return {"WrapF(" + Flt(depth - 1).text + ")", 0, kFltVarBound};
      }
      default: return {"WrapF(" + Flt(depth - 1).text + ")", 0, kFltVarBound};
    }
  }
  static st_Exp Eighths(st_Exp e) {
    e.lo *= 8;
    e.hi *= 8;
    return e;
  }
  // A FLT to store: inside kFltVarBound.
  std::string StoredFlt(int depth) {
    const st_Exp n = Flt(depth);
    if (n.lo < -kFltVarBound || n.hi > kFltVarBound) return "WrapF(" + n.text + ")";
    return n.text;
  }

  // A number to store: inside kVarBound.
  std::string StoredNum(int depth) {
    const st_Exp n = Num(depth);
    if (n.lo < -kVarBound || n.hi > kVarBound) return "Wrap(" + n.text + ")";
    return n.text;
  }

  // Strings are atoms: KRX reads ".." as "+", so a chain groups otherwise than Lua's unless each
  // step is in parentheses, and its left operand a string (two numbers are added).
  std::string Str(int depth) {
    switch (depth <= 0 ? m_c.Below(2) : m_c.Below(7)) {
      case 0: return Literal(en_Kind::STR);
      case 1: {
        const st_Var* v = PickVar(en_Kind::STR, false);
        return v ? v->name : Literal(en_Kind::STR);
      }
      case 2:
      case 3: {
        std::string right;
        switch (m_c.Below(4)) {
          case 0: right = Str(depth - 1); break;
          case 1: right = Atom(Num(depth - 1)); break;
          case 2: right = "Show(" + Maybe(depth - 1) + ")"; break;
          default: right = "tostring(" + Bool(depth - 1).text + ")"; break;
        }
        return "(" + Str(depth - 1) + " .. " + right + ")";
      }
      case 4: return "Show(" + Maybe(depth - 1) + ")";
      case 5: return "tostring(" + Bool(depth - 1).text + ")";
      default: {
        if (const st_Function* f = PickFunction(en_Kind::STR)) return Call(*f, depth);
        return Literal(en_Kind::STR);
      }
    }
  }

  st_Exp Bool(int depth) {
    static const char* const kCompare[] = {"<", "<=", ">", ">=", "==", "~="};
    static const char* const kStrCompare[] = {"==", "~=", "<", "<=", ">", ">="};
    switch (depth <= 0 ? m_c.Below(2) : m_c.Below(10)) {
      case 0: return {Literal(en_Kind::BOOL)};
      case 1: {
        const st_Var* v = PickVar(en_Kind::BOOL, false);
        return {v ? v->name : Literal(en_Kind::BOOL)};
      }
      case 2:
      case 3: {
        const st_Exp a = Num(depth - 1), b = Num(depth - 1);
        return {Operand(a, {kAdditive, kMultiplicative}) + " " + kCompare[m_c.Below(6)] + " " +
                    Operand(b, {kAdditive, kMultiplicative}),
                0, 0, kComparison};
      }
      case 4: return {Str(depth - 1) + " " + kStrCompare[m_c.Below(6)] + " " + Str(depth - 1), 0, 0, kComparison};
      case 5: return {Maybe(depth - 1) + (m_c.Below(2) ? " == nil" : " ~= nil"), 0, 0, kComparison};
      case 6: return {"(not " + Atom(Bool(depth - 1)) + ")"};
      case 7: {
        // Booleans compared; "not" binds tighter than "==" in both.
        const st_Exp a = Bool(depth - 1), b = Bool(depth - 1);
        const std::string left = a.level == kAtom && m_c.Chance(30) ? "not " + a.text : Atom(a);
        return {left + (m_c.Below(2) ? " == " : " ~= ") + Atom(b), 0, 0, kComparison};
      }
      case 8: {
        // Numbers that may be floats, with each other or with ints.
        const st_Exp a = Flt(depth - 1), b = m_c.Below(2) ? Flt(depth - 1) : Num(depth - 1);
        return {Operand(a, {kAdditive, kMultiplicative}) + " " + kCompare[m_c.Below(6)] + " " +
                    Operand(b, {kAdditive, kMultiplicative}),
                0, 0, kComparison};
      }
      default: {
        if (m_c.Chance(30))
          if (const st_Function* f = PickFunction(en_Kind::BOOL)) return {Call(*f, depth)};
        const st_Exp a = Bool(depth - 1), b = Bool(depth - 1);
        if (m_c.Below(2))
          return {Operand(a, {kComparison, kAnd}) + " and " + Operand(b, {kComparison}), 0, 0, kAnd};
        return {Operand(a, {kComparison, kAnd, kOr}) + " or " + Operand(b, {kComparison, kAnd}), 0, 0, kOr};
      }
    }
  }

  std::string Maybe(int depth) {
    switch (depth <= 0 ? m_c.Below(2) : m_c.Below(4)) {
      case 0: return "nil";
      case 1: {
        const st_Var* v = PickVar(en_Kind::MAYBE, false);
        return v ? v->name : StoredNum(0);
      }
      case 2: return StoredNum(depth - 1);
      default: {
        if (const st_Function* f = PickFunction(en_Kind::MAYBE)) return Call(*f, depth);
        return "nil";
      }
    }
  }

  std::string Value(en_Kind kind, int depth) {
    switch (kind) {
      case en_Kind::NUM: return StoredNum(depth);
      case en_Kind::STR: return Str(depth);
      case en_Kind::BOOL: return Bool(depth).text;
      case en_Kind::FLT: return StoredFlt(depth);
      default: return Maybe(depth);
    }
  }
  en_Kind AnyKind() {
    static const en_Kind kinds[] = {en_Kind::NUM,  en_Kind::NUM,   en_Kind::STR,
                                    en_Kind::BOOL, en_Kind::MAYBE, en_Kind::FLT};
    return kinds[m_c.Below(6)];
  }

  // ---- statements
  void Block(int depth, int most) {
    const size_t scope = m_body->locals.size();
    const size_t nested = m_body->nested.size();
    ++m_body->indent;
    const int n = m_c.Below(most + 1);
    for (int i = 0; i < n && m_body->cost < m_body->limit; ++i) Statement(depth);
    --m_body->indent;
    m_body->locals.resize(scope);
    m_body->nested.resize(nested);
  }

  // A "return" ends a block in Lua: it is written last, inside an "if" of its own.
  std::string Return() {
    switch (m_body->result) {
      case en_Kind::NONE: return "return";
      case en_Kind::MAYBE: return m_c.Below(2) ? "return" : "return " + Maybe(2);
      default: return "return " + Value(m_body->result, 2);
    }
  }

  // A statement of one line, now and then with a ";" or a comment after it.
  void Simple(const std::string& text) {
    switch (m_c.Below(8)) {
      case 6: Line(text + ";"); break;
      case 7: Line(text + " -- " + std::to_string(m_names)); break;
      default: Line(text); break;
    }
  }

  void Statement(int depth) {
    m_body->cost += m_body->multiplier;
    const int kinds = depth > 0 ? 12 : 6;
    switch (m_c.Below(kinds)) {
      case 0: {
        const en_Kind kind = AnyKind();
        Simple("Debugout(\"" + NewName("p") + " \" .. " + Printable(Root([&] { return Value(kind, 2); }), kind) + ")");
        return;
      }
      case 1:
      case 2: {
        if (m_c.Chance(25) && Redeclare()) return;
        const en_Kind kind = AnyKind();
        const std::string name = NewName("v");
        // A local without a value is nil, also where a loop set it before.
        if (kind == en_Kind::MAYBE && m_c.Chance(40)) {
          Simple("local " + name);
        } else {
          Simple("local " + name + " = " + Root([&] { return Value(kind, 2); }));
        }
        m_body->locals.push_back({name, kind});
        return;
      }
      case 3:
      case 4: {
        const en_Kind kind = AnyKind();
        if (const st_Var* v = PickVar(kind, true)) Simple(v->name + " = " + Root([&] { return Value(kind, 2); }));
        return;
      }
      case 5: {
        MultipleAssignment();
        return;
      }
      case 6:
      case 7: {
        Line("if " + Root([&] { return Bool(2).text; }) + " then");
        Block(depth - 1, 3);
        while (m_c.Chance(25)) {
          Line("elseif " + Root([&] { return Bool(2).text; }) + " then");
          Block(depth - 1, 2);
        }
        if (m_c.Chance(50)) {
          Line("else");
          Block(depth - 1, 2);
        }
        Line("end");
        return;
      }
      case 8: {
        While(depth);
        return;
      }
      case 9: {
        if (m_body->function) {
          const std::string ret = Root([&] { return Return(); });
          Line("if " + Root([&] { return Bool(1).text; }) + " then");
          ++m_body->indent;
          Line(ret);
          --m_body->indent;
          Line("end");
        } else {
          CallStatement();
        }
        return;
      }
      case 10: {
        Line("do");
        Block(depth - 1, 3);
        Line("end");
        return;
      }
      default: {
        if (m_body->function && !m_body->noCalls && !m_body->shadows && m_body->loops == 0 && m_body->indent == 1 &&
            m_c.Chance(50))
          Nested();
        else
          CallStatement();
        return;
      }
    }
  }

  // "local v = v op x": a local or parameter declared again, or in a function a global, its value
  // read from the one it shadows. Only at the top of a function's body (or of the program), outside
  // loops: KRX's local names its variable to the end of the function, Lua's only to the end of its
  // block. False when there is none to take.
  bool Redeclare() {
    if (m_body->indent != (m_body->function ? 1 : 0) || m_body->loops) return false;
    std::vector<st_Var> vars;
    for (const std::vector<st_Var>* list : {&m_body->params, &m_body->locals, &m_globals}) {
      if (list == &m_globals && !m_body->function) continue;
      for (const st_Var& v : *list)
        if (!v.fixed && v.kind != en_Kind::MAYBE) vars.push_back(v);
    }
    if (vars.empty()) return false;
    const st_Var v = vars[size_t(m_c.Below(int(vars.size())))];
    const std::string value = Root([&] {
      switch (v.kind) {
        case en_Kind::NUM: return "Wrap(" + v.name + " + " + Atom(Num(1)) + ")";
        case en_Kind::FLT: return "WrapF(" + v.name + " - " + Atom(Flt(1)) + ")";
        case en_Kind::STR: return "(" + v.name + " .. " + Str(1) + ")";
        default: return "not " + v.name;
      }
    });
    Simple("local " + v.name + " = " + value);
    if (IsGlobalName(v.name)) {
      // A function nested after it would see the local in Lua, the global in KRX.
      m_body->shadows = true;
      m_body->locals.push_back(v);
    }
    return true;
  }

  // A call whose value is dropped; now and then through a local holding the function.
  void CallStatement() {
    const st_Function* f = PickFunction(AnyKind());
    if (!f) return;
    const std::string call = Root([&] { return Call(*f, 2); });
    if (!m_c.Chance(20)) {
      Simple(call);
      return;
    }
    const std::string holder = NewName("f");
    Simple("local " + holder + " = " + f->name);
    Simple("Debugout(\"" + holder + " \" .. " + Printable(holder + call.substr(f->name.size()), f->result) + ")");
  }

  // "a, b = x, y" (and "local a, b = x, y"): the values are all taken before any is stored, so
  // "a, b = b, a" swaps; a name left without a value gets nil, a value left without a name is
  // still evaluated.
  void MultipleAssignment() {
    const bool declare = m_c.Below(2) == 0;
    std::vector<const st_Var*> targets;
    std::vector<st_Var> declared;
    const int n = 2 + m_c.Below(2);
    std::vector<en_Kind> kinds;
    for (int i = 0; i < n; ++i) {
      if (declare) {
        declared.push_back({NewName("v"), AnyKind()});
        kinds.push_back(declared.back().kind);
      } else {
        const st_Var* v = PickVar(AnyKind(), true);
        // Each name once: Lua leaves open which of two stores to one name comes last (a global
        // and the local that shadows it are one name).
        if (!v || std::find_if(targets.begin(), targets.end(), [&](const st_Var* t) { return t->name == v->name; }) !=
                      targets.end())
          continue;
        targets.push_back(v);
        kinds.push_back(v->kind);
      }
    }
    if (kinds.size() < 2) return;
    // Fewer values than names only for names that may hold nil.
    size_t values = kinds.size();
    if (kinds.back() == en_Kind::MAYBE && m_c.Chance(30)) --values;
    std::string names, list;
    for (size_t i = 0; i < kinds.size(); ++i) {
      if (i) names += ", ";
      names += declare ? declared[i].name : targets[i]->name;
    }
    list = Root([&] {
      std::string text;
      for (size_t i = 0; i < values; ++i) {
        if (i) text += ", ";
        // A swap now and then: the values are read before any name is written.
        const st_Var* other = declare ? nullptr : PickVar(kinds[i], false);
        text += other && m_c.Chance(40) ? other->name : Value(kinds[i], 1);
      }
      return text;
    });
    Simple((declare ? "local " : "") + names + " = " + list);
    for (const st_Var& v : declared) m_body->locals.push_back(v);
  }

  void While(int depth) {
    const std::string counter = NewName("i");
    const int bound = 1 + m_c.Below(4);
    Line("local " + counter + " = 0");
    m_body->locals.push_back({counter, en_Kind::NUM, true});
    std::string condition = "(" + counter + " < " + std::to_string(bound) + ")";
    if (m_c.Chance(25)) condition = "(" + condition + " and " + Root([&] { return Atom(Bool(1)); }) + ")";
    Line("while " + condition + " do");
    ++m_body->loops;
    const int64_t multiplier = m_body->multiplier;
    m_body->multiplier *= bound;
    const bool breakFirst = m_c.Chance(20);
    if (breakFirst) {
      ++m_body->indent;
      Line("if " + Root([&] { return Bool(1).text; }) + " then break end");
      --m_body->indent;
    }
    Block(depth - 1, 3);
    ++m_body->indent;
    if (!breakFirst && m_c.Chance(30)) Line("if " + Root([&] { return Bool(1).text; }) + " then break end");
    if (m_risky && m_c.Chance(15)) {
      // A "%" by zero in some iteration (a divisor that would turn negative is never reached).
      const std::string target = "local " + NewName("v");
      Line(target + " = (" + counter + " + " + std::to_string(m_c.Below(5)) + ") % (" +
           std::to_string(m_c.Below(bound)) + " - " + counter + ")");
    }
    Line(counter + " = " + counter + " + 1");
    --m_body->indent;
    m_body->multiplier = multiplier;
    --m_body->loops;
    Line("end");
  }

  // A function nested in the body: it sees its parameters and the globals (KRX does not close
  // over the locals of the function around it), and is called only after its definition.
  void Nested() {
    st_Function f;
    f.name = NewName("N");
    st_Body body;
    body.function = true;
    body.noCalls = true;
    body.result = en_Kind::NUM;
    body.indent = m_body->indent + 1;
    const int params = 1 + m_c.Below(2);
    std::string header = "function " + f.name + "(";
    for (int i = 0; i < params; ++i) {
      const std::string name = NewName("b");
      header += (i ? ", " : "") + name;
      body.params.push_back({name, en_Kind::NUM});
      f.params.push_back(en_Kind::NUM);
    }
    Line(header + ")");
    st_Body* outer = m_body;
    m_body = &body;
    if (m_c.Chance(50)) Statement(0);
    Line("return " + StoredNum(2));
    m_body = outer;
    Line("end");
    f.result = en_Kind::NUM;
    f.cost = 1 + body.cost;
    m_body->nested.push_back(f);
  }

  void Function() {
    st_Function f;
    f.name = NewName("F");
    static const en_Kind kResults[] = {en_Kind::NUM,   en_Kind::STR,  en_Kind::BOOL,
                                       en_Kind::MAYBE, en_Kind::NONE, en_Kind::FLT};
    f.result = kResults[m_c.Below(6)];
    st_Body body;
    body.function = true;
    body.result = f.result;
    body.callable = m_functions.size();
    const int params = m_c.Below(4);
    std::string header = "function " + f.name + "(";
    for (int i = 0; i < params; ++i) {
      const std::string name = NewName("a");
      const en_Kind kind = AnyKind();
      header += (i ? ", " : "") + name;
      body.params.push_back({name, kind});
      f.params.push_back(kind);
    }
    m_out += header + ")\n";
    m_body = &body;
    Block(2, 5);
    ++body.indent;
    // A function with a value ends on a return of it; one without ends on a bare return, or falls
    // off its end.
    if (f.result == en_Kind::NONE || f.result == en_Kind::MAYBE) {
      if (m_c.Chance(40)) Line(f.result == en_Kind::MAYBE && m_c.Chance(50) ? "return " + Maybe(2) : "return");
    } else {
      Line("return " + Root([&] { return Value(f.result, 2); }));
    }
    m_body = nullptr;
    m_out += "end\n";
    f.cost = body.cost + 1;
    m_functions.push_back(f);
  }

  // Recursion on a depth of at most 4: down once (R(d - 1, x) + x) or twice (R(d - 1) + R(d - 2)).
  void Recursive() {
    st_Function f;
    f.name = NewName("R");
    f.result = en_Kind::NUM;
    f.params = {en_Kind::NUM, en_Kind::NUM};
    f.recursive = true;
    st_Body body;
    body.function = true;
    body.result = en_Kind::NUM;
    body.noCalls = true;
    body.indent = 1;
    const std::string d = NewName("d"), x = NewName("a");
    body.params = {{d, en_Kind::NUM, true}, {x, en_Kind::NUM}};
    m_out += "function " + f.name + "(" + d + ", " + x + ")\n";
    m_body = &body;
    Line("if " + d + " <= 0 then return " + StoredNum(2) + " end");
    const bool twice = m_c.Below(2);
    if (twice)
      Line("return Wrap(" + f.name + "(" + d + " - 1, " + x + ") + " + f.name + "(" + d + " - 2, " + StoredNum(1) +
           "))");
    else
      Line("return Wrap(" + f.name + "(" + d + " - 1, " + StoredNum(2) + ") + " + StoredNum(1) + ")");
    m_body = nullptr;
    m_out += "end\n";
    f.cost = twice ? 30 : 10;
    m_functions.push_back(f);
  }

  cl_Choices& m_c;
  std::string m_out;
  std::vector<st_Var> m_globals;
  std::vector<st_Function> m_functions;
  st_Body* m_body = nullptr;
  int m_names = 0;
  std::set<std::string> m_volatile;  // the globals some function writes
  bool m_calls = false;              // the expression being made calls a function
  bool m_volatileRead = false;       // ... and reads one of those globals
  bool m_forbidCalls = false;
  bool m_risky = false;  // the program may fail: a "%" by zero, arithmetic on nil
};

}  // namespace

std::string GenerateProgram(cl_Choices& choices) { return cl_Generator(choices).Program(); }

}  // namespace krxlua
