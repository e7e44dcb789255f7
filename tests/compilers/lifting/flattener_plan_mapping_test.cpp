/*
 * Checks how a Flattener translates steps and plans between a source problem, whose actions can
 * belong to an instance, and its flat problem, where that instance is an ordinary first argument.
 * Each test flattens the problem anew in the fixture and takes flat actions and instances by name
 * from the result. map_back() turns the leading argument into the step's instance, and
 * map_forward() puts the instance back in front. Expected values are written with source() or
 * instance() according to the side they belong to, since the two problems have different objects
 * of the same name.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "compilers/flattener_fixture.hpp"
#include "core/errors.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

class FlattenerMappingTest : public FlattenerTest {
 protected:
  FlattenerMappingTest() : flattener(flatten()), result(*flattener->result_problem) {}

  // A member action's flat name carries its types, as in `_Robot_Arm_grasp`, while a problem-level
  // action such as `swap` keeps its plain name.
  std::shared_ptr<ActionImpl> flat(const std::string& name) { return result.actions.at(name); }
  // An instance of the flat problem, and the source instance it stands for.
  Node* instance(const std::string& name) { return ref(result.all_instances().at(name)); }
  Node* source(const std::shared_ptr<InstanceImpl>& i) { return ref(i); }

  // Must stay declared before `result`, which is bound through it during construction. Once a test
  // resets the flattener, `result` and the helpers that read it must no longer be used.
  std::shared_ptr<model::Flattener> flattener;
  const ProblemInstanceImpl& result;
};

TEST_F(FlattenerMappingTest, MemberStepsMapBackToTheirInstance) {
  // The leading a1 becomes the instance and leaves the values, so only l2 remains, now as the
  // source instance. The r2 passed in as the step's instance gives way to a1.
  auto [who, action, values] =
      flattener->map_back(r2, flat("_Robot_Arm_grasp"), {instance("a1"), instance("l2")});
  EXPECT_EQ(who, a1);
  EXPECT_EQ(action, grasp);
  EXPECT_EQ(values, std::vector<Node*>{source(l2)});
}

TEST_F(FlattenerMappingTest, ProblemLevelStepsMapBackToTheirOwnAction) {
  // swap belongs to no type, so its argument r1 stays a value and the r1 passed as instance is
  // dropped. The action that comes back is the flat one itself.
  auto [who, action, values] = flattener->map_back(r1, flat("swap"), {instance("r1")});
  EXPECT_EQ(who, nullptr);
  EXPECT_EQ(action, flat("swap"));
  EXPECT_EQ(values, std::vector<Node*>{source(r1)});
  // Without values there is no object argument to take, so the instance is null, but the action is
  // still mapped to its source.
  auto [none, same, nothing] = flattener->map_back(nullptr, flat("_Robot_move"), {});
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(same, move);
  EXPECT_TRUE(nothing.empty());
}

TEST_F(FlattenerMappingTest, TheObjectArgumentMustBeAnInstance) {
  // The first argument of a member action has to name its object. The number 1 can't, and the call
  // throws instead of returning a step without an instance.
  EXPECT_EQ(error_of<InternalError>([&] {
              flattener->map_back(nullptr, flat("_Robot_Arm_grasp"), {num(1), instance("l1")});
            }),
            "InternalError: Invalid object parameter for action _Robot_Arm_grasp");
}

TEST_F(FlattenerMappingTest, TimeTriggeredPlansMapBackWithPostConditions) {
  // In the flat problem the robot is an argument of the fluent, `_Robot_pos(r1) == l2`; mapped
  // back, it becomes the scope of pos on the source r1. The condition on count involves no object
  // and must come back as the same node.
  Node* on_member = f.make_equals(app(result.fluents.at("_Robot_pos"), {instance("r1")}),
                                  instance("l2"));
  Node* on_count = f.make_equals(app(count), num(1));
  Node* post = f.make_and(on_member, on_count);
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  // The step carries z1 as its instance, yet r1 is expected below: for a member action the first
  // argument decides.
  plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(4), flat("_Robot_move"), std::vector<Node*>{instance("r1"), instance("l2")},
      rational(3), post, result.all_instances().at("z1")));
  // Starts at 4 like the step before it, so the mapped plan must also keep the order of steps
  // within one time.
  plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(4), flat("swap"), std::vector<Node*>{instance("r2")}, nullptr, nullptr));
  plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(1), flat("_Robot_Arm_grasp"), std::vector<Node*>{instance("a1"), instance("l1")},
      nullptr, nullptr));
  auto back = std::dynamic_pointer_cast<TimeTriggeredPlan>(flattener->map_back(plan));
  ASSERT_NE(back, nullptr);
  // Steps are grouped by start time, so three steps at the times 1 and 4 make two entries.
  ASSERT_EQ(back->steps.size(), 2u);
  const auto& first = back->steps.at(rational(1));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]->action, grasp);
  EXPECT_EQ(first[0]->instance, a1);
  const auto& later = back->steps.at(rational(4));
  ASSERT_EQ(later.size(), 2u);
  EXPECT_EQ(later[0]->action, move);
  EXPECT_EQ(later[0]->instance, r1);
  EXPECT_EQ(later[0]->parameters, std::vector<Node*>{source(l2)});
  EXPECT_EQ(later[0]->duration, rational(3));
  // Compared as nodes, so the mapped conjunction must keep its two operands and their order, not
  // just its meaning.
  EXPECT_EQ(later[0]->post_condition,
            f.make_and(std::vector<Node*>{
                f.make_equals(f.make_scoping(source(r1), app(pos)), source(l2)),
                on_count}));
  EXPECT_EQ(later[1]->action, flat("swap"));
  EXPECT_EQ(later[1]->instance, nullptr);
  EXPECT_FALSE(later[1]->has_duration);
}

TEST_F(FlattenerMappingTest, PartialOrderPlansKeepTheirShape) {
  auto plan = std::make_shared<POTPlan>(env);
  auto a = plan->add_step(rational(0), flat("_Robot_move"), {instance("r1"), instance("l1")},
                          rational(2), nullptr, nullptr);
  auto b = plan->add_step(rational(1), flat("_Robot_enter"), {instance("r2"), instance("z1")},
                          nullptr, nullptr);
  // The link joins two steps of the flat plan; the mapped plan has to hold it between the new
  // steps that replace them.
  plan->add_precedence(a, b);
  auto back = std::dynamic_pointer_cast<POTPlan>(flattener->map_back(plan));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->steps.size(), 2u);
  POTPlan::StepPtr new_a;
  POTPlan::StepPtr new_b;
  // The position of a step in the mapped plan isn't relied on: the action tells the two apart, and
  // the conditional picks which variable is assigned.
  for (const auto& step : back->steps) (step->action == move ? new_a : new_b) = step;
  ASSERT_NE(new_a, nullptr);
  ASSERT_NE(new_b, nullptr);
  EXPECT_EQ(new_b->action, enter);
  EXPECT_EQ(new_a->instance, r1);
  EXPECT_EQ(new_b->instance, r2);
  EXPECT_EQ(new_b->parameters, std::vector<Node*>{source(z1)});
  EXPECT_EQ(new_a->duration, rational(2));
  EXPECT_EQ(new_b->delay, rational(1));
  EXPECT_EQ(back->get_predecessors(new_b), POTPlan::StepSet{new_a});
  EXPECT_TRUE(back->get_predecessors(new_a).empty());
  // Steps are mapped by id, so each keeps its own.
  EXPECT_EQ(new_a->id, 1u);
  EXPECT_EQ(new_b->id, 2u);
}

// A mapped plan names only source objects, so it stays readable once the
// flattener and its flat problem are gone.
TEST_F(FlattenerMappingTest, AMappedPlanOutlivesTheFlatProblem) {
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(0), flat("_Robot_move"), std::vector<Node*>{instance("r1"), instance("l2")},
      rational(3), nullptr, nullptr));
  std::shared_ptr<Plan> back = flattener->map_back(plan);
  plan.reset();
  // With the flat plan and the flattener both released, print() can only use what the mapped plan
  // itself keeps alive.
  flattener.reset();
  std::ostringstream text;
  back->print(text);
  // The line reads start time, instance, action, remaining arguments, then the duration in
  // brackets; r1 has moved from the arguments to the front of the action.
  EXPECT_EQ(text.str(), "0: r1.move(l2) [3]\n");
}

TEST_F(FlattenerMappingTest, OtherPlanKindsAreRefused) {
  // An empty pointer matches no plan kind, so it ends in this error and not in a null result.
  EXPECT_EQ(error_of<InternalError>([&] { flattener->map_back(std::shared_ptr<Plan>()); }),
            "InternalError: Unknown plan kind to be converted by flattener");
}

TEST_F(FlattenerMappingTest, StepsMapForwardWithTheInstanceFirst) {
  // The result is a list of candidates, here just one. Its instance is null because a1 now leads
  // the values; l1 was passed as a flat instance and stays as it is.
  auto candidates = flattener->map_forward(result.all_instances().at("a1"), grasp,
                                           {instance("l1")});
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(std::get<0>(candidates[0]), nullptr);
  EXPECT_EQ(std::get<1>(candidates[0]), flat("_Robot_Arm_grasp"));
  EXPECT_EQ(std::get<2>(candidates[0]), (std::vector<Node*>{instance("a1"), instance("l1")}));
  EXPECT_EQ(std::get<3>(candidates[0]), nullptr);
  // Made after the problem was flattened, so the flattener has no flat action for it.
  auto stranger = mf.make_action("stranger", {}, false, {}, {}, {});
  EXPECT_EQ(error_of<InternalError>([&] { flattener->map_forward(nullptr, stranger, {}); }),
            "InternalError: Found an action that is unknown to the flattener!");
}

TEST_F(FlattenerMappingTest, ProblemLevelStepsMapForwardToTheirFlatAction) {
  // By the source action or by the flat one that a step mapped back names;
  // source instances become the flat instances made for them.
  for (auto const& action : {swap, flat("swap")}) {
    auto candidates = flattener->map_forward(nullptr, action, {source(r1)});
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(std::get<1>(candidates[0]), flat("swap"));
    EXPECT_EQ(std::get<2>(candidates[0]), std::vector<Node*>{instance("r1")});
  }
}

TEST_F(FlattenerMappingTest, TimeTriggeredPlansMapForwardWithoutPostConditionsOrInstances) {
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  // r2 is the step's instance and must become the first parameter, ahead of l1. The post-condition
  // is set here so that its absence from the result means something; the duration has to survive.
  plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(2), move, std::vector<Node*>{instance("l1")}, rational(1),
      f.make_equals(app(count), num(1)), result.all_instances().at("r2")));
  auto forward = flattener->map_forward(plan);
  const auto& steps = forward->steps.at(rational(2));
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0]->action, flat("_Robot_move"));
  EXPECT_EQ(steps[0]->parameters, (std::vector<Node*>{instance("r2"), instance("l1")}));
  EXPECT_EQ(steps[0]->post_condition, nullptr);
  EXPECT_EQ(steps[0]->instance, nullptr);
  EXPECT_TRUE(steps[0]->has_duration);

  // A problem-level step has no instance to put in front, so its only parameter merely changes
  // from the source r1 to the flat one.
  auto top = std::make_shared<TimeTriggeredPlan>(env);
  top->add_step(std::make_shared<TimeTriggeredStep>(rational(0), swap,
                                                    std::vector<Node*>{source(r1)}, nullptr,
                                                    nullptr));
  auto flat_top = flattener->map_forward(top);
  EXPECT_EQ(flat_top->steps.at(rational(0))[0]->action, flat("swap"));
  EXPECT_EQ(flat_top->steps.at(rational(0))[0]->parameters, std::vector<Node*>{instance("r1")});

  // An unknown action inside a plan makes the whole mapping throw, with the same message as for a
  // single step.
  auto stranger = std::make_shared<TimeTriggeredPlan>(env);
  stranger->add_step(std::make_shared<TimeTriggeredStep>(
      rational(0), mf.make_action("stranger", {}, false, {}, {}, {}), std::vector<Node*>{},
      nullptr, nullptr));
  EXPECT_EQ(error_of<InternalError>([&] { flattener->map_forward(stranger); }),
            "InternalError: Found an action that is unknown to the flattener!");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
