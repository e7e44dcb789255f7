#ifndef RIDAZ_PLANS_TN_PLACE_INDEX_HPP
#define RIDAZ_PLANS_TN_PLACE_INDEX_HPP

// Where each time point was last found in a point table, by its id: the
// guess that a table's lookup tries before it searches.
//
// The networks of one search number their points from one numbering, and a
// copy keeps its parent's points at their places and adds its own after
// them, so a point sits at the same place in nearly every table that holds
// it. Every constraint the planner adds looks up two points; a guess that
// holds costs two reads where the halving search costs a chain of
// dependent ones. A guess is always checked against the table, so a stale
// or missing one only costs the search.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ridaz {

class TNPlaceIndex {
 public:
  // Where the id was last found; kNone when never.
  static constexpr std::uint32_t kNone = UINT32_MAX;

  std::uint32_t guess(unsigned id) const noexcept {
    return id < places_.size() ? places_[id] : kNone;
  }

  // Forgets nothing on failure: without room the id simply keeps no guess.
  void remember(unsigned id, std::size_t place) noexcept {
    if (place >= kNone) return;
    if (id >= places_.size()) {
      try {
        // Doubling: ids are numbered a few at a time all through a search.
        places_.resize(std::max<std::size_t>(std::size_t{id} + 1, 2 * places_.size()), kNone);
      } catch (...) {
        return;
      }
    }
    places_[id] = static_cast<std::uint32_t>(place);
  }

 private:
  std::vector<std::uint32_t> places_;
};

}  // namespace ridaz

#endif
