#pragma once

// The forward event-based temporal planner. Its constructor compiles the
// problem (through the base) and cuts the plan and every ground action into
// events: the plan's start and end, the plan-level timed effects, timed
// conditions and goals, and per action its start, its end and the
// time-ordered list of the condition, effect and simulated-effect events it
// has pending while it runs. It also numbers the fluents that get an initial
// value and records each action's duration information. All of it is fixed
// for the planner's life; the search only reads it.

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/numbers.hpp"
#include "planners/tp/event.hpp"
#include "planners/tp/event_instance.hpp"
#include "planners/tp/ftp/search_state.hpp"
#include "planners/tp/tp_planner.hpp"
#include "plans/bound.hpp"
#include "plans/temporal_network.hpp"

namespace ridaz {

namespace model {
class ExpressionFreeVars;
}

namespace tp {
namespace ftp {

class FtpPlanner : public TpPlanner {
 public:
  using DurationBounds = std::pair<Bound<rational>, Bound<rational>>;

  FtpPlanner(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> const& problem,
             HeuristicFunction custom_heuristic);
  // Deletes every event; states, paths and networks that still name them
  // must be gone by then.
  ~FtpPlanner() override;

  std::string name() const override;
  std::shared_ptr<Plan> _solve(bool weak_equality) override;
  tp::SearchState* _initial_state() override;

  // The fluent references the event reads or writes, computed once per
  // event; the reference stays valid for the planner's life.
  std::set<Node*> const& get_fluents(Event* event, model::ExpressionFreeVars& free_vars);

  // Checks or applies one event on a state the caller hands over: returns
  // the state, changed, or destroys it and returns null when a condition
  // fails or a value leaves its bounds.
  template <class T>
  SearchState<T>* check_and_apply(SearchState<T>* state, Event* event);
  // Whether every condition that must hold when the action opens holds.
  template <class T>
  bool is_applicable(SearchState<T> const* state, std::shared_ptr<model::ActionImpl> action);

  // The one numbering of event instances as time points, shared by every
  // network of the planner.
  TNInterpreter<EventInstance> tn_interpreter_;
  Event* start_plan_ = nullptr;
  Event* end_plan_ = nullptr;
  // The option "plan-epsilon": the separation of ordered events.
  rational epsilon_;
  std::unordered_map<Event*, std::set<Node*>> fluents_cache_;
  // Actions with time points strictly inside their span on both sides:
  // their (lower, upper) duration bounds, an upper value of -1 meaning none.
  std::unordered_map<std::shared_ptr<model::ActionImpl>, DurationBounds> duration_bounds_;
  // Every other action: its duration constraints, evaluated when it opens.
  std::unordered_map<std::shared_ptr<model::ActionImpl>, std::vector<Node*>>
      duration_constraints_;
  // Per action: its condition, effect and simulated-effect events in time
  // order (owned).
  std::unordered_map<std::shared_ptr<model::ActionImpl>, std::vector<Event*>> action_events_;
  // Per action: its START_ACTION and END_ACTION events (owned).
  std::unordered_map<std::shared_ptr<model::ActionImpl>, std::pair<Event*, Event*>>
      start_end_events_;
  // Plan-level events timed from the plan's start, then from its end, each
  // in time order (owned).
  std::vector<Event*> global_start_events_;
  std::vector<Event*> global_end_events_;
  // The sets of actions that may be opened in one step.
  std::vector<std::set<std::shared_ptr<model::ActionImpl>>> openable_sets_;

 private:
  void build_global_events();
  void build_action_events();
  // Where the time node lies, in both number forms.
  EventTime event_time(Node* time_node);
  // The condition bodies that must hold when the action opens, in the
  // order of the action's expressions.
  std::vector<Node*> compute_start_conditions(model::ActionImpl const& action) const;
  void delete_events();

  // Start conditions of the compiled actions, worked out once.
  std::unordered_map<model::ActionImpl const*, std::vector<Node*>> start_conditions_;
};

extern template SearchState<double>* FtpPlanner::check_and_apply<double>(SearchState<double>*,
                                                                         Event*);
extern template SearchState<rational>* FtpPlanner::check_and_apply<rational>(
    SearchState<rational>*, Event*);
extern template bool FtpPlanner::is_applicable<double>(SearchState<double> const*,
                                                       std::shared_ptr<model::ActionImpl>);
extern template bool FtpPlanner::is_applicable<rational>(SearchState<rational> const*,
                                                         std::shared_ptr<model::ActionImpl>);

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
