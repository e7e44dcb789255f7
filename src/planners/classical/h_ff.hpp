#pragma once

#include <cstdint>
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
  double operator()(SearchState const& state) override;

 private:
  // Scratch of the walk: predicate ids to follow, and the walk that last
  // visited each predicate and took each costed action into the plan.
  std::vector<std::uint32_t> stack_;
  std::vector<unsigned long> visited_;
  std::vector<unsigned long> in_plan_;
  unsigned long walk_ = 0;
};

}  // namespace ridaz
