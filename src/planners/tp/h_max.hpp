#pragma once

#include <vector>

#include "planners/classical/h_max.hpp"
#include "planners/tp/phase_literals.hpp"

namespace ridaz {
namespace tp {

namespace detail {
// The max relaxation reads its numbering by reference; the temporal one
// owns a copy, made before the base binds to it.
struct OwnInterpretation {
  Interpretation own_interpretation_;
};
}  // namespace detail

// The max relaxation of a temporal state on the phase-action relaxation:
// every action may be in its idle first phase, an open one also in the
// phase its pending events give. States must be temporal states.
class HMax : private detail::OwnInterpretation, public ridaz::HMax {
 public:
  // Copies every argument.
  HMax(Environment& env, PhaseFluentTable const& phase_fluents,
       Interpretation const& interpretation, std::vector<Node*> const& goals,
       std::vector<ClassicalAction> const& actions);
  ~HMax() override;

  AssignmentMap initial_assignments(ridaz::SearchState const& state) override;

  PhaseFluentTable phase_fluents_;

 private:
  PhaseLiterals literals_;
  Node* const true_;
  Node* const false_;
};

}  // namespace tp
}  // namespace ridaz
