#include "planners/tp/state_operations.hpp"

#include <utility>
#include <vector>

#include "compilers/effect.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expression_factory.hpp"
#include "model/fluent.hpp"
#include "model/print_expression.hpp"
#include "planners/tp/search_state.hpp"
#include "plans/expression_evaluator.hpp"

namespace ridaz {
namespace tp {

namespace {

// The ground target and the new value of one assignment, both read on the
// state as the evaluator sees it.
struct PendingWrite {
  Node* reference;
  Node* value;
};

// Nothing is written here, so a refusal or an exception leaves the state
// as it was. False when the value leaves the fluent's bounds.
bool evaluate_assignment(Environment& env, ExpressionEvaluator& evaluate, Node* assignment,
                         PendingWrite& out) {
  model::ExpressionFactory& factory = env.expression_factory;
  // The record-free reader: this runs for every effect of every successor.
  Node* assign = find_timed_assignment(factory, assignment).assignment;
  if (assign == nullptr) {
    InternalError error("Only assignments can be applied to a temporal state, got ");
    error << print_expression{assignment};
    throw error;
  }
  Node* value = evaluate(assign->child(1));
  Node* reference = assign->child(0);
  std::shared_ptr<model::FluentImpl> fluent = factory.get_fluent_from_reference(reference);
  if (!check_bounds(env, fluent, value)) return false;
  if (reference->num_children != 0) {
    std::vector<Node*> arguments;
    arguments.reserve(reference->num_children);
    for (Node* argument : reference->children()) arguments.push_back(evaluate(argument));
    reference = factory.make_fluent_reference(fluent, arguments);
  }
  out.reference = reference;
  out.value = value;
  return true;
}

}  // namespace

bool check(Environment& env, SearchState const& state, Node* condition,
           std::unordered_map<Node*, unsigned long> const& fluent_index) {
  ExpressionEvaluator evaluate(env, fluent_index, state);
  return check(evaluate, condition);
}

bool check(ExpressionEvaluator& evaluate, Node* condition) {
  Node* result = evaluate(condition);
  model::ExpressionFactory& factory = evaluate.env.expression_factory;
  if (!factory.is_boolean_constant(result)) {
    InternalError error("A boolean constant was expected: ");
    error << print_expression{result};
    throw error;
  }
  return factory.get_boolean_constant(result);
}

bool apply(Environment& env, SearchState& state, Node* effect,
           std::unordered_map<Node*, unsigned long> const& fluent_index) {
  ExpressionEvaluator evaluate(env, fluent_index, state);
  PendingWrite write{nullptr, nullptr};
  if (!env.expression_factory.is_and(effect)) {
    if (!evaluate_assignment(env, evaluate, effect, write)) return false;
    state.override_value(fluent_index, write.reference, write.value);
    return true;
  }
  // Effects of one event are few: a vector searched linearly beats a hash
  // table, and keeps the last write to a target in the first write's place.
  std::vector<PendingWrite> pending;
  pending.reserve(effect->children().size());
  for (Node* assignment : effect->children()) {
    if (!evaluate_assignment(env, evaluate, assignment, write)) return false;
    bool replaced = false;
    for (PendingWrite& earlier : pending) {
      if (earlier.reference == write.reference) {
        earlier.value = write.value;
        replaced = true;
        break;
      }
    }
    if (!replaced) pending.push_back(write);
  }
  for (PendingWrite const& w : pending) state.override_value(fluent_index, w.reference, w.value);
  return true;
}

bool check_bounds(Environment& env, std::shared_ptr<model::FluentImpl> fluent, Node* value) {
  return check_domain(env.expression_factory, value, fluent->type());
}

}  // namespace tp
}  // namespace ridaz
