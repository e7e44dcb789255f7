#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "model/node.hpp"

namespace ridaz {
namespace model {

// Orders nodes by id, that is by creation.
struct ExpressionLt {
  bool operator()(const Node* a, const Node* b) const noexcept { return a->id < b->id; }
};

// Distinct nodes in creation order (by id), as a sorted vector. Scopes are
// filled once and read many times, and their nodes mostly arrive in id order
// (new nodes come last), so an insertion is usually an append; a tree paid an
// allocation and a walk of pointer-chasing comparisons per element, which
// dominated making large numbers of ground actions. The price is that a node
// arriving out of order shifts the later ones: fine for bodies and for
// problems filled in order, and bulk insertion sorts once instead.
class ExpressionSet {
 public:
  using value_type = Node*;
  using size_type = std::size_t;
  using const_iterator = std::vector<Node*>::const_iterator;
  using iterator = const_iterator;
  using const_reverse_iterator = std::vector<Node*>::const_reverse_iterator;
  using reverse_iterator = const_reverse_iterator;

  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }
  const_reverse_iterator rbegin() const noexcept { return items_.rbegin(); }
  const_reverse_iterator rend() const noexcept { return items_.rend(); }
  size_type size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }

  const_iterator find(const Node* node) const noexcept {
    auto at = lower_bound(node);
    return at != items_.end() && *at == node ? at : items_.end();
  }
  size_type count(const Node* node) const noexcept { return find(node) != end() ? 1 : 0; }

  // A node already present leaves the set unchanged (second: false).
  std::pair<const_iterator, bool> insert(Node* node) {
    if (items_.empty() || items_.back()->id < node->id) {
      items_.push_back(node);
      return {items_.end() - 1, true};
    }
    auto at = lower_bound(node);
    if (*at == node) return {at, false};
    return {items_.insert(at, node), true};
  }

  // The same set as inserting one by one, with one sort when the nodes come
  // out of order.
  template <typename It>
  void insert(It first, It last) {
    const std::size_t old_size = items_.size();
    items_.insert(items_.end(), first, last);
    const auto from = items_.begin() + static_cast<std::ptrdiff_t>(old_size == 0 ? 0 : old_size - 1);
    const auto not_increasing = [](const Node* a, const Node* b) { return a->id >= b->id; };
    if (std::adjacent_find(from, items_.end(), not_increasing) == items_.end()) return;
    std::sort(items_.begin(), items_.end(), ExpressionLt());
    items_.erase(std::unique(items_.begin(), items_.end()), items_.end());
  }

  void clear() noexcept { items_.clear(); }
  void reserve(size_type n) { items_.reserve(n); }

  friend bool operator==(const ExpressionSet& a, const ExpressionSet& b) {
    return a.items_ == b.items_;
  }
  friend bool operator!=(const ExpressionSet& a, const ExpressionSet& b) { return !(a == b); }

 private:
  std::vector<Node*>::const_iterator lower_bound(const Node* node) const noexcept {
    return std::lower_bound(items_.begin(), items_.end(), node, ExpressionLt());
  }

  std::vector<Node*> items_;
};

}  // namespace model
}  // namespace ridaz
