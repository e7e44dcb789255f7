/*
 * Replaces a state's additive estimate with the cost of a relaxed plan, for every value but two.
 */
#include "planners/tp/h_ff.hpp"

#include <utility>

namespace ridaz {
namespace tp {

HFF::HFF(Environment& env, PhaseFluentTable const& phase_fluents,
         Interpretation const& interpretation, Dnf const& goals,
         std::vector<ClassicalAction> actions)
    : HAdd(env, phase_fluents, interpretation, goals, std::move(actions)) {
  keeps_supporters_ = true;
}

HFF::~HFF() = default;

double HFF::estimate_of(double additive) {
  // Exactly 0.0 and -1.0 pass through, so no relaxed plan is costed for them.
  if (additive == 0.0 || additive == -1.0) return additive;
  return relaxed_plan_cost();
}

}  // namespace tp
}  // namespace ridaz
