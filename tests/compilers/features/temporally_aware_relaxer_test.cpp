/*
 * Checks the split of an action into a chain of phase actions that follow the time order of its
 * conditions and effects. A test fills the fixture's parts, relax() builds a problem from them and
 * runs the relaxer, and the phases it lists for the source action are compared as text. Each phase
 * needs its own turn fluent at its start and hands the turn on at its end; phases() drops those
 * end effects so that the tables stay short, and turn_of() and turn() check them separately. Other
 * tests cover timed and simulated effects, duration statements, refusals and the phase lookup for
 * an open action.
 */
#include "compilers/features/temporally_aware_relaxer.hpp"

#include <gtest/gtest.h>

#include "compilers/variant_fixture.hpp"
#include "core/errors.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::TemporallyAwareRelaxer;

class RelaxerTest : public VariantTest {
 protected:
  // The fluents stay in parts for the whole test, so a loop over cases has to replace only
  // parts.actions between calls of relax().
  RelaxerTest() { parts.fluents = {p, q, r, level}; }

  // Makes a new problem from whatever parts holds at the call, so a test has to fill parts first.
  // The relaxer itself is returned because its maps and result_problem are read after
  // do_computation().
  std::shared_ptr<TemporallyAwareRelaxer> relax() {
    auto relaxer = std::make_shared<TemporallyAwareRelaxer>(parts.make(mf));
    relaxer->do_computation();
    return relaxer;
  }
  // The body of every phase action of `action` (sorted), phase 1 first,
  // without the effects that pass the turn to the next phase.
  static std::vector<std::vector<std::string>> phases(const TemporallyAwareRelaxer& relaxer,
                                                      const std::shared_ptr<ActionImpl>& action) {
    std::vector<std::vector<std::string>> result;
    // The map is keyed by the source action, so callers pass the same pointer they put into
    // parts.actions.
    for (const auto& phase : relaxer.get_new_action().at(action)) {
      std::vector<std::string> own;
      for (const std::string& e : body(*phase)) {
        // With start position 0, rfind can match only at the front, which makes this a prefix
        // test. The turn condition survives because it begins with "[start]".
        if (e.rfind("[end] (_f_", 0) != 0) own.push_back(e);
      }
      // Order inside a body is not compared. After sorting, "[end]" comes before "[start]", so
      // expected rows name the effect first and the turn condition second.
      result.push_back(sorted(own));
    }
    return result;
  }
  // The turn-passing effects of phase j of `n` phases of the action named
  // `name`, sorted.
  static std::vector<std::string> turn(unsigned long n, unsigned long j, const std::string& name) {
    // Each phase writes all n turn fluents and makes exactly one of them true. For n = 3 and j = 1
    // that is _f_2 true, _f_3 false and _f_1 false.
    std::vector<std::string> result;
    for (unsigned long i = 1; i <= n; ++i) {
      // i % n + 1 is the phase after i and wraps at the end: with n = 3, i = 3 gives 1, so the
      // last phase hands the turn back to the first.
      result.push_back("[end] (_f_" + std::to_string(i % n + 1) + "_" + name +
                       " := " + (i == j ? "true" : "false") + ")");
    }
    return sorted(result);
  }
  // Keeps just what phases() filters out, so the two together account for the whole body of a
  // phase.
  static std::vector<std::string> turn_of(const ActionImpl& phase) {
    std::vector<std::string> result;
    for (const std::string& e : body(phase)) {
      if (e.rfind("[end] (_f_", 0) == 0) result.push_back(e);
    }
    return sorted(result);
  }
  // The assignment has no time yet; callers wrap it in at_start, at_end or at to place it.
  Node* set(const std::shared_ptr<FluentImpl>& fluent, bool value) {
    return f.make_assign(app(fluent), truth(value));
  }
};

TEST_F(RelaxerTest, AnActionBecomesAChainOfPhasesInTimeOrder) {
  // The condition on p joins the opening phase, while the two effects get a phase each, which
  // makes three phases from three expressions.
  auto a = action("a", {at_start(app(p)), at_start(set(q, true)), at_end(set(r, true))});
  parts.actions = {a};
  parts.metrics = {std::make_shared<model::MinimizeMakespan>()};
  auto relaxer = relax();
  EXPECT_EQ(phases(*relaxer, a),
            (std::vector<std::vector<std::string>>{{"[start] (_f_1_a and p)"},
                                                   {"[end] (q := true)", "[start] _f_2_a"},
                                                   {"[end] (r := true)", "[start] _f_3_a"}}));
  const auto& chain = relaxer->get_new_action().at(a);
  ASSERT_EQ(chain.size(), 3u);
  for (unsigned long j = 1; j <= 3; ++j) {
    // Action names count from 0 but turn fluents from 1, so phase 1 is a0 and waits for _f_1_a.
    EXPECT_EQ(chain[j - 1]->name(), "a" + std::to_string(j - 1));
    EXPECT_EQ(turn_of(*chain[j - 1]), turn(3, j, "a"));
    EXPECT_TRUE(chain[j - 1]->parameters().empty());
    EXPECT_FALSE(chain[j - 1]->is_process());
  }
  // Unlike the chain, which is indexed from 0, this map is keyed by the phase number from 1.
  const auto& fluents = relaxer->get_new_fluent().at(a);
  ASSERT_EQ(fluents.size(), 3u);
  for (unsigned long k = 1; k <= 3; ++k) {
    EXPECT_EQ(text(fluents.at(k)), "_f_" + std::to_string(k) + "_a");
  }
  const auto& result = *relaxer->result_problem;
  EXPECT_EQ(names(result.actions), (std::vector<std::string>{"a0", "a1", "a2"}));
  EXPECT_EQ(names(result.fluents),
            (std::vector<std::string>{"_f_1_a", "_f_2_a", "_f_3_a", "level", "p", "q", "r"}));
  // Compares pointers: the listed phase must be the very action in the result, or callers that go
  // from one to the other would miss it.
  EXPECT_EQ(result.actions.at("a1"), chain[1]);
  // The map holds reference expressions, not fluents, so the fluent is taken out of the reference
  // before it is compared with the one in the result.
  EXPECT_EQ(f.get_fluent_from_reference(fluents.at(2)), result.fluents.at("_f_2_a"));
  // The makespan metric given above is not carried over into the relaxed problem.
  EXPECT_TRUE(result.metrics().empty());
}

// One row of the table below. The number of expected phases also serves as the chain length n when
// the turn effects are checked.
struct PhaseCase {
  std::string label;
  std::vector<Node*> body;
  std::vector<std::vector<std::string>> phases;
};

TEST_F(RelaxerTest, PhasesFollowTheTimePointsOfTheAction) {
  // Its value reads the duration, so no phase may hold it even though its own time, the start, is
  // known.
  Node* uses_duration = at_start(f.make_assign(app(level), dur()));
  // Phase 1 opens the action and is there even when the body is empty. A closed interval is
  // checked at both its ends: q over [start + 2, end] appears in phases 2 and 6 of its row. Mixed
  // offsets are ordered by their place on one time line: with a duration of 10, end - 1 lies at 9
  // and start + 2 at 2, so the effect on q precedes the check of p.
  const std::vector<PhaseCase> cases = {
      {"no expression", {}, {{"[start] _f_1_a"}}},
      {"conditions at the start only",
       {at_start(app(p)), at_start(app(q))},
       {{"[start] (_f_1_a and (p and q))"}}},
      {"conditions checked as the action opens share a phase",
       {at_start(app(p)), over_all(app(q))},
       {{"[start] (_f_1_a and q and p)"}, {"[start] (_f_2_a and q)"}}},
      {"an interval open at its start is checked epsilon later",
       {left_open(start(), end(), app(p))},
       {{"[start] _f_1_a"}, {"[start] (_f_2_a and p)"}, {"[start] (_f_3_a and p)"}}},
      // By their intervals' texts: "[(start + 2), end]" before "[(start + 2)]".
      {"condition groups at another time get a phase each, effects after them",
       {at(start_plus(2), app(p)), closed(start_plus(2), end(), app(q)),
        at(start_plus(2), set(q, true)), at(num(2), set(r, true))},
       {{"[start] _f_1_a"},
        {"[start] (_f_2_a and q)"},
        {"[start] (_f_3_a and p)"},
        {"[end] (q := true)", "[start] _f_4_a"},
        {"[end] (r := true)", "[start] _f_5_a"},
        {"[start] (_f_6_a and q)"}}},
      {"times met out of order still go in time order",
       {at(start_plus(2), set(q, true)), at(start_plus(1), app(p)), at_end(app(r))},
       {{"[start] _f_1_a"},
        {"[start] (_f_2_a and p)"},
        {"[end] (q := true)", "[start] _f_3_a"},
        {"[start] (_f_4_a and r)"}}},
      // Both at time 1 of an action of 2: "[(end - 1)]" before "[(start + 1)]",
      // whichever is written first.
      {"effects at one time go in the order of their intervals' texts",
       {dur_is(2), at(start_plus(1), set(q, true)), at(end_minus(1), set(r, true))},
       {{"[start] _f_1_a"},
        {"[end] (r := true)", "[start] _f_2_a"},
        {"[end] (q := true)", "[start] _f_3_a"}}},
      {"a step of 0 checks its end after it opens, then both anchors' effects",
       {dur_is(0), at_start(set(q, true)), at_end(app(p)), at_end(set(r, true))},
       {{"[start] _f_1_a"},
        {"[start] (_f_2_a and p)"},
        {"[end] (r := true)", "[start] _f_3_a"},
        {"[end] (q := true)", "[start] _f_4_a"}}},
      {"an effect over an interval is left out",
       {closed(start(), end(), set(q, true)), at_end(app(p))},
       {{"[start] _f_1_a"}, {"[start] (_f_2_a and p)"}}},
      {"an effect at the end alone",
       {at_end(set(r, true))},
       {{"[start] _f_1_a"}, {"[end] (r := true)", "[start] _f_2_a"}}},
      {"a fixed duration places both kinds of offsets",
       {f.make_equals(dur(), num(10)), at(end_minus(1), app(p)), at(start_plus(2), set(q, true))},
       {{"[start] _f_1_a"}, {"[end] (q := true)", "[start] _f_2_a"}, {"[start] (_f_3_a and p)"}}},
      {"an assigned duration too",
       {dur_is(10), at(end_minus(1), app(p)), at(start_plus(2), set(q, true))},
       {{"[start] _f_1_a"}, {"[end] (q := true)", "[start] _f_2_a"}, {"[start] (_f_3_a and p)"}}},
      {"without duration constraints the end may come before time 0",
       {at(end_minus(3), app(p)), at(start_plus(2), set(q, true))},
       {{"[start] _f_1_a"}, {"[start] (_f_2_a and p)"}, {"[end] (q := true)", "[start] _f_3_a"}}},
      // d = 2, the middle of the range: end + 1 at 3 before start + 4.
      {"a point after the end is ordered by the middle duration",
       {dur_ge(1), dur_le(3), at(f.make_plus(end(), num(1)), app(p)),
        at(start_plus(4), set(q, true))},
       {{"[start] _f_1_a"}, {"[start] (_f_2_a and p)"}, {"[end] (q := true)", "[start] _f_3_a"}}},
      {"an expression about the duration is left out",
       {uses_duration, at(start_plus(2), app(p))},
       {{"[start] _f_1_a"}, {"[start] (_f_2_a and p)"}}},
      {"a negated condition is in negation normal form",
       {at_start(f.make_not(f.make_and(app(p), app(q))))},
       {{"[start] (_f_1_a and ((not p) or (not q)))"}}},
  };
  for (const PhaseCase& c : cases) {
    // Names the row in any failure below, since the action is called "a" in all of them.
    SCOPED_TRACE(c.label);
    auto a = action("a", c.body);
    parts.actions = {a};
    auto relaxer = relax();
    EXPECT_EQ(phases(*relaxer, a), c.phases);
    const auto n = c.phases.size();
    EXPECT_EQ(relaxer->get_new_fluent().at(a).size(), n);
    for (unsigned long j = 1; j <= n; ++j) {
      // A chain of one phase passes the turn to itself: 1 % 1 + 1 = 1, so its only turn effect
      // sets _f_1_a to true.
      EXPECT_EQ(turn_of(*relaxer->get_new_action().at(a)[j - 1]), turn(n, j, "a"));
    }
  }
}

// No phase holds what mentions the duration; the relaxer lists it per
// action, for those that read it, and lists no action without any.
TEST_F(RelaxerTest, StatementsAboutTheDurationAreListedPerAction) {
  auto a = action("a", {dur_is(10), at_start(f.make_assign(app(level), dur())), at_end(app(p))});
  auto b = action("b", {at_end(set(q, true))});
  parts.actions = {a, b};
  auto relaxer = relax();
  // A reference into the relaxer, valid here because the local pointer keeps the relaxer alive.
  const auto& durations = relaxer->get_duration_statements();
  // Only a has an entry. A lookup for b would find nothing, so readers of this map must allow for
  // a missing action.
  ASSERT_EQ(durations.size(), 1u);
  // Both the constraint that sets the duration and the effect that reads it are listed; the
  // condition on p, which does neither, is not.
  EXPECT_EQ(texts(durations.at(a)),
            (std::vector<std::string>{"(duration := 10)", "(level := duration)"}));
}

TEST_F(RelaxerTest, AnIntervalOpenAtItsStartIsFirstCheckedEpsilonLater) {
  // The effect at time 1 puts the action's end at 2; the opening check of
  // (start, end] lies epsilon after the start, before or after the effect.
  struct Case {
    std::string epsilon;
    std::vector<std::vector<std::string>> phases;
  };
  // The effect lies at 1 and the end at 2. Epsilon 0.01 puts the first check of p before the
  // effect, and 1.5 puts it between the effect and the end. The closing check at the end is the
  // last phase in both rows.
  const std::vector<Case> cases = {
      {"0.01",
       {{"[start] _f_1_a"},
        {"[start] (_f_2_a and p)"},
        {"[end] (q := true)", "[start] _f_3_a"},
        {"[start] (_f_4_a and p)"}}},
      {"1.5",
       {{"[start] _f_1_a"},
        {"[end] (q := true)", "[start] _f_2_a"},
        {"[start] (_f_3_a and p)"},
        {"[start] (_f_4_a and p)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.epsilon);
    // The setting has to be in place before relax() runs. It stays in env afterwards, so each row
    // sets its own value.
    env.configuration.set_value("plan-epsilon", c.epsilon);
    auto a = action("a", {left_open(start(), end(), app(p)), at(num(1), set(q, true))});
    parts.actions = {a};
    EXPECT_EQ(phases(*relax(), a), c.phases);
  }
}

TEST_F(RelaxerTest, ANegativeEpsilonIsRefused) {
  env.configuration.set_value("plan-epsilon", std::string("-0.01"));
  parts.actions = {action("a", {})};
  // Built by hand instead of through relax(), because the relaxer is still needed after the
  // exception to look at its result.
  auto relaxer = std::make_shared<TemporallyAwareRelaxer>(parts.make(mf));
  EXPECT_EQ(error_of<InvalidParameterError>([&] { relaxer->do_computation(); }),
            "InvalidParameterError: plan-epsilon must be at least 0.00002: plans are checked "
            "with times to 5 decimals, where the happenings it separates could fall at one "
            "instant");
  // A refused run leaves no half-built problem behind that a caller could take for a result.
  EXPECT_FALSE(relaxer->result_problem);
}

// A duration read from the state is known only when the action starts; the
// planner's variants bound it by numbers, which lay the points out here as
// the search does.
TEST_F(RelaxerTest, ADurationReadFromTheStateIsLaidOutByItsWrittenBounds) {
  // Laid out at 1, the middle of [0, 2]: end - 1 lies at the start, before
  // start + 2 (without the numbers, at 3, the two would meet). Written from
  // the end, it is a phase of its own after the opening, as the search's
  // event for it is.
  auto a = action("a", {at_start(f.make_assign(app(level), dur())), dur_le(2),
                        at(start_plus(2), app(p)), at(end_minus(1), app(q))});
  parts.actions = {a};
  // The effect level := duration starts no phase of its own, so the three phases are the opening,
  // the check of q at 0 and the check of p at 2.
  EXPECT_EQ(phases(*relax(), a),
            (std::vector<std::vector<std::string>>{{"[start] _f_1_a"},
                                                   {"[start] (_f_2_a and q)"},
                                                   {"[start] (_f_3_a and p)"}}));
}

TEST_F(RelaxerTest, SimulatedEffectsOnlyKeepTheirFluents) {
  // Only a time and the fluents it writes are set; the relaxation is expected to work from these
  // alone.
  auto effect = std::make_shared<model::SimulatedEffectImpl>();
  effect->timing = f.make_point_interval(start_plus(1));
  effect->fluents = {app(level), app(q)};
  auto a = mf.make_action("a", {}, true, {}, {at_end(app(p))}, {effect});
  parts.actions = {a};
  auto relaxer = relax();
  // Each fluent of the simulated effect is assigned to itself at the effect's time, start + 1. Its
  // value does not change, yet the phase still shows that the fluent is written there.
  EXPECT_EQ(phases(*relaxer, a), (std::vector<std::vector<std::string>>{
                                     {"[start] _f_1_a"},
                                     {"[end] (level := level)", "[end] (q := q)", "[start] _f_2_a"},
                                     {"[start] (_f_3_a and p)"}}));
  for (const auto& phase : relaxer->get_new_action().at(a)) {
    // The source action was made with its process flag set, and each phase takes that over.
    EXPECT_TRUE(phase->is_process());
    EXPECT_TRUE(phase->simulated_effects().empty());
  }
}

TEST_F(RelaxerTest, PhaseNamesContinueOneCounter) {
  auto a = action("a", {at_start(app(p)), at_start(set(q, true)), at_end(set(r, true))});
  auto b = action("b", {at_end(app(p))});
  parts.actions = {a, b};
  auto relaxer = relax();
  std::vector<std::string> b_names;
  for (const auto& phase : relaxer->get_new_action().at(b)) b_names.push_back(phase->name());
  // Numbering does not restart for b. It goes on from 2, the number a's last phase also carries,
  // and the names stay apart because the source action's name leads.
  EXPECT_EQ(b_names, (std::vector<std::string>{"b2", "b3"}));
  EXPECT_EQ(names(relaxer->result_problem->actions),
            (std::vector<std::string>{"a0", "a1", "a2", "b2", "b3"}));
}

TEST_F(RelaxerTest, TimedEffectsAfterTheStartBecomeActions) {
  // An integer time here and a fraction, 15/2, on the next line: both lie after the start and both
  // must be recognised as later.
  Node* later = at(num(5), set(p, true));
  Node* much_later = at(f.make_rational_constant(rational(15) / rational(2)), set(q, true));
  Node* initial = at_start(set(q, false));
  // Time 0 is the start of the plan, so this effect must stay an initial statement, whether 0 is
  // written as here or as a rational constant.
  Node* at_zero = at(num(0), set(r, true));
  Node* at_rational_zero = at(f.make_rational_constant(rational(0)), set(p, false));
  Node* goal = at_end(app(p));
  parts.expressions = {later, much_later, initial, at_zero, at_rational_zero, goal};
  auto relaxer = relax();
  const auto& result = *relaxer->result_problem;
  EXPECT_EQ(names(result.actions), (std::vector<std::string>{"_action_til_0", "_action_til_1"}));
  // The action holds the effect at its end and nothing about time 5, so the relaxed problem no
  // longer fixes when it happens.
  EXPECT_EQ(body(*result.actions.at("_action_til_0")),
            std::vector<std::string>{"[end] (p := true)"});
  EXPECT_EQ(body(*result.actions.at("_action_til_1")),
            std::vector<std::string>{"[end] (q := true)"});
  // What is not turned into an action stays as the same nodes in the same order.
  EXPECT_EQ(std::vector<Node*>(result.expressions.begin(), result.expressions.end()),
            (std::vector<Node*>{initial, at_zero, at_rational_zero, goal}));
}

TEST_F(RelaxerTest, OnlyFlatProblemsAreRelaxed) {
  // A constant inside a type is accepted, and the type object is passed on unchanged; a fluent
  // inside a type is what makes a problem not flat.
  auto thing = mf.make_user_type("Thing");
  thing->add_constant(mf.make_constant("weight", integer_type(0, 9), {"Thing"}, {}, {}));
  parts.user_types = {thing};
  EXPECT_EQ(relax()->result_problem->user_types.at("Thing"), thing);

  auto nested = mf.make_user_type("Nested");
  nested->add_fluent(mf.make_fluent("inner", boolean(), {"Nested"}, {}));
  parts.user_types = {nested};
  auto relaxer = std::make_shared<TemporallyAwareRelaxer>(parts.make(mf));
  EXPECT_EQ(error_of<InternalError>([&] { relaxer->do_computation(); }),
            "InternalError: This phase can be only applied to flattened models!");
}

TEST_F(RelaxerTest, NoPlanIsMappedThroughTheRelaxation) {
  auto relaxer = relax();
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  // The forms that take a plan and those that take three arguments are separate overloads with
  // messages of their own, so each is called once.
  EXPECT_EQ(error_of<InternalError>([&] { relaxer->map_forward(plan); }),
            "InternalError: Not supported!");
  EXPECT_EQ(error_of<InternalError>([&] { relaxer->map_back(plan); }),
            "InternalError: Map back not implemented!");
  EXPECT_EQ(error_of<InternalError>([&] { relaxer->map_back(nullptr, nullptr, {}); }),
            "InternalError: Map back not implemented!");
  EXPECT_EQ(error_of<InternalError>([&] { relaxer->map_forward(nullptr, nullptr, {}); }),
            "InternalError: Map forward not implemented!");
}

// Conditions at time 0 written from the end (of an action of 1) are not
// checked as the action opens: each is an event of the temporal planner
// after its start, and a phase of its own. A count of pending events
// beyond the chain stays within it.
TEST_F(RelaxerTest, ThePhaseOfAnOpenActionStaysWithinItsChain) {
  // With a duration of 1, end - 1 is time 0 and start + 1 is time 1. At time 1 the closing check
  // of q still comes before the effect on r, so conditions lead at equal times.
  auto a = action("a", {f.make_equals(dur(), num(1)), at(end_minus(1), app(p)),
                        closed(end_minus(1), end(), app(q)), at(start_plus(1), set(r, true))});
  parts.actions = {a};
  auto relaxer = relax();
  EXPECT_EQ(phases(*relaxer, a),
            (std::vector<std::vector<std::string>>{{"[start] _f_1_a"},
                                                   {"[start] (_f_2_a and q)"},
                                                   {"[start] (_f_3_a and p)"},
                                                   {"[start] (_f_4_a and q)"},
                                                   {"[end] (r := true)", "[start] _f_5_a"}}));
  const unsigned long n = relaxer->get_new_fluent().at(a).size();
  ASSERT_EQ(n, 5u);
  // Indexed by the number of pending events. Between the limits the phase is n + 1 - pending: with
  // n = 5, 2 pending gives 4 and 5 pending gives 1. None pending would give 6 and is held at 5; 6
  // pending would give 0 and is held at 1.
  const std::vector<unsigned long> expected = {5, 5, 4, 3, 2, 1, 1};
  for (unsigned long pending = 0; pending < expected.size(); ++pending) {
    EXPECT_EQ(model::phase_of_open_action(n, pending), expected[pending]) << pending;
  }
  // A chain of one phase has no other answer, whether nothing is pending or more than the chain
  // could hold.
  EXPECT_EQ(model::phase_of_open_action(1, 0), 1u);
  EXPECT_EQ(model::phase_of_open_action(1, 7), 1u);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
