/*
 * Tests the walker that tells whether an expression holds a node of a given kind. One test runs a
 * table of kinds and expressions, with a new walker for each row, and the other puts several
 * expressions to a single walker.
 */
#include "model/walkers/contains.hpp"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "model/walker_test_support.hpp"

namespace ridaz {
namespace model {
namespace {

using testing_support::text;
using testing_support::WalkerTest;

class CheckContainsWalkerTest : public WalkerTest {};

TEST_F(CheckContainsWalkerTest, FindsAKindAnywhereExceptInsideSymbols) {
  Node* forall = ef.make_forall({p_param}, {x});
  Node* time = ef.make_time_anchor();
  // The kind may be the root itself or lie deep below connectives, in a set, in an interval or
  // among fluent arguments. Related kinds stay apart: a start anchor is no time anchor.
  const std::vector<std::tuple<ExpressionKind, Node*, bool>> cases = {
      {FORALL, ef.make_and(y, forall), true},
      {FORALL, ef.make_and(y, x), false},
      {FORALL, forall, true},
      // The arguments of an unresolved symbol are not searched.
      {FORALL, ef.make_unresolved_symbol("s", {forall}), false},
      {TIME_ANCHOR, time, true},
      {TIME_ANCHOR, ef.make_increase(n, ef.make_times(time, integer_constant(2))), true},
      {TIME_ANCHOR, ef.make_start_anchor(), false},
      {OR, ef.make_not(ef.make_and(x, ef.make_or(y, z))), true},
      {OR, ef.make_set_constant({ef.make_or(y, z)}), true},
      {CONTAINS,
       ef.make_temporal_expression(
           ef.make_closed_interval(ef.make_start_anchor(), ef.make_end_anchor()),
           ef.make_contains(x, nullptr, "")),
       true},
      {END_ANCHOR, ef.make_point_interval(ef.make_end_anchor()), true},
      {DURATION_ANCHOR, ef.make_fluent_reference(f_fluent, {ef.make_duration_anchor()}), true},
      {INTEGER_CONSTANT, ef.make_and({}), false},
  };
  for (const auto& c : cases) {
    // The kind is fixed at construction, so each row needs its own walker.
    CheckContainsWalker walker(env, std::get<0>(c));
    EXPECT_EQ(walker(std::get<1>(c)), std::get<2>(c)) << text(std::get<1>(c));
  }
}

TEST_F(CheckContainsWalkerTest, OneWalkerServesManyExpressions) {
  CheckContainsWalker walker(env, OR);
  Node* disjunction = ef.make_or(x, y);
  EXPECT_TRUE(walker(ef.make_and(disjunction, z)));
  EXPECT_TRUE(walker(ef.make_not(disjunction)));
  // The earlier answers were true, and they must not carry over to an expression without the
  // disjunction.
  EXPECT_FALSE(walker(ef.make_not(z)));
}

}  // namespace
}  // namespace model
}  // namespace ridaz
