#pragma once

#include "model/expressions/expression.hpp"

namespace ridaz {

namespace model {
class ExpressionFactory;
class ProblemInstanceImpl;
}  // namespace model

// Whether a problem-level expression is a condition rather than an effect:
// the first assignment met depth first (last child first) assigns the
// duration, or there is none.
bool is_problem_condition(model::ExpressionFactory& f, Node* expression);

// The classical searches test conditions in the final state only, so a plan
// they return would ignore a condition at any other time (a deadline, an
// invariant over the plan, a condition at the start). Such a problem is
// refused with an InternalError naming its first such condition, in the
// problem's expression order. Conditions at the end are accepted, and so
// are `contains` windows: their conditions guide the search as landmarks,
// and the plan found is tested against the windows once it is scheduled.
void refuse_conditions_before_the_end(model::ExpressionFactory& f,
                                      model::ProblemInstanceImpl const& problem);

}  // namespace ridaz
