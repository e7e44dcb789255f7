#include "plans/plan_epsilon.hpp"

#include <string>

#include "core/configuration.hpp"
#include "core/errors.hpp"

namespace ridaz {

namespace {

// Refuses a value below `least`, which `least_text` writes as a decimal.
void refuse_below(rational const& epsilon, rational const& least, char const* least_text) {
  if (epsilon >= least) return;
  throw InvalidParameterError(std::string("plan-epsilon must be at least ") + least_text +
                              ": plans are checked with times to 5 decimals, where the "
                              "happenings it separates could fall at one instant");
}

}  // namespace

rational minimum_plan_epsilon() { return rational(1) / rational(50000); }

rational minimum_schedule_epsilon() { return rational(1) / rational(100000); }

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
  refuse_below(epsilon, minimum_plan_epsilon(), "0.00002");
  return epsilon;
}

rational schedule_plan_epsilon(const Configuration& configuration) {
  rational epsilon = plan_epsilon(configuration);
  // Below one rounding step of the validator's times, happenings it
  // separates would fall at one rounded instant.
  refuse_below(epsilon, minimum_schedule_epsilon(), "0.00001");
  return epsilon;
}

}  // namespace ridaz
