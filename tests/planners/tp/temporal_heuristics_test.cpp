#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compilers/features/temporally_aware_relaxer.hpp"
#include "core/errors.hpp"
#include "model/walkers/free_vars.hpp"
#include "planners/classical/classical_action.hpp"
#include "planners/tp/h_add.hpp"
#include "planners/tp/h_ff.hpp"
#include "planners/tp/h_landmarks.hpp"
#include "planners/tp/h_max.hpp"
#include "planners/tp/h_size.hpp"
#include "planners/tp/tp_fixture.hpp"
#include "plans/expression_evaluator.hpp"

namespace ridaz {
namespace testing {
namespace {

using State = tp::ftp::SearchState<double>;

// One durative action `a` with a condition p and an effect q := true at its
// start and an effect r := true at its end: three phases, a0 (needs F1 and
// p), a1 (sets q) and a2 (sets r), each passing the turn to the next. The
// goal is r at the end, plus the phase goals F1, not F2, not F3. The state
// variables are p, q, r in that order.
class TemporalHeuristicsTest : public TpTest {
 protected:
  TemporalHeuristicsTest() {
    a = mf.make_action("a", {}, false, {},
                       {at_start(app(p)), at_start(f.make_assign(app(q), truth(true))),
                        at_end(f.make_assign(app(r), truth(true)))},
                       {});
    ProblemParts parts;
    parts.fluents = {p, q, r};
    parts.actions = {a};
    relaxer = std::make_shared<model::TemporallyAwareRelaxer>(parts.make(mf));
    relaxer->do_computation();
    for (auto const& entry : relaxer->result_problem->actions) {
      actions.emplace_back(relaxer->result_problem, entry.second);
    }
    for (Node* reference : {app(p), app(q), app(r)}) {
      index.emplace(reference, index.size());
    }
    goals = {app(r), phase(1), f.make_not(phase(2)), f.make_not(phase(3))};
    goal_dnf = {std::unordered_set<Node*>(goals.begin(), goals.end())};
    end_a = Event(tp::END_ACTION, nullptr, &a, nullptr, 0, false, nullptr);
    end_plan = Event(tp::END_PLAN, nullptr, nullptr, nullptr, 0, false, nullptr);
  }

  tp::PhaseFluentTable const& table() const { return relaxer->get_new_fluent(); }
  Node* phase(unsigned long k) const { return table().at(a).at(k); }

  // p true, q and r as given; one todo list per entry of `pending`, each of
  // that many instances of a's end (0 stands for the plan's own list).
  std::unique_ptr<State> state(bool q_value, bool r_value, std::vector<unsigned long> pending) {
    auto s = state_of(index, {truth(true), truth(q_value), truth(r_value)});
    for (unsigned long n : pending) {
      if (n == 0) {
        s->todo_.push_back({{&end_plan, 0}});
        continue;
      }
      s->todo_.emplace_back(n, EventInstance{&end_a, 2});
    }
    return s;
  }

  template <class H>
  std::unique_ptr<H> additive() {
    return std::make_unique<H>(env, table(), index, goal_dnf, actions);
  }
  std::unique_ptr<tp::HMax> max() {
    return std::make_unique<tp::HMax>(env, table(), index, goals, actions);
  }
  std::unique_ptr<tp::HLandmarks> landmarks(std::unique_ptr<State> initial) {
    return std::make_unique<tp::HLandmarks>(env, table(), index, goal_dnf, actions,
                                            initial.release());
  }

  std::shared_ptr<FluentImpl> p = mf.make_fluent("p", boolean(), {}, {});
  std::shared_ptr<FluentImpl> q = mf.make_fluent("q", boolean(), {}, {});
  std::shared_ptr<FluentImpl> r = mf.make_fluent("r", boolean(), {}, {});
  std::shared_ptr<ActionImpl> a;
  std::shared_ptr<model::TemporallyAwareRelaxer> relaxer;
  std::vector<ClassicalAction> actions;
  FluentIndex index;
  std::vector<Node*> goals;
  ClassicalAction::Dnf goal_dnf;
  Event end_a;
  Event end_plan;
};

TEST_F(TemporalHeuristicsTest, RelaxedValuesOfIdleAndOpenStates) {
  ASSERT_EQ(table().at(a).size(), 3u);
  struct Case {
    char const* what;
    bool q, r;
    std::vector<unsigned long> pending;
    double hadd, hff, hmax;
  };
  // Idle: a0, a1, a2 in turn reach r at cost 1, 2, 3; the relaxed plan is
  // the three of them; r holds after three layers.
  // In phase 2 (two pending events): a1 costs 1 and a2 2, so r costs 2,
  // F1 2 (a2 gives the turn back), not F2 1 (a1 takes it) and not F3 0:
  // 5 in sum; the plan is a1 and a2; two layers.
  // Phase 3 (one pending): a2 alone, cost 1 for r and F1 and not F3 costs
  // 1 too (a2 clears it): 3, a one-action plan, one layer.
  // r true and idle: every goal holds.
  Case const cases[] = {
      {"idle", false, false, {}, 3.0, 3.0, 3.0},
      {"idle with the plan's list", false, false, {0}, 3.0, 3.0, 3.0},
      {"phase 2", false, false, {2}, 5.0, 2.0, 2.0},
      {"phase 3", true, false, {1}, 3.0, 1.0, 1.0},
      {"done", true, true, {}, 0.0, 0.0, 0.0},
  };
  auto hadd = additive<tp::HAdd>();
  auto hff = additive<tp::HFF>();
  auto hmax = max();
  for (Case const& c : cases) {
    auto s = state(c.q, c.r, c.pending);
    EXPECT_EQ((*hadd)(*s), c.hadd) << c.what;
    EXPECT_EQ((*hff)(*s), c.hff) << c.what;
    EXPECT_EQ((*hmax)(*s), c.hmax) << c.what;
  }
}

TEST_F(TemporalHeuristicsTest, AnOpenActionSeedsItsCurrentPhase) {
  auto hadd = additive<tp::HAdd>();
  auto s = state(false, false, {2});
  ExpressionEvaluator evaluator(env, index, *s);
  auto costs = hadd->initial_predicates_cost(*s, evaluator);
  for (Node* literal : {phase(2), f.make_not(phase(1)), f.make_not(phase(3))}) {
    ASSERT_EQ(costs.count(literal), 1u) << printed(print_expression{literal});
    EXPECT_EQ(costs.at(literal), 0.0);
  }
  for (Node* literal : {phase(1), f.make_not(phase(2)), phase(3)}) {
    EXPECT_EQ(costs.count(literal), 0u) << printed(print_expression{literal});
  }

  auto hmax = max();
  auto sets = hmax->initial_assignments(*s);
  Node* yes = truth(true);
  Node* no = truth(false);
  EXPECT_EQ(sets.at(phase(1)), ValueSet{yes});
  EXPECT_EQ(sets.at(phase(2)), (ValueSet{yes, no}));
  EXPECT_EQ(sets.at(phase(3)), ValueSet{no});
  EXPECT_EQ(sets.at(app(q)), ValueSet{no});

  auto idle = state(false, false, {});
  ExpressionEvaluator idle_evaluator(env, index, *idle);
  auto idle_costs = hadd->initial_predicates_cost(*idle, idle_evaluator);
  for (Node* literal : {phase(1), f.make_not(phase(2)), f.make_not(phase(3))}) {
    EXPECT_EQ(idle_costs.count(literal), 1u) << printed(print_expression{literal});
  }
  auto idle_sets = hmax->initial_assignments(*idle);
  EXPECT_EQ(idle_sets.at(phase(1)), ValueSet{yes});
  EXPECT_EQ(idle_sets.at(phase(2)), ValueSet{no});
}

// The max relaxation of the value sets, with the numbered fact layers off.
class ValueSetMax : public tp::HMax {
 public:
  ValueSetMax(Environment& env, tp::PhaseFluentTable const& phases,
              Interpretation const& interpretation, std::vector<Node*> const& goals,
              std::vector<ClassicalAction> const& actions)
      : tp::HMax(env, phases, interpretation, goals, actions) {
    fact_layers_allowed_ = false;
  }
};

// The faster runs give the general runs' estimates: the max relaxation's
// numbered fact layers, seeded with the phases, those of the value sets;
// the additive relaxation's ordered run, which starts from the idle phases
// already settled, those of its passes (a collecting run takes the passes).
TEST_F(TemporalHeuristicsTest, TheFastRunsGiveTheGeneralEstimates) {
  struct Case {
    char const* what;
    bool q, r;
    std::vector<unsigned long> pending;
  };
  Case const cases[] = {
      {"idle", false, false, {}},         {"phase 2", false, false, {2}},
      {"phase 3", true, false, {1}},      {"two lists", false, false, {2, 1}},
      {"one list twice", false, false, {1, 1}}, {"beyond the chain", false, false, {7}},
      {"done", true, true, {}},           {"done but open", true, true, {2}},
  };
  auto layered = max();
  ValueSetMax sets(env, table(), index, goals, actions);
  auto hadd = additive<tp::HAdd>();
  for (Case const& c : cases) {
    auto s = state(c.q, c.r, c.pending);
    EXPECT_EQ((*layered)(*s), sets(*s)) << c.what;
    EXPECT_EQ((*hadd)(*s, false), (*hadd)(*s, true)) << c.what;
  }
  EXPECT_TRUE(layered->uses_fact_layers());
  EXPECT_FALSE(sets.uses_fact_layers());
}

// More pending events than phases keeps the action within its chain, at
// its first phase.
TEST_F(TemporalHeuristicsTest, MorePendingEventsThanPhasesStayInTheChain) {
  auto s = state(false, false, {7});
  auto hmax = max();
  EXPECT_EQ(hmax->initial_assignments(*s).at(phase(1)), ValueSet{truth(true)});
  auto hadd = additive<tp::HAdd>();
  EXPECT_EQ((*hadd)(*s), 3.0);
}

// Two lists of one action: the additive and max relaxations take the one
// reported last, the landmark values apply each list in turn.
TEST_F(TemporalHeuristicsTest, TwoListsOfOneAction) {
  auto s = state(false, false, {2, 1});
  auto hmax = max();
  auto sets = hmax->initial_assignments(*s);
  EXPECT_EQ(sets.at(phase(3)), (ValueSet{truth(true), truth(false)}));
  EXPECT_EQ(sets.at(phase(2)), ValueSet{truth(false)});

  auto h = landmarks(state(false, false, {}));
  auto values = h->fluents_value(*s);
  EXPECT_EQ(values.at(phase(1)), truth(false));
  EXPECT_EQ(values.at(phase(2)), truth(true));
  EXPECT_EQ(values.at(phase(3)), truth(true));
  EXPECT_EQ(values.at(app(p)), truth(true));
}

TEST_F(TemporalHeuristicsTest, TheUsefulSeedLeavesOutPhaseFluents) {
  auto hadd = additive<tp::HAdd>();
  model::ExpressionFreeVars walker(env);
  auto seeds = hadd->subgoals(walker);
  ASSERT_EQ(seeds.size(), 1u);
  EXPECT_EQ(seeds[0], r);
  // a2 writes r, and its condition F3 then makes the whole chain useful.
  EXPECT_EQ(hadd->useful_actions().size(), 3u);
}

// Every heuristic knows the phases of every action the search may open: an
// open action that its table lacks, or whose map lacks the phase its
// pending events give, is a fault of whoever made the table, said as such
// by each heuristic, and again when asked again (a failed lookup is not
// remembered).
TEST_F(TemporalHeuristicsTest, AnOpenActionTheTableDoesNotKnowIsNamed) {
  auto b = mf.make_action("b", {}, false, {}, {}, {});
  Event end_b(tp::END_ACTION, nullptr, &b, nullptr, 0, false, nullptr);
  // Phases 1 and 3 left: one pending event of two phases is phase 2.
  tp::PhaseFluentTable holed = table();
  holed.at(a).erase(2);
  struct Case {
    char const* what;
    tp::PhaseFluentTable const* phases;
    Event* end;
    unsigned long pending;
    std::string expected;
    // The landmark analysis needs every phase's start value: a holed map
    // fails it when the heuristic is made.
    bool landmarks;
  };
  Case const cases[] = {
      {"an action the table lacks", &table(), &end_b, 2,
       "InternalError: The relaxation has no phases of the open action b", true},
      {"a phase the action's map lacks", &holed, &end_a, 1,
       "InternalError: The relaxation lacks phase 2 of the open action a", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = state(false, false, {});
    s->todo_.emplace_back(c.pending, EventInstance{c.end, 2});
    tp::HAdd hadd(env, *c.phases, index, goal_dnf, actions);
    tp::HFF hff(env, *c.phases, index, goal_dnf, actions);
    tp::HMax hmax(env, *c.phases, index, goals, actions);
    std::unique_ptr<tp::HLandmarks> landmarks;
    if (c.landmarks) {
      landmarks = std::make_unique<tp::HLandmarks>(env, *c.phases, index, goal_dnf, actions,
                                                   state(false, false, {}).release());
    }
    for (int asked = 0; asked < 2; ++asked) {
      EXPECT_EQ(error_of<InternalError>([&] { hadd(*s); }), c.expected);
      EXPECT_EQ(error_of<InternalError>([&] { hff(*s); }), c.expected);
      EXPECT_EQ(error_of<InternalError>([&] { hmax(*s); }), c.expected);
      if (landmarks) {
        EXPECT_EQ(error_of<InternalError>([&] { (*landmarks)(*s); }), c.expected);
      }
    }
  }
}

TEST_F(TemporalHeuristicsTest, LandmarksFollowThePath) {
  auto h = landmarks(state(false, false, {}));
  std::set<Node*> const& found = h->landmarks();
  // The goals, and back from r: a2 needs F3, given by a1 only, which needs
  // F2, given by a0 only; F1 and p hold at the start.
  EXPECT_EQ(found, (std::set<Node*>{app(r), phase(1), phase(2), phase(3), f.make_not(phase(2)),
                                    f.make_not(phase(3))}));
  EXPECT_EQ(h->orderings(), (std::set<std::pair<Node*, Node*>>{
                                {phase(2), app(r)}, {phase(2), phase(3)}, {phase(3), app(r)}}));

  auto root = state(false, false, {0});
  double const at_root = (*h)(*root);
  EXPECT_TRUE(h->is_initial_state(*root));
  ASSERT_EQ(h->reached_.count(nullptr), 1u);
  std::set<Node*> const root_reached = h->reached_.at(nullptr);
  // The idle phase goals hold; r, F2 and F3 are missing.
  EXPECT_EQ(root_reached, (std::set<Node*>{phase(1), f.make_not(phase(2)), f.make_not(phase(3))}));
  EXPECT_EQ(at_root, 3.0);

  // The child in phase 2 reaches F2, which no reached landmark had to
  // precede; it starts from the root's set.
  auto child = state(true, false, {2, 0});
  child->add_to_path({&end_plan, 0});
  EXPECT_FALSE(h->is_initial_state(*child));
  EXPECT_EQ(&h->parent_reached(*child), &h->reached_.at(nullptr));
  double const at_child = (*h)(*child);
  std::set<Node*> const& child_reached = h->reached_.at(child->path_);
  EXPECT_EQ(child_reached.count(phase(2)), 1u);
  for (Node* m : root_reached) EXPECT_EQ(child_reached.count(m), 1u);
  // Missing r and F3, and the goal landmarks F1 and not F2 are false
  // again.
  EXPECT_EQ(at_child, 4.0);

  // A grandchild whose parent was never evaluated inherits from the
  // nearest recorded ancestor; recording again replaces a set.
  auto grandchild = std::make_unique<State>(*child);
  grandchild->add_to_path({&end_plan, 0});
  grandchild->add_to_path({&end_plan, 0});
  EXPECT_EQ(&h->parent_reached(*grandchild), &child_reached);
  std::set<Node*> replaced{app(r)};
  h->set_reached(*child, replaced);
  EXPECT_EQ(h->reached_.at(child->path_), replaced);
}

TEST_F(TemporalHeuristicsTest, WithoutAnyRecordTheParentSetIsEmpty) {
  auto h = landmarks(state(false, false, {}));
  auto s = state(false, false, {});
  s->add_to_path({&end_plan, 0});
  s->add_to_path({&end_plan, 0});
  EXPECT_TRUE(h->parent_reached(*s).empty());
  EXPECT_TRUE(h->reached_.empty());
}

TEST_F(TemporalHeuristicsTest, ALandmarkHeuristicNeedsItsInitialState) {
  EXPECT_EQ(error_of<InternalError>([&] { landmarks(nullptr); }),
            "InternalError: The landmark heuristic needs an initial state");
}

TEST_F(TemporalHeuristicsTest, SizeCountsEveryTodoList) {
  tp::HSize h(env);
  EXPECT_EQ(h(*state(false, false, {})), 0.0);
  EXPECT_EQ(h(*state(false, false, {0, 2, 1})), 3.0);
}

// A chain of four steps: step i needs s_i at its start, sets t_i at its
// start and s_(i+1) at its end; the goal is s_4. Many states share their
// values and differ in the open steps, which is what the additive
// relaxation's runs from a reference state are for.
class ChainHeuristicsTest : public TpTest {
 protected:
  explicit ChainHeuristicsTest(std::size_t length = 4) : kSteps(length) {
    ProblemParts parts;
    for (std::size_t i = 0; i <= kSteps; ++i) {
      s.push_back(mf.make_fluent("s" + std::to_string(i), boolean(), {}, {}));
      parts.fluents.push_back(s.back());
    }
    for (std::size_t i = 0; i < kSteps; ++i) {
      t.push_back(mf.make_fluent("t" + std::to_string(i), boolean(), {}, {}));
      parts.fluents.push_back(t.back());
    }
    for (std::size_t i = 0; i < kSteps; ++i) {
      steps.push_back(mf.make_action("step" + std::to_string(i), {}, false, {},
                                     {at_start(app(s[i])),
                                      at_start(f.make_assign(app(t[i]), truth(true))),
                                      at_end(f.make_assign(app(s[i + 1]), truth(true)))},
                                     {}));
      parts.actions.push_back(steps.back());
      ends.emplace_back(tp::END_ACTION, nullptr, &steps.back(), nullptr, 0, false, nullptr);
    }
    relaxer = std::make_shared<model::TemporallyAwareRelaxer>(parts.make(mf));
    relaxer->do_computation();
    for (auto const& entry : relaxer->result_problem->actions) {
      actions.emplace_back(relaxer->result_problem, entry.second);
    }
    for (auto const& fluent : parts.fluents) index.emplace(app(fluent), index.size());
    ClassicalAction::Dnf::value_type goal{app(s[kSteps])};
    for (auto const& entry : relaxer->get_new_fluent()) {
      for (auto const& phase : entry.second) {
        goal.insert(phase.first == 1 ? phase.second : f.make_not(phase.second));
      }
    }
    goals = {goal};
  }

  // s_0 .. s_reached true, t_i true for the steps whose bit is in `started`;
  // per step, the pending events of its end given by `pending` (0: idle).
  std::unique_ptr<State> state(std::size_t reached, unsigned started,
                               std::vector<unsigned long> const& pending) {
    std::vector<Node*> values;
    for (std::size_t i = 0; i <= kSteps; ++i) values.push_back(truth(i <= reached));
    for (std::size_t i = 0; i < kSteps; ++i) {
      values.push_back(truth(i < 32 && ((started >> i) & 1u) != 0));
    }
    auto made = state_of(index, values);
    for (std::size_t i = 0; i < kSteps; ++i) {
      if (pending[i] != 0) made->todo_.emplace_back(pending[i], EventInstance{&ends[i], 2});
    }
    return made;
  }

  // Values the chain's states in turn with one estimator forward and one
  // backward, each against a fresh estimator per state; gives how many
  // states are estimated at 0 or less.
  std::size_t expect_walks_match(ClassicalAction::Dnf const& goals) {
    tp::PhaseFluentTable const& table = relaxer->get_new_fluent();
    struct Valued {
      std::unique_ptr<State> state;
      double expected;
    };
    std::vector<Valued> states;
    for (std::size_t reached = 0; reached <= kSteps; ++reached) {
      for (unsigned started : {0u, 5u, 15u}) {
        // Each step idle, at its end (1 pending) or in its middle (2).
        for (unsigned open = 0; open < 81; ++open) {
          std::vector<unsigned long> pending;
          for (unsigned rest = open, i = 0; i < kSteps; ++i, rest /= 3) {
            pending.push_back(rest % 3);
          }
          auto made = state(reached, started, pending);
          tp::HAdd fresh(env, table, index, goals, actions);
          double const expected = fresh(*made, true);
          states.push_back({std::move(made), expected});
        }
      }
    }
    tp::HAdd forward(env, table, index, goals, actions);
    tp::HAdd backward(env, table, index, goals, actions);
    std::size_t held = 0;
    for (Valued const& v : states) {
      EXPECT_EQ(forward(*v.state), v.expected);
      if (v.expected <= 0) ++held;
    }
    for (auto v = states.rbegin(); v != states.rend(); ++v) {
      EXPECT_EQ(backward(*v->state), v->expected);
    }
    return held;
  }

  std::size_t const kSteps;
  std::vector<std::shared_ptr<FluentImpl>> s;
  std::vector<std::shared_ptr<FluentImpl>> t;
  // A deque: each end event keeps the address of its step's pointer.
  std::deque<std::shared_ptr<ActionImpl>> steps;
  std::vector<Event> ends;
  std::shared_ptr<model::TemporallyAwareRelaxer> relaxer;
  std::vector<ClassicalAction> actions;
  FluentIndex index;
  ClassicalAction::Dnf goals;
};

// One estimator valuing state after state, so that most are costed from an
// earlier one with the same values, gives what the passes give each state
// afresh, in any order of the states.
TEST_F(ChainHeuristicsTest, RunsFromAReferenceGiveTheFullEstimates) {
  // Only the idle states with s_4 hold every goal.
  EXPECT_EQ(expect_walks_match(goals), 3u);
}

// A second goal disjunct, t_2 and s_2 with the phase goals: the walks keep
// each disjunct's sum as the costs change and pick the cheaper one.
TEST_F(ChainHeuristicsTest, RunsFromAReferencePickTheCheapestGoalDisjunct) {
  ClassicalAction::Dnf two = goals;
  ClassicalAction::Dnf::value_type second = goals[0];
  second.erase(app(s[kSteps]));
  second.insert(app(t[2]));
  second.insert(app(s[2]));
  two.push_back(second);
  // The idle states with s_4 (3), or with s_2 and t_2 (reached 2, 3 or 4,
  // started 5 or 15: 6, of which 2 have s_4).
  EXPECT_EQ(expect_walks_match(two), 7u);
}

// Siblings of a state with a step open, which they do not have open but
// each open another: the first costed is the reference, and the others
// take it back to what they share before their own steps. Then states
// with the reference's step open again, at its end and with another step.
// Each gets the estimate a fresh relaxation gives it.
TEST_F(ChainHeuristicsTest, SiblingsOfAReferenceGiveTheFullEstimates) {
  tp::PhaseFluentTable const& table = relaxer->get_new_fluent();
  std::vector<std::vector<unsigned long>> const order{
      {2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}, {0, 0, 0, 0},
      {2, 0, 0, 0}, {1, 0, 0, 0}, {2, 1, 0, 0}, {1, 0, 2, 0}, {0, 2, 0, 1}};
  for (std::size_t reached : {0u, 1u, 3u}) {
    tp::HAdd hadd(env, table, index, goals, actions);
    // Without the memo, so that every state is costed from the reference.
    hadd.set_memo_capacity(0);
    std::set<double> values;
    for (std::vector<unsigned long> const& pending : order) {
      auto made = state(reached, 0u, pending);
      tp::HAdd fresh(env, table, index, goals, actions);
      double const expected = fresh(*made, true);
      EXPECT_EQ(hadd(*made), expected) << "reached " << reached << ", step 0 at " << pending[0];
      values.insert(expected);
    }
    EXPECT_GE(values.size(), 3u);
  }
}

// States with the same values differ in their open steps and in how far
// each is: valued again and again, in an order that also swaps the todo
// lists, each gets the estimates a fresh relaxation gives it, additive and
// FF alike.
TEST_F(ChainHeuristicsTest, RepeatedStatesGiveTheEstimatesOfFreshRuns) {
  tp::PhaseFluentTable const& table = relaxer->get_new_fluent();
  struct Valued {
    std::unique_ptr<State> state;
    double additive;
    double ff;
  };
  std::vector<Valued> states;
  for (std::size_t reached : {0u, 2u}) {
    for (unsigned open = 0; open < 81; open += 5) {
      std::vector<unsigned long> pending;
      for (unsigned rest = open, i = 0; i < kSteps; ++i, rest /= 3) pending.push_back(rest % 3);
      auto made = state(reached, 5u, pending);
      tp::HAdd fresh(env, table, index, goals, actions);
      tp::HFF fresh_ff(env, table, index, goals, actions);
      double const additive = fresh(*made, true);
      double const ff = fresh_ff(*made);
      states.push_back({std::move(made), additive, ff});
      // The same steps open, their lists the other way round.
      auto swapped = state(reached, 5u, pending);
      std::reverse(swapped->todo_.begin(), swapped->todo_.end());
      states.push_back({std::move(swapped), additive, ff});
    }
  }
  tp::HAdd hadd(env, table, index, goals, actions);
  tp::HFF hff(env, table, index, goals, actions);
  std::set<double> values;
  std::size_t differ = 0;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < states.size(); ++i) {
      Valued const& v = states[(i * (round + 1) * 7) % states.size()];
      EXPECT_EQ(hadd(*v.state), v.additive) << "round " << round << ", state " << i;
      EXPECT_EQ(hff(*v.state), v.ff) << "round " << round << ", state " << i;
      values.insert(v.additive);
      differ += v.additive != v.ff;
    }
  }
  EXPECT_GE(values.size(), 4u);
  EXPECT_GT(differ, 0u);
  // One entry per distinct seeding under the values' key, and under the
  // seeds' key for those not costed from a reference: the swapped lists
  // share theirs.
  EXPECT_GE(hadd.memo().size(), states.size() / 2);
  EXPECT_LT(hadd.memo().size(), states.size());
}

// Sixty steps: a state that differs from the reference in the first step
// changes the costs along the whole chain, more than the walk from the
// reference takes on; it is relaxed in full, as are all states once most
// walks give up.
class LongChainHeuristicsTest : public ChainHeuristicsTest {
 protected:
  LongChainHeuristicsTest() : ChainHeuristicsTest(60) {}
};

TEST_F(LongChainHeuristicsTest, WalksThatGiveUpLeaveTheEstimatesAsTheyWere) {
  tp::PhaseFluentTable const& table = relaxer->get_new_fluent();
  tp::HAdd hadd(env, table, index, goals, actions);
  // Without the memo: the repeats are what makes most walks give up.
  hadd.set_memo_capacity(0);
  std::vector<unsigned long> idle(kSteps, 0);
  for (int round = 0; round < 100; ++round) {
    // The first step in its middle, then idle, then another step open.
    std::vector<unsigned long> pending = idle;
    if (round % 3 == 0) pending[0] = 2;
    if (round % 3 == 2) pending[1 + round % (kSteps - 1)] = 1 + round % 2;
    auto made = state(0, 0u, pending);
    tp::HAdd fresh(env, table, index, goals, actions);
    EXPECT_EQ(hadd(*made), fresh(*made, true)) << "round " << round;
  }
}

// Every one of the sixty steps opened in turn, at its end or in its middle,
// next to another step, three times over: the open actions' seeds, found
// again for actions met before (enough of them for some to share places
// among the recent ones), are those of a fresh relaxation.
TEST_F(LongChainHeuristicsTest, OpenStepsMetAgainGiveTheFreshEstimates) {
  tp::PhaseFluentTable const& table = relaxer->get_new_fluent();
  tp::HAdd hadd(env, table, index, goals, actions);
  hadd.set_memo_capacity(0);
  std::set<double> values;
  for (std::size_t round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < kSteps; ++i) {
      std::vector<unsigned long> pending(kSteps, 0);
      pending[i] = 1 + (i + round) % 2;
      std::size_t const other = (i * 7 + round + 1) % kSteps;
      if (other != i) pending[other] = 2;
      auto made = state(i / 2, 0u, pending);
      tp::HAdd fresh(env, table, index, goals, actions);
      double const expected = fresh(*made, true);
      EXPECT_EQ(hadd(*made), expected) << "round " << round << ", step " << i;
      values.insert(expected);
    }
  }
  EXPECT_GE(values.size(), 20u);
}

// Twenty steps: a state may have more open steps than most states have,
// whose seeds are then put in order another way.
class WideChainHeuristicsTest : public ChainHeuristicsTest {
 protected:
  WideChainHeuristicsTest() : ChainHeuristicsTest(20) {}
};

// States with few and with many open steps, each valued again with its
// todo lists reversed: the reversed one is answered from the entry of the
// first (the memo gains none), and both get the fresh estimates.
TEST_F(WideChainHeuristicsTest, OpenStepsInAnotherOrderShareTheirEntry) {
  tp::PhaseFluentTable const& table = relaxer->get_new_fluent();
  std::set<double> values;
  for (std::size_t open : {3u, 17u, 20u}) {
    tp::HAdd hadd(env, table, index, goals, actions);
    for (std::size_t shift = 0; shift < 4; ++shift) {
      // Steps shift .. shift + open - 1 (wrapping) open, at their end or in
      // their middle.
      std::vector<unsigned long> pending(kSteps, 0);
      for (std::size_t i = 0; i < open; ++i) pending[(shift + i) % kSteps] = 1 + (i + shift) % 2;
      auto made = state(shift, 0u, pending);
      tp::HAdd fresh(env, table, index, goals, actions);
      double const expected = fresh(*made, true);
      values.insert(expected);
      EXPECT_EQ(hadd(*made), expected) << open << " open, shift " << shift;
      std::size_t const entries = hadd.memo().size();
      auto reversed = state(shift, 0u, pending);
      std::reverse(reversed->todo_.begin(), reversed->todo_.end());
      EXPECT_EQ(hadd(*reversed), expected) << open << " open, shift " << shift;
      EXPECT_EQ(hadd.memo().size(), entries) << open << " open, shift " << shift;
    }
  }
  EXPECT_GE(values.size(), 4u);
}

}  // namespace
}  // namespace testing
}  // namespace ridaz
