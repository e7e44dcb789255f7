#include "planners/classical/step_durations.hpp"

#include <vector>

#include "compilers/features/action_duration_bounds.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/mentions_duration.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "plans/expression_evaluator.hpp"

namespace ridaz {

StepDurations::StepDurations(model::ExpressionFactory& f,
                             model::ProblemInstanceImpl const& problem) {
  model::ExpressionSimplifier simplify(f.env);
  for (auto const& entry : problem.actions) {
    // As the plan extraction reads it: the first constraint fixing the
    // duration, when it fixes a number; else the first assignment.
    auto const& statements = entry.second->expressions;
    Node* assigned = nullptr;
    for (Node* e : statements) {
      if ((!f.is_assign(e) && !f.is_equals(e)) || !f.is_duration_anchor(e->child(0))) continue;
      Node* value = simplify(e->child(1));
      if (f.is_integer_constant(value) || f.is_rational_constant(value)) break;
      for (Node* a : statements) {
        if (f.is_assign(a) && f.is_duration_anchor(a->child(0))) {
          assigned = a->child(1);
          break;
        }
      }
      break;
    }
    if (assigned != nullptr) read_.emplace(entry.second.get(), assigned);
  }
}

bool StepDurations::never_lasts(model::ExpressionFactory& f, model::ActionImpl const& action) {
  std::vector<Node*> constraints;
  for (Node* e : action.expressions) {
    if (model::mentions_duration(f, e)) constraints.push_back(e);
  }
  Bound<rational> lower;
  Bound<rational> upper;
  return model::numeric_duration_bounds(f, constraints, lower, upper) &&
         !model::admits_some_duration(lower, upper);
}

bool StepDurations::below_zero(model::ExpressionFactory& f, model::ActionImpl const* action,
                               ExpressionEvaluator& evaluator) const {
  auto found = read_.find(action);
  if (found == read_.end()) return false;
  Node* value = evaluator(found->second);
  if (value == nullptr) return false;
  if (f.is_integer_constant(value)) return f.get_integer_constant(value) < integer(0);
  return f.is_rational_constant(value) && f.get_rational_constant(value) < rational();
}

}  // namespace ridaz
