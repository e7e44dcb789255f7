/*
 * Passes each constant application through unchanged unless it is certain to have no value, in
 * which case the walk ends with an error that names it.
 */
#include "compilers/grounding/constant_checker.hpp"

#include "compilers/grounding/grounding_errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/constant.hpp"

namespace ridaz {
namespace model {

ConstantChecker::ConstantChecker(Environment& env) : ExpressionIdentity(env) {}

ConstantChecker::~ConstantChecker() {}

Node* ConstantChecker::walk_constant_reference(Node* n) const {
  ExpressionFactory& f = factory();
  bool all_values = true;
  for (Node* argument : n->children()) {
    if (!f.is_constant(argument) && !f.is_instance_reference(argument)) {
      all_values = false;
      break;
    }
  }
  // An argument still to be evaluated, such as conn(x, c) with x unbound, may yet lead to a stored
  // value, so that application passes.
  if (!f.get_constant_from_reference(n)->has_parameters() || all_values) {
    UndefinedConstantError error("No value for constant ");
    error << print_expression{n};
    throw error;
  }
  return n;
}

}  // namespace model
}  // namespace ridaz
