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

  // The order the text of the scope prints its statements in, where it is
  // not their creation order, else null. A statement of an earlier reading
  // in the same environment keeps its place in creation order, so a reading
  // that meets such statements records the order a new environment would
  // have made them in (see the ANML reader's reading clock). Statements
  // added later follow in creation order.
  virtual const std::vector<Node*>* print_order() const noexcept { return nullptr; }

  ExpressionSet expressions;
};

}  // namespace model
}  // namespace ridaz
