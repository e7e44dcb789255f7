#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>

#include "model/expressions/node.hpp"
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

  // A hash of the values, computed once: a state is hashed several times by
  // the search's sets and never changes once it is there. It is the sum of
  // a hash per slot, so a successor's follows from its parent's and the
  // slots that changed. Whoever changes the values of a state already
  // hashed calls forget_hash or set_hash.
  std::uint64_t cached_hash() const {
    if (!hashed_) {
      std::uint64_t h = 0;
      for (unsigned long slot = 0; slot < size(); ++slot) h += slot_hash(slot, value(slot));
      hash_ = h;
      hashed_ = true;
    }
    return hash_;
  }
  void forget_hash() { hashed_ = false; }
  void set_hash(std::uint64_t hash) {
    hash_ = hash;
    hashed_ = true;
  }
  static std::uint64_t slot_hash(unsigned long slot, Node const* value) {
    std::uint64_t h = (static_cast<std::uint64_t>(slot) << 32) ^ (value == nullptr ? 0 : value->id);
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
    return h ^ (h >> 31);
  }

 private:
  SearchState* parent_ = nullptr;
  std::shared_ptr<model::ActionImpl> last_action_;
  std::set<unsigned long> achieved_landmarks_;
  unsigned long achieved_goals_ = 0;
  mutable std::uint64_t hash_ = 0;
  mutable bool hashed_ = false;
};

}  // namespace zovezud
}  // namespace ridaz
