/*
 * Flattens the phase fluent table into one list with ready negations, and finds the current and
 * idle fluents of an open action. The lookup is static and reads the table passed to it, not the
 * gathered list.
 */
#include "planners/tp/phase_literals.hpp"

#include "core/errors.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"

namespace ridaz {
namespace tp {

PhaseLiterals::PhaseLiterals(model::ExpressionFactory& f, PhaseFluentTable const& table) {
  for (auto const& action : table) {
    for (auto const& phase : action.second) {
      Node* negation = f.make_not(phase.second);
      literals_.push_back({phase.second, negation, phase.first == 1});
      negations_.emplace(phase.second, negation);
    }
  }
}

std::pair<Node*, Node*> PhaseLiterals::open_phase(PhaseFluentTable const& table,
                                                  std::shared_ptr<model::ActionImpl> const& action,
                                                  unsigned long pending) {
  auto phases = table.find(action);
  if (phases == table.end()) {
    InternalError error("The relaxation has no phases of the open action ");
    error << action->name();
    throw error;
  }
  auto const& map = phases->second;
  // The map's size serves as the number of phases, so the table must hold all phases of the
  // action.
  unsigned long const k = model::phase_of_open_action(map.size(), pending);
  auto current = map.find(k);
  auto idle = map.find(1);
  // If both phases are missing, the error names the current one, k.
  if (current == map.end() || idle == map.end()) {
    InternalError error("The relaxation lacks phase ");
    error << (current == map.end() ? k : 1) << " of the open action " << action->name();
    throw error;
  }
  return {current->second, idle->second};
}

}  // namespace tp
}  // namespace ridaz
