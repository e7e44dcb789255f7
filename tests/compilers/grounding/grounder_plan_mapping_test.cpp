/*
 * Exercises the grounder's translation of plans and single steps between a lifted problem and its
 * grounded one, in both directions. The fixture builds one small problem, grounds it, and lets a
 * test fetch ground actions by their numbered names. Tests then write a plan in one set of
 * actions, map it, and compare the result with the other set. Expected names and arguments rest on
 * the order in which parameter combinations are numbered, so changing the fixture's objects,
 * parameters or conditions shifts them throughout. Expressions are mostly compared as node
 * pointers, which relies on the factory giving equal expressions the same node.
 */
#include <gtest/gtest.h>

#include "compilers/compiler_fixture.hpp"
#include "compilers/grounding/grounder.hpp"
#include "core/errors.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::Grounder;

// A plan kind neither compiler knows.
class OtherPlan : public Plan {
 public:
  explicit OtherPlan(Environment& env) : Plan(env) {}
  std::size_t size() const override { return 0; }
  std::string kind() const override { return "other"; }
  std::ostream& print(std::ostream& os) const override { return os; }
};

// move(r, from, to) over two robots and two locations, and go(speed, r)
// with a rational speed; `at(r)` is grounded on request.
class GrounderMappingTest : public CompilerTest {
 protected:
  std::shared_ptr<Grounder> ground(bool ground_fluents) {
    auto grounder = make_grounder(ground_fluents);
    grounder->do_computation();
    return grounder;
  }

  // Returns the grounder before it has computed anything, so that a test can read its tables
  // early. Each call also replaces the members move and go, and a plan must use the actions of the
  // latest call to match the grounder it returns.
  std::shared_ptr<Grounder> make_grounder(bool ground_fluents) {
    ProblemParts parts;
    parts.user_types = {robot, location};
    parts.instances = {r1, r2, l1, l2};
    parts.fluents = {at};
    auto r = param("r", robot);
    auto from = param("from", location);
    auto to = param("to", location);
    // The inequality is what pruning acts on: of the 2 * 2 * 2 = 8 combinations, the 4 with from
    // equal to to are dropped, and the survivors are numbered without gaps as move_0 to move_3.
    move = mf.make_action("move", {}, false, {r, from, to},
                          {at_end(f.make_assign(app(at, {ref(r)}), ref(to))),
                           f.make_not(f.make_equals(ref(from), ref(to)))},
                          {});
    // A rational has no finite set of values to enumerate, so speed stays a parameter of the
    // ground actions. Only r is replaced, giving go_0 for r1 and go_1 for r2.
    auto speed = param("speed", rational_type());
    auto rr = param("r", robot);
    go = mf.make_action("go", {}, false, {speed, rr},
                        {f.make_assign(f.make_duration_anchor(), ref(speed)),
                         at_start(app(at, {ref(rr)}))},
                        {});
    parts.actions = {move, go};
    return std::make_shared<Grounder>(parts.make(mf), ground_fluents, true);
  }

  std::shared_ptr<ActionImpl> ground_action(const Grounder& grounder, const std::string& name) {
    return grounder.result_problem->actions.at(name);
  }

  // Members are initialised in the order of declaration, so the two types must stay above the
  // instances and the fluent that are built from them.
  std::shared_ptr<UserTypeImpl> robot = mf.make_user_type("robot");
  std::shared_ptr<UserTypeImpl> location = mf.make_user_type("location");
  std::shared_ptr<InstanceImpl> r1 = mf.make_instance("r1", robot);
  std::shared_ptr<InstanceImpl> r2 = mf.make_instance("r2", robot);
  std::shared_ptr<InstanceImpl> l1 = mf.make_instance("l1", location);
  std::shared_ptr<InstanceImpl> l2 = mf.make_instance("l2", location);
  // The value of this fluent is a location, not a boolean, which is why effects assign it a place
  // and goals compare it with one.
  std::shared_ptr<FluentImpl> at = mf.make_fluent("at", location, {}, {param("r", robot)});
  // Both actions are null until make_grounder has run.
  std::shared_ptr<ActionImpl> move;
  std::shared_ptr<ActionImpl> go;
  Node* half = f.make_rational_constant(rational(1) / rational(2));
};

TEST_F(GrounderMappingTest, TimeTriggeredPlanMapsBackToTheLiftedSteps) {
  auto grounder = ground(true);
  // With pruning move_0 .. move_3 are (r1 l2 l1) (r2 l2 l1) (r1 l1 l2) (r2 l1 l2).
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  // With fluents grounded, at_1 takes no argument and stands for at(r2); mapping back must restore
  // that argument inside the post condition.
  Node* post = f.make_and(std::vector<Node*>{
      f.make_equals(app(grounder->result_problem->fluents.at("at_1")), ref(l2))});
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(5), ground_action(*grounder, "move_3"),
                                                     std::vector<Node*>{}, rational(2), post, r1));
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(5), ground_action(*grounder, "go_1"),
                                                     std::vector<Node*>{half}, nullptr, nullptr));
  // The earliest step is added last: steps are grouped by time, so the three of them fill two
  // entries, while the two at time 5 keep the order they were added in.
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(1), ground_action(*grounder, "move_0"),
                                                     std::vector<Node*>{}, nullptr, nullptr));
  auto back = std::dynamic_pointer_cast<TimeTriggeredPlan>(grounder->map_back(plan));
  ASSERT_NE(back, nullptr);
  // Mapping builds a new plan and leaves the given one alone.
  EXPECT_NE(back, plan);
  ASSERT_EQ(back->steps.size(), 2u);
  const auto& first = back->steps.at(rational(1));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]->action, move);
  EXPECT_EQ(texts(first[0]->parameters), (std::vector<std::string>{"r1", "l2", "l1"}));
  EXPECT_FALSE(first[0]->has_duration);
  const auto& at_five = back->steps.at(rational(5));
  ASSERT_EQ(at_five.size(), 2u);
  EXPECT_EQ(at_five[0]->action, move);
  EXPECT_EQ(texts(at_five[0]->parameters), (std::vector<std::string>{"r2", "l1", "l2"}));
  EXPECT_TRUE(at_five[0]->has_duration);
  EXPECT_EQ(at_five[0]->duration, rational(2));
  // The step was given r1 as its instance, but mapping a whole plan drops it; mapping a single
  // step back keeps it.
  EXPECT_EQ(at_five[0]->instance, nullptr);
  EXPECT_EQ(at_five[0]->post_condition,
            f.make_and(std::vector<Node*>{f.make_equals(app(at, {ref(r2)}), ref(l2))}));
  // The rational argument goes back to its own position.
  EXPECT_EQ(at_five[1]->action, go);
  EXPECT_EQ(at_five[1]->parameters, (std::vector<Node*>{half, ref(r2)}));
  // The given plan is unchanged.
  EXPECT_EQ(plan->steps.at(rational(5))[0]->instance, r1);
}

TEST_F(GrounderMappingTest, PostConditionsComeBackUnchangedWithoutGroundFluents) {
  auto grounder = ground(false);
  // This condition already speaks of the lifted fluent, so there is nothing to translate and the
  // very same node is expected.
  Node* post = f.make_equals(app(at, {ref(r1)}), ref(l1));
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(0), ground_action(*grounder, "move_0"),
                                                     std::vector<Node*>{}, post, nullptr));
  auto back = std::dynamic_pointer_cast<TimeTriggeredPlan>(grounder->map_back(plan));
  EXPECT_EQ(back->steps.at(rational(0))[0]->post_condition, post);
}

TEST_F(GrounderMappingTest, PartialOrderPlanKeepsItsShape) {
  auto grounder = ground(false);
  auto plan = std::make_shared<POTPlan>(env);
  auto a = plan->add_step(rational(1), ground_action(*grounder, "move_1"), {}, rational(3),
                          nullptr, nullptr);
  auto b = plan->add_step(rational(0), ground_action(*grounder, "go_0"), {half}, nullptr, nullptr);
  auto c = plan->add_step(rational(2), ground_action(*grounder, "move_2"), {}, nullptr, nullptr);
  plan->add_precedence(a, c);
  plan->add_precedence(b, c);
  auto back = std::dynamic_pointer_cast<POTPlan>(grounder->map_back(plan));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->steps.size(), 3u);
  // Steps are looked up by action name and first two arguments, so the test does not depend on the
  // order in which the plan holds them.
  std::map<std::string, POTPlan::StepPtr> by_arguments;
  std::set<unsigned long> ids;
  for (const auto& step : back->steps) {
    by_arguments[step->action->name() + " " + texts(step->parameters)[0] + " " +
                 texts(step->parameters)[1]] = step;
    ids.insert(step->id);
  }
  // The mapped plan numbers its steps afresh from 1, with one id for each of the three.
  EXPECT_EQ(ids, (std::set<unsigned long>{1, 2, 3}));
  const auto& new_a = by_arguments.at("move r2 l2");
  const auto& new_b = by_arguments.at("go 1/2 r1");
  const auto& new_c = by_arguments.at("move r1 l1");
  EXPECT_EQ(new_a->delay, rational(1));
  EXPECT_TRUE(new_a->has_duration);
  EXPECT_EQ(new_a->duration, rational(3));
  EXPECT_FALSE(new_b->has_duration);
  // The precedences must join the new steps, not the old ones: c was move_2 and still waits for
  // both move_1 and go_0.
  EXPECT_EQ(back->get_predecessors(new_c), (POTPlan::StepSet{new_a, new_b}));
  EXPECT_TRUE(back->get_predecessors(new_a).empty());
  EXPECT_TRUE(back->get_predecessors(new_b).empty());
}

TEST_F(GrounderMappingTest, EmptyPlansStayEmptyAndOtherKindsAreRefused) {
  auto grounder = ground(false);
  auto pot = std::dynamic_pointer_cast<POTPlan>(grounder->map_back(std::make_shared<POTPlan>(env)));
  ASSERT_NE(pot, nullptr);
  EXPECT_TRUE(pot->steps.empty());
  auto tt = std::dynamic_pointer_cast<TimeTriggeredPlan>(
      grounder->map_back(std::make_shared<TimeTriggeredPlan>(env)));
  ASSERT_NE(tt, nullptr);
  EXPECT_TRUE(tt->steps.empty());
  const std::string unknown = "InternalError: Unknown plan kind to be converted by grounder";
  // A null plan falls through to the same error as an unknown kind.
  EXPECT_EQ(error_of<InternalError>([&] { grounder->map_back(std::shared_ptr<Plan>()); }),
            unknown);
  EXPECT_EQ(error_of<InternalError>([&] { grounder->map_back(std::make_shared<OtherPlan>(env)); }),
            unknown);
}

TEST_F(GrounderMappingTest, UnknownActionsAreRefusedWithEachOperationsText) {
  auto grounder = ground(false);
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  // The lifted move stands where a ground action is expected, so it is not among the actions the
  // grounder can trace back.
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(0), move, std::vector<Node*>{},
                                                     nullptr, nullptr));
  EXPECT_EQ(error_of<InternalError>([&] { grounder->map_back(plan); }),
            "InternalError: Found an action that is unknown to the grounder!");
  // The single-step form words its error differently, ending in "transformer" where the plan form
  // says "grounder".
  EXPECT_EQ(error_of<InternalError>([&] { grounder->map_back(nullptr, move, {}); }),
            "InternalError: Found an action that is unknown to the transformer!");
}

TEST_F(GrounderMappingTest, SingleStepsMapBackWithTheGivenInstance) {
  auto grounder = ground(false);
  // The caller supplies only the speed; r2 comes from go_1 itself, and the two are merged in the
  // order of the lifted parameters, giving (1/2, r2).
  auto [instance, action, arguments] =
      grounder->map_back(r1, ground_action(*grounder, "go_1"), {half});
  EXPECT_EQ(instance, r1);
  EXPECT_EQ(action, go);
  EXPECT_EQ(arguments, (std::vector<Node*>{half, ref(r2)}));
  // go_1 still has speed open, so an empty argument list cannot be completed and is refused.
  EXPECT_EQ(error_of<InternalError>(
                [&] { grounder->map_back(nullptr, ground_action(*grounder, "go_1"), {}); }),
            "InternalError: Missing parameters initialization in grounder map-back!");
}

TEST_F(GrounderMappingTest, SingleStepsMapForwardOnlyWhenFullyGround) {
  auto grounder = ground(false);
  // All three arguments are absorbed into the choice of move_3, so the candidate has no arguments
  // left, and the given r1 is not passed on.
  auto candidates = grounder->map_forward(r1, move, {ref(r2), ref(l1), ref(l2)});
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(std::get<0>(candidates[0]), nullptr);
  EXPECT_EQ(std::get<1>(candidates[0]), ground_action(*grounder, "move_3"));
  EXPECT_TRUE(std::get<2>(candidates[0]).empty());
  EXPECT_EQ(std::get<3>(candidates[0]), nullptr);
  const std::string refused =
      "InternalError: Grounder map forward works only with action with only finite parameters!";
  // A single go is refused because speed is not finite, whether its value is given, as here, or
  // left out, as in the next check.
  EXPECT_EQ(error_of<InternalError>([&] { grounder->map_forward(nullptr, go, {half, ref(r1)}); }),
            refused);
  EXPECT_EQ(error_of<InternalError>([&] { grounder->map_forward(nullptr, go, {ref(r1)}); }),
            refused);
  // A combination dropped by pruning has no image.
  EXPECT_EQ(error_of<InternalError>(
                [&] { grounder->map_forward(nullptr, move, {ref(r1), ref(l1), ref(l1)}); }),
            refused);
}

TEST_F(GrounderMappingTest, TimeTriggeredPlansMapForward) {
  auto grounder = ground(false);
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  Node* post = f.make_equals(app(at, {ref(r1)}), ref(l1));
  // Unlike the single-step form, mapping a plan accepts go: r2 selects go_1 and the speed remains
  // as its one argument. The duration is carried over, but the post condition and the instance are
  // not.
  plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(3), go, std::vector<Node*>{half, ref(r2)}, rational(1), post, r1));
  plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(3), move, std::vector<Node*>{ref(r1), ref(l1), ref(l2)}, nullptr, nullptr));
  auto forward = grounder->map_forward(plan);
  ASSERT_EQ(forward->steps.size(), 1u);
  const auto& steps = forward->steps.at(rational(3));
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0]->action, ground_action(*grounder, "go_1"));
  EXPECT_EQ(steps[0]->parameters, std::vector<Node*>{half});
  EXPECT_TRUE(steps[0]->has_duration);
  EXPECT_EQ(steps[0]->post_condition, nullptr);
  EXPECT_EQ(steps[0]->instance, nullptr);
  EXPECT_EQ(steps[1]->action, ground_action(*grounder, "move_2"));
  EXPECT_TRUE(steps[1]->parameters.empty());

  // A pruned combination fails here too, though with the plan form's text about an unknown action.
  auto pruned = std::make_shared<TimeTriggeredPlan>(env);
  pruned->add_step(std::make_shared<TimeTriggeredStep>(
      rational(0), move, std::vector<Node*>{ref(r1), ref(l1), ref(l1)}, nullptr, nullptr));
  EXPECT_EQ(error_of<InternalError>([&] { grounder->map_forward(pruned); }),
            "InternalError: Found an action that is unknown to the grounder!");
}

// The tables are made when first read; one read before the computation
// must not leave them empty for good.
TEST_F(GrounderMappingTest, ActionTablesHoldEveryGroundActionWhenFirstReadEarly) {
  auto grounder = make_grounder(false);
  EXPECT_TRUE(grounder->action_back_table().empty());
  EXPECT_TRUE(grounder->action_forward_table().empty());
  grounder->do_computation();
  const auto& actions = grounder->result_problem->actions;
  const auto& back = grounder->action_back_table();
  const auto& forward = grounder->action_forward_table();
  // move_0 .. move_3 and go_0, go_1.
  ASSERT_EQ(actions.size(), 6u);
  EXPECT_EQ(back.size(), actions.size());
  EXPECT_EQ(forward.size(), actions.size());
  for (const auto& entry : actions) {
    SCOPED_TRACE(entry.first);
    const auto& origin = back.at(entry.second);
    // The search from position 0 is a prefix test: names beginning with "move" must lead back to
    // move, the others to go.
    EXPECT_EQ(origin.first, entry.first.get().rfind("move", 0) == 0 ? move : go);
    // The table records only the arguments that grounding fixed, so go has one value, its robot,
    // and not two.
    EXPECT_EQ(origin.second.size(), origin.first == move ? 3u : 1u);
    // The two tables must be inverses: the origin found for an action has to lead back to that
    // same action.
    EXPECT_EQ(forward.at(origin), entry.second);
  }
  EXPECT_EQ(back.at(ground_action(*grounder, "move_2")).second,
            (std::vector<Node*>{ref(r1), ref(l1), ref(l2)}));
  EXPECT_EQ(back.at(ground_action(*grounder, "go_1")).second, std::vector<Node*>{ref(r2)});
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
