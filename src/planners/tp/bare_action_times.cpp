/*
 * Searches a problem's actions for statement times that are plain numbers and throws at the first
 * one found. The walk starts at the problem itself and descends through its user types, since each
 * type scope may hold actions of its own. A statement's interval bounds are tested one by one, and
 * one simplifier serves the whole walk. Returning normally means that nothing was refused.
 */
#include "planners/tp/bare_action_times.hpp"

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/objects/type_scope.hpp"
#include "model/types/user_type.hpp"
#include "model/walkers/expression_simplifier.hpp"

namespace ridaz {

namespace {

// Looks through the whole subtree, so an anchor deep inside a sum counts: `start + 3` names one,
// `1 + 2` does not.
bool names_an_anchor(model::ExpressionFactory& f, Node* time) {
  if (f.is_start_anchor(time) || f.is_end_anchor(time)) return true;
  for (Node* child : time->children()) {
    if (names_an_anchor(f, child)) return true;
  }
  return false;
}

bool is_interval(model::ExpressionFactory& f, Node* n) {
  return f.is_point_interval(n) || f.is_closed_interval(n) || f.is_open_interval(n) ||
         f.is_left_open_interval(n) || f.is_right_open_interval(n);
}

// A bound of the statement's interval that is a number once folded and
// names no anchor; null when there is none. The length a contains asks
// for (`[all] contains [3] q`) is no time.
Node* bare_time(model::ExpressionFactory& f, model::ExpressionSimplifier& fold, Node* statement) {
  if (!f.is_temporal_expression(statement)) return nullptr;
  Node* interval = statement->child(0);
  if (!is_interval(f, interval)) return nullptr;
  for (Node* time : interval->children()) {
    if (names_an_anchor(f, time)) continue;
    // Folding lets a computed bound such as `1 + 2` count as the number 3. The unfolded node is
    // returned, so the error quotes the bound as written. A bound that does not fold to a number
    // passes.
    Node* folded = fold(time);
    if (f.is_integer_constant(folded) || f.is_rational_constant(folded)) return time;
  }
  return nullptr;
}

void refuse_in_scope(std::string const& planner, model::ExpressionFactory& f,
                     model::ExpressionSimplifier& fold, model::TypeScope const& scope) {
  for (auto const& entry : scope.actions) {
    model::ActionImpl const& action = *entry.second;
    for (Node* statement : action.expressions) {
      Node* time = bare_time(f, fold, statement);
      if (time == nullptr) continue;
      InvalidParameterError error(planner);
      error << " does not support a bare time in an action: action ";
      // The path goes before the name, each part followed by a dot: parts A and B with action go
      // print as `A.B.go`.
      for (std::string const& part : action.path()) error << part << ".";
      error << action.name() << ", " << print_expression{statement} << ": "
            << print_expression{time}
            << " is a time of the plan, not a time after the action's start";
      throw error;
    }
  }
  for (auto const& entry : scope.user_types) refuse_in_scope(planner, f, fold, *entry.second);
}

}  // namespace

void refuse_bare_action_times(std::string const& planner, Environment& env,
                              model::ProblemInstanceImpl const& problem) {
  model::ExpressionSimplifier fold(env);
  refuse_in_scope(planner, env.expression_factory, fold, problem);
}

}  // namespace ridaz
