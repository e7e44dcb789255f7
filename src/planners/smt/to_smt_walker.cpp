#include "planners/smt/to_smt_walker.hpp"

#include <algorithm>
#include <utility>

#include "core/errors.hpp"
#include "core/log.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/action.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/function_value.hpp"
#include "planners/smt/smt_planner.hpp"

namespace ridaz {

ToSmtWalker::ToSmtWalker(SmtPlanner& planner, Environment& env, smt::SmtFactory& smt_factory,
                         std::shared_ptr<model::ActionImpl> action, unsigned long state_step,
                         unsigned long occurrence_step, unsigned long argument_step,
                         unsigned long horizon, bool abstract_step)
    : model::ExpressionWalker<Node*>(env),
      planner(planner),
      expr_factory(env.expression_factory),
      free_vars(env),
      smt_factory(smt_factory),
      action(std::move(action)),
      state_step(state_step),
      occurrence_step(occurrence_step),
      argument_step(argument_step),
      horizon(horizon),
      abstract_step(abstract_step) {}

ToSmtWalker::~ToSmtWalker() {}

Node* ToSmtWalker::operand(Node* n, std::size_t i) const {
  Node* f = memoized_value(n->child(i));
  if (f == nullptr) {
    InternalError error("Found an expression with no formula inside ");
    error << print_expression{n};
    throw error;
  }
  return f;
}

template <class Make>
Node* ToSmtWalker::fold(Node* n, Node* neutral, Make make) const {
  // Without operands the neutral element stands for the empty operation.
  if (n->num_children == 0) return neutral;
  Node* f = operand(n, 0);
  for (std::size_t k = 1; k < n->num_children; ++k) f = make(f, operand(n, k));
  return f;
}

Node* ToSmtWalker::walk_and(Node* n) const {
  return fold(n, smt_factory.make_boolean_constant(true),
              [this](Node* a, Node* b) { return smt_factory.make_and(a, b); });
}
Node* ToSmtWalker::walk_or(Node* n) const {
  return fold(n, smt_factory.make_boolean_constant(false),
              [this](Node* a, Node* b) { return smt_factory.make_or(a, b); });
}
Node* ToSmtWalker::walk_times(Node* n) const {
  return fold(n, smt_factory.make_rational_constant(1),
              [this](Node* a, Node* b) { return smt_factory.make_times(a, b); });
}
Node* ToSmtWalker::walk_plus(Node* n) const {
  return fold(n, smt_factory.make_rational_constant(0),
              [this](Node* a, Node* b) { return smt_factory.make_plus(a, b); });
}

Node* ToSmtWalker::walk_not(Node* n) const { return smt_factory.make_not(operand(n, 0)); }

#define RIDAZ_TO_SMT_BINARY(walk, make)                           \
  Node* ToSmtWalker::walk(Node* n) const {                        \
    return smt_factory.make(operand(n, 0), operand(n, 1));        \
  }
RIDAZ_TO_SMT_BINARY(walk_imply, make_imply)
RIDAZ_TO_SMT_BINARY(walk_iff, make_iff)
RIDAZ_TO_SMT_BINARY(walk_equals, make_equals)
RIDAZ_TO_SMT_BINARY(walk_lt, make_lt)
RIDAZ_TO_SMT_BINARY(walk_le, make_le)
RIDAZ_TO_SMT_BINARY(walk_gt, make_gt)
RIDAZ_TO_SMT_BINARY(walk_ge, make_ge)
RIDAZ_TO_SMT_BINARY(walk_div, make_div)
RIDAZ_TO_SMT_BINARY(walk_minus, make_minus)
#undef RIDAZ_TO_SMT_BINARY

#define RIDAZ_TO_SMT_REFUSED(walk, text) \
  Node* ToSmtWalker::walk(Node*) const { throw InternalError(text); }
RIDAZ_TO_SMT_REFUSED(walk_sqrt, "Sqrt operator is not supported")
RIDAZ_TO_SMT_REFUSED(walk_in, "Set operators are not supported")
RIDAZ_TO_SMT_REFUSED(walk_subset, "Set operators are not supported")
RIDAZ_TO_SMT_REFUSED(walk_union, "Set operators are not supported")
RIDAZ_TO_SMT_REFUSED(walk_intersection, "Set operators are not supported")
RIDAZ_TO_SMT_REFUSED(walk_difference, "Set operators are not supported")
RIDAZ_TO_SMT_REFUSED(walk_increase, "Increase operator is not supported")
RIDAZ_TO_SMT_REFUSED(walk_decrease, "Decrease operator is not supported")
RIDAZ_TO_SMT_REFUSED(walk_time, "#t is not supported")
RIDAZ_TO_SMT_REFUSED(walk_dot, "The model is assumed to be flat")
RIDAZ_TO_SMT_REFUSED(walk_forall, "Forall is not supported")
RIDAZ_TO_SMT_REFUSED(walk_set_constant, "Sets are not supported")
RIDAZ_TO_SMT_REFUSED(walk_unresolved_symbol, "The model is assumed to be resolved")
RIDAZ_TO_SMT_REFUSED(walk_label_reference, "Label is not supported")
RIDAZ_TO_SMT_REFUSED(walk_action_status_is, "Action status is not supported")
// An in-assignment has no formula of its own; refusing it keeps a null
// formula away from the makers and the solver.
RIDAZ_TO_SMT_REFUSED(walk_in_assign, "In-assignments are not supported")
#undef RIDAZ_TO_SMT_REFUSED

// Read by the enclosing temporal expression, which translates the bounds.
Node* ToSmtWalker::walk_interval(Node*) const { return nullptr; }
Node* ToSmtWalker::walk_contains(Node*) const { return nullptr; }

Node* ToSmtWalker::walk_true(Node*) const { return smt_factory.make_boolean_constant(true); }
Node* ToSmtWalker::walk_false(Node*) const { return smt_factory.make_boolean_constant(false); }

Node* ToSmtWalker::walk_rational_constant(Node* n) const {
  return smt_factory.make_rational_constant(expr_factory.get_rational_constant(n));
}

Node* ToSmtWalker::walk_integer_constant(Node* n) const {
  return smt_factory.make_rational_constant(rational(expr_factory.get_integer_constant(n)));
}

Node* ToSmtWalker::walk_instance_reference(Node* n) const {
  return planner.instance(expr_factory.get_instance_from_reference(n));
}

Node* ToSmtWalker::walk_parameter_reference(Node* n) const {
  return planner.parameter(expr_factory.get_parameter_from_reference(n), occurrence_step);
}

Node* ToSmtWalker::last_time_point() const {
  if (horizon == 0) throw InternalError("The end of a plan needs a horizon of at least 1");
  return planner.t(horizon - 1);
}

Node* ToSmtWalker::walk_start(Node*) const {
  return action ? planner.t(occurrence_step) : smt_factory.make_rational_constant(0);
}

Node* ToSmtWalker::walk_end(Node*) const {
  if (action) {
    return smt_factory.make_plus(planner.t(occurrence_step), planner.dur(action, occurrence_step));
  }
  return abstract_step ? planner.t(horizon) : last_time_point();
}

Node* ToSmtWalker::walk_duration(Node*) const {
  if (!action) throw InternalError("A duration is only defined inside an action");
  return planner.dur(action, occurrence_step);
}

Node* ToSmtWalker::walk_assign(Node* n) const {
  unsigned long before = state_step > 0 ? state_step - 1 : 0;
  Node* value = planner.to_smt(action, n->child(1), before, occurrence_step, before, horizon,
                               abstract_step);
  Node* target = planner.to_smt(action, n->child(0), state_step, occurrence_step, before, horizon,
                                abstract_step);
  if (value == nullptr || target == nullptr) {
    InternalError error("Found an assignment with no formula: ");
    error << print_expression{n};
    throw error;
  }
  return smt_factory.make_equals(target, value);
}

std::vector<Node*> ToSmtWalker::arguments(Node* n) const {
  ToSmtWalker* walker = planner.to_smt_walker(action, argument_step, occurrence_step, argument_step,
                                              horizon, abstract_step);
  std::vector<Node*> args;
  for (Node* a : n->children()) {
    Node* f = (*walker)(a);
    if (f == nullptr) {
      InternalError error("Found an argument with no formula: ");
      error << print_expression{a};
      throw error;
    }
    args.push_back(f);
  }
  return args;
}

Node* ToSmtWalker::walk_fluent_reference(Node* n) const {
  auto f = expr_factory.get_fluent_from_reference(n);
  if (n->num_children == 0) return planner.fluent(f, state_step);
  return planner.fluent_encoding(f, arguments(n), state_step, abstract_step);
}

Node* ToSmtWalker::walk_constant_reference(Node* n) const {
  auto c = expr_factory.get_constant_from_reference(n);
  auto table = c->value();
  auto uninitialized = [n]() {
    InvalidParameterError error("Found uninitialized constant in the model: ");
    error << print_expression{n};
    return error;
  };
  if (!c->has_parameters()) {
    if (!table || table->default_value() == nullptr) throw uninitialized();
    return (*this)(table->default_value());
  }
  std::vector<Node*> args = arguments(n);
  if (!table || table->assignments().empty()) throw uninitialized();
  std::vector<std::pair<std::vector<Node*>, Node*>> rows(table->assignments().begin(),
                                                         table->assignments().end());
  // Shorter tuples first, so the longest stand outermost and win; ties in
  // node-id order, so the chain is the same from run to run.
  std::sort(rows.begin(), rows.end(), [](auto const& a, auto const& b) {
    if (a.first.size() != b.first.size()) return a.first.size() < b.first.size();
    return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(),
                                        b.first.end(),
                                        [](Node* x, Node* y) { return x->id < y->id; });
  });
  Node* f = nullptr;
  for (auto const& row : rows) {
    std::vector<Node*> conditions;
    for (std::size_t k = 0; k < row.first.size() && k < args.size(); ++k) {
      conditions.push_back(smt_factory.make_equals((*this)(row.first[k]), args[k]));
    }
    Node* value = (*this)(row.second);
    f = smt_factory.make_ite(smt_factory.make_and(conditions), value, f == nullptr ? value : f);
  }
  RIDAZ_LOG(LogLevel::DEBUG) << "FF Constant: " << print_expression{n} << " -> "
                             << smt::print_formula{f};
  return f;
}

}  // namespace ridaz
