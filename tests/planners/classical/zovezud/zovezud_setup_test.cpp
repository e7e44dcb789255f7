// What the ZOvezud planner gathers before it searches: the compiler chain,
// goals, landmarks, state variables, initial state and heuristic.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "model/types/set.hpp"
#include "planners/classical/h_add.hpp"
#include "planners/classical/h_custom.hpp"
#include "planners/classical/h_ff.hpp"
#include "planners/classical/zovezud/h_landmarks.hpp"
#include "planners/classical/zovezud/h_max.hpp"
#include "zovezud_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

// Builds small problems around two booleans and two digit fluents and checks what a planner holds
// right after construction, or the error its constructor raises. Tests take a ProblemParts from
// basic(), or from graph() for the lifted case, change it, turn it into a problem with make(mf)
// and hand that to Planner with either a null heuristic or the function zero. Refusals are
// compared as whole strings, so rewording a planner message breaks these tests. Options set on env
// stay in force for planners built later in the same test, which makes the order of those steps
// matter.
class ZOvezudSetupTest : public ZOvezudTest {
 protected:
  std::shared_ptr<FluentImpl> p = mf.make_fluent("p", boolean(), {}, {});
  std::shared_ptr<FluentImpl> q = mf.make_fluent("q", boolean(), {}, {});
  // Both bounds matter to the initial values: the largest one computed here is 4 + 1 = 5, well
  // within 0 to 9.
  std::shared_ptr<TypeBase> digits = integer_type(0, 9);
  std::shared_ptr<FluentImpl> x = mf.make_fluent("x", digits, {}, {});
  std::shared_ptr<FluentImpl> y = mf.make_fluent("y", digits, {}, {});

  // The time is a bare number, not an offset from an anchor, so a condition made with t = 30 is
  // printed as "[30] p" in the expected errors.
  Node* at_time(long t, Node* e) {
    return f.make_temporal_expression(f.make_point_interval(num(t)), e);
  }
  Node* init(Node* target, Node* value) { return at_start(f.make_assign(target, value)); }
  // Gives every fluent exactly one initial value and sets no goal, so a test adds just the goals
  // it needs. The single action makes p true at its end, which puts a goal on p one step away.
  ProblemParts basic() {
    ProblemParts parts;
    parts.fluents = {p, q, x, y};
    parts.actions = {mf.make_action(
        "flip", {}, false, {}, {duration_is(1), at_end(f.make_assign(app(p), truth(true)))}, {})};
    // The order here fixes the state variable numbers that the interpretation test expects: p 0, q
    // 1, x 2, y 3.
    parts.expressions = {init(app(p), truth(false)), init(app(q), truth(false)),
                         init(app(x), num(1)), init(app(y), num(2))};
    return parts;
  }
  // Has the signature of a caller's heuristic. No test searches with it; being non-null is what
  // matters, so the constant result plays no part.
  static double zero(ridaz::SearchState const*, Interpretation const&) { return 0.0; }
};

TEST_F(ZOvezudSetupTest, ConditionsAtTheEndAreGoalsAndContainsConditionsLandmarks) {
  ProblemParts parts = basic();
  // Landmarks are compared below as pointers, so the planner has to return this very node, not an
  // equal or rewritten one.
  Node* landmark = f.make_and(app(q), app(p));
  parts.expressions.push_back(at_end(f.make_not(f.make_and(app(p), app(q)))));
  parts.expressions.push_back(f.make_temporal_expression(
      f.make_contains(f.make_closed_interval(f.make_start_anchor(), f.make_end_anchor()), nullptr,
                      ""),
      landmark));
  parts.expressions.push_back(at_end(f.make_equals(app(x), f.make_plus(num(1), num(2)))));
  Planner planner(env, parts.make(mf), 0, nullptr);
  EXPECT_EQ(planner.name(), "ZOvezud");
  // Goals, unlike the landmark, come out simplified: the negation is pushed inwards, turning not
  // (p and q) into (not p) or (not q), and 1 + 2 is folded to 3. They keep the order in which they
  // were added.
  EXPECT_EQ(texts(planner.goals()), (std::vector<std::string>{"((not p) or (not q))", "(x == 3)"}));
  EXPECT_EQ(planner.landmarks(), std::vector<Node*>{landmark});
}

// The search tests conditions in its final state only: a condition at any
// other time would be ignored, and the plan found could break it.
TEST_F(ZOvezudSetupTest, ConditionsBeforeTheEndAreRefused) {
  // The cases cover a time point, the start, the whole plan, an interval that closes at a fixed
  // time, and a condition with no time at all. The last is refused like the others and printed
  // without a bracket.
  struct Case {
    Node* condition;
    std::string error;
  } const cases[] = {
      {at_time(30, app(p)),
       "InternalError: Search planner supports only conditions at the end of the plan: [30] p"},
      {at_start(app(q)),
       "InternalError: Search planner supports only conditions at the end of the plan: [start] q"},
      {over_all(app(p)),
       "InternalError: Search planner supports only conditions at the end of the plan: [all] p"},
      {f.make_temporal_expression(
           f.make_closed_interval(f.make_start_anchor(), num(612)),
           f.make_equals(app(x), num(3))),
       "InternalError: Search planner supports only conditions at the end of the plan: "
       "[start, 612] (x == 3)"},
      {f.make_not(app(p)),
       "InternalError: Search planner supports only conditions at the end of the plan: (not p)"},
  };
  for (Case const& c : cases) {
    ProblemParts parts = basic();
    // A proper goal stands beside each bad condition, so the refusal cannot be put down to a
    // problem without goals.
    parts.expressions.push_back(at_end(app(p)));
    parts.expressions.push_back(c.condition);
    auto problem = parts.make(mf);
    SCOPED_TRACE(c.error);
    // Only the constructor runs inside the lambda, so the refusal has to come before any search is
    // asked for.
    EXPECT_EQ(error_of<InternalError>([&] { Planner(env, problem, 0, nullptr); }), c.error);
    // A caller's heuristic does not get round the check: the text is the same.
    EXPECT_EQ(error_of<InternalError>([&] { Planner(env, problem, 0, zero); }), c.error);
  }
}

TEST_F(ZOvezudSetupTest, StateVariablesFollowTheFirstInitialAssignments) {
  Planner planner(env, basic().make(mf), 0, nullptr);
  // Each number is the fluent's position in the state's assignments, so x, at 2, reads num(1) from
  // the list below.
  EXPECT_EQ(planner.interpretation(),
            (Interpretation{{app(p), 0}, {app(q), 1}, {app(x), 2}, {app(y), 3}}));
  auto state = planner.initial_state();
  EXPECT_EQ(state->assignments(), (ridaz::SearchState::Values{truth(false), truth(false), num(1), num(2)}));
  EXPECT_EQ(state->g(), 0.0);
  EXPECT_EQ(state->parent(), nullptr);
  EXPECT_FALSE(state->last_action());
  EXPECT_EQ(planner.actions().size(), 1u);
}

// Initial assignments are evaluated one after another against the values so far. x becomes 1, q
// becomes (1 == 1), true, x becomes 4, and y becomes 4 + 1 = 5. Evaluating them all against the
// final x would make q false; keeping the first x would make y 2.
TEST_F(ZOvezudSetupTest, TheLaterOfTwoInitialValuesStands) {
  ProblemParts parts = basic();
  // y reads x after x has been given its second value.
  parts.expressions = {init(app(x), num(1)), init(app(q), f.make_equals(app(x), num(1))),
                       init(app(x), num(4)), init(app(y), f.make_plus(app(x), num(1))),
                       init(app(p), truth(false))};
  Planner planner(env, parts.make(mf), 0, nullptr);
  // The second assignment to x reuses its variable: five assignments, four variables.
  EXPECT_EQ(planner.interpretation().size(), 4u);
  auto state = planner.initial_state();
  EXPECT_EQ(state->value(planner.interpretation(), app(x)), num(4));
  EXPECT_EQ(state->value(planner.interpretation(), app(q)), truth(true));
  EXPECT_EQ(state->value(planner.interpretation(), app(y)), num(5));
}

TEST_F(ZOvezudSetupTest, InitialValuesAtTimeZeroAreAcceptedLaterOnesRefused) {
  ProblemParts parts = basic();
  // Comes after the start assignment in basic() that makes q false, and so replaces it.
  parts.expressions.push_back(at_time(0, f.make_assign(app(q), truth(true))));
  Planner planner(env, parts.make(mf), 0, nullptr);
  EXPECT_EQ(planner.initial_state()->value(planner.interpretation(), app(q)), truth(true));
  parts.expressions.push_back(at_time(5, f.make_assign(app(p), truth(true))));
  // The first problem was made before the assignment at 5 was added, so a second one is needed.
  auto timed = parts.make(mf);
  EXPECT_EQ(error_of<InternalError>([&] { Planner(env, timed, 0, nullptr); }),
            "InternalError: Search planner does not support TILs!");
}

// It happens after the goals read the end state: no state of the search
// has it.
TEST_F(ZOvezudSetupTest, AnEffectAtTheEndOfThePlanIsNoInitialValue) {
  ProblemParts parts = basic();
  // Both basic() and the effect at the end give q false, so reading true shows that this
  // assignment was the last one applied.
  parts.expressions.push_back(at_time(0, f.make_assign(app(q), truth(true))));
  parts.expressions.push_back(f.make_temporal_expression(
      f.make_point_interval(f.make_end_anchor()), f.make_assign(app(q), truth(false))));
  Planner planner(env, parts.make(mf), 0, nullptr);
  EXPECT_EQ(planner.initial_state()->value(planner.interpretation(), app(q)), truth(true));
}

TEST_F(ZOvezudSetupTest, InitialStateRecordsGoalsAndLandmarks) {
  ProblemParts parts = basic();
  parts.expressions.push_back(at_end(f.make_not(app(p))));
  parts.expressions.push_back(at_end(app(q)));
  Node* interval = f.make_closed_interval(f.make_start_anchor(), f.make_end_anchor());
  parts.expressions.push_back(
      f.make_temporal_expression(f.make_contains(interval, nullptr, ""), app(q)));
  parts.expressions.push_back(
      f.make_temporal_expression(f.make_contains(interval, nullptr, ""), f.make_not(app(q))));
  Planner planner(env, parts.make(mf), 0, nullptr);
  auto state = planner.initial_state();
  // Of the two goals, not p holds at the start and q does not.
  EXPECT_EQ(state->achieved_goals(), 1u);
  // Landmarks are recorded by position, counted from zero: q, at 0, is false, and not q, at 1, is
  // true.
  EXPECT_EQ(state->achieved_landmarks(), std::set<unsigned long>{1});
}

TEST_F(ZOvezudSetupTest, TheHeuristicComesFromTheCallerOrTheOption) {
  auto problem = basic().make(mf);
  {
    Planner planner(env, problem, 0, zero);
    EXPECT_TRUE(std::dynamic_pointer_cast<HCustom>(planner.heuristic()));
  }
  {
    // With the option as the fixture leaves it, the planner uses HMax.
    Planner planner(env, problem, 0, nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<zovezud::HMax>(planner.heuristic()));
  }
  // The option is read when a planner is constructed, so the same env and problem serve all the
  // blocks below, provided each value is set before its planner is built.
  env.configuration.set_value("zovezud-heuristic", "blind");
  {
    Planner planner(env, problem, 0, nullptr);
    // Blind search has no heuristic object at all: the pointer is null and must be tested before
    // it is dereferenced.
    EXPECT_FALSE(planner.heuristic());
    // A given function wins over the option.
    Planner custom(env, problem, 0, zero);
    EXPECT_TRUE(std::dynamic_pointer_cast<HCustom>(custom.heuristic()));
  }
  env.configuration.set_value("zovezud-heuristic", "hadd");
  {
    Planner planner(env, problem, 0, nullptr);
    // typeid on the reference checks the exact class, where a dynamic cast would also accept a
    // class derived from it.
    Heuristic const& made = *planner.heuristic();
    EXPECT_EQ(typeid(made), typeid(HAdd));
  }
  env.configuration.set_value("zovezud-heuristic", "hff");
  {
    Planner planner(env, problem, 0, nullptr);
    Heuristic const& made = *planner.heuristic();
    EXPECT_EQ(typeid(made), typeid(HFF));
  }
  env.configuration.set_value("zovezud-heuristic", "hlandmarks");
  {
    Planner planner(env, problem, 0, nullptr);
    Heuristic const& made = *planner.heuristic();
    EXPECT_EQ(typeid(made), typeid(zovezud::HLandmarks));
  }
  // The option takes an unknown name; the planner refuses it when it reads
  // it, and a given function, which the option does not concern, is kept.
  for (std::string unknown : {"hgc", "HMAX", ""}) {
    // "HMAX" is refused although 'hmax' is accepted, so the match is case-sensitive.
    env.configuration.set_value("zovezud-heuristic", unknown);
    EXPECT_EQ(error_of<InvalidParameterError>([&] { Planner(env, problem, 0, nullptr); }),
              "InvalidParameterError: Option zovezud-heuristic does not accept the value '" +
                  unknown + "'; accepted values: 'blind', 'hadd', 'hff', 'hlandmarks', 'hmax'");
    Planner custom(env, problem, 0, zero);
    EXPECT_TRUE(std::dynamic_pointer_cast<HCustom>(custom.heuristic()));
  }
}

TEST_F(ZOvezudSetupTest, ContinuousChangeAndProcessesAreRefused) {
  ProblemParts change = basic();
  // Merely reading the time anchor in a condition counts as continuous change; the action has no
  // effect at all.
  change.actions.push_back(
      mf.make_action("wait", {}, false, {},
                     {duration_is(1), at_start(f.make_gt(f.make_time_anchor(), num(0)))}, {}));
  auto with_change = change.make(mf);
  EXPECT_EQ(error_of<InternalError>([&] { Planner(env, with_change, 0, nullptr); }),
            "InternalError: Continuous change is not supported!");
  ProblemParts process = basic();
  // The true argument marks the action as a process. Starting again from basic() keeps the "wait"
  // action out, so each problem has a single reason to be refused.
  process.actions.push_back(
      mf.make_action("leak", {}, true, {}, {over_all(f.make_assign(app(q), truth(true)))}, {}));
  auto with_process = process.make(mf);
  EXPECT_EQ(error_of<InternalError>([&] { Planner(env, with_process, 0, nullptr); }),
            "InternalError: Processes are not supported!");
}

TEST_F(ZOvezudSetupTest, AFlatGroundProblemStillGoesThroughTheFreeVariableStage) {
  ProblemParts parts = basic();
  parts.expressions.push_back(at_end(app(p)));
  // Instances alone do not make a user type structured.
  parts.user_types = {place};
  parts.instances = {mf.make_instance("home", place)};
  auto problem = parts.make(mf);
  Planner planner(env, problem, 0, nullptr);
  // flip has no parameters, so no grounding stage is added.
  EXPECT_EQ(kinds(planner), std::vector<std::string>{"free vars"});
  // The first stage receives the caller's problem object itself, not a copy.
  EXPECT_EQ(planner.transformers[0]->source_problem, problem);
  auto plan = solve(planner);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->size(), 1u);
  // The step points to the action the caller supplied, so the plan has been carried back through
  // the stage.
  EXPECT_EQ((*plan->steps.begin())->action, parts.actions[0]);
}

TEST_F(ZOvezudSetupTest, LiftedActionsAreGrounded) {
  auto from = param("from", place);
  auto to = param("to", place);
  ProblemParts parts = graph({}, "a", "b");
  // The start condition ties from to the current position, which is why the plan's first argument
  // is a.
  parts.actions = {mf.make_action(
      "go", {}, false, {from, to},
      {duration_is(1), at_start(f.make_equals(app(pos), ref(from))), set(app(pos), ref(to))}, {})};
  auto problem = parts.make(mf);
  Planner planner(env, problem, 0, nullptr);
  EXPECT_EQ(kinds(planner), (std::vector<std::string>{"free vars", "ground"}));
  auto plan = solve(planner);
  ASSERT_TRUE(plan);
  // The plan names the lifted action with its arguments, not a ground action made for the search.
  EXPECT_EQ(linearised(*plan), std::vector<std::string>{"go(a, b) [1]"});
}

TEST_F(ZOvezudSetupTest, ACustomHeuristicNeedsAFlatProblem) {
  ProblemParts parts = basic();
  auto robot = mf.make_user_type("Robot");
  // The fluent inside the type is what makes the problem non-flat. No instance of the type is
  // needed.
  robot->add_fluent(mf.make_fluent("charged", boolean(), {"Robot"}, {}));
  parts.user_types = {robot};
  auto problem = parts.make(mf);
  EXPECT_EQ(error_of<InternalError>([&] { Planner(env, problem, 0, zero); }),
            "InternalError: Custom heuristic is not supported in non-flat problems!");
}

TEST_F(ZOvezudSetupTest, ACustomHeuristicCannotReadSets) {
  std::shared_ptr<TypeBase> places_set = mf.make_set_type(place);
  auto bag = mf.make_fluent("bag", places_set, {}, {});
  ProblemParts parts = basic();
  parts.user_types = {place};
  parts.instances = {mf.make_instance("home", place)};
  parts.fluents.push_back(bag);
  // No action or goal touches bag; declaring it and giving it a value is enough for the refusal.
  parts.expressions.push_back(init(app(bag), f.make_set_constant({})));
  auto problem = parts.make(mf);
  EXPECT_EQ(error_of<InternalError>([&] { Planner(env, problem, 0, zero); }),
            "InternalError: Custom heuristic is not supported in problems with sets!");
  // Without a caller's heuristic the same problem is accepted, and a stage for sets follows the
  // one for free variables.
  Planner planner(env, problem, 0, nullptr);
  EXPECT_EQ(kinds(planner), (std::vector<std::string>{"free vars", "sets"}));
}

// The search finds a plan, not a best one: a metric is refused before any
// compiler, in the user's terms.
TEST_F(ZOvezudSetupTest, MetricsAreRefusedBeforeTheCompilers) {
  ProblemParts parts = basic();
  // basic() is accepted as it stands in the tests above, so the metric alone causes the refusal.
  parts.metrics = {std::make_shared<model::MinimizeMakespan>()};
  auto problem = parts.make(mf);
  EXPECT_EQ(error_of<InternalError>([&] { Planner(env, problem, 0, nullptr); }),
            "InternalError: ZOvezud does not support metrics: the problem asks to minimize the "
            "makespan");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
