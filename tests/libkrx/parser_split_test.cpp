// An expression is split at the operator that binds least (ScriptGrExp::_FindOperation), then each
// part the same way down to the operands. The parser makes that tree in one pass over the
// operators, moving only the shorter side of each split, so that a long chain costs its length and
// not its square; its trees must be those of the search repeated level by level, for every mix of
// binary, prefix and postfix operators and of the two groupings.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "KRX/compiler/ScriptGrExp.h"
#include "KRX/compiler/SyntaxNode.h"
#include "KRX/compiler/Lexer.h"
#include "KRX/ScriptSystem.h"

namespace {

using KRX::SyntaxNode;
using KRX::SyntaxNodePtr;

bool IsOperator(const SyntaxNode* n) {
  return n->GetType() >= KRX::OT_SYS && n->GetType() <= KRX::OT_POSTFIX && n->GetPriority() >= 0;
}

// The nodes of one expression level in their written order: the operators and operands its split
// put under operator and "val" nodes, taken out of them again.
void Flatten(SyntaxNode* node, std::vector<SyntaxNodePtr>& out) {
  SyntaxNode* val0 = nullptr;
  for (SyntaxNode* c = node->GetFirstChild(); c; c = c->GetNext())
    if (c->GetType() == KRX::OT_VAL && c->GetValue().GetRawInt() == 0) val0 = c;
  std::vector<SyntaxNodePtr> children;
  for (SyntaxNode* c = node->GetFirstChild(); c; c = c->GetNext()) children.emplace_back(c);
  if (!val0) {
    for (const SyntaxNodePtr& c : children) out.push_back(c);
    return;
  }
  SyntaxNode* op = val0->GetPrev() && IsOperator(val0->GetPrev()) ? val0->GetPrev() : node->GetFirstChild();
  switch (op->GetType()) {
    case KRX::OT_BINARY:
      Flatten(val0, out);
      out.emplace_back(op);
      Flatten(val0->GetNext(), out);
      break;
    case KRX::OT_PREFIX:
      for (const SyntaxNodePtr& c : children)
        if (c.get() != val0) out.push_back(c);
      Flatten(val0, out);
      break;
    default:  // postfix: the operand, the operator, what stood after it
      Flatten(val0, out);
      for (const SyntaxNodePtr& c : children)
        if (c.get() != val0) out.push_back(c);
      break;
  }
}

// The split as a search repeated at every level.
void SplitBySearch(SyntaxNode* node) {
  SyntaxNode* root = KRX::ScriptGrExp::_FindOperation(node);
  if (!root) return;
  auto makeVal = [&](int which) {
    SyntaxNodePtr val = SyntaxNode::MakeLasting(KRX::OT_VAL, 0, nullptr, root->GetLine());
    val->SetValue(KRX::Var(which));
    return val;
  };
  SyntaxNodePtr first = makeVal(0);
  if (root->GetType() == KRX::OT_PREFIX) {
    while (root->GetNext()) SyntaxNode::AppendChild(first.get(), root->GetNext());
    SyntaxNode::AppendChild(node, first.get());
    SplitBySearch(first.get());
    return;
  }
  while (node->GetFirstChild() != root) SyntaxNode::AppendChild(first.get(), node->GetFirstChild());
  if (root->GetType() == KRX::OT_POSTFIX) {
    SyntaxNode::AppendChild(node, first.get());
    SplitBySearch(first.get());
    return;
  }
  SyntaxNodePtr second = makeVal(1);
  while (root->GetNext()) SyntaxNode::AppendChild(second.get(), root->GetNext());
  SyntaxNode::AppendChild(node, first.get());
  SyntaxNode::AppendChild(node, second.get());
  SplitBySearch(first.get());
  SplitBySearch(second.get());
}

// Every expression node of the tree, compared with the split by search of its level.
int CompareEveryExpression(const SyntaxNode* node) {
  int compared = 0;
  for (const SyntaxNode* c = node->GetFirstChild(); c; c = c->GetNext()) {
    if (c->GetType() == KRX::OT_EXP) {
      SyntaxNodePtr copy = c->Clone(true);
      std::vector<SyntaxNodePtr> flat;
      Flatten(copy.get(), flat);
      SyntaxNodePtr level = c->Clone(false);
      for (const SyntaxNodePtr& n : flat) SyntaxNode::AppendChild(level.get(), n.get());
      SplitBySearch(level.get());
      // Its children, which Dump gives from the first on along the chain.
      std::string own, reference;
      SyntaxNode::Dump(c->GetFirstChild(), own, 2);
      SyntaxNode::Dump(level->GetFirstChild(), reference, 2);
      EXPECT_EQ(own, reference);
      ++compared;
    }
    compared += CompareEveryExpression(c);
  }
  return compared;
}

// Lexes and parses source, which must outlive unit, into unit's tree.
bool Parse(KRX::SyntaxUnit& unit, const std::string& source) {
  unit.m_fileName = "t.krx";
  unit.m_moduleName = "t";
  unit.m_source = source.c_str();
  KRX::TokenStream stream(unit);
  if (!stream.Scan()) return false;
  unit.m_tokens = stream.MakeList();
  return KRX::ScriptGrExp::Parse(unit);
}

std::string RandomExpression(std::mt19937& random, int depth) {
  static const char* const kOperands[] = {"a", "b", "1", "\"s\"", "f(a, b + 1)", "(a - b)", "a[b + 2]", "g()"};
  static const char* const kBinary[] = {" + ", " - ", " * ", " / ", " % ", " == ", " < ", " >= ", " && ",
                                        " || ", " = ",  " += ", " .. ", " & ", " << ", " != ", " -= "};
  static const char* const kPrefix[] = {"-", "!", "++", "~"};
  static const char* const kPostfix[] = {"++", "--"};
  std::string text;
  const int operands = 1 + int(random() % (depth > 0 ? 7 : 2));
  for (int i = 0; i < operands; ++i) {
    if (i) text += kBinary[random() % 17];
    if (random() % 4 == 0) text += kPrefix[random() % 4];
    if (depth > 0 && random() % 5 == 0)
      text += "(" + RandomExpression(random, depth - 1) + ")";
    else
      text += kOperands[random() % 8];
    if (random() % 6 == 0) text += kPostfix[random() % 2];
  }
  return text;
}

TEST(ExpressionSplit, TreesAreThoseOfTheSearchRepeatedAtEveryLevel) {
  KRX::ScriptSystem::Init();
  std::mt19937 random(132);
  int compared = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string source = "function void F(auto a, auto b) {\n  " + RandomExpression(random, 2) + ";\n}\n";
    KRX::SyntaxUnit unit;
    if (!Parse(unit, source)) continue;  // a mix the parser refuses (a postfix operator on a call)
    SCOPED_TRACE(source);
    compared += CompareEveryExpression(unit.m_tree.get());
  }
  // Most mixes parse; each gives a few expressions (arguments, indexes and groups among them).
  EXPECT_GT(compared, 1000);
  KRX::ScriptSystem::Shutdown();
}

// A chain of 400 operators (the deepest an expression may nest) and its mirror, an assignment
// chain grouping right to left, split the same way too.
TEST(ExpressionSplit, LongChainsOfEitherGroupingSplitAsTheSearchDoes) {
  KRX::ScriptSystem::Init();
  for (const char* op : {" .. ", " = ", " + "}) {
    std::string source = "function void F(auto a) {\n  a";
    for (int i = 0; i < 390; ++i) source += op + std::string(i % 3 ? "a" : "-a");
    source += ";\n}\n";
    KRX::SyntaxUnit unit;
    ASSERT_TRUE(Parse(unit, source)) << op;
    EXPECT_GE(CompareEveryExpression(unit.m_tree.get()), 1) << op;
  }
  KRX::ScriptSystem::Shutdown();
}

}  // namespace
