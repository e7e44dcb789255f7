#pragma once

#include "core/numbers.hpp"

namespace ridaz {

class Configuration;

// The option "plan-epsilon" as an exact number: the least separation of
// ordered happenings. A negative value would make every ordering by epsilon
// contradictory, and 0 would put an effect and the condition that needs it
// at one instant, where conditions are read before effects, so the plans
// built with it would fail their own validation: both are refused with
// InvalidParameterError. Any positive value is taken: cutting actions at
// their intermediate points and writing PDDL are exact with it. A text that
// is not a number fails as the number parser fails.
rational plan_epsilon(const Configuration& configuration);

// plan_epsilon() as the planners read it: they also refuse a value below
// minimum_plan_epsilon(). Their plans are checked with times to 5 decimals,
// and their networks may place two happenings up to a hundredth of epsilon
// closer than epsilon, so a smaller value could put ordered happenings at
// one rounded instant. Read by FTP (and the relaxation its heuristics
// plan on), by the SMT planner where it separates happenings, and by
// ZOvezud and IW when they hand over a plan to be scheduled with it.
rational planner_plan_epsilon(const Configuration& configuration);

// The least value planner_plan_epsilon() accepts: 1/50000.
rational minimum_plan_epsilon();

// plan_epsilon() as the scheduling of a partial-order plan reads it: it
// also refuses, with the planners' text, a value below
// minimum_schedule_epsilon(), one rounding step of the times to 5 decimals
// its plans are checked with, where the happenings it separates could fall
// at one rounded instant.
rational schedule_plan_epsilon(const Configuration& configuration);

// The least value schedule_plan_epsilon() accepts: 1/100000.
rational minimum_schedule_epsilon();

}  // namespace ridaz
