#include "plans/duration_bounds.hpp"

#include <optional>
#include <sstream>
#include <vector>

#include "core/errors.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/expressions/print_expression.hpp"
#include "model/expressions/time_point_anchor.hpp"
#include "model/walkers/expression_simplifier.hpp"

namespace ridaz {
namespace {

bool is_number(model::ExpressionFactory& factory, Node* n) {
  return factory.is_rational_constant(n) || factory.is_integer_constant(n);
}

rational number(model::ExpressionFactory& factory, Node* n) {
  if (factory.is_rational_constant(n)) return factory.get_rational_constant(n);
  return rational(factory.get_integer_constant(n));
}

void tighten_lower(rational const& c, bool strict, Bound<rational>& lower) {
  if (strict ? c >= lower.value : c > lower.value) lower = Bound<rational>{c, strict};
}

void tighten_upper(rational c, bool strict, Bound<rational>& upper) {
  // A step never lasts less than 0, so a bound below 0 admits no duration:
  // it is kept as "less than 0" (the lower bound is at least 0), since the
  // upper value -1 stands for no bound at all.
  if (c < rational()) {
    c = rational();
    strict = true;
  }
  bool unbounded = upper.value == rational(-1);
  if (unbounded || (strict ? c <= upper.value : c < upper.value))
    upper = Bound<rational>{c, strict};
}

// The bound a comparison on the duration states: a number, or a constant
// expression (4/2, 1 + 1, a declared constant) folded as every evaluator
// folds it. Null for a bound that reads a fluent, and for an n-ary
// comparison, which is refused rather than truncated.
Node* bound_number(model::ExpressionFactory& factory, Node* constraint) {
  if (constraint->num_children != 2) return nullptr;
  Node* bound = constraint->child(1);
  if (is_number(factory, bound)) return bound;
  Node* folded = model::ExpressionSimplifier(factory.env)(bound);
  return is_number(factory, folded) ? folded : nullptr;
}

void read_comparison(model::ExpressionFactory& factory, Node* constraint,
                     Bound<rational>& lower, Bound<rational>& upper) {
  Node* const bound = bound_number(factory, constraint);
  if (bound == nullptr || !factory.is_duration_anchor(constraint->child(0))) {
    std::ostringstream text;
    text << print_expression{constraint};
    throw InternalError(text.str());
  }
  rational c = number(factory, bound);
  if (factory.is_le(constraint)) {
    tighten_upper(c, false, upper);
  } else if (factory.is_lt(constraint)) {
    tighten_upper(c, true, upper);
  } else if (factory.is_ge(constraint)) {
    tighten_lower(c, false, lower);
  } else if (factory.is_gt(constraint)) {
    tighten_lower(c, true, lower);
  } else if (factory.is_equals(constraint) || factory.is_assign(constraint)) {
    tighten_lower(c, false, lower);
    tighten_upper(c, false, upper);
  } else {
    std::ostringstream text;
    text << print_expression{constraint};
    throw InternalError(text.str());
  }
}

[[noreturn]] void refuse_time_point(Node* time) {
  InternalError error(
      "A time point of an action is start, end, start + c, end - c, end + c or a number c, ");
  error << "not " << print_expression{time};
  throw error;
}

// The offset of a time point: a number, or constant arithmetic such as 7.0/2
// or 1/2, folded as every evaluator folds it (two integers divide as
// integers), so that the planners read the time the validator reads. Null
// for anything that does not fold to a number. A plain number, the common
// case, is taken without a walk.
Node* offset_number(model::ExpressionFactory& factory, Node* n) {
  if (is_number(factory, n)) return n;
  if (!factory.is_plus(n) && !factory.is_minus(n) && !factory.is_times(n) &&
      !factory.is_div(n)) {
    return nullptr;
  }
  Node* folded = model::ExpressionSimplifier(factory.env)(n);
  return is_number(factory, folded) ? folded : nullptr;
}

}  // namespace

std::pair<bool, rational> timing(model::ExpressionFactory& factory, Node* time) {
  if (factory.is_start_anchor(time)) return {true, rational()};
  if (factory.is_end_anchor(time)) return {false, rational()};
  // An anchor with offsets, added up however they are written (start + 1 + 2
  // is start + 3, 0 + 0 + end is end). A point after the end (end + 2) is a
  // negative offset before it, as end - -2 is. A subtraction from the start
  // (start - 2) is refused; a negative number written as such (start + -1)
  // is read.
  if (std::optional<model::AnchoredTime> read = model::anchored_time(factory, time)) {
    bool const start = factory.is_start_anchor(read->anchor);
    if (!start) return {false, -read->offset};
    if (read->offset >= rational() || factory.is_plus(time)) return {true, read->offset};
    refuse_time_point(time);
  }
  if (Node* c = offset_number(factory, time)) return {true, number(factory, c)};
  refuse_time_point(time);
}

void update_duration_bound(model::ExpressionFactory& factory, Node* constraint,
                           Bound<rational>& lower, Bound<rational>& upper) {
  // Conjunctions are read operand by operand, in order, without recursion.
  std::vector<Node*> pending{constraint};
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    if (factory.is_and(n)) {
      for (std::size_t i = n->num_children; i-- > 0;) pending.push_back(n->child(i));
    } else {
      read_comparison(factory, n, lower, upper);
    }
  }
}

}  // namespace ridaz
