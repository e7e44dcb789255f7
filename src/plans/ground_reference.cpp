#include "plans/ground_reference.hpp"

#include <algorithm>
#include <sstream>
#include <string>

#include "core/errors.hpp"
#include "model/constant.hpp"
#include "model/expression_factory.hpp"
#include "model/function_value.hpp"
#include "model/parameter.hpp"
#include "model/print_expression.hpp"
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

std::vector<Node*> argument_values(model::ExpressionWalker<Node*> const& walker,
                                   Node* reference) {
  std::vector<Node*> values;
  values.reserve(reference->num_children);
  for (Node* argument : reference->children()) values.push_back(walker.memoized_value(argument));
  return values;
}

void check_arguments(model::ExpressionFactory& factory, std::vector<Node*> const& values,
                     std::vector<std::shared_ptr<model::ParameterImpl>> const& parameters) {
  std::size_t const checked = std::min(values.size(), parameters.size());
  for (std::size_t i = 0; i < checked; ++i) {
    if (!check_domain(factory, values[i], parameters[i]->type())) throw OutOfBoundsValue("");
  }
}

Node* constant_value(model::ExpressionFactory& factory, Node* reference,
                     std::vector<Node*> const& values, bool check_bounds) {
  std::shared_ptr<model::ConstantImpl> constant = factory.get_constant_from_reference(reference);
  auto table = constant->value();
  if (!table) uninitialized_constant(reference);
  if (check_bounds) check_arguments(factory, values, constant->parameters());
  Node* value = table->assignment(values);
  if (value == nullptr) uninitialized_constant(reference);
  return value;
}

void reject_unresolved_symbol() {
  throw InternalError("Found an unresolved symbol while planning!");
}

void reject_parameter_reference() {
  throw InternalError("Found a parameter reference while FTP planning!");
}

}  // namespace ground_reference
}  // namespace ridaz
