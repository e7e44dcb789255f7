#pragma once

// Building blocks for the tests of the temporal planners: problems from
// ANML text, printed events, and small hand-made states over a fluent
// index of the test's own.

#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/expressions/print_expression.hpp"
#include "planners/planner_fixture.hpp"
#include "planners/tp/event.hpp"
#include "planners/tp/ftp/search_state.hpp"

namespace ridaz {
namespace testing {

using tp::Event;
using tp::EventInstance;
using FluentIndex = std::unordered_map<Node*, unsigned long>;

class TpTest : public PlannerTest {
 protected:
  template <class T>
  static std::string printed(T const& value) {
    std::ostringstream os;
    os << value;
    return os.str();
  }

  static std::vector<std::string> printed(std::vector<Event*> const& events) {
    std::vector<std::string> result;
    for (Event* e : events) result.push_back(printed(*e));
    return result;
  }

  Node* point(Node* t) { return f.make_point_interval(t); }
  Node* start_plus(long c) { return f.make_plus(f.make_start_anchor(), num(c)); }
  Node* end_minus(long c) { return f.make_minus(f.make_end_anchor(), num(c)); }
  Node* timed(Node* interval, Node* body) { return f.make_temporal_expression(interval, body); }

  // A state of the forward planner with the given values in index order.
  template <class T = double>
  std::unique_ptr<tp::ftp::SearchState<T>> state_of(FluentIndex const& index,
                                                    std::vector<Node*> const& values) {
    auto state = std::make_unique<tp::ftp::SearchState<T>>(values.size(), 1, rational("1/100"));
    for (auto const& entry : index) state->set_value(index, entry.first, values[entry.second]);
    return state;
  }
};

}  // namespace testing
}  // namespace ridaz
