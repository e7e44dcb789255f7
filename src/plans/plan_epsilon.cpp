/*
 * Reads the plan-epsilon option as an exact rational and refuses values under a fixed floor.
 */
#include "plans/plan_epsilon.hpp"

#include "core/configuration.hpp"
#include "core/errors.hpp"

namespace ridaz {

rational minimum_plan_epsilon() { return rational(1) / rational(50000); }

rational plan_epsilon(const Configuration& configuration) {
  rational epsilon = rational_from_string(configuration.get_string_value("plan-epsilon"));
  // The comparison is exact, so 0.00002, which is 1/50000, still passes.
  if (epsilon < minimum_plan_epsilon()) {
    throw InvalidParameterError(
        "plan-epsilon must be at least 0.00002: plans are checked with times to 5 decimals, "
        "where the happenings it separates could fall at one instant");
  }
  return epsilon;
}

}  // namespace ridaz
