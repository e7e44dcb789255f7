#include "compilers/grounding/decided_condition.hpp"

#include "model/environment.hpp"
#include "model/expressions/decided_value.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/first_node.hpp"
#include "model/objects/constant.hpp"
#include "model/types/type.hpp"
#include "model/walkers/expression_substituter.hpp"

namespace ridaz {
namespace model {

DecidedCondition::DecidedCondition(Environment& env) : env_(env), simplifier_(env) {}

Node* DecidedCondition::operator()(Node* statement) const {
  ExpressionFactory& f = env_.expression_factory;
  bool const timed = f.is_temporal_expression(statement);
  Node* condition = timed ? statement->child(1) : statement;
  auto const is_effect = [&f](Node* n) {
    return f.is_assign(n) || f.is_increase(n) || f.is_decrease(n) || f.is_in_assign(n);
  };
  if (first_node(condition, is_effect) != nullptr) return nullptr;
  auto const is_missing = [this](Node* n) { return missing(n); };
  if (timed && first_node(statement->child(0), is_missing) != nullptr) return nullptr;

  Node* const no = f.make_boolean_constant(false);
  DecidedValue decided(f, [&](Node* n) { return missing(n) ? no : nullptr; });
  Node* guard = decided(condition);
  if (guard != nullptr && f.is_boolean_constant(guard) && !f.get_boolean_constant(guard)) {
    return nullptr;
  }

  // Under the guard no missing value is read: any value stands for it.
  ExpressionSubstituter::Map stand_ins;
  bool given = true;
  first_node(condition, [&](Node* n) {
    if (!missing(n)) return false;
    Node* value = stand_in(n);
    if (value == nullptr) given = false;
    stand_ins.emplace(n, value);
    return !given;
  });
  if (!given) return nullptr;
  ExpressionSubstituter substitute(env_, stand_ins, {}, true);
  Node* kept = simplifier_(substitute(condition));
  if (guard != nullptr && guard != kept) kept = simplifier_(f.make_and(guard, kept));
  return timed ? f.make_temporal_expression(statement->child(0), kept) : kept;
}

bool DecidedCondition::missing(Node* n) const {
  ExpressionFactory& f = env_.expression_factory;
  if (!f.is_constant_reference(n)) return false;
  for (Node* argument : n->children()) {
    // An argument still to be evaluated leaves the value open; an application without arguments
    // counts as missing.
    if (!f.is_constant(argument) && !f.is_instance_reference(argument)) return false;
  }
  return true;
}

Node* DecidedCondition::stand_in(Node* application) const {
  ExpressionFactory& f = env_.expression_factory;
  auto const type = f.get_constant_from_reference(application)->type();
  if (type->is_boolean()) return f.make_boolean_constant(false);
  if (type->is_integer()) return f.make_integer_constant(0);
  if (type->is_rational()) return f.make_rational_constant(0);
  return nullptr;
}

}  // namespace model
}  // namespace ridaz
