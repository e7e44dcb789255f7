#include "encoders/initial_state.hpp"

#include <utility>

#include "compilers/grounding/effect.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "model/walkers/expression_substituter.hpp"

namespace ridaz {

rational time_of(model::ExpressionFactory const& f, Node* n) {
  if (f.is_rational_constant(n)) return f.get_rational_constant(n);
  return rational(f.get_integer_constant(n));
}

Event window_event(model::ExpressionFactory& f, Node* interval, Node* body,
                   unsigned long digits) {
  const bool contains = f.is_contains(interval);
  if (contains) {
    if (interval->num_children > 1 && interval->child(1) != nullptr) {
      throw InternalError("Unsupported contains with duration");
    }
    interval = interval->child(0);
  }
  // A contains window may be a single point; its one bound is both ends.
  const rational lo = round(time_of(f, interval->child(0)), digits);
  const rational hi =
      interval->num_children > 1 ? round(time_of(f, interval->child(1)), digits) : lo;
  const bool start_included = f.is_closed_interval(interval) || f.is_right_open_interval(interval);
  const bool end_included = f.is_closed_interval(interval) || f.is_left_open_interval(interval);
  Event window(lo, hi, body, nullptr, nullptr, start_included, end_included, false);
  window.is_contains = contains;
  return window;
}

void fill_initial_state(std::shared_ptr<model::ProblemInstanceImpl> const& problem,
                        rational horizon, unsigned long digits,
                        std::unordered_map<Node*, Node*>& initial_state,
                        std::vector<Event>& events) {
  Environment& env = problem->env;
  model::ExpressionFactory& f = env.expression_factory;
  // One simplifier for both passes: expressions shared between problem
  // expressions are simplified once.
  model::ExpressionSimplifier simplify(env);
  model::ExpressionSubstituter::Map anchors{{f.make_start_anchor(), f.make_rational_constant(0)}};
  const model::ExpressionSubstituter::Map no_heads;

  std::vector<Node*> conditions;
  // Assignments at the end of the plan: fluent application and value, timed
  // once the end is known.
  std::vector<std::pair<Node*, Node*>> at_end;
  {
    model::ExpressionSubstituter substitute(env, anchors, no_heads, false);
    for (Node* e : problem->expressions) {
      Node* e1 = simplify(substitute(e));
      std::shared_ptr<Effect> effect = get_effect(f, e1, nullptr);
      if (!effect) {
        conditions.push_back(e1);
        continue;
      }
      Node* application = f.make_fluent_reference(effect->fluent, effect->arguments);
      Node* time = effect->time;
      // A statement without a time is an initial value, as `[start]` is.
      if (model::is_initial_value_time(f, time)) {
        initial_state[application] = effect->value;
      } else if (model::is_end_point(f, time)) {
        at_end.emplace_back(application, effect->value);
      } else if (f.is_rational_constant(time) || f.is_integer_constant(time)) {
        const rational t = round(time_of(f, time), digits);
        if (t > horizon) horizon = t;
        events.emplace_back(t, t, effect->value, application, nullptr, true, true, true);
      } else {
        InvalidParameterError error("Unsupported timing for expression: ");
        error << expression_excerpt(e);
        throw error;
      }
    }
  }

  // The end anchor is known only now that the timed initial effects are.
  anchors[f.make_end_anchor()] = f.make_rational_constant(horizon + rational(1));
  model::ExpressionSubstituter substitute(env, anchors, no_heads, false);
  // At the end, as at every instant, the conditions (the goals) read the
  // state before the effects.
  const rational end = round(horizon + rational(1), digits);
  for (auto const& assignment : at_end) {
    events.emplace_back(end, end, simplify(substitute(assignment.second)), assignment.first,
                        nullptr, true, true, true);
  }
  for (Node* e1 : conditions) {
    Node* c = simplify(substitute(e1));
    if (!f.is_temporal_expression(c)) {
      events.emplace_back(rational(0), rational(0), c, nullptr, nullptr, true, true, false);
      continue;
    }
    Node* interval = c->child(0);
    Node* body = c->child(1);
    if (f.is_point_interval(interval)) {
      const rational t = round(time_of(f, interval->child(0)), digits);
      events.emplace_back(t, t, body, nullptr, nullptr, true, true, false);
      continue;
    }
    events.push_back(window_event(f, interval, body, digits));
  }
}

}  // namespace ridaz
