#pragma once

#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "planners/classical/h_landmarks.hpp"
#include "planners/tp/phase_literals.hpp"

namespace ridaz {
namespace tp {

class SearchState;

namespace ftp {
class StatePath;
}

// The landmark count of a forward temporal state on the phase-action
// relaxation. The landmarks come from the initial state; a state inherits
// the landmarks reached along its path, recorded per path. States must be
// states of the forward temporal search.
class HLandmarks : public ridaz::HLandmarks {
 public:
  // Copies every argument and takes the initial state, which it destroys
  // once its values are read; InternalError for a null state.
  HLandmarks(Environment& env, PhaseFluentTable const& phase_fluents,
             Interpretation const& interpretation, Dnf const& goal_dnf,
             std::vector<ClassicalAction> const& actions, tp::SearchState* initial_state);
  ~HLandmarks() override;

  // The state's values, every action's phase fluents idle but for the
  // phases of its todo lists, applied one list after another.
  ValueMap fluents_value(ridaz::SearchState const& state) const override;
  // The root has an empty path.
  bool is_initial_state(ridaz::SearchState const& state) const override;
  // The set of the nearest recorded ancestor of the state's path; none
  // recorded, the empty set.
  std::set<Node*> const& parent_reached(ridaz::SearchState const& state) const override;
  void set_reached(ridaz::SearchState const& state, std::set<Node*>& reached) override;

  PhaseFluentTable phase_fluents_;
  std::unordered_map<std::shared_ptr<ftp::StatePath>, std::set<Node*>> reached_;

 private:
  PhaseLiterals literals_;
  std::set<Node*> const nothing_reached_;
};

}  // namespace tp
}  // namespace ridaz
