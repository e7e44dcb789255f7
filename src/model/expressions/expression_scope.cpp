#include "model/expressions/expression_scope.hpp"

#include "core/errors.hpp"

namespace ridaz {
namespace model {

ExpressionScope::ExpressionScope(Environment& env) : EnvObject(env) {}

ExpressionScope::~ExpressionScope() = default;

void ExpressionScope::add_expression(Node* expression) {
  // The order compares node ids, so a null node cannot be placed.
  if (expression == nullptr) throw InvalidParameterError("An expression was expected");
  expressions.insert(expression);
}

void ExpressionScope::add_expressions(const std::vector<Node*>& nodes) {
  for (Node* e : nodes) {
    if (e == nullptr) throw InvalidParameterError("An expression was expected");
  }
  expressions.insert(nodes.begin(), nodes.end());
}

}  // namespace model
}  // namespace ridaz
