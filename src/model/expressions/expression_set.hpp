#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "model/expressions/node.hpp"

namespace ridaz {
namespace model {

// Orders nodes by id, that is by creation.
struct ExpressionLt {
  bool operator()(const Node* a, const Node* b) const noexcept { return a->id < b->id; }
};

// Distinct nodes in creation order (by id), as a sorted array. Scopes are
// filled once and read many times, and their nodes mostly arrive in id order
// (new nodes come last), so an insertion is usually an append; a tree paid an
// allocation and a walk of pointer-chasing comparisons per element, which
// dominated making large numbers of ground actions. The price is that a node
// arriving out of order shifts the later ones: fine for bodies and for
// problems filled in order, and bulk insertion sorts once instead.
//
// An owner may lend the set room of its own (a ground action's body inside
// the action's block): the set fills it before taking memory of its own,
// which saves an allocation per ground action.
class ExpressionSet {
 public:
  using value_type = Node*;
  using size_type = std::size_t;
  using const_iterator = Node* const*;
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using reverse_iterator = const_reverse_iterator;

  ExpressionSet() noexcept : capacity_(0), lent_(0) {}
  ExpressionSet(const ExpressionSet& other) : ExpressionSet() { assign(other); }
  ExpressionSet& operator=(const ExpressionSet& other) {
    if (this != &other) {
      clear();
      assign(other);
    }
    return *this;
  }
  ~ExpressionSet() { release(); }

  // Room for `capacity` nodes that the set fills first; it must outlive the
  // set, which must be empty and hold no memory of its own yet.
  void lend(Node** room, size_type capacity) noexcept {
    items_ = room;
    capacity_ = static_cast<std::uint32_t>(capacity) & kMostCapacity;
    lent_ = 1;
  }

  const_iterator begin() const noexcept { return items_; }
  const_iterator end() const noexcept { return items_ + size_; }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
  size_type size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  const_iterator find(const Node* node) const noexcept {
    auto at = lower_bound(node);
    return at != end() && *at == node ? at : end();
  }
  size_type count(const Node* node) const noexcept { return find(node) != end() ? 1 : 0; }

  // A node already present leaves the set unchanged (second: false).
  std::pair<const_iterator, bool> insert(Node* node) {
    if (size_ == 0 || items_[size_ - 1]->id < node->id) {
      grow_to(size_ + 1);
      items_[size_++] = node;
      return {end() - 1, true};
    }
    const size_type at = static_cast<size_type>(lower_bound(node) - begin());
    if (items_[at] == node) return {begin() + at, false};
    grow_to(size_ + 1);
    std::move_backward(items_ + at, items_ + size_, items_ + size_ + 1);
    items_[at] = node;
    ++size_;
    return {begin() + at, true};
  }

  // The same set as inserting one by one, with one sort when the nodes come
  // out of order.
  template <typename It>
  void insert(It first, It last) {
    const size_type old_size = size_;
    grow_to(old_size + static_cast<size_type>(std::distance(first, last)));
    for (; first != last; ++first) items_[size_++] = *first;
    Node** const from = items_ + (old_size == 0 ? 0 : old_size - 1);
    const auto not_increasing = [](const Node* a, const Node* b) { return a->id >= b->id; };
    if (std::adjacent_find(from, items_ + size_, not_increasing) == items_ + size_) return;
    std::sort(items_, items_ + size_, ExpressionLt());
    size_ = static_cast<std::uint32_t>(std::unique(items_, items_ + size_) - items_);
  }

  void clear() noexcept { size_ = 0; }
  void reserve(size_type n) { grow_to(n); }

  friend bool operator==(const ExpressionSet& a, const ExpressionSet& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator!=(const ExpressionSet& a, const ExpressionSet& b) { return !(a == b); }

 private:
  static constexpr std::uint32_t kMostCapacity = (std::uint32_t{1} << 31) - 1;

  const_iterator lower_bound(const Node* node) const noexcept {
    return std::lower_bound(begin(), end(), node, ExpressionLt());
  }

  void assign(const ExpressionSet& other) {
    grow_to(other.size_);
    std::copy(other.begin(), other.end(), items_);
    size_ = other.size_;
  }

  // Room for `n` nodes, at least doubling when it moves.
  void grow_to(size_type n) {
    if (n <= capacity_) return;
    if (n > kMostCapacity) throw std::length_error("Too many expressions in one set");
    const size_type doubled = std::min<size_type>(2 * size_type{capacity_}, kMostCapacity);
    const size_type capacity = std::max(n, doubled);
    Node** items = new Node*[capacity];
    std::copy(items_, items_ + size_, items);
    release();
    items_ = items;
    capacity_ = static_cast<std::uint32_t>(capacity);
    lent_ = 0;
  }

  void release() noexcept {
    if (!lent_) delete[] items_;
  }

  Node** items_ = nullptr;
  std::uint32_t size_ = 0;
  // One word with the size: a ground action's block stays 16 bytes smaller.
  std::uint32_t capacity_ : 31;
  std::uint32_t lent_ : 1;
};

}  // namespace model
}  // namespace ridaz
