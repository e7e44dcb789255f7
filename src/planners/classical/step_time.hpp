#pragma once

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
  rational offset;

  bool placed() const { return anchor == START || anchor == END; }
  // Whether this is the start or the end itself, the points the one-step
  // view reads exactly.
  bool is_anchor() const { return placed() && offset == rational(0); }
  // The offset from the step's start, for a step that lasts `duration`.
  rational from_start(rational const& duration) const {
    return anchor == END ? duration + offset : offset;
  }
};

StepTime step_time(Environment& env, Node* time);

// Whether the time names an anchor anywhere in it: the start or end of the
// action, or a label's.
bool names_an_anchor(model::ExpressionFactory& f, Node* time);

// The order of two placed points of one step: by their offsets from the
// start when its duration is known, else by anchor, then offset (a point
// from the end is taken after every point from the start). Negative when
// `a` comes first, 0 when they are one point.
int compare_step_times(StepTime const& a, StepTime const& b, rational const* duration);

// The duration every step of the action lasts, when its first duration
// constraint fixes it to a constant; false otherwise (a duration read from
// the state, or none).
bool constant_duration(Environment& env, model::ActionImpl const& action, rational& duration);

}  // namespace ridaz
