#pragma once

#include <memory>
#include <vector>

#include "planners/classical/h_max.hpp"
#include "planners/classical/zovezud/slot_test.hpp"

namespace ridaz {
namespace zovezud {

// The max relaxation plus 100 for every landmark not yet achieved and every
// goal not yet true, so that among states of equal layer count those closer
// to the goals come first. States must be ZOvezud search states.
class HMax : public ridaz::HMax {
 public:
  // The landmarks are the planner's, held by reference.
  HMax(Environment& env, Interpretation const& interpretation, std::vector<Node*> const& goals,
       std::vector<Node*> const& landmarks, std::vector<ClassicalAction> const& actions);
  ~HMax() override;

  double operator()(ridaz::SearchState const& state) override;

 private:
  std::vector<Node*> const& landmarks_;
  // The slot tests of each goal that is a literal or a conjunction of
  // literals (null for the others): most goals are told without an
  // evaluator of the state.
  std::vector<std::unique_ptr<std::vector<SlotTest>>> goal_tests_;
};

}  // namespace zovezud
}  // namespace ridaz
