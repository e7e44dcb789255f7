/*
 * These tests pin down how a planning problem turns into the initial state and timed events that a
 * plan validator works through, and how comparisons with a step's duration are decided. Problems
 * are parsed from ANML text and given to fill_initial_state, which writes into a state map and an
 * event vector owned by the test. The describe helpers turn both into strings, so a whole result
 * is compared at once. Ordering by event_cmp is a separate step applied to the vector afterwards,
 * and DurSimplifier is tested on expressions built by hand.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "encoders/dur_simplifier.hpp"
#include "encoders/encoder_fixture.hpp"
#include "encoders/initial_state.hpp"
#include "encoders/validation_event.hpp"

namespace ridaz {
namespace testing {
namespace {

using namespace model;  // the expression kinds

class ValidationEventsTest : public EncoderTest {
 protected:
  // An instant is a window whose two ends are equal and both included. The null pointers are
  // enough here because event_cmp is tested on times and flags alone.
  Event point(long time, bool effect) {
    return Event(rational(time), rational(time), nullptr, nullptr, nullptr, true, true, effect);
  }
  // The end is fixed as included and the event is a condition, so the start's closedness is what
  // varies between windows.
  Event window(long from, long to, bool start_included) {
    return Event(rational(from), rational(to), nullptr, nullptr, nullptr, start_included, true,
                 false);
  }

  // The problem's events as "time-end: expression" with their flags.
  static std::vector<std::string> describe(std::vector<Event> const& events) {
    std::vector<std::string> result;
    for (Event const& e : events) {
      std::ostringstream os;
      // Both brackets follow the times, so the window (1, 2] prints as "1-2 (]".
      os << e.time << "-" << e.end << " " << (e.start_included ? "[" : "(")
         << (e.end_included ? "]" : ")") << (e.is_effect ? " effect " : " ")
         << (e.is_contains ? "contains " : "");
      if (e.fluent != nullptr) os << print_expression{e.fluent} << " := ";
      if (e.expression != nullptr) os << print_expression{e.expression};
      result.push_back(os.str());
    }
    return result;
  }
  static std::vector<std::string> describe(std::unordered_map<Node*, Node*> const& state) {
    std::vector<std::string> result;
    for (auto const& entry : state) result.push_back(text(entry.first) + " = " + text(entry.second));
    // An unordered_map has no fixed iteration order, so the lines are sorted to make the
    // comparison repeatable.
    std::sort(result.begin(), result.end());
    return result;
  }
};

TEST_F(ValidationEventsTest, AtOneInstantOpenStartsComeFirstThenConditionsThenEffects) {
  // The input is deliberately out of order. Sorted, it gives the effect at 0, then at 1 the window
  // with the open start, the two conditions that include 1, and last the effect at 1. Conditions
  // at an instant are thus met before that instant's effects.
  std::vector<Event> events{point(1, true), point(1, false), window(1, 3, false), point(0, true),
                            window(1, 2, true)};
  std::stable_sort(events.begin(), events.end(), event_cmp);
  std::vector<std::string> order;
  for (Event const& e : events) {
    order.push_back(e.time.str() + (e.is_effect ? "e" : "c") + (e.start_included ? "" : "o"));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"0e", "1co", "1c", "1c", "1e"}));
  // Equivalent events must not come before each other, since std::stable_sort needs a strict weak
  // ordering.
  EXPECT_FALSE(event_cmp(point(1, false), point(1, false)));
  // Time outranks the kind of event: a condition at 2 does not precede an effect at 1, although it
  // would at the same instant.
  EXPECT_FALSE(event_cmp(point(2, false), point(1, true)));
}

TEST_F(ValidationEventsTest, InitialValuesTimedEffectsAndGoals) {
  auto problem = parse_anml(
      "fluent boolean p;\nfluent integer [0, 9] n;\n"
      "[start] p := true;\n[start] p := false;\n"   // the later one wins
      "[0] n := 1;\n"                                  // at 0: an initial value
      "[0.000001] n := 2;\n"                           // rounded to 0: a timed effect
      "[2.5] p := true;\n"
      "goal [end] p;\n"
      "[start, end] n >= 0;\n"
      "n <= 9;\n");
  std::unordered_map<Node*, Node*> state;
  std::vector<Event> events;
  // The horizon passed is 1, but the effect at 5/2 is later, so the end anchor becomes 5/2 + 1 =
  // 7/2. The goal is placed there and the [start, end] condition stretches from 0 to it, while the
  // condition without an interval is checked at 0.
  fill_initial_state(problem, rational(1), 5, state, events);
  EXPECT_EQ(describe(state), (std::vector<std::string>{"n = 1", "p = false"}));
  // The end anchor lies one after the later of the horizon and 5/2.
  EXPECT_EQ(describe(events), (std::vector<std::string>{
                                  "0-0 [] effect n := 2",
                                  "5/2-5/2 [] effect p := true",
                                  "7/2-7/2 [] p",
                                  "0-7/2 [] (n >= 0)",
                                  "0-0 [] (n <= 9)",
                              }));
}

TEST_F(ValidationEventsTest, EventsAreAppendedAndTheHorizonIsTheCallersOwn) {
  auto problem = parse_anml("fluent boolean p;\n[start] p := false;\ngoal [end] p;\n");
  std::unordered_map<Node*, Node*> state;
  // An event already in the vector must survive the call and must not influence the end anchor:
  // with horizon 4 the goal lands at 4 + 1 = 5, although this event lies at 7.
  std::vector<Event> events{point(7, true)};
  fill_initial_state(problem, rational(4), 5, state, events);
  EXPECT_EQ(describe(events).back(), "5-5 [] p");
  EXPECT_EQ(events.size(), 2u);

  // A fluent that is declared but never assigned gets no entry in the state, and without
  // conditions or effects there are no events either.
  auto empty = parse_anml("fluent boolean p;\n");
  state.clear();
  events.clear();
  fill_initial_state(empty, rational(0), 5, state, events);
  EXPECT_TRUE(state.empty());
  EXPECT_TRUE(events.empty());
}

TEST_F(ValidationEventsTest, WindowsKeepTheirClosednessAndContainsIsMarked) {
  auto problem = parse_anml(
      "fluent boolean p;\n[start] p := false;\n"
      "(1, 2] p;\n[1, 2) p;\n(1, 2) p;\n[1, 3] contains p;\n");
  std::unordered_map<Node*, Node*> state;
  std::vector<Event> events;
  // The four windows share their start and differ in which ends they include, so a lost flag would
  // show in the brackets. The contains condition keeps its whole window and is told apart by its
  // flag.
  fill_initial_state(problem, rational(0), 5, state, events);
  EXPECT_EQ(describe(events), (std::vector<std::string>{"1-2 (] p", "1-2 [) p", "1-2 () p",
                                                         "1-3 [] contains p"}));
}

TEST_F(ValidationEventsTest, AnEffectAtTheEndHappensWithTheGoals) {
  auto problem = parse_anml(
      "fluent boolean p;\n[start] p := false;\n[end - 0] p := true;\ngoal [end] p;\n");
  std::unordered_map<Node*, Node*> state;
  std::vector<Event> events;
  // The effect is placed at 2 + 1 = 3, the same instant as the goal. Being anchored to the end, it
  // does not push the end further out.
  fill_initial_state(problem, rational(2), 5, state, events);
  EXPECT_EQ(describe(events), (std::vector<std::string>{"3-3 [] effect p := true", "3-3 [] p"}));
  // At that instant the goal comes first.
  std::stable_sort(events.begin(), events.end(), event_cmp);
  // The effect was listed first before sorting, so this shows that event_cmp moved the goal ahead.
  // The goal is therefore checked before the effect at the same instant applies.
  EXPECT_FALSE(events.front().is_effect);
}

TEST_F(ValidationEventsTest, UnsupportedProblemTimingsAreRefused) {
  // An effect at [end - 0] is accepted in the test above, but a real offset from the end is
  // refused with a message quoting the timing and the expression.
  auto before_end = parse_anml("fluent boolean p;\n[end - 1] p := true;\n");
  std::unordered_map<Node*, Node*> state;
  std::vector<Event> events;
  EXPECT_EQ(error_of<InvalidParameterError>(
                [&] { fill_initial_state(before_end, rational(0), 5, state, events); }),
            "InvalidParameterError: Unsupported timing for expression: [(end - 1)] (p := true)");
  // The refusal here is an InternalError rather than an InvalidParameterError, so the two cases
  // need different expected types.
  auto with_duration = parse_anml("fluent boolean p;\n[start] p := false;\n[all] contains [2] p;\n");
  EXPECT_EQ(error_of<InternalError>(
                [&] { fill_initial_state(with_duration, rational(0), 5, state, events); }),
            "InternalError: Unsupported contains with duration");
}

// Comparisons with the duration bound to d, as the validator tests a step.
TEST_F(ValidationEventsTest, ComparisonsWithTheDurationHaveATolerance) {
  // One comparison between the anchor and 5: `duration` is the value bound to the anchor, and
  // `anchor_left` says on which side the anchor stands.
  struct Case {
    const char* duration;
    ExpressionKind kind;
    bool anchor_left;
    bool expected;
  };
  // The tolerance is 1e-05. 5000001/1000000 is off from 5 by 1e-06 and so counts as equal, while
  // 49999/10000 and 50001/10000 are off by 1e-04 and do not. The strict comparisons stay exact:
  // 4.999999 < 5 and 5.000001 > 5 hold even though both pairs pass as equal.
  const Case cases[] = {
      {"5000001/1000000", EQUALS, true, true},  {"5000001/1000000", LE, true, true},
      {"5000001/1000000", GE, true, true},      {"4999999/1000000", EQUALS, true, true},
      {"4999999/1000000", GE, true, true},      {"4999999/1000000", LT, true, true},
      {"4999999/1000000", EQUALS, false, true}, {"4999999/1000000", LE, false, true},
      {"49999/10000", EQUALS, true, false},     {"50001/10000", LE, true, false},
      {"50001/10000", GE, false, false},        {"5000001/1000000", GT, true, true},
      {"5", ASSIGN, true, true},                {"6", ASSIGN, true, false},
  };
  Node* d = f.make_duration_anchor();
  Node* five = num(5);
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.duration) + " kind " + std::to_string(c.kind) +
                 (c.anchor_left ? " left" : " right"));
    Node* a = c.anchor_left ? d : five;
    Node* b = c.anchor_left ? five : d;
    Node* n = nullptr;
    switch (c.kind) {
      case EQUALS: n = f.make_equals(a, b); break;
      case LE: n = f.make_le(a, b); break;
      case GE: n = f.make_ge(a, b); break;
      case LT: n = f.make_lt(a, b); break;
      case GT: n = f.make_gt(a, b); break;
      // ASSIGN is the remaining kind in the table; it is tested like an equality, true for 5 and
      // false for 6.
      default: n = f.make_assign(a, b); break;
    }
    std::unordered_map<Node*, Node*> map{{d, f.make_rational_constant(rational(c.duration))}};
    DurSimplifier walk(env, map, rational(1e-05));
    // The result is compared by pointer, which works because equal boolean constants of one
    // environment are the same node.
    EXPECT_EQ(walk(n), truth(c.expected));
  }
}

TEST_F(ValidationEventsTest, TheToleranceIsOnlyForTheAnchorItself) {
  Node* d = f.make_duration_anchor();
  std::unordered_map<Node*, Node*> map{{d, f.make_rational_constant(rational("5000001/1000000"))}};
  DurSimplifier walk(env, map, rational(1e-05));
  // Here the anchor sits inside a product: 2 * 5.000001 = 10.000002 exceeds 10 by less than the
  // tolerance, yet the comparison is false.
  EXPECT_EQ(walk(f.make_le(f.make_times(num(2), d), num(10))), truth(false));
  // Even with the bare anchor, a strict comparison gets no slack: 5.000001 < 5 is false.
  EXPECT_EQ(walk(f.make_lt(d, num(5))), truth(false));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
