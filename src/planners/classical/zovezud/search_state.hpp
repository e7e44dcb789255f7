#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>

#include "plans/search_state.hpp"

namespace ridaz {

namespace model {
class ActionImpl;
}

namespace zovezud {

// A state of the best-first search: the values, g and f (slot 0) of the
// base, plus the path that reached it and what it achieved on the way.
class SearchState : public ridaz::SearchState {
 public:
  // n unset values, one evaluation slot.
  explicit SearchState(unsigned long n);

  std::shared_ptr<model::ActionImpl> last_action() const { return last_action_; }
  void set_last_action(std::shared_ptr<model::ActionImpl> action) {
    last_action_ = std::move(action);
  }
  // Not owned; null for an initial state.
  SearchState* parent() const { return parent_; }
  void set_parent(SearchState* parent) { parent_ = parent; }
  // Positions in the planner's landmark list reached here or by an ancestor.
  std::set<unsigned long> const& achieved_landmarks() const { return achieved_landmarks_; }
  void set_landmark_achieved(unsigned long landmark) { achieved_landmarks_.insert(landmark); }
  unsigned long achieved_goals() const { return achieved_goals_; }
  void set_achieved_goals(unsigned long count) { achieved_goals_ = count; }

  // Writes a slot directly, for callers that already know it.
  void set_slot_value(unsigned long slot, Node* value) { values_[slot] = value; }

  // The base's hash of the values, computed once: a state is hashed several
  // times by the open and closed sets and never changes once it is there.
  // Whoever changes the values of a state already hashed calls forget_hash.
  std::uint64_t cached_hash() const {
    if (!hashed_) {
      hash_ = hash();
      hashed_ = true;
    }
    return hash_;
  }
  void forget_hash() { hashed_ = false; }

 private:
  SearchState* parent_ = nullptr;
  std::shared_ptr<model::ActionImpl> last_action_;
  std::set<unsigned long> achieved_landmarks_;
  unsigned long achieved_goals_ = 0;
  mutable std::uint64_t hash_ = 0;
  mutable bool hashed_ = false;
};

struct SSHasher {
  std::size_t operator()(SearchState const* state) const {
    return static_cast<std::size_t>(state->cached_hash());
  }
};

struct SSEquality {
  bool operator()(SearchState const* a, SearchState const* b) const {
    return a->cached_hash() == b->cached_hash() && *a == *b;
  }
};

// As the comparison of the heap algorithms: the smallest f on top.
struct SSLt {
  bool operator()(SearchState const* a, SearchState const* b) const { return a->f(0) > b->f(0); }
};

}  // namespace zovezud
}  // namespace ridaz
