/*
 * Stops planning on problem features that a search does not model, by throwing at the first one
 * found and returning normally when there is none. The checks on increments, timed durations and
 * bare times share one pattern: the problem is passed as the outermost type scope, the actions of
 * a scope are searched in order, and the same function then recurses into its user types. The
 * metrics check looks at the problem's metric list alone. Increments and metrics raise
 * InternalError, while durations and bare times raise InvalidParameterError with the planner's
 * name in front. Nothing is remembered between calls, so the checks can run in any order.
 */
#include "planners/classical/unsupported_features.hpp"

#include <string>
#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/mentions_duration.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/user_type.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "planners/classical/opened_statements.hpp"
#include "planners/classical/step_time.hpp"

namespace ridaz {

namespace {

char const* const kIncrements = "Increase and decrease effects are not supported: ";

}  // namespace

bool is_increment(model::ExpressionFactory& f, Node* statement) {
  // Child 0 of a temporal expression is its interval and child 1 its body, so [3] x += 1 is judged
  // by x += 1. One level of timing is unwrapped.
  Node* body = f.is_temporal_expression(statement) ? statement->child(1) : statement;
  return f.is_increase(body) || f.is_decrease(body);
}

void refuse_increment(model::ActionImpl const& action, Node* statement) {
  InternalError error(kIncrements);
  error << "in action " << action.name() << " effect " << print_expression{statement};
  throw error;
}

void refuse_problem_increment(Node* statement) {
  InternalError error(kIncrements);
  error << "in the problem's effect " << print_expression{statement};
  throw error;
}

namespace {

// The first increment among the statements, a quantified block standing
// for the statements of its body.
Node* first_increment(model::ExpressionFactory& f, model::ExpressionSet const& statements) {
  return find_opened_statement(f, statements,
                               [&](Node* statement) { return is_increment(f, statement); });
}

// The recursion covers actions at any depth of nesting and ends at scopes without user types. The
// refusal throws, so the first match ends the whole walk.
void refuse_increments_in(model::ExpressionFactory& f, model::TypeScope const& scope) {
  for (auto const& entry : scope.actions) {
    if (Node* found = first_increment(f, entry.second->expressions)) {
      refuse_increment(*entry.second, found);
    }
  }
  for (auto const& entry : scope.user_types) refuse_increments_in(f, *entry.second);
}

}  // namespace

void refuse_increments(model::ExpressionFactory& f, model::ProblemInstanceImpl const& problem) {
  // Processes change numbers continuously; such a problem is refused for
  // its processes, the larger thing it asks for.
  if (problem.has_processes()) return;
  // The refusal does not return, so the type scopes are searched only when the problem's own
  // statements hold no increment.
  if (Node* found = first_increment(f, problem.expressions)) refuse_problem_increment(found);
  refuse_increments_in(f, problem);
}

namespace {

// Whether the statement is timed and its body mentions the duration.
bool is_timed_duration(model::ExpressionFactory& f, Node* statement) {
  // Only the body counts: a duration mentioned in the interval's bounds does not make the
  // statement a duration constraint.
  return f.is_temporal_expression(statement) && model::mentions_duration(f, statement->child(1));
}

// The statement must be a temporal expression, because its child 1 is printed as a model of the
// untimed form: for [start] duration >= 1 the message suggests duration >= 1.
[[noreturn]] void refuse_timed_duration(std::string const& planner, model::ExpressionFactory& f,
                                        model::ActionImpl const& action, Node* statement) {
  // "Only" when no untimed constraint gives the duration as well.
  bool const only = find_opened_statement(f, action.expressions, [&](Node* s) {
                      return !f.is_temporal_expression(s) && model::mentions_duration(f, s);
                    }) == nullptr;
  // Both cases are refused and differ in wording alone: [start] duration >= 1 by itself reads
  // "only", and with an untimed duration <= 5 beside it "partly".
  InvalidParameterError error(planner);
  error << " does not support durations given by conditions: action " << action.name()
        << ": its duration is given " << (only ? "only" : "partly") << " by a condition ("
        << print_expression{statement} << "); " << planner
        << " takes an action's duration from its untimed duration constraints, such as "
        << print_expression{statement->child(1)};
  throw error;
}

void refuse_timed_durations_in(std::string const& planner, model::ExpressionFactory& f,
                               model::TypeScope const& scope) {
  for (auto const& entry : scope.actions) {
    Node* found = find_opened_statement(f, entry.second->expressions,
                                        [&](Node* s) { return is_timed_duration(f, s); });
    if (found != nullptr) refuse_timed_duration(planner, f, *entry.second, found);
  }
  for (auto const& entry : scope.user_types) refuse_timed_durations_in(planner, f, *entry.second);
}

}  // namespace

void refuse_durations_given_by_conditions(std::string const& planner, model::ExpressionFactory& f,
                                          model::ProblemInstanceImpl const& problem) {
  refuse_timed_durations_in(planner, f, problem);
}

namespace {

// The first bound of the statement's interval that names no anchor, or null.
Node* bare_time(model::ExpressionFactory& f, Node* statement) {
  if (!f.is_temporal_expression(statement)) return nullptr;
  Node* interval = statement->child(0);
  // A contains node wraps the interval it applies to. Without this step the loop below would visit
  // the interval itself as if it were a bound.
  if (f.is_contains(interval)) interval = interval->child(0);
  // One bare bound is enough: [start, 5] passes its first bound and returns 5.
  for (Node* bound : interval->children()) {
    if (!names_an_anchor(f, bound)) return bound;
  }
  return nullptr;
}

void refuse_bare_times_in(std::string const& planner, Environment& env,
                          model::TypeScope const& scope) {
  model::ExpressionFactory& f = env.expression_factory;
  for (auto const& entry : scope.actions) {
    // The predicate tells which statement matches but not which bound, so bare_time is called
    // again for the message; it cannot return null there, since the found statement satisfied the
    // predicate.
    Node* found = find_opened_statement(f, entry.second->expressions,
                                        [&](Node* s) { return bare_time(f, s) != nullptr; });
    if (found == nullptr) continue;
    InvalidParameterError error(planner);
    error << " does not support a bare time in an action: action ";
    // Each enclosing part is followed by a dot, so a path of T gives T.a0 and an empty path plain
    // a0.
    for (std::string const& part : entry.second->path()) error << part << ".";
    error << entry.second->name() << ", " << print_expression{found} << ": "
          << print_expression{model::ExpressionSimplifier(env)(bare_time(f, found))}
          << " is a time of the plan, not a time after the action's start";
    throw error;
  }
  for (auto const& entry : scope.user_types) {
    refuse_bare_times_in(planner, env, *entry.second);
  }
}

}  // namespace

void refuse_bare_times_in_actions(std::string const& planner, Environment& env,
                                  model::ProblemInstanceImpl const& problem) {
  refuse_bare_times_in(planner, env, problem);
}

void refuse_metrics(std::string const& planner, model::ProblemInstanceImpl const& problem) {
  if (problem.metrics().empty()) return;
  // Only the first metric is named, even when the problem has several. The check above ensures
  // that there is one.
  model::PlanQualityMetric const& metric = *problem.metrics().front();
  InternalError error(planner);
  error << " does not support metrics: the problem asks to ";
  // The kind decides which class the metric is cast to, so a kind must be paired with its own
  // class for the expression to be read correctly.
  switch (metric.kind) {
    case model::MINIMIZE_MAKESPAN:
      error << "minimize the makespan";
      break;
    case model::MINIMIZE_ACTION_COST:
      error << "minimize the cost of its actions";
      break;
    case model::MINIMIZE_EXPRESSION_ON_FINAL_VALUE:
      error << "minimize the final value of "
            << print_expression{
                   static_cast<model::MinimizeExpressionOnFinalValue const&>(metric).expression};
      break;
    case model::MAXIMIZE_EXPRESSION_ON_FINAL_VALUE:
      error << "maximize the final value of "
            << print_expression{
                   static_cast<model::MaximizeExpressionOnFinalValue const&>(metric).expression};
      break;
  }
  // The throw stands after the switch, so a metric is refused whatever its kind.
  throw error;
}

}  // namespace ridaz
