#pragma once

#include <unordered_set>
#include <vector>

#include "model/expressions/node.hpp"

namespace ridaz {
namespace model {

// The first node under `root` (itself included, depth first, a parent
// before its children) for which `wanted` holds, or null. Expressions share
// their parts, so each node is looked at once, and the walk keeps its own
// stack: a deep expression costs no recursion.
template <class Wanted>
Node* first_node(Node* root, Wanted&& wanted) {
  std::vector<Node*> pending{root};
  std::unordered_set<Node*> seen;
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    if (!seen.insert(n).second) continue;
    if (wanted(n)) return n;
    for (Node* child : n->children()) pending.push_back(child);
  }
  return nullptr;
}

}  // namespace model
}  // namespace ridaz
