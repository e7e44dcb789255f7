/*
 * Checks how plans are carried between a source problem and a compiled one, using a small compiler
 * that swaps actions and reverses arguments so that a mapped step is easy to tell from its source.
 * The base class walks the plan and keeps times, durations, post-conditions and ordering, while
 * the compiler supplies the translation of a single step. Tests build a plan from compiled
 * actions, map it back and compare the new plan with the old, which must stay unchanged. Unknown
 * actions, unknown plan kinds and operations that are not offered must end in an InternalError.
 */
#include "compilers/basic_transformer.hpp"

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/model_factory.hpp"
#include "model/objects/action.hpp"
#include "model/objects/instance.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/user_type.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace {

using model::ActionImpl;
using model::InstanceImpl;
using ActionPtr = std::shared_ptr<ActionImpl>;

// A compiler that only renames actions: a compiled action stands for one
// source action, performed by the same instance with its arguments reversed.
class RenamingTransformer : public model::BasicTransformer {
 public:
  // The table leads from compiled to source action, and the constructor derives the opposite one
  // from it. The pairs must be one to one: if two compiled actions had the same source, the later
  // entry would overwrite the earlier in forward_.
  RenamingTransformer(std::shared_ptr<model::ProblemInstanceImpl> const& problem,
                      std::map<ActionPtr, ActionPtr> back)
      : BasicTransformer(problem), back_(std::move(back)) {
    for (auto const& entry : back_) forward_[entry.second] = entry.first;
  }

  // Leaves the work to the base class, which recognises the plan kind and maps each step through
  // the overload below. The text is what it reports for a kind it does not know.
  std::shared_ptr<Plan> map_back(std::shared_ptr<Plan> plan) const override {
    return map_plan_back(plan, "Unknown plan kind to be converted by the transformer");
  }

  // Only instance, action and parameters are translated here. A step's time, duration and
  // post-condition are not passed in, so this overload cannot change them.
  Step map_back(std::shared_ptr<InstanceImpl> instance, ActionPtr action,
                std::vector<Node*> parameters) const override {
    return Step(instance, lookup(back_, action),
                std::vector<Node*>(parameters.rbegin(), parameters.rend()));
  }

  std::vector<CandidateStep> map_forward(std::shared_ptr<InstanceImpl>, ActionPtr,
                                         std::vector<Node*>) const override {
    raise_not_implemented();
  }

  // Same translation in the other direction, with the lookup in forward_. The base class takes the
  // step function as an argument here, so the lambda has to capture this to reach the table.
  std::shared_ptr<TimeTriggeredPlan> map_forward(
      std::shared_ptr<TimeTriggeredPlan> plan) const override {
    return map_time_triggered_plan(
        *plan, [this](std::shared_ptr<InstanceImpl> const& instance, ActionPtr const& action,
                      std::vector<Node*> const& parameters) {
          return Step(instance, lookup(forward_, action),
                      std::vector<Node*>(parameters.rbegin(), parameters.rend()));
        });
  }

  // The source problem doubles as the result, which is enough because the tests need
  // result_problem only to be set. There is no guard against repeated calls: each one counts.
  void do_computation() override {
    ++computations;
    result_problem = source_problem;
  }

  // Stands for an operation this compiler does not offer.
  void unsupported() const { raise_not_supported(); }

  int computations = 0;

 private:
  // An action missing from the table is an error and not passed through unchanged, so a plan that
  // belongs to another compiler cannot be mapped by accident.
  static ActionPtr lookup(std::map<ActionPtr, ActionPtr> const& table, ActionPtr const& action) {
    auto it = table.find(action);
    if (it == table.end()) throw InternalError("Found an action that is unknown to the transformer!");
    return it->second;
  }

  std::map<ActionPtr, ActionPtr> back_;
  std::map<ActionPtr, ActionPtr> forward_;
};

// A plan of neither supported kind, with just enough overrides to be created, so that the refusal
// of unknown kinds can be reached.
class OtherPlan : public Plan {
 public:
  using Plan::Plan;
  std::size_t size() const override { return 0; }
  std::string kind() const override { return "Other"; }
  std::ostream& print(std::ostream& os) const override { return os; }
};

class BasicTransformerTest : public ::testing::Test {
 protected:
  // Members are initialised in the order of their declaration, which matters here: the factories
  // are references into env, and the transformer needs the problem and the compiled actions to
  // exist. The action stray is left out of the table on purpose.
  BasicTransformerTest()
      : mf(*env.model_factory),
        ef(env.expression_factory),
        place(mf.make_user_type("place")),
        a(mf.make_instance("a", place)),
        b(mf.make_instance("b", place)),
        robot(mf.make_instance("robot", place)),
        move(mf.make_action("move", {}, false, {}, {}, {})),
        rest(mf.make_action("rest", {}, false, {}, {}, {})),
        move_c(mf.make_action("move_c", {}, false, {}, {}, {})),
        rest_c(mf.make_action("rest_c", {}, false, {}, {}, {})),
        stray(mf.make_action("stray", {}, false, {}, {}, {})),
        problem(mf.make_problem_instance({}, {}, {}, {}, {}, {}, {}, {})),
        transformer(problem, {{move_c, move}, {rest_c, rest}}),
        ra(ef.make_instance_reference(a)),
        rb(ef.make_instance_reference(b)),
        goal(ef.make_boolean_constant(true)) {
    transformer.do_computation();
  }

  // Fails when nothing is thrown, and compares the whole message otherwise. The caller gives the
  // text without the "InternalError: " prefix, which is added here. An exception of another type
  // is not caught and fails the test through GoogleTest.
  template <class F>
  static void expect_internal_error(F&& f, std::string const& text) {
    try {
      f();
      ADD_FAILURE() << "no error, expected " << text;
    } catch (InternalError const& e) {
      EXPECT_EQ(std::string(e.what()), "InternalError: " + text);
    }
  }

  // Has to stay the first member: mf and ef refer to its factories, and being declared first it is
  // also destroyed last.
  Environment env;
  model::ModelFactory& mf;
  model::ExpressionFactory& ef;
  std::shared_ptr<model::UserTypeImpl> place;
  std::shared_ptr<InstanceImpl> a, b, robot;
  ActionPtr move, rest, move_c, rest_c, stray;
  std::shared_ptr<model::ProblemInstanceImpl> problem;
  RenamingTransformer transformer;
  Node* ra;
  Node* rb;
  Node* goal;
};

TEST(BasicTransformerLifecycle, ComputesOnlyWhileTheResultIsEmpty) {
  Environment env;
  auto problem = env.model_factory->make_problem_instance({}, {}, {}, {}, {}, {}, {}, {});
  RenamingTransformer t(problem, {});
  EXPECT_EQ(t.source_problem, problem);
  EXPECT_EQ(t.result_problem, nullptr);
  // The caller does the guarding: it computes while the result is empty. The first round sets
  // result_problem, the second skips the call, and the counter stays at 1.
  for (int i = 0; i < 2; ++i) {
    if (!t.result_problem) t.do_computation();
  }
  EXPECT_EQ(t.computations, 1);
  EXPECT_EQ(t.result_problem, problem);
}

TEST_F(BasicTransformerTest, PartialOrderPlanKeepsItsShape) {
  auto plan = std::make_shared<POTPlan>(env);
  // The three steps differ in duration: 3, left open by a null pointer, and an explicit 0. Zero
  // and open must stay distinct through the mapping, which has_duration shows below.
  auto s1 = plan->add_step(rational(1, 2), move_c, {ra, rb}, rational(3), goal, robot);
  auto s2 = plan->add_step(rational(0), rest_c, {}, nullptr, nullptr);
  auto s3 = plan->add_step(rational(2), move_c, {rb}, rational(0), nullptr, nullptr);
  // The edges form a triangle, including the direct edge from s1 to s3 that is already implied by
  // way of s2. The mapped plan must keep that edge too.
  plan->add_precedence(s1, s2);
  plan->add_precedence(s1, s3);
  plan->add_precedence(s2, s3);

  // map_back returns the base type, so the cast doubles as a check that the kind of plan was kept.
  auto mapped = std::dynamic_pointer_cast<POTPlan>(transformer.map_back(plan));
  ASSERT_TRUE(mapped);
  EXPECT_NE(mapped, plan);
  EXPECT_EQ(&mapped->env, &env);
  ASSERT_EQ(mapped->size(), 3u);

  // The images, found by their delay (distinct in this plan).
  std::map<rational, POTPlan::StepPtr> by_delay;
  for (auto const& s : mapped->steps) by_delay[s->delay] = s;
  // If two delays were equal, one step would have replaced the other in the map, and this size
  // would be below 3.
  ASSERT_EQ(by_delay.size(), 3u);
  auto n1 = by_delay.at(rational(1, 2));
  auto n2 = by_delay.at(rational(0));
  auto n3 = by_delay.at(rational(2));

  EXPECT_EQ(n1->action, move);
  EXPECT_EQ(n1->instance, robot);
  // The arguments went in as a, b and come out as b, a, which proves that the compiler's own step
  // mapping was used.
  EXPECT_EQ(n1->parameters, (std::vector<Node*>{rb, ra}));
  EXPECT_TRUE(n1->has_duration);
  EXPECT_EQ(n1->duration, rational(3));
  EXPECT_EQ(n1->post_condition, goal);
  EXPECT_EQ(n2->action, rest);
  EXPECT_FALSE(n2->has_duration);
  EXPECT_EQ(n2->instance, nullptr);
  EXPECT_EQ(n3->action, move);
  EXPECT_TRUE(n3->has_duration);
  EXPECT_EQ(n3->duration, rational(0));

  EXPECT_TRUE(mapped->get_predecessors(n1).empty());
  // Predecessors must be the new steps. An edge that still pointed to a step of the given plan
  // would fail this comparison.
  EXPECT_EQ(mapped->get_predecessors(n2), POTPlan::StepSet{n1});
  EXPECT_EQ(mapped->get_predecessors(n3), (POTPlan::StepSet{n1, n2}));
  // The new plan numbers its steps itself, from 1. The ids are compared as a set because the test
  // does not depend on which step got which number.
  std::set<unsigned long> ids;
  for (auto const& s : mapped->steps) ids.insert(s->id);
  EXPECT_EQ(ids, (std::set<unsigned long>{1, 2, 3}));

  // The given plan is untouched.
  EXPECT_EQ(plan->size(), 3u);
  EXPECT_EQ(s1->action, move_c);
  EXPECT_EQ(plan->get_predecessors(s3), (POTPlan::StepSet{s1, s2}));
}

// The step at 5/2 is added first and two steps at time 1 follow. Mapping must keep the times and
// also the order of the two that start together: rest before move.
TEST_F(BasicTransformerTest, TimeTriggeredPlanKeepsTimesAndOrder) {
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(5, 2), move_c,
                                                     std::vector<Node*>{ra, rb}, rational(1),
                                                     goal, robot));
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(1), rest_c, std::vector<Node*>{},
                                                     nullptr, nullptr));
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(1), move_c,
                                                     std::vector<Node*>{ra}, rational(2),
                                                     nullptr, nullptr));

  auto mapped = std::dynamic_pointer_cast<TimeTriggeredPlan>(transformer.map_back(plan));
  ASSERT_TRUE(mapped);
  EXPECT_NE(mapped, plan);
  EXPECT_EQ(&mapped->env, &env);
  // steps is keyed by start time, so its size is the number of distinct times: three steps give
  // two entries.
  ASSERT_EQ(mapped->steps.size(), 2u);
  auto const& at_one = mapped->steps.at(rational(1));
  ASSERT_EQ(at_one.size(), 2u);
  EXPECT_EQ(at_one[0]->action, rest);
  EXPECT_FALSE(at_one[0]->has_duration);
  EXPECT_EQ(at_one[1]->action, move);
  EXPECT_EQ(at_one[1]->duration, rational(2));
  auto const& later = mapped->steps.at(rational(5, 2));
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0]->start, rational(5, 2));
  EXPECT_EQ(later[0]->instance, robot);
  EXPECT_EQ(later[0]->parameters, (std::vector<Node*>{rb, ra}));
  EXPECT_EQ(later[0]->post_condition, goal);
  EXPECT_TRUE(later[0]->has_duration);
  EXPECT_EQ(later[0]->duration, rational(1));

  EXPECT_EQ(plan->steps.at(rational(1))[0]->action, rest_c);
}

TEST_F(BasicTransformerTest, EmptyPlansMapToNewEmptyPlans) {
  auto pot = std::make_shared<POTPlan>(env);
  // Even with nothing to translate, the result is a new plan of the same kind and not the given
  // pointer, so changing it cannot affect the original.
  auto mapped_pot = transformer.map_back(pot);
  EXPECT_TRUE(std::dynamic_pointer_cast<POTPlan>(mapped_pot));
  EXPECT_NE(mapped_pot, pot);
  EXPECT_EQ(mapped_pot->size(), 0u);

  auto tt = std::make_shared<TimeTriggeredPlan>(env);
  auto mapped_tt = transformer.map_back(tt);
  EXPECT_TRUE(std::dynamic_pointer_cast<TimeTriggeredPlan>(mapped_tt));
  EXPECT_NE(mapped_tt, tt);
  EXPECT_EQ(mapped_tt->size(), 0u);
}

TEST_F(BasicTransformerTest, UnknownPlanKindIsRefused) {
  std::string const text = "Unknown plan kind to be converted by the transformer";
  // A null plan is reported like an unknown kind, without being dereferenced.
  expect_internal_error([&] { transformer.map_back(std::shared_ptr<Plan>()); }, text);
  expect_internal_error([&] { transformer.map_back(std::make_shared<OtherPlan>(env)); }, text);
}

TEST_F(BasicTransformerTest, UnknownActionIsRefused) {
  auto pot = std::make_shared<POTPlan>(env);
  pot->add_step(rational(0), stray, {}, nullptr, nullptr);
  expect_internal_error([&] { transformer.map_back(pot); },
                        "Found an action that is unknown to the transformer!");
  EXPECT_EQ(pot->size(), 1u);

  auto tt = std::make_shared<TimeTriggeredPlan>(env);
  // The first step can be mapped and the second cannot. The error must come out instead of a plan
  // holding just the first step, and the source plan keeps both of its steps.
  tt->add_step(std::make_shared<TimeTriggeredStep>(rational(0), rest_c, std::vector<Node*>{},
                                                   nullptr, nullptr));
  tt->add_step(std::make_shared<TimeTriggeredStep>(rational(1), stray, std::vector<Node*>{},
                                                   nullptr, nullptr));
  expect_internal_error([&] { transformer.map_back(tt); },
                        "Found an action that is unknown to the transformer!");
  EXPECT_EQ(tt->size(), 2u);
}

TEST_F(BasicTransformerTest, TimeTriggeredPlanMapsForward) {
  auto plan = std::make_shared<TimeTriggeredPlan>(env);
  // Starts from the source action move, so the step must arrive as move_c, at the same time 3,
  // with the same instance and the arguments reversed.
  plan->add_step(std::make_shared<TimeTriggeredStep>(rational(3), move, std::vector<Node*>{ra, rb},
                                                     rational(1), nullptr, robot));
  auto mapped = transformer.map_forward(plan);
  ASSERT_EQ(mapped->size(), 1u);
  auto const& step = mapped->steps.at(rational(3)).front();
  EXPECT_EQ(step->action, move_c);
  EXPECT_EQ(step->instance, robot);
  EXPECT_EQ(step->parameters, (std::vector<Node*>{rb, ra}));
}

TEST_F(BasicTransformerTest, UnofferedOperations) {
  // With three arguments this picks the overload for a single step, which this compiler leaves
  // unimplemented. The overload for whole plans works, as the test above shows.
  expect_internal_error([&] { transformer.map_forward(nullptr, move, {}); },
                        "Not implemented yet!");
  expect_internal_error([&] { transformer.unsupported(); }, "Not supported!");
}

}  // namespace
}  // namespace ridaz
