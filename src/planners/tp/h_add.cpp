#include "planners/tp/h_add.hpp"

#include <unordered_set>

#include "model/environment.hpp"
#include "model/expression_factory.hpp"
#include "model/fluent.hpp"
#include "planners/tp/search_state.hpp"

namespace ridaz {
namespace tp {

HAdd::HAdd(Environment& env, PhaseFluentTable const& phase_fluents,
           Interpretation const& interpretation, Dnf const& goals,
           std::vector<ClassicalAction> const& actions)
    : ridaz::HAdd(env, interpretation, goals, actions),
      phase_fluents_(phase_fluents),
      literals_(env.expression_factory, phase_fluents_) {}

HAdd::~HAdd() = default;

std::vector<std::shared_ptr<model::FluentImpl>> HAdd::subgoals(model::ExpressionFreeVars& walker) {
  model::ExpressionFactory& f = env.expression_factory;
  std::unordered_set<model::FluentImpl const*> phases;
  for (PhaseLiterals::Literal const& literal : literals_.all()) {
    phases.insert(f.get_fluent_from_reference(literal.fluent).get());
  }
  std::vector<std::shared_ptr<model::FluentImpl>> result;
  for (auto& fluent : ridaz::HAdd::subgoals(walker)) {
    if (phases.count(fluent.get()) == 0) result.push_back(std::move(fluent));
  }
  return result;
}

HAdd::CostTable HAdd::initial_predicates_cost(ridaz::SearchState const& state,
                                              ExpressionEvaluator& evaluator) {
  CostTable costs = ridaz::HAdd::initial_predicates_cost(state, evaluator);
  costs.reserve(costs.size() + literals_.all().size());
  auto const& temporal = static_cast<tp::SearchState const&>(state);
  for (auto const& open : temporal.todo_sizes()) {
    if (!open.first) continue;
    auto const phase = PhaseLiterals::open_phase(phase_fluents_, open.first, open.second);
    costs[phase.first] = 0.0;
    costs[literals_.negation(phase.second)] = 0.0;
  }
  for (PhaseLiterals::Literal const& literal : literals_.all()) {
    if (costs.count(literal.fluent) != 0 || costs.count(literal.negation) != 0) continue;
    costs[literal.idle ? literal.fluent : literal.negation] = 0.0;
  }
  return costs;
}

}  // namespace tp
}  // namespace ridaz
