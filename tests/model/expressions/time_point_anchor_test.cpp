#include "model/expressions/time_point_anchor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/expressions/time_expression_fixture.hpp"

namespace ridaz {
namespace model {
namespace {

using TimePointAnchorTest = testing_support::TimeExpressionFixture;

TEST_F(TimePointAnchorTest, AnOffsetThatFoldsToZeroIsTheAnchor) {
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
      // Anything else is no anchor.
      {f.make_plus(start, i(1)), nullptr},
      {f.make_plus(start, f.make_div(q(1), i(2))), nullptr},
      {f.make_minus(end, q(1, 4)), nullptr},
      {f.make_plus(i(1), start), nullptr},
      {f.make_minus(i(0), start), nullptr},
      {f.make_minus(i(0), end), nullptr},
      {f.make_plus({start, i(0), i(0)}), nullptr},
      {f.make_plus(start, f.make_duration_anchor()), nullptr},
      {f.make_minus(end, end), nullptr},
      {i(0), nullptr},
      {q(3), nullptr},
      {f.make_duration_anchor(), nullptr},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(printed(c.time));
    EXPECT_EQ(time_point_anchor(f, c.time), c.anchor);
    EXPECT_EQ(is_start_point(f, c.time), c.anchor == start);
    EXPECT_EQ(is_end_point(f, c.time), c.anchor == end);
  }
}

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
      {f.make_minus(i(0), start), false},
      {f.make_plus(start, f.make_div(q(1), i(2))), false},
      {i(2), false},
      {q(1, 2), false},
      {f.make_minus(i(3), i(2)), false},
      {f.make_div(q(1), i(2)), false},
      {f.make_duration_anchor(), false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(printed(c.time));
    EXPECT_EQ(is_initial_value_time(f, c.time), c.initial);
  }
}

}  // namespace
}  // namespace model
}  // namespace ridaz
