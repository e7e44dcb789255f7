// Problems read from ANML files, flattened, then grounded; plans of the
// ground problem mapped back through the grounder and then the flattener.

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "compiler_fixture.hpp"
#include "compilers/grounding/grounder.hpp"
#include "compilers/lifting/flattener.hpp"
#include "parsers/anml_parser.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::Flattener;
using model::Grounder;

// Compiling into members rather than locals keeps the problem and both compilers alive for the
// whole test: mapping a plan goes back through the same compiler objects, and actions in mapped
// plans are compared by pointer with those of the parsed source.
class PipelineTest : public CompilerTest {
 protected:
  void compile(const std::string& file) {
    std::ifstream in(std::string(RIDAZ_TEST_DATA_DIR) + "/compilers/" + file);
    // ASSERT_TRUE needs a function returning void, so the results are left in members. The file
    // name is printed on failure because several tests load different data.
    ASSERT_TRUE(in) << file;
    AnmlParser parser(env);
    source = parser.parse(in);
    flattener = std::make_shared<Flattener>(source);
    // The flattened problem is read by the grounder's constructor just below, so this computation
    // has to come first.
    flattener->do_computation();
    grounder = std::make_shared<Grounder>(flattener->result_problem, false, true);
    grounder->do_computation();
  }

  std::shared_ptr<ActionImpl> ground(const std::string& name) {
    return grounder->result_problem->actions.at(name);
  }
  std::shared_ptr<ActionImpl> member(const std::string& type, const std::string& action) {
    return source->user_types.at(type)->actions.at(action);
  }
  // Names of the instances behind argument nodes.
  std::vector<std::string> argument_names(const std::vector<Node*>& arguments) {
    // Keeps the order of the arguments, so a swapped origin and destination shows up as a
    // different list.
    std::vector<std::string> result;
    for (Node* n : arguments) result.push_back(f.get_instance_from_reference(n)->name());
    return result;
  }
  // The plan back through the chain, the last compiler first.
  std::shared_ptr<Plan> map_back(const std::shared_ptr<Plan>& plan) {
    // Undoes the compilers in reverse: the grounder restores arguments from a ground action, then
    // the flattener restores the member action and its instance.
    return flattener->map_back(grounder->map_back(plan));
  }

  std::shared_ptr<ProblemInstanceImpl> source;
  std::shared_ptr<Flattener> flattener;
  std::shared_ptr<Grounder> grounder;
};

TEST_F(PipelineTest, MembersBecomeGroundActionsPerInstance) {
  compile("delivery.anml");
  // The number at the end counts the groundings of one member action. Later tests tie numbers to
  // meanings: _Robot_move_0 is r1 from kitchen to hall, and _Robot_move_3 is r2 from hall to
  // kitchen.
  EXPECT_EQ(names(grounder->result_problem->actions),
            (std::vector<std::string>{"_Gripper_close_0", "_Gripper_close_1", "_Robot_move_0",
                                      "_Robot_move_1", "_Robot_move_2", "_Robot_move_3",
                                      "_Robot_park_0", "_Robot_park_1"}));
  // The duration of a gripper's close is its own force.
  EXPECT_EQ(*ground("_Gripper_close_1")->expressions.begin(),
            f.make_assign(f.make_duration_anchor(), num(3)));
}

TEST_F(PipelineTest, TimeTriggeredPlanMapsBackToTheSourceActionsAndInstances) {
  compile("delivery.anml");
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  // Ground actions take no arguments, and the instance, which is the last argument, is null; both
  // must be recovered by mapping back.
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(0), ground("_Robot_move_0"),
                                                     std::vector<Node*>{}, rational(5), nullptr,
                                                     nullptr));
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(0), ground("_Gripper_close_0"),
                                                     std::vector<Node*>{}, rational(2), nullptr,
                                                     nullptr));
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(5), ground("_Robot_park_0"),
                                                     std::vector<Node*>{}, rational(2), nullptr,
                                                     nullptr));
  // Mapping returns the base plan type. The cast gives null for another kind of plan, and the
  // ASSERT stops before it is dereferenced.
  auto back = std::dynamic_pointer_cast<TimeTriggeredPlan>(map_back(plan));
  ASSERT_NE(back, nullptr);
  const auto& at_zero = back->steps.at(rational(0));
  ASSERT_EQ(at_zero.size(), 2u);
  // Two steps share time 0, and they are expected in the order in which they were added: move
  // first, then close.
  EXPECT_EQ(at_zero[0]->action, member("Robot", "move"));
  EXPECT_EQ(at_zero[0]->instance->name(), "r1");
  EXPECT_EQ(argument_names(at_zero[0]->parameters),
            (std::vector<std::string>{"kitchen", "hall"}));
  EXPECT_EQ(at_zero[0]->duration, rational(5));
  EXPECT_EQ(at_zero[1]->action, member("Gripper", "close"));
  EXPECT_EQ(at_zero[1]->instance->name(), "g1");
  EXPECT_TRUE(at_zero[1]->parameters.empty());
  const auto& at_five = back->steps.at(rational(5));
  ASSERT_EQ(at_five.size(), 1u);
  EXPECT_EQ(at_five[0]->action, member("Robot", "park"));
  EXPECT_EQ(at_five[0]->instance->name(), "r1");
  EXPECT_EQ(argument_names(at_five[0]->parameters), std::vector<std::string>{"d1"});
  EXPECT_EQ(at_five[0]->duration, rational(2));
}

TEST_F(PipelineTest, PartialOrderPlanMapsBackToTheSourceActionsAndInstances) {
  compile("delivery.anml");
  auto plan = std::make_shared<POTPlan>(env);
  // The returned handles are what add_precedence links. The first argument is the delay, checked
  // again on the mapped step.
  auto move = plan->add_step(rational(0), ground("_Robot_move_3"), {}, rational(5), nullptr,
                             nullptr);
  auto park = plan->add_step(rational(1), ground("_Robot_park_1"), {}, rational(2), nullptr,
                             nullptr);
  plan->add_precedence(move, park);
  auto back = std::dynamic_pointer_cast<POTPlan>(map_back(plan));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->steps.size(), 2u);
  POTPlan::StepPtr new_move;
  POTPlan::StepPtr new_park;
  // No order of the steps is assumed, so they are told apart by action. Whatever is not a move
  // lands in new_park, which is why its action is checked afterwards; two moves would leave
  // new_park null.
  for (const auto& step : back->steps) {
    (step->action == member("Robot", "move") ? new_move : new_park) = step;
  }
  ASSERT_NE(new_move, nullptr);
  ASSERT_NE(new_park, nullptr);
  EXPECT_EQ(new_park->action, member("Robot", "park"));
  EXPECT_EQ(new_move->instance->name(), "r2");
  EXPECT_EQ(argument_names(new_move->parameters), (std::vector<std::string>{"hall", "kitchen"}));
  EXPECT_EQ(new_park->instance->name(), "r2");
  EXPECT_EQ(new_park->delay, rational(1));
  // The edge must join the mapped steps, not the ground ones, and be the sole one into the park
  // step.
  EXPECT_EQ(back->get_predecessors(new_park), POTPlan::StepSet{new_move});
}

TEST_F(PipelineTest, PlansOfTheSourceMapForwardToGroundActions) {
  compile("delivery.anml");
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  const auto& flat = flattener->result_problem->all_instances();
  // The action comes from the source problem, while the instances and argument nodes come from the
  // flattened one.
  plan->add_step(std::make_shared<TimeTriggeredStep>(
      rational(0), member("Robot", "move"),
      std::vector<Node*>{ref(flat.at("hall")), ref(flat.at("kitchen"))}, rational(5), nullptr,
      flat.at("r2")));
  // Forward runs the flattener first, the opposite of map_back. The result is the same
  // _Robot_move_3 that maps back to r2, hall, kitchen.
  auto forward = grounder->map_forward(flattener->map_forward(plan));
  const auto& steps = forward->steps.at(rational(0));
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0]->action, ground("_Robot_move_3"));
  EXPECT_TRUE(steps[0]->parameters.empty());
}

// The two grippers end with durations 2 and 4, so a shared value that overwrote an instance's own
// would make them equal and fail.
TEST_F(PipelineTest, AValueForAllInstancesServesThoseWithoutTheirOwn) {
  compile("member_defaults.anml");
  EXPECT_EQ(*ground("_Gripper_close_0")->expressions.begin(),
            f.make_assign(f.make_duration_anchor(), num(2)));
  EXPECT_EQ(*ground("_Gripper_close_1")->expressions.begin(),
            f.make_assign(f.make_duration_anchor(), num(4)));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
