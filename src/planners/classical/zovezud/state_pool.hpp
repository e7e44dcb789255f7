#pragma once

#include <memory>
#include <vector>

#include "planners/classical/zovezud/search_state.hpp"

namespace ridaz {
namespace zovezud {

// Owns every state of a search. The search's lists hold plain pointers; a
// rejected state goes back to the pool and its storage (value vector
// included) serves the next successor, so a search allocates about as many
// states as it keeps. Whatever is thrown mid-search, the pool frees all.
class StatePool {
 public:
  StatePool() = default;
  StatePool(StatePool const&) = delete;
  StatePool& operator=(StatePool const&) = delete;

  SearchState* adopt(std::unique_ptr<SearchState> state) {
    owned_.push_back(std::move(state));
    return owned_.back().get();
  }
  // A state equal to `original` in every field, its hash to be recomputed.
  SearchState* copy_of(SearchState const& original) {
    SearchState* state;
    if (free_.empty()) {
      owned_.push_back(std::make_unique<SearchState>(original));
      state = owned_.back().get();
    } else {
      state = free_.back();
      free_.pop_back();
      *state = original;
    }
    state->forget_hash();
    return state;
  }
  // `state` must come from this pool and be in no list any more.
  void release(SearchState* state) { free_.push_back(state); }
  void clear() {
    free_.clear();
    owned_.clear();
  }
  std::size_t size() const { return owned_.size(); }

 private:
  std::vector<std::unique_ptr<SearchState>> owned_;
  std::vector<SearchState*> free_;
};

}  // namespace zovezud
}  // namespace ridaz
