#pragma once

#include "planners/classical/heuristic.hpp"

namespace ridaz {
namespace tp {

// The number of todo lists of a temporal state, the plan's own included:
// fewer running things first.
class HSize : public Heuristic {
 public:
  explicit HSize(Environment& env) noexcept : Heuristic(env) {}
  ~HSize() override;

  double operator()(ridaz::SearchState const& state) override;
};

}  // namespace tp
}  // namespace ridaz
