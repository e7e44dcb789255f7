/*
 * Gathers the applications in an expression bottom-up: a node's set is the node itself plus the
 * sets memoized for its children, so nested applications rise to the root.
 */
#include "compilers/lifting/expression_fun_apply.hpp"

namespace ridaz {
namespace model {

namespace {

using NodeSet = std::unordered_set<Node*>;

}  // namespace

ExpressionFunApply::ExpressionFunApply(Environment& env) : ExpressionFreeVars(env) {}

ExpressionFunApply::~ExpressionFunApply() = default;

NodeSet ExpressionFunApply::walk_fluent_reference(Node* n) const {
  NodeSet result{n};
  for (Node* child : n->children()) {
    const NodeSet& inner = memoized_value(child);
    result.insert(inner.begin(), inner.end());
  }
  return result;
}

NodeSet ExpressionFunApply::walk_constant_reference(Node* n) const {
  // Returning early keeps the node itself out of the result.
  if (n->num_children == 0) return NodeSet();
  return walk_fluent_reference(n);
}

}  // namespace model
}  // namespace ridaz
