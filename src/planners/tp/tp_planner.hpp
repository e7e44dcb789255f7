#pragma once

// Base of the event-based temporal planners. It owns what does not depend on
// how the search runs: the longest compiler chain of the library (down to a
// ground, flat, set-free problem whose durative actions have non-empty
// interval conditions and one fixed order of their time points), the
// actions the search may open, the fluent numbering shared with the
// heuristics, the heuristics themselves and the turn of heuristic values
// into the f values of a state.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compilers/features/temporally_aware_relaxer.hpp"
#include "model/objects/action.hpp"
#include "planners/classical/heuristic.hpp"
#include "planners/classical/planner.hpp"
#include "plans/search_state_layout.hpp"

namespace ridaz {
namespace tp {

class SearchState;
class HAdd;

class TpPlanner : public Planner {
 public:
  using HeuristicFunction = std::function<double(
      ridaz::SearchState const*, std::unordered_map<Node*, unsigned long> const&)>;

  // Applies the compiler chain and gathers the compiled problem's actions.
  // An empty function means no custom heuristic. A problem that assigns a
  // fluent twice at one time is refused (InvalidParameterError). With
  // `static_pruning` the grounder already leaves out actions that a static
  // fact keeps from ever opening, or, under the additive heuristics, from
  // ever applying (the chain drops them after grounding either way); without
  // it the chain is the one from before that, for comparisons.
  TpPlanner(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> const& problem,
            HeuristicFunction custom_heuristic, bool static_pruning = true);
  ~TpPlanner() override;

  std::string name() const override = 0;
  // Searches with weak equality when the option "weak-equality" asks for
  // it, and falls back to plain tree search when that finds nothing.
  std::shared_ptr<Plan> solve() override;
  // The derived planner's search; a plan of the caller's problem or none.
  virtual std::shared_ptr<Plan> _solve(bool weak_equality) = 0;
  // A new root state owned by the caller, or null when the initial values
  // already break a condition.
  virtual SearchState* _initial_state() = 0;
  // Rebuilds the heuristic list from the option "ftp-heuristic".
  virtual void initialize_heuristic();
  // Whether states may have actions open that the additive heuristics'
  // pruning leaves out of actions_ (sets of actions opened together, a
  // learner's steps). The heuristics then know the phases of every action
  // of the compiled problem; otherwise only those of the actions that
  // matter to a search of actions_, which gives the same estimates.
  virtual bool opens_unlisted_actions() const { return false; }

  // Fills every f slot of the state from g and the heuristics. False for a
  // dead end (a value of exactly -1), in which case the state is destroyed.
  bool set_heuristics(SearchState* state);
  // Has a root state and so all states copied from it keep their values
  // through the layout of the compiled problem's states (made with the
  // first root it is given): the values no action changes once, the
  // others as short codes.
  void store_compactly(SearchState& root);

  // Ground fluent reference -> its slot in a state's values; filled by the
  // derived planner when it builds its events.
  std::unordered_map<Node*, unsigned long> interpretation_;
  // One f slot per entry; a null entry is the blind heuristic.
  std::vector<std::shared_ptr<Heuristic>> heuristics_;
  // What the search may open, in name order (the problem table's own). A
  // list rather than a tree: a ground problem has up to millions of
  // actions, and a tree node each cost an allocation and three times the
  // room.
  std::vector<std::shared_ptr<model::ActionImpl>> actions_;
  HeuristicFunction custom_heuristic_;

 private:
  void apply_transformers(bool static_pruning);
  // Keeps the actions with some phase action useful for the goals or the
  // timed conditions and every phase action reachable from the initial
  // state in the relaxation.
  // Returns the relaxed actions that are both useful and reachable.
  std::unordered_set<std::shared_ptr<model::ActionImpl>> prune_actions(
      HAdd& probe, SearchState const& initial,
      model::TemporallyAwareRelaxer::PhaseActionTable const& phases);
  // Grounds the actions; refuses a problem that stays lifted.
  void ground(bool static_pruning);

  // How the states of the search keep their values (see store_compactly).
  std::shared_ptr<SearchStateLayout const> state_layout_;
  // What the ground actions that the grounder left out for facts static
  // per application would have assigned, with the others' writes: the
  // relaxation's static facts are told from them (see initialize_heuristic).
  std::unordered_set<Node*> written_by_grounded_;
};

}  // namespace tp
}  // namespace ridaz
