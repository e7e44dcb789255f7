#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "planners/classical/h_max.hpp"
#include "planners/tp/phase_literals.hpp"
#include "planners/tp/search_state.hpp"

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

 protected:
  // The phase fluents, with the values initial_assignments() gives them.
  std::vector<Node*> extra_references() const override;
  unsigned long extra_facts(ridaz::SearchState const& state, FactLayers const& layers,
                            std::vector<std::uint32_t>& out) override;

 private:
  PhaseLiterals literals_;
  // Per phase literal (in the order of literals_.all()): the fact of its
  // value in every state and the fact of its fluent holding, taken from
  // `facts_of_` once; and where each fluent stands among them.
  std::vector<std::uint32_t> start_facts_;
  std::vector<std::uint32_t> true_facts_;
  FactLayers const* facts_of_ = nullptr;
  std::unordered_map<Node*, std::size_t> position_;
  // The open actions of the state being costed.
  SearchState::OpenActions open_;
  Node* const true_;
  Node* const false_;
};

}  // namespace tp
}  // namespace ridaz
