#pragma once

#include <vector>

#include "model/env_object.hpp"
#include "model/expressions/expression_set.hpp"
#include "model/expressions/node.hpp"

namespace ridaz {
namespace model {

// An ordered set of expressions: an action body or a problem's expressions.
class ExpressionScope : public virtual EnvObject {
 public:
  explicit ExpressionScope(Environment& env);
  ~ExpressionScope() override;

  // A node already present leaves the scope unchanged.
  void add_expression(Node* expression);
  // The same as adding each in turn (a null node is refused before any is
  // added).
  void add_expressions(const std::vector<Node*>& expressions);

  ExpressionSet expressions;
};

}  // namespace model
}  // namespace ridaz
