#pragma once

#include <string>
#include <vector>

#include "core/numbers.hpp"
#include "plans/bound.hpp"

namespace ridaz {

class Node;

namespace model {

class ActionImpl;
class ExpressionFactory;

// update_duration_bound for the compilers that need numbers for the
// duration of `action` (to split it, or to order its points). A duration
// read from the state (duration := dist(a, b)) is known only when the action
// starts, so a constraint that is not a bound by a number is refused with an
// InternalError naming the action, `purpose` (what the numbers are needed
// for, "to ..." ) and the constraint.
void bound_action_duration(ExpressionFactory& factory, const ActionImpl& action, Node* constraint,
                           const std::string& purpose, Bound<rational>& lower,
                           Bound<rational>& upper);

// The bounds the constraints put on the duration, into `lower` and `upper`
// (an upper value of -1 for none): false when one reads a fluent (the
// duration is then known only when the action starts) or there are none.
bool numeric_duration_bounds(ExpressionFactory& factory, const std::vector<Node*>& constraints,
                             Bound<rational>& lower, Bound<rational>& upper);

// The bounds that the constraints comparing the duration with a number
// put on it, into `lower` and `upper` (an upper value of -1 for none),
// passing over those that read the state (duration := dl, or such a part of
// a conjunction): whether some did. A variant of an action whose duration
// is read from the state is laid out by the numbers of its guard, while
// its reading is evaluated when it starts.
bool written_duration_bounds(ExpressionFactory& factory, const std::vector<Node*>& constraints,
                             Bound<rational>& lower, Bound<rational>& upper);

// The one duration the constraints allow, into `value`; false when they
// leave a range or read a fluent. Points written from one anchor are
// ordered against the other anchor by it: `start + 1` lies after the end of
// an action half a unit long.
bool fixed_action_duration(ExpressionFactory& factory, const std::vector<Node*>& constraints,
                           rational& value);

// The middle of the range of durations the constraints allow, into
// `value`; false when they read a fluent or leave no upper bound. Within a
// range that no breakpoint of the partial-order compiler divides, the
// action's points keep the order they have there.
bool bounded_duration_middle(ExpressionFactory& factory, const std::vector<Node*>& constraints,
                             rational& value);

// Whether some duration lies within the bounds.
inline bool admits_some_duration(const Bound<rational>& lower, const Bound<rational>& upper) {
  return lower.value < upper.value ||
         (lower.value == upper.value && !lower.strict && !upper.strict);
}

}  // namespace model
}  // namespace ridaz
