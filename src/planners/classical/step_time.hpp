#pragma once

#include <optional>

#include "core/numbers.hpp"

namespace ridaz {

class Environment;
class Node;

namespace model {
class ActionImpl;
class ExpressionFactory;
}  // namespace model

// A time point of an action as a step of the one-step view reads it: its
// anchor and the offset from it (`start + 2` is START 2, `end - 1` END -1,
// `start - 2` START -2). A time that names no anchor at all (`3`) is a time
// of the plan, PLAN, not a time of the step; any other form (a label's
// start, say) cannot be placed: NONE.
struct StepTime {
  enum Anchor { START, END, PLAN, NONE };
  Anchor anchor;
  // Empty for no offset, the start and end themselves: most times of most
  // actions, which are then read and compared without a number.
  std::optional<rational> offset;

  bool placed() const { return anchor == START || anchor == END; }
  // Whether this is the start or the end itself, the points the one-step
  // view reads exactly.
  bool is_anchor() const { return placed() && !offset; }
  // The offset from the step's start, for a step that lasts `duration`.
  rational from_start(rational const& duration) const {
    rational const own = offset ? *offset : rational(0);
    return anchor == END ? duration + own : own;
  }
};

StepTime step_time(Environment& env, Node* time);

// Whether the time names an anchor anywhere in it: the start or end of the
// action, or a label's.
bool names_an_anchor(model::ExpressionFactory& f, Node* time);

// The order of two placed points of one step: by their offsets from the
// start when its duration is known, else by anchor, then offset (a point
// from the end is taken after every point from the start). Negative when
// `a` comes first, 0 when they are one point: in a step of 0 the start
// and the end are one point.
int compare_offset_step_times(StepTime const& a, StepTime const& b, rational const* duration);
inline int compare_step_times(StepTime const& a, StepTime const& b, rational const* duration) {
  // Most times are the bare anchors of a step that lasts, told apart
  // without a number.
  if (!a.offset && !b.offset && a.placed() && b.placed() &&
      (duration == nullptr || a.anchor == b.anchor || *duration != rational())) {
    return a.anchor == b.anchor ? 0 : (a.anchor == StepTime::START ? -1 : 1);
  }
  return compare_offset_step_times(a, b, duration);
}

// The duration every step of the action lasts, when its first duration
// constraint fixes it to a constant; false otherwise (a duration read from
// the state, or none).
bool constant_duration(Environment& env, model::ActionImpl const& action, rational& duration);

}  // namespace ridaz
