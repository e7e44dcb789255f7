#pragma once

#include <memory>
#include <vector>

#include "model/expression_walker.hpp"

namespace ridaz {

namespace model {
class ExpressionFactory;
class ParameterImpl;
}  // namespace model

// The leaf rules the two expression evaluators share: both turn fluent and
// constant references into values and refuse what cannot be planned with.
namespace ground_reference {

// The values of a reference's arguments, which the walk has already reached.
std::vector<Node*> argument_values(model::ExpressionWalker<Node*> const& walker, Node* reference);

// OutOfBoundsValue at the first value outside the domain of its parameter.
// Arguments beyond the parameter list have no domain to check: the lookup
// that follows reports such a reference.
void check_arguments(model::ExpressionFactory& factory, std::vector<Node*> const& values,
                     std::vector<std::shared_ptr<model::ParameterImpl>> const& parameters);

// The value of a constant reference over its argument values, checked first
// against their domains when `check_bounds` is set. InvalidParameterError
// when the constant has no value for them.
Node* constant_value(model::ExpressionFactory& factory, Node* reference,
                     std::vector<Node*> const& values, bool check_bounds);

[[noreturn]] void reject_unresolved_symbol();
[[noreturn]] void reject_parameter_reference();

}  // namespace ground_reference
}  // namespace ridaz
