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

double HFF::operator()(ridaz::SearchState const& state) {
  double const h = ridaz::HAdd::operator()(state, false);
  if (h == 0.0 || h == -1.0) return h;
  return relaxed_plan_cost();
}

}  // namespace tp
}  // namespace ridaz
