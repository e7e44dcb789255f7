#pragma once

#include <memory>

#include "core/numbers.hpp"

namespace ridaz {

class Node;

namespace model {
struct SimulatedEffectImpl;
}  // namespace model

// One happening of a plan replayed by the validator: a condition at a point,
// a condition over a window, an assignment, a simulated effect, or a window
// in which an expression must become true at least once (contains).
struct Event {
  Event(rational const& time, rational const& end, Node* expression, Node* fluent,
        std::shared_ptr<model::SimulatedEffectImpl> simulated_effect, bool start_included,
        bool end_included, bool is_effect);

  rational time;  // for a window, its start
  rational end;   // equal to `time` except for windows
  Node* expression;  // condition or assigned value; null for a simulated effect
  Node* fluent;      // the assigned application; null unless an assignment
  std::shared_ptr<model::SimulatedEffectImpl> simulated_effect;
  bool start_included;
  bool end_included;  // recorded only: a window is tested at its end either way
  bool is_effect;
  bool is_contains = false;
};

// The replay order: by time; at one instant the windows that exclude it as
// their start, then the other conditions, then every effect, so that
// conditions never see the effects of their own instant.
bool event_cmp(Event const& a, Event const& b);

}  // namespace ridaz
