/*
 * Searches an expression, its root included, with an explicit stack and stops at the first
 * duration anchor.
 */
#include "model/expressions/mentions_duration.hpp"

#include <vector>

#include "model/expressions/expression_factory.hpp"

namespace ridaz {
namespace model {

bool mentions_duration(ExpressionFactory& f, Node* expression) {
  std::vector<Node*> pending{expression};
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    if (f.is_duration_anchor(n)) return true;
    // A child shared by two parents is pushed and walked twice, which changes the cost, not the
    // answer.
    for (Node* child : n->children()) pending.push_back(child);
  }
  return false;
}

}  // namespace model
}  // namespace ridaz
