#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "planners/classical/classical_action.hpp"
#include "planners/classical/heuristic.hpp"
#include "planners/classical/planner.hpp"
#include "planners/classical/novelty_table.hpp"
#include "planners/classical/step_durations.hpp"
#include "planners/classical/zovezud/lazy_evaluator.hpp"
#include "planners/classical/zovezud/search_state.hpp"
#include "planners/classical/zovezud/slot_test.hpp"
#include "planners/classical/zovezud/successor_generator.hpp"
#include "planners/classical/zovezud/state_pool.hpp"

namespace ridaz {

class ExpressionEvaluator;
class HAdd;
class POTPlan;

namespace zovezud {

// Weighted best-first search over the instantaneous views of the ground
// actions, ranking a state by weight * h + (1 - weight) * g. With a positive
// width, states that bring no new tuple of (slot, value) pairs of that size
// are pruned (the novelty test of iterated width). Plans come out as
// partial-order plans of the caller's problem.
class ZOvezudPlanner : public Planner {
 public:
  using HeuristicFunction = std::function<double(ridaz::SearchState const*, Interpretation const&)>;

  // Compiles the problem down to a ground, flat, set-free one, then gathers
  // goals, landmarks, state variables, actions and the heuristic: `heuristic`
  // when given, else the one the option "zovezud-heuristic" names. With
  // `static_pruning` the grounder leaves out the actions a static fact
  // keeps from ever applying, which the search would never apply and the
  // heuristics never reach; without it the chain is the one from before
  // that, for comparisons.
  ZOvezudPlanner(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> problem,
                 unsigned long width, HeuristicFunction heuristic, bool static_pruning = true);
  ~ZOvezudPlanner() override;

  // Whether a plan of the caller's problem is one to hand over.
  using Acceptance = std::function<bool(std::shared_ptr<Plan> const&)>;

  std::string name() const override;
  // search(), accepting only plans that the validator accepts (see
  // PlanReplay); refused when the search ends without a plan after the
  // validator rejected one.
  std::shared_ptr<Plan> solve() override;
  // The first plan of the caller's problem that the search finds and
  // `accepted` accepts (any, without it), or an empty pointer. A state at
  // the goals whose plan is not accepted is searched on from as any other.
  // Windows guide it as landmarks only; a caller that tests plans itself
  // (IW, on its own caller's problem) searches with this.
  std::shared_ptr<Plan> search(Acceptance const& accepted = Acceptance());

  // A new initial state; its tuples are recorded in the novelty table when
  // the width is positive.
  std::unique_ptr<SearchState> initial_state();
  // Whether every goal holds in the state.
  bool check(SearchState const& state) const;
  // Whether the action applies in the state the evaluator reads.
  bool is_applicable(ClassicalAction& action, ExpressionEvaluator& evaluator);
  // The successor of `state` by the action, or null when the action does not
  // apply, drives an integer out of its range, or (with a width) brings
  // nothing new. The evaluator must read `state`. The successor belongs to
  // the planner and lives until the next search or the planner's end.
  SearchState* apply(ClassicalAction& action, SearchState* state, ExpressionEvaluator& evaluator);
  // Records the k-tuples of the state that hold (slot, value), or all of
  // them when `value` is null; true when one was not recorded before.
  bool add_all_tuple_combinations(SearchState* state, unsigned long k, unsigned long slot,
                                  Node* value);
  // The partial-order plan of the path to `goal`, for the compiled problem.
  std::shared_ptr<POTPlan> build_plan(SearchState& goal);

  std::vector<Node*> const& goals() const { return goals_; }
  std::vector<Node*> const& landmarks() const { return landmarks_; }
  std::vector<ClassicalAction> const& actions() const { return actions_; }
  Interpretation const& interpretation() const { return interpretation_; }
  std::shared_ptr<Heuristic> const& heuristic() const { return heuristic_; }
  unsigned long width() const { return width_; }
  // The next search prunes by this width, starting from an empty novelty
  // table; the rest of the set-up does not depend on the width.
  void set_width(unsigned long width);

 private:
  void compile(bool custom_heuristic, bool static_pruning);
  // Narrows the problem to the actions that may be a step (see
  // StepDurations::never_a_step).
  void leave_out_actions_that_are_never_steps();
  void collect_goals_and_landmarks();
  void number_state_variables();
  // Refuses a problem that reads a fluent without an initial value, or
  // narrows it to the actions that may apply (see UnvaluedFluents).
  void settle_fluents_without_initial_value();
  // `name` is the option's checked value; empty when `function` is given.
  void choose_heuristic(HeuristicFunction function, std::string const& name);
  // Appends the views of the action to `views`: one, or, for a duration
  // read from the state whose steps of 0 read otherwise than the longer
  // ones, one for each kind of step.
  void add_views(std::shared_ptr<model::ActionImpl> const& action,
                 std::vector<ClassicalAction>& views) const;
  // Keeps the actions the relaxation reached from the initial state and
  // found useful to the goals, in name order.
  void prune_actions(ridaz::HAdd& relaxation);
  // Keeps, in order, the actions that the numbered fact layers fire from
  // the initial state, when they apply: the others never apply in a state
  // the search meets and never change a max estimate there, so neither the
  // successors nor the estimates change, and neither has to scan them.
  void keep_fired_actions();
  // The slot tests of every action, made once the action list is final (a
  // heuristic may prune it).
  void prepare_slot_tests();
  // Those of the goals and landmarks.
  void prepare_condition_tests();
  // The successor by an action whose slot tests all hold and cover its
  // conditions, and whose writes are plain.
  SearchState* apply_plain(std::size_t action, SearchState* state);
  // Records the path, the goals and landmarks reached and, with a width,
  // the novelty of a successor whose values are set; null when it brings
  // nothing new.
  SearchState* finish_successor(ClassicalAction const& action, SearchState* state,
                                SearchState* successor);
  // check() through a lazy evaluator of the state.
  bool satisfies_goals(SearchState const& state, LazyEvaluator& evaluator) const;
  // The goals that hold in the state.
  unsigned long count_achieved_goals(SearchState const& state, LazyEvaluator& evaluator) const;
  void record_landmarks(SearchState& state, LazyEvaluator& evaluator) const;
  // Whether the condition holds: by its slot tests when they decide it,
  // else by the evaluator.
  bool holds(Node* condition, std::vector<SlotTest> const* tests, SearchState const& state,
             LazyEvaluator& evaluator) const;
  // Forgets the tuples seen, as goal serialisation starts over.
  void reset_novelty_table();
  // The state's values slot by slot, for the novelty table (in a scratch
  // vector that the next call overwrites).
  std::vector<Node*> const& values_of(SearchState const& state);

  // The problem as the caller gave it, whose windows the plan must meet.
  std::shared_ptr<model::ProblemInstanceImpl> given_;
  std::vector<Node*> goals_;
  std::vector<Node*> landmarks_;
  std::vector<ClassicalAction> actions_;
  // Reads the durations taken from the state, which must not be below 0,
  // nor put two assignments to one reference at one instant.
  StepDurations durations_;
  Interpretation interpretation_;
  // The slots of applications without an initial value that only actions
  // assign: their placeholders are no part of a step's post-condition.
  std::unordered_set<Node*> unstated_;
  // How the search's states keep their values, made with the first
  // initial state.
  std::shared_ptr<SearchStateLayout const> layout_;
  std::shared_ptr<Heuristic> heuristic_;
  NoveltyTable novelty_;
  unsigned long width_;

  std::unique_ptr<SuccessorGenerator> generator_;
  // The tests of each goal and landmark that is a literal or a conjunction
  // of literals; null for the others.
  std::vector<std::unique_ptr<std::vector<SlotTest>>> goal_tests_;
  std::vector<std::unique_ptr<std::vector<SlotTest>>> landmark_tests_;
  StatePool states_;
  // Scratch of apply and add_all_tuple_combinations, kept to save
  // allocations on every successor.
  std::vector<unsigned long> changed_;
  std::vector<Node*> arguments_;
  std::vector<Node*> values_;
  std::vector<std::uint32_t> candidates_;
};

}  // namespace zovezud
}  // namespace ridaz
