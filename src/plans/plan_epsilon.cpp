#include "plans/plan_epsilon.hpp"

#include "core/configuration.hpp"
#include "core/errors.hpp"

namespace ridaz {

rational minimum_plan_epsilon() { return rational(1) / rational(50000); }

rational plan_epsilon(const Configuration& configuration) {
  rational epsilon = rational_from_string(configuration.get_string_value("plan-epsilon"));
  if (epsilon < rational(0)) throw InvalidParameterError("plan-epsilon must not be negative");
  if (epsilon == rational(0)) {
    throw InvalidParameterError(
        "plan-epsilon must not be 0: the happenings it separates would fall at one instant");
  }
  return epsilon;
}

rational planner_plan_epsilon(const Configuration& configuration) {
  rational epsilon = plan_epsilon(configuration);
  // Plans are validated with their times rounded to 5 decimals, and the
  // networks that schedule them may place two happenings up to a hundredth
  // of epsilon closer than epsilon: twice the rounding step keeps ordered
  // happenings at distinct rounded times.
  if (epsilon < minimum_plan_epsilon()) {
    throw InvalidParameterError(
        "plan-epsilon must be at least 0.00002: plans are checked with times to 5 decimals, "
        "where the happenings it separates could fall at one instant");
  }
  return epsilon;
}

}  // namespace ridaz
