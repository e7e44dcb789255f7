#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "planners/classical/classical_action.hpp"
#include "planners/classical/heuristic.hpp"

namespace ridaz {

class ExpressionEvaluator;

namespace model {
class ActionImpl;
class ExpressionFreeVars;
class FluentImpl;
}  // namespace model

// The additive relaxation over predicates: deletions are ignored, every
// predicate costs its cheapest achievement, an action costs 1 plus the
// summed costs of its cheapest condition disjunct, and a state costs the
// summed costs of its cheapest goal disjunct (-1 when no disjunct can be
// reached). Run once on the initial state with collection on, it also tells
// which actions are reachable, and useful_actions() which ones touch
// fluents that matter to the goals; the planners prune their actions to both.
class HAdd : public Heuristic {
 public:
  using Dnf = ClassicalAction::Dnf;
  using CostTable = std::unordered_map<Node*, double>;
  using ActionSet = std::unordered_set<std::shared_ptr<model::ActionImpl>>;

  // Copies the three containers; no relaxation runs here.
  HAdd(Environment& env, Interpretation const& interpretation, Dnf const& goals,
       std::vector<ClassicalAction> const& actions);
  ~HAdd() override;

  // The relaxation of one state; with `collect` the actions found applicable
  // join reachable().
  double operator()(SearchState const& state, bool collect);
  double operator()(SearchState const& state) override;

  // The subgoal fluents: those the goal literals mention, duplicates kept.
  virtual std::vector<std::shared_ptr<model::FluentImpl>> subgoals(
      model::ExpressionFreeVars& walker);
  // Simple predicates true in the state at 0, every other condition or goal
  // literal at 0 or 1 by its value in the state.
  virtual CostTable initial_predicates_cost(SearchState const& state,
                                            ExpressionEvaluator& evaluator);

  // (index of the cheapest costed disjunct, its cost); (0, -1) when no
  // disjunct can be costed, (0, 0) for no disjunct at all.
  std::pair<std::size_t, double> cost(CostTable const& table, Dnf const& dnf) const;
  // The actions writing some fluent relevant to the goals, relevance
  // spreading backwards through the conditions of such actions.
  ActionSet useful_actions();
  // Every action some collecting run found applicable; it only grows.
  ActionSet const& reachable() const { return reachable_; }

 protected:
  Dnf goals_;
  // Predicate -> (the action copy whose cheapest disjunct gave its cost,
  // that disjunct's index), as left by the last run.
  std::unordered_map<Node*, std::pair<ClassicalAction*, std::size_t>> best_supporters_;
  std::size_t chosen_goal_disjunct_ = 0;
  Interpretation interpretation_;
  // Never changed after construction: the index and the supporters point
  // into it.
  std::vector<ClassicalAction> actions_;
  std::unordered_map<Node*, std::vector<ClassicalAction*>> predicate_index_;
  ActionSet reachable_;

  // The summed cost of the distinct actions of the relaxed plan that the
  // best supporters of the last run form back from its cheapest goal
  // disjunct: an action serving several goals counts once.
  double relaxed_plan_cost();

 private:
  // What the action adds, asked of the action once: the answer is fixed for
  // the life of the copy anyway, and an empty answer would otherwise be
  // worked out again on every pass.
  std::unordered_set<Node*> const& added_by(std::size_t action);
  // Queues the actions indexed under `key` for the coming pass, once each.
  void schedule(Node* key);

  // The condition and goal literals that the state decides only by
  // evaluation, found once since simplicity depends on the node alone.
  std::vector<Node*> evaluated_predicates_;
  Node* const true_;
  Node* const false_;

  // Scratch of a run, kept to spare allocations on every state.
  std::vector<std::unordered_set<Node*> const*> added_;
  std::vector<Node*> frontier_;
  std::vector<std::size_t> pass_;
  std::vector<unsigned long> scheduled_in_;
  unsigned long pass_number_ = 0;
  // A pass's improvements: an entry belongs to the pass whose number it
  // carries, so the table is never emptied and, once every predicate has
  // been met, no pass allocates.
  struct Update {
    double cost;
    unsigned long pass;
  };
  std::unordered_map<Node*, Update> updates_;
  std::vector<Node*> updated_;
  // Scratch of the relaxed-plan walk.
  std::vector<Node*> plan_stack_;
  std::unordered_set<Node*> plan_visited_;
  std::unordered_set<ClassicalAction const*> plan_;
};

}  // namespace ridaz
