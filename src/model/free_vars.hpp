#pragma once

#include <unordered_set>

#include "model/expression_walker.hpp"

namespace ridaz {
namespace model {

// Collects the fluent reference nodes that occur in an expression.
class ExpressionFreeVars : public ExpressionWalker<std::unordered_set<Node*>> {
 public:
  explicit ExpressionFreeVars(Environment& env);
  ~ExpressionFreeVars() override;

#define RIDAZ_FREE_VARS_WALK(name) std::unordered_set<Node*> name(Node* n) const override;
  RIDAZ_EXPRESSION_WALK_OPERATIONS(RIDAZ_FREE_VARS_WALK)
#undef RIDAZ_FREE_VARS_WALK
};

}  // namespace model
}  // namespace ridaz
