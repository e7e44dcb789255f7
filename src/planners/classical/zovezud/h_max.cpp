#include "planners/classical/zovezud/h_max.hpp"

#include "model/environment.hpp"
#include "model/expression_factory.hpp"
#include "planners/classical/zovezud/search_state.hpp"
#include "plans/expression_evaluator.hpp"

namespace ridaz {
namespace zovezud {

HMax::HMax(Environment& env, Interpretation const& interpretation, std::vector<Node*> const& goals,
           std::vector<Node*> const& landmarks, std::vector<ClassicalAction> const& actions)
    : ridaz::HMax(env, interpretation, goals, actions), landmarks_(landmarks) {}

HMax::~HMax() = default;

double HMax::operator()(ridaz::SearchState const& state) {
  double const layers = ridaz::HMax::operator()(state);
  if (layers == 0.0 || layers == -1.0) return layers;
  auto const& search_state = static_cast<SearchState const&>(state);
  ExpressionEvaluator evaluator(env, interpretation_, state);
  model::ExpressionFactory& f = env.expression_factory;
  unsigned long missing =
      landmarks_.size() + goals_.size() - search_state.achieved_landmarks().size();
  for (Node* goal : goals_) {
    if (f.get_boolean_constant(evaluator(goal))) --missing;
  }
  return layers + 100.0 * static_cast<double>(missing);
}

}  // namespace zovezud
}  // namespace ridaz
