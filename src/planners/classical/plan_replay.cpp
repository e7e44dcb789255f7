#include "planners/classical/plan_replay.hpp"

#include <memory>
#include <string>
#include <utility>

#include "core/errors.hpp"
#include "encoders/tt_validator.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/user_type.hpp"
#include "planners/classical/end_conditions.hpp"
#include "planners/classical/opened_statements.hpp"
#include "planners/classical/problem_with_actions.hpp"
#include "planners/classical/step_time.hpp"
#include "planners/classical/unsupported_features.hpp"
#include "plans/time_triggered_plan.hpp"

namespace ridaz {

namespace {

bool is_window(model::ExpressionFactory& f, Node* statement) {
  return f.is_temporal_expression(statement) && f.is_contains(statement->child(0)) &&
         is_problem_condition(f, statement);
}

// Whether the statement is a window or a quantified block whose body, at
// any depth, holds one.
bool holds_window(model::ExpressionFactory& f, Node* statement) {
  std::vector<Node*> pending{statement};
  while (!pending.empty()) {
    Node* s = pending.back();
    pending.pop_back();
    if (f.is_forall(s)) {
      for (Node* child : s->children()) pending.push_back(child);
    } else if (is_window(f, s)) {
      return true;
    }
  }
  return false;
}

// Whether the one-step view reads the statement of an action other than
// exactly: at a time other than the start or the end, or once within a
// window.
bool read_inexactly(Environment& env, Node* statement) {
  model::ExpressionFactory& f = env.expression_factory;
  if (!f.is_temporal_expression(statement)) return false;
  Node* interval = statement->child(0);
  if (f.is_contains(interval)) return true;
  for (Node* bound : interval->children()) {
    if (!step_time(env, bound).is_anchor()) return true;
  }
  return false;
}

bool reads_inexactly(Environment& env, model::TypeScope const& scope) {
  for (auto const& entry : scope.actions) {
    Node* found = find_opened_statement(env.expression_factory, entry.second->expressions,
                                        [&](Node* s) { return read_inexactly(env, s); });
    if (found != nullptr) return true;
  }
  for (auto const& entry : scope.user_types) {
    if (reads_inexactly(env, *entry.second)) return true;
  }
  return false;
}

}  // namespace

PlanReplay::PlanReplay(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> problem,
                       std::string planner)
    : EnvObject(env), problem_(std::move(problem)), planner_(std::move(planner)) {
  model::ExpressionFactory& f = env.expression_factory;
  for (Node* statement : problem_->expressions) {
    (holds_window(f, statement) ? windows_ : others_).push_back(statement);
  }
}

PlanReplay::~PlanReplay() = default;

bool PlanReplay::step_view_may_differ() const {
  return !windows_.empty() || reads_inexactly(env, *problem_);
}

bool PlanReplay::accepts(std::shared_ptr<Plan> const& plan) {
  // Scheduled as the caller schedules it, with the same plan-epsilon.
  auto schedule = std::dynamic_pointer_cast<TimeTriggeredPlan>(plan);
  if (!schedule) schedule = std::make_shared<TimeTriggeredPlan>(plan);
  if (!judges_) return true;
  try {
    // Made once: its set-up (the scans of the problem, the compilers it
    // needs) depends on the problem alone, and a search may replay many
    // plans. A problem it refuses is refused for every plan.
    if (!validator_) {
      judges_ = false;  // until it is made
      validator_ = std::make_unique<TTValidator>(env, problem_);
      judges_ = true;
    }
    if (validator_->check_validity(schedule)) return true;
  } catch (RidazError const&) {
    return true;
  }
  if (!rejected_) rejected_ = schedule;
  return false;
}

void PlanReplay::refuse_rejected() const {
  if (!rejected_) return;
  TTValidator validator(env, problem_);
  validator.check_validity(rejected_);
  InternalError error(planner_);
  error << " found no plan that the validator accepts: " << validator.rejection();
  throw error;
}

void PlanReplay::refuse_rejected_step_view() const {
  if (!rejected_) return;
  refuse_bare_times_in_actions(planner_, env, *problem_);
  model::ExpressionFactory& f = env.expression_factory;
  // Each window is judged alone, on the problem without the others, so that
  // the one named is one the plan misses.
  if (accepts(rejected_, nullptr)) {
    for (Node* window : windows_) {
      if (accepts(rejected_, window)) continue;
      InternalError error("Search planner's plan misses a contains window, ");
      error << print_expression{window} << ": once the plan is scheduled, ";
      if (is_window(f, window)) {
        error << print_expression{window->child(1)} << " never holds within the window";
      } else {
        error << "the condition of one of its windows never holds within that window";
      }
      throw error;
    }
  }
  refuse_rejected();
}

bool PlanReplay::accepts(std::shared_ptr<TimeTriggeredPlan> const& schedule, Node* kept) const {
  std::vector<Node*> statements = others_;
  if (kept != nullptr) statements.push_back(kept);
  auto const problem = problem_with_statements(*env.model_factory, *problem_, statements);
  return TTValidator(env, problem).check_validity(schedule);
}

}  // namespace ridaz
