/*
 * Turns numeric duration bounds into a constraint on the duration anchor, with each node built by
 * the caller's factory.
 */
#include "compilers/features/duration_expression.hpp"

#include <vector>

#include "model/expressions/expression_factory.hpp"

namespace ridaz {

Node* update_duration_expression(model::ExpressionFactory& factory, const Bound<rational>& lower,
                                 const Bound<rational>& upper) {
  Node* duration = factory.make_duration_anchor();
  Node* low = factory.make_rational_constant(lower.value);
  std::vector<Node*> comparisons;
  // The closed range [0, 0] must be caught here, because the test below adds no upper comparison
  // for 0.
  if (lower.value == upper.value && !lower.strict && !upper.strict) {
    return factory.make_equals(duration, low);
  }
  comparisons.push_back(lower.strict ? factory.make_gt(duration, low)
                                     : factory.make_ge(duration, low));
  // A strict 2 and a non-strict 5 give duration > 2 and duration <= 5.
  if (upper.value > rational(0)) {
    Node* high = factory.make_rational_constant(upper.value);
    comparisons.push_back(upper.strict ? factory.make_lt(duration, high)
                                       : factory.make_le(duration, high));
  }
  return factory.make_and(comparisons);
}

}  // namespace ridaz
