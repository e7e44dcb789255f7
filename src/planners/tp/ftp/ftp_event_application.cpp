// Checking and applying one event on a fresh successor state, and the test
// of an action's start conditions.

#include <memory>
#include <vector>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/fluent.hpp"
#include "planners/tp/ftp/ftp_planner.hpp"
#include "planners/tp/state_operations.hpp"
#include "plans/expression_evaluator.hpp"

namespace ridaz {
namespace tp {
namespace ftp {

namespace {

Node* body(Event const* e) { return e->expression()->child(1); }

// The values of a simulated effect, computed on the state as it is now;
// one value per fluent it declares, none of them null.
std::vector<Node*> simulate(model::SimulatedEffectImpl const& se, tp::SearchState const& state,
                            std::unordered_map<Node*, unsigned long> const& index) {
  std::vector<Node*> values = se.function(&state, index, std::vector<Node*>());
  if (values.size() != se.fluents.size()) {
    InternalError error("Simulated effect returned ");
    error << values.size() << " values, expected " << se.fluents.size();
    throw error;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] == nullptr) {
      InternalError error("Simulated effect returned no value for ");
      error << print_expression{se.fluents[i]};
      throw error;
    }
  }
  return values;
}

// Writes simulated values reference by reference; false at the first one
// outside its fluent's bounds.
bool write_simulated(Environment& env, model::SimulatedEffectImpl const& se,
                     std::vector<Node*> const& values, tp::SearchState& state,
                     std::unordered_map<Node*, unsigned long> const& index) {
  model::ExpressionFactory& f = env.expression_factory;
  for (std::size_t i = 0; i < values.size(); ++i) {
    Node* reference = se.fluents[i];
    if (!check_bounds(env, f.get_fluent_from_reference(reference), values[i])) return false;
    state.override_value(index, reference, values[i]);
  }
  return true;
}

}  // namespace

FtpPlanner::StartTest const& FtpPlanner::condition_test(Node* condition) {
  auto found = condition_tests_.find(condition);
  if (found != condition_tests_.end()) return found->second;
  return condition_tests_.emplace(condition, make_start_test({condition})).first->second;
}

bool FtpPlanner::holds(tp::SearchState const& state, Node* condition,
                       std::unique_ptr<ExpressionEvaluator>* evaluator) {
  StartTest const& test = condition_test(condition);
  bool literal_only = test.rest.empty() && !test.never;
  if (literal_only) {
    for (auto const& literal : test.literals) {
      Node* value = state.value(literal.first);
      // An unset value goes to the evaluator, which reports it.
      if (value == nullptr) {
        literal_only = false;
        break;
      }
      if (value != literal.second) return false;
    }
  }
  if (literal_only) return true;
  if (evaluator == nullptr) {
    ExpressionEvaluator evaluate(env, interpretation_, state);
    return check(evaluate, condition);
  }
  if (!*evaluator) evaluator->reset(new ExpressionEvaluator(env, interpretation_, state));
  return check(**evaluator, condition);
}

CompiledEffect const& FtpPlanner::compiled_effect(Event const* event) {
  auto found = compiled_effects_.find(event);
  if (found == compiled_effects_.end()) {
    found = compiled_effects_.emplace(event, CompiledEffect(env, body(event), interpretation_)).first;
  }
  return found->second;
}

bool FtpPlanner::conditions_hold(tp::SearchState const& state, ConditionSet const& active) {
  // One evaluator, made only when a condition needs it, serves them all:
  // none of them changes the state.
  std::unique_ptr<ExpressionEvaluator> evaluator;
  for (Event* e : active) {
    if (!holds(state, body(e), &evaluator)) return false;
  }
  return true;
}

template <class T>
bool FtpPlanner::apply_event(SearchState<T>& state, Event* event) {
  model::ExpressionFactory& f = env.expression_factory;
  if (event->kind() == CONDITION) {
    if (event->is_durative_condition(f)) {
      auto opening = state.active_conditions_.find(event->start_time_point());
      if (event->start_time_point() != nullptr && opening != state.active_conditions_.end()) {
        // Closing a condition in force, whichever its right end.
        if (!holds(state, body(event), nullptr)) return false;
        state.active_conditions_.erase(opening);
        return true;
      }
      // Opening: an open left end does not need the condition at its point.
      if (!event->is_left_open_condition(f) && !holds(state, body(event), nullptr)) {
        return false;
      }
      state.active_conditions_.insert(event);
      return true;
    }
    return holds(state, body(event), nullptr);
  }
  if (!event->is_effect_like()) {
    InternalError error("Only conditions and effects can be applied, got ");
    error << *event;
    throw error;
  }

  if (!conditions_hold(state, state.active_conditions_)) return false;
  model::SimulatedEffectImpl const* se = event->simulated_effect_ptr();
  std::vector<Node*> simulated;
  // Simulated values are computed on the state before the event's own
  // assignments, and override them where both write one fluent.
  if (se != nullptr) simulated = simulate(*se, state, interpretation_);
  if (event->kind() == EFFECT && !compiled_effect(event).apply(env, state)) {
    return false;
  }
  if (se != nullptr && !write_simulated(env, *se, simulated, state, interpretation_)) {
    return false;
  }
  return conditions_hold(state, state.active_conditions_);
}

template <class T>
SearchState<T>* FtpPlanner::check_and_apply(SearchState<T>* state, Event* event) {
  std::unique_ptr<SearchState<T>> owned(state);
  if (!apply_event(*state, event)) return nullptr;
  return owned.release();
}

template <class T>
bool FtpPlanner::is_applicable(SearchState<T> const* state,
                               std::shared_ptr<model::ActionImpl> action) {
  std::vector<Node*> const* known = start_conditions_of(*action);
  std::vector<Node*> computed;
  if (known == nullptr) computed = compute_start_conditions(*action);
  std::vector<Node*> const& conditions = known != nullptr ? *known : computed;
  if (conditions.empty()) return true;
  ExpressionEvaluator evaluate(env, interpretation_, *state);
  for (Node* condition : conditions) {
    if (!check(evaluate, condition)) return false;
  }
  return true;
}

template bool FtpPlanner::apply_event<double>(SearchState<double>&, Event*);
template bool FtpPlanner::apply_event<rational>(SearchState<rational>&, Event*);
template SearchState<double>* FtpPlanner::check_and_apply<double>(SearchState<double>*, Event*);
template SearchState<rational>* FtpPlanner::check_and_apply<rational>(SearchState<rational>*,
                                                                      Event*);
template bool FtpPlanner::is_applicable<double>(SearchState<double> const*,
                                                std::shared_ptr<model::ActionImpl>);
template bool FtpPlanner::is_applicable<rational>(SearchState<rational> const*,
                                                  std::shared_ptr<model::ActionImpl>);

}  // namespace ftp
}  // namespace tp
}  // namespace ridaz
