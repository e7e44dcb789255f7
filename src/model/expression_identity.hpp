#pragma once

#include "model/expression_walker.hpp"

namespace ridaz {
namespace model {

// Rebuilds an expression node by node through the factory: the base of every
// rewriting walker, which overrides only the kinds it changes.
class ExpressionIdentity : public ExpressionWalker<Node*> {
 public:
  explicit ExpressionIdentity(Environment& env);
  ~ExpressionIdentity() override;

#define RIDAZ_IDENTITY_WALK(name) Node* name(Node* n) const override;
  RIDAZ_EXPRESSION_WALK_OPERATIONS(RIDAZ_IDENTITY_WALK)
#undef RIDAZ_IDENTITY_WALK
};

}  // namespace model
}  // namespace ridaz
