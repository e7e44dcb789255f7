/*
 * Checks how the planner turns its ftp-heuristic option into a list of heuristics, and which
 * actions it keeps while doing so. A planner subclass supplies the root state, or none, and counts
 * how often it is asked; the fixture turns the resulting heuristics and actions into names to
 * compare. The tests build a planner, mostly after setting the option, and call
 * initialize_heuristic(), several of them twice on one planner, since a call must not build on
 * what an earlier one left.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "model/objects/problem_instance.hpp"
#include "planners/classical/h_custom.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/h_add.hpp"
#include "planners/tp/h_ff.hpp"
#include "planners/tp/h_landmarks.hpp"
#include "planners/tp/h_max.hpp"
#include "planners/tp/h_size.hpp"
#include "planners/tp/tp_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

using tp::ftp::FtpPlanner;

// make_r serves the goal; make_s writes what nothing needs; blocked needs
// a fluent nothing makes true.
char const* const kProblem = R"(
fluent boolean p;
fluent boolean r;
fluent boolean s;
fluent boolean never;
action make_r() {
  duration := 2;
  [start] p;
  [end] r := true;
};
action make_s() {
  duration := 1;
  [end] s := true;
};
action blocked() {
  duration := 1;
  [start] never;
  [end] r := true;
};
[start] p := true;
[start] r := false;
[start] s := false;
[start] never := false;
goal [end] r;
)";

// The planner with a root state of the problem's initial values (p, r, s,
// never by name), or none when told so.
class RootedPlanner : public FtpPlanner {
 public:
  using FtpPlanner::FtpPlanner;
  // Returns a new state that the caller must own, with p true and the other fluents false, as
  // kProblem's initial values say. The count goes up even when null is returned, so it tells how
  // often a root state was asked for.
  tp::SearchState* _initial_state() override {
    ++initial_states;
    if (no_initial_state) return nullptr;
    auto* state = new tp::ftp::SearchState<double>(interpretation_.size(), 1, epsilon_);
    for (auto const& entry : interpretation_) {
      std::ostringstream name;
      name << print_expression{entry.first};
      state->set_value(interpretation_, entry.first,
                       env.expression_factory.make_boolean_constant(name.str() == "p"));
    }
    return state;
  }
  bool no_initial_state = false;
  int initial_states = 0;
};

class HeuristicSetupTest : public TpTest {
 protected:
  std::unique_ptr<RootedPlanner> planner(
      std::vector<std::string> const& names,
      FtpPlanner::HeuristicFunction custom = nullptr) {
    env.configuration.set_value("ftp-heuristic", names);
    auto result = std::make_unique<RootedPlanner>(env, parse(kProblem), std::move(custom));
    return result;
  }

  // typeid compares the exact class, so a heuristic derived from a listed one is not taken for it.
  // A null pointer is the blind heuristic, and an unlisted class gives its raw type name, which
  // then shows in the failed comparison.
  static std::vector<std::string> kinds(FtpPlanner const& planner) {
    std::vector<std::string> result;
    for (auto const& h : planner.heuristics_) {
      if (!h) {
        result.push_back("blind");
        continue;
      }
      Heuristic const& object = *h;
      if (typeid(object) == typeid(HCustom)) result.push_back("custom");
      else if (typeid(object) == typeid(tp::HSize)) result.push_back("hsize");
      else if (typeid(object) == typeid(tp::HFF)) result.push_back("hff");
      else if (typeid(object) == typeid(tp::HAdd)) result.push_back("hadd");
      else if (typeid(object) == typeid(tp::HLandmarks)) result.push_back("hlandmarks");
      else if (typeid(object) == typeid(tp::HMax)) result.push_back("hmax");
      else result.push_back(typeid(object).name());
    }
    return result;
  }

  // Keeps the order of actions_, which the comparisons depend on: they expect blocked, make_r,
  // make_s, although the problem declares make_r first.
  static std::vector<std::string> action_names(FtpPlanner const& planner) {
    std::vector<std::string> result;
    for (auto const& action : planner.actions_) result.push_back(action->name());
    return result;
  }
};

TEST_F(HeuristicSetupTest, TheListFollowsAFixedOrderWhateverTheOptionsOrder) {
  using Names = std::vector<std::string>;
  struct Case {
    Names option;
    bool custom;
    Names expected;
  };
  // A name given twice counts once, an empty option gives no heuristic rather than the default,
  // and a custom function adds its heuristic without being named.
  Case const cases[] = {
      {{"hmax", "hadd"}, false, {"hadd", "hmax"}},
      {{"hadd", "hff"}, false, {"hff", "hadd"}},
      {{"hadd", "hadd", "blind", "blind"}, false, {"blind", "hadd"}},
      {{}, false, {}},
      {{"hsize"}, true, {"custom", "hsize"}},
      // The learned heuristics are the simulator's: the planner skips them.
      {{"hlandmarks", "rlvalue", "hsize", "blind", "hmax", "hff", "hadd"},
       false,
       {"blind", "hsize", "hff", "hadd", "hlandmarks", "hmax"}},
      {{"hlandmarks"}, false, {"hlandmarks"}},
      {{"hff"}, false, {"hff"}},
  };
  for (Case const& c : cases) {
    // Only the kinds of heuristics are compared, so the constant returned here does not matter.
    auto custom = c.custom ? FtpPlanner::HeuristicFunction(
                                 [](ridaz::SearchState const*, FluentIndex const&) { return 1.0; })
                           : nullptr;
    auto p = planner(c.option, custom);
    p->initialize_heuristic();
    EXPECT_EQ(kinds(*p), c.expected) << ::testing::PrintToString(c.option);
    // A second call starts over.
    p->initialize_heuristic();
    EXPECT_EQ(kinds(*p), c.expected) << ::testing::PrintToString(c.option);
  }
}

TEST_F(HeuristicSetupTest, TheDefaultIsTheAdditiveHeuristic) {
  // planner() would set the option; building directly leaves the configuration's own default in
  // force.
  auto p = std::make_unique<RootedPlanner>(env, parse(kProblem), nullptr);
  p->initialize_heuristic();
  EXPECT_EQ(kinds(*p), std::vector<std::string>{"hadd"});
}

TEST_F(HeuristicSetupTest, TheAdditiveHeuristicsPruneToUsefulReachableActions) {
  std::vector<std::string> const all{"blocked", "make_r", "make_s"};
  struct Case {
    std::vector<std::string> option;
    bool no_initial_state;
    std::vector<std::string> expected;
    int initial_states;
  };
  // make_s goes because the goal does not need s, and blocked because never stays false. Without a
  // root state hadd keeps all three actions. hadd and hlandmarks each ask for a state of their
  // own, hence the 2 in the last row.
  Case const cases[] = {
      {{"hadd"}, false, {"make_r"}, 1},
      {{"hff"}, false, {"make_r"}, 1},
      {{"hsize"}, false, all, 0},
      {{"hmax"}, false, all, 0},
      {{"hlandmarks"}, false, all, 1},
      {{"hadd"}, true, all, 1},
      {{"hadd", "hlandmarks"}, false, {"make_r"}, 2},
  };
  for (Case const& c : cases) {
    auto p = planner(c.option);
    ASSERT_EQ(action_names(*p), all);
    p->no_initial_state = c.no_initial_state;
    p->initialize_heuristic();
    EXPECT_EQ(action_names(*p), c.expected) << ::testing::PrintToString(c.option);
    // This has to come before the second call, which may add to the count.
    EXPECT_EQ(p->initial_states, c.initial_states) << ::testing::PrintToString(c.option);
    // Pruning starts from every action again.
    p->initialize_heuristic();
    EXPECT_EQ(action_names(*p), c.expected) << ::testing::PrintToString(c.option);
  }
}

// A condition the problem sets at another time than its end is checked by
// the search like a goal: the actions it needs stay openable.
TEST_F(HeuristicSetupTest, ConditionsAtOtherTimesKeepTheirActions) {
  struct Case {
    char const* statement;
    std::vector<std::string> expected;
  };
  // A condition on s makes make_s needed though the goal is r alone, and the invariant does so
  // even with p true from the start. blocked stays out in every row.
  Case const cases[] = {
      {"[3] s;", {"make_r", "make_s"}},                 // a deadline
      {"[3, 6] s;", {"make_r", "make_s"}},              // a window
      {"[start, end] s or p;", {"make_r", "make_s"}},   // an invariant
      {"[end] s := true;", {"make_r"}},                 // an effect needs nothing
  };
  for (Case const& c : cases) {
    for (std::string const name : {"hadd", "hff"}) {
      SCOPED_TRACE(std::string(c.statement) + " " + name);
      env.configuration.set_value("ftp-heuristic", std::vector<std::string>{name});
      RootedPlanner p(env, parse(std::string(kProblem) + c.statement + "\n"), nullptr);
      p.initialize_heuristic();
      EXPECT_EQ(action_names(p), c.expected);
    }
  }
}

// The pruned additive heuristics drop what cannot matter to the states the
// search makes: idle ones and ones with the kept action open.
TEST_F(HeuristicSetupTest, PruningLeavesTheAdditiveValuesAsTheyWere) {
  for (std::string const name : {"hadd", "hff"}) {
    auto p = planner({name});
    // Without a root state nothing is pruned, so this call builds the heuristic over all the
    // actions. The shared pointer keeps it alive when the second call, now with a state, replaces
    // the list.
    p->no_initial_state = true;
    p->initialize_heuristic();
    std::shared_ptr<Heuristic> const full = p->heuristics_.at(0);
    p->no_initial_state = false;
    p->initialize_heuristic();
    std::shared_ptr<Heuristic> const pruned = p->heuristics_.at(0);
    ASSERT_NE(full, pruned);
    ASSERT_EQ(p->actions_.size(), 1u);
    // The one action left is make_r. This copy must outlive the event below, which is given its
    // address.
    auto const action = *p->actions_.begin();
    Event end(tp::END_ACTION, nullptr, &action, nullptr, 0, false, nullptr);
    for (unsigned long pending = 0; pending < 4; ++pending) {
      std::unique_ptr<tp::ftp::SearchState<double>> state(
          static_cast<tp::ftp::SearchState<double>*>(p->_initial_state()));
      // Adds one list holding the same end event `pending` times, so 3 gives a list of three equal
      // entries.
      if (pending > 0) state->todo_.emplace_back(pending, EventInstance{&end, 2});
      double const value = (*full)(*state);
      // Keeps the comparison from passing merely because both heuristics give zero.
      EXPECT_GT(value, 0.0) << name << " " << pending;
      EXPECT_EQ((*pruned)(*state), value) << name << " " << pending;
    }
  }
}

// The landmark heuristic is left out altogether: a null entry in its place would show up as blind
// in kinds().
TEST_F(HeuristicSetupTest, WithoutAnInitialStateNoLandmarkHeuristicIsBuilt) {
  auto p = planner({"hlandmarks", "hmax"});
  p->no_initial_state = true;
  p->initialize_heuristic();
  EXPECT_EQ(kinds(*p), std::vector<std::string>{"hmax"});
}

// The goals handed to the max heuristic: the end conditions of the problem
// and every action's phase goals.
TEST_F(HeuristicSetupTest, GoalsAreEndConditionsAndPhaseGoals) {
  auto problem = parse(R"(
fluent boolean g;
fluent boolean h;
fluent boolean x;
fluent boolean y;
action idle() {
  duration := 1;
  [end] x := true;
};
[start] g := false;
[start] h := true;
[start] x := false;
[start] y := false;
goal [end] g;
[start] h;
[start, end] h;
[end] y := true;
)");
  env.configuration.set_value("ftp-heuristic", std::vector<std::string>{"hmax"});
  RootedPlanner p(env, problem, nullptr);
  p.initialize_heuristic();
  ASSERT_EQ(p.heuristics_.size(), 1u);
  auto const& hmax = dynamic_cast<tp::HMax const&>(*p.heuristics_[0]);
  std::multiset<std::string> goals;
  for (Node* goal : hmax.goals()) goals.insert(printed(print_expression{goal}));
  ASSERT_EQ(hmax.phase_fluents_.size(), 1u);
  std::string const name = hmax.phase_fluents_.begin()->first->name();
  // g is the only plain goal expected: the conditions on h, at the start and over the whole plan,
  // and the effect on y add none. As these are multisets, a goal handed over twice would fail the
  // comparison.
  std::multiset<std::string> expected{"g"};
  for (auto const& phase : hmax.phase_fluents_.begin()->second) {
    std::string const fluent = "_f_" + std::to_string(phase.first) + "_" + name;
    // Phase 1 is wanted true and any other phase false: for idle, phase 1 gives _f_1_idle, and a
    // phase 2 would give (not _f_2_idle).
    expected.insert(phase.first == 1 ? fluent : "(not " + fluent + ")");
  }
  EXPECT_EQ(goals, expected);
  // With no phases the loop above would expect g alone, and the test would say nothing about phase
  // goals.
  EXPECT_GE(hmax.phase_fluents_.begin()->second.size(), 2u);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
