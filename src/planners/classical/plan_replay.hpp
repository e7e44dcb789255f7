#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/env_object.hpp"

namespace ridaz {

class Node;
class Plan;
class TimeTriggeredPlan;
class TTValidator;

namespace model {
class ProblemInstanceImpl;
}  // namespace model

// The validator's replay of every plan a planner is about to hand over. A
// planner's own reading of the problem (the searches' view of a step, FTP's
// network, the SMT encoding) is tested against the validator on each plan
// found, on every problem: a list of the shapes where the two may differ
// misses the next shape, while one replay per plan found costs little
// beside the search that found it. A plan is scheduled as its caller will
// schedule it, with the same plan-epsilon; one that fails is never handed
// over, and the planner searches on.
class PlanReplay : EnvObject {
 public:
  // Reads `problem`, the caller's: the plans tested are its plans, and a
  // refusal names a statement as the caller wrote it, and the planner
  // by `planner`, its name.
  PlanReplay(Environment& env, std::shared_ptr<model::ProblemInstanceImpl> problem,
             std::string planner);
  ~PlanReplay() override;

  // Whether the searches that read each step at once (ZOvezud, IW) may read
  // the problem other than the validator: a `contains` window, which guides
  // them as a landmark only, or a time of an action other than its start
  // and its end (a condition before the start or after the end, an effect
  // or a condition in between). What such a view does not read may need an
  // action that looks useless to it.
  bool step_view_may_differ() const;
  // Whether the validator accepts the plan once scheduled, or cannot judge
  // it (a step of uncertain duration, a window with a duration: the
  // validator's error is no verdict, and the plan goes as the planner made
  // it). The first plan it rejects is kept, to say why.
  bool accepts(std::shared_ptr<Plan> const& plan);
  // After a search that ended without a plan: nothing when no plan was
  // rejected (there is no plan), else an InternalError "<planner> found no
  // plan that the validator accepts: " and the validator's reason for the
  // first rejected plan.
  void refuse_rejected() const;
  // As refuse_rejected, for the searches that read each step at once: where
  // an action has a statement at a bare time, which they cannot place, the
  // refusal of such a time (see refuse_bare_times_in_actions); else, where
  // the first rejected plan misses a window as written, the first in the
  // problem's statement order, that window.
  void refuse_rejected_step_view() const;

 private:
  // Whether the validator accepts the schedule against the problem's
  // statements but the windows, and the window `kept` if not null.
  bool accepts(std::shared_ptr<TimeTriggeredPlan> const& schedule, Node* kept) const;

  std::shared_ptr<model::ProblemInstanceImpl> problem_;
  std::string planner_;
  // The statements holding a window (a window, or a quantified block of
  // statements with one), in order, and the others.
  std::vector<Node*> windows_;
  std::vector<Node*> others_;
  std::shared_ptr<TimeTriggeredPlan> rejected_;
  // The validator of every plan replayed, made with the first; `judges_`
  // turns false if it cannot be made for this problem.
  std::unique_ptr<TTValidator> validator_;
  bool judges_ = true;
};

}  // namespace ridaz
