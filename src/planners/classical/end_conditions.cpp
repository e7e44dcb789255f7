#include "planners/classical/end_conditions.hpp"

#include <vector>

#include "core/errors.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/problem_instance.hpp"
#include "planners/classical/opened_statements.hpp"
#include "planners/classical/unsupported_features.hpp"

namespace ridaz {

bool is_problem_condition(model::ExpressionFactory& f, Node* expression) {
  std::vector<Node*> stack{expression};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (f.is_assign(n)) return f.is_duration_anchor(n->child(0));
    for (Node* child : n->children()) stack.push_back(child);
  }
  return true;
}

void refuse_conditions_before_the_end(model::ExpressionFactory& f,
                                      model::ProblemInstanceImpl const& problem) {
  Node* refused = find_opened_statement(f, problem.expressions, [&](Node* e) {
    if (!is_problem_condition(f, e)) return false;
    // Not a condition at all, and what it lacks is the modelling.
    if (is_increment(f, e)) refuse_problem_increment(e);
    if (!f.is_temporal_expression(e)) return true;
    Node* interval = e->child(0);
    // A window guides the search as a landmark; the plan found is tested
    // against it once scheduled (see PlanReplay).
    if (f.is_contains(interval)) return false;
    return !(f.is_point_interval(interval) && model::is_end_point(f, interval->child(0)));
  });
  if (refused == nullptr) return;
  InternalError error("Search planner supports only conditions at the end of the plan: ");
  error << print_expression{refused};
  throw error;
}

}  // namespace ridaz
