// The building blocks of the FTP search on small problems: the root state,
// the opening of an action, the orderings of an opening and the temporal
// pruning.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/free_vars.hpp"
#include "model/problem_instance.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/tp_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::FtpPlanner;
using State = tp::ftp::SearchState<double>;

class FtpStatesTest : public TpTest {
 protected:
  // The earliest time of an instance in the state's network.
  double time_of(FtpPlanner& planner, State const& s, EventInstance const& x) {
    return s.tn_->potentials.at(planner.tn_interpreter_.get_id(x));
  }
};

TEST_F(FtpStatesTest, TheRootPlacesThePlanEventsAndOpeningsNumberTheirInstances) {
  auto problem = parse(
      "fluent boolean p;\nfluent boolean q;\n[start] p := false;\n[start] q := false;\n"
      "[10] q := true;\n[start] not p;\n"
      "action a() { duration := 4; [start + 1] p := true; [end] q := false; };\n"
      "goal [end] p;\n");
  FtpPlanner planner(env, problem, nullptr);
  std::unique_ptr<State> root(planner.initial_state<double>());
  ASSERT_TRUE(root != nullptr);
  // The condition at time 0 was checked and left no instance; the timed
  // effect and the goal are pending, each in the list of its anchor.
  ASSERT_EQ(root->todo_.size(), 2u);
  // The plan's start list: the condition at 0, then the effect at 10.
  ASSERT_EQ(planner.global_start_events_.size(), 2u);
  EXPECT_EQ(root->todo_[0], (std::vector<EventInstance>{{planner.global_start_events_[1], 2}}));
  EXPECT_EQ(root->todo_[1], (std::vector<EventInstance>{{planner.global_end_events_[0], 3}}));
  EXPECT_EQ(root->next_instance_, 4u);
  EXPECT_EQ(time_of(planner, *root, root->todo_[0][0]), 10.0);

  auto a = problem->actions.at("a");
  EventInstance start = planner.add_action(root.get(), a);
  EXPECT_EQ(start, EventInstance(planner.start_end_events_.at(a).first, 4));
  EXPECT_EQ(root->next_instance_, 8u);
  ASSERT_EQ(root->todo_.size(), 3u);
  std::vector<Event*> const& events = planner.action_events_.at(a);
  EXPECT_EQ(root->todo_[2], (std::vector<EventInstance>{{events[0], 6}, {events[1], 7}}));
  EventInstance end(planner.start_end_events_.at(a).second, 5);
  EXPECT_EQ(time_of(planner, *root, end) - time_of(planner, *root, start), 4.0);
  EXPECT_EQ(time_of(planner, *root, root->todo_[2][0]), 1.0);
  // The plan ends at least 1 + epsilon after the action.
  EXPECT_DOUBLE_EQ(time_of(planner, *root, {planner.end_plan_, 0}), 5.01);
}

TEST_F(FtpStatesTest, AFalseConditionAtTimeZeroGivesNoRoot) {
  auto problem = parse("fluent boolean p;\n[start] p := false;\n[start] p;\n");
  FtpPlanner planner(env, problem, nullptr);
  EXPECT_EQ(planner.initial_state<double>(), nullptr);
  EXPECT_EQ(planner.initial_state<rational>(), nullptr);
}

TEST_F(FtpStatesTest, AnActionWithNothingPendingLeavesNoTodoList) {
  auto problem = parse(
      "fluent boolean p;\n[start] p := true;\n"
      "action look() { duration := 2; [start] p; };\ngoal [end] p;\n");
  FtpPlanner planner(env, problem, nullptr);
  std::unique_ptr<State> root(planner.initial_state<double>());
  ASSERT_TRUE(root != nullptr);
  std::size_t const before = root->todo_.size();
  planner.add_action(root.get(), problem->actions.at("look"));
  EXPECT_EQ(root->todo_.size(), before);
}

// A duration that no fluent decides is worked out once per action; one that
// reads a fluent follows the fluent's value at every opening.
TEST_F(FtpStatesTest, DurationsThatReadAFluentFollowItAtEveryOpening) {
  auto problem = parse(
      "fluent integer [0, 20] d;\n[start] d := 4;\n"
      "action a() { duration := d; [end] d := 7; };\n"
      "action b() { duration := 2 + 3; [end] d := 1; };\n"
      "goal [end] d == 7;\n");
  FtpPlanner planner(env, problem, nullptr);
  std::unique_ptr<State> s(planner.initial_state<double>());
  ASSERT_TRUE(s != nullptr);
  auto span = [&](char const* name) {
    auto action = problem->actions.at(name);
    EventInstance const start = planner.add_action(s.get(), action);
    EventInstance const end(planner.start_end_events_.at(action).second, start.second + 1);
    return time_of(planner, *s, end) - time_of(planner, *s, start);
  };
  Node* d = nullptr;
  for (auto const& entry : planner.interpretation_) {
    if (env.expression_factory.get_fluent_from_reference(entry.first)->name() == "d") d = entry.first;
  }
  ASSERT_TRUE(d != nullptr);
  EXPECT_EQ(span("a"), 4.0);
  EXPECT_EQ(span("b"), 5.0);
  s->override_value(planner.interpretation_, d, env.expression_factory.make_integer_constant(9));
  EXPECT_EQ(span("a"), 9.0);
  EXPECT_EQ(span("b"), 5.0);
}

TEST_F(FtpStatesTest, PruningNeedsTwoInterferingEffectsForcedOntoOneInstant) {
  auto problem = parse(
      "fluent boolean p;\nfluent boolean r;\n[start] p := false;\n[start] r := false;\n"
      "action a() { duration := 3; [start + 1] p := true; };\n"
      "action b() { duration := 3; [start + 1] p := false; };\n"
      "action c() { duration := 3; [start + 1] r := true; };\n"
      "goal [end] p;\n");
  FtpPlanner planner(env, problem, nullptr);
  model::ExpressionFreeVars free_vars(env);
  auto opened = [&](std::vector<std::string> const& names, bool together) {
    std::unique_ptr<State> s(planner.initial_state<double>());
    std::vector<EventInstance> starts;
    for (auto const& name : names) starts.push_back(planner.add_action(s.get(), problem->actions.at(name)));
    if (together) {
      s->tn_->add_le(planner.tn_interpreter_, starts[0], starts[1], 0.0);
      s->tn_->add_le(planner.tn_interpreter_, starts[1], starts[0], 0.0);
    }
    return s;
  };
  // Forced together, two writers of p cannot be told apart.
  auto forced = opened({"a", "b"}, true);
  auto potentials = forced->tn_->potentials;
  EXPECT_TRUE(planner.to_prune_for_temporal_reason(forced.get(), free_vars));
  EXPECT_EQ(forced->tn_->potentials, potentials);
  // Free to move apart, or on different fluents: kept.
  EXPECT_FALSE(planner.to_prune_for_temporal_reason(opened({"a", "b"}, false).get(), free_vars));
  EXPECT_FALSE(planner.to_prune_for_temporal_reason(opened({"a", "c"}, true).get(), free_vars));
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
