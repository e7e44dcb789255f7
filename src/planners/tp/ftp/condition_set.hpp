#pragma once

// The opening events of the interval conditions in force in a search state,
// as a sorted vector: in the order of a std::set<Event*> (by address), with
// its lookups, but one block of a few pointers per state instead of a tree
// node each, from the state block pool as the state's other parts. Every
// successor copies its parent's set, and a reused spare state copies into
// the room it has.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "planners/tp/ftp/named_state_block_allocator.hpp"

namespace ridaz {
namespace tp {

class Event;

namespace ftp {

class ConditionSet {
 public:
  using Events = std::vector<Event*, NamedStateBlockAllocator<Event*>>;
  using const_iterator = Events::const_iterator;
  using iterator = const_iterator;

  ConditionSet() = default;
  ConditionSet(std::initializer_list<Event*> events) {
    for (Event* e : events) insert(e);
  }

  bool empty() const noexcept { return events_.empty(); }
  std::size_t size() const noexcept { return events_.size(); }
  const_iterator begin() const noexcept { return events_.begin(); }
  const_iterator end() const noexcept { return events_.end(); }

  // As std::set::insert: the event's place, and whether it was new.
  std::pair<const_iterator, bool> insert(Event* e) {
    auto at = std::lower_bound(events_.begin(), events_.end(), e, std::less<Event*>());
    if (at != events_.end() && *at == e) return {at, false};
    return {events_.insert(at, e), true};
  }
  const_iterator find(Event* e) const {
    auto at = std::lower_bound(events_.begin(), events_.end(), e, std::less<Event*>());
    return at != events_.end() && *at == e ? at : events_.end();
  }
  std::size_t count(Event* e) const { return find(e) != end() ? 1 : 0; }
  const_iterator erase(const_iterator at) { return events_.erase(at); }
  std::size_t erase(Event* e) {
    auto const at = find(e);
    if (at == end()) return 0;
    events_.erase(at);
    return 1;
  }
  void clear() noexcept { events_.clear(); }

  bool operator==(ConditionSet const& other) const { return events_ == other.events_; }
  bool operator!=(ConditionSet const& other) const { return events_ != other.events_; }

 private:
  Events events_;
};

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
