#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "model/expressions/node.hpp"

namespace ridaz {
namespace model {

// A rewriting walker (values are nodes) whose memo is indexed by node id, in
// pages of kPageSize entries made as ids in their range are met, instead of a
// hash-map entry per node. A walker kept for a whole ground problem memoises
// most of its nodes, where the map paid an allocation and a cache miss or two
// per node. Pages never move, so references handed out stay valid as the
// memo grows, as with the map. A null value is not representable in a page
// (null marks an empty entry) and goes to the base memo instead. Suited to a
// walker over many nodes; one walker per small expression would make a page
// per node met.
template <typename Walker>
class PagedMemoWalker : public Walker {
 public:
  using Value = Node*;

  template <typename... Args>
  explicit PagedMemoWalker(Args&&... args) : Walker(std::forward<Args>(args)...) {}

  const Value& memoized_value(Node* n) const override {
    const Value* entry = find(n);
    if (entry != nullptr && *entry != nullptr) return *entry;
    return Walker::memoized_value(n);  // a null value, or throws
  }
  // The first value stored stays, as in the base memo.
  void do_memoize_value(Node* n, Value value) const override {
    if (is_memoized(n)) return;
    if (value == nullptr) {
      has_null_values_ = true;
      Walker::do_memoize_value(n, value);
      return;
    }
    slot(n) = value;
  }
  bool is_memoized(Node* n) const override {
    const Value* entry = find(n);
    if (entry != nullptr && *entry != nullptr) return true;
    return has_null_values_ && Walker::is_memoized(n);
  }
  void clear_memoization() const override {
    pages_.clear();
    has_null_values_ = false;
    Walker::clear_memoization();
  }

  static constexpr std::size_t kPageSize = 4096;

 private:
  static_assert(std::is_same<decltype(std::declval<const Walker&>().memoized_value(nullptr)),
                             const Value&>::value,
                "the walker's values must be nodes");

  const Value* find(const Node* n) const noexcept {
    const std::size_t id = static_cast<std::size_t>(n->id);
    const std::size_t page = id / kPageSize;
    if (page >= pages_.size() || !pages_[page]) return nullptr;
    return &pages_[page][id % kPageSize];
  }
  Value& slot(const Node* n) const {
    const std::size_t id = static_cast<std::size_t>(n->id);
    const std::size_t page = id / kPageSize;
    if (page >= pages_.size()) pages_.resize(page + 1);
    if (!pages_[page]) pages_[page].reset(new Value[kPageSize]());
    return pages_[page][id % kPageSize];
  }

  mutable std::vector<std::unique_ptr<Value[]>> pages_;
  mutable bool has_null_values_ = false;
};

}  // namespace model
}  // namespace ridaz
