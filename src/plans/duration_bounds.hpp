#ifndef RIDAZ_PLANS_DURATION_BOUNDS_HPP
#define RIDAZ_PLANS_DURATION_BOUNDS_HPP

// Readers of the temporal annotations of a durative action, in the small
// vocabulary that the compilers and the temporal planner turn into time
// points and difference constraints. Anything outside it is refused with an
// InternalError rather than approximated.

#include <utility>

#include "core/numbers.hpp"
#include "plans/bound.hpp"

namespace ridaz {

class Node;
namespace model {
class ExpressionFactory;
}

// A time point of an action: (true, c) is c after its start, (false, c) is
// c before its end (a negative c after it). Accepts start, end, start + c,
// end - c, end + c and a bare c, where c is a number or constant arithmetic
// that folds to one, written in any grouping around the anchor (0 + start,
// start + 1 + 2, end - 0 - 0).
std::pair<bool, rational> timing(model::ExpressionFactory& factory, Node* time);

// Tightens the duration bounds by a constraint "duration <op> c" (<=, <, >=,
// >, == or :=) or a conjunction of such constraints. An upper value of -1
// means no upper bound; at equal values a strict bound wins. A step lasts at
// least 0, so an upper bound below 0 is kept as "less than 0", which no
// duration meets.
void update_duration_bound(model::ExpressionFactory& factory, Node* constraint,
                           Bound<rational>& lower, Bound<rational>& upper);

}  // namespace ridaz

#endif
