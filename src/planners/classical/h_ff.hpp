#pragma once

#include <vector>

#include "planners/classical/h_add.hpp"

namespace ridaz {

// The number of distinct actions of the relaxed plan that the additive
// relaxation's best supporters form back from the cheapest goal disjunct:
// an action serving several goals counts once, where the additive sum
// counts it once per goal.
class HFF : public HAdd {
 public:
  HFF(Environment& env, Interpretation const& interpretation, Dnf const& goals,
      std::vector<ClassicalAction> actions);
  ~HFF() override;

  using HAdd::operator();

 protected:
  // The relaxed plan's cost for a state the run costed above 0.
  double estimate_of(double additive) override;
};

}  // namespace ridaz
