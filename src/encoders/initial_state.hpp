#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/numbers.hpp"
#include "encoders/validation_event.hpp"

namespace ridaz {

namespace model {
class ExpressionFactory;
class ProblemInstanceImpl;
}  // namespace model

// Reads the problem's own expressions: assignments at time 0, or without a
// time, become entries of `initial_state` (the later one wins), other timed
// assignments become effect events (timed initial effects; one at the end
// anchor happens at the end, after the goals read the state there), and
// every other expression becomes a condition or a contains window, appended
// to `events`. The end anchor is bound one time unit after the later of
// `horizon` and the last timed initial effect, so the goals are tested once
// everything else has happened. Event times are rounded to `digits` decimal
// places.
void fill_initial_state(std::shared_ptr<model::ProblemInstanceImpl> const& problem,
                        rational horizon, unsigned long digits,
                        std::unordered_map<Node*, Node*>& initial_state,
                        std::vector<Event>& events);

// The condition `body` over `interval`, an interval with two bounds or a
// contains window (over one), whose bounds are numbers by now: a window
// event, rounded to `digits` decimal places.
Event window_event(model::ExpressionFactory& factory, Node* interval, Node* body,
                   unsigned long digits);

// The value of a numeric constant node as a rational; any other node is
// refused by the factory's integer accessor.
rational time_of(model::ExpressionFactory const& factory, Node* n);

}  // namespace ridaz
