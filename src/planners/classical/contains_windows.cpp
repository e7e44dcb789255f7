#include "planners/classical/contains_windows.hpp"

#include <utility>

#include "core/errors.hpp"
#include "encoders/tt_validator.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/problem_instance.hpp"
#include "planners/classical/end_conditions.hpp"
#include "planners/classical/problem_with_actions.hpp"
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

[[noreturn]] void refuse_missed(model::ExpressionFactory& f, Node* statement) {
  InternalError error("Search planner's plan misses a contains window, ");
  error << print_expression{statement} << ": once the plan is scheduled, ";
  if (is_window(f, statement)) {
    error << print_expression{statement->child(1)} << " never holds within the window";
  } else {
    error << "the condition of one of its windows never holds within that window";
  }
  throw error;
}

}  // namespace

ContainsWindows::ContainsWindows(Environment& env,
                                 std::shared_ptr<model::ProblemInstanceImpl> problem)
    : EnvObject(env), problem_(std::move(problem)) {
  model::ExpressionFactory& f = env.expression_factory;
  for (Node* statement : problem_->expressions) {
    (holds_window(f, statement) ? windows_ : others_).push_back(statement);
  }
}

ContainsWindows::~ContainsWindows() = default;

std::shared_ptr<Plan> ContainsWindows::checked(std::shared_ptr<Plan> plan) const {
  if (!plan || windows_.empty()) return plan;
  // Scheduled as the caller schedules it, with the same plan-epsilon.
  auto const schedule = std::make_shared<TimeTriggeredPlan>(plan);
  if (TTValidator(env, problem_).check_validity(schedule)) return plan;
  // Each window is judged alone, on the problem without the others, so that
  // the one refused is one the plan misses.
  if (!accepts(schedule, nullptr)) return plan;
  for (Node* window : windows_) {
    if (!accepts(schedule, window)) refuse_missed(env.expression_factory, window);
  }
  // The windows met one by one are met together: each is a test of its own.
  return plan;
}

bool ContainsWindows::accepts(std::shared_ptr<TimeTriggeredPlan> const& schedule,
                              Node* kept) const {
  std::vector<Node*> statements = others_;
  if (kept != nullptr) statements.push_back(kept);
  auto const problem = problem_with_statements(*env.model_factory, *problem_, statements);
  return TTValidator(env, problem).check_validity(schedule);
}

}  // namespace ridaz
