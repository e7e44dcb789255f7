#include "compilers/features/action_duration_bounds.hpp"

#include "core/errors.hpp"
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
    InternalError error("Action ");
    error << action.name() << " needs numbers for its duration " << purpose << ", but "
          << text.substr(unreadable.kind().size() + 2) << " does not bound it by a number";
    throw error;
  }
}

bool numeric_duration_bounds(ExpressionFactory& factory, const std::vector<Node*>& constraints,
                             Bound<rational>& lower, Bound<rational>& upper) {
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

bool fixed_action_duration(ExpressionFactory& factory, const std::vector<Node*>& constraints,
                           rational& value) {
  Bound<rational> lower;
  Bound<rational> upper;
  if (!numeric_duration_bounds(factory, constraints, lower, upper)) return false;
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
  value = (lower.value + upper.value) / rational(2);
  return true;
}

}  // namespace model
}  // namespace ridaz
