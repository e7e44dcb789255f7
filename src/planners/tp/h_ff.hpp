#pragma once

#include <vector>

#include "planners/tp/h_add.hpp"

namespace ridaz {
namespace tp {

// The relaxed-plan count of a temporal state: the distinct phase actions
// that the additive relaxation's best supporters chain back from the
// cheapest goal disjunct.
class HFF : public HAdd {
 public:
  HFF(Environment& env, PhaseFluentTable const& phase_fluents,
      Interpretation const& interpretation, Dnf const& goals,
      std::vector<ClassicalAction> actions);
  ~HFF() override;

  using HAdd::operator();

 protected:
  // The relaxed plan's cost for a state the run costed above 0.
  double estimate_of(double additive) override;
};

}  // namespace tp
}  // namespace ridaz
