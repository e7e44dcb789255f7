/*
 * Works out which steps of an action cannot happen because of how long they would last. The
 * constructor records the actions whose duration is assigned a value that does not fold to a
 * number, with the durations at which their writes collide; the per-state queries look up that
 * record, and an action absent from it answers false or null. Durations bounded by numbers are
 * judged without a state by never_a_step. Both paths take their collisions from
 * clashing_durations.
 */
#include "planners/classical/step_durations.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "compilers/features/action_duration_bounds.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/mentions_duration.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "planners/classical/step_time.hpp"
#include "plans/expression_evaluator.hpp"

namespace ridaz {

namespace {

// The number a value of the duration is; false for anything else.
bool number_of(model::ExpressionFactory& f, Node* value, rational& number) {
  // An evaluation may give no value; `number` is left as it was when the answer is false.
  if (value == nullptr) return false;
  if (f.is_integer_constant(value)) {
    number = rational(f.get_integer_constant(value));
    return true;
  }
  if (!f.is_rational_constant(value)) return false;
  number = f.get_rational_constant(value);
  return true;
}

}  // namespace

StepDurations::StepDurations(model::ExpressionFactory& f,
                             model::ProblemInstanceImpl const& problem) {
  model::ExpressionSimplifier simplify(f.env);
  for (auto const& entry : problem.actions) {
    // As the plan extraction reads it: the first constraint fixing the
    // duration, when it fixes a number; else the first assignment.
    auto const& statements = entry.second->expressions;
    // Stays null, so that the action is not recorded, when the first constraint folds to a number
    // or when no assignment to the duration exists: `duration == d` alone records nothing.
    Node* assigned = nullptr;
    for (Node* e : statements) {
      if ((!f.is_assign(e) && !f.is_equals(e)) || !f.is_duration_anchor(e->child(0))) continue;
      Node* value = simplify(e->child(1));
      if (f.is_integer_constant(value) || f.is_rational_constant(value)) break;
      for (Node* a : statements) {
        if (f.is_assign(a) && f.is_duration_anchor(a->child(0))) {
          assigned = a->child(1);
          break;
        }
      }
      break;
    }
    if (assigned == nullptr) continue;
    // The clashes do not depend on the state, so they are found once here and only searched per
    // state. The keys are raw pointers, good for as long as the problem's actions live.
    read_.emplace(entry.second.get(), Read{assigned, clashing_durations(f.env, *entry.second)});
  }
}

bool StepDurations::never_a_step(model::ExpressionFactory& f, model::ActionImpl const& action) {
  std::vector<Node*> constraints;
  for (Node* e : action.expressions) {
    if (model::mentions_duration(f, e)) constraints.push_back(e);
  }
  Bound<rational> lower;
  Bound<rational> upper;
  // Bounds that are not all numbers cannot be judged without a state, so the action is not ruled
  // out.
  if (!model::numeric_duration_bounds(f, constraints, lower, upper)) return false;
  if (!model::admits_some_duration(lower, upper)) return true;
  // Only a closed interval of one point fixes the duration; in a range such as [1, 3] a clash at 2
  // still leaves other steps.
  if (lower.strict || upper.strict || lower.value != upper.value) return false;
  std::vector<rational> const clashes = clashing_durations(f.env, action);
  return std::find(clashes.begin(), clashes.end(), lower.value) != clashes.end();
}

bool StepDurations::not_a_step(model::ExpressionFactory& f, model::ActionImpl const* action,
                               ExpressionEvaluator& evaluator) const {
  auto found = read_.find(action);
  if (found == read_.end()) return false;
  rational duration;
  if (!number_of(f, evaluator(found->second.value), duration)) return false;
  if (duration < rational()) return true;
  std::vector<rational> const& clashes = found->second.clashes;
  return std::find(clashes.begin(), clashes.end(), duration) != clashes.end();
}

Node* StepDurations::read_duration(model::ActionImpl const* action) const {
  auto found = read_.find(action);
  return found == read_.end() ? nullptr : found->second.value;
}

bool StepDurations::may_last_zero(model::ActionImpl const* action) const {
  auto found = read_.find(action);
  // False here means that no duration was recorded, not that a step of 0 is impossible.
  if (found == read_.end()) return false;
  std::vector<rational> const& clashes = found->second.clashes;
  return std::find(clashes.begin(), clashes.end(), rational()) == clashes.end();
}

std::vector<rational> clashing_durations(Environment& env, model::ActionImpl const& action) {
  model::ExpressionFactory& f = env.expression_factory;
  // (assigned application, time) of every assignment the view places; an
  // assignment without a time happens at the start.
  std::vector<std::pair<Node*, StepTime>> writes;
  for (Node* e : action.expressions) {
    Node* body = f.is_temporal_expression(e) ? e->child(1) : e;
    if (!f.is_assign(body) || f.is_duration_anchor(body->child(0))) continue;
    StepTime time{StepTime::START, std::nullopt};
    if (body != e) {
      Node* interval = e->child(0);
      if (!f.is_point_interval(interval)) continue;  // refused by the view
      time = step_time(env, interval->child(0));
      if (!time.placed()) continue;
    }
    writes.emplace_back(body->child(0), time);
  }
  std::vector<rational> clashes;
  if (writes.size() < 2) return clashes;
  // Brings the writes to one reference together, compared by node address; the order of the
  // groups, and so of the result, carries no meaning.
  std::stable_sort(writes.begin(), writes.end(),
                   [](auto const& a, auto const& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < writes.size(); ++i) {
    for (std::size_t j = i + 1; j < writes.size() && writes[j].first == writes[i].first; ++j) {
      StepTime const& a = writes[i].second;
      StepTime const& b = writes[j].second;
      // Two times from the same anchor keep their distance whatever the duration, so they give no
      // duration to avoid.
      if (a.anchor == b.anchor) continue;
      StepTime const& from_start = a.anchor == StepTime::START ? a : b;
      StepTime const& from_end = a.anchor == StepTime::START ? b : a;
      // start + s is end + e where the duration is s - e.
      rational const duration = from_start.from_start(rational()) - from_end.from_start(rational());
      // `start` and `end + 1` would meet at 0 - 1 = -1, which no step lasts; `start + 2` and `end
      // - 1` meet at 2 - (-1) = 3, which is kept.
      if (duration < rational()) continue;
      if (std::find(clashes.begin(), clashes.end(), duration) == clashes.end()) {
        clashes.push_back(duration);
      }
    }
  }
  return clashes;
}

}  // namespace ridaz
