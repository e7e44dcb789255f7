/*
 * Checking runs in two phases: the problem and each step are first sorted into lists of initial
 * values, timed effects, conditions, constraints and goals, and only then is time simulated. Step
 * expressions have their parameters and anchors replaced by values on the way in, so the
 * simulation works with absolute times. It applies the effects in time order, keeps one state per
 * time point, and tests the conditions against those states and the constraints and goals against
 * the last one. The lists are appended to and not cleared, so a replay object serves one call of
 * check.
 */
#pragma once

// Replays a time-triggered plan on a flat problem and says what fails: the
// initial values and end goals of the problem, each step's duration, its
// effects at their time points and its conditions at points and over
// intervals. A condition at a point reads the state before the effects of
// that point; over an interval it also reads every state that begins inside
// it. Two effects on one fluent at one time are a failure.

#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/walkers/expression_substituter.hpp"
#include "plans/expression_evaluator_from_map.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {
namespace testing {

class PlanReplay {
 public:
  PlanReplay(Environment& env, model::ProblemInstanceImpl const& problem)
      : env_(env), ef_(env.expression_factory), problem_(problem) {}

  // Empty when the plan is valid, else the first failure found.
  std::string check(TimeTriggeredPlan const& plan) {
    try {
      read_problem();
      for (auto const& entry : plan.steps) {
        for (auto const& step : entry.second) read_step(*step);
      }
      return simulate();
    } catch (std::exception const& e) {
      return std::string("replay error: ") + e.what();
    }
  }

 private:
  enum Kind { POINT, CLOSED, OPEN };
  // For a POINT both bounds are the same time. CLOSED and OPEN differ only at lo, because the
  // state that begins at hi is not read in either case.
  struct Condition {
    Kind kind;
    rational lo, hi;
    Node* expression;
  };
  struct TimedEffect {
    rational time;
    Node* assignment;
  };
  using State = std::unordered_map<Node*, Node*>;

  // Anchors must already be replaced by numbers, since only an expression that simplifies to a
  // constant is accepted. The exception otherwise thrown reaches the caller of check as a "replay
  // error" text.
  rational time_of(Node* e) {
    model::ExpressionSimplifier simplifier(env_);
    Node* v = simplifier(e);
    if (ef_.is_integer_constant(v)) return rational(ef_.get_integer_constant(v));
    if (ef_.is_rational_constant(v)) return ef_.get_rational_constant(v);
    throw std::runtime_error("time point is not a number");
  }

  // A result that is not a boolean constant counts as not holding, so a condition that cannot be
  // decided is reported as a failure.
  bool holds(State const& state, Node* e) {
    ExpressionEvaluatorFromMap evaluator(env_, state);
    Node* v = evaluator(e);
    return ef_.is_boolean_constant(v) && ef_.get_boolean_constant(v);
  }

  // The order of the cases matters: the last point case passes its time to time_of, which needs a
  // number, so start assignments and end goals are taken out before it.
  void read_problem() {
    for (Node* e : problem_.expressions) {
      if (ef_.is_assign(e)) {
        initial_.push_back(e);
      } else if (ef_.is_temporal_expression(e) && ef_.is_point_interval(e->child(0)) &&
                 ef_.is_start_anchor(e->child(0)->child(0)) && ef_.is_assign(e->child(1))) {
        initial_.push_back(e->child(1));
      } else if (ef_.is_temporal_expression(e) && ef_.is_point_interval(e->child(0)) &&
                 ef_.is_end_anchor(e->child(0)->child(0))) {
        goals_.push_back(e->child(1));
      } else if (ef_.is_temporal_expression(e) && ef_.is_point_interval(e->child(0))) {
        // Timed effects and conditions of the problem at a constant time.
        rational at = time_of(e->child(0)->child(0));
        if (ef_.is_assign(e->child(1))) {
          effects_.push_back({at, e->child(1)});
        } else {
          conditions_.push_back({POINT, at, at, e->child(1)});
        }
      } else {
        throw std::runtime_error("problem expression not replayed");
      }
    }
  }

  void read_step(TimeTriggeredStep const& step) {
    auto const& a = *step.action;
    std::unordered_map<Node*, Node*> map;
    for (std::size_t k = 0; k < a.parameters().size(); ++k) {
      map[ef_.make_parameter_reference(a.parameters()[k])] = step.parameters[k];
    }
    // With the anchors mapped to numbers, the step's time points fold to constants: a step
    // starting at 3 with duration 2 has its end at 5, and an end minus 1 becomes 4.
    map[ef_.make_duration_anchor()] = ef_.make_rational_constant(step.duration);
    map[ef_.make_start_anchor()] = ef_.make_rational_constant(step.start);
    map[ef_.make_end_anchor()] = ef_.make_rational_constant(step.start + step.duration);
    model::ExpressionSubstituter subst(env_, map, {}, false);
    std::ostringstream name;
    name << a.name() << "@" << step.start;
    for (Node* e : a.expressions) {
      if ((ef_.is_assign(e) || ef_.is_equals(e)) && ef_.is_duration_anchor(e->child(0))) {
        // The comparison is exact, on rationals. A mismatch is only recorded here, and simulate
        // reports it after looking for clashing effects.
        if (time_of(subst(e->child(1))) != step.duration) failures_.push_back(name.str() + " duration");
        continue;
      }
      if (!ef_.is_temporal_expression(e)) {
        // An expression without an interval has no time of its own; simulate tests it in the final
        // state.
        constraints_.push_back(subst(e));
        continue;
      }
      Node* interval = e->child(0);
      Node* body = subst(e->child(1));
      rational lo = time_of(subst(interval->child(0)));
      if (ef_.is_assign(body)) {
        effects_.push_back({lo, body});
        continue;
      }
      if (ef_.is_point_interval(interval)) {
        conditions_.push_back({POINT, lo, lo, body});
      } else {
        rational hi = time_of(subst(interval->child(1)));
        // Only the lower bound decides. A right-open interval counts as CLOSED because the upper
        // bound is excluded for both kinds.
        bool open = ef_.is_open_interval(interval) || ef_.is_left_open_interval(interval);
        conditions_.push_back({open ? OPEN : CLOSED, lo, hi, body});
      }
    }
  }

  std::string simulate() {
    State state;
    // Order matters when the arguments of a target read a fluent, as they are evaluated in the
    // state built so far. The assigned value is only simplified and reads no state.
    for (Node* assignment : initial_) {
      ExpressionEvaluatorFromMap evaluator(env_, state);
      state[ground_target(evaluator, assignment)] = model::ExpressionSimplifier(env_)(assignment->child(1));
    }
    // Snapshots after the effects of each time point, in time order.
    std::map<rational, std::vector<Node*>> by_time;
    for (auto const& e : effects_) by_time[e.time].push_back(e.assignment);
    std::vector<std::pair<rational, State>> after;
    State before = state;
    State initial = state;
    for (auto const& entry : by_time) {
      // All effects of one instant read the state before it and write to a copy, so their order is
      // irrelevant: with x = 1 and y = 2, assigning y to x and x to y together gives x = 2 and y =
      // 1.
      ExpressionEvaluatorFromMap evaluator(env_, before);
      State next = before;
      std::unordered_map<Node*, int> written;
      for (Node* assignment : entry.second) {
        Node* target = ground_target(evaluator, assignment);
        // Targets are compared by pointer after grounding, so this relies on the factory returning
        // the same node for equal references. Writing the same value twice is a clash too.
        if (++written[target] > 1) {
          std::ostringstream os;
          os << "two effects on " << print_expression{target} << " at " << entry.first;
          return os.str();
        }
        next[target] = evaluator(assignment->child(1));
      }
      after.emplace_back(entry.first, next);
      before = next;
    }
    // The snapshots are in ascending time, so the last match wins. With effects at 2 and 4, the
    // state before 4 is the snapshot of 2, and the state before 2 is the initial one.
    auto state_before = [&](rational const& t) -> State const& {
      State const* s = &initial;
      for (auto const& a : after) {
        if (a.first < t) s = &a.second;
      }
      return *s;
    };
    // Unlike state_before, this includes a snapshot taken exactly at t: with effects at 2 and 4,
    // time 4 gives the snapshot of 4.
    auto state_after = [&](rational const& t) -> State const& {
      State const* s = &initial;
      for (auto const& a : after) {
        if (!(t < a.first)) s = &a.second;
      }
      return *s;
    };
    if (!failures_.empty()) return failures_.front();
    for (auto const& c : conditions_) {
      std::vector<State const*> states;
      states.push_back(c.kind == OPEN ? &state_after(c.lo) : &state_before(c.lo));
      // With effects at 2, 3 and 5, a CLOSED condition from 2 to 5 reads the state before 2 and
      // the snapshots of 2 and 3; an OPEN one reads only those two snapshots. The effect at 5
      // comes too late for both.
      for (auto const& a : after) {
        bool inside = c.kind == OPEN ? (c.lo < a.first && a.first < c.hi)
                                     : (!(a.first < c.lo) && a.first < c.hi);
        if (c.kind != POINT && inside) states.push_back(&a.second);
      }
      for (State const* s : states) {
        if (!holds(*s, c.expression)) {
          std::ostringstream os;
          os << "condition " << print_expression{c.expression} << " fails in [" << c.lo << ", "
             << c.hi << "]";
          return os.str();
        }
      }
    }
    // After the loop over the time points, before holds the final state, or the initial one if
    // there were no effects.
    for (Node* c : constraints_) {
      if (!holds(before, c)) return "constraint fails";
    }
    for (Node* g : goals_) {
      if (!holds(before, g)) {
        std::ostringstream os;
        os << "goal " << print_expression{g} << " fails";
        return os.str();
      }
    }
    return "";
  }

  // Evaluates the arguments but not the fluent itself, so at(r1, place) becomes at(r1, kitchen)
  // when place is kitchen. The result is the key used in State.
  Node* ground_target(ExpressionEvaluatorFromMap& evaluator, Node* assignment) {
    Node* target = assignment->child(0);
    std::vector<Node*> args;
    for (Node* a : target->children()) args.push_back(evaluator(a));
    return ef_.make_fluent_reference(ef_.get_fluent_from_reference(target), args);
  }

  Environment& env_;
  model::ExpressionFactory& ef_;
  model::ProblemInstanceImpl const& problem_;
  std::vector<Node*> initial_;
  std::vector<Node*> goals_;
  std::vector<Node*> constraints_;
  std::vector<Condition> conditions_;
  std::vector<TimedEffect> effects_;
  std::vector<std::string> failures_;
};

}  // namespace testing
}  // namespace ridaz
