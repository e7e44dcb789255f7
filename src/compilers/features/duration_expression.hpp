#pragma once

#include "core/numbers.hpp"
#include "plans/bound.hpp"

namespace ridaz {

class Node;
namespace model {
class ExpressionFactory;
}

// The duration constraint of a range of durations, the converse of
// update_duration_bound: "duration == v" alone when the range is the single
// point v, otherwise the conjunction of the lower comparison and, when the
// upper value is positive, the upper one. An upper value of -1 (no upper
// bound) adds no comparison.
Node* update_duration_expression(model::ExpressionFactory& factory, const Bound<rational>& lower,
                                 const Bound<rational>& upper);

}  // namespace ridaz
