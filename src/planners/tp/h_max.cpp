#include "planners/tp/h_max.hpp"

#include "model/environment.hpp"
#include "model/expression_factory.hpp"
#include "planners/tp/search_state.hpp"

namespace ridaz {
namespace tp {

HMax::HMax(Environment& env, PhaseFluentTable const& phase_fluents,
           Interpretation const& interpretation, std::vector<Node*> const& goals,
           std::vector<ClassicalAction> const& actions)
    : detail::OwnInterpretation{interpretation},
      ridaz::HMax(env, own_interpretation_, goals, actions),
      phase_fluents_(phase_fluents),
      literals_(env.expression_factory, phase_fluents_),
      true_(env.expression_factory.make_boolean_constant(true)),
      false_(env.expression_factory.make_boolean_constant(false)) {
  fact_layers_allowed_ = false;
}

HMax::~HMax() = default;

AssignmentMap HMax::initial_assignments(ridaz::SearchState const& state) {
  AssignmentMap sets = ridaz::HMax::initial_assignments(state);
  sets.reserve(sets.size() + literals_.all().size());
  for (PhaseLiterals::Literal const& literal : literals_.all()) {
    sets[literal.fluent].insert(literal.idle ? true_ : false_);
  }
  auto const& temporal = static_cast<tp::SearchState const&>(state);
  for (auto const& open : temporal.todo_sizes()) {
    if (!open.first) continue;
    Node* const current = PhaseLiterals::open_phase(phase_fluents_, open.first, open.second).first;
    if (current != nullptr) sets[current].insert(true_);
  }
  return sets;
}

}  // namespace tp
}  // namespace ridaz
