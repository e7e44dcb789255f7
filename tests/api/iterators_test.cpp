/*
 * Walks the API's iterators over actions, expressions, parameters and plan steps, checking the
 * order they yield, how they end and what they keep alive. Problems and fluents are made through
 * the C interface, while plans are built as C++ objects and wrapped by the internal iterator
 * makers, so a test can compare the handles with the steps it added. A full walk calls next until
 * it returns an error handle, destroying each handle it was given. That error handle is the normal
 * end of a walk and leaves no message, which is why tests finish by expecting an empty slot.
 */
#include "api/iterators.hpp"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api/handles.hpp"
#include "api_fixture.hpp"
#include "model/environment.hpp"
#include "model/objects/action.hpp"
#include "plans/pot_plan.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz_api_test {
namespace {

using ridaz::rational;

class IteratorTest : public ApiTest {
 protected:
  // Every array is null with a count of 0, so these actions differ by name alone.
  ridaz_action action(const char* name) {
    return keep(ridaz_action_new(env, name, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
  }

  // The returned problem is the caller's to release, through keep() or by hand; an empty list
  // gives a problem with a count of 0 actions.
  ridaz_problem problem_with_actions(std::vector<ridaz_action> actions) {
    return ridaz_problem_new(env, actions.data(), static_cast<int>(actions.size()), nullptr, 0,
                             nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
  }

  // The names an action iterator yields, releasing every handle.
  static std::vector<std::string> drain(ridaz_action_iter it) {
    // The iterator itself stays with the caller, who can step it again after the walk to see that
    // it remains at its end.
    std::vector<std::string> names;
    for (ridaz_action a = ridaz_action_iter_next(it); !ridaz_action_is_error(a);
         a = ridaz_action_iter_next(it)) {
      // The name is copied into a string before the handle it was read from is destroyed.
      names.push_back(ridaz_action_get_name(a));
      ridaz_action_destroy(a);
    }
    return names;
  }
};

TEST_F(IteratorTest, EmptyTableEndsAtOnceAndStaysEnded) {
  ridaz_problem p = keep(problem_with_actions({}));
  ridaz_action_iter it = keep(ridaz_problem_get_actions(p));
  // The first step shows that an empty table ends at once, the other two that stepping past the
  // end gives the same answer again.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ridaz_action_is_error(ridaz_action_iter_next(it)));
  EXPECT_EQ(slot(), "<empty>");
}

TEST_F(IteratorTest, ActionsComeInNameOrder) {
  // Added as b, then a, so an iterator that followed the order of addition would give b, a and
  // fail.
  ridaz_problem p = keep(problem_with_actions({action("b"), action("a")}));
  ridaz_action_iter it = keep(ridaz_problem_get_actions(p));
  EXPECT_EQ(drain(it), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(ridaz_action_is_error(ridaz_action_iter_next(it)));
  EXPECT_EQ(slot(), "<empty>");
}

// Each step hands out its own cell: destroying one leaves the other usable.
TEST_F(IteratorTest, TwoWalksGiveIndependentHandles) {
  ridaz_problem p = keep(problem_with_actions({action("go")}));
  ridaz_action_iter first = keep(ridaz_problem_get_actions(p));
  ridaz_action_iter second = keep(ridaz_problem_get_actions(p));
  ridaz_action a = ridaz_action_iter_next(first);
  ridaz_action b = ridaz_action_iter_next(second);
  // Stops the test here if both walks share a cell, since destroying a would then leave b dangling
  // for the name read below.
  ASSERT_NE(a.repr, b.repr);
  // Equality looks through the cells: two distinct handles on the same action compare equal.
  EXPECT_EQ(ridaz_action_equality(a, b), 1);
  EXPECT_EQ(ridaz_action_destroy(a), 0);
  EXPECT_STREQ(ridaz_action_get_name(b), "go");
  EXPECT_EQ(ridaz_action_destroy(b), 0);
}

// The iterator shares its owner: the problem outlives the caller's handle.
TEST_F(IteratorTest, IteratorKeepsItsOwnerAlive) {
  // Not passed to keep(), because the test destroys this handle itself while both iterators are
  // still to be stepped.
  ridaz_problem p = problem_with_actions({action("b"), action("a")});
  ridaz_action_iter it = keep(ridaz_problem_get_actions(p));
  ridaz_expr_iter exprs = keep(ridaz_problem_get_expressions(p));
  EXPECT_EQ(ridaz_problem_destroy(p), 0);
  EXPECT_EQ(drain(it), (std::vector<std::string>{"a", "b"}));
  // The problem was made without expressions, so the first step is already the end.
  EXPECT_TRUE(ridaz_expr_is_error(ridaz_expr_iter_next(exprs)));

  ridaz_type t = user_type("robot");
  ridaz_param r = ridaz_parameter_new("r", t);
  ridaz_fluent f = ridaz_fluent_new(env, "on", boolean(), nullptr, 0, &r, 1);
  ridaz_param_iter params = keep(ridaz_fluent_get_parameters(f));
  // Parameter and fluent handles both go before the first step, leaving the iterator to hold the
  // fluent whose parameters it walks.
  ridaz_parameter_destroy(r);
  ridaz_fluent_destroy(f);
  ridaz_param q = ridaz_param_iter_next(params);
  EXPECT_STREQ(ridaz_param_get_name(q), "r");
  ridaz_parameter_destroy(q);
  EXPECT_TRUE(ridaz_param_is_error(ridaz_param_iter_next(params)));
  EXPECT_EQ(slot(), "<empty>");
}

// Start times ascend; steps of one start time keep the order of addition.
TEST_F(IteratorTest, TimeTriggeredStepsByStartTime) {
  ridaz::Environment& e = TO_CXX_PTR(env);
  auto go = TO_CXX_PTR(action("go"));
  auto plan = std::make_shared<ridaz::TimeTriggeredPlan>(e);
  std::vector<std::shared_ptr<ridaz::TimeTriggeredStep>> added;
  // Starts 5, 2, 2 are added at indices 0, 1, 2. Sorted by start they come out as 1, 2, 0, and the
  // two equal starts show that ties are not reordered.
  for (long start : {5L, 2L, 2L}) {
    added.push_back(std::make_shared<ridaz::TimeTriggeredStep>(
        rational(start), go, std::vector<ridaz::Node*>{}, rational(1L), nullptr, nullptr));
    plan->add_step(added.back());
  }

  ridaz_ttplan_step_iter it = ridaz::api::make_ttplan_step_iterator(plan);
  plan.reset();  // the iterator alone keeps the plan
  std::vector<ridaz::TimeTriggeredStep*> seen;
  for (ridaz_ttplan_step s = ridaz_ttplan_step_iter_next(it); !ridaz_ttplan_step_is_error(s);
       s = ridaz_ttplan_step_iter_next(it)) {
    // Raw pointers are enough to compare identity, as the vector of added steps keeps each step
    // alive after its handle is destroyed.
    seen.push_back(TO_CXX_PTR(s).get());
    ridaz_ttplan_step_destroy(s);
  }
  EXPECT_EQ(seen, (std::vector<ridaz::TimeTriggeredStep*>{added[1].get(), added[2].get(),
                                                          added[0].get()}));
  EXPECT_TRUE(ridaz_ttplan_step_is_error(ridaz_ttplan_step_iter_next(it)));
  EXPECT_EQ(ridaz_ttplan_step_iter_destroy(it), 0);

  auto empty = std::make_shared<ridaz::TimeTriggeredPlan>(e);
  ridaz_ttplan_step_iter none = ridaz::api::make_ttplan_step_iterator(empty);
  EXPECT_TRUE(ridaz_ttplan_step_is_error(ridaz_ttplan_step_iter_next(none)));
  EXPECT_EQ(ridaz_ttplan_step_iter_destroy(none), 0);
  EXPECT_EQ(slot(), "<empty>");
}

// The steps share one action and one start time, so only their ids tell them apart; no order among
// them is expected.
TEST_F(IteratorTest, PartialOrderStepsEachOnce) {
  ridaz::Environment& e = TO_CXX_PTR(env);
  auto go = TO_CXX_PTR(action("go"));
  auto plan = std::make_shared<ridaz::POTPlan>(e);
  for (int i = 0; i < 4; ++i) plan->add_step(rational(0L), go, {}, nullptr, nullptr);

  ridaz_potplan_step_iter it = ridaz::api::make_potplan_step_iterator(plan, plan->steps);
  std::set<unsigned long> ids;
  int count = 0;
  for (ridaz_potplan_step s = ridaz_potplan_step_iter_next(it); !ridaz_potplan_step_is_error(s);
       s = ridaz_potplan_step_iter_next(it)) {
    ids.insert(TO_CXX_PTR(s)->id);
    ++count;
    ridaz_potplan_step_destroy(s);
  }
  // The count catches a step yielded twice, which the set of ids alone would hide.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(ids, (std::set<unsigned long>{1, 2, 3, 4}));
  EXPECT_EQ(ridaz_potplan_step_iter_destroy(it), 0);
}

}  // namespace
}  // namespace ridaz_api_test
