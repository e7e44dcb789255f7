/*
 * Swaps the additive estimate for the relaxed plan's cost, except where it is 0 or -1.
 */
#include "planners/classical/h_ff.hpp"

#include <utility>

namespace ridaz {

HFF::HFF(Environment& env, Interpretation const& interpretation, Dnf const& goals,
         std::vector<ClassicalAction> actions)
    : HAdd(env, interpretation, goals, std::move(actions)) {
  keeps_supporters_ = true;
}

HFF::~HFF() = default;

double HFF::estimate_of(double additive) {
  // Another value, say 5, only shows that a plan must be costed.
  if (additive == 0.0 || additive == -1.0) return additive;
  return relaxed_plan_cost();
}

}  // namespace ridaz
