#include "parsers/reading_clock.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

namespace ridaz {

void ReadingClock::start(const NodeManager& nodes) {
  clear();
  nodes_ = &nodes;
  first_new_ = nodes.size();
  since_ = first_new_;
}

void ReadingClock::meet(Node* root) {
  // In a new environment every node is new: nothing to place.
  if (nodes_ == nullptr || first_new_ == 0) return;
  // Children before their parent, left to right, as a maker builds them.
  std::vector<std::pair<Node*, std::size_t>> stack;
  if (walked_.insert(root).second) stack.emplace_back(root, 0);
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next < node->num_children) {
      Node* child = node->child(next++);
      if (walked_.insert(child).second) stack.emplace_back(child, 0);
      continue;
    }
    if (node->id < first_new_) places_.emplace(node, Place{since_, rank_++});
    stack.pop_back();
  }
  since_ = nodes_->size();
}

std::vector<Node*> ReadingClock::in_new_order(const model::ExpressionSet& statements) const {
  // A new node stands at its id, after the older ones met just before it
  // was made; an older node never met keeps its own id, before them all.
  auto key = [this](const Node* n) {
    if (n->id >= first_new_) return std::make_tuple(std::uint64_t{n->id}, 1, std::uint64_t{0});
    auto found = places_.find(n);
    if (found == places_.end()) return std::make_tuple(std::uint64_t{n->id}, 0, std::uint64_t{0});
    return std::make_tuple(found->second.before, 0, found->second.rank);
  };
  std::vector<Node*> order(statements.begin(), statements.end());
  std::stable_sort(order.begin(), order.end(),
                   [&](const Node* a, const Node* b) { return key(a) < key(b); });
  return order;
}

void ReadingClock::clear() {
  nodes_ = nullptr;
  first_new_ = 0;
  since_ = 0;
  rank_ = 0;
  places_.clear();
  walked_.clear();
}

}  // namespace ridaz
