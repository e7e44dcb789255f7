#pragma once

#include <unordered_set>
#include <vector>

#include "model/walkers/chain_walker.hpp"

namespace ridaz {
namespace model {

// Collects the fluent reference nodes that occur in an expression. Union is
// associative, so ands and ors read through their sub-chains.
class ExpressionFreeVars : public ChainWalker<std::unordered_set<Node*>> {
 public:
  explicit ExpressionFreeVars(Environment& env);
  ~ExpressionFreeVars() override;

#define RIDAZ_FREE_VARS_WALK(name) std::unordered_set<Node*> name(Node* n) const override;
  RIDAZ_EXPRESSION_WALK_OPERATIONS(RIDAZ_FREE_VARS_WALK)
#undef RIDAZ_FREE_VARS_WALK

 private:
  std::unordered_set<Node*> union_of(const std::vector<Node*>& operands) const;
};

}  // namespace model
}  // namespace ridaz
