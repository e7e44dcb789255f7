/*
 * Checks how a time point of an action is read into an anchor and a constant offset, and how
 * constraints on the duration narrow a pair of bounds. Both functions under test take expression
 * nodes built by the fixture's factory, and refuse what they cannot read with an InternalError
 * that prints the offending expression. Reading a time point returns a pair, while a constraint
 * changes the caller's lower and upper bound in place, so bounds gather over successive calls.
 */
#include "plans/duration_bounds.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.hpp"
#include "model/expressions/time_expression_fixture.hpp"

namespace ridaz {
namespace {

class DurationBoundsTest : public testing_support::TimeExpressionFixture {
 protected:
  // Initialised from the inherited f, which is ready by then because a base class is constructed
  // before the members of the derived one.
  Node* dur = f.make_duration_anchor();
};

TEST_F(DurationBoundsTest, TimingReadsTheAcceptedForms) {
  // The offset is counted away from the anchor into the action: forwards from the start, backwards
  // from the end. So start + 5 gives (true, 5), end - 2 gives (false, 2) and end + 2 gives (false,
  // -2). A bare number counts from the start.
  struct Case {
    Node* time;
    bool from_start;
    rational offset;
  } const cases[] = {
      {start, true, rational(0)},
      {end, false, rational(0)},
      {f.make_plus(start, i(5)), true, rational(5)},
      {f.make_plus(start, q(3, 2)), true, rational(integer(3), integer(2))},
      {f.make_minus(end, q(1, 2)), false, rational(integer(1), integer(2))},
      {f.make_minus(end, i(2)), false, rational(2)},
      {i(3), true, rational(3)},
      {q(7, 4), true, rational(integer(7), integer(4))},
      // Constant arithmetic is the number it folds to; two integers divide
      // as integers, as every evaluator divides them.
      {f.make_div(i(7), i(2)), true, rational(3)},
      {f.make_div(q(7), i(2)), true, rational(integer(7), integer(2))},
      {f.make_plus(i(3), q(1, 2)), true, rational(integer(7), integer(2))},
      {f.make_plus(start, f.make_div(i(1), i(2))), true, rational(0)},
      {f.make_plus(start, f.make_div(q(1), i(2))), true, rational(integer(1), integer(2))},
      {f.make_minus(end, f.make_times(q(1, 4), i(2))), false, rational(integer(1), integer(2))},
      {f.make_minus(end, f.make_minus(i(3), i(1))), false, rational(2)},
      // An offset of 0 on either side of an anchor, and the sum of an anchor
      // alone that simplifying start + 0 leaves, are the anchor.
      {f.make_minus(start, i(0)), true, rational(0)},
      {f.make_plus(i(0), start), true, rational(0)},
      {f.make_plus(q(0), start), true, rational(0)},
      {f.make_plus(i(0), end), false, rational(0)},
      {f.make_plus(std::vector<Node*>{start}), true, rational(0)},
      {f.make_plus(end, i(0)), false, rational(0)},
      {f.make_plus(end, f.make_minus(i(2), i(2))), false, rational(0)},
      {f.make_plus(std::vector<Node*>{end}), false, rational(0)},
      // Offsets on both sides of an anchor, or in an n-ary sum, add up.
      {f.make_plus(i(5), start), true, rational(5)},
      {f.make_plus({start, i(1), i(2)}), true, rational(3)},
      {f.make_plus(i(0), f.make_plus(i(0), start)), true, rational(0)},
      {f.make_plus(i(1), f.make_plus(i(1), start)), true, rational(2)},
      {f.make_minus(end, f.make_minus(i(0), i(0))), false, rational(0)},
      {f.make_plus(i(0), f.make_plus(i(0), end)), false, rational(0)},
      {f.make_plus(i(1), f.make_minus(end, i(2))), false, rational(1)},
      // A negative number written as such is read as it is.
      {f.make_plus(start, i(-1)), true, rational(-1)},
      // A point after the end lies a negative offset before it.
      {f.make_plus(end, i(2)), false, rational(-2)},
      {f.make_plus(i(1), end), false, rational(-1)},
      {f.make_plus({end, i(1), i(2)}), false, rational(-3)},
      {f.make_minus(end, i(-2)), false, rational(-2)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(printed(c.time));
    auto t = timing(f, c.time);
    EXPECT_EQ(t.first, c.from_start);
    EXPECT_EQ(t.second, c.offset);
  }
}

TEST_F(DurationBoundsTest, TimingRefusesOtherForms) {
  // Subtracting a non-zero number from the start is refused, although start + -1 is accepted with
  // offset -1. The other rows subtract an anchor, scale one, put the duration into the offset or
  // are no time point at all.
  Node* const refused[] = {
      f.make_minus(i(5), start),    f.make_minus(start, i(1)), f.make_plus(start, dur),
      f.make_minus(end, end),       f.make_minus(start, q(1, 2)), dur,
      f.make_boolean_constant(true), f.make_minus(i(0), start),
      f.make_plus(start, f.make_div(dur, i(2))), f.make_div(end, i(2)),
  };
  for (Node* time : refused) {
    SCOPED_TRACE(printed(time));
    try {
      timing(f, time);
      // Records the failure without leaving the loop, so the remaining forms are still tried.
      ADD_FAILURE() << "accepted";
    } catch (InternalError const& e) {
      EXPECT_EQ(std::string(e.what()),
                "InternalError: A time point of an action is start, end, start + c, end - c, "
                "end + c or a number c, not " +
                    printed(time));
    }
  }
}

TEST_F(DurationBoundsTest, BoundsTightenInOrder) {
  using B = Bound<rational>;
  struct Case {
    std::vector<Node*> constraints;
    B lower, upper;
  };
  // The starting bounds: a duration is at least 0, and an upper value of -1 means that there is no
  // upper bound yet. Code that reads an upper bound must test for that -1 first, since a plain
  // minimum of -1 and 7 would keep -1.
  B const no_lower{rational(0), false}, no_upper{rational(-1), false};
  // At equal values the strict bound wins in either order: dur <= 5 and then dur < 5 goes from {5,
  // false} to {5, true}, and in the reverse order {5, true} stays. An equality or an assignment
  // sets both ends, so dur == 4 gives 4 and 4.
  Case const cases[] = {
      {{}, no_lower, no_upper},
      {{f.make_ge(dur, i(2)), f.make_le(dur, i(7))}, {rational(2), false}, {rational(7), false}},
      {{f.make_and(f.make_ge(dur, i(2)), f.make_le(dur, i(7)))}, {rational(2), false}, {rational(7), false}},
      {{f.make_equals(dur, i(4))}, {rational(4), false}, {rational(4), false}},
      {{f.make_assign(dur, q(9, 2))}, {rational(integer(9), integer(2)), false}, {rational(integer(9), integer(2)), false}},
      {{f.make_le(dur, i(5)), f.make_lt(dur, i(5))}, no_lower, {rational(5), true}},
      {{f.make_lt(dur, i(5)), f.make_le(dur, i(5))}, no_lower, {rational(5), true}},
      {{f.make_ge(dur, i(3)), f.make_gt(dur, i(3))}, {rational(3), true}, no_upper},
      {{f.make_gt(dur, i(3)), f.make_ge(dur, i(3))}, {rational(3), true}, no_upper},
      {{f.make_le(dur, i(7)), f.make_le(dur, i(9))}, no_lower, {rational(7), false}},
      {{f.make_le(dur, i(9)), f.make_le(dur, i(7))}, no_lower, {rational(7), false}},
      {{f.make_ge(dur, i(4)), f.make_ge(dur, i(1))}, {rational(4), false}, no_upper},
      {{f.make_ge(dur, i(0))}, no_lower, no_upper},  // not above the starting lower bound
      {{f.make_gt(dur, i(0))}, {rational(0), true}, no_upper},
      // A bound below 0 admits no duration: "less than 0", never the -1 of
      // no bound, whatever comes after it.
      {{f.make_lt(dur, i(-1))}, no_lower, {rational(0), true}},
      {{f.make_assign(dur, i(-1))}, no_lower, {rational(0), true}},
      {{f.make_equals(dur, i(-1))}, no_lower, {rational(0), true}},
      {{f.make_and(f.make_ge(dur, i(-3)), f.make_le(dur, i(-1)))}, no_lower, {rational(0), true}},
      {{f.make_le(dur, i(-1)), f.make_le(dur, i(5))}, no_lower, {rational(0), true}},
      {{f.make_le(dur, i(-1)), f.make_le(dur, i(-2))}, no_lower, {rational(0), true}},
      {{f.make_ge(dur, i(-1)), f.make_le(dur, i(2))}, no_lower, {rational(2), false}},
      {{f.make_and(std::vector<Node*>{})}, no_lower, no_upper},
  };
  for (std::size_t k = 0; k < sizeof(cases) / sizeof(cases[0]); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    // Fresh copies for each case, because the calls below write through them and one case's bounds
    // would otherwise leak into the next.
    B lower = no_lower, upper = no_upper;
    for (Node* c : cases[k].constraints) update_duration_bound(f, c, lower, upper);
    EXPECT_EQ(lower.value, cases[k].lower.value);
    EXPECT_EQ(lower.strict, cases[k].lower.strict);
    EXPECT_EQ(upper.value, cases[k].upper.value);
    EXPECT_EQ(upper.strict, cases[k].upper.strict);
  }
}

TEST_F(DurationBoundsTest, OtherConstraintsNameThemselves) {
  // The duration must stand alone on the left with a constant on the right. So 5 >= dur is refused
  // although dur <= 5 says the same, and a negated comparison is not turned into its opposite.
  Node* const refused[] = {
      f.make_ge(i(5), dur),  f.make_le(dur, dur), f.make_le(start, i(2)),
      f.make_minus(dur, i(1)), f.make_not(f.make_le(dur, i(2))),
  };
  for (Node* c : refused) {
    SCOPED_TRACE(printed(c));
    Bound<rational> lower{rational(0), false}, upper{rational(-1), false};
    try {
      update_duration_bound(f, c, lower, upper);
      ADD_FAILURE() << "accepted";
    } catch (InternalError const& e) {
      EXPECT_EQ(std::string(e.what()), "InternalError: " + printed(c));
    }
  }
}

TEST_F(DurationBoundsTest, ConjunctionKeepsWhatCameBeforeTheOffendingOperand) {
  Node* bad = f.make_ge(i(5), dur);
  // Operands are applied from left to right and nothing is rolled back when one throws: dur >= 2
  // has already raised the lower bound to 2, and dur <= 7 is not reached, so the upper bound is
  // still -1.
  Node* c = f.make_and(std::vector<Node*>{f.make_ge(dur, i(2)), bad, f.make_le(dur, i(7))});
  Bound<rational> lower{rational(0), false}, upper{rational(-1), false};
  try {
    update_duration_bound(f, c, lower, upper);
    // Unlike ADD_FAILURE, this returns from the test, since the bounds checked below mean nothing
    // unless the call threw.
    FAIL() << "accepted";
  } catch (InternalError const& e) {
    // The error names the operand that was refused, not the whole conjunction.
    EXPECT_EQ(std::string(e.what()), "InternalError: " + printed(bad));
  }
  EXPECT_EQ(lower.value, rational(2));
  EXPECT_EQ(upper.value, rational(-1));
}

}  // namespace
}  // namespace ridaz
