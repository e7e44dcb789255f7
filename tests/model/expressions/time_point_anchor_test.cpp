/*
 * Runs tables of time expressions through the functions that read a time as the start or end
 * anchor plus a constant offset, and compares the answers with each row's expectation. The
 * fixture's factory builds the nodes, and results are compared by node pointer. The first table
 * covers offsets that fold to zero, the second the folded offset itself, the third which times
 * count as initial. The same shapes recur across the tables, so a change in folding tends to show
 * in more than one of them.
 */
#include "model/expressions/time_point_anchor.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/expressions/time_expression_fixture.hpp"

namespace ridaz {
namespace model {
namespace {

using TimePointAnchorTest = testing_support::TimeExpressionFixture;

// Gives the expected offsets as exact rationals, so r(3, 2) is 3/2 and compares without rounding.
rational r(int n, int d = 1) { return rational(integer(n), integer(d)); }

// Two rows differ in the kind of number alone: 1 / 2 over integers folds to 0, so start plus it is
// the start, while the rational 1 divided by 2 stays 1/2 and leaves no anchor. Signs matter too: 2
// - (2 - start) comes to +start and is accepted, but 2 - (2 + start) comes to -start and is
// refused although its numbers cancel.
TEST_F(TimePointAnchorTest, AnOffsetThatFoldsToZeroIsTheAnchor) {
  // The expected anchor doubles as the expected answer of both predicates, so a row needs no flags
  // of its own.
  struct Case {
    Node* time;
    Node* anchor;  // null: no anchor
  } const cases[] = {
      {start, start},
      {end, end},
      {f.make_plus(start, i(0)), start},
      {f.make_plus(start, q(0)), start},
      {f.make_minus(start, i(0)), start},
      // start + 2 - 2 as the reader builds it, and a whole-number division.
      {f.make_plus(start, f.make_minus(i(2), i(2))), start},
      {f.make_plus(start, f.make_div(i(1), i(2))), start},
      {f.make_plus(start, f.make_times(q(0), i(3))), start},
      // What simplifying start + 0 leaves: a sum of the anchor alone.
      {f.make_plus(std::vector<Node*>{start}), start},
      {f.make_minus(end, i(0)), end},
      {f.make_minus(end, q(0)), end},
      {f.make_plus(end, i(0)), end},
      {f.make_plus(end, f.make_minus(i(2), i(2))), end},
      {f.make_minus(end, f.make_div(i(1), i(2))), end},
      {f.make_plus(std::vector<Node*>{end}), end},
      // The anchor written after an offset that folds to 0.
      {f.make_plus(i(0), start), start},
      {f.make_plus(q(0), start), start},
      {f.make_plus(f.make_minus(i(2), i(2)), start), start},
      {f.make_plus(i(0), end), end},
      // Offsets around the anchor that add up to 0, however grouped: 0 + 0 +
      // start, start + 0 + 0, -0 + start, end - 0 - 0 as the reader builds
      // them, and an n-ary sum.
      {f.make_plus(i(0), f.make_plus(i(0), start)), start},
      {f.make_plus(start, f.make_plus(i(0), i(0))), start},
      {f.make_minus(end, f.make_minus(i(0), i(0))), end},
      {f.make_plus(i(0), f.make_plus(i(0), end)), end},
      {f.make_plus({start, i(0), i(0)}), start},
      {f.make_plus(i(2), f.make_minus(start, i(2))), start},
      {f.make_minus(i(2), f.make_minus(i(2), start)), start},
      {f.make_plus(f.make_plus(std::vector<Node*>{start}), i(0)), start},
      // Anything else is no anchor.
      {f.make_plus(start, i(1)), nullptr},
      {f.make_plus(start, f.make_div(q(1), i(2))), nullptr},
      {f.make_minus(end, q(1, 4)), nullptr},
      {f.make_plus(i(1), start), nullptr},
      {f.make_minus(i(0), start), nullptr},
      {f.make_minus(i(0), end), nullptr},
      {f.make_plus({start, i(1), i(0)}), nullptr},
      {f.make_plus(i(0), f.make_plus(i(1), start)), nullptr},
      {f.make_plus(start, start), nullptr},
      {f.make_minus(i(2), f.make_plus(i(2), start)), nullptr},
      {f.make_plus(start, f.make_duration_anchor()), nullptr},
      {f.make_minus(end, end), nullptr},
      {i(0), nullptr},
      {q(3), nullptr},
      {f.make_duration_anchor(), nullptr},
  };
  for (auto const& c : cases) {
    // Prints the expression with a failure, since the rows share the same assertion lines.
    SCOPED_TRACE(printed(c.time));
    EXPECT_EQ(time_point_anchor(f, c.time), c.anchor);
    // For a null anchor both comparisons are false, so these rows also demand that neither
    // predicate holds. A row for the end demands that the start predicate is false, and the other
    // way round.
    EXPECT_EQ(is_start_point(f, c.time), c.anchor == start);
    EXPECT_EQ(is_end_point(f, c.time), c.anchor == end);
  }
}

// A time point as its anchor and the sum of its offsets, however written;
// subtraction groups to the right, as the reader builds it.
TEST_F(TimePointAnchorTest, TheOffsetsAroundAnAnchorAddUp) {
  // Rows without an anchor carry r(0) to fill the field; the loop leaves them before the offset is
  // compared.
  struct Case {
    Node* time;
    Node* anchor;  // null: not an anchor with offsets
    rational offset;
  } const cases[] = {
      {start, start, r(0)},
      {end, end, r(0)},
      {f.make_plus(start, i(3)), start, r(3)},
      {f.make_plus(start, f.make_plus(i(1), i(2))), start, r(3)},
      {f.make_plus(i(1), f.make_plus(i(2), start)), start, r(3)},
      {f.make_plus({start, i(1), q(1, 2)}), start, r(3, 2)},
      {f.make_minus(end, i(1)), end, r(-1)},
      {f.make_minus(end, f.make_minus(i(1), i(1))), end, r(0)},
      {f.make_minus(end, f.make_plus(i(1), i(1))), end, r(-2)},
      {f.make_plus(start, f.make_minus(i(1), i(2))), start, r(-1)},
      {f.make_minus(start, q(1, 2)), start, r(-1, 2)},
      {f.make_plus(start, f.make_div(i(4), i(2))), start, r(2)},
      {f.make_plus(f.make_plus(std::vector<Node*>{end}), i(1)), end, r(1)},
      // Not an anchor with offsets.
      {i(3), nullptr, r(0)},
      {f.make_plus(i(1), i(2)), nullptr, r(0)},
      {f.make_minus(i(1), start), nullptr, r(0)},
      {f.make_plus(start, end), nullptr, r(0)},
      {f.make_plus(start, f.make_duration_anchor()), nullptr, r(0)},
      {f.make_times(start, i(1)), nullptr, r(0)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(printed(c.time));
    // The result is empty when the time is no anchor with offsets, which differs from an offset of
    // zero: end - (1 - 1) has a value whose offset is 0, while start + end has no value.
    std::optional<AnchoredTime> read = anchored_time(f, c.time);
    // A mismatch ends the test here, so the reads below happen when row and result agree that
    // there is a value.
    ASSERT_EQ(read.has_value(), c.anchor != nullptr);
    // Rows that expect no anchor are done at this point; going on would dereference an empty
    // optional.
    if (!read) continue;
    EXPECT_EQ(read->anchor, c.anchor);
    // The offset is signed from the anchor's side: end - (1 + 1) gives -2, and start + (1 - 2)
    // gives -1.
    EXPECT_EQ(read->offset, c.offset);
  }
}

// Two kinds of time count as initial: the start with a zero offset, and a plain number that folds
// to 0. The plain number is where this parts from the start predicate, which refuses i(0) in the
// first table. The end is refused even with a zero offset, and 3 - 2 is refused because it folds
// to 1.
TEST_F(TimePointAnchorTest, AnInitialValueIsAtTheStartOrAtATimeThatFoldsToZero) {
  struct Case {
    Node* time;
    bool initial;
  } const cases[] = {
      {start, true},
      {f.make_plus(start, i(0)), true},
      {f.make_plus(start, q(0)), true},
      {f.make_minus(start, i(0)), true},
      {f.make_plus(start, f.make_minus(i(2), i(2))), true},
      {f.make_plus(start, f.make_div(i(1), i(2))), true},
      {f.make_plus(std::vector<Node*>{start}), true},
      {f.make_plus(i(0), start), true},
      {f.make_plus(q(0), start), true},
      {f.make_plus(i(0), f.make_plus(i(0), start)), true},
      {f.make_plus(f.make_minus(i(2), i(2)), start), true},
      {i(0), true},
      {q(0), true},
      {f.make_minus(i(2), i(2)), true},
      {f.make_div(i(1), i(2)), true},
      {f.make_times(q(0), i(3)), true},
      // Any other time gives a timed effect.
      {end, false},
      {f.make_minus(end, i(0)), false},
      {f.make_plus(i(0), end), false},
      {f.make_plus(start, i(1)), false},
      {f.make_plus(i(1), start), false},
      {f.make_plus(i(0), f.make_plus(i(1), start)), false},
      {f.make_minus(i(0), start), false},
      {f.make_plus(start, f.make_div(q(1), i(2))), false},
      {i(2), false},
      {q(1, 2), false},
      {f.make_minus(i(3), i(2)), false},
      {f.make_div(q(1), i(2)), false},
      {f.make_duration_anchor(), false},
  };
  for (auto const& c : cases) {
    // Names the row by its printed form, which shows the expression as built and not the value it
    // folds to.
    SCOPED_TRACE(printed(c.time));
    EXPECT_EQ(is_initial_value_time(f, c.time), c.initial);
  }
}

}  // namespace
}  // namespace model
}  // namespace ridaz
