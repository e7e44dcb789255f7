/*
 * Reads the duration constraints of an action into a lower and an upper numeric bound, applying
 * update_duration_bound to one constraint after another. Bounds start at 0 and -1, where an upper
 * value of -1 means that none was found. The readers differ in how they treat a constraint without
 * a number: one raises an error naming the action, one gives up, and one skips it and reports that
 * it did. The last two functions reduce the bounds to a single duration.
 */
#include "compilers/features/action_duration_bounds.hpp"

#include "core/errors.hpp"
#include "model/expressions/expression.hpp"
#include "model/expressions/expression_factory.hpp"
#include "model/objects/action.hpp"
#include "plans/duration_bounds.hpp"

namespace ridaz {
namespace model {

void bound_action_duration(ExpressionFactory& factory, const ActionImpl& action, Node* constraint,
                           const std::string& purpose, Bound<rational>& lower,
                           Bound<rational>& upper) {
  try {
    update_duration_bound(factory, constraint, lower, upper);
  } catch (const InternalError& unreadable) {
    // The reader's message is the printed constraint it could not read.
    const std::string text = unreadable.what();
    // what() puts the error's kind and two more characters before the message; substr drops them
    // so that only the printed constraint is quoted.
    InternalError error("Action ");
    error << action.name() << " needs numbers for its duration " << purpose << ", but "
          << text.substr(unreadable.kind().size() + 2) << " does not bound it by a number";
    throw error;
  }
}

bool numeric_duration_bounds(ExpressionFactory& factory, const std::vector<Node*>& constraints,
                             Bound<rational>& lower, Bound<rational>& upper) {
  // No constraints counts as failure and leaves the bounds untouched, whereas a failure further
  // down may leave them partly updated. Callers should use them only when the result is true.
  if (constraints.empty()) return false;
  lower = Bound<rational>{rational(0), false};
  upper = Bound<rational>{rational(-1), false};
  try {
    for (Node* constraint : constraints) update_duration_bound(factory, constraint, lower, upper);
  } catch (const InternalError&) {
    return false;
  }
  return true;
}

bool written_duration_bounds(ExpressionFactory& factory, const std::vector<Node*>& constraints,
                             Bound<rational>& lower, Bound<rational>& upper) {
  lower = Bound<rational>{rational(0), false};
  upper = Bound<rational>{rational(-1), false};
  bool reads_state = false;
  // The stack is filled in reverse, as are the children of a conjunction below, so that
  // constraints are read in written order: a list of (a and b) and c is read as a, b, c.
  std::vector<Node*> pending(constraints.rbegin(), constraints.rend());
  while (!pending.empty()) {
    Node* constraint = pending.back();
    pending.pop_back();
    if (factory.is_and(constraint)) {
      for (std::size_t i = constraint->num_children; i-- > 0;) {
        pending.push_back(constraint->child(i));
      }
      continue;
    }
    // Read into copies: a comparison it cannot read leaves the bounds as
    // they were.
    Bound<rational> low = lower;
    Bound<rational> high = upper;
    try {
      update_duration_bound(factory, constraint, low, high);
    } catch (const InternalError&) {
      // The remaining constraints are still read, so a result of true means the bounds cover only
      // part of what was written.
      reads_state = true;
      continue;
    }
    lower = low;
    upper = high;
  }
  return reads_state;
}

bool fixed_action_duration(ExpressionFactory& factory, const std::vector<Node*>& constraints,
                           rational& value) {
  Bound<rational> lower;
  Bound<rational> upper;
  if (!numeric_duration_bounds(factory, constraints, lower, upper)) return false;
  // At least 5 together with at most 5 gives 5. A strict bound on either side excludes the shared
  // value, and an upper value still at -1 does not match a lower one still at 0.
  if (lower.strict || upper.strict || upper.value != lower.value) return false;
  value = lower.value;
  return true;
}

bool bounded_duration_middle(ExpressionFactory& factory, const std::vector<Node*>& constraints,
                             rational& value) {
  Bound<rational> lower;
  Bound<rational> upper;
  if (!numeric_duration_bounds(factory, constraints, lower, upper)) return false;
  if (upper.value == rational(-1)) return false;
  // Rational division keeps the middle exact: bounds 2 and 5 give 7/2.
  value = (lower.value + upper.value) / rational(2);
  return true;
}

}  // namespace model
}  // namespace ridaz
