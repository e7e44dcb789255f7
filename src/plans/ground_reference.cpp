/*
 * Resolves the leaves of an expression for the evaluators: it collects argument values, checks
 * them against parameter domains and looks up constants. Values come from the walker passed in, so
 * the same code serves a search state and an explicit table. Failures are told apart by exception
 * type, which callers can rely on.
 */
#include "plans/ground_reference.hpp"

#include <algorithm>
#include <sstream>
#include <string>

#include "core/errors.hpp"
#include "model/environment.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/objects/constant.hpp"
#include "model/objects/function_value.hpp"
#include "model/objects/parameter.hpp"
#include "plans/expression_evaluator.hpp"
#include "plans/out_of_bounds_value.hpp"

namespace ridaz {
namespace ground_reference {

namespace {

[[noreturn]] void uninitialized_constant(Node* reference) {
  std::ostringstream text;
  text << "Found uninitialized constant in the model: " << print_expression{reference};
  throw InvalidParameterError(text.str());
}

}  // namespace

// Reads results the walker has stored and computes none, so the children must have been walked
// before their parent. The order of the arguments is kept.
std::vector<Node*> argument_values(model::ExpressionWalker<Node*> const& walker,
                                   Node* reference) {
  std::vector<Node*> values;
  values.reserve(reference->num_children);
  for (Node* argument : reference->children()) values.push_back(walker.memoized_value(argument));
  return values;
}

void check_arguments(model::ExpressionFactory& factory, std::vector<Node*> const& values,
                     std::vector<std::shared_ptr<model::ParameterImpl>> const& parameters) {
  // The shorter list sets the limit, so neither vector is read past its end when the counts
  // differ.
  std::size_t const checked = std::min(values.size(), parameters.size());
  for (std::size_t i = 0; i < checked; ++i) {
    // A fixed text: the searches throw and catch this at every action
    // whose arguments leave their domains, so nothing is printed for it.
    if (!check_domain(factory, values[i], parameters[i]->type())) {
      throw OutOfBoundsValue("An argument lies outside the domain of its parameter");
    }
  }
}

// Both a constant without a table and a table without an entry for these arguments end in the same
// error. The domain check runs before the lookup, so with check_bounds an argument out of range is
// reported as such. The entry is walked before it is returned: if it is d + 1 and d is 4, the
// result is 5.
Node* constant_value(model::ExpressionWalker<Node*> const& walker, Node* reference,
                     bool check_bounds) {
  model::ExpressionFactory& factory = walker.env.expression_factory;
  std::shared_ptr<model::ConstantImpl> constant = factory.get_constant_from_reference(reference);
  auto table = constant->value();
  if (!table) uninitialized_constant(reference);
  std::vector<Node*> const values = argument_values(walker, reference);
  if (check_bounds) check_arguments(factory, values, constant->parameters());
  Node* value = table->assignment(values);
  if (value == nullptr) uninitialized_constant(reference);
  return walker(value);
}

void reject_unresolved_symbol() {
  throw InternalError("Found an unresolved symbol while planning!");
}

void reject_parameter_reference() {
  throw InternalError("Found a parameter reference while FTP planning!");
}

}  // namespace ground_reference
}  // namespace ridaz
