/*
 * Extends the classical landmark count to temporal states by adding phase fluent values and
 * keeping reached sets per path. The constructor reads the initial state through fluents_value()
 * and passes the values to initialize(). Later, parent_reached() looks up what set_reached()
 * stored under an earlier path, so a state's set must be stored before its successors can inherit
 * it.
 */
#include "planners/tp/h_landmarks.hpp"

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "planners/tp/event.hpp"
#include "planners/tp/ftp/search_state.hpp"

namespace ridaz {
namespace tp {

namespace {

using State = ftp::SearchState<double>;

std::unique_ptr<tp::SearchState> required(tp::SearchState* state) {
  if (state == nullptr) throw InternalError("The landmark heuristic needs an initial state");
  return std::unique_ptr<tp::SearchState>(state);
}

}  // namespace

HLandmarks::HLandmarks(Environment& env, PhaseFluentTable const& phase_fluents,
                       Interpretation const& interpretation, Dnf const& goal_dnf,
                       std::vector<ClassicalAction> const& actions,
                       tp::SearchState* initial_state)
    : ridaz::HLandmarks(env, interpretation, goal_dnf, actions),
      phase_fluents_(phase_fluents),
      literals_(env.expression_factory, phase_fluents_) {
  // Declared outside the block because the values outlive the state, which is destroyed before
  // initialize() runs.
  ValueMap values;
  {
    std::unique_ptr<tp::SearchState> initial = required(initial_state);
    values = fluents_value(*initial);
  }
  initialize(values);
}

HLandmarks::~HLandmarks() = default;

HLandmarks::ValueMap HLandmarks::fluents_value(ridaz::SearchState const& state) const {
  model::ExpressionFactory& f = env.expression_factory;
  Node* const yes = f.make_boolean_constant(true);
  Node* const no = f.make_boolean_constant(false);
  ValueMap values = ridaz::HLandmarks::fluents_value(state);
  values.reserve(values.size() + literals_.all().size());
  for (PhaseLiterals::Literal const& literal : literals_.all()) {
    // Every phase fluent is reset to its idle value first; the loop below then overrides only
    // those of open actions.
    values[literal.fluent] = literal.idle ? yes : no;
  }
  for (State::TodoList const& list : static_cast<State const&>(state).todo_) {
    // An empty list, or one whose last event has no action, has no phase to set.
    if (list.empty() || list.back().first->action_ptr() == nullptr) continue;
    auto const phase =
        PhaseLiterals::open_phase(phase_fluents_, list.back().first->action(), list.size());
    // Phases of other lists are not cleared: an action open in two lists, in phases 2 and 3, has
    // both true and phase 1 false.
    values[phase.first] = yes;
    values[phase.second] = no;
  }
  return values;
}

bool HLandmarks::is_initial_state(ridaz::SearchState const& state) const {
  return !static_cast<State const&>(state).path_;
}

std::set<Node*> const& HLandmarks::parent_reached(ridaz::SearchState const& state) const {
  std::shared_ptr<ftp::StatePath> const& path = static_cast<State const&>(state).path_;
  if (!path) return nothing_reached_;
  // Every state is evaluated when it is made, so the parent is normally
  // recorded; should a step have skipped one, the nearest ancestor stands
  // in, and the root's set is recorded under the empty path.
  std::shared_ptr<ftp::StatePath> ancestor = path->parent();
  while (true) {
    // The lookup comes before the null test so that the empty path is tried too: for a state one
    // step deep, the first key is already null and finds the root's set.
    auto found = reached_.find(ancestor);
    if (found != reached_.end()) return found->second;
    if (!ancestor) return nothing_reached_;
    ancestor = ancestor->parent();
  }
}

void HLandmarks::set_reached(ridaz::SearchState const& state, std::set<Node*>& reached) {
  // Recording a path again overwrites its set. Inserting a new path leaves references returned by
  // parent_reached() valid, as unordered_map does not move its elements.
  reached_[static_cast<State const&>(state).path_] = reached;
}

}  // namespace tp
}  // namespace ridaz
