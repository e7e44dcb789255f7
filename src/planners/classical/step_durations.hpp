#pragma once

#include <unordered_map>
#include <vector>

#include "core/numbers.hpp"
#include "model/expressions/expression.hpp"

namespace ridaz {

class Environment;
class ExpressionEvaluator;

namespace model {
class ActionImpl;
class ExpressionFactory;
class ProblemInstanceImpl;
}  // namespace model

// The durations of the steps of a ground problem's actions, as the
// instantaneous view reads them from the untimed duration constraints. A
// step never lasts less than 0: an action whose constraints are bounds by
// numbers that admit no such duration (duration := -1, duration <= -1) is
// never a step, and one whose duration is assigned from the state
// (duration := d) applies only where that value is at least 0. Nor does a
// step assign one reference twice at one instant: an action whose duration
// puts two of its assignments to one reference at one instant (its start
// and its end in a step of 0, `start + 2` and `end` in one of 2) is never a
// step of that duration.
class StepDurations {
 public:
  StepDurations() = default;
  StepDurations(model::ExpressionFactory& f, model::ProblemInstanceImpl const& problem);

  // Whether the action is never a step: its constraints, all bounds by
  // numbers, admit no duration of 0 or more, or fix one at which two of its
  // assignments to one reference fall at one instant.
  static bool never_a_step(model::ExpressionFactory& f, model::ActionImpl const& action);

  // Whether the step of the action that the evaluator's state gives would
  // last less than 0, or a duration at which two of its assignments to one
  // reference fall at one instant. Only a duration assigned from the state
  // is read.
  bool not_a_step(model::ExpressionFactory& f, model::ActionImpl const* action,
                  ExpressionEvaluator& evaluator) const;
  // Whether no action's duration is read from the state: then the durations
  // never keep a step out, and nothing needs asking.
  bool none_read() const { return read_.empty(); }
  // The value assigned to the action's duration where it reads the state;
  // null for a duration fixed by a number, or not stated.
  Node* read_duration(model::ActionImpl const* action) const;
  // Whether a step of 0 of the action, whose duration is read from the
  // state, may be: its start and end do not assign one reference.
  bool may_last_zero(model::ActionImpl const* action) const;

 private:
  struct Read {
    Node* value;
    // The durations at which two of the action's assignments to one
    // reference fall at one instant; most actions have none.
    std::vector<rational> clashes;
  };
  // Per action whose duration reads the state (a number is judged once,
  // by never_a_step).
  std::unordered_map<model::ActionImpl const*, Read> read_;
};

// The durations of 0 or more at which two assignments of the action to one
// reference, at two of its time points, fall at one instant: `start + a`
// and `end + b` at a - b. Times that the view cannot place are left to the
// replay of the plan, and one time point written twice is refused by the
// view itself.
std::vector<rational> clashing_durations(Environment& env, model::ActionImpl const& action);

}  // namespace ridaz
