#pragma once

#include <memory>
#include <vector>

#include "model/walkers/expression_walker.hpp"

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

// The value of a constant reference, read from the constant's table at the
// values of its arguments (checked first against their domains when
// `check_bounds` is set) and then walked in turn: a value may name other
// constants (c := d, c := d + 1), whose values it stands for.
// InvalidParameterError when the constant has no value for them.
Node* constant_value(model::ExpressionWalker<Node*> const& walker, Node* reference,
                     bool check_bounds);

[[noreturn]] void reject_unresolved_symbol();
[[noreturn]] void reject_parameter_reference();

}  // namespace ground_reference
}  // namespace ridaz
