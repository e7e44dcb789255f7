#include "model/walkers/dense_contains_walker.hpp"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "core/errors.hpp"
#include "model/walker_test_support.hpp"

namespace ridaz {
namespace model {
namespace {

using testing_support::text;
using testing_support::WalkerTest;

class DenseContainsWalkerTest : public WalkerTest {};

// One walker per kind over every expression, in turn: the answers are those
// of the hash-map walker, whatever the memo learnt from earlier expressions.
TEST_F(DenseContainsWalkerTest, AnswersAsTheMapWalkerOverManyExpressions) {
  Node* forall = ef.make_forall({p_param}, {x});
  Node* disjunction = ef.make_or(y, z);
  const std::vector<Node*> expressions = {
      ef.make_and(y, forall),
      ef.make_and(y, x),
      ef.make_unresolved_symbol("s", {forall}),
      ef.make_not(ef.make_and(x, disjunction)),
      ef.make_not(disjunction),
      disjunction,
      ef.make_increase(n, ef.make_times(ef.make_time_anchor(), integer_constant(2))),
      ef.make_point_interval(ef.make_end_anchor()),
      ef.make_fluent_reference(f_fluent, {ef.make_duration_anchor()}),
      ef.make_set_constant({disjunction}),
      ef.make_and({}),
  };
  int found = 0;
  for (ExpressionKind kind : {FORALL, OR, TIME_ANCHOR, END_ANCHOR, DURATION_ANCHOR, AND, NOT}) {
    DenseContainsWalker dense(env, kind);
    for (Node* e : expressions) {
      const bool expected = CheckContainsWalker(env, kind)(e);
      EXPECT_EQ(dense(e), expected) << text(e);
      // A second question about the same node reads the memo.
      EXPECT_EQ(dense(e), expected) << text(e);
      EXPECT_TRUE(dense.is_memoized(e));
      EXPECT_EQ(dense.contains(e), expected) << text(e);
      // Asked first through the memo's front door, a fresh walker walks.
      EXPECT_EQ(DenseContainsWalker(env, kind).contains(e), expected) << text(e);
      found += expected ? 1 : 0;
    }
  }
  // Both answers met, so the memo stores each of them.
  EXPECT_GT(found, 0);
  EXPECT_LT(found, 7 * static_cast<int>(expressions.size()));
}

TEST_F(DenseContainsWalkerTest, KeepsTheFirstValueAndForgetsAllOnClear) {
  DenseContainsWalker walker(env, OR);
  Node* disjunction = ef.make_or(x, y);
  Node* conjunction = ef.make_and(x, y);
  EXPECT_FALSE(walker.is_memoized(conjunction));
  EXPECT_THROW(walker.memoized_value(conjunction), RidazError);
  EXPECT_TRUE(walker(disjunction));
  walker.do_memoize_value(disjunction, false);
  EXPECT_TRUE(walker.memoized_value(disjunction));
  EXPECT_FALSE(walker(conjunction));
  walker.clear_memoization();
  EXPECT_FALSE(walker.is_memoized(disjunction));
  EXPECT_FALSE(walker.is_memoized(conjunction));
  EXPECT_TRUE(walker(ef.make_not(disjunction)));
}

}  // namespace
}  // namespace model
}  // namespace ridaz
