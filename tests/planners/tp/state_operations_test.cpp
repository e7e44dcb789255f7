/*
 * Checks the operations a temporal state supports: testing a condition, applying an effect,
 * checking a value against its fluent's type, and applying an effect compiled beforehand. The
 * fixture builds a small state over five ground fluents and an index that gives each its position;
 * the tests read and write the state through that index. Effects are expected to read the old
 * state throughout and to write either everything or nothing. The last test uses plain application
 * as the yardstick for the compiled form, comparing result, error text and all values afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "planners/tp/state_operations.hpp"
#include "planners/tp/tp_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

// Every test starts from x = 3, y = 7, flag = false and cell(0), cell(1), cell(2) = 0, 2, 1. The
// expected numbers in the tests follow from these values.
class StateOperationsTest : public TpTest {
 protected:
  StateOperationsTest() {
    x = mf.make_fluent("x", integer_type(0, 10), {}, {});
    y = mf.make_fluent("y", integer_type(0, 10), {}, {});
    flag = mf.make_fluent("flag", boolean(), {}, {});
    auto i = param("i", integer_type(0, 2));
    cell = mf.make_fluent("cell", integer_type(0, 10), {}, {i});
    // Positions and the value list below must stay in the same order: x, y and flag take 0 to 2,
    // and cell(k) takes 3 + k, so cell(2) is at 5.
    index = {{app(x), 0}, {app(y), 1}, {app(flag), 2}};
    for (long k = 0; k <= 2; ++k) index.emplace(app(cell, {num(k)}), 3 + k);
    state = state_of(index, {num(3), num(7), truth(false), num(0), num(2), num(1)});
  }

  Node* value(Node* reference) { return state->value(index, reference); }
  // Writes into the fixture's own state, so later calls in the same test see what earlier ones
  // left.
  bool apply(Node* effect) { return tp::apply(env, *state, effect, index); }
  bool check(Node* condition) { return tp::check(env, *state, condition, index); }

  std::shared_ptr<FluentImpl> x, y, flag, cell;
  FluentIndex index;
  std::unique_ptr<tp::ftp::SearchState<double>> state;
};

TEST_F(StateOperationsTest, ConditionsReduceToTheirTruth) {
  EXPECT_TRUE(check(f.make_lt(app(x), app(y))));
  EXPECT_FALSE(check(f.make_and(app(flag), f.make_lt(app(x), app(y)))));
  // A nested reference resolves from the inside out: cell(2) is 1, and cell(1) is 2.
  EXPECT_TRUE(check(f.make_equals(app(cell, {app(cell, {num(2)})}), num(2))));
}

TEST_F(StateOperationsTest, AConditionThatIsNoTruthValueFailsWithWhatItReducedTo) {
  auto free = mf.make_fluent("free", boolean(), {}, {});
  // A reference outside the index is the evaluator's error, not a truth.
  EXPECT_NE(error_of<InternalError>([&] { check(f.make_and(app(free), truth(true))); }), "");
  // With x = 3 the sum reduces to the constant 4, which the message then quotes.
  EXPECT_EQ(error_of<InternalError>([&] { check(f.make_plus(app(x), num(1))); }),
            "InternalError: A boolean constant was expected: 4");
}

TEST_F(StateOperationsTest, AssignmentsOfOneConjunctionActAtOnce) {
  // A swap shows that both right-hand sides come from the old state. Run one after the other, x
  // would become 7 and y would then copy that 7 instead of getting 3.
  EXPECT_TRUE(apply(f.make_and(f.make_assign(app(x), app(y)), f.make_assign(app(y), app(x)))));
  EXPECT_EQ(value(app(x)), num(7));
  EXPECT_EQ(value(app(y)), num(3));

  // The target's arguments are read on the old state too.
  EXPECT_TRUE(apply(f.make_and(f.make_assign(app(cell, {num(2)}), num(0)),
                               f.make_assign(app(cell, {app(cell, {num(2)})}), num(9)))));
  // The inner cell(2) still reads 1, so the 9 goes to cell(1). Had the first assignment been
  // visible, the target would have been cell(0).
  EXPECT_EQ(value(app(cell, {num(2)})), num(0));
  EXPECT_EQ(value(app(cell, {num(1)})), num(9));
}

TEST_F(StateOperationsTest, TheLaterOfTwoAssignmentsToOneFluentWins) {
  EXPECT_TRUE(apply(f.make_and({f.make_assign(app(x), num(1)), f.make_assign(app(y), num(2)),
                                f.make_assign(app(x), num(5))})));
  EXPECT_EQ(value(app(x)), num(5));
  EXPECT_EQ(value(app(y)), num(2));
}

TEST_F(StateOperationsTest, AValueOutOfBoundsRefusesTheWholeEffectAndWritesNothing) {
  // x := 4 is within 0 to 10, but y + 4 = 11 is not, so the valid assignment listed first must be
  // held back as well.
  EXPECT_FALSE(apply(f.make_and(f.make_assign(app(x), num(4)),
                                f.make_assign(app(y), f.make_plus(app(y), num(4))))));
  EXPECT_EQ(value(app(x)), num(3));
  EXPECT_EQ(value(app(y)), num(7));

  EXPECT_FALSE(apply(f.make_assign(app(x), num(-1))));
  EXPECT_EQ(value(app(x)), num(3));
  EXPECT_TRUE(apply(f.make_assign(app(x), num(10))));
  EXPECT_EQ(value(app(x)), num(10));
}

TEST_F(StateOperationsTest, OnlyAssignmentsCanBeApplied) {
  Node* increase = f.make_increase(app(x), num(1));
  EXPECT_EQ(error_of<InternalError>([&] { apply(increase); }),
            "InternalError: Only assignments can be applied to a temporal state, got " +
                text(increase));
  // A conjunction that fails half way has written nothing.
  EXPECT_NE(error_of<InternalError>([&] {
              // The valid assignment stands first on purpose: if writes happened while the
              // conjunction was being walked, x would be 1 by the time the increase throws.
              apply(f.make_and(f.make_assign(app(x), num(1)), increase));
            }),
            "");
  EXPECT_EQ(value(app(x)), num(3));
}

TEST_F(StateOperationsTest, BoundsAreInclusiveAndOnlyNumericTypesHaveThem) {
  auto real = mf.make_fluent("real", mf.make_rational_type(rational(-1), rational(1)), {}, {});
  auto unbounded = mf.make_fluent("n", mf.make_integer_type(), {}, {});
  struct Case {
    std::shared_ptr<FluentImpl> fluent;
    Node* value;
    bool within;
  };
  Case const cases[] = {
      {x, num(0), true},
      {x, num(10), true},
      {x, num(11), false},
      {x, num(-1), false},
      {real, f.make_rational_constant(rational("-1")), true},
      {real, f.make_rational_constant(rational("3/2")), false},
      {real, num(1), true},
      {unbounded, num(-1000000), true},
      {flag, truth(true), true},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(tp::check_bounds(env, c.fluent, c.value), c.within)
        << c.fluent->name() << " " << text(c.value);
  }
  // A value of the wrong kind is an error, not merely out of bounds, so it throws instead of
  // returning false.
  EXPECT_NE(error_of<InvalidParameterError>([&] { tp::check_bounds(env, x, truth(true)); }), "");
}

// An effect worked out once must act as apply() does on every state it
// meets: the same answer, the same values written (or none), the same error.
TEST_F(StateOperationsTest, ACompiledEffectActsAsApplyDoes) {
  // Left out of the index on purpose, so that an effect assigning it fails after a valid
  // assignment to x.
  auto free = mf.make_fluent("free", boolean(), {}, {});
  Node* increase = f.make_increase(app(x), num(1));
  auto assign = [&](Node* target, Node* value) { return f.make_assign(target, value); };
  // Some effects behave differently on the two states below. The target cell(y) has no index entry
  // while y is 7, but with y = 0 it names cell(0), which the same conjunction also sets to 6.
  // Likewise cell(cell(2)) is cell(1) on the first state and the unindexed cell(5) on the second.
  Node* const effects[] = {
      assign(app(x), num(5)),
      assign(app(x), num(11)),
      assign(app(flag), truth(true)),
      assign(app(cell, {num(1)}), num(4)),
      assign(app(cell, {app(cell, {num(2)})}), num(9)),
      f.make_and({assign(app(x), num(1)), assign(app(y), num(2)), assign(app(x), num(5))}),
      f.make_and(assign(app(x), app(y)), assign(app(y), app(x))),
      f.make_and(assign(app(x), num(4)), assign(app(x), f.make_plus(app(y), num(1)))),
      f.make_and(assign(app(x), f.make_plus(app(y), num(1))), assign(app(x), num(4))),
      f.make_and(assign(app(y), app(x)), assign(app(x), num(11))),
      f.make_and(assign(app(x), num(11)), assign(app(y), truth(true))),
      f.make_and(assign(app(cell, {num(0)}), num(6)), assign(app(cell, {app(y)}), num(8))),
      f.make_and(assign(app(x), num(1)), assign(app(free), truth(true))),
      assign(app(x), truth(true)),
      increase,
      f.make_and(assign(app(x), num(1)), increase),
  };
  // The outcome of running one application, then every value after it.
  auto outcome = [&](std::function<bool()> const& run, tp::SearchState const& s) {
    std::string text;
    try {
      text = run() ? "true" : "false";
    } catch (RidazError const& e) {
      // The error text becomes part of the outcome, so both forms must fail with the same message,
      // not just both fail.
      text = e.what();
    }
    // The values are added after a failure too, which exposes a partial write. The local string
    // hides the fixture's text(), hence the explicit this.
    for (auto const& entry : index) text += " " + this->text(s.value(entry.second));
    return text;
  };
  for (Node* effect : effects) {
    // Built outside the try in outcome, so even an effect that cannot be applied, such as the
    // increase, must compile without throwing and report its error only when applied.
    tp::CompiledEffect const compiled(env, effect, index);
    // Twice, on states with other values: nothing of one state is kept.
    for (auto const& values : {std::vector<Node*>{num(3), num(7), truth(false), num(0), num(2), num(1)},
                               std::vector<Node*>{num(9), num(0), truth(true), num(5), num(5), num(5)}}) {
      // Each form gets its own copy of the state, since applying one would otherwise change the
      // input of the other.
      auto expected_state = state_of(index, values);
      auto compiled_state = state_of(index, values);
      std::string const expected = outcome(
          [&] { return tp::apply(env, *expected_state, effect, index); }, *expected_state);
      EXPECT_EQ(outcome([&] { return compiled.apply(env, *compiled_state); }, *compiled_state),
                expected)
          << text(effect);
    }
  }
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
