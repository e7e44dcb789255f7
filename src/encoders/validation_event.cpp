/*
 * Builds events and orders them for replay; two events that tie on all three keys compare equal,
 * so only a stable sort keeps their given order.
 */
#include "encoders/validation_event.hpp"

#include <utility>

#include "model/objects/action.hpp"

namespace ridaz {

Event::Event(rational const& time, rational const& end, Node* expression, Node* fluent,
             std::shared_ptr<model::SimulatedEffectImpl> simulated_effect, bool start_included,
             bool end_included, bool is_effect)
    : time(time),
      end(end),
      expression(expression),
      fluent(fluent),
      simulated_effect(std::move(simulated_effect)),
      start_included(start_included),
      end_included(end_included),
      is_effect(is_effect) {}

bool event_cmp(Event const& a, Event const& b) {
  if (a.time < b.time) return true;
  if (b.time < a.time) return false;
  // Compared before `is_effect`, so an effect is sure to follow all conditions of its instant only
  // if it is built with `start_included` true.
  if (a.start_included != b.start_included) return !a.start_included;
  return !a.is_effect && b.is_effect;
}

}  // namespace ridaz
