#include "planners/classical/h_ff.hpp"

#include <utility>

namespace ridaz {

HFF::HFF(Environment& env, Interpretation const& interpretation, Dnf const& goals,
         std::vector<ClassicalAction> actions)
    : HAdd(env, interpretation, goals, std::move(actions)) {
  keeps_supporters_ = true;
}

HFF::~HFF() = default;

double HFF::operator()(SearchState const& state) {
  double const h = HAdd::operator()(state, false);
  if (h == 0.0 || h == -1.0) return h;
  return relaxed_plan_cost();
}

}  // namespace ridaz
