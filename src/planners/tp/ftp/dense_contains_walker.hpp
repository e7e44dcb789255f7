#pragma once

// A contains-walker whose memo is a byte per node id instead of a hash map
// entry per node. Laying out a ground problem's events asks it about
// millions of statements that share most of their sub-expressions, so the
// memo is consulted far more often than it grows; node ids are dense, so an
// indexed byte answers without hashing and without a node allocation.

#include <cstddef>
#include <vector>

#include "model/contains.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

class DenseContainsWalker : public model::CheckContainsWalker {
 public:
  DenseContainsWalker(Environment& env, model::ExpressionKind kind)
      : model::CheckContainsWalker(env, kind) {}

  // The walk's answer, read straight from the memo when the node has one:
  // most statements of a ground problem are shared by many actions, and a
  // walk costs a stack and several virtual calls even when its root is
  // known.
  bool contains(Node* n) const {
    char const value = n != nullptr ? slot(n) : kUnknown;
    return value != kUnknown ? value == 1 : (*this)(n);
  }

  bool const& memoized_value(Node* n) const override {
    static bool const kNo = false;
    static bool const kYes = true;
    char const value = slot(n);
    if (value == kUnknown) return model::CheckContainsWalker::memoized_value(n);  // throws
    return value == 1 ? kYes : kNo;
  }
  void do_memoize_value(Node* n, bool value) const override {
    std::size_t const id = static_cast<std::size_t>(n->id);
    if (id >= values_.size()) values_.resize(grown_size(id), kUnknown);
    // The first value stored stays, as in the base memo.
    if (values_[id] == kUnknown) values_[id] = value ? 1 : 0;
  }
  bool is_memoized(Node* n) const override { return slot(n) != kUnknown; }
  void clear_memoization() const override { values_.clear(); }

 private:
  static constexpr char kUnknown = 2;

  char slot(Node* n) const {
    std::size_t const id = static_cast<std::size_t>(n->id);
    return id < values_.size() ? values_[id] : kUnknown;
  }
  // Doubling, so that walks over ever newer nodes resize rarely.
  std::size_t grown_size(std::size_t id) const {
    std::size_t size = values_.size() < 64 ? 64 : values_.size();
    while (size <= id) size *= 2;
    return size;
  }

  mutable std::vector<char> values_;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
