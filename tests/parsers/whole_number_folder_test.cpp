/*
 * Checks which constant expressions WholeNumberFolder recognises as zero. Two number kinds matter:
 * dividing whole numbers truncates toward zero, while an exact rational operand keeps the division
 * exact. The fixture builds expression nodes in its own environment, and the tests ask is_zero()
 * about them, first by table and then on a very deep chain.
 */
#include "parsers/whole_number_folder.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/numbers.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"

namespace {

using ridaz::Node;

class WholeNumberFolderTest : public ::testing::Test {
 protected:
  Node* whole(long v) { return ef.make_integer_constant(ridaz::integer(v)); }
  // The node stays of the rational kind even when the value is whole, so exact(79) divided by
  // whole(2) is 39.5 where whole(79) gives 39.
  Node* exact(long n, long d = 1) { return ef.make_rational_constant(ridaz::rational(n, d)); }
  Node* div(Node* a, Node* b) { return ef.make_div(a, b); }
  Node* minus(Node* a, Node* b) { return ef.make_minus(a, b); }
  Node* plus(Node* a, Node* b) { return ef.make_plus(std::vector<Node*>{a, b}); }
  Node* times(Node* a, Node* b) { return ef.make_times(std::vector<Node*>{a, b}); }

  static std::string text(Node* e) {
    std::ostringstream out;
    out << ridaz::print_expression{e};
    return out.str();
  }

  // Declared before the factory reference, which is bound to a member of this environment.
  ridaz::Environment env;
  ridaz::model::ExpressionFactory& ef = env.expression_factory;
  ridaz::WholeNumberFolder folder;
};

// A false answer covers two cases: the value is known and not zero, or there is no value because
// an unresolved name occurs. That is why x * 0 is expected to be false.
TEST_F(WholeNumberFolderTest, WholeNumbersStayWholeAtAnyDepth) {
  Node* x = ef.make_unresolved_symbol("x", {});
  const std::vector<std::pair<Node*, bool>> table = {
      {whole(0), true},
      {exact(0), true},
      {minus(whole(2), whole(2)), true},
      {div(whole(79), whole(2)), false},                        // 39
      {div(whole(4), div(whole(79), whole(2))), true},          // 4 / 39
      {div(div(whole(7), whole(2)), whole(4)), true},           // 3 / 4
      {div(whole(4), div(exact(79), whole(2))), false},         // 4 / 39.5
      {div(exact(4), div(whole(79), whole(2))), false},         // 4 / 39, exact
      {times(div(whole(1), whole(2)), exact(5, 2)), true},      // 0 * 2.5
      {plus(div(whole(-7), whole(2)), whole(3)), true},         // toward zero: -3 + 3
      {plus(div(whole(-7), whole(2)), whole(4)), false},        // 1
      {x, false},
      {times(x, whole(0)), false},                               // a name has no value
      {div(whole(4), div(whole(4), div(whole(79), x))), false},
  };
  for (const auto& entry : table) {
    EXPECT_EQ(folder.is_zero(entry.first), entry.second) << text(entry.first);
  }
}

TEST_F(WholeNumberFolderTest, ADeepChainFoldsWithoutRecursion) {
  // 1 - (1 - (1 - ... (1 - 1))): 0 for an even number of ones, else 1.
  Node* chain = whole(1);
  // The first round makes 1 - 1 = 0, the second 1 - 0 = 1, and so on. After 200000 rounds the
  // chain has 200001 ones and is worth 1. A recursive walk of that depth could exhaust the call
  // stack.
  for (int i = 0; i < 200000; ++i) chain = minus(whole(1), chain);
  EXPECT_FALSE(folder.is_zero(chain));
  EXPECT_TRUE(folder.is_zero(minus(whole(1), chain)));
  // After clearing, the whole chain has to be folded again from its innermost node, with the same
  // answer.
  folder.clear();
  EXPECT_TRUE(folder.is_zero(minus(whole(1), chain)));
}

}  // namespace
