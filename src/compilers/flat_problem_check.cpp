/*
 * Guards compilers that need a flat problem by scanning its user types and throwing at the first
 * with nested declarations; a problem without user types passes.
 */
#include "compilers/flat_problem_check.hpp"

#include "core/errors.hpp"
#include "model/objects/problem_instance.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {
namespace model {

void require_flat_problem(const ProblemInstanceImpl& problem, const char* message) {
  for (const auto& entry : problem.user_types) {
    const UserTypeImpl& type = *entry.second;
    if (!type.user_types.empty() || !type.fluents.empty() || !type.actions.empty()) {
      throw InternalError(message);
    }
  }
}

}  // namespace model
}  // namespace ridaz
