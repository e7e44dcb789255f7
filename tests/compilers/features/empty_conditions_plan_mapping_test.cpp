/*
 * Checks how plans and single steps are carried between a problem and the one
 * EmptyConditionsCompiler makes of it. The fixture builds a problem of two actions, runs
 * do_computation() and takes the resulting variants by name, so that tests can hand source actions
 * to map_forward and variants to map_back. Going forward, a step's duration picks the variant
 * whose guard it meets; going back, a variant leads to its source action. The last test uses the
 * plain VariantTest fixture, where the action needs no variant and maps onto itself.
 */
#include <gtest/gtest.h>

#include "compilers/features/empty_conditions_compiler.hpp"
#include "compilers/variant_fixture.hpp"
#include "core/errors.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {
namespace {

using model::EmptyConditionsCompiler;

// An action `a` over [1, 10] with a condition [start + 5, end] splits into
// a0 for [1, 5) and a1 for [5, 10]; `b` is made anew as b1.
class EmptyConditionsMappingTest : public VariantTest {
 protected:
  EmptyConditionsMappingTest() {
    parts.user_types = {thing};
    parts.instances = {t1, t2};
    parts.fluents = {p, q, at};
    parts.actions = {a, b};
    // The parts must be complete before make(), and do_computation() must run before
    // result_problem is read. The at() lookups throw if a variant has another name, so a change in
    // naming stops the fixture here rather than in an assertion.
    compiler = std::make_shared<EmptyConditionsCompiler>(parts.make(mf));
    compiler->do_computation();
    a0 = compiler->result_problem->actions.at("a0");
    a1 = compiler->result_problem->actions.at("a1");
    b1 = compiler->result_problem->actions.at("b1");
  }

  std::shared_ptr<TimeTriggeredPlan> tt_plan(
      std::vector<std::shared_ptr<TimeTriggeredStep>> steps) {
    auto plan = std::make_shared<TimeTriggeredPlan>(env);
    // Steps go in as given, which matters for equal starts: they share one entry of plan->steps,
    // and the tests index into it.
    for (auto& step : steps) plan->add_step(step);
    return plan;
  }
  static std::shared_ptr<TimeTriggeredStep> step(rational start, std::shared_ptr<ActionImpl> action,
                                                 std::vector<Node*> parameters, rational duration,
                                                 Node* post = nullptr,
                                                 std::shared_ptr<InstanceImpl> instance = {}) {
    return std::make_shared<TimeTriggeredStep>(start, std::move(action), parameters, duration, post,
                                               std::move(instance));
  }
  // (start, action name, duration) of every step, in plan order.
  static std::vector<std::string> summary(const TimeTriggeredPlan& plan) {
    std::vector<std::string> result;
    for (const auto& entry : plan.steps) {
      for (const auto& s : entry.second) {
        std::ostringstream os;
        // A step without a duration prints -1, which keeps it apart from a step whose duration is
        // 0.
        os << s->start << " " << s->action->name() << " "
           << (s->has_duration ? s->duration : rational(-1));
        result.push_back(os.str());
      }
    }
    return result;
  }

  // Members are initialised in declaration order, before the constructor body runs, so thing must
  // come ahead of whatever uses it, and both who and at ahead of the action a.
  std::shared_ptr<UserTypeImpl> thing = mf.make_user_type("Thing");
  std::shared_ptr<InstanceImpl> t1 = mf.make_instance("t1", thing);
  std::shared_ptr<InstanceImpl> t2 = mf.make_instance("t2", thing);
  std::shared_ptr<ParameterImpl> who = param("who", thing);
  std::shared_ptr<FluentImpl> at = mf.make_fluent("at", boolean(), {}, {param("x", thing)});
  std::shared_ptr<ActionImpl> a = action(
      "a", {dur_ge(1), dur_le(10), closed(start_plus(5), end(), app(at, {ref(who)}))}, {who});
  // The interval runs from start + 3 to start + 2, so it is empty whatever the duration and b
  // needs no split.
  std::shared_ptr<ActionImpl> b = action("b", {closed(start_plus(3), start_plus(2), app(p))});
  std::shared_ptr<EmptyConditionsCompiler> compiler;
  std::shared_ptr<ActionImpl> a0, a1, b1;
};

TEST_F(EmptyConditionsMappingTest, TimeTriggeredStepsTakeTheVariantOfTheirDuration) {
  Node* t1_ref = ref(t1);
  // Duration 9/2 is below 5, so start + 5 lies past the end and the step takes a0. At exactly 5
  // the interval is the single point at the end, so a1 applies. Duration 12 is outside [1, 10] and
  // meets neither guard: the step at 2 is left out of the result without an error.
  auto plan = tt_plan({step(0, a, {t1_ref}, rational(9) / rational(2), app(p), t1),
                       step(1, a, {t1_ref}, 5), step(2, a, {t1_ref}, 12), step(3, b, {}, 0)});
  auto forward = compiler->map_forward(plan);
  EXPECT_EQ(summary(*forward), (std::vector<std::string>{"0 a0 9/2", "1 a1 5", "3 b1 0"}));
  const auto& first = forward->steps.at(0)[0];
  EXPECT_EQ(first->parameters, std::vector<Node*>{t1_ref});
  // Post-conditions and instances do not travel forward.
  EXPECT_EQ(first->post_condition, nullptr);
  EXPECT_FALSE(first->instance);
}

TEST_F(EmptyConditionsMappingTest, AStepWithoutDurationGoesForwardWithDurationZero) {
  // This constructor takes no duration, unlike the one behind step(). The missing duration is not
  // kept as such: the new step has has_duration set and the value 0.
  auto plan = tt_plan(
      {std::make_shared<TimeTriggeredStep>(rational(2), b, std::vector<Node*>{}, app(q), t1)});
  auto forward = compiler->map_forward(plan);
  ASSERT_EQ(forward->steps.at(2).size(), 1u);
  const auto& s = forward->steps.at(2)[0];
  EXPECT_EQ(s->action, b1);
  EXPECT_TRUE(s->has_duration);
  EXPECT_EQ(s->duration, rational(0));
  EXPECT_EQ(s->post_condition, nullptr);
  EXPECT_FALSE(s->instance);
}

TEST_F(EmptyConditionsMappingTest, TimeTriggeredPlansMapBackStepByStep) {
  Node* t2_ref = ref(t2);
  // stranger belongs to neither the source nor the result problem. A time-triggered plan going
  // back loses such a step silently, here the one at 4, while the partial-order and forward
  // mappings throw on an unknown action.
  auto stranger = action("stranger", {at_start(app(q))});
  auto plan = tt_plan({step(0, a0, {t2_ref}, 3, app(p), t2), step(0, b1, {}, 1),
                       step(4, stranger, {}, 1), step(6, a1, {t2_ref}, 7)});
  auto back = std::dynamic_pointer_cast<TimeTriggeredPlan>(compiler->map_back(plan));
  ASSERT_TRUE(back);
  EXPECT_EQ(summary(*back), (std::vector<std::string>{"0 a 3", "0 b 1", "6 a 7"}));
  // Post-condition and instance survive the way back, though the forward direction drops them.
  // Comparing Node pointers works because an expression built twice yields the same node.
  const auto& first = back->steps.at(0)[0];
  EXPECT_EQ(first->parameters, std::vector<Node*>{t2_ref});
  EXPECT_EQ(first->post_condition, app(p));
  EXPECT_EQ(first->instance, t2);
}

TEST_F(EmptyConditionsMappingTest, PartialOrderPlansKeepDelaysDurationsAndPrecedences) {
  auto plan = std::make_shared<POTPlan>(env);
  // The six-argument form carries a duration, the five-argument one does not. s2 thus checks that
  // a missing duration stays missing on the way back, where a time-triggered step going forward
  // gets 0.
  auto s1 = plan->add_step(1, a1, {ref(t1)}, 6, app(p), t1);
  auto s2 = plan->add_step(0, b1, {}, nullptr, nullptr);
  auto s3 = plan->add_step(2, a0, {ref(t2)}, 2, nullptr, nullptr);
  plan->add_precedence(s1, s3);
  plan->add_precedence(s2, s3);
  auto back = std::dynamic_pointer_cast<POTPlan>(compiler->map_back(plan));
  ASSERT_TRUE(back);
  // Indexes 0 to 2 stand for s1 to s3. Predecessors are compared with steps of the mapped plan,
  // since its precedences must link its own steps.
  auto steps = back->steps_by_id();
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0]->action, a);
  EXPECT_EQ(steps[0]->delay, rational(1));
  EXPECT_EQ(steps[0]->duration, rational(6));
  EXPECT_EQ(steps[0]->post_condition, app(p));
  EXPECT_EQ(steps[0]->instance, t1);
  EXPECT_EQ(steps[1]->action, b);
  EXPECT_FALSE(steps[1]->has_duration);
  EXPECT_EQ(steps[2]->action, a);
  EXPECT_EQ(steps[2]->parameters, std::vector<Node*>{ref(t2)});
  EXPECT_EQ(back->get_predecessors(steps[2]), (POTPlan::StepSet{steps[0], steps[1]}));
  EXPECT_TRUE(back->get_predecessors(steps[0]).empty());
}

TEST_F(EmptyConditionsMappingTest, StepsMapOneByOne) {
  auto back = compiler->map_back(t1, a1, {ref(t1)});
  EXPECT_EQ(std::get<0>(back), t1);
  EXPECT_EQ(std::get<1>(back), a);
  EXPECT_EQ(std::get<2>(back), std::vector<Node*>{ref(t1)});

  // No duration is given, so no guard can be tested: both variants come back, a0 before a1, with
  // the guard in the fourth tuple slot for the caller to evaluate.
  auto candidates = compiler->map_forward(t2, a, {ref(t2)});
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(std::get<0>(candidates[0]), t2);
  EXPECT_EQ(std::get<1>(candidates[0]), a0);
  EXPECT_EQ(std::get<1>(candidates[1]), a1);
  EXPECT_EQ(std::get<2>(candidates[1]), std::vector<Node*>{ref(t2)});
  EXPECT_EQ(std::get<3>(candidates[0]), compiler->variants_.variants_of(a).value()[0].second);
  EXPECT_EQ(std::get<3>(candidates[1]), compiler->variants_.variants_of(a).value()[1].second);
}

TEST_F(EmptyConditionsMappingTest, UnknownActionsAndPlanKindsAreRefused) {
  const std::string unknown = "InternalError: Found an action that is unknown to the transformer!";
  auto stranger = action("stranger", {at_start(app(q))});
  auto pot = std::make_shared<POTPlan>(env);
  pot->add_step(0, stranger, {}, nullptr, nullptr);
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(pot); }), unknown);
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(nullptr, stranger, {}); }), unknown);
  // a0 is a result of the compiler, not a source action, so going forward it is refused just like
  // stranger.
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_forward(nullptr, a0, {}); }), unknown);
  EXPECT_EQ(
      error_of<InternalError>([&] { compiler->map_forward(tt_plan({step(0, a0, {ref(t1)}, 3)})); }),
      unknown);
  EXPECT_EQ(error_of<InternalError>([&] { compiler->map_back(std::shared_ptr<Plan>()); }),
            "InternalError: Unknown plan kind to be converted by the transformer");
}

TEST_F(VariantTest, AnUnchangedProblemMapsPlansOntoItsOwnActions) {
  auto a = action("a", {dur_le(4), over_all(app(p))});
  parts.fluents = {p};
  parts.actions = {a};
  auto compiler = std::make_shared<model::EmptyConditionsCompiler>(parts.make(mf));
  compiler->do_computation();
  auto candidates = compiler->map_forward(nullptr, a, {});
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(std::get<1>(candidates[0]), a);
  EXPECT_EQ(std::get<3>(candidates[0]), truth(true));
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(1), a, std::vector<Node*>{},
                                                     rational(7), nullptr, nullptr));
  // A kept action's guard holds for every duration, even one its own
  // constraints refuse.
  auto forward = compiler->map_forward(plan);
  // Duration 7 breaks the limit of 4, yet the step stays, whereas the step of duration 12 in the
  // split problem met no guard and was left out.
  ASSERT_EQ(forward->steps.at(1).size(), 1u);
  EXPECT_EQ(forward->steps.at(1)[0]->action, a);
  EXPECT_EQ(forward->steps.at(1)[0]->duration, rational(7));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
