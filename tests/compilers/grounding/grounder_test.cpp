/*
 * Runs the grounder on small robot-and-location problems and checks the ground actions, fluents,
 * metrics and log lines that come out. The fixture holds a problem in parts; a test changes those
 * parts, and ground() builds a problem from them, runs the computation and returns the grounder.
 * Results are then read from its result problem and from its back table, which leads from a ground
 * action to the lifted action and the values it was made for. Expected names follow from the
 * numbering of combinations, so the order of instances and parameters matters throughout. Two
 * further tests need no problem and check how numbers are ordered by their decimal spelling.
 */
#include "compilers/grounding/grounder.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "compilers/compiler_fixture.hpp"
#include "compilers/grounding/grounding_errors.hpp"
#include "core/errors.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::Grounder;

// Two robots and three locations; `at(r, l)` tells where a robot is.
class GrounderTest : public CompilerTest {
 protected:
  // The order of the instances fixes the numbering that tests expect: l1 is the first value of a
  // location parameter and l3 the last. Moving or adding an instance here changes names such as
  // move_5 and counts such as 18.
  GrounderTest() {
    parts.user_types = {robot, location};
    parts.instances = {r1, r2, l1, l2, l3};
    parts.fluents = {at};
  }

  // move(r, from, to): the robot leaves `from` at the start and is at `to`
  // at the end; with `distinct`, also the condition not(from == to).
  std::shared_ptr<ActionImpl> move_action(const std::string& name, bool distinct,
                                          bool arrive_at_start = false) {
    // The parameters are made once and shared between the body and the parameter list, so that the
    // references in the body point at the very objects the action declares.
    auto r = param("r", robot);
    auto from = param("from", location);
    auto to = param("to", location);
    // With from equal to to, the two assignments have the same target, at(r, from). They differ in
    // time by default, but with `arrive_at_start` both fall at the start and give one application
    // the values false and true at once.
    std::vector<Node*> body = {at_start(app(at, {ref(r), ref(from)})),
                               at_start(f.make_assign(app(at, {ref(r), ref(from)}), truth(false))),
                               (arrive_at_start ? at_start(f.make_assign(app(at, {ref(r), ref(to)}),
                                                                         truth(true)))
                                                : at_end(f.make_assign(app(at, {ref(r), ref(to)}),
                                                                       truth(true))))};
    // Once from and to are bound this becomes a constant: false for l1, l1 and true for l1, l2.
    // Tests use it to see how constant conditions are handled.
    if (distinct) body.push_back(f.make_not(f.make_equals(ref(from), ref(to))));
    return mf.make_action(name, {}, false, {r, from, to}, body, {});
  }

  // The grounder itself is returned, not just its result, because values_of needs the back table
  // whose keys are the action objects of that same result. An error thrown by the computation
  // passes through to the caller, where error_of picks it up.
  std::shared_ptr<Grounder> ground(bool ground_fluents, bool prune) {
    auto grounder = std::make_shared<Grounder>(parts.make(mf), ground_fluents, prune);
    grounder->do_computation();
    return grounder;
  }

  // The values a ground action was made for, printed.
  static std::vector<std::string> values_of(const Grounder& grounder,
                                            const std::shared_ptr<ActionImpl>& ground) {
    // The second half of a back table entry lists the bound values in the order of the lifted
    // parameters, so move_5 reads r2, l3, l1 for r, from, to. The table is keyed by the action
    // object: an action from another run would make at() throw.
    return texts(grounder.action_back_table().at(ground).second);
  }

  // Members are initialised in the order they are declared, so the types must stay above the
  // instances and the fluent that are made from them. All of them are ready when the constructor
  // body fills in the parts.
  std::shared_ptr<UserTypeImpl> robot = mf.make_user_type("robot");
  std::shared_ptr<UserTypeImpl> location = mf.make_user_type("location");
  std::shared_ptr<InstanceImpl> r1 = mf.make_instance("r1", robot);
  std::shared_ptr<InstanceImpl> r2 = mf.make_instance("r2", robot);
  std::shared_ptr<InstanceImpl> l1 = mf.make_instance("l1", location);
  std::shared_ptr<InstanceImpl> l2 = mf.make_instance("l2", location);
  std::shared_ptr<InstanceImpl> l3 = mf.make_instance("l3", location);
  std::shared_ptr<FluentImpl> at =
      mf.make_fluent("at", boolean(), {}, {param("r", robot), param("l", location)});
  // Tests adjust this before calling ground(), which builds a problem from it anew, so one test
  // can ground several times with other flags or other actions.
  ProblemParts parts;
};

TEST_F(GrounderTest, StructuredUserTypesAreRefusedBeforeAnythingIsLogged) {
  // A fluent belonging to the type itself is what makes the type structured; the next test shows
  // that a constant in the same place is accepted.
  auto member = mf.make_fluent("charge", boolean(), {"robot"}, {});
  robot->add_fluent(member);
  LogCapture log;
  // The grounder is made by hand here since ground() would throw before returning it, and the test
  // still has to look at its result afterwards.
  auto grounder = std::make_shared<Grounder>(parts.make(mf), false, true);
  EXPECT_EQ(error_of<InternalError>([&] { grounder->do_computation(); }),
            "InternalError: The grounding phase can be only applied to flattened models!");
  EXPECT_TRUE(log.messages().empty());
  EXPECT_EQ(grounder->result_problem, nullptr);
}

TEST_F(GrounderTest, UserTypesWithConstantsOnlyAreFlatEnough) {
  robot->add_constant(mf.make_constant("weight", integer_type(0, 9), {"robot"}, {}, {}));
  auto grounder = ground(false, true);
  ASSERT_NE(grounder->result_problem, nullptr);
  // The result lists the types by name, not in the order robot, location in which the parts give
  // them.
  EXPECT_EQ(names(grounder->result_problem->user_types),
            (std::vector<std::string>{"location", "robot"}));
}

TEST_F(GrounderTest, CombinationsAreNumberedWithTheFirstParameterFastest) {
  parts.actions = {move_action("move", true)};
  auto grounder = ground(false, false);
  const auto& actions = grounder->result_problem->actions;
  // Two robots, three values of from and three of to make 2 * 3 * 3 = 18 combinations.
  ASSERT_EQ(actions.size(), 18u);
  std::vector<std::string> expected_names;
  for (int k = 0; k < 18; ++k) expected_names.push_back("move_" + std::to_string(k));
  std::vector<std::string> actual_names = names(actions);
  // Names come back in string order, where move_10 stands before move_2, so the expected names
  // counted up from 0 have to be sorted the same way.
  std::sort(expected_names.begin(), expected_names.end());
  EXPECT_EQ(actual_names, expected_names);
  // The number of a combination is r + 2 * from + 6 * to, counting values from 0. For r2, l3, l1
  // that is 1 + 2 * 2 + 6 * 0 = 5, and for r2, l3, l3 it is 1 + 4 + 12 = 17.
  EXPECT_EQ(values_of(*grounder, actions.at("move_0")),
            (std::vector<std::string>{"r1", "l1", "l1"}));
  EXPECT_EQ(values_of(*grounder, actions.at("move_1")),
            (std::vector<std::string>{"r2", "l1", "l1"}));
  EXPECT_EQ(values_of(*grounder, actions.at("move_5")),
            (std::vector<std::string>{"r2", "l3", "l1"}));
  EXPECT_EQ(values_of(*grounder, actions.at("move_17")),
            (std::vector<std::string>{"r2", "l3", "l3"}));
  // Without pruning the impossible combination is made, its false
  // condition among its expressions; the true one of the others is gone.
  const auto move_0 = body(*actions.at("move_0"));
  EXPECT_NE(std::find(move_0.begin(), move_0.end(), "false"), move_0.end());
  const auto move_5 = body(*actions.at("move_5"));
  // What remains is the start condition and the two assignments; the fourth expression, not(l3 ==
  // l1), became true and was left out.
  EXPECT_EQ(move_5.size(), 3u);
  EXPECT_EQ(std::find(move_5.begin(), move_5.end(), "true"), move_5.end());
  EXPECT_TRUE(actions.at("move_5")->parameters().empty());
  EXPECT_TRUE(actions.at("move_5")->path().empty());
}

TEST_F(GrounderTest, PrunedCombinationsUseUpNoName) {
  parts.actions = {move_action("move", true)};
  auto grounder = ground(false, true);
  const auto& actions = grounder->result_problem->actions;
  // The six combinations with from equal to to, three locations for two robots, have a false
  // condition, which leaves 18 - 6 = 12.
  ASSERT_EQ(actions.size(), 12u);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(actions.count("move_" + std::to_string(k)), 1u) << k;
  // Combinations 0 and 1 are r1 and r2 with l1, l1 and are dropped, so the first one kept is
  // number 2, and it gets the name move_0. At the other end 16 and 17 are dropped, so move_11 is
  // combination 15.
  EXPECT_EQ(values_of(*grounder, actions.at("move_0")),
            (std::vector<std::string>{"r1", "l2", "l1"}));
  EXPECT_EQ(values_of(*grounder, actions.at("move_11")),
            (std::vector<std::string>{"r2", "l2", "l3"}));
  for (const auto& entry : actions) {
    const auto values = values_of(*grounder, entry.second);
    EXPECT_NE(values[1], values[2]) << entry.first;
  }
}

TEST_F(GrounderTest, TwoAssignmentsToOneApplicationAtOneTimeArePruned) {
  parts.actions = {move_action("put", false, /*arrive_at_start=*/true)};
  // For the six combinations where from equals to, at(r, from) is set to false and true at the
  // start. They go when pruning is on, 18 - 6 = 12, and stay when it is off.
  EXPECT_EQ(ground(false, true)->result_problem->actions.size(), 12u);
  EXPECT_EQ(ground(false, false)->result_problem->actions.size(), 18u);
  // At different times the same application may be assigned twice.
  parts.actions = {move_action("move", false)};
  EXPECT_EQ(ground(false, true)->result_problem->actions.size(), 18u);
}

TEST_F(GrounderTest, UndefinedConstantsDropTheCombinationEvenWithoutPruning) {
  // The table covers two of the nine pairs of locations, and no default is given, so reading dist
  // for the other seven is an error.
  auto dist = mf.make_constant(
      "dist", integer_type(0, 9), {}, {param("a", location), param("b", location)},
      {{"", table({{{ref(l1), ref(l2)}, num(1)}, {{ref(l2), ref(l1)}, num(1)}})}});
  parts.constants = {dist};
  auto from = param("from", location);
  auto to = param("to", location);
  parts.actions = {mf.make_action("drive", {}, false, {from, to},
                                  {f.make_gt(app(dist, {ref(from), ref(to)}), num(0))}, {})};
  LogCapture log;
  auto grounder = ground(false, false);
  const auto& actions = grounder->result_problem->actions;
  // With from as the faster parameter, l2, l1 is combination 1 and l1, l2 is combination 3. The
  // dropped ones take no number, hence drive_0 and drive_1.
  EXPECT_EQ(names(actions), (std::vector<std::string>{"drive_0", "drive_1"}));
  EXPECT_EQ(values_of(*grounder, actions.at("drive_0")), (std::vector<std::string>{"l2", "l1"}));
  EXPECT_EQ(values_of(*grounder, actions.at("drive_1")), (std::vector<std::string>{"l1", "l2"}));
  // dist(l2, l1) > 0 becomes 1 > 0, a true condition, which is left out of the body.
  EXPECT_TRUE(body(*actions.at("drive_0")).empty());
  // One line for the action, with the count and the first constant met.
  const auto messages = log.messages();
  // Of nine combinations two are kept, so seven are counted. The first one tried is l1, l1, which
  // is why the message names dist(l1, l1).
  const std::string pruned =
      "--> Pruning 7 combinations of action drive because they contain a constant that is not "
      "initialized, the first: UndefinedConstantError: No value for constant " +
      text(app(dist, {ref(l1), ref(l1)}));
  // Counting by the start of the line catches a second pruning message even if its count or
  // constant were different.
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.find("--> Pruning") == 0; }),
            1);
  EXPECT_NE(std::find(messages.begin(), messages.end(), pruned), messages.end());
}

// Where `at` holds, the disjunction holds without road(l1, to), which has
// a value for l2 only: every combination is kept, reading `at` alone where
// the road has no value.
TEST_F(GrounderTest, AConditionDecidedWithoutAnUndefinedConstantIsKept) {
  auto road = mf.make_constant("road", boolean(), {}, {param("a", location), param("b", location)},
                               {{"", table({{{ref(l1), ref(l2)}, truth(true)}})}});
  parts.constants = {road};
  auto r = param("r", robot);
  auto to = param("to", location);
  // For l2 the road is true and so is the whole disjunction, which then disappears from the body.
  // For l1 and l3 the road has no value and only the fluent is left to decide.
  Node* open = f.make_or(app(at, {ref(r), ref(to)}), app(road, {ref(l1), ref(to)}));
  parts.actions = {mf.make_action("enter", {}, false, {r, to}, {at_start(open)}, {})};
  auto grounder = ground(false, false);
  std::vector<std::string> bodies;
  for (const auto& entry : grounder->result_problem->actions) {
    const auto read = body(*entry.second);
    // A dash stands for an empty body. It sorts before the opening bracket of the other texts, so
    // the two combinations for l2 come first in the expected list.
    bodies.push_back(read.empty() ? "-" : read.front());
  }
  std::sort(bodies.begin(), bodies.end());
  EXPECT_EQ(bodies, (std::vector<std::string>{"-", "-", "[start] at(r1, l1)", "[start] at(r1, l3)",
                                              "[start] at(r2, l1)", "[start] at(r2, l3)"}));
}

// The location is the more significant parameter: once a location is seen
// to have no capacity, the other robots' combinations at that location are
// dropped without a walk, yet each still counts in the log line, and the
// kept combinations are those and in the order that a walk through all gives.
TEST_F(GrounderTest, CombinationsDroppedByTheirSlowerValuesAlone) {
  // The three locations cover three outcomes: l1 has the value 0 and makes the condition false, l2
  // has no value, and l3 has 2 and passes.
  auto capacity = mf.make_constant("capacity", integer_type(0, 9), {}, {param("l", location)},
                                   {{"", table({{{ref(l1)}, num(0)}, {{ref(l3)}, num(2)}})}});
  parts.constants = {capacity};
  auto r = param("r", robot);
  auto l = param("l", location);
  parts.actions = {mf.make_action(
      "park", {}, false, {r, l},
      {at_start(f.make_gt(app(capacity, {ref(l)}), num(0))),
       at_end(f.make_assign(app(at, {ref(r), ref(l)}), truth(true)))},
      {})};
  LogCapture log;
  auto grounder = ground(false, true);
  const auto& actions = grounder->result_problem->actions;
  // Only l3 survives, once for each robot, and numbering starts at 0 there although four
  // combinations come before it.
  ASSERT_EQ(names(actions), (std::vector<std::string>{"park_0", "park_1"}));
  EXPECT_EQ(values_of(*grounder, actions.at("park_0")), (std::vector<std::string>{"r1", "l3"}));
  EXPECT_EQ(values_of(*grounder, actions.at("park_1")), (std::vector<std::string>{"r2", "l3"}));
  EXPECT_EQ(body(*actions.at("park_1")), (std::vector<std::string>{"[end] (at(r2, l3) := true)"}));
  // The count is 2, for r1 and r2 at l2. The two combinations at l1 are dropped for a false
  // condition and do not belong in this message.
  const std::string pruned =
      "--> Pruning 2 combinations of action park because they contain a constant that is not "
      "initialized, the first: UndefinedConstantError: No value for constant " +
      text(app(capacity, {ref(l2)}));
  const auto messages = log.messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), pruned), 1);
}

TEST_F(GrounderTest, ActionsWithoutFiniteDomainParametersKeepTheirName) {
  auto still = mf.make_action("still", {}, false, {}, {truth(true), app(at, {ref(r1), ref(l1)})},
                              {});
  // A rational parameter has no finite list of values to try, so it cannot be grounded and has to
  // remain a parameter of the result.
  auto speed = param("speed", rational_type());
  auto go = mf.make_action("go", {}, true, {speed},
                           {f.make_assign(f.make_duration_anchor(), ref(speed))}, {});
  parts.actions = {still, go};
  auto grounder = ground(false, true);
  const auto& actions = grounder->result_problem->actions;
  ASSERT_EQ(names(actions), (std::vector<std::string>{"go", "still"}));
  // The expressions are all kept, the constant true included.
  EXPECT_EQ(body(*actions.at("still")), (std::vector<std::string>{"true", "at(r1, l1)"}));
  const auto& ground_go = actions.at("go");
  EXPECT_TRUE(ground_go->is_process());
  ASSERT_EQ(ground_go->parameters().size(), 1u);
  // The ground action owns a new parameter object with the same name. Its expressions must refer
  // to that object and not to the lifted one, which the check of the duration assignment below
  // confirms.
  EXPECT_NE(ground_go->parameters()[0], speed);
  EXPECT_EQ(parameter_names(ground_go->parameters()), parameter_names({speed}));
  EXPECT_EQ(*ground_go->expressions.begin(),
            f.make_assign(f.make_duration_anchor(), ref(ground_go->parameters()[0])));
  // No parameter was bound, so there are no values to list, but the entry still leads back to the
  // lifted action.
  EXPECT_TRUE(grounder->action_back_table().at(ground_go).second.empty());
  EXPECT_EQ(grounder->action_back_table().at(ground_go).first, go);
}

TEST_F(GrounderTest, RationalParametersStayBesideTheGroundedOnes) {
  auto r = param("r", robot);
  auto speed = param("speed", rational_type());
  // The rational parameter comes first on purpose of the check: only r takes part in the
  // numbering, so there are two ground actions and drive_1 is the one for r2.
  parts.actions = {mf.make_action("drive", {}, false, {speed, r},
                                  {f.make_assign(f.make_duration_anchor(), ref(speed)),
                                   app(at, {ref(r), ref(l1)})},
                                  {})};
  auto grounder = ground(false, true);
  const auto& actions = grounder->result_problem->actions;
  ASSERT_EQ(names(actions), (std::vector<std::string>{"drive_0", "drive_1"}));
  const auto& drive_1 = actions.at("drive_1");
  ASSERT_EQ(drive_1->parameters().size(), 1u);
  EXPECT_EQ(drive_1->parameters()[0]->name(), "speed");
  // The ground actions do not share the remaining parameter; each has an object of its own.
  EXPECT_NE(drive_1->parameters()[0], actions.at("drive_0")->parameters()[0]);
  EXPECT_EQ(body(*drive_1), (std::vector<std::string>{"(duration := speed)", "at(r2, l1)"}));
}

TEST_F(GrounderTest, NamesTakenInTheSourceProblemAreSkipped) {
  // This fluent already holds the name that the second ground action would get. Fluents and
  // actions must not share a name, so the number 1 is passed over and r2 gets wait_2.
  parts.fluents.push_back(mf.make_fluent("wait_1", boolean(), {}, {}));
  auto r = param("r", robot);
  parts.actions = {mf.make_action("wait", {}, false, {r}, {app(at, {ref(r), ref(l1)})}, {})};
  EXPECT_EQ(names(ground(false, true)->result_problem->actions),
            (std::vector<std::string>{"wait_0", "wait_2"}));
}

TEST_F(GrounderTest, AnEmptyDomainGivesNoGroundAction) {
  // No instance has this type, so the product of the domain sizes is 0 and no combination exists.
  auto nothing = mf.make_user_type("nothing");
  parts.user_types.push_back(nothing);
  parts.actions = {mf.make_action("idle", {}, false, {param("n", nothing)}, {}, {})};
  EXPECT_TRUE(ground(false, true)->result_problem->actions.empty());
}

TEST_F(GrounderTest, ActionCostsAreRewrittenAndTheMetricComesLast) {
  auto price = mf.make_constant("price", integer_type(0, 9), {}, {param("l", location)},
                                {{"", table({{{ref(l1)}, num(4)}, {{ref(l2)}, num(5)}})}});
  parts.constants = {price};
  auto l = param("l", location);
  auto wait = mf.make_action("wait", {}, false, {l}, {}, {});
  auto rest = mf.make_action("rest", {}, false, {}, {}, {});
  auto cost = std::make_shared<model::MinimizeActionCost>();
  // The cost is an expression over the action's own parameter. Grounding puts the location in and
  // works it out: 4 + 1 = 5 for l1 and 5 + 1 = 6 for l2.
  cost->add_cost(wait, f.make_plus(app(price, {ref(l)}), num(1)));
  cost->add_cost(rest, f.make_plus(num(2), num(3)));
  auto makespan = std::make_shared<model::MinimizeMakespan>();
  parts.actions = {wait, rest};
  parts.metrics = {cost, makespan};
  auto grounder = ground(false, true);
  const auto& metrics = grounder->result_problem->metrics();
  ASSERT_EQ(metrics.size(), 2u);
  // The action cost metric was given first but ends up behind the makespan, since it is rebuilt
  // for the ground actions while the makespan object is passed on as it is.
  EXPECT_EQ(metrics[0], makespan);
  ASSERT_EQ(metrics[1]->kind, model::MINIMIZE_ACTION_COST);
  const auto& costs = static_cast<model::MinimizeActionCost&>(*metrics[1]).costs;
  const auto& actions = grounder->result_problem->actions;
  ASSERT_EQ(names(actions), (std::vector<std::string>{"rest", "wait_0", "wait_1", "wait_2"}));
  EXPECT_EQ(costs.at(actions.at("rest")), num(5));
  EXPECT_EQ(costs.at(actions.at("wait_0")), num(5));
  EXPECT_EQ(costs.at(actions.at("wait_1")), num(6));
  // l3 has no price: the ground action stays, without a cost.
  EXPECT_EQ(costs.count(actions.at("wait_2")), 0u);
}

TEST_F(GrounderTest, ActionCostErrors) {
  auto wait = mf.make_action("wait", {}, false, {param("l", location)}, {}, {});
  parts.actions = {wait};
  // The metric has no entry at all for wait. That is an error in the source problem, unlike a cost
  // that is given but has no value for some location, where the ground action just stays without
  // one.
  parts.metrics = {std::make_shared<model::MinimizeActionCost>()};
  EXPECT_EQ(error_of<InternalError>([&] { ground(false, true); }),
            "InternalError: The following action does not have a cost: wait");
  // Neither metric has a cost for wait, yet the error is now about the number of metrics, so that
  // check has to come before the one for missing costs.
  parts.metrics.push_back(std::make_shared<model::MinimizeActionCost>());
  EXPECT_EQ(error_of<InternalError>([&] { ground(false, true); }),
            "InternalError: Multiple MINIMIZE_ACTION_COST metrics");
}

TEST_F(GrounderTest, ExpressionMetricsAndProblemExpressionsAreCarriedOver) {
  auto load = mf.make_fluent("load", integer_type(0, 9), {}, {param("r", robot)});
  parts.fluents.push_back(load);
  Node* total = f.make_plus(app(load, {ref(r1)}), app(load, {ref(r2)}));
  auto minimize = std::make_shared<model::MinimizeExpressionOnFinalValue>(total);
  auto maximize = std::make_shared<model::MaximizeExpressionOnFinalValue>(app(load, {ref(r1)}));
  parts.metrics = {maximize, minimize};
  Node* goal = at_end(app(at, {ref(r1), ref(l2)}));
  parts.expressions = {goal, f.make_assign(app(load, {ref(r2)}), num(3))};
  // With fluents grounded too, each application is replaced by a fluent without parameters,
  // numbered like the actions with the first parameter fastest. at(r1, l2) is 0 + 2 * 1 = 2, hence
  // at_2, and load(r2) is load_1.
  auto grounder = ground(true, true);
  const auto& metrics = grounder->result_problem->metrics();
  ASSERT_EQ(metrics.size(), 2u);
  ASSERT_EQ(metrics[0]->kind, model::MAXIMIZE_EXPRESSION_ON_FINAL_VALUE);
  ASSERT_EQ(metrics[1]->kind, model::MINIMIZE_EXPRESSION_ON_FINAL_VALUE);
  EXPECT_EQ(text(static_cast<model::MaximizeExpressionOnFinalValue&>(*metrics[0]).expression),
            "load_0");
  EXPECT_EQ(text(static_cast<model::MinimizeExpressionOnFinalValue&>(*metrics[1]).expression),
            "(load_0 + load_1)");
  std::vector<std::string> expressions;
  for (Node* e : grounder->result_problem->expressions) expressions.push_back(text(e));
  EXPECT_EQ(expressions, (std::vector<std::string>{"[end] at_2", "(load_1 := 3)"}));
}

TEST_F(GrounderTest, SimulatedEffectsCallTheLiftedFunctionWithTheGroundValues) {
  // The lambda holds a reference to this list, so the list has to outlive the calls made through
  // the ground effect.
  std::vector<std::vector<Node*>> calls;
  auto lifted = std::make_shared<model::SimulatedEffectImpl>();
  auto r = param("r", robot);
  lifted->timing = f.make_end_anchor();
  lifted->fluents = {app(at, {ref(r), ref(l1)})};
  lifted->function = [&calls](const SearchState*, const std::unordered_map<Node*, unsigned long>&,
                              const std::vector<Node*>& args) {
    calls.push_back(args);
    return std::vector<Node*>{};
  };
  parts.actions = {mf.make_action("beam", {}, false, {r}, {}, {lifted})};
  // Simulated effects cannot be combined with grounding on fluents, so the same parts are refused
  // with the first flag on and accepted below with it off.
  EXPECT_EQ(error_of<InternalError>([&] { ground(true, true); }),
            "InternalError: Grounding on fluents cannot be applied to problem with simulated "
            "effects");

  auto grounder = ground(false, true);
  const auto& beam_1 = grounder->result_problem->actions.at("beam_1");
  ASSERT_EQ(beam_1->simulated_effects().size(), 1u);
  const auto& effect = *beam_1->simulated_effects()[0];
  EXPECT_EQ(effect.timing, f.make_end_anchor());
  EXPECT_EQ(texts(effect.fluents), (std::vector<std::string>{"at(r2, l1)"}));
  // The arguments given here are deliberately wrong for the effect. The ground function ignores
  // them and hands the lifted one the value its action was made for, r2.
  effect.function(nullptr, {}, {ref(l3), ref(l3)});
  // A single call, the one just made, also shows that grounding did not run the function itself.
  ASSERT_EQ(calls.size(), 1u);
  // Nodes are compared by address here, which works because equal expressions are the same node.
  EXPECT_EQ(calls[0], std::vector<Node*>{ref(r2)});
}

TEST_F(GrounderTest, TheRunIsLoggedAtDebugLevel) {
  auto r = param("r", robot);
  parts.actions = {mf.make_action("wait", {}, false, {r}, {}, {}),
                   mf.make_action("look", {}, false, {r}, {}, {})};
  LogCapture log;
  ground(false, true);
  // The whole list is compared, so a step added, dropped or moved in the run shows up here. Two
  // actions for two robots give the 4 in the last line, and without undefined constants there is
  // no pruning line.
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"Grounder started!",
                                      "--> Re-introduce the top-level instances",
                                      "--> Re-introduce the top-level fluents and constants",
                                      "--> Re-introduce the user types", "--> Ground the actions",
                                      "--> Re-introduce all the expressions",
                                      "Grounding completed! (4 actions resulting)"}));
}

TEST(GrounderNameOrderTest, SpellingsCompareAsTheirStrings) {
  struct Case {
    std::uint64_t a;
    std::uint64_t b;
    bool expected;
  };
  // A number that is the beginning of another comes first, as 12 before 123, and equal numbers are
  // not before each other, as sorting requires. The long values are the largest 64-bit number and
  // its first 19 digits: bringing the shorter to 20 digits just fits, while one more factor of ten
  // would overflow.
  const std::vector<Case> cases = {
      {1, 10, true},
      {10, 1, false},
      {9, 10, false},
      {10, 9, true},
      {5, 5, false},
      {12, 123, true},
      {123, 12, false},
      {18446744073709551615ull, 2, true},
      {99, 18446744073709551615ull, false},
      {1844674407370955161ull, 18446744073709551615ull, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model::Grounder::spelled_before(c.a, c.b), c.expected) << c.a << " " << c.b;
  }
  // The steps of 7 and 11 keep the loops short while still pairing numbers of one to four digits
  // with numbers of one to five.
  for (std::uint64_t a = 0; a < 1200; a += 7) {
    for (std::uint64_t b = 0; b < 12000; b += 11) {
      ASSERT_EQ(model::Grounder::spelled_before(a, b), std::to_string(a) < std::to_string(b))
          << a << " " << b;
    }
  }
}

TEST(GrounderNameOrderTest, NumbersComeInTheOrderOfTheirSpelling) {
  struct Case {
    std::vector<std::uint64_t> numbers;
    std::vector<std::size_t> expected;
  };
  // The result holds positions, not numbers: 2, 10, 11, 100 are spelled in the order 10, 100, 11,
  // 2, which sit at 1, 3, 2, 0. Equal numbers keep their positions in order, as the two fives at 0
  // and 2 do. In the last case a number is given but the order is empty, so a caller has to
  // compare sizes before using the result.
  const std::vector<Case> cases = {
      {{}, {}},
      {{7}, {0}},
      {{0, 1, 2}, {0, 1, 2}},
      {{2, 10, 11, 100}, {1, 3, 2, 0}},
      {{0, 1, 10, 100, 1000}, {0, 1, 2, 3, 4}},
      {{9, 89, 899, 8999}, {1, 2, 3, 0}},
      {{5, 50, 5, 500}, {0, 2, 1, 3}},
      {{18446744073709551615ull}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model::Grounder::spelling_order(c.numbers), c.expected) << c.numbers.size();
  }
  // Numbers with gaps, as names skip the actions a static fact rules out:
  // the order is that of the names themselves.
  std::vector<std::uint64_t> numbers;
  // The step varies between 1 and 13 but is the same in every run; the numbers begin 0, 1, 4, 13,
  // 14.
  for (std::uint64_t n = 0; n < 30000; n += 1 + (n * 7919) % 13) numbers.push_back(n);
  // A number of 18 digits among those of at most five makes the lengths differ widely and is still
  // put in order.
  numbers.push_back(999999999999999999ull);
  const std::vector<std::size_t> order = model::Grounder::spelling_order(numbers);
  ASSERT_EQ(order.size(), numbers.size());
  std::vector<std::string> names;
  // The common prefix does not affect the order, so sorting the names as strings gives the
  // reference for the spelling of the numbers.
  for (std::size_t i : order) names.push_back("a_" + std::to_string(numbers[i]));
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(names, sorted);
  // The same numbers out of order, each position once.
  std::vector<std::uint64_t> shuffled(numbers.rbegin(), numbers.rend());
  // Plain reversal would be a regular pattern, so the large number at the front is exchanged with
  // one from the middle.
  std::swap(shuffled[0], shuffled[shuffled.size() / 2]);
  const std::vector<std::size_t> shuffled_order = model::Grounder::spelling_order(shuffled);
  ASSERT_EQ(shuffled_order.size(), shuffled.size());
  names.clear();
  for (std::size_t i : shuffled_order) names.push_back("a_" + std::to_string(shuffled[i]));
  // The numbers are all different, so with the sizes equal the names can match the sorted list
  // only if no position is repeated or left out.
  EXPECT_EQ(names, sorted);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
