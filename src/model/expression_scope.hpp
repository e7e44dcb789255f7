#pragma once

#include <set>

#include "model/env_object.hpp"
#include "model/node.hpp"

namespace ridaz {
namespace model {

// Orders nodes by id, that is by creation.
struct ExpressionLt {
  bool operator()(const Node* a, const Node* b) const noexcept { return a->id < b->id; }
};

// An ordered set of expressions: an action body or a problem's expressions.
class ExpressionScope : public virtual EnvObject {
 public:
  explicit ExpressionScope(Environment& env);
  ~ExpressionScope() override;

  // A node already present leaves the scope unchanged.
  void add_expression(Node* expression);

  std::set<Node*, ExpressionLt> expressions;
};

}  // namespace model
}  // namespace ridaz
