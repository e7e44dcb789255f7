#pragma once

// The abstract state of the event-based temporal planners: the values of
// the plain search state plus whatever lists of pending events a derived
// state keeps. The heuristics receive the plain base part and reach the
// temporal state by a static downcast.

#include <memory>
#include <unordered_map>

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
  // Each open action with the number of its pending events.
  virtual std::unordered_map<std::shared_ptr<model::ActionImpl>, unsigned long> todo_sizes()
      const = 0;
};

}  // namespace tp
}  // namespace ridaz
