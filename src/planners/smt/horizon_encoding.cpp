// The formula of the plans of one horizon: time order, problem expressions,
// action occurrences, frame axioms, and either the plain end constraints or
// the abstract step (modification, concrete goal, density), then the type
// constraints; and the objectives of the problem's metrics.

#include "compilers/grounding/effect.hpp"
#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/first_node.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/objects/action.hpp"
#include "model/objects/metrics.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/type.hpp"
#include "model/walkers/expression_simplifier.hpp"
#include "planners/smt/smt_planner.hpp"

namespace ridaz {

namespace {

// The time points that bound a timed problem expression: the point of a
// point interval, else the lower bound when the upper one is the end anchor
// and the upper bound otherwise. A contains node is read through its
// interval. Null for a point at the end anchor.
Node* bounding_point(model::ExpressionFactory& ef, Node* e) {
  Node* interval = e->child(0);
  if (ef.is_contains(interval)) interval = interval->child(0);
  if (ef.is_point_interval(interval)) {
    Node* p = interval->child(0);
    return model::is_end_point(ef, p) ? nullptr : p;
  }
  return model::is_end_point(ef, interval->child(1)) ? interval->child(0) : interval->child(1);
}

// An action's statement as the encoding reads it. A condition without a
// time is read at the action's start, before the effects of that instant,
// exactly as `[start]` reads it (as translated alone, it would read the
// state those effects leave). An assignment keeps its own reading: an
// untimed effect happens at the start, and a duration assigned from the
// state reads the state before the start; a statement that reads no fluent
// reads no state, and one made of timed parts reads each at its time.
Node* timed_statement(model::ExpressionFactory& ef, Node* x) {
  if (ef.is_temporal_expression(x)) return x;
  auto timed_or_assigning = [&ef](Node* n) {
    return ef.is_assign(n) || ef.is_temporal_expression(n);
  };
  if (model::first_node(x, timed_or_assigning) != nullptr) return x;
  if (model::first_node(x, [&ef](Node* n) { return ef.is_fluent_reference(n); }) == nullptr) {
    return x;
  }
  return ef.make_temporal_expression(ef.make_point_interval(ef.make_start_anchor()), x);
}

}  // namespace

void SmtPlanner::encode(unsigned long h, SolverPtr& solver, model::ExpressionSimplifier& simplifier,
                        bool abstract) {
  smt::SmtFactory& F = factory_;
  unsigned long n = abstract ? h : h - 1;
  for (unsigned long i = 0; i < n; ++i) solver->add_assertion(F.make_lt(t(i), t(i + 1)));
  for (Node* e : problem->expressions) {
    if (replaced_initial_values_.count(e) != 0) continue;
    solver->add_assertion(to_smt(nullptr, simplifier(e), 0, 0, 0, h, abstract));
  }
  model::ExpressionFactory& ef = env.expression_factory;
  for (auto const& entry : problem->actions) {
    ActionPtr const& a = entry.second;
    auto const guard = read_guards_.find(a.get());
    std::vector<Node*> statements;
    for (Node* e : a->expressions) statements.push_back(timed_statement(ef, simplifier(e)));
    for (unsigned long i = 1; i <= n; ++i) {
      std::vector<Node*> body;
      for (Node* x : statements) body.push_back(to_smt(a, x, i, i, i, h, abstract));
      if (guard != read_guards_.end()) body.push_back(to_smt(a, guard->second, i, i, i, h, abstract));
      solver->add_assertion(F.make_imply(action(a, i), F.make_and(body)));
    }
  }
  encode_frame_axioms(h, solver, abstract);
  if (abstract) {
    encode_mod_formula(h, solver, true);
    encode_concrete_goal(h, simplifier);
    encode_density_formula(h, solver);
  } else {
    encode_plan_end(h, solver, simplifier);
  }
  // By index: the list is the planner's and only grows.
  for (std::size_t k = 0; k < type_constraints_.size(); ++k) solver->add_assertion(type_constraints_[k]);
}

namespace {

// The latest time points of one step of an action, as the validator counts
// them into the plan's horizon: its end, its effects' times and its
// interval conditions' upper bounds (a condition at a point is not one).
std::vector<Node*> horizon_points(model::ExpressionFactory& ef, model::ActionImpl const& a,
                                  model::ExpressionSimplifier& simplifier) {
  std::vector<Node*> points{ef.make_end_anchor()};
  for (Node* e : a.expressions) {
    Node* x = simplifier(e);
    if (!ef.is_temporal_expression(x)) continue;
    Node* interval = x->child(0);
    if (ef.is_point_interval(interval)) {
      if (is_effect_statement(ef, x->child(1))) points.push_back(interval->child(0));
    } else if (!ef.is_contains(interval) && interval->num_children > 1) {
      points.push_back(interval->child(1));
    }
  }
  return points;
}

}  // namespace

void SmtPlanner::encode_plan_end(unsigned long h, SolverPtr& solver,
                                 model::ExpressionSimplifier& simplifier) {
  model::ExpressionFactory& ef = env.expression_factory;
  smt::SmtFactory& F = factory_;
  Node* one = F.make_rational_constant(rational(1));
  // The plan ends 1 after its horizon: the latest of its happenings and of
  // the problem's own timed effects, 0 when there are none. Exactly there:
  // a later end would read the problem's timed conditions before the end
  // effects that the plan's replay puts before them. A step's candidate is
  // 0 while no action starts there, so that no disjunct asks the solver to
  // start one.
  Node* zero = F.make_rational_constant(rational(0));
  Node* last = t(h - 1);
  std::vector<Node*> after{F.make_ge(last, one)};
  std::vector<Node*> at{F.make_equals(last, one)};
  auto see = [&](Node* active, Node* x) {
    Node* value = F.make_plus(active == nullptr ? x : F.make_ite(active, x, zero), one);
    after.push_back(F.make_ge(last, value));
    at.push_back(F.make_equals(last, value));
  };
  for (Node* e : problem->expressions) {
    if (replaced_initial_values_.count(e) != 0) continue;
    Node* x = simplifier(e);
    if (!ef.is_temporal_expression(x) || !is_effect_statement(ef, x->child(1))) continue;
    Node* point = x->child(0)->child(0);
    if (!model::is_end_point(ef, point)) see(nullptr, to_smt(nullptr, point, 0, 0, 0, h, false));
  }
  for (auto const& entry : problem->actions) {
    ActionPtr const& a = entry.second;
    std::vector<Node*> const points = horizon_points(ef, *a, simplifier);
    for (unsigned long i = 1; i < h; ++i) {
      for (Node* p : points) see(action(a, i), to_smt(a, p, i, i, i, h, false));
    }
  }
  solver->add_assertion(F.make_and(after));
  solver->add_assertion(F.make_or(at));
}

void SmtPlanner::encode_concrete_goal(unsigned long h, model::ExpressionSimplifier& simplifier) {
  model::ExpressionFactory& ef = env.expression_factory;
  smt::SmtFactory& F = factory_;
  Node* last = t(h - 1);
  std::vector<Node*> goal;
  for (Node* e : problem->expressions) {
    if (!ef.is_temporal_expression(e)) continue;
    Node* interval = e->child(0);
    if (ef.is_point_interval(interval) && model::is_end_point(ef, interval->child(0))) {
      goal.push_back(to_smt(nullptr, simplifier(e->child(1)), h - 1, 0, h - 1, h, true));
      continue;
    }
    Node* x = bounding_point(ef, e);
    goal.push_back(F.make_lt(to_smt(nullptr, x, 0, 0, 0, h, true), last));
  }
  for (auto const& entry : problem->actions) {
    ActionPtr const& a = entry.second;
    for (unsigned long i = 1; i < h; ++i) {
      goal.push_back(F.make_imply(action(a, i), F.make_lt(F.make_plus(t(i), dur(a, i)), last)));
    }
  }
  concrete_goal_ = F.make_and(goal);
}

void SmtPlanner::encode_density_formula(unsigned long h, SolverPtr& solver) {
  smt::SmtFactory& F = factory_;
  std::vector<Node*> steps;
  for (unsigned long i = 1; i < h; ++i) {
    std::vector<Node*> events(step_causes_[i]);
    for (auto const& entry : problem->actions) events.push_back(action(entry.second, i));
    steps.push_back(F.make_or(events));
  }
  solver->add_assertion(F.make_imply(F.make_not(concrete_goal_), F.make_and(steps)));
}

namespace {

bool is_numeric(std::shared_ptr<model::TypeBase> const& type) {
  return type->is_integer() || type->is_rational();
}

[[noreturn]] void refuse_objective(char const* text, std::shared_ptr<model::TypeBase> const& type,
                                   Node* expression) {
  InternalError error(text);
  error << type << ": " << print_expression{expression};
  throw error;
}

}  // namespace

bool SmtPlanner::encode_optimization_objectives(unsigned long h,
                                                std::shared_ptr<smt::SmtOptimizer>& optimizer,
                                                model::ExpressionSimplifier& simplifier) {
  model::ExpressionFactory& ef = env.expression_factory;
  smt::SmtFactory& F = factory_;
  for (auto const& metric : problem->metrics()) {
    switch (metric->kind) {
      case model::MINIMIZE_MAKESPAN: {
        optimizer->add_minimization_objective(t(h - 1));
        Node* v = F.make_fresh_variable(F.real_type(), nullptr);
        for (auto const& entry : problem->actions) {
          optimizer->assert_soft(F.make_not(action(entry.second, h)), F.make_integer_constant(1),
                                 F.get_variable_name(v));
        }
        optimizer->add_minimization_objective(v);
        return true;
      }
      case model::MINIMIZE_ACTION_COST: {
        auto const& costs = static_cast<model::MinimizeActionCost const&>(*metric).costs;
        std::vector<Node*> terms;
        std::vector<std::pair<Node*, Node*>> soft;
        bool all_constant = true;
        for (auto const& entry : costs) {
          ActionPtr const& a = entry.first;
          Node* c = entry.second;
          auto type = env.type_checker(c);
          if (!is_numeric(type)) refuse_objective("Impossible to minimize cost of type ", type, c);
          if (!ef.is_rational_constant(c) && !ef.is_integer_constant(c)) all_constant = false;
          for (unsigned long k = 1; k <= h; ++k) {
            Node* x = to_smt(a, c, k, k, k, h, true);
            terms.push_back(F.make_ite(action(a, k), x, F.make_integer_constant(0)));
            soft.emplace_back(F.make_not(action(a, k)), x);
          }
        }
        if (!all_constant) {
          optimizer->add_minimization_objective(F.make_plus(terms));
        } else {
          Node* v = F.make_fresh_variable(F.real_type(), nullptr);
          for (auto const& s : soft) optimizer->assert_soft(s.first, s.second, F.get_variable_name(v));
          optimizer->add_minimization_objective(v);
        }
        return true;
      }
      case model::MINIMIZE_EXPRESSION_ON_FINAL_VALUE:
      case model::MAXIMIZE_EXPRESSION_ON_FINAL_VALUE: {
        bool minimize = metric->kind == model::MINIMIZE_EXPRESSION_ON_FINAL_VALUE;
        Node* x = minimize ? static_cast<model::MinimizeExpressionOnFinalValue const&>(*metric).expression
                           : static_cast<model::MaximizeExpressionOnFinalValue const&>(*metric).expression;
        auto type = env.type_checker(x);
        if (!is_numeric(type)) {
          refuse_objective(minimize ? "Impossible to minimize objective of type "
                                    : "Impossible to maximize objective of type ",
                           type, x);
        }
        Node* term = to_smt(nullptr, simplifier(x), h - 1, h - 1, h - 1, h, false);
        if (minimize) {
          optimizer->add_minimization_objective(term);
        } else {
          optimizer->add_maximization_objective(term);
        }
        break;
      }
      default:
        break;
    }
  }
  return false;
}

}  // namespace ridaz
