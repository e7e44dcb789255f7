#pragma once

#include <cstdint>
#include <vector>

#include "planners/classical/zovezud/search_state.hpp"

namespace ridaz {
namespace zovezud {

// The states a search has met, by value: an open-addressing table of
// pointers with linear probing, so that a lookup or an insertion costs no
// allocation. States are compared by their cached hash, then their values.
class StateSet {
 public:
  StateSet() : table_(kInitialSize, nullptr) {}

  bool contains(SearchState const* state) const {
    std::size_t const mask = table_.size() - 1;
    std::uint64_t const hash = state->cached_hash();
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      SearchState const* entry = table_[at];
      if (entry == nullptr) return false;
      if (entry->cached_hash() == hash && *entry == *state) return true;
    }
  }
  // `state` must not be in the set already (by value).
  void insert(SearchState* state) {
    if (2 * (size_ + 1) > table_.size()) grow();
    place(state);
    ++size_;
  }
  // Removes the very entry `state`, if there.
  void erase(SearchState const* state) {
    std::size_t const mask = table_.size() - 1;
    std::size_t at = state->cached_hash() & mask;
    while (table_[at] != state) {
      if (table_[at] == nullptr) return;
      at = (at + 1) & mask;
    }
    // Shift back the entries of the run after the hole that may move into
    // it, so no probe sequence is cut.
    std::size_t hole = at;
    for (std::size_t next = (at + 1) & mask; table_[next] != nullptr; next = (next + 1) & mask) {
      std::size_t const home = table_[next]->cached_hash() & mask;
      bool const movable =
          hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
      if (movable) {
        table_[hole] = table_[next];
        hole = next;
      }
    }
    table_[hole] = nullptr;
    --size_;
  }
  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t kInitialSize = 1024;

  void place(SearchState* state) {
    std::size_t const mask = table_.size() - 1;
    std::size_t at = state->cached_hash() & mask;
    while (table_[at] != nullptr) at = (at + 1) & mask;
    table_[at] = state;
  }
  void grow() {
    std::vector<SearchState*> old(2 * table_.size(), nullptr);
    old.swap(table_);
    for (SearchState* state : old) {
      if (state != nullptr) place(state);
    }
  }

  std::vector<SearchState*> table_;
  std::size_t size_ = 0;
};

}  // namespace zovezud
}  // namespace ridaz
