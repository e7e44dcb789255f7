/*
 * Tests a walker that memoises its results in pages, addressed through node ids. One test runs the
 * same simplifier with the paged memo and with the map memo over the same nodes and compares the
 * resulting pointers, which can match because both work in one environment. The other drives the
 * memo calls directly, from a lookup before storing to a store after clearing.
 */
#include "model/walkers/paged_memo_walker.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/errors.hpp"
#include "model/walker_test_support.hpp"
#include "model/walkers/expression_identity.hpp"
#include "model/walkers/expression_simplifier.hpp"

namespace ridaz {
namespace model {
namespace {

using testing_support::text;
using testing_support::WalkerTest;

class PagedMemoWalkerTest : public WalkerTest {};

// Rewrites every negation to null: a value a page cannot hold.
class NullNegations : public ExpressionIdentity {
 public:
  using ExpressionIdentity::ExpressionIdentity;
  Node* walk_not(Node*) const override { return nullptr; }
};

// Over nodes whose ids span several pages, one walker gives what a walker
// with the map memo gives, and a value handed out early stays in place as
// later pages are made.
TEST_F(PagedMemoWalkerTest, SimplifiesAsTheMapWalkerAcrossPages) {
  PagedMemoWalker<ExpressionSimplifier> paged(env);
  ExpressionSimplifier plain(env);
  Node* first = ef.make_and(x, ef.make_boolean_constant(true));
  paged(first);
  Node* const& held = paged.memoized_value(first);
  EXPECT_EQ(held, x);
  std::vector<Node*> expressions;
  const long count = 3 * static_cast<long>(PagedMemoWalker<ExpressionSimplifier>::kPageSize);
  for (long i = 0; i < count; ++i) {
    expressions.push_back(ef.make_plus(integer_constant(i), integer_constant(1)));
  }
  expressions.push_back(ef.make_or(ef.make_boolean_constant(false), ef.make_not(ef.make_not(y))));
  for (Node* e : expressions) EXPECT_EQ(paged(e), plain(e)) << text(e);
  // Already walked above, so this is a repeated lookup; with a count of 300, entry 150 is 150 + 1
  // and folds to 151.
  EXPECT_EQ(paged(expressions[count / 2]), integer_constant(count / 2 + 1));
  EXPECT_EQ(held, x);
  EXPECT_EQ(&held, &paged.memoized_value(first));
  // Guards the premise: without an id gap of over two pages, held would not have been tested
  // against new pages.
  EXPECT_GT(expressions.back()->id - first->id,
            2 * PagedMemoWalker<ExpressionSimplifier>::kPageSize);
}

TEST_F(PagedMemoWalkerTest, KeepsNullAndFirstValuesAndForgetsAllOnClear) {
  PagedMemoWalker<NullNegations> walker(env);
  Node* negation = ef.make_not(x);
  Node* conjunction = ef.make_and(x, y);
  EXPECT_FALSE(walker.is_memoized(negation));
  // Reading an unstored value throws instead of returning null, since null is a legitimate result.
  EXPECT_THROW(walker.memoized_value(conjunction), RidazError);
  EXPECT_EQ(walker(negation), nullptr);
  EXPECT_TRUE(walker.is_memoized(negation));
  // The first value wins, and null counts as one, so y is dropped.
  walker.do_memoize_value(negation, y);
  EXPECT_EQ(walker.memoized_value(negation), nullptr);
  EXPECT_EQ(walker(conjunction), conjunction);
  walker.do_memoize_value(conjunction, z);
  EXPECT_EQ(walker.memoized_value(conjunction), conjunction);
  walker.clear_memoization();
  EXPECT_FALSE(walker.is_memoized(negation));
  EXPECT_FALSE(walker.is_memoized(conjunction));
  walker.do_memoize_value(conjunction, z);
  EXPECT_EQ(walker.memoized_value(conjunction), z);
}

}  // namespace
}  // namespace model
}  // namespace ridaz
