#include "parsers/constant_assignment.hpp"

#include "core/errors.hpp"
#include "core/numbers.hpp"
#include "model/constant.hpp"
#include "model/environment.hpp"
#include "model/expression_factory.hpp"
#include "model/function_value.hpp"
#include "model/instance.hpp"
#include "model/parameter.hpp"
#include "model/print_expression.hpp"
#include "model/type_checker.hpp"

namespace ridaz {

namespace {

[[noreturn]] void invalid_initialization(Node* shown) {
  // The two pieces join without a blank: the text is the system's own.
  InvalidParameterError err("Found an invalid initialization");
  err << "of constant: " << print_expression{shown};
  throw err;
}

// The explicit arguments of the constant application `target`, the trailing
// wildcard dropped.
std::vector<Node*> collect_arguments(model::ExpressionFactory& f, Node* target) {
  std::vector<Node*> collected;
  const std::size_t count = target->num_children;
  collected.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Node* a = target->child(i);
    if (!f.is_unresolved_symbol(a)) {
      collected.push_back(a);
    } else if (i + 1 != count || f.get_name_from_unresolved_symbol(a) != "*") {
      invalid_initialization(target);
    }
  }
  return collected;
}

// A required type accepts a given one when it is the same type or when both
// are numeric and the value fits the kind (an integer where a rational is
// required, not the reverse). Bounds play no part here.
bool compatible(const std::shared_ptr<model::TypeBase>& required,
                const std::shared_ptr<model::TypeBase>& given) {
  return required->is_equal(given) || (required->is_integer() && given->is_integer()) ||
         (required->is_rational() && (given->is_rational() || given->is_integer()));
}

[[noreturn]] void forbidden_reassignment() {
  InternalError err("");
  err << "It is forbidden to assign a value"
      << " to a constant more than one time";
  throw err;
}

}  // namespace

ConstantAssignment get_constant_assign(model::ExpressionFactory& f, Node* s) {
  Node* target = nullptr;
  Node* value = nullptr;
  if (f.is_assign(s)) {
    target = s->child(0);
    value = s->child(1);
  } else if (f.is_temporal_expression(s)) {
    // Only the start of the plan, written [start] or [0], sets a constant;
    // [0.0] or [end] leave an ordinary timed effect.
    Node* interval = s->child(0);
    Node* body = s->child(1);
    if (f.is_point_interval(interval) && f.is_assign(body)) {
      Node* point = interval->child(0);
      if (f.is_start_anchor(point) ||
          (f.is_integer_constant(point) && f.get_integer_constant(point) == integer(0))) {
        target = body->child(0);
        value = body->child(1);
      }
    }
  }
  if (target == nullptr || value == nullptr) return {};

  if (f.is_constant_reference(target)) {
    return {f.get_constant_from_reference(target), collect_arguments(f, target), value, nullptr};
  }
  if (f.is_scoping(target) && f.is_constant_reference(target->child(1))) {
    Node* owner = target->child(0);
    if (!f.is_instance_reference(owner)) invalid_initialization(s);
    Node* application = target->child(1);
    return {f.get_constant_from_reference(application), collect_arguments(f, application), value,
            f.get_instance_from_reference(owner)};
  }
  return {};
}

ConstantValueTables::ConstantValueTables(Environment& env) : env_(env), simplifier_(env) {}

void ConstantValueTables::add(Node* s, const ConstantAssignment& a) {
  Node* value = simplifier_(a.value);
  const std::string key = a.instance ? a.instance->name() : std::string();

  // More arguments than parameters cannot name an entry of the table; they
  // are refused like an argument of the wrong type.
  const auto& parameters = a.constant->parameters();
  bool parameters_ok = a.arguments.size() <= parameters.size();
  for (std::size_t i = 0; parameters_ok && i < a.arguments.size(); ++i) {
    parameters_ok = compatible(parameters[i]->type(), env_.type_checker(a.arguments[i]));
  }
  if (!parameters_ok) {
    TypeCheckingError err("");
    err << "Found constant assignment having "
        << "non-compatible parameters: " << print_expression{s};
    throw err;
  }
  if (!compatible(a.constant->type(), env_.type_checker(value))) {
    TypeCheckingError err("");
    err << "Found an constant assign having "
        << "non-compatible operands: " << print_expression{s};
    throw err;
  }

  auto& per_key = tables_[a.constant];
  auto table = per_key.find(key);
  if (table == per_key.end()) {
    auto fresh = std::make_shared<model::FunctionValueImpl>();
    fresh->add_assignment(a.arguments, value);
    per_key.emplace(key, fresh);
    return;
  }
  // A constant without parameters has a single value per key; one with
  // parameters has one per argument tuple (a shorter tuple covers the
  // longer ones that start with it).
  if (!a.constant->has_parameters() || table->second->has_assignments(a.arguments)) {
    forbidden_reassignment();
  }
  table->second->add_assignment(a.arguments, value);
}

ConstantValueTables::Replacements ConstantValueTables::rebuild() const {
  Replacements replacements;
  for (const auto& [old, per_key] : tables_) {
    replacements.emplace(old,
                         env_.model_factory->make_constant(old->name(), old->type(), old->path(),
                                                           old->parameters(), per_key));
  }
  return replacements;
}

}  // namespace ridaz
