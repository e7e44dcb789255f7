#pragma once

#include "core/numbers.hpp"

namespace ridaz {

class Configuration;

// The option "plan-epsilon" as an exact number: the least separation of
// ordered happenings. A negative value would make every ordering by epsilon
// contradictory, and 0 would put an effect and the condition that needs it
// at one instant, where conditions are read before effects, so the plans
// built with it would fail their own validation: both are refused with
// InvalidParameterError, and so is a value below minimum_plan_epsilon(),
// whose plans the validator, reading times to 5 decimals, would reject. A
// text that is not a number fails as the number parser fails. Every reader
// that separates happenings by the option reads it through here.
rational plan_epsilon(const Configuration& configuration);

// The least value plan_epsilon() accepts: 1/50000.
rational minimum_plan_epsilon();

}  // namespace ridaz
