#pragma once

// The abstract state of the event-based temporal planners: the values of
// the plain search state plus whatever lists of pending events a derived
// state keeps. The heuristics receive the plain base part and reach the
// temporal state by a static downcast.

#include <memory>
#include <utility>
#include <vector>

#include "plans/search_state.hpp"

namespace ridaz {

namespace model {
class ActionImpl;
}

namespace tp {

class SearchState : public ridaz::SearchState {
 public:
  SearchState(unsigned long n_values, unsigned long n_f) : ridaz::SearchState(n_values, n_f) {}
  SearchState(SearchState& other) : ridaz::SearchState(other) {}
  SearchState& operator=(SearchState const&) = delete;
  virtual ~SearchState();

  // The number of lists of pending events.
  virtual unsigned long open_actions() const = 0;
  // Each open action with the number of its pending events, once (an
  // action with several lists has its last one counted), into `out`, which
  // is cleared first. The heuristics ask for it on every state: a vector
  // they keep spares the allocation and hashing of a map per state, and an
  // action is named by its owner's own pointer (see Event::action_holder),
  // which spares two count changes per open action.
  using OpenActions =
      std::vector<std::pair<std::shared_ptr<model::ActionImpl> const*, unsigned long>>;
  virtual void todo_sizes(OpenActions& out) const = 0;
};

}  // namespace tp
}  // namespace ridaz
