#pragma once

#include <set>
#include <unordered_map>
#include <vector>

#include "planners/classical/h_landmarks.hpp"

namespace ridaz {
namespace zovezud {

class SearchState;

// The landmark count over ZOvezud search states: a state's parent is its
// parent pointer, and the reached set of every evaluated state is kept by
// the state's address for as long as the heuristic lives.
class HLandmarks : public ridaz::HLandmarks {
 public:
  // Takes ownership of the initial state, whose values start the landmark
  // extraction, and destroys it; InternalError when it is null.
  HLandmarks(Environment& env, Interpretation const& interpretation, Dnf const& goal_dnf,
             std::vector<ClassicalAction> const& actions, SearchState* initial_state);
  ~HLandmarks() override;

  bool is_initial_state(ridaz::SearchState const& state) const override;
  // Empty for a parent that was never evaluated here.
  std::set<Node*> const& parent_reached(ridaz::SearchState const& state) const override;
  void set_reached(ridaz::SearchState const& state, std::set<Node*>& reached) override;

 private:
  std::unordered_map<SearchState const*, std::set<Node*>> reached_by_state_;
  std::set<Node*> const nothing_reached_;
};

}  // namespace zovezud
}  // namespace ridaz
