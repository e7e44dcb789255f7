#pragma once

#include "core/numbers.hpp"

namespace ridaz {

class Configuration;

// The option "plan-epsilon" as an exact number: the least separation of
// ordered happenings. Every reader takes it through here, with one bound:
// the planners (FTP and the relaxation its heuristics plan on, the SMT
// planner, ZOvezud and IW, whose plans are scheduled with it), the
// scheduling of a partial-order plan, the intermediate-effects compiler
// and the PDDL writer that applies it. A value below minimum_plan_epsilon()
// is refused with InvalidParameterError: plans are checked with times to 5
// decimals, and the planners' networks may place two happenings up to a
// hundredth of epsilon closer than epsilon, so a smaller value could put
// ordered happenings at one rounded instant (0 or a negative value would
// put an effect and the condition that needs it at one instant, or in the
// wrong order). A text that is not a number fails as the number parser
// fails.
rational plan_epsilon(const Configuration& configuration);

// The least value plan_epsilon() accepts: 1/50000, twice the rounding step
// of the times plans are checked with.
rational minimum_plan_epsilon();

}  // namespace ridaz
