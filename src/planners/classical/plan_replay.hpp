#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/env_object.hpp"

namespace ridaz {

class Node;
class Plan;
class TimeTriggeredPlan;

namespace model {
class ProblemInstanceImpl;
}  // namespace model

// The validator's replay of the plans a classical search finds. The
// search reads each step at once, so where the problem has more to it than
// the search's view of a step holds exactly (a `contains` window, which
// guides the search as a landmark only; a time of an action other than its
// start and its end: a condition before the start or after the end, an
// effect or a condition in between) a plan shows whether it works only once
// it is scheduled: it is scheduled as its caller will schedule it, with the
// same plan-epsilon, and replayed, and a plan that fails is never handed
// over. Where the view is exact the replay could only agree, and is not
// run: those searches cost what they did.
class PlanReplay : EnvObject {
 public:
  // Reads `problem`, the caller's: the plans tested are its plans, and a
  // refusal names a statement as the caller wrote it, and the planner
  // by `planner`.
  PlanReplay(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> problem,
             std::string planner);
  ~PlanReplay() override;

  // Whether plans are replayed at all.
  bool needed() const { return needed_; }
  // Whether the validator accepts the plan once scheduled. The first plan
  // it rejects is kept, to say why.
  bool accepts(std::shared_ptr<Plan> const& plan);
  // After a search that ended without a plan: nothing when no plan was
  // rejected (there is no plan). Otherwise, where an action has a statement
  // at a bare time, which the search cannot place, the refusal of such a
  // time (see refuse_bare_times_in_actions); else an InternalError naming
  // what the first rejected plan fails: a window that it misses as written,
  // the first in the problem's statement order, any other failure in the
  // validator's words.
  void refuse_rejected() const;

 private:
  // Whether the validator accepts the schedule against the problem's
  // statements but the windows, and the window `kept` if not null.
  bool accepts(std::shared_ptr<TimeTriggeredPlan> const& schedule, Node* kept) const;

  std::shared_ptr<model::ProblemInstanceImpl> problem_;
  std::string planner_;
  bool needed_;
  // The statements holding a window (a window, or a quantified block of
  // statements with one), in order, and the others.
  std::vector<Node*> windows_;
  std::vector<Node*> others_;
  std::shared_ptr<TimeTriggeredPlan> rejected_;
};

}  // namespace ridaz
