#pragma once

#include "core/numbers.hpp"

namespace ridaz {

class Configuration;

// The option "plan-epsilon" as an exact number: the least separation of
// ordered happenings. A negative value would make every ordering by epsilon
// contradictory, so it is refused with InvalidParameterError; a text that
// is not a number fails as the number parser fails.
rational plan_epsilon(const Configuration& configuration);

}  // namespace ridaz
