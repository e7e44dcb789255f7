/*
 * Scans the problem's user types and stops at the first with members that call for flattening; no
 * user types gives false.
 */
#include "encoders/compiler_chain.hpp"

#include "model/objects/problem_instance.hpp"
#include "model/types/user_type.hpp"

namespace ridaz {

bool has_structured_user_types(model::ProblemInstanceImpl const& problem) {
  for (auto const& entry : problem.user_types) {
    model::UserTypeImpl const& type = *entry.second;
    if (!type.actions.empty() || !type.user_types.empty() || !type.fluents.empty()) return true;
  }
  return false;
}

}  // namespace ridaz
