#pragma once

#include <memory>
#include <vector>

#include "model/env_object.hpp"

namespace ridaz {

class Node;
class Plan;
class TimeTriggeredPlan;

namespace model {
class ProblemInstanceImpl;
}  // namespace model

// The `contains` windows of a problem that a classical search plans for.
// The search takes a window's condition as a landmark only, and whether its
// plan makes the condition hold within the window shows only once the plan
// is scheduled: a partial-order plan is scheduled as its caller will
// schedule it, and replayed by the validator against each window, so that
// a plan that misses one is never handed over.
class ContainsWindows : EnvObject {
 public:
  // Reads the windows of `problem`, the caller's: the plans tested are its
  // plans, and a refusal names a window as the caller wrote it.
  ContainsWindows(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> problem);
  ~ContainsWindows() override;

  // `plan` itself when it is empty or misses no window. A plan that misses
  // one is refused with an InternalError naming the first such window, in
  // the problem's statement order. A plan that the validator rejects for
  // another reason is handed over as it is: that is no window's doing.
  std::shared_ptr<Plan> checked(std::shared_ptr<Plan> plan) const;

 private:
  // Whether the validator accepts the schedule against the problem's
  // statements but the windows, and the window `kept` if not null.
  bool accepts(std::shared_ptr<TimeTriggeredPlan> const& schedule, Node* kept) const;

  std::shared_ptr<model::ProblemInstanceImpl> problem_;
  // The statements holding a window (a window, or a quantified block of
  // statements with one), in order, and the others.
  std::vector<Node*> windows_;
  std::vector<Node*> others_;
};

}  // namespace ridaz
