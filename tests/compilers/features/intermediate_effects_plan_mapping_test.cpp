// Plans of a problem compiled by the intermediate-effects compiler mapped
// back to the source actions.

#include <gtest/gtest.h>

#include "compilers/compiler_fixture.hpp"
#include "compilers/features/intermediate_effects_compiler.hpp"
#include "core/errors.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::IntermediateEffectsCompiler;

// Runs one problem through the compiler in SetUp; the cases then build plans by hand over the
// compiled actions, call map_back and compare the result with the source actions held here. Source
// and compiled actions are told apart by pointer, so an expectation such as "action is wait"
// proves that the step was moved back to the source object and not merely to one with the same
// name.
class IntermediateEffectsPlanTest : public CompilerTest {
 protected:
  void SetUp() override {
    auto who = param("who", thing);
    // The effect sets q at start + 2, strictly inside the action. Both move and free carry this
    // same node, so both are cut into pieces named with _s, _c and _e.
    Node* at_two = f.make_temporal_expression(
        f.make_point_interval(f.make_plus(f.make_start_anchor(), num(2))),
        f.make_assign(app(q), truth(true)));
    // move is cut at 2; wait is copied; idle has no duration; twice has
    // the duration 2 * 5; free has a duration read from the state.
    move = mf.make_action("move", {}, false, {who},
                          {f.make_assign(f.make_duration_anchor(), num(6)), at_two}, {});
    wait = mf.make_action("wait", {}, false, {},
                          {f.make_assign(f.make_duration_anchor(), num(3)), at_end(app(p))}, {});
    idle = mf.make_action("idle", {}, false, {}, {at_start(app(p))}, {});
    twice =
        mf.make_action("twice", {}, false, {},
                       {f.make_assign(f.make_duration_anchor(), f.make_times(num(2), num(5)))}, {});
    // The duration is the fluent length, so no constant can be worked out from the action alone.
    // The partial-order and the time-triggered cases below treat it differently for that reason.
    free = mf.make_action("free", {}, false, {},
                          {f.make_assign(f.make_duration_anchor(), app(length)), at_two}, {});
    ProblemParts parts;
    parts.user_types = {thing};
    parts.instances = {t1, t2};
    parts.fluents = {p, q, length};
    parts.actions = {move, wait, idle, twice, free};
    // The compiler has to outlive SetUp: map_back relies on what do_computation recorded, and
    // compiled() reads the result problem it leaves behind.
    compiler = std::make_shared<IntermediateEffectsCompiler>(parts.make(mf), rational(1, 10));
    compiler->do_computation();
  }
  // Looks an action up by its name in the compiled problem. Pieces have names of their own, such
  // as move_s, while the copies of wait, idle and twice keep the source name and can be confused
  // with the members of this fixture.
  std::shared_ptr<ActionImpl> compiled(const std::string& name) {
    return compiler->result_problem->actions.at(name);
  }
  Node* is(Node* reference, bool value) { return f.make_equals(reference, truth(value)); }
  // Takes whole numbers for start and duration and resolves the action through compiled(). A step
  // over an action the compiler never made, or one without a duration, has to be built directly.
  std::shared_ptr<TimeTriggeredStep> tt_step(long start, const std::string& action, long duration,
                                             std::vector<Node*> parameters = {},
                                             Node* post_condition = nullptr) {
    return std::make_shared<TimeTriggeredStep>(rational(start), compiled(action), parameters,
                                               rational(duration), post_condition, nullptr);
  }

  // Default member initializers run in declaration order, so thing must stay above the instances
  // made from it, and the fluents must exist before SetUp uses them.
  std::shared_ptr<UserTypeImpl> thing = mf.make_user_type("Thing");
  std::shared_ptr<InstanceImpl> t1 = mf.make_instance("t1", thing);
  std::shared_ptr<InstanceImpl> t2 = mf.make_instance("t2", thing);
  std::shared_ptr<FluentImpl> p = mf.make_fluent("p", boolean(), {}, {});
  std::shared_ptr<FluentImpl> q = mf.make_fluent("q", boolean(), {}, {});
  std::shared_ptr<FluentImpl> length = mf.make_fluent("length", integer_type(1, 9), {}, {});
  std::shared_ptr<ActionImpl> move, wait, idle, twice, free;
  std::shared_ptr<IntermediateEffectsCompiler> compiler;
};

TEST_F(IntermediateEffectsPlanTest, CopiedStepsKeepEverythingButTheirDuration) {
  auto plan = std::make_shared<POTPlan>(env);
  // The duration 7 deliberately differs from the 3 that wait states, and c below gets 1 in place
  // of 10. Equal numbers would not show whether the duration came from the plan or from the source
  // action.
  auto a = plan->add_step(rational(1), compiled("wait"), {}, rational(7),
                          f.make_and(is(app(p), true), is(app(q), false)), t1);
  auto b = plan->add_step(rational(2), compiled("idle"), {}, nullptr, nullptr);
  auto c = plan->add_step(rational(0), compiled("twice"), {}, rational(1), nullptr, nullptr);
  plan->add_precedence(a, b);
  plan->add_precedence(b, c);
  auto mapped = std::dynamic_pointer_cast<POTPlan>(compiler->map_back(plan));
  ASSERT_TRUE(mapped);
  // The indices follow the order in which the steps were added: 0 for a, 1 for b and 2 for c.
  auto steps = mapped->steps_by_id();
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0]->action, wait);
  EXPECT_EQ(steps[0]->delay, rational(1));
  EXPECT_EQ(steps[0]->duration, rational(3));
  // The instance t1 given to step a does not survive the mapping, whereas its delay and
  // post-condition do.
  EXPECT_EQ(steps[0]->instance, nullptr);
  EXPECT_EQ(text(steps[0]->post_condition), "((p == true) and (q == false))");
  EXPECT_EQ(steps[1]->action, idle);
  EXPECT_FALSE(steps[1]->has_duration);
  // 2 * 5 is simplified.
  EXPECT_EQ(steps[2]->action, twice);
  EXPECT_EQ(steps[2]->duration, rational(10));
  EXPECT_EQ(mapped->get_predecessors(steps[1]), POTPlan::StepSet{steps[0]});
  EXPECT_EQ(mapped->get_predecessors(steps[2]), POTPlan::StepSet{steps[1]});
}

TEST_F(IntermediateEffectsPlanTest, PiecesAndClipsFoldIntoTheStepOfTheirOccurrence) {
  // move's chaining fluents come after free's (actions go in name order).
  // Two occurrences of move(t1) and one of move(t2), each as first piece,
  // clip and last piece; a wait step after the second move(t1) ends.
  auto plan = std::make_shared<POTPlan>(env);
  std::vector<Node*> one{ref(t1)}, two{ref(t2)};
  // The post-condition joins a chaining fluent that exists only in the compiled problem with a
  // source fluent. Only the second part has a meaning for the mapped plan.
  Node* chain_post = f.make_and(is(app(compiler->result_problem->fluents.at("f_s1"), one), true),
                                is(app(q), true));
  auto s1 = plan->add_step(rational(0), compiled("move_s"), one, rational(2), chain_post, nullptr);
  auto c1 = plan->add_step(rational(0), compiled("move_c"), one, rational(1, 5), nullptr, nullptr);
  auto e1 = plan->add_step(rational(0), compiled("move_e"), one, rational(4), nullptr, nullptr);
  auto s2 = plan->add_step(rational(0), compiled("move_s"), two, rational(2), nullptr, nullptr);
  auto e2 = plan->add_step(rational(0), compiled("move_e"), two, rational(4), nullptr, nullptr);
  // A second move_s with the same parameter opens a new occurrence; without that rule s3 and e3
  // would be folded into the step of s1. Only the first occurrence includes a clip here, so a clip
  // is not needed to tie the pieces together.
  auto s3 = plan->add_step(rational(0), compiled("move_s"), one, rational(2), nullptr, nullptr);
  auto e3 = plan->add_step(rational(0), compiled("move_e"), one, rational(4), nullptr, nullptr);
  auto w = plan->add_step(rational(0), compiled("wait"), {}, rational(3), nullptr, nullptr);
  plan->add_precedence(c1, s1);  // inside one occurrence: dropped
  // Precedences between occurrences move to the folded steps: e1 before s3 becomes step 0 before
  // step 2, and e3 before w becomes step 2 before step 3. The one from s2 to e2 would link step 1
  // to itself and vanishes.
  plan->add_precedence(e1, s3);
  plan->add_precedence(e3, w);
  plan->add_precedence(s2, e2);
  auto mapped = std::dynamic_pointer_cast<POTPlan>(compiler->map_back(plan));
  ASSERT_TRUE(mapped);
  auto steps = mapped->steps_by_id();
  // Eight steps become four: {s1, c1, e1}, {s2, e2}, {s3, e3} and w.
  ASSERT_EQ(steps.size(), 4u);
  for (int i : {0, 1, 2}) {
    EXPECT_EQ(steps[i]->action, move);
    // The source duration is 6 for each occurrence. Adding up the pieces of the first, clip
    // included, would give 2 + 1/5 + 4 instead.
    EXPECT_EQ(steps[i]->duration, rational(6));
  }
  EXPECT_EQ(steps[0]->parameters, one);
  // The part on f_s1 is gone. What is left is still a conjunction, now of one member, hence the
  // doubled parentheses.
  EXPECT_EQ(text(steps[0]->post_condition), "((q == true))");
  EXPECT_EQ(steps[1]->parameters, two);
  EXPECT_EQ(steps[2]->parameters, one);
  EXPECT_EQ(steps[3]->action, wait);
  EXPECT_TRUE(mapped->get_predecessors(steps[0]).empty());
  EXPECT_TRUE(mapped->get_predecessors(steps[1]).empty());
  EXPECT_EQ(mapped->get_predecessors(steps[2]), POTPlan::StepSet{steps[0]});
  EXPECT_EQ(mapped->get_predecessors(steps[3]), POTPlan::StepSet{steps[2]});
}

TEST_F(IntermediateEffectsPlanTest, APieceWithoutItsOccurrenceCannotCarryPrecedences) {
  auto plan = std::make_shared<POTPlan>(env);
  auto w = plan->add_step(rational(0), compiled("wait"), {}, rational(3), nullptr, nullptr);
  // No move_s for t1 comes before this last piece, so it has no mapped step to fold into. The
  // precedence from w then has an end outside the mapped plan, and the plan itself raises the
  // error.
  auto e =
      plan->add_step(rational(0), compiled("move_e"), {ref(t1)}, rational(4), nullptr, nullptr);
  plan->add_precedence(w, e);
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(plan); }),
            "InternalError: Trying to set the precedence of a node that does not belong to this "
            "POTPlan");
}

TEST_F(IntermediateEffectsPlanTest, ForeignAndNonConstantSteps) {
  // Made after the compilation and never part of the problem, so the compiler has no source action
  // for it.
  auto stranger = mf.make_action("stranger", {}, false, {}, {}, {});
  auto plan = std::make_shared<POTPlan>(env);
  plan->add_step(rational(0), stranger, {}, nullptr, nullptr);
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(plan); }),
            "InternalError: Found an action that is unknown to the intermediate effects "
            "compiler!");
  // A fresh plan is needed because the stranger in the first one would raise its own error. Here
  // the action is known, but its duration is the fluent length and cannot be given as a number, so
  // the message names that expression.
  auto free_plan = std::make_shared<POTPlan>(env);
  free_plan->add_step(rational(0), compiled("free_s"), {}, rational(2), nullptr, nullptr);
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(free_plan); }),
            "InternalError: Found a duration assignment forbidden: length");
}

TEST_F(IntermediateEffectsPlanTest, TimeTriggeredStepsTakeTheSourceDuration) {
  auto mapped_input = std::make_shared<TimeTriggeredPlan>(env);
  auto stranger = mf.make_action("stranger", {}, false, {}, {}, {});
  mapped_input->add_step(tt_step(0, "move_s", 2, {ref(t1)}));
  mapped_input->add_step(tt_step(0, "idle", 0));
  // Unlike in a partial-order plan, an unknown action raises no error here: the step at time 1 is
  // left out, and only the times 0 and 2 remain.
  mapped_input->add_step(std::make_shared<TimeTriggeredStep>(
      rational(1), stranger, std::vector<Node*>{}, nullptr, nullptr));
  mapped_input->add_step(tt_step(2, "move_c", 0, {ref(t1)}));
  mapped_input->add_step(tt_step(2, "twice", 10));
  auto mapped = std::dynamic_pointer_cast<TimeTriggeredPlan>(compiler->map_back(mapped_input));
  ASSERT_TRUE(mapped);
  ASSERT_EQ(mapped->steps.size(), 2u);
  const auto& at_zero = mapped->steps.at(rational(0));
  ASSERT_EQ(at_zero.size(), 2u);
  EXPECT_EQ(at_zero[0]->action, move);
  EXPECT_EQ(at_zero[0]->duration, rational(6));
  EXPECT_EQ(at_zero[1]->action, idle);
  // The plan gave idle a duration of 0, and the mapped step keeps it, although the source action
  // states none.
  EXPECT_TRUE(at_zero[1]->has_duration);
  EXPECT_EQ(at_zero[1]->duration, rational(0));
  // 2 * 5 is simplified here too.
  EXPECT_EQ(mapped->steps.at(rational(2))[0]->duration, rational(10));
}

TEST_F(IntermediateEffectsPlanTest, ANonConstantDurationComesFromTheOccurrencesPieces) {
  // The duration is the end of the last piece minus the start of the first: 3 + 5 - 1 = 7 for the
  // first occurrence, and 11 + 1 - 9 = 3 for the second, which has no clip. The free_s at 9
  // separates the two, as the action has no parameters to do so.
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  plan->add_step(tt_step(1, "free_s", 2));
  plan->add_step(tt_step(3, "free_c", 0));
  plan->add_step(tt_step(3, "free_e", 5));  // ends at 8
  plan->add_step(tt_step(9, "free_s", 2));
  plan->add_step(tt_step(11, "free_e", 1));  // ends at 12
  auto mapped = std::dynamic_pointer_cast<TimeTriggeredPlan>(compiler->map_back(plan));
  ASSERT_TRUE(mapped);
  ASSERT_EQ(mapped->size(), 2u);
  EXPECT_EQ(mapped->steps.at(rational(1))[0]->duration, rational(7));
  EXPECT_EQ(mapped->steps.at(rational(9))[0]->duration, rational(3));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
