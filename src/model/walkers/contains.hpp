#pragma once

#include "model/walkers/expression_walker.hpp"

namespace ridaz {
namespace model {

// Whether an expression contains a node of one given kind.
class CheckContainsWalker : public ExpressionWalker<bool> {
 public:
  CheckContainsWalker(Environment& env, ExpressionKind kind);
  ~CheckContainsWalker() override;

#define RIDAZ_CONTAINS_WALK(name) bool name(Node* n) const override;
  RIDAZ_EXPRESSION_WALK_OPERATIONS(RIDAZ_CONTAINS_WALK)
#undef RIDAZ_CONTAINS_WALK

  bool walk_expression(Node* n) const;

 protected:
  ExpressionKind kind;
};

}  // namespace model
}  // namespace ridaz
