// The additive and FF relaxations: values on small hand-computed problems,
// supporters and ties, the initial cost table, and the action pruning
// (reachable and useful actions).

#include "planners/classical/h_add.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/walkers/free_vars.hpp"
#include "planners/classical/h_ff.hpp"
#include "plans/expression_evaluator.hpp"
#include "relaxation_fixture.hpp"

namespace ridaz {
namespace testing {
namespace {

// Opens the last run's supporters and chosen goal disjunct to the tests.
class OpenFF : public HFF {
 public:
  using HFF::HFF;
  std::size_t chosen() const { return chosen_goal_disjunct_; }
  std::string supporter(Node* p) {
    auto const found = best_supporter(p);
    if (found.first == nullptr) return "";
    return found.first->action()->name() + "/" + std::to_string(found.second);
  }
};

// A relaxation that also seeds one predicate at 0 in every state, beyond
// what the state decides.
class SeededAdd : public HAdd {
 public:
  SeededAdd(Environment& env, Interpretation const& interpretation, Dnf const& goals,
            std::vector<ClassicalAction> actions, Node* seed)
      : HAdd(env, interpretation, goals, std::move(actions)), seed_(seed) {}
  void extra_initial_predicates(SearchState const&, std::vector<Node*>& out) override {
    out.push_back(seed_);
  }

 private:
  Node* seed_;
};

class HAddTest : public RelaxationTest {
 protected:
  HAddTest() { variables({app(p), app(q), app(r), app(s), app(at), app(counter)}); }

  // p, q, r, s false, at the hall, counter 0; `changes` by slot.
  zovezud::SearchState start(std::map<unsigned long, Node*> const& changes = {}) {
    std::vector<Node*> values{truth(false), truth(false), truth(false),
                              truth(false), inst(hall),   num(0)};
    for (auto const& change : changes) values[change.first] = change.second;
    return state(values);
  }

  // Per number below `count` and room: p, q, r, s by its bits 0 to 3, the
  // counter at 7 by its bit 4 (else 0), and the room.
  std::vector<zovezud::SearchState> every_state(unsigned count) {
    std::vector<zovezud::SearchState> states;
    for (unsigned bits = 0; bits < count; ++bits) {
      for (Node* room : {inst(hall), inst(kitchen), inst(garden)}) {
        std::map<unsigned long, Node*> changes{{4, room}, {5, num((bits & 16u) != 0 ? 7 : 0)}};
        for (unsigned long slot = 0; slot < 4; ++slot) {
          changes[slot] = truth(((bits >> slot) & 1u) != 0);
        }
        states.push_back(start(changes));
      }
    }
    return states;
  }

  // Each state's estimate by a relaxation made for it alone: the additive
  // one of a collecting run (the passes), or the FF one.
  std::vector<double> fresh_estimates(Dnf const& goals,
                                      std::vector<zovezud::SearchState> const& states, bool ff) {
    std::vector<double> estimates;
    for (zovezud::SearchState const& s0 : states) {
      if (ff) {
        HFF fresh(env, interpretation, goals, actions);
        fresh.set_memo_capacity(0);
        estimates.push_back(fresh(s0));
      } else {
        HAdd fresh(env, interpretation, goals, actions);
        estimates.push_back(fresh(s0, true));
      }
    }
    return estimates;
  }

  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::vector<Node*>>> actions;
    Dnf goals;
    std::map<unsigned long, Node*> changes;
    double additive;
    double ff;
  };

  std::vector<Case> cases() {
    Node* big = f.make_gt(app(counter), num(5));
    return {
        {"no goal disjunct", {{"a", {set(p, truth(true))}}}, {}, {}, 0, 0},
        {"goal holds", {{"a", {set(q, truth(true))}}}, {{app(p)}}, {{0, truth(true)}}, 0, 0},
        {"no achiever of a fluent", {{"a", {set(p, truth(true))}}}, {{app(r)}}, {}, -1, -1},
        {"no achiever of a negation", {}, {{no(p)}}, {{0, truth(true)}}, -1, -1},
        {"no achiever of an instance", {}, {{in(kitchen)}}, {}, -1, -1},
        {"one free action", {{"a", {set(p, truth(true))}}}, {{app(p)}}, {}, 1, 1},
        {"a chain of two",
         {{"b", {when(app(p)), set(q, truth(true))}}, {"a", {set(p, truth(true))}}},
         {{app(q)}},
         {},
         2,
         2},
        {"a negation reached",
         {{"off", {set(p, truth(false))}}},
         {{no(p)}},
         {{0, truth(true)}},
         1,
         1},
        {"an instance reached",
         {{"go", {when(in(hall)), set(at, inst(kitchen))}}},
         {{in(kitchen)}},
         {},
         1,
         1},
        {"one action for two goals",
         {{"both", {set(p, truth(true)), set(q, truth(true))}}},
         {{app(p), app(q)}},
         {},
         2,
         1},
        {"a shared precondition",
         {{"a", {set(p, truth(true))}},
          {"b", {when(app(p)), set(q, truth(true))}},
          {"c", {when(app(p)), set(r, truth(true))}}},
         {{app(q), app(r)}},
         {},
         4,
         3},
        // Numeric literals are only evaluated: a false one costs 1 and has
        // no supporter, so the relaxed plan is empty.
        {"a numeric goal false", {}, {{big}}, {}, 1, 0},
        {"a numeric goal true", {}, {{big}}, {{5, num(7)}}, 0, 0},
        {"a numeric condition false",
         {{"a", {when(big), set(p, truth(true))}}},
         {{app(p)}},
         {},
         2,
         1},
        {"the cheaper disjunct",
         {{"a", {set(p, truth(true))}}, {"b", {when(app(p)), set(q, truth(true))}}},
         {{app(q)}, {app(p)}},
         {},
         1,
         1},
        {"a missing literal leaves a disjunct uncosted",
         {{"a", {set(p, truth(true))}}},
         {{app(p), app(r)}, {app(p)}},
         {},
         1,
         1},
        {"a short route after a long one",
         {{"a", {set(p, truth(true))}},
          {"b", {when(app(p)), set(q, truth(true))}},
          {"c", {when(app(q)), set(r, truth(true))}},
          {"d", {when(app(p)), set(r, truth(true))}}},
         {{app(r), app(q)}},
         {},
         4,
         3},
        {"the cheapest condition disjunct",
         {{"a", {set(p, truth(true))}},
          {"b", {when(app(p)), set(q, truth(true))}},
          {"c", {when(f.make_or(app(q), app(p))), set(r, truth(true))}}},
         {{app(r)}},
         {},
         2,
         2},
    };
  }
};

TEST_F(HAddTest, ValuesOfSmallProblems) {
  for (Case const& c : cases()) {
    actions.clear();
    for (auto const& action : c.actions) add_action(action.first, action.second);
    HAdd additive(env, interpretation, c.goals, actions);
    HFF ff(env, interpretation, c.goals, actions);
    zovezud::SearchState s0 = start(c.changes);
    EXPECT_EQ(additive(s0), c.additive) << c.name;
    EXPECT_EQ(ff(s0), c.ff) << c.name;
    // A collecting run costs by passes, a plain one settles predicates in
    // order of cost: the two agree.
    EXPECT_EQ(additive(s0, true), c.additive) << c.name;
    // A second run on the same objects starts afresh.
    EXPECT_EQ(additive(s0), c.additive) << c.name;
    EXPECT_EQ(ff(s0), c.ff) << c.name;
  }
}

TEST_F(HAddTest, TheCostOfADnf) {
  HAdd h(env, interpretation, {}, actions);
  HAdd::CostTable table{{app(p), 0.0}, {app(q), 2.0}, {app(r), 1.0}};
  using Result = std::pair<std::size_t, double>;
  EXPECT_EQ(h.cost(table, {}), Result(0, 0.0));
  EXPECT_EQ(h.cost(table, {{}}), Result(0, 0.0));
  EXPECT_EQ(h.cost(table, {{app(q)}, {app(p), app(r)}}), Result(1, 1.0));
  // Of equal costs the earliest stays.
  EXPECT_EQ(h.cost(table, {{app(s)}, {app(r)}, {app(p), app(r)}}), Result(1, 1.0));
  EXPECT_EQ(h.cost(table, {{app(s)}, {app(s), app(p)}}), Result(0, -1.0));
}

TEST_F(HAddTest, TheInitialTableHoldsWhatTheStateDecides) {
  Node* big = f.make_gt(app(counter), num(5));
  Node* small = f.make_lt(app(counter), num(5));
  add_action("a", {when(big), set(p, truth(true))});
  HAdd h(env, interpretation, {{small, app(q)}}, actions);
  zovezud::SearchState s0 = start({{0, truth(true)}, {4, inst(kitchen)}});
  ExpressionEvaluator evaluator(env, interpretation, s0);
  HAdd::CostTable expected{{app(p), 0.0},      {no(q), 0.0}, {no(r), 0.0}, {no(s), 0.0},
                           {in(kitchen), 0.0}, {big, 1.0},   {small, 0.0}};
  EXPECT_EQ(h.initial_predicates_cost(s0, evaluator), expected);
}

TEST_F(HAddTest, SupportersAndTies) {
  add_action("first", {set(p, truth(true))});
  add_action("second", {set(p, truth(true)), set(q, truth(true))});
  add_action("third", {when(f.make_or(app(r), app(p))), set(s, truth(true))});
  // Supporters are kept for the predicates a condition or goal reads: s is.
  add_action("fourth", {when(app(s)), set(r, truth(true))});
  OpenFF h(env, interpretation, {{app(q)}, {app(p)}}, actions);
  EXPECT_EQ(h(start()), 1.0);
  // Two equally cheap supporters: the one costed first keeps p.
  EXPECT_EQ(h.supporter(app(p)), "first/0");
  EXPECT_EQ(h.supporter(app(q)), "second/0");
  // p is the cheap disjunct of third's condition; r costs more, and only
  // after s.
  EXPECT_EQ(h.supporter(app(s)), "third/1");
  EXPECT_EQ(h.supporter(app(r)), "fourth/0");
  EXPECT_EQ(h.supporter(no(p)), "");
  // Two equally cheap goal disjuncts: the earlier is chosen.
  EXPECT_EQ(h.chosen(), 0u);
}

TEST_F(HAddTest, CollectingRunsGatherTheReachableActions) {
  add_action("a", {set(p, truth(true))});
  add_action("b", {when(app(p)), set(q, truth(true))});
  add_action("never", {when(app(r)), set(s, truth(true))});
  HAdd h(env, interpretation, {{app(q)}}, actions);
  EXPECT_EQ(h(start()), 2.0);
  EXPECT_TRUE(h.reachable().empty());
  EXPECT_EQ(h(start(), true), 2.0);
  EXPECT_EQ(h.reachable(), (HAdd::ActionSet{kept[0], kept[1]}));
  // It only grows.
  EXPECT_EQ(h(start({{1, truth(true)}}), true), 0.0);
  EXPECT_EQ(h.reachable().size(), 2u);
}

TEST_F(HAddTest, UsefulActionsFollowTheGoalFluentsBackwards) {
  // The goal is at == kitchen; any write of at is useful, whatever value,
  // and its conditions make their fluents relevant in turn.
  add_action("go_garden", {when(app(q)), set(at, inst(garden))});
  add_action("lamp", {set(r, truth(true))});
  add_action("ready", {when(app(s)), set(q, truth(true))});
  add_action("prepare", {set(s, truth(true))});
  add_action("cell", {set(cell, truth(true), {num(1)})});
  HAdd h(env, interpretation, {{in(kitchen), no(p)}}, actions);
  EXPECT_EQ(h.useful_actions(), (HAdd::ActionSet{kept[0], kept[2], kept[3]}));
  model::ExpressionFreeVars walker(env);
  std::vector<std::string> subgoals;
  for (auto const& fluent : h.subgoals(walker)) subgoals.push_back(fluent->name());
  std::sort(subgoals.begin(), subgoals.end());
  EXPECT_EQ(subgoals, (std::vector<std::string>{"at", "p"}));
}

TEST_F(HAddTest, WhatAUsefulActionsEffectsAndDurationReadIsRelevant) {
  // copy gives p the value of r, so lamp, which sets r, may decide p;
  // index writes the cell counter holds, and lasts as long as tally says:
  // the writers of counter and tally are useful too. keep's assignment of
  // s to itself reads nothing more, so the writer of s is not.
  add_action("copy", {when(app(q)), set(p, app(r))});
  add_action("lamp", {set(r, truth(true))});
  add_action("index", {set(cell, truth(true), {app(counter)}),
                       f.make_assign(f.make_duration_anchor(),
                                     f.make_plus(num(1), app(tally)))});
  add_action("count", {set(counter, num(1))});
  add_action("stretch", {set(tally, num(2))});
  add_action("keep", {set(s, app(s)), set(p, truth(true))});
  add_action("unrelated", {set(s, truth(true))});
  HAdd h(env, interpretation, {{app(p), app(cell, {num(1)})}}, actions);
  EXPECT_EQ(h.useful_actions(),
            (HAdd::ActionSet{kept[0], kept[1], kept[2], kept[3], kept[4], kept[5]}));
}

TEST_F(HAddTest, AWriteOfAnotherReferenceOfAGoalFluentIsUseful) {
  add_action("second", {set(cell, truth(true), {num(2)})});
  HAdd h(env, interpretation, {{app(cell, {num(1)})}}, actions);
  EXPECT_EQ(h.useful_actions(), HAdd::ActionSet{kept[0]});
}

TEST_F(HAddTest, AReferenceReadInsideAnotherMakesBothRelevant) {
  // The goal reads cell at the index counter holds: writers of either
  // fluent are useful, and the goal's subgoals are both fluents beside the
  // plain ones (one per reference read, duplicates kept).
  Node* indexed = app(cell, {app(counter)});
  add_action("second", {set(cell, truth(true), {num(2)})});
  add_action("count", {when(app(s)), set(counter, num(1))});
  add_action("prepare", {set(s, truth(true))});
  add_action("lamp", {set(r, truth(true))});
  // Two writes of one fluent and a literal shared with another action.
  add_action("both",
             {when(app(s)), set(cell, truth(true), {num(1)}), set(cell, truth(false), {num(2)})});
  HAdd h(env, interpretation, {{indexed, no(p), app(q)}, {no(p)}}, actions);
  EXPECT_EQ(h.useful_actions(), (HAdd::ActionSet{kept[0], kept[1], kept[2], kept[4]}));
  model::ExpressionFreeVars walker(env);
  std::vector<std::string> subgoals;
  for (auto const& fluent : h.subgoals(walker)) subgoals.push_back(fluent->name());
  std::sort(subgoals.begin(), subgoals.end());
  EXPECT_EQ(subgoals, (std::vector<std::string>{"cell", "counter", "p", "p", "q"}));
}

// One relaxation valuing many states in turn: once states stop sharing
// their values with a reference, its runs start from the last state's
// seeds and move those of the slots that changed, in both directions,
// which makes disjuncts ready and then not. Each estimate is the one a
// fresh relaxation's passes give the state.
TEST_F(HAddTest, SuccessiveStatesGiveTheEstimatesOfFreshRuns) {
  // Every action has a condition, which the runs that settle predicates in
  // order of cost need.
  add_action("a", {when(no(s)), set(p, truth(true))});
  add_action("b", {when(app(p)), when(no(q)), set(r, truth(true))});
  add_action("c", {when(app(p)), when(app(r)), set(q, truth(true))});
  add_action("go", {when(in(hall)), set(at, inst(kitchen))});
  add_action("out", {when(in(kitchen)), when(app(q)), set(at, inst(garden))});
  add_action("d", {when(in(garden)), when(app(r)), set(s, truth(true))});
  add_action("e", {when(app(s)), when(no(p)), set(q, truth(true))});
  Dnf const goals{{app(s), app(q)}, {in(garden), no(r)}};
  std::vector<zovezud::SearchState> const states = every_state(16);
  // In order, backwards, then by a stride that jumps between far states.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < states.size(); ++i) order.push_back(i);
  for (std::size_t i = states.size(); i-- > 0;) order.push_back(i);
  for (std::size_t i = 0; i < states.size(); ++i) order.push_back(i * 7 % states.size());
  std::vector<double> const expected = fresh_estimates(goals, states, false);
  // Without the memo, so that every repeat runs from the last state's seeds.
  HAdd h(env, interpretation, goals, actions);
  h.set_memo_capacity(0);
  for (std::size_t i : order) EXPECT_EQ(h(states[i]), expected[i]) << "state " << i;
  // From a state holding a goal disjunct up to seven steps away.
  std::set<double> const values(expected.begin(), expected.end());
  EXPECT_EQ(values, (std::set<double>{0, 1, 2, 3, 4, 5, 6, 7}));

  // An extra seed that the state's r also seeds where r holds is settled
  // once, whichever way its seeds come.
  std::vector<double> seeded;
  for (zovezud::SearchState const& s0 : states) {
    SeededAdd fresh(env, interpretation, goals, actions, app(r));
    seeded.push_back(fresh(s0, true));
  }
  SeededAdd h_seeded(env, interpretation, goals, actions, app(r));
  h_seeded.set_memo_capacity(0);
  for (std::size_t i : order) EXPECT_EQ(h_seeded(states[i]), seeded[i]) << "seeded state " << i;
}

// States valued again answer from the memo, with the estimates a fresh
// relaxation gives them: the additive and the FF ones (which differ), with
// the memo large, small enough to be dropped many times, and off.
TEST_F(HAddTest, RepeatedStatesGiveTheEstimatesOfFreshRuns) {
  add_action("a", {when(no(s)), set(p, truth(true))});
  add_action("b", {when(app(p)), when(no(q)), set(r, truth(true))});
  add_action("c", {when(app(p)), set(q, truth(true)), set(r, truth(true))});
  add_action("go", {when(in(hall)), set(at, inst(kitchen))});
  add_action("out", {when(in(kitchen)), when(app(q)), set(at, inst(garden))});
  add_action("d", {when(in(garden)), when(app(r)), set(s, truth(true))});
  // A literal the states decide by evaluation only.
  add_action("e", {when(f.make_gt(app(counter), num(5))), set(s, truth(true))});
  Dnf const goals{{app(s), app(q), app(r)}, {in(garden), no(p)}};
  std::vector<zovezud::SearchState> const states = every_state(32);
  std::vector<double> const additive = fresh_estimates(goals, states, false);
  std::vector<double> const ff = fresh_estimates(goals, states, true);
  // A counter that leaves the evaluated literal as it was does not tell
  // states apart.
  zovezud::SearchState counted = start({{5, num(3)}});
  // Each state four times, in strides that mix far and near repeats.
  std::vector<std::size_t> order;
  for (std::size_t round = 0; round < 4; ++round) {
    for (std::size_t i = 0; i < states.size(); ++i) {
      order.push_back((i * (2 * round + 1)) % states.size());
    }
  }
  std::size_t differ = 0;
  for (std::size_t i = 0; i < states.size(); ++i) differ += additive[i] != ff[i];
  EXPECT_GT(differ, 5u);

  for (std::size_t capacity : {std::size_t{1} << 20, std::size_t{2048}, std::size_t{0}}) {
    HAdd h(env, interpretation, goals, actions);
    HFF h_ff(env, interpretation, goals, actions);
    h.set_memo_capacity(capacity);
    h_ff.set_memo_capacity(capacity);
    for (std::size_t i : order) {
      EXPECT_EQ(h(states[i]), additive[i]) << "state " << i << ", capacity " << capacity;
      EXPECT_EQ(h_ff(states[i]), ff[i]) << "state " << i << ", capacity " << capacity;
      EXPECT_LE(h.memo().bytes(), std::max<std::size_t>(capacity, 64));
    }
    EXPECT_EQ(h(counted), additive[0]);
    EXPECT_EQ(h_ff(counted), ff[0]);
    // Two entries per distinct state (by values and by seeds), when
    // nothing was dropped; the counted state, found by its seeds, adds its
    // values.
    if (capacity == std::size_t{1} << 20) {
      EXPECT_EQ(h.memo().size(), 2 * states.size() + 1);
      EXPECT_EQ(h_ff.memo().size(), 2 * states.size() + 1);
    }
    if (capacity == 2048) {
      EXPECT_LT(h.memo().size(), states.size());
    }
    if (capacity == 0) {
      EXPECT_EQ(h.memo().size(), 0u);
    }
  }
}

// Where the seeds' key hardly ever hits, it stops being written once its
// trial ends: a state the values' key misses is then run, with the
// estimate a fresh relaxation gives it, and kept under its values alone.
TEST_F(HAddTest, StatesAreKeptByTheirValuesAloneOnceTheSeedsKeyDoesNotPay) {
  add_action("a", {when(no(s)), set(p, truth(true))});
  add_action("b", {when(app(p)), when(no(q)), set(r, truth(true))});
  add_action("go", {when(in(hall)), set(at, inst(kitchen))});
  add_action("d", {when(in(kitchen)), when(app(r)), set(s, truth(true))});
  add_action("e", {when(f.make_gt(app(counter), num(5))), set(q, truth(true))});
  Dnf const goals{{app(s), app(q)}, {in(garden), no(p)}};
  std::vector<zovezud::SearchState> const states = every_state(32);
  std::vector<double> const additive = fresh_estimates(goals, states, false);
  // The counted state has the seeds of states[0] but other values.
  zovezud::SearchState const counted = start({{5, num(3)}});
  struct TrialCase {
    std::string name;
    LookupTrial trial;
    // The memo's entries once every state was valued.
    std::size_t entries;
  };
  // Distinct states have distinct seeds: every seeds' key misses. Under
  // the second trial the first four are written and the trial ends.
  std::vector<TrialCase> const cases{
      {"written", LookupTrial(10000, 2), 2 * states.size()},
      {"tried and dropped", LookupTrial(4, 8), 4 * 2 + (states.size() - 4)},
  };
  for (TrialCase const& c : cases) {
    HAdd h(env, interpretation, goals, actions);
    h.set_seeds_key_trial(c.trial);
    for (std::size_t round = 0; round < 2; ++round) {
      for (std::size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(h(states[i]), additive[i]) << c.name << ", state " << i;
      }
      EXPECT_EQ(h.memo().size(), c.entries) << c.name << ", round " << round;
    }
    // Found by its seeds, or run, it adds its values.
    EXPECT_EQ(h(counted), additive[0]) << c.name;
    EXPECT_EQ(h.memo().size(), c.entries + 1) << c.name;
  }
}

// Numbering the predicates again (once only the reachable actions are
// costed) drops what the memo holds: a state valued before and after gets
// each time what a fresh relaxation in the same stage gives it, though the
// state's seeds read the same.
TEST_F(HAddTest, NumberingAgainDropsTheMemo) {
  add_action("a", {when(app(p)), set(q, truth(true))});
  Dnf const goals{{app(q)}, {app(p), app(s)}};
  zovezud::SearchState const with_p = start({{0, truth(true)}});
  zovezud::SearchState const nothing = start({{0, truth(false)}});
  HAdd h(env, interpretation, goals, actions);
  EXPECT_EQ(h(with_p), 1.0);
  EXPECT_EQ(h(nothing, true), -1.0);
  h.restrict_to_reachable();
  HAdd fresh(env, interpretation, goals, actions);
  EXPECT_EQ(fresh(nothing, true), -1.0);
  fresh.restrict_to_reachable();
  double const restricted = fresh(with_p);
  EXPECT_EQ(restricted, -1.0);
  EXPECT_EQ(h(with_p), restricted);
}

TEST_F(HAddTest, ANonBooleanLiteralFailsInTheFactory) {
  // A non-boolean literal evaluated at the start is the factory's error.
  Node* number = f.make_plus(app(counter), num(1));
  HAdd h(env, interpretation, {{number}}, actions);
  EXPECT_EQ(error_of<InvalidParameterError>([&] { h(start()); }),
            "InvalidParameterError: A boolean constant was expected");
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
