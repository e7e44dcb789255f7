/*
 * Connects the shared landmark heuristic to ZOvezud search states. The constructor reads the
 * fluent values of the initial state and initializes the base class with them. Afterwards
 * set_reached files each state's set under its address, and parent_reached looks up the parent's,
 * so a parent has to be stored before its children are evaluated.
 */
#include "planners/classical/zovezud/h_landmarks.hpp"

#include <memory>

#include "core/errors.hpp"
#include "planners/classical/zovezud/search_state.hpp"

namespace ridaz {
namespace zovezud {

namespace {

std::unique_ptr<SearchState> required(SearchState* state) {
  if (state == nullptr) throw InternalError("The landmark heuristic needs an initial state");
  return std::unique_ptr<SearchState>(state);
}

}  // namespace

HLandmarks::HLandmarks(Environment& env, Interpretation const& interpretation, Dnf const& goal_dnf,
                       std::vector<ClassicalAction> const& actions, SearchState* initial_state)
    : ridaz::HLandmarks(env, interpretation, goal_dnf, actions) {
  ValueMap values;
  {
    // The inner block destroys the initial state before initialize runs, and does so even if
    // reading its values throws.
    std::unique_ptr<SearchState> initial = required(initial_state);
    values = fluents_value(*initial);
  }
  initialize(values);
}

HLandmarks::~HLandmarks() = default;

bool HLandmarks::is_initial_state(ridaz::SearchState const& state) const {
  return static_cast<SearchState const&>(state).parent() == nullptr;
}

std::set<Node*> const& HLandmarks::parent_reached(ridaz::SearchState const& state) const {
  // A root state looks up a null parent, which is never stored, and gets the empty set.
  auto found = reached_by_state_.find(static_cast<SearchState const&>(state).parent());
  return found == reached_by_state_.end() ? nothing_reached_ : found->second;
}

void HLandmarks::set_reached(ridaz::SearchState const& state, std::set<Node*>& reached) {
  reached_by_state_[static_cast<SearchState const*>(&state)] = reached;
}

}  // namespace zovezud
}  // namespace ridaz
