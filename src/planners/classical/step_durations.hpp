#pragma once

#include <unordered_map>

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
// (duration := d) applies only where that value is at least 0.
class StepDurations {
 public:
  StepDurations() = default;
  StepDurations(model::ExpressionFactory& f, model::ProblemInstanceImpl const& problem);

  // Whether the action's constraints, all bounds by numbers, admit no
  // duration of 0 or more.
  static bool never_lasts(model::ExpressionFactory& f, model::ActionImpl const& action);

  // Whether a step of the action would last less than 0 in the state that
  // the evaluator reads. Only a duration assigned from the state is read.
  bool below_zero(model::ExpressionFactory& f, model::ActionImpl const* action,
                  ExpressionEvaluator& evaluator) const;
  // Whether no action's duration is read from the state: then no step is
  // ever below 0, and nothing needs asking.
  bool none_read() const { return read_.empty(); }

 private:
  // The value assigned to the duration, per action whose value reads the
  // state (a number is judged once, by never_lasts).
  std::unordered_map<model::ActionImpl const*, Node*> read_;
};

}  // namespace ridaz
