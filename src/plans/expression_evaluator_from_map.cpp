/*
 * Folds ground expressions using a table from fluent references to values in place of a search
 * state. The inherited simplifier does the walk, and the overrides resolve its leaves with the
 * helpers of ground_reference. The table is held by reference, so it must outlive the evaluator.
 */
#include "plans/expression_evaluator_from_map.hpp"

#include <sstream>
#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/fluent.hpp"
#include "plans/ground_reference.hpp"

namespace ridaz {

ExpressionEvaluatorFromMap::ExpressionEvaluatorFromMap(
    Environment& env, std::unordered_map<Node*, Node*> const& values)
    : model::ExpressionSimplifier(env), values_(values) {}

ExpressionEvaluatorFromMap::~ExpressionEvaluatorFromMap() = default;

Node* ExpressionEvaluatorFromMap::walk_unresolved_symbol(Node*) const {
  ground_reference::reject_unresolved_symbol();
}

Node* ExpressionEvaluatorFromMap::walk_parameter_reference(Node*) const {
  ground_reference::reject_parameter_reference();
}

// Arguments are evaluated first and the reference rebuilt from their values, because the table is
// keyed by node pointer: the lookup succeeds only if the factory hands back the very node that was
// used as key.
Node* ExpressionEvaluatorFromMap::walk_fluent_reference(Node* n) const {
  model::ExpressionFactory& factory = env.expression_factory;
  std::shared_ptr<model::FluentImpl> fluent = factory.get_fluent_from_reference(n);
  Node* ground = fluent->parameters().empty()
                     ? n
                     : factory.make_fluent_reference(fluent,
                                                     ground_reference::argument_values(*this, n));
  auto it = values_.find(ground);
  // The table should hold every reference the expressions can produce; a
  // missing (or empty) entry is reported as the state evaluator reports it.
  if (it == values_.end() || it->second == nullptr) {
    std::ostringstream text;
    text << (it == values_.end() ? "Found an unexpected fluent: "
                                 : "Found an uninitialized fluent: ")
         << print_expression{ground};
    throw InternalError(text.str());
  }
  return it->second;
}

// Passing false skips the domain check, so arguments that the constant's table has no value for
// end in InvalidParameterError, not OutOfBoundsValue.
Node* ExpressionEvaluatorFromMap::walk_constant_reference(Node* n) const {
  return ground_reference::constant_value(*this, n, false);
}

}  // namespace ridaz
