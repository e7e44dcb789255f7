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

}  // namespace model
}  // namespace ridaz
