#pragma once

#include <memory>
#include <string>

#include "planners/classical/planner.hpp"

namespace ridaz {
namespace iw {

// Iterated width: runs the best-first planner with novelty width 1, 2, ...
// up to the number of ground fluents of the problem it searches (a set
// fluent counts one per element; no fluent at all, one width) and returns
// the first plan, mapped back to the caller's problem. The problem is compiled once here; each width's
// planner does its own remaining set-up on the compiled problem.
class IWPlanner : public Planner {
 public:
  // Compiles the problem (flattening, quantifier expansion, temporal
  // uncertainty, grounding, each as needed); refuses continuous change and
  // processes with InternalError. `static_pruning`: as ZOvezudPlanner's.
  IWPlanner(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> problem,
            bool static_pruning = true);
  ~IWPlanner() override;

  std::string name() const override;
  // The plan of the caller's problem, or an empty pointer when no width
  // finds one. Every call runs the whole loop again. Only a plan the
  // validator accepts is returned, and the loop goes on past the plans it
  // rejects; when none passes, the first rejected is refused (see
  // PlanReplay).
  std::shared_ptr<Plan> solve() override;

 private:
  // The problem as the caller gave it, whose windows the plan must meet.
  std::shared_ptr<model::ProblemInstanceImpl> given_;
};

}  // namespace iw
}  // namespace ridaz
