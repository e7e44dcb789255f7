#include "plans/plan_epsilon.hpp"

#include "core/configuration.hpp"
#include "core/errors.hpp"

namespace ridaz {

rational plan_epsilon(const Configuration& configuration) {
  rational epsilon = rational_from_string(configuration.get_string_value("plan-epsilon"));
  if (epsilon < rational(0)) throw InvalidParameterError("plan-epsilon must not be negative");
  if (epsilon == rational(0)) {
    throw InvalidParameterError(
        "plan-epsilon must not be 0: the happenings it separates would fall at one instant");
  }
  return epsilon;
}

}  // namespace ridaz
