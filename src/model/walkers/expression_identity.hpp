#pragma once

#include <vector>

#include "model/walkers/expression_walker.hpp"

namespace ridaz {
namespace model {

class ExpressionFactory;

// Rebuilds an expression node by node through the factory: the base of every
// rewriting walker, which overrides only the kinds it changes. Every walk
// operation reads only the memoised values of the node's children, so a
// derived walker can call any of them as its fallback. A node whose children
// come back unchanged is rebuilt into the very same node (the factory interns
// it), except n-ary sums and products, which become left-nested binary chains.
class ExpressionIdentity : public ExpressionWalker<Node*> {
 public:
  explicit ExpressionIdentity(Environment& env);
  ~ExpressionIdentity() override;

#define RIDAZ_IDENTITY_WALK(name) Node* name(Node* n) const override;
  RIDAZ_EXPRESSION_WALK_OPERATIONS(RIDAZ_IDENTITY_WALK)
#undef RIDAZ_IDENTITY_WALK

 protected:
  // The environment's expression factory, through which every node is made.
  ExpressionFactory& factory() const;
  // The values of n's children, in order.
  std::vector<Node*> children_values(Node* n) const;
  // Whether `values` are exactly n's children. Rebuilding n over them through
  // the factory would give n back (the payload is fixed per kind), so callers
  // return n at once and save the allocation and the lookup.
  static bool same_children(Node* n, const std::vector<Node*>& values) noexcept;
};

}  // namespace model
}  // namespace ridaz
