/*
 * Tests the walker that rebuilds an expression from its rewritten children. Used alone it must
 * give back the node it was given, apart from sums and products, which it turns into chains of two
 * operands. A small derived walker then changes one reference, which shows that each operation
 * really uses the rewritten children and not the original ones. All comparisons are by node
 * pointer and rely on the factory returning one node for equal content.
 */
#include "model/walkers/expression_identity.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/objects/action.hpp"
#include "model/walker_test_support.hpp"

namespace ridaz {
namespace model {
namespace {

using testing_support::text;
using testing_support::WalkerTest;

// Replaces one fluent reference by another and rebuilds everything else
// through the inherited operations.
class Renaming : public ExpressionIdentity {
 public:
  // Both nodes are only borrowed. They belong to the factory of the environment, which has to
  // outlive the walker.
  Renaming(Environment& env, Node* from, Node* to) : ExpressionIdentity(env), from(from), to(to) {}
  // Comparing pointers is enough, as equal references are one node. Other references go to the
  // inherited operation, which rewrites their arguments: with x renamed to z, f(x) is not the
  // searched node but still becomes f(z).
  Node* walk_fluent_reference(Node* n) const override {
    return n == from ? to : ExpressionIdentity::walk_fluent_reference(n);
  }
  Node* from;
  Node* to;
};

class ExpressionIdentityTest : public WalkerTest {
 protected:
  // Needed for the action status expression, which names an action as well as an instance.
  std::shared_ptr<ActionImpl> act =
      std::make_shared<ActionImpl>(env, "act", std::vector<std::string>{}, false);
  std::shared_ptr<ConstantImpl> c_constant = constant("c", numeric, 1);
  Node* one = integer_constant(1);
  Node* start = ef.make_start_anchor();
  Node* end = ef.make_end_anchor();
  // Declared after its two bounds because its initializer reads them.
  Node* all = ef.make_closed_interval(start, end);
};

// One expression of every kind whose shape the identity keeps.
TEST_F(ExpressionIdentityTest, ReturnsTheSameNodeWithoutLongSumsOrProducts) {
  // Sums and products appear here with two operands only, since longer or shorter ones change
  // shape. The other connectives keep any number, such as the three operands of the first
  // conjunction.
  const std::vector<Node*> expressions = {
      ef.make_and({x, y, z}),
      ef.make_and({}),
      ef.make_or({x}),
      ef.make_not(x),
      ef.make_imply(x, y),
      ef.make_iff(x, y),
      ef.make_equals(n, one),
      ef.make_lt(n, one),
      ef.make_le(n, one),
      ef.make_gt(n, one),
      ef.make_ge(n, one),
      ef.make_div(n, one),
      ef.make_minus(n, one),
      ef.make_sqrt(n, one),
      ef.make_times(n, one),
      ef.make_plus(n, one),
      ef.make_in(a, ef.make_set_constant({a, b})),
      ef.make_subset(x, y),
      ef.make_union(x, y),
      ef.make_intersection(x, y),
      ef.make_difference(x, y),
      ef.make_set_constant({}),
      ef.make_assign(n, one),
      ef.make_increase(n, one),
      ef.make_decrease(n, one),
      ef.make_in_assign(ef.make_duration_anchor(), ef.make_closed_interval(one, n)),
      ef.make_open_interval(start, end),
      ef.make_left_open_interval(start, end),
      ef.make_right_open_interval(start, end),
      ef.make_point_interval(end),
      ef.make_temporal_expression(all, ef.make_assign(n, one)),
      ef.make_time_anchor(),
      ef.make_duration_anchor(),
      ef.make_scoping(a, x),
      tru,
      fls,
      rational_constant(1, 2),
      ef.make_unresolved_symbol("s", {x}),
      ef.make_fluent_reference(f_fluent, {a}),
      ef.make_constant_reference(c_constant, {a}),
      p,
      a,
      ef.make_label_reference("l"),
      ef.make_action_status_is(a_instance, act, "s"),
      ef.make_contains(x, nullptr, ""),
      ef.make_contains(x, n, "l"),
      ef.make_forall({p_param}, {x, y}),
  };
  ExpressionIdentity identity(env);
  // Equality of pointers is stricter than equality of text: a rebuilt node has to be the existing
  // one.
  for (Node* e : expressions) EXPECT_EQ(identity(e), e) << text(e);
}

TEST_F(ExpressionIdentityTest, SumsAndProductsBecomeBinaryChains) {
  ExpressionIdentity identity(env);
  // The chain leans to the left: x * y * z becomes (x * y) * z, and the order of the operands is
  // kept.
  EXPECT_EQ(identity(ef.make_times({x, y, z})), ef.make_times(ef.make_times(x, y), z));
  EXPECT_EQ(identity(ef.make_plus({x, y, z, n})),
            ef.make_plus(ef.make_plus(ef.make_plus(x, y), z), n));
  // A single operand leaves nothing to combine, so the operand itself is the result and the sum
  // around it disappears.
  EXPECT_EQ(identity(ef.make_plus({x})), x);
  EXPECT_EQ(identity(ef.make_times({x})), x);
}

// Without operands there is nothing to start the chain from: the neutral
// element stands for the empty sum and product.
TEST_F(ExpressionIdentityTest, EmptySumAndProductGiveTheirNeutralElement) {
  ExpressionIdentity identity(env);
  EXPECT_EQ(identity(ef.make_plus({})), integer_constant(0));
  EXPECT_EQ(identity(ef.make_times({})), integer_constant(1));
}

TEST_F(ExpressionIdentityTest, RebuildsEveryKindOverRewrittenChildren) {
  // One walker serves all the pairs below, so x has to become z in each place where it occurs,
  // twice in the first conjunction.
  Renaming rename(env, x, z);
  Node* fx = ef.make_fluent_reference(f_fluent, {x});
  // Operands other than x show that unaffected children stay in position. The sum of three is
  // rewritten and chained in one pass: x + y + x gives (z + y) + z.
  const std::vector<std::pair<Node*, Node*>> cases = {
      {ef.make_and({x, y, x}), ef.make_and({z, y, z})},
      {ef.make_or({y, x}), ef.make_or({y, z})},
      {ef.make_not(x), ef.make_not(z)},
      {ef.make_iff(x, y), ef.make_iff(z, y)},
      {ef.make_set_constant({x}), ef.make_set_constant({z})},
      {ef.make_plus({x, y, x}), ef.make_plus(ef.make_plus(z, y), z)},
      {ef.make_left_open_interval(x, y), ef.make_left_open_interval(z, y)},
      {ef.make_right_open_interval(x, y), ef.make_right_open_interval(z, y)},
      {ef.make_open_interval(x, y), ef.make_open_interval(z, y)},
      {ef.make_closed_interval(x, y), ef.make_closed_interval(z, y)},
      {ef.make_point_interval(x), ef.make_point_interval(z)},
      {ef.make_contains(x, nullptr, "l"), ef.make_contains(z, nullptr, "l")},
      {ef.make_contains(y, x, ""), ef.make_contains(y, z, "")},
      {ef.make_forall({p_param}, {x}), ef.make_forall({p_param}, {z})},
      {fx, ef.make_fluent_reference(f_fluent, {z})},
      {ef.make_constant_reference(c_constant, {x}), ef.make_constant_reference(c_constant, {z})},
      {ef.make_scoping(x, y), ef.make_scoping(z, y)},
      {ef.make_temporal_expression(all, x), ef.make_temporal_expression(all, z)},
      // A symbol keeps its arguments whatever values they received.
      {ef.make_unresolved_symbol("s", {x}), ef.make_unresolved_symbol("s", {x})},
  };
  for (const auto& c : cases) EXPECT_EQ(rename(c.first), c.second) << text(c.first);
}

}  // namespace
}  // namespace model
}  // namespace ridaz
